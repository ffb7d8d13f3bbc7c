// Real key presses on the real programs: each program runs as a process of its own on a virtual X
// display (Xvfb) of the test's own and gets its keys from the display's keyboard through xdotool,
// as from a user's keyboard, with the display's own repeats of a held key. Return, the keypad's
// Enter or Space held on a focused button whose press asks a question (the bill list's delete,
// the backup program's restore) answers nothing: the question stays open and the bill, or the
// table, stays as it was. A short press asks, a fresh press answers, and Return or Enter with
// Ctrl, Shift or Alt asks nothing. A letter held on a question, plain or with Alt ("y" for
// "&Yes"), answers that question alone, not the one it leads to. The program tells where the
// focus goes and where its buttons are (HV_REPORT_WIDGETS): the test gives a button the focus
// with Tab presses until the program says the button has it, and clicks a button where the
// program says it is. Pictures of the screen at each step go to tests/real-keys in the build
// tree. In a file dialog's name field, under the list of names that begin as it does, a held
// letter types and a held Backspace deletes, as in the field alone.
#include "BackupFixtures.h"
#include "DbTest.h"
#include "PathRows.h"
#include "Programs.h"
#include "SchemaSupport.h"
#include "TextRoutines.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

using namespace hv;

namespace {

// A child process that ends with the test, however the test ends.
void endsWithTheTest(QProcess& p)
{
    p.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// Waits up to `ms` for `done`, looking every tenth of a second; answers whether it came.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// A virtual X display of its own (Xvfb picks a free display number), its keyboard and mouse
// driven through xdotool, and pictures of its screen taken by the test's probe.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        endsWithTheTest(server_);
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted())
            return;
        QByteArray out;
        waitFor([&] {
            server_.waitForReadyRead(50);
            out += server_.readAllStandardOutput();
            return out.contains('\n') || server_.state() != QProcess::Running;
        }, 20000);
        if (out.contains('\n'))
            name_ = u':' + QString::fromLatin1(out.trimmed());
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !name_.isEmpty(); }
    // `base` for a program with windows on this display.
    QProcessEnvironment environment(QProcessEnvironment base) const
    {
        base.insert(QStringLiteral("DISPLAY"), name_);
        base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        base.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return base;
    }
    // Runs xdotool; answers its output, or nothing when it failed.
    std::optional<QString> xdotool(const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // Presses and lets go each key in turn ("Tab", "Return", "shift+Tab").
    bool keys(const QStringList& keys) const { return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} + keys).has_value(); }
    // Holds the key down for `ms`, as a user holds it: the display repeats it meanwhile.
    bool hold(const QString& key, int ms) const
    {
        const bool down = xdotool({QStringLiteral("keydown"), key}).has_value();
        QThread::msleep(ms);
        return xdotool({QStringLiteral("keyup"), key}).has_value() && down;
    }
    // Types the text as a user types it, a key at a time.
    bool type(const QString& text) const
    {
        return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}).has_value();
    }
    bool click(const QString& window, int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
                        QStringLiteral("click"), QStringLiteral("1")})
            .has_value();
    }
    bool focus(const QString& window) const { return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).has_value(); }
    // The shown windows whose title matches the regular expression.
    QStringList windows(const QString& title) const
    {
        const auto ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
        return ids ? ids->split(u'\n', Qt::SkipEmptyParts) : QStringList();
    }
    // Waits until `count` windows of that title are shown; answers their ids.
    QStringList waitForWindows(const QString& title, int count) const
    {
        QStringList ids;
        waitFor([&] { return (ids = windows(title)).size() == count; });
        return ids;
    }
    void grab(const QString& file) const
    {
        QProcess p;
        p.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        p.start(QStringLiteral(HV_X_PROBE), {QStringLiteral("grab"), file});
        p.waitForFinished(30000);
    }
    // How many of the presses of a Return held for 1.5 s were the display's repeats.
    int repeatsOfAHeldReturn() const
    {
        QProcess probe;
        endsWithTheTest(probe);
        probe.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
        probe.start(QStringLiteral(HV_X_PROBE), {QStringLiteral("repeats")});
        QByteArray out;
        const auto said = [&](const char* what) {
            return waitFor([&] {
                probe.waitForReadyRead(50);
                out += probe.readAllStandardOutput();
                return out.contains(what) || probe.state() != QProcess::Running;
            }) && out.contains(what);
        };
        int repeats = -1;
        const QStringList probes = said("ready") ? windows(QStringLiteral("^Key probe$")) : QStringList();
        if (probes.size() == 1 && focus(probes.front()) && hold(QStringLiteral("Return"), 1500)) {
            QThread::msleep(500);
            probe.waitForReadyRead(100);
            out += probe.readAllStandardOutput();
            for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("repeats (\\d+)")).globalMatch(QString::fromLatin1(out)))
                repeats = m.captured(1).toInt();
        }
        probe.kill();
        probe.waitForFinished();
        return repeats;
    }

