// Real key presses on the real programs: each program runs as a process of its own on a virtual X
// display (Xvfb) of the test's own and gets its keys from the display's keyboard through xdotool,
// as from a user's keyboard, with the display's own repeats of a held key. Return, the keypad's
// Enter or Space held on a focused button whose press asks a question (the bill list's delete,
// the backup program's restore) answers nothing: the question stays open and the bill, or the
// table, stays as it was. A short press asks, a fresh press answers, and Return or Enter with
// Ctrl, Shift or Alt asks nothing. Pictures of the screen at each step go to tests/real-keys in
// the build tree.
#include "BackupFixtures.h"
#include "DbTest.h"
#include "Programs.h"
#include "SchemaSupport.h"
#include "TextRoutines.h"

#include <QDeadlineTimer>
#include <QDir>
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

class RealKeysTest : public hvtest::DbTest {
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
        hvtest::createAllTables(conn());
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            const QByteArray said = program.readAllStandardError();
            if (HasFailure() && !said.isEmpty())
                std::printf("The program said:\n%s\n", said.constData());
            program.kill();
            program.waitForFinished();
        }
        hvtest::DbTest::TearDown();
    }
    // Starts the program in the database's folder, beside its settings file, gives the keyboard
    // to its window (titled `title`) and waits until `ready`; answers the window. (Keys and clicks
    // sent meanwhile would wait behind the start-up's own work, but the main program's tool bar
    // shows only at its end.)
    QString start(const char* built, const QString& title, const std::function<bool()>& ready = [] { return true; })
    {
        endsWithTheTest(program);
        hvtest::startProgram(program, QString::fromLocal8Bit(built), database().writeSettingsFile(), env);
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
    // The bill (again, after a held key deleted it), the list shown afresh by the tool bar's Bills
    // with the focus in its search box, and six Tabs to "Delete indicated bill (or bills)" (past
    // the history choice, the list and four buttons). The window gets the keyboard back as a
    // desktop gives it back when a question closes.
    const auto onDelete = [&] {
        if (bills() == 0)
            addBill();
        EXPECT_TRUE(display.focus(window));
        EXPECT_TRUE(display.click(window, 162, 45));
        EXPECT_TRUE(display.keys(QStringList(6, QStringLiteral("Tab"))));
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

// The backup program's restore, after an unzip of a backup made before a bill was changed: the
// focus is given to "Restore Marked Files" from "Mark all Tables" (the restore list keeps Tab to
// itself).
TEST_P(RealKeysTest, KeysHeldOnRestoreMarkedFilesRestoreNothing)
{
    hvtest::seedBackupControl(conn());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo, LaNotes) VALUES (?, ?)"),
                                {QStringLiteral("B%1").arg(i), QStringLiteral("archived")}));
    const QString work = home.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    backup::SaveWorkFolder(conn(), work + u'/');
    const auto made = backup::RunBackup(conn(), {{QStringLiteral("Lading"), false, QString(), true, 1}}, work);   // BKUPDEST: its archive
    ASSERT_TRUE(made.ok) << qPrintable(made.message + u' ' + made.detail);
    const QString changed = QStringLiteral("changed since the backup");
    const auto change = [&] { EXPECT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaNotes = ? WHERE LaNo = ?"), {changed, QStringLiteral("B1")})); };
    const auto notes = [&] { return conn().scalar(QStringLiteral("SELECT LaNotes FROM Lading WHERE LaNo = ?"), {QStringLiteral("B1")}).toString(); };
    change();
    const QString title = QStringLiteral("^Halvern Backup / Restore$");   // the window's and its questions'

    const QString window = start(HV_BACKUP_PROGRAM, title);
    ASSERT_FALSE(window.isEmpty());
    // Restore #1 holds the archive and the work folder already: six Tabs lead to "Unzip the
    // Backup File", which shows Restore #2.
    ASSERT_TRUE(display.keys({QStringLiteral("ctrl+Tab")}));
    ASSERT_TRUE(display.keys(QStringList(6, QStringLiteral("Tab"))));
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(waitFor([&] { return !QDir(work).entryList({QStringLiteral("HalvernRestore-*")}, QDir::Dirs | QDir::Hidden).isEmpty(); }))
        << "nothing was unzipped";
    QThread::msleep(1000);
    // The change again (after a held key restored the table), and the focus from "Mark all
    // Tables" (a click) on with two Tabs: the restore turns its button off while it asks, which
    // moves the focus away from it.
    const auto onRestore = [&] {
        if (notes() != changed)
            change();
        EXPECT_TRUE(display.focus(window));
        EXPECT_TRUE(display.click(window, 495, 129));
        EXPECT_TRUE(display.keys({QStringLiteral("Tab"), QStringLiteral("Tab")}));
    };
    onRestore();
    shot(QStringLiteral("1-restore-focused"));
    // The program's questions carry the window's title: two windows of that title while it asks.
    const auto questions = [&] { return static_cast<int>(display.windows(title).size()) - 1; };
    tryKeys(
        display, onRestore, questions,
        [&] {
            EXPECT_TRUE(display.keys({QStringLiteral("Escape")}));
            EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
        },
        [&] { return notes() == changed; }, [&](const QString& step) { shot(QStringLiteral("2-") + step); });

    // A fresh press answers with the question's default, Yes: the restore runs.
    onRestore();
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return questions() == 1; }));
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(waitFor([&] { return notes() == QStringLiteral("archived"); })) << "a fresh Return did not restore";
    EXPECT_TRUE(waitFor([&] { return questions() == 0; }));
    shot(QStringLiteral("3-fresh-press-restored"));
}

HV_BOTH_BACKENDS(RealKeysTest);

} // namespace
