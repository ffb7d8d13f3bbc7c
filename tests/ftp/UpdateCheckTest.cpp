// The FTP fetch and the update check against a real FTP server on loopback
// (tests/ftp/ftp_server.py, pyftpdlib), which logs every log-on. Timeouts are 1 s.
// With HV_SCREENSHOT_DIR set the screen is saved there as check-for-updates.png (a version found)
// and check-for-updates-none.png (no version offered).
#include "ConnectionSettings.h"
#include "FtpFetch.h"
#include "IniFile.h"
#include "ModuleCommands.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "ModuleScreen.h"
#include "TFormCheck.h"
#include "TFormLading.h"
#include "TestSupport.h"
#include "TextRoutines.h"
#include "UpdateCheck.h"

#include "ScriptServer.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <optional>

using namespace hv;
using namespace hv::maint;

namespace {

// Each value is passed to the server script as its --mode text through modeName. The test cases
// show what each one does: Silent never greets, Stall stalls the transfer, Trickle sends slowly,
// and SlowDeny refuses log-ons slowly. Normal serves files and answers log-ons promptly.
enum class ServerMode { Normal, Silent, Stall, Trickle, SlowDeny };

QString modeName(ServerMode mode)
{
    // The switch covers every enumerator, so the empty string after it is reached only for a value
    // outside the enum.
    switch (mode) {
    case ServerMode::Normal: return QStringLiteral("normal");
    case ServerMode::Silent: return QStringLiteral("silent");
    case ServerMode::Stall: return QStringLiteral("stall");
    case ServerMode::Trickle: return QStringLiteral("trickle");
    case ServerMode::SlowDeny: return QStringLiteral("slowdeny");
    }
    return {};
}

// Runs one FTP server script per instance, started through the base class's start. It works in its
// own temporary folder, which holds the served root and the events.log that logons reads. Tests
// place files with putFile, build addresses with url, and read the log-on results back in order.
class TestFtpServer : public hvtest::ScriptServerProcess {
public:
    // `passwords`: the passwords the account "halvern" accepts.
    explicit TestFtpServer(const QStringList& passwords = {}, ServerMode mode = ServerMode::Normal)
    {
        // The root folder must exist before the script starts, because its path is passed to the
        // script as --root.
        QDir(dir_.path()).mkdir(QStringLiteral("root"));
        QStringList args{QStringLiteral(HV_FTP_SERVER_SCRIPT), QStringLiteral("--dir"), dir_.path(),
                         QStringLiteral("--root"), root(), QStringLiteral("--lifetime"), QStringLiteral("300"),
                         QStringLiteral("--mode"), modeName(mode)};
        // Each accepted password gets its own --password flag. An empty list adds none, so no
        // password can log on, as in the never-greets cases.
        for (const QString& p : passwords)
            args << QStringLiteral("--password") << p;
        start(QStringLiteral("FTP"), QStringLiteral(HV_PYTHON3), args);
    }