private:
    QProcess server_;
    QString name_;
};

class RestorePage;

class RealKeysTest : public hvtest::DbTest {
    friend class RestorePage;

protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        // Without the display's repeats a held key would be one press, and these tests would
        // prove nothing.
        ASSERT_GE(display.repeatsOfAHeldReturn(), 10);
        ASSERT_TRUE(home.isValid());
        env = display.environment(QProcessEnvironment::systemEnvironment());
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            env.remove(QLatin1String(v));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), hvtest::programDir());
        env.insert(QStringLiteral("HV_REPORT_WIDGETS"), QStringLiteral("1"));
        hvtest::createAllTables(conn());
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            listen(0);
            if (HasFailure() && !said.isEmpty())
                std::printf("The program said:\n%s\n", said.constData());
            program.kill();
            program.waitForFinished();
        }
        hvtest::DbTest::TearDown();
    }
    // Takes in what the program said within `ms`: where the focus went, where a button is.
    void listen(int ms)
    {
        program.waitForReadyRead(ms);
        said += program.readAllStandardError();
        qsizetype end = 0;
        while ((end = said.indexOf('\n', heard)) >= 0) {
            const QStringList words = QString::fromUtf8(said.mid(heard, end - heard)).split(u' ');
            heard = end + 1;
            if (words.size() == 2 && words[0] == u"focus")
                focused << words[1];
            else if (words.size() == 4 && words[0] == u"button")
                buttons[words[1]] = {words[2].toInt(), words[3].toInt()};
        }
    }
    // Gives the widget of that name the focus with Tab presses, one at a time, until the program
    // says it has it; answers whether it came.
    bool focusOn(const QString& name)
    {
        listen(300);
        for (int tabs = 0; !(!focused.isEmpty() && focused.back() == name); ++tabs) {
            const qsizetype before = focused.size();
            if (tabs == 40 || !display.keys({QStringLiteral("Tab")}))
                return false;
            waitFor([&] {
                listen(50);
                return focused.size() > before;
            }, 3000);
        }
        return true;
    }
    // Clicks the button of that name in `window` where the program last said it is.
    bool clickOn(const QString& window, const QString& name)
    {
        listen(100);
        const auto at = buttons.find(name);
        return at != buttons.end() && display.click(window, at->first, at->second);
    }
    // Starts the program in the database's folder, beside its settings file, gives the keyboard
    // to its window (titled `title`) and waits until `ready`; answers the window. (Keys and clicks
    // sent meanwhile would wait behind the start-up's own work, but the main program's tool bar
    // shows only at its end.)
    QString start(const char* built, const QString& title, const std::function<bool()>& ready = [] { return true; })
    {
        endsWithTheTest(program);
        hvtest::startProgram(program, QString::fromLocal8Bit(built), database().writeSettingsFile(), env);
        program.setReadChannel(QProcess::StandardError);
        const QStringList w = display.waitForWindows(title, 1);
        EXPECT_EQ(w.size(), 1) << qPrintable(title);
        if (w.size() != 1)
            return {};
        EXPECT_TRUE(display.focus(w.front()));
        EXPECT_TRUE(waitFor(ready, 30000)) << "the start-up did not end";
        QThread::msleep(1000);
        return w.front();
    }
    // A picture of the screen, named by the test, its backend and the step.
    void shot(const QString& step) const
    {
        const QString dir = QStringLiteral(HV_SHOTS_DIR);
        QDir().mkpath(dir);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        display.grab(QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromLatin1(info->name()).replace(u'/', u'-'), step));
    }

    VirtualDisplay display;
    QTemporaryDir home;
    QProcessEnvironment env;
    QProcess program;
    QByteArray said;                                // what the program said on its standard error
    qsizetype heard = 0;                            // how much of it was read
    QStringList focused;                            // where the focus went, in turn
    QHash<QString, std::pair<int, int>> buttons;    // where each button is, in its window
};

// The keys a user may press or hold on a focused button: the modified ones press nothing, the
// plain ones press it once, held or not.
const char* const kModifiedKeys[] = {"ctrl+Return", "shift+Return", "alt+Return", "ctrl+KP_Enter", "shift+KP_Enter"};
const char* const kPressingKeys[] = {"Return", "KP_Enter", "space"};

// Tries each key on a focused button that asks a question. `focus` gives the button the focus
// (and puts back what a held key may have done), `questions` counts the questions shown, `cancel`
// closes the one shown, `unchanged` tells whether nothing was done.
void tryKeys(VirtualDisplay& display, const std::function<void()>& focus, const std::function<int()>& questions,
             const std::function<void()>& cancel, const std::function<bool()>& unchanged, const std::function<void(const QString&)>& shot)
{
    // What is shown once a key's repeats, and the program's answer to them, had their moment.
    const auto settled = [&] {
        QThread::msleep(1500);
        return questions();
    };
    for (const char* key : kModifiedKeys) {
        SCOPED_TRACE(key);
        focus();
        ASSERT_TRUE(display.keys({QLatin1String(key)}));
        const int asked = settled();
        EXPECT_EQ(asked, 0) << "asked";
        if (asked > 0)
            cancel();
        EXPECT_TRUE(unchanged());
    }
    for (const char* key : kPressingKeys) {
        SCOPED_TRACE(key);
        focus();
        ASSERT_TRUE(display.keys({QLatin1String(key)}));
        EXPECT_TRUE(waitFor([&] { return questions() == 1; })) << "a short press did not ask";
        cancel();
        EXPECT_TRUE(unchanged());
        // Held: the first press asks, the repeats answer nothing.
        focus();
        ASSERT_TRUE(display.hold(QLatin1String(key), 1500));
        const int open = settled();
        EXPECT_EQ(open, 1) << "the held key answered the question";
        shot(QStringLiteral("held-%1").arg(QLatin1String(key)));
        EXPECT_TRUE(unchanged()) << "the held key's question was answered Yes";
        if (open > 0)
            cancel();
    }
}