    // Files are served from here, so putFile and the before/after listings of the root all work
    // under this path.
    QString root() const { return dir_.filePath(QStringLiteral("root")); }
    QString url(const QString& path = QStringLiteral("halvern/update.txt")) const
    {
        return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port_).arg(path);
    }
    void putFile(const QByteArray& bytes, const QString& path = QStringLiteral("halvern/update.txt")) const
    {
        // The path is relative to the served root. Parent folders are created first, so a nested
        // path such as halvern/update.txt works on an empty root.
        const QString full = QDir(root()).filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        // ASSERT_TRUE in a void helper returns only from putFile, although the failure is still
        // recorded against the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // "ok" or "denied" per log-on, in order. The server may log a refusal just after it answered
    // it: this waits up to 2 s for `expected` lines, then reads again after a short pause, so that a
    // log-on too many is seen too.
    QStringList logons(qsizetype expected = 0) const
    {
        // With expected 0 the loop is skipped and only the pause and a final read happen. This is
        // how the never-fetched check confirms that the log is still empty.
        QElapsedTimer timer;
        timer.start();
        QStringList out = readLogons();
        while (out.size() < expected && timer.elapsed() < 2000) {
            QThread::msleep(20);
            out = readLogons();
        }
        // The final read after the pause catches a log-on beyond the expected count. A test
        // expecting seven denials would then see eight and fail.
        QThread::msleep(50);
        return readLogons();
    }

private:
    // Before the first log-on there is no events.log, so the open fails and an empty list is
    // returned. Each non-empty line contributes its third space-separated field, the one at index
    // 2.
    QStringList readLogons() const
    {
        QFile f(dir_.filePath(QStringLiteral("events.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.section(QLatin1Char(' '), 2, 2);
        return out;
    }

};

// A loopback port that nothing listens on.
int closedPort()
{
    // Binding port 0 on loopback lets the system pick a free port. Closing the server right away
    // leaves that port with no listener, which gives a refused connection rather than a timeout.
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost));
    const int port = s.serverPort();
    s.close();
    return port;
}

QByteArray updateFile(const QString& version, const std::optional<QString>& date = std::nullopt)
{
    // Builds the file with CRLF line ends. Section [1] carries a note, and section [2] holds the
    // scrambled version under key 1. The scrambled date goes under key 3 only when one is given.
    QByteArray b = "[1]\r\nNote=anything\r\n[2]\r\n1=" + ScrambleText(version).toLatin1() + "\r\n";
    if (date)
        b += "3=" + ScrambleText(*date).toLatin1() + "\r\n";
    return b;
}

// `text` as UTF-16 (little-endian) with its byte-order mark.
QByteArray utf16le(const QByteArray& text)
{
    // FF FE is the UTF-16 little-endian byte-order mark. Adding a zero after each byte is right
    // only for ASCII input, which is all these tests pass.
    QByteArray out("\xFF\xFE");
    for (const char c : text)
        out.append(c).append('\0');
    return out;
}

// The built-in password i (1-based), as the server must accept it.
QString builtInPassword(int i) { return UnscrambleText(DefaultUpdateSettings().passwords.at(i - 1)); }

// HalvernConnect.ini with an [Update] section in `folder`.
void writeSettings(const QString& folder, const QString& url, const QString& extra = QStringLiteral("TimeoutSeconds=1\n"))
{
    // The default extra line sets a 1 s timeout so that failing checks stay short. Passing {}
    // leaves the timeout key out entirely.
    QFile f(QDir(folder).filePath(QLatin1String(kSettingsFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The [Connect] section is written together with [Update], so the file has the shape of a full
    // settings file and not only the update keys.
    f.write(("[Connect]\nServerName=(local)\nDatabaseName=Halvern\n\n[Update]\nUrl=" + url + "\n" + extra).toLatin1());
}

bool sameRecord(const SystemRecord& a, const SystemRecord& b)
{
    // Compares every listed field one by one. The tests use it to prove that opening the screen or
    // running a check leaves the session record exactly as it was.
    return a.Connected == b.Connected && a.PrinterIndex == b.PrinterIndex && a.RecentBOLs == b.RecentBOLs
        && a.ProgramFolder == b.ProgramFolder && a.ReportFolder == b.ReportFolder && a.DatabaseName == b.DatabaseName
        && a.ServerName == b.ServerName && a.Password == b.Password && a.SqlUserID == b.SqlUserID
        && a.UserID == b.UserID && a.DataVersion == b.DataVersion && a.ScreenKey1 == b.ScreenKey1
        && a.ScreenKey2 == b.ScreenKey2 && a.ScreenNumber == b.ScreenNumber && a.Rights == b.Rights
        && a.PrintStyle == b.PrintStyle && a.ReportZoom == b.ReportZoom && a.PrinterName == b.PrinterName
        && a.SettingsFolder == b.SettingsFolder;
}

// ---- The configuration ---------------------------------------------------------------------------

TEST(UpdateSettings, MissingKeysTakeTheBuiltInValuesAndEachKeyOverrides)
{
    // The built-in values are checked first, because every case below derives its expectation from
    // them.
    const UpdateSettings builtIn = DefaultUpdateSettings();
    EXPECT_EQ(builtIn.url, QStringLiteral("ftp://updates.halvern.invalid/halvern/update.txt"));
    EXPECT_EQ(builtIn.user, QStringLiteral("halvern"));
    ASSERT_EQ(builtIn.passwords.size(), 7);
    QStringList plain;
    for (const QString& p : builtIn.passwords)
        plain << UnscrambleText(p);
    for (const QString& p : plain)
        EXPECT_FALSE(p.isEmpty());
    // Putting the unscrambled passwords into a set proves that all seven are distinct, besides
    // each being non-empty.
    EXPECT_EQ(QSet<QString>(plain.begin(), plain.end()).size(), 7);
    EXPECT_EQ(builtIn.timeoutSeconds, 15);

    struct Case {
        const char* what;
        // An empty optional means no settings file is written at all, which is different from a
        // file that has no [Update] section.
        std::optional<QString> file;   // nothing: no settings file at all
        std::function<void(UpdateSettings&)> expect;
    };
    const QString secret = ScrambleText(QStringLiteral("other"));
    // Each lambda changes only the field its key overrides, so any other field that differed from
    // the built-in value would fail the comparison. The cases show that empty values keep the
    // built-in ones and that section and key names match regardless of case.
    const Case cases[] = {
        {"no file", std::nullopt, [](UpdateSettings&) {}},
        {"no [Update]", QStringLiteral("[Connect]\nServerName=(local)\n"), [](UpdateSettings&) {}},
        {"empty keys", QStringLiteral("[Update]\nUrl=\nUser=\nPassword1=\n"), [](UpdateSettings&) {}},
        {"Url", QStringLiteral("[Update]\nUrl=ftp://files.example.com:2121/pub/u.txt\n"),
         [](UpdateSettings& s) { s.url = QStringLiteral("ftp://files.example.com:2121/pub/u.txt"); }},
        {"User", QStringLiteral("[update]\nuser=acme\n"), [](UpdateSettings& s) { s.user = QStringLiteral("acme"); }},
        {"Password3", QStringLiteral("[Update]\nPassword3=%1\n").arg(secret), [&](UpdateSettings& s) { s.passwords[2] = secret; }},
        {"Password7", QStringLiteral("[Update]\nPassword7=%1\n").arg(secret), [&](UpdateSettings& s) { s.passwords[6] = secret; }},
        {"TimeoutSeconds", QStringLiteral("[Update]\nTimeoutSeconds=4\n"), [](UpdateSettings& s) { s.timeoutSeconds = 4; }},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps a file written by one case from being read in the next.
        QTemporaryDir folder;
        if (c.file) {
            QFile f(QDir(folder.path()).filePath(QLatin1String(kSettingsFileName)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file->toLatin1());
        }
        // The expectation starts from the built-in values each time, and the case's lambda then
        // applies its single override.
        UpdateSettings expected = DefaultUpdateSettings();
        c.expect(expected);
        const auto r = ReadUpdateSettings(folder.path());
        ASSERT_TRUE(r.ok) << c.what << ": " << qPrintable(r.message);
        EXPECT_EQ(r.value.url, expected.url) << c.what;
        EXPECT_EQ(r.value.user, expected.user) << c.what;
        EXPECT_EQ(r.value.passwords, expected.passwords) << c.what;
        EXPECT_EQ(r.value.timeoutSeconds, expected.timeoutSeconds) << c.what;
    }
}

TEST(UpdateSettings, AnAddressThatIsNotFtpIsRefusedWithAMessage)
{
    // Each address is refused: other schemes, an FTP address without a file path, an empty host,
    // and one with a user and password embedded. The message must quote the address as written.
    for (const char* url : {"http://www.halvern.example/update.txt", "sftp://host/update.txt", "ftps://host/u.txt",
                            "ftp://host/", "ftp://", "file:///etc/passwd", "ftp://user:pw@host/update.txt"}) {
        QTemporaryDir folder;
        writeSettings(folder.path(), QString::fromLatin1(url), {});
        const auto r = ReadUpdateSettings(folder.path());
        EXPECT_FALSE(r.ok) << url;
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(url))) << url << ": " << qPrintable(r.message);
    }
    QTemporaryDir folder;
    // A timeout that is not a number makes the whole read fail. It does not fall back to the
    // built-in 15 seconds.
    writeSettings(folder.path(), QStringLiteral("ftp://h/u.txt"), QStringLiteral("TimeoutSeconds=soon\n"));
    EXPECT_FALSE(ReadUpdateSettings(folder.path()).ok);
}

// ---- The fetch -----------------------------------------------------------------------------------

ftp::FetchRequest request(const QString& url, const QString& password)
{
    // Every fetch in these tests uses the same user name and a 1 s timeout, so only the address
    // and password vary between cases.
    ftp::FetchRequest r;
    r.url = url;
    r.user = QStringLiteral("halvern");
    r.password = password;
    r.timeoutSeconds = 1;
    return r;
}

TEST(FtpFetch, AnswersTheFilesBytesUnchangedOverIpv4AndWithoutTheEnvironmentsProxy)
{
    TestFtpServer server({QStringLiteral("pw")});
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    // The explicit length of 24 is 10 bytes for the first line, 9 for the second and 5 for the
    // trailing bytes. The two non-ASCII bytes and the lone CRs must come back unchanged.
    QByteArray bytes("line one\r\nline two\n\xff\xfe\r\r\n", 24);
    server.putFile(bytes);
    // A proxy named in the environment is never used (it does not exist).
    qputenv("ftp_proxy", "http://127.0.0.1:9");
    // Both variables are set only around the fetch and removed right after it, so no later test
    // sees them.
    qputenv("ALL_PROXY", "http://127.0.0.1:9");
    // "localhost" resolves to IPv4 only, where the server listens.
    QString url = server.url();
    // The host name replaces the numeric address, so this fetch also exercises name resolution.
    url.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    const auto r = ftp::fetchFile(request(url, QStringLiteral("pw")));
    qunsetenv("ftp_proxy");
    qunsetenv("ALL_PROXY");
    ASSERT_TRUE(r.ok) << qPrintable(r.message);
    EXPECT_EQ(r.failure, ftp::FetchFailure::None);
    EXPECT_EQ(r.value, bytes);
    // Waiting for exactly one log-on also proves that the fetch did not log on twice.
    EXPECT_EQ(server.logons(1), QStringList{QStringLiteral("ok")});
}

TEST(FtpFetch, TellsEachFailureApart)
{
    TestFtpServer server({QStringLiteral("pw")});
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    // A second server in Stall mode gives the stalled and stopped cases a peer that accepts the
    // log-on but never finishes.
    TestFtpServer stalling({QStringLiteral("pw")}, ServerMode::Stall);
    ASSERT_TRUE(stalling.ok()) << qPrintable(stalling.error());
    // 65536 bytes is the largest file accepted, and one byte more is refused as TooLarge. This
    // pins the boundary on both sides.
    server.putFile(QByteArray(64 * 1024, 'x'), QStringLiteral("full.txt"));
    server.putFile(QByteArray(64 * 1024 + 1, 'x'), QStringLiteral("over.txt"));
    // A file is placed on the stalling server so its failures come from the stall and not from a
    // missing file.
    stalling.putFile("[2]\n", QStringLiteral("halvern/update.txt"));
    struct Case {
        const char* what;
        QString url;
        QString password;
        ftp::FetchFailure failure;
        bool stop = false;
    };
    // A wrong password gives LogonDenied, and a missing file gives Failed. A refused port gives
    // CannotConnect, and an address that is not FTP gives BadAddress before any connection.
    const Case cases[] = {
        {"denied", server.url(), QStringLiteral("wrong"), ftp::FetchFailure::LogonDenied},
        {"missing", server.url(QStringLiteral("halvern/none.txt")), QStringLiteral("pw"), ftp::FetchFailure::Failed},
        {"64 KiB", server.url(QStringLiteral("full.txt")), QStringLiteral("pw"), ftp::FetchFailure::None},
        {"64 KiB + 1", server.url(QStringLiteral("over.txt")), QStringLiteral("pw"), ftp::FetchFailure::TooLarge},
        {"nothing listening", QStringLiteral("ftp://127.0.0.1:%1/u.txt").arg(closedPort()), QStringLiteral("pw"),
         ftp::FetchFailure::CannotConnect},
        {"stalled", stalling.url(), QStringLiteral("pw"), ftp::FetchFailure::Failed},
        {"stopped", stalling.url(), QStringLiteral("pw"), ftp::FetchFailure::Stopped, true},
        {"not ftp", QStringLiteral("http://127.0.0.1/u.txt"), QStringLiteral("pw"), ftp::FetchFailure::BadAddress},
    };
    for (const Case& c : cases) {
        auto req = request(c.url, c.password);
        if (c.stop)
            req.stopRequested = [] { return true; };
        const auto r = ftp::fetchFile(req);
        EXPECT_EQ(r.failure, c.failure) << c.what << ": " << qPrintable(r.message);
        // These checks hold for every case: ok exactly when the failure is None, a message exactly
        // when not ok, and no bytes on failure.
        EXPECT_EQ(r.ok, c.failure == ftp::FetchFailure::None) << c.what;
        EXPECT_EQ(r.message.isEmpty(), r.ok) << c.what;
        if (!r.ok) {
            EXPECT_TRUE(r.value.isEmpty()) << c.what;
        }
    }
}

// A server that sends a byte every quarter second never looks stalled, so only a limit on the
// whole transfer ends it: within the timeout, as a timeout.
TEST(FtpFetch, ATrickleEndsWithinTheTimeout)
{
    TestFtpServer server({QStringLiteral("pw")}, ServerMode::Trickle);
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    // At a byte every quarter second, 40 bytes would take about 10 s, so only the 1 s timeout can
    // end this fetch.
    server.putFile(QByteArray(40, 'x'));
    QElapsedTimer timer;
    timer.start();
    const auto r = ftp::fetchFile(request(server.url(), QStringLiteral("pw")));
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(r.failure, ftp::FetchFailure::Failed) << qPrintable(r.message);
    EXPECT_TRUE(r.message.contains(QStringLiteral("timed out"), Qt::CaseInsensitive)) << qPrintable(r.message);
    // The 2000 ms bound allows the 1 s timeout plus start-up and teardown margin.
    EXPECT_LT(elapsed, 2000);
}

// ---- The check without its window ----------------------------------------------------------------

// The whole check, every password included, ends within its timeout and a small margin, whatever
// the server does: a download that trickles, refusals that each take most of the timeout.
TEST(UpdateCheck, TheWholeCheckEndsWithinItsTimeout)
{
    struct Case {
        const char* what;
        ServerMode mode;
        QStringList accepted;
        QString message;   // empty: libcurl's text of a timeout
    };
    // The trickled file is served under the first built-in password, so the log-on succeeds and
    // the time is lost in the transfer. The slow refusals accept none of the seven, so every
    // attempt must share one budget.
    const Case cases[] = {
        {"trickled file", ServerMode::Trickle, {builtInPassword(1)}, {}},
        {"slow refusals", ServerMode::SlowDeny, {QStringLiteral("none of them")}, CannotConnectText()},
        {"never greets", ServerMode::Silent, {}, CannotConnectText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFtpServer server(c.accepted, c.mode);
        ASSERT_TRUE(server.ok()) << qPrintable(server.error());
        // The same file is served in every mode, so the mode alone decides the outcome.
        server.putFile(updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")));
        UpdateSettings s = DefaultUpdateSettings();
        s.url = server.url();
        s.timeoutSeconds = 1;
        QElapsedTimer timer;
        timer.start();
        const auto r = CheckForUpdates(s);
        const qint64 elapsed = timer.elapsed();
        EXPECT_FALSE(r.ok);
        if (c.message.isEmpty())
            EXPECT_TRUE(r.message.contains(QStringLiteral("timed out"), Qt::CaseInsensitive)) << qPrintable(r.message);
        else
            EXPECT_EQ(r.message, c.message);
        // 900 to 1700 ms brackets one 1 s timeout. Seven slow refusals each given their own second
        // would run far past the upper bound.
        EXPECT_LT(elapsed, 1700);
        EXPECT_GE(elapsed, 900);
    }
}

TEST(UpdateCheck, AnUnreachableServerIsToldAfterOneAttempt)
{
    UpdateSettings s = DefaultUpdateSettings();
    s.url = QStringLiteral("ftp://127.0.0.1:%1/halvern/update.txt").arg(closedPort());
    s.timeoutSeconds = 1;
    int attempts = 0;
    // The fetch is passed in, which lets the test count attempts while still using the real
    // ftp::fetchFile.
    const auto r = CheckForUpdates(s, [&](const ftp::FetchRequest& req) {
        ++attempts;
        return ftp::fetchFile(req);
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, CannotConnectText());
    // One attempt means a refused connection stops the check, and the remaining six passwords are
    // not tried.
    EXPECT_EQ(attempts, 1);

    // The built-in address never resolves: an installation without [Update] cannot connect.
    attempts = 0;
    UpdateSettings builtIn = DefaultUpdateSettings();
    builtIn.timeoutSeconds = 1;
    // Same counting, using the built-in address with only the timeout shortened.
    const auto unconfigured = CheckForUpdates(builtIn, [&](const ftp::FetchRequest& req) {
        ++attempts;
        return ftp::fetchFile(req);
    });
    EXPECT_EQ(unconfigured.message, CannotConnectText());
    EXPECT_EQ(attempts, 1);
}

TEST(UpdateCheck, TheFilesValuesAreShownAsPlainShortText)
{
    struct Case {
        QByteArray file;
        bool ok;
        QString version;
        QString date;
    };
    // The long version is cut to its first 30 characters, as in the third case.
    const QString longVersion = QStringLiteral("Release 3.3 of the Halvern system, 2025 edition");
    // Section "2" first, where a byte-order mark read as text would hide it.
    const QByteArray dated = "[2]\r\n1=" + ScrambleText(QStringLiteral("3.3")).toLatin1() + "\r\n3="
        + ScrambleText(QStringLiteral("06/30/2025")).toLatin1() + "\r\n";
    // The second case shows that control characters and line breaks are removed. The fourth and
    // fifth show that a missing version or an unscrambled date leaves that field empty and the
    // file still valid. The last two show that 65537 bytes or a NUL byte make the file invalid.
    const Case cases[] = {
        {updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")), true, QStringLiteral("3.3"), QStringLiteral("06/30/2025")},
        {updateFile(QStringLiteral("3.\t3\x07"), QStringLiteral("06/30/\n2025")), true, QStringLiteral("3.3"), QStringLiteral("06/30/2025")},
        {updateFile(longVersion), true, longVersion.left(30), {}},
        {"[2]\n3=" + ScrambleText(QStringLiteral("06/30/2025")).toLatin1() + "\n", true, {}, {}},
        {"[2]\n1=" + ScrambleText(QStringLiteral("3.3")).toLatin1() + "\n3=12ab\n", true, QStringLiteral("3.3"), {}},
        // A byte-order mark is read as the settings files' reader reads it.
        {"\xEF\xBB\xBF" + dated, true, QStringLiteral("3.3"), QStringLiteral("06/30/2025")},
        {utf16le(dated), true, QStringLiteral("3.3"), QStringLiteral("06/30/2025")},
        {QByteArray(64 * 1024 + 1, ' '), false, {}, {}},
        {QByteArray("[2]\n1=x\0\n", 9), false, {}, {}},
    };
    for (const Case& c : cases) {
        const auto r = ReadUpdateInfo(c.file);
        // The first 40 bytes of the file identify the failing case in the test output.
        EXPECT_EQ(r.ok, c.ok) << c.file.left(40).constData();
        if (!c.ok) {
            EXPECT_EQ(r.message, InvalidUpdateFileText());
            continue;
        }
        EXPECT_EQ(r.value.version, c.version);
        EXPECT_EQ(r.value.date, c.date);
    }
}

// The desktop's handler for web links: records the address instead of opening a browser.
class LinkSink : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the slot named open by its name, so open must stay a slot that takes
    // a QUrl.
    LinkSink()
    {
        for (const char* scheme : {"http", "https", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~LinkSink() override
    {
        // The handlers are removed on destruction, so later tests open links normally again.
        for (const char* scheme : {"http", "https", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

// ---- The screen ----------------------------------------------------------------------------------

class UpdateScreen {
public:
    UpdateScreen()
    {
        // Both folders are temporary and empty. The final checks rely on this to prove that the
        // check writes nothing into them.
        rec.ProgramFolder = programFolder.path();
        rec.SettingsFolder = settingsFolder.path();
        // ScreenKey1 carries the running version into the screen, as the main-window test also
        // notes.
        rec.ScreenKey1 = QStringLiteral("3.2");
        // The form is declared last among the members, so it is destroyed first, before the
        // folders, record and connections it was given.
        form = std::make_unique<TFormCheck>(mainConn, secondConn, rec);
        form->show();
        QCoreApplication::processEvents();
    }
    // findChild returns null if no label has that name, so a renamed widget makes the caller crash
    // rather than fail an expectation.
    QLabel* label(const char* name) const { return form->findChild<QLabel*>(QLatin1String(name)); }
    bool panelShown() const { return form->findChild<QFrame*>(QStringLiteral("PnlVersion"))->isVisible(); }
    void check()
    {
        // The messages are cleared first, so each check's messages are counted on their own when
        // check runs twice in a case.
        msgs.clear();
        auto* button = form->findChild<QPushButton*>(QStringLiteral("SBCheck"));
        ASSERT_TRUE(button);
        // Requiring the button to be enabled before the click and again afterwards shows that the
        // check gives the button back when it finishes.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(button->isEnabled());
    }
    void screenshot(const QString& name)
    {
        // A normal window at a fixed 1000 by 560 makes the saved images the same size on every
        // run. The short wait lets the resize be painted before the grab.
        form->showNormal();
        form->resize(1000, 560);
        QTest::qWait(20);
        const QPixmap shot = form->grab();
        ASSERT_FALSE(shot.isNull());
        // The grab is always made and checked. It is saved only when the variable names a folder.
        if (const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
        }
    }

    QTemporaryDir programFolder;
    QTemporaryDir settingsFolder;
    SystemRecord rec;
    db::Connection mainConn{QStringLiteral("update-main")};
    db::Connection secondConn{QStringLiteral("update-second")};
    // Collects the messages the form shows, so the cases can count them, check their kind and read
    // the last text.
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<TFormCheck> form;
};

TEST(CheckForUpdatesScreen, ShowsWhatTheServerOffers)
{
    // Panel means the version panel is shown. CurlText means an error whose text is neither of the
    // two fixed messages.
    enum class Shows { Panel, NoUpdates, Invalid, CannotConnect, CurlText };
    struct Case {
        const char* what;
        std::optional<QByteArray> file;   // nothing: no file on the server
        QStringList accepted;             // passwords the server accepts
        ServerMode mode;
        Shows shows;
        QString version;
        QString date;
        QStringList logons;
        const char* screenshot = nullptr;
        // When set, it replaces the served file after the first check, and a second check runs on
        // the same screen.
        std::optional<QByteArray> secondFile = std::nullopt;   // served for a second check
    };
    const QStringList first{builtInPassword(1)};
    // The file is valid apart from its size, which passes 70 KiB and is over the 64 KiB limit. So
    // the log-on succeeds and the screen still reports an invalid file.
    const QByteArray big = updateFile(QStringLiteral("3.3")) + "; " + QByteArray(70 * 1024, 'z') + "\n";
    // The third-password case logs denied, denied, ok, which shows the passwords are tried in
    // order and the check stops at the first one accepted. With none accepted, all seven are
    // denied and the screen cannot connect. Markup is shown literally. A second file without a
    // date clears the date shown by the first check.
    const Case cases[] = {
        {"version and date", updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")), first, ServerMode::Normal,
         Shows::Panel, QStringLiteral("3.3"), QStringLiteral("06/30/2025"), {QStringLiteral("ok")}, "check-for-updates.png"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[2]\r\n1=" + ScrambleText(QStringLiteral("3.3")).toLatin1() + "\r\n", first,
         ServerMode::Normal, Shows::Panel, QStringLiteral("3.3"), {}, {QStringLiteral("ok")}},
        {"no section 2", QByteArray("[1]\n1=") + ScrambleText(QStringLiteral("3.3")).toLatin1() + "\n", first,
         ServerMode::Normal, Shows::NoUpdates, {}, {}, {QStringLiteral("ok")}, "check-for-updates-none.png"},
        {"key 1 empty", QByteArray("[2]\n1=\n3=") + ScrambleText(QStringLiteral("06/30/2025")).toLatin1() + "\n", first,
         ServerMode::Normal, Shows::NoUpdates, {}, {}, {QStringLiteral("ok")}},
        {"key 1 not scrambled", QByteArray("[2]\n1=12ab\n"), first, ServerMode::Normal, Shows::NoUpdates, {}, {},
         {QStringLiteral("ok")}},
        {"70 KiB", big, first, ServerMode::Normal, Shows::Invalid, {}, {}, {QStringLiteral("ok")}},
        {"a NUL byte", updateFile(QStringLiteral("3.3")) + QByteArray("x=\0\n", 4), first, ServerMode::Normal,
         Shows::Invalid, {}, {}, {QStringLiteral("ok")}},
        {"only the third password", updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")), {builtInPassword(3)},
         ServerMode::Normal, Shows::Panel, QStringLiteral("3.3"), QStringLiteral("06/30/2025"),
         {QStringLiteral("denied"), QStringLiteral("denied"), QStringLiteral("ok")}},
        {"no password accepted", updateFile(QStringLiteral("3.3")), {QStringLiteral("none of them")}, ServerMode::Normal,
         Shows::CannotConnect, {}, {}, QStringList(7, QStringLiteral("denied"))},
        {"file missing", std::nullopt, first, ServerMode::Normal, Shows::CurlText, {}, {}, {QStringLiteral("ok")}},
        {"never greets", std::nullopt, first, ServerMode::Silent, Shows::CannotConnect, {}, {}, {}},
        {"stalled transfer", updateFile(QStringLiteral("3.3")), first, ServerMode::Stall, Shows::CurlText, {}, {},
         {QStringLiteral("ok")}},
        {"markup", updateFile(QStringLiteral("<b>3.3</b>"), QStringLiteral("<i>06/30/2025</i>")), first,
         ServerMode::Normal, Shows::Panel, QStringLiteral("<b>3.3</b>"), QStringLiteral("<i>06/30/2025</i>"),
         {QStringLiteral("ok")}},
        {"second check without a date", updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")), first,
         ServerMode::Normal, Shows::Panel, QStringLiteral("3.4"), {}, {QStringLiteral("ok"), QStringLiteral("ok")}, nullptr,
         updateFile(QStringLiteral("3.4"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFtpServer server(c.accepted, c.mode);
        ASSERT_TRUE(server.ok()) << qPrintable(server.error());
        if (c.file)
            server.putFile(*c.file);
        // The listing is taken after the file is placed, so the final comparison catches only what
        // the check itself writes on the server.
        const QStringList rootBefore = QDir(server.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        UpdateScreen screen;
        // The settings file is written after the form was built and the check still uses its
        // address, so the settings are read when the button is pressed.
        writeSettings(screen.settingsFolder.path(), server.url());
        const QStringList settingsBefore = QDir(screen.settingsFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const SystemRecord before = screen.rec;
        EXPECT_FALSE(screen.panelShown());
        screen.check();
        if (c.secondFile) {
            // The first check must show the date before the second file replaces it, otherwise an
            // empty date afterwards would prove nothing.
            EXPECT_EQ(screen.label("LblVDate")->text(), QStringLiteral("06/30/2025"));
            server.putFile(*c.secondFile);
            screen.check();
        }
        switch (c.shows) {
        case Shows::Panel:
            EXPECT_TRUE(screen.msgs.shown.empty()) << qPrintable(screen.msgs.texts().join(u'|'));
            EXPECT_TRUE(screen.panelShown());
            EXPECT_EQ(screen.label("LblVersion")->text(), c.version);
            EXPECT_EQ(screen.label("LblVDate")->text(), c.date);
            EXPECT_EQ(screen.label("LblVersion")->textFormat(), Qt::PlainText);
            EXPECT_EQ(screen.label("LblVDate")->textFormat(), Qt::PlainText);
            EXPECT_EQ(screen.label("LblWebsite")->text(), QStringLiteral("https://www.halvern.example/"));
            break;
        case Shows::NoUpdates:
            ASSERT_EQ(screen.msgs.shown.size(), 1u);
            EXPECT_EQ(screen.msgs.shown[0].kind, MsgKind::Information);
            EXPECT_EQ(screen.msgs.last(), QStringLiteral("There are no new updates to Halvern"));
            break;
        case Shows::Invalid:
        case Shows::CannotConnect:
            ASSERT_EQ(screen.msgs.shown.size(), 1u);
            EXPECT_EQ(screen.msgs.shown[0].kind, MsgKind::Error);
            EXPECT_EQ(screen.msgs.last(), c.shows == Shows::Invalid
                                               ? QStringLiteral("The update information file is not valid.")
                                               : QStringLiteral("Cannot connect to the Vestrel, Inc. website. Please try again later."));
            break;
        case Shows::CurlText:
            ASSERT_EQ(screen.msgs.shown.size(), 1u);
            EXPECT_EQ(screen.msgs.shown[0].kind, MsgKind::Error);
            EXPECT_FALSE(screen.msgs.last().isEmpty());
            EXPECT_NE(screen.msgs.last(), CannotConnectText());
            EXPECT_NE(screen.msgs.last(), InvalidUpdateFileText());
            break;
        }
        // On any failure the panel stays hidden and both labels are empty. This covers the case
        // where an earlier success could have left them filled.
        if (c.shows != Shows::Panel) {
            EXPECT_FALSE(screen.panelShown());
            EXPECT_TRUE(screen.label("LblVersion")->text().isEmpty());
            EXPECT_TRUE(screen.label("LblVDate")->text().isEmpty());
        }
        if (c.mode == ServerMode::Stall) {
            // The exact wording comes from the library, so any of three phrasings of a timeout is
            // accepted.
            const QString text = screen.msgs.last().toLower();
            EXPECT_TRUE(text.contains(QStringLiteral("timeout")) || text.contains(QStringLiteral("timed out"))
                        || text.contains(QStringLiteral("too slow")))
                << qPrintable(text);
        }
        // The expected count is passed so that logons waits for late lines and still notices one
        // log-on too many.
        EXPECT_EQ(server.logons(c.logons.size()), c.logons);
        // Nothing is written anywhere: not in the program or settings folder, not on the server.
        EXPECT_TRUE(QDir(screen.programFolder.path()).isEmpty());
        EXPECT_EQ(QDir(screen.settingsFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), settingsBefore);
        EXPECT_EQ(QDir(server.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), rootBefore);
        // The file is looked for in the process's current folder.
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("~work.txt"))));
        EXPECT_TRUE(sameRecord(before, screen.rec));
        if (c.screenshot)
            screen.screenshot(QString::fromLatin1(c.screenshot));
    }
}

// While the check waits for a slow server the window keeps painting (and the check cannot be
// started twice); the answer comes within the timeout.
TEST(CheckForUpdatesScreen, TheWindowPaintsWhileTheCheckWaits)
{
    // In Trickle mode the check runs for about its full 1 s timeout, which gives the ticker time
    // to observe the window.
    TestFtpServer server({builtInPassword(1)}, ServerMode::Trickle);
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    server.putFile(updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")));
    UpdateScreen screen;
    writeSettings(screen.settingsFolder.path(), server.url());
    auto* button = screen.form->findChild<QPushButton*>(QStringLiteral("SBCheck"));
    ASSERT_TRUE(button);

    struct PaintCounter : QObject {
        int paints = 0;
        // Paint events are only counted. Returning false lets each one reach the form, so the
        // counting never stops painting.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    screen.form->installEventFilter(&counter);
    int ticks = 0;
    int paintsWhileWaiting = 0;
    bool buttonOffWhileWaiting = true;
    QTimer ticker;
    // Every 100 ms the ticker samples the button, records the paint count and asks for a repaint.
    // Painting can only happen if the check keeps running the event loop while it waits.
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // The flag is combined across ticks, so a single tick with the button enabled makes it
        // false for good.
        buttonOffWhileWaiting = buttonOffWhileWaiting && !button->isEnabled();
        paintsWhileWaiting = counter.paints;
        screen.form->update();
    });
    // A zero-delay timer fires only once the event loop runs, which is inside the check. Resetting
    // the count there leaves out paints from before the wait.
    QTimer::singleShot(0, [&] {
        counter.paints = 0;
        ticker.start();
    });
    QElapsedTimer timer;
    timer.start();
    screen.check();
    const qint64 elapsed = timer.elapsed();
    ticker.stop();
    // At least 3 ticks means events were processed for at least about 300 ms during the check, and
    // 2 paints means repaints actually happened in that time.
    EXPECT_GE(ticks, 3);
    EXPECT_GE(paintsWhileWaiting, 2);
    EXPECT_TRUE(buttonOffWhileWaiting);
    EXPECT_LT(elapsed, 2000);
    ASSERT_EQ(screen.msgs.shown.size(), 1u);
    EXPECT_EQ(screen.msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(screen.msgs.last().contains(QStringLiteral("timed out"), Qt::CaseInsensitive)) << qPrintable(screen.msgs.last());
    EXPECT_FALSE(screen.panelShown());
}

TEST(CheckForUpdatesScreen, NothingIsFetchedBeforeTheButtonAndTheLabelOpensTheUpdatePage)
{
    TestFtpServer server({builtInPassword(1)});
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    server.putFile(updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")));
    UpdateScreen screen;
    writeSettings(screen.settingsFolder.path(), server.url());
    // The short wait lets the form become active. The empty log afterwards shows that showing the
    // screen alone fetches nothing.
    QTest::qWait(50);
    EXPECT_TRUE(screen.form->activated());
    EXPECT_TRUE(server.logons().isEmpty());
    EXPECT_FALSE(screen.panelShown());
    EXPECT_EQ(screen.form->windowTitle(), QStringLiteral("Halvern Check For Updates"));
    // Topic 170 matches the 170.html page that the next test requires to be installed.
    EXPECT_EQ(screen.form->helpTopic(), 170);
    EXPECT_FALSE(screen.form->saveCommand());
    auto* button = screen.form->findChild<QPushButton*>(QStringLiteral("SBCheck"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Check For Updates"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Press this to check for product updates"));
    EXPECT_EQ(screen.form->findChild<QFrame*>(QStringLiteral("PnlVersion"))->toolTip(), QStringLiteral("Current version"));

    screen.check();
    ASSERT_TRUE(screen.panelShown());
    // The sink is created only after the check, so any link opened by the check itself would not
    // be recorded here.
    LinkSink sink;
    QTest::mouseClick(screen.label("LblWebsite"), Qt::LeftButton);
    // The label's visible text is the site's home address, as the panel case checks, while a click
    // opens the updates page under it.
    EXPECT_EQ(sink.opened, QStringList{QStringLiteral("https://www.halvern.example/updates/")});
    EXPECT_TRUE(screen.msgs.shown.empty());
}

TEST(CheckForUpdatesScreen, ItsHelpTopicIsInstalledAndListed)
{
    const QDir folder(QDir(hvtest::programDir()).filePath(QStringLiteral("help")));
    QFile page(folder.filePath(QStringLiteral("170.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(QStringLiteral("<title>Check For Updates</title>")));
    QFile index(folder.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(index.readAll()).contains(QStringLiteral("href=\"170.html\"")));
}

// ---- Through the main window's module runner ---------------------------------------------------

class CheckForUpdatesEntry : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // A second connection is needed because both the form and RunModule take a main and a
        // second connection.
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
        rec.ScreenKey1 = QStringLiteral("3.2");
        rec.RecentBOLs[0] = QStringLiteral("B1");
    }
    void TearDown() override
    {
        // The second connection is released before the base fixture tears down its database.
        second.reset();
        hvtest::DbTest::TearDown();
    }
    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    hvtest::ScriptedMessages msgs;
};

TEST_P(CheckForUpdatesEntry, AServerThatNeverGreetsIsToldWithinTheTimeoutAndTheRecordComesBackUnchanged)
{
    TestFtpServer server({builtInPassword(1)}, ServerMode::Silent);
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    QTemporaryDir settings;
    writeSettings(settings.path(), server.url());
    rec.SettingsFolder = settings.path();
    const SystemRecord before = rec;
    // -1 stays if the button was never clicked, which fails the lower bound below.
    qint64 elapsed = -1;
    QString caption;
    bool maximized = false;
    // The driver's callback gets the dialog that the module runner shows, and runs the whole check
    // inside it.
    hvtest::ModalDriver driver([&](QDialog* d) {
        caption = d->windowTitle();
        maximized = d->isMaximized() || (d->windowState() & Qt::WindowMaximized);
        auto* button = d->findChild<QPushButton*>(QStringLiteral("SBCheck"));
        ASSERT_TRUE(button);
        QElapsedTimer timer;
        timer.start();
        button->click();
        elapsed = timer.elapsed();
    });
    // The screen is reached by its module name through the runner, which is the path the main
    // window uses.
    EXPECT_TRUE(hv::modules::RunModule(hv::modules::ModuleKind::Maintenance, QStringLiteral("CheckForUpdatesScreen"),
                                       conn(), *second, rec));
    EXPECT_TRUE(driver.ran());
    EXPECT_EQ(caption, QStringLiteral("Halvern Check For Updates"));
    EXPECT_TRUE(maximized);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(msgs.last(), QStringLiteral("Cannot connect to the Vestrel, Inc. website. Please try again later."));
    // The 3000 ms bound leaves room for the runner's own overhead on top of the 1 s timeout.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 3000);
    EXPECT_TRUE(sameRecord(before, rec));
}

// As a user does it: the settings file names the server, Help, Check For Updates in the main
// window, the check shows the version; with the server stopped, a second check cannot connect.
TEST_P(CheckForUpdatesEntry, FromTheMainWindowsHelpMenu)
{
    // The server is held by pointer so the test can stop it in the middle of the dialog with
    // reset.
    auto server = std::make_unique<TestFtpServer>(QStringList{builtInPassword(1)});
    ASSERT_TRUE(server->ok()) << qPrintable(server->error());
    server->putFile(updateFile(QStringLiteral("3.3"), QStringLiteral("06/30/2025")));
    hvtest::insertMasterFixture(conn());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"),
                            {ScrambleText(QStringLiteral("3.2"))}));
    // The database fixture writes a complete settings file. Only the [Update] keys are then added
    // through IniFile, so its other sections stay as written.
    const QString folder = database().writeSettingsFile();
    IniFile ini;
    ASSERT_TRUE(ini.load(QDir(folder).filePath(QLatin1String(kSettingsFileName))));
    ini.setValue(QStringLiteral("Update"), QStringLiteral("Url"), server->url());
    ini.setValue(QStringLiteral("Update"), QStringLiteral("TimeoutSeconds"), QStringLiteral("1"));
    ASSERT_TRUE(ini.save(QDir(folder).filePath(QLatin1String(kSettingsFileName))));
    // The current folder is saved before startup and restored after the block.
    const QString savedCurrent = QDir::currentPath();
    {
        // The block destroys the window before the current folder is restored.
        mainprog::TFormLading window(nullptr, false);
        window.session().rec.ProgramFolder = folder;
        // Help is replaced by a no-op and the work folder is cleared, so startup does not open
        // help or use a work folder.
        window.hooks().showHelp = [](int) {};
        window.hooks().workFolder.clear();
        // Startup must reach Ready. Otherwise the messages it showed are printed to explain why.
        ASSERT_EQ(window.runStartup(), mainprog::StartupResult::Ready) << qPrintable(msgs.texts().join(u'\n'));
        msgs.clear();
        auto* command = qobject_cast<QAction*>(window.control(QStringLiteral("CheckForUpdates1")));
        ASSERT_TRUE(command);
        SystemRecord before = window.session().rec;
        before.ScreenKey1 = QStringLiteral("3.2");   // the main window passes its version
        QString version;
        QString date;
        hvtest::ModalDriver driver([&](QDialog* d) {
            auto* button = d->findChild<QPushButton*>(QStringLiteral("SBCheck"));
            ASSERT_TRUE(button);
            button->click();
            version = d->findChild<QLabel*>(QStringLiteral("LblVersion"))->text();
            date = d->findChild<QLabel*>(QStringLiteral("LblVDate"))->text();
            EXPECT_TRUE(d->findChild<QFrame*>(QStringLiteral("PnlVersion"))->isVisible());
            // Stopping the server between the two clicks turns the second check into a refused
            // connection. That check must hide the panel again.
            server.reset();   // the server stops
            button->click();
            EXPECT_FALSE(d->findChild<QFrame*>(QStringLiteral("PnlVersion"))->isVisible());
        });
        command->trigger();
        EXPECT_TRUE(driver.ran()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(version, QStringLiteral("3.3"));
        EXPECT_EQ(date, QStringLiteral("06/30/2025"));
        // Only the failure message is shown, because the successful first check showed none.
        EXPECT_EQ(msgs.texts(), QStringList{CannotConnectText()});
        EXPECT_TRUE(sameRecord(before, window.session().rec));
    }
    QDir::setCurrent(savedCurrent);
}

// Runs the parameterised tests of CheckForUpdatesEntry for each backend the macro names.
HV_BOTH_BACKENDS(CheckForUpdatesEntry);

} // namespace

#include "UpdateCheckTest.moc"