// The bill list of the main program, its Delete button given the focus with Tab.
TEST_P(RealKeysTest, KeysHeldOnTheBillListsDeleteLeaveTheBillAndItsQuestion)
{
    const QString bill = QStringLiteral("00000000000000017");
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefSecurity) VALUES (?, ?, ?)"),
                            {QStringLiteral("0614141"), 1, false}));
    const auto bills = [&] { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Lading WHERE LaNo = ?"), {bill}).toInt(); };
    const auto addBill = [&] { EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {bill})); };
    addBill();   // (without bills the start-up welcomes a new user)
    const QString question = QStringLiteral("^Halvern$");

    // The start-up's weekly pass, near its end, stamps the defaults.
    const QString window = start(HV_MAIN_PROGRAM, QStringLiteral("^Halvern \\(tm\\)$"), [&] {
        return !conn().scalar(QStringLiteral("SELECT DefLastTruncDate FROM Defaults")).isNull();
    });
    ASSERT_FALSE(window.isEmpty());
    // The bill (again, after a held key deleted it), the list shown afresh by the tool bar's Bills,
    // and Tabs to "Delete indicated bill (or bills)". The window gets the keyboard back as a
    // desktop gives it back when a question closes.
    const auto onDelete = [&] {
        if (bills() == 0)
            addBill();
        EXPECT_TRUE(display.focus(window));
        EXPECT_TRUE(clickOn(window, QStringLiteral("BtnBillEdit")));
        EXPECT_TRUE(focusOn(QStringLiteral("BtnLadLUDel")));
    };
    onDelete();
    shot(QStringLiteral("1-delete-focused"));
    const auto questions = [&] { return static_cast<int>(display.windows(question).size()); };
    tryKeys(
        display, onDelete, questions,
        [&] {
            EXPECT_TRUE(display.keys({QStringLiteral("Escape")}));
            EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
        },
        [&] { return bills() == 1; }, [&](const QString& step) { shot(QStringLiteral("2-") + step); });

    // A fresh press answers with the question's default, Yes.
    onDelete();
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return questions() == 1; }));
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
    EXPECT_TRUE(waitFor([&] { return bills() == 0; })) << "a fresh Return did not delete the bill";
    shot(QStringLiteral("3-fresh-press-deleted"));
}

// The backup program with an archive of the bills made before a bill was changed (and of the
// tables `more`), unzipped on its Restore #2 page: what the test does there.
class RestorePage {
public:
    RestorePage(RealKeysTest& t, const QStringList& more) : t_(t)
    {
        hvtest::seedBackupControl(t_.conn());
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(t_.conn().exec(QStringLiteral("INSERT INTO Lading (LaNo, LaNotes) VALUES (?, ?)"),
                                       {QStringLiteral("B%1").arg(i), QStringLiteral("archived")}));
        work_ = t_.home.filePath(QStringLiteral("work"));
        EXPECT_TRUE(QDir().mkpath(work_));
        backup::SaveWorkFolder(t_.conn(), work_ + u'/');
        backup::ControlList list{{QStringLiteral("Lading"), false, QString(), true, 1}};
        for (const QString& table : more)
            list.push_back({table, false, QString(), true, 1});
        const auto made = backup::RunBackup(t_.conn(), list, work_);   // BKUPDEST: its archive
        EXPECT_TRUE(made.ok) << qPrintable(made.message + u' ' + made.detail);
        change();
    }
    // Starts the program and unzips the archive: Restore #1 holds it and the work folder already,
    // and "Unzip the Backup File" shows Restore #2. Answers the window.
    QString open()
    {
        window_ = t_.start(HV_BACKUP_PROGRAM, kTitle);
        if (window_.isEmpty())
            return {};
        EXPECT_TRUE(t_.display.keys({QStringLiteral("ctrl+Tab")}));
        EXPECT_TRUE(t_.focusOn(QStringLiteral("BtnRestoreUnzip")));
        EXPECT_TRUE(t_.display.keys({QStringLiteral("Return")}));
        EXPECT_TRUE(waitFor([&] { return !QDir(work_).entryList({QStringLiteral("HalvernRestore-*")}, QDir::Dirs | QDir::Hidden).isEmpty(); }))
            << "nothing was unzipped";
        QThread::msleep(1000);
        return window_;
    }
    void change() const
    {
        EXPECT_TRUE(t_.conn().exec(QStringLiteral("UPDATE Lading SET LaNotes = ? WHERE LaNo = ?"), {kChanged, QStringLiteral("B1")}));
    }
    QString notes() const { return t_.conn().scalar(QStringLiteral("SELECT LaNotes FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}).toString(); }
    bool changed() const { return notes() == kChanged; }
    // The change again (after a key restored the table), and Tabs to "Restore Marked Files" (the
    // restore turns its button off while it asks, which moves the focus away from it).
    void focusRestore() const
    {
        if (!changed())
            change();
        EXPECT_TRUE(t_.display.focus(window_));
        EXPECT_TRUE(t_.focusOn(QStringLiteral("BtnRestFiles")));
    }
    // The program's questions carry the window's title: two windows of that title while it asks.
    int questions() const { return static_cast<int>(t_.display.windows(kTitle).size()) - 1; }

    inline static const QString kTitle = QStringLiteral("^Halvern Backup / Restore$");   // the window's and its questions'
    inline static const QString kChanged = QStringLiteral("changed since the backup");

private:
    RealKeysTest& t_;
    QString work_;
    QString window_;
};

// The backup program's restore, after an unzip of a backup made before a bill was changed, the
// focus given to "Restore Marked Files" with Tab.
TEST_P(RealKeysTest, KeysHeldOnRestoreMarkedFilesRestoreNothing)
{
    RestorePage page(*this, {});
    const QString window = page.open();
    ASSERT_FALSE(window.isEmpty());
    const auto onRestore = [&] { page.focusRestore(); };
    onRestore();
    shot(QStringLiteral("1-restore-focused"));
    const auto questions = [&] { return page.questions(); };
    tryKeys(
        display, onRestore, questions,
        [&] {
            EXPECT_TRUE(display.keys({QStringLiteral("Escape")}));
            EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
        },
        [&] { return page.changed(); }, [&](const QString& step) { shot(QStringLiteral("2-") + step); });

    // A fresh press answers with the question's default, Yes: the restore runs.
    onRestore();
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return questions() == 1; }));
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return page.notes() == u"archived"; })) << "a fresh Return did not restore";
    EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
    shot(QStringLiteral("3-fresh-press-restored"));
}

// The restore of an archive that holds a table this installation does not know (Foreign1, before
// the bills): it warns, and then asks whether to go on past that table. A letter that answers
// Yes, plain or with Alt, held on the warning answers the warning alone: the question about the
// table stays open, and the bills are not restored until a fresh press answers it.
TEST_P(RealKeysTest, ALetterHeldOnTheRestoresWarningAnswersItAlone)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE Foreign1 (Id INT)")));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Foreign1 (Id) VALUES (1)")));
    RestorePage page(*this, {QStringLiteral("Foreign1")});
    ASSERT_FALSE(page.open().isEmpty());
    for (const char* key : {"y", "alt+y"}) {
        SCOPED_TRACE(key);
        page.focusRestore();
        ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
        ASSERT_TRUE(waitFor([&] { return page.questions() == 1; })) << "the restore did not warn";
        ASSERT_TRUE(display.hold(QLatin1String(key), 1500));
        QThread::msleep(1500);
        shot(QStringLiteral("held-%1").arg(QLatin1String(key)));
        EXPECT_EQ(page.questions(), 1) << "the held key answered both questions";
        EXPECT_TRUE(page.changed()) << "the bills were restored past the open question";
        // A fresh press answers the question about the table: the bills are restored.
        ASSERT_TRUE(display.keys({QLatin1String(key)}));
        EXPECT_TRUE(waitFor([&] { return page.notes() == u"archived"; })) << "a fresh press did not go on past the table";
        EXPECT_TRUE(waitFor([&] { return page.questions() == 0; }));
        shot(QStringLiteral("fresh-%1").arg(QLatin1String(key)));
    }
}

// A file dialog's "File name:" field, where a list of the names that begin as the field does
// stands over it while it matches: the list takes the keys and hands them to the field. A letter
// held there types it again and again, and Backspace held deletes letter after letter, as in the
// field alone. Through the backup program's "Choose Folder Destination", whose chosen folder is
// kept as the work folder: the folder typed, its name's last letter held, tells what the field
// got; the folder holds every name the held keys may make, so that the dialog takes it.
TEST_P(RealKeysTest, KeysHeldInAFileDialogsNameFieldUnderItsListTypeAndDelete)
{
    hvtest::seedBackupControl(conn());
    const QString folder = home.filePath(QStringLiteral("backups"));
    for (int n = 1; n <= 200; ++n)
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/alp") + QString(n, u'h')));
    for (const char* file : {"alpha1.zip", "alpha2.zip", "alphabet.zip"})
        ASSERT_TRUE(QFile(folder + u'/' + QLatin1String(file)).open(QIODevice::WriteOnly));
    const QString window = start(HV_BACKUP_PROGRAM, RestorePage::kTitle);
    ASSERT_FALSE(window.isEmpty());
    const QString dialog = QStringLiteral("^Choose Folder$");
    // The number of h's in the work folder the dialog chose, 0 when it chose none.
    const auto heldLetters = [&]() -> int {
        const QString chosen = backup::WithSlash(SystemSettingOr(conn(), QString::fromLatin1(backup::kBackupWorkKey), {}));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("/alp(h+)/$")).match(chosen);
        return m.hasMatch() ? int(m.captured(1).size()) : 0;
    };
    struct Case {
        const char* what;
        int typed;           // the h's typed after "alp"
        const char* held;    // the key held, with the list over the field
        int atLeast, atMost; // the h's the field holds afterwards
    };
    const Case cases[] = {
        {"a letter held types it again and again", 1, "h", 10, 200},
        {"Backspace held deletes letter after letter", 60, "BackSpace", 1, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(display.focus(window));
        ASSERT_TRUE(focusOn(QStringLiteral("BtnFileDest")));
        ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
        const QStringList dialogs = display.waitForWindows(dialog, 1);
        ASSERT_EQ(dialogs.size(), 1) << "no file dialog";
        // The name field has the focus; what it holds is replaced by the folder typed.
        ASSERT_TRUE(display.keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(display.type(folder + QStringLiteral("/alp") + QString(c.typed, u'h')));
        QThread::msleep(1500);   // the folder is read, and its list shows
        shot(QStringLiteral("%1-list").arg(c.typed));
        ASSERT_TRUE(display.hold(QLatin1String(c.held), 1500));
        QThread::msleep(500);
        shot(QStringLiteral("%1-held").arg(c.typed));
        // The folder as the field now has it, and a file in it, which Return takes (twice: once
        // for the list, if it shows, and once for the dialog).
        ASSERT_TRUE(display.type(QStringLiteral("/lading.zip")));
        QThread::msleep(500);
        ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
        if (!waitFor([&] { return display.windows(dialog).isEmpty(); }, 3000)) {
            ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
        }
        ASSERT_TRUE(waitFor([&] { return display.windows(dialog).isEmpty(); })) << "the dialog took no folder";
        EXPECT_TRUE(waitFor([&] { return heldLetters() > 0; }, 5000)) << "no folder was chosen";
        const int letters = heldLetters();
        EXPECT_GE(letters, c.atLeast);
        EXPECT_LE(letters, c.atMost);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path WHERE Path_ReportLink = ?"), {QString::fromLatin1(backup::kBackupWorkKey)}));
    }
    // Return held there: its first press takes the name, as a press does (the folder is chosen),
    // and its repeats take nothing more: no press of the button, whose focus they meet again,
    // opens the dialog anew.
    EXPECT_TRUE(display.focus(window));
    ASSERT_TRUE(focusOn(QStringLiteral("BtnFileDest")));
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_EQ(display.waitForWindows(dialog, 1).size(), 1) << "no file dialog";
    ASSERT_TRUE(display.keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
    ASSERT_TRUE(display.type(folder + QStringLiteral("/alpha")));
    QThread::msleep(1500);
    shot(QStringLiteral("return-list"));
    ASSERT_TRUE(display.hold(QStringLiteral("Return"), 1500));
    QThread::msleep(1000);
    shot(QStringLiteral("return-held"));
    EXPECT_TRUE(display.windows(dialog).isEmpty()) << "the held Return opened the dialog again";
    EXPECT_EQ(backup::WithSlash(SystemSettingOr(conn(), QString::fromLatin1(backup::kBackupWorkKey), {})), folder + u'/');
}

HV_BOTH_BACKENDS(RealKeysTest);

} // namespace
