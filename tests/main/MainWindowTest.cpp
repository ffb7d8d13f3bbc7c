/*
 * Drives the main window TFormLading on each backend. The tests cover start-up, rights applied to
 * live controls, help topics, the recent-bill menu, refusing to exit with unsaved changes, the
 * logon window, paint order at start-up, clean-up after a start-up that stops, the cursor at
 * start-up messages, and tool-bar icon sizes. The fixture creates all tables and a Control row
 * with a scrambled data version. It adds Defaults with security off and one bill, builds the
 * window pointed at the test database's settings, and replaces the help and work-folder hooks.
 * ScriptedMessages captures the messages shown and TopicRecorder captures the help topics asked
 * for.
 */
#include "DbTest.h"
#include "HelpService.h"
#include "RightsMap.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormLading.h"
#include "TFormLogon.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Controls that the rights name and that the print commands will bring; until they exist they
// are listed here, not silently ignored.
const QStringList kPending = {};

// Whether a control of the window lies inside a container that the rights disable (the bill
// notebook with the bills letter 'S'): it is then unusable whatever its own state.
bool insideDisabled(TFormLading& window, const QString& name, const RightsEffect& e)
{
    // A name that is not a widget, such as a menu action, gives null, so the walk does not run and
    // the answer is false.
    auto* w = qobject_cast<QWidget*>(window.control(name));
    // Walks up the parents and stops at the first one whose object name is in the disabled set.
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (e.disabled.contains(p->objectName()))
            return true;
    return false;
}

// The window is rebuilt for each test; tests that need other start-up conditions build their own
// TFormLading.
class MainWindowTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // Ctrl_Junk03 holds the scrambled data version. The stop test writes "3.1" instead to make
        // start-up stop.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
        // DefSecurity false lets start-up go on without a logon, which the every-right test relies
        // on.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefSecurity) VALUES (?, ?, ?)"),
                                {QStringLiteral("0614141"), 1, false}));
        // One bill exists. The welcome test deletes it, and the recent-bills test links it to a
        // consignee.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("00000000000000017")}));
        // The second argument is false here, so tests call runStartup themselves. The paint test
        // passes true and only shows its window.
        window = std::make_unique<TFormLading>(nullptr, false);
        // Points the window at the settings file written for the test database.
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        // The help hook is replaced with one that does nothing.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
    }
    void TearDown() override
    {
        // The window is destroyed before the working directory is restored and the connection is
        // torn down.
        window.reset();
        // Restores the working directory that was saved when the fixture was built, in case the
        // window changed it.
        QDir::setCurrent(saved);
        hvtest::DbTest::TearDown();
    }
    // Captured when the fixture is constructed, before SetUp runs.
    QString saved = QDir::currentPath();
    std::unique_ptr<TFormLading> window;
    hvtest::ScriptedMessages msgs;
    help::TopicRecorder topics;
};

// With security off, every rights control that exists must be visible and enabled. The exceptions
// are NBBill's visibility and the post command, which stays disabled with no unsaved changes.
// ChangePassword1 is hidden.
TEST_P(MainWindowTest, StartsWithEveryRightWhenSecurityIsOff)
{
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    for (const QString& name : AllRightsControls()) {
        if (!window->control(name) || name.startsWith(u"LastBOLs"))
            continue;
        if (name != u"NBBill") {   // shown by the page stack when a bill is open
            EXPECT_FALSE(window->isHidden(name)) << qPrintable(name);
        }
        if (name != u"BtnBillPost") {
            EXPECT_FALSE(window->isDisabled(name)) << qPrintable(name);
        }
    }
    EXPECT_TRUE(window->isDisabled(QStringLiteral("BtnBillPost")));
    EXPECT_TRUE(window->isHidden(QStringLiteral("ChangePassword1")));
    // Every control that the rights name must exist, or be listed in kPending.
    QStringList missing = window->missingRightsControls();
    missing.sort();
    QStringList pending = kPending;
    pending.sort();
    EXPECT_EQ(missing, pending);
}

// Four rights sets are applied in turn to one window: none, view-only bills, no bills with no
// defaults, and no reports with CarInfoPD 'S'. applyRights must therefore also undo what the
// previous set hid or disabled.
TEST_P(MainWindowTest, RightsHideAndDisableTheirControls)
{
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    UserRights cases[4];
    cases[0] = UserRights();
    cases[1] = UserRights::all();
    cases[1].Bill = 'V';
    cases[2] = UserRights::all();
    cases[2].Bill = 'S';
    cases[2].Defaults = 'S';
    cases[3] = UserRights::all();
    cases[3].Reports = false;
    cases[3].CarInfoPD = 'S';
    for (const UserRights& r : cases) {
        window->session().rec.Rights = r;
        window->applyRights();
        const RightsEffect e = EffectOfRights(r);
        for (const QString& name : AllRightsControls()) {
            if (!window->control(name) || name == u"BtnBillPost")
                continue;
            // The recent-bill items are shown by the recent list, not by the rights, and the
            // notebook by the page stack.
            if (!name.startsWith(u"LastBOLs") && name != u"NBBill") {
                EXPECT_EQ(window->isHidden(name), e.hidden.contains(name)) << qPrintable(name);
            }
            // (A hidden menu item or tool-bar command also counts as disabled.)
            if (!window->isHidden(name) || name == u"NBBill") {
                // A control also counts as disabled when a disabled container holds it.
                EXPECT_EQ(window->isDisabled(name), e.disabled.contains(name) || insideDisabled(*window, name, e)) << qPrintable(name);
            }
        }
    }
    // The menu items of origins, carriers and consignees stay whatever the letters.
    for (const char* n : {"Origins1", "Carriers1", "Consignees1", "CheckForUpdates1"})
        EXPECT_FALSE(window->isHidden(QString::fromLatin1(n))) << n;
}

// Help is pressed at start-up, over the bill list and over the notebook, and each press must
// report the topic of what is shown.
TEST_P(MainWindowTest, HelpTopicFollowsWhatIsShown)
{
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    window->Help2Click();
    window->showBillList();
    window->Help2Click();
    window->showNotebook();
    window->Help2Click();
    EXPECT_EQ(topics.topics(), (QList<int>{40, 150, 100}));
}

// The $SYS user row holds the preferences lines. Its first recent bill no longer exists, so that
// item must stay hidden. The second shows the bill number, two blanks and the consignee name.
TEST_P(MainWindowTest, RecentBillsMenuShowsExistingBills)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName) VALUES (?, ?)"), {QStringLiteral("C1"), QStringLiteral("Acme Corp")}));
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaCoNo = ?"), {QStringLiteral("C1")}));
    SystemRecord prefs;
    prefs.RecentBOLs[0] = QStringLiteral("99999999999999997");   // no longer exists
    prefs.RecentBOLs[1] = QStringLiteral("00000000000000017");
    QStringList lines;
    PreferencesToLines(lines, prefs);
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk03) VALUES (?, ?)"), {QStringLiteral("$SYS"), TextOfLines(lines)}));
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    auto* first = qobject_cast<QAction*>(window->control(QStringLiteral("LastBOLs01")));
    auto* second = qobject_cast<QAction*>(window->control(QStringLiteral("LastBOLs02")));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->text(), QStringLiteral("00000000000000017  Acme Corp"));
    EXPECT_TRUE(second->isEnabled());
    // Without access to bills the recent bills are shown but cannot be opened, and the list's
    // commands cannot delete or move bills.
    window->session().rec.Rights.Bill = 'S';
    window->applyRights();
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(second->isEnabled());
    for (const char* c : {"BtnBillEdit", "BtnLadLUDel", "BtnLadLUHistory", "BtnLadLUSelect"})
        EXPECT_TRUE(window->isDisabled(QString::fromLatin1(c))) << c;
}

// Enabling the post command stands for unsaved changes. Exit must then show one message and leave
// the window visible.
TEST_P(MainWindowTest, ExitWithUnsavedChangesIsRefused)
{
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    window->show();
    window->showNotebook();
    qobject_cast<QAction*>(window->control(QStringLiteral("BtnBillPost")))->setEnabled(true);
    window->Exit1Click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Changes not saved. Please save before exiting.")});
    EXPECT_TRUE(window->isVisible());
}

// The identifier is typed in lower case and must show in capitals. A wrong password is refused,
// the right one accepted, and the session then holds "CLERK".
TEST_P(MainWindowTest, LogOnWindowTurnsTypingIntoCapitals)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID, User_Junk01) VALUES (?, ?)"), {QStringLiteral("CLERK"), ScrambleText(QStringLiteral("SECRET"))}));
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    TFormLogon logon(window->session());
    QTest::keyClicks(logon.userIdEdit(), QStringLiteral("clerk"));
    QTest::keyClicks(logon.passwordEdit(), QStringLiteral("wrong"));
    EXPECT_EQ(logon.userIdEdit()->text(), QStringLiteral("CLERK"));
    EXPECT_FALSE(logon.tryLogon());
    EXPECT_EQ(logon.messageLabel()->text(), QStringLiteral("Invalid Password"));
    logon.passwordEdit()->clear();
    QTest::keyClicks(logon.passwordEdit(), QStringLiteral("secret"));
    EXPECT_TRUE(logon.tryLogon());
    EXPECT_EQ(window->session().rec.UserID.str(), QStringLiteral("CLERK"));
}

TEST_P(MainWindowTest, StartUpPaintsTheWindowAndItsStatusTextBeforeConnecting)
{
    // What was painted, in order: the window itself, and the status panel with its text.
    struct PaintLog : QObject {
        QStringList painted;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                auto* label = qobject_cast<QLabel*>(o);
                painted << (label ? QStringLiteral("panel: ") + label->text() : QStringLiteral("window"));
            }
            // Returning false lets every paint go on as normal.
            return false;
        }
    } log;
    TFormLading started(nullptr, true);
    started.session().rec.ProgramFolder = window->session().rec.ProgramFolder;
    started.hooks().showHelp = [](int) {};
    started.hooks().workFolder.clear();
    started.installEventFilter(&log);
    started.statusPanel()->installEventFilter(&log);
    bool exposed = false;
    bool connected = true;
    QStringList paintedBeforeConnecting;
    // Wraps the window's own DisplayMessage. At the "Connecting" message it records whether the
    // window is exposed, whether the main database is already open, and what has been painted so
    // far.
    started.hooks().displayMessage = [&](const QString& text, bool busy) {
        started.DisplayMessage(text, busy);
        if (text.startsWith(u"Connecting")) {
            exposed = started.windowHandle() && started.windowHandle()->isExposed();
            connected = started.session().main.isOpen();
            paintedBeforeConnecting = log.painted;
        }
    };
    started.show();
    // Waits at most 300 × 10 ms = 3 seconds for start-up, which the true constructor argument runs
    // after show.
    for (int i = 0; i < 300 && !started.session().startupDone; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(started.session().startupDone) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(exposed);
    // The main database must not yet be open when the connecting text is shown.
    EXPECT_FALSE(connected);
    ASSERT_FALSE(paintedBeforeConnecting.isEmpty());
    EXPECT_EQ(paintedBeforeConnecting.first(), QStringLiteral("window"));
    // The window must paint first, and the panel's last paint before connecting must already carry
    // the connecting text.
    EXPECT_EQ(paintedBeforeConnecting.last(), QStringLiteral("panel: Connecting to databases ... "));
}

// Start-up is stopped three ways. A settings file names a database that does not exist; the data
// version is "3.1"; or security is on and the logon hook refuses. Each time runStartup must return
// Stop and the stale ~BOL file must go while today's stays. The window must be hidden, no override
// cursor may remain, and the status panel must be idle and empty.
TEST_P(MainWindowTest, AStartUpThatStopsStillCleansUpAndLeavesTheDefaultCursor)
{
    QTemporaryDir noDatabase;
    {
        QFile ini(noDatabase.filePath(QStringLiteral("HalvernConnect.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Connect]\nServerName=(local)\nDatabaseName=missing\n");
    }
    enum class Stop { Connection, DataVersion, CancelledLogOn };
    for (const Stop stop : {Stop::Connection, Stop::DataVersion, Stop::CancelledLogOn}) {
        SCOPED_TRACE(static_cast<int>(stop));
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Control SET Ctrl_Junk03 = ?"),
                                {ScrambleText(stop == Stop::DataVersion ? QStringLiteral("3.1") : QStringLiteral("3.2"))}));
        // Security is on only for the cancelled logon, the one case that reaches the logon hook.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefSecurity = ?"), {stop == Stop::CancelledLogOn}));
        QTemporaryDir work;
        const QString stale = work.filePath(QStringLiteral("~BOL-12312010-00000000000000017-1.pdf"));
        // Today's date in the MMddyyyy form that the stale name uses with 12312010, so this file
        // is never older than today.
        const QString fresh = work.filePath(QStringLiteral("~BOL-") + QDate::currentDate().toString(u"MMddyyyy") + QStringLiteral("-1.pdf"));
        for (const QString& f : {stale, fresh})
            ASSERT_TRUE(QFile(f).open(QIODevice::WriteOnly));
        TFormLading w(nullptr, false);
        w.session().rec.ProgramFolder = stop == Stop::Connection ? noDatabase.path() : window->session().rec.ProgramFolder;
        w.hooks().showHelp = [](int) {};
        w.hooks().workFolder = work.path();
        w.hooks().logon = [](MainSession&) { return false; };
        QList<bool> busyCursorAtMessage;
        msgs.clear();
        // Records, for each message shown, whether a busy override cursor was active at that
        // moment.
        msgs.onShow = [&](const hvtest::ScriptedMessages::Shown&) { busyCursorAtMessage << (QApplication::overrideCursor() != nullptr); };
        w.show();
        EXPECT_EQ(w.runStartup(), StartupResult::Stop);
        msgs.onShow = nullptr;
        EXPECT_FALSE(QFile::exists(stale));   // the closing clean-up ran
        EXPECT_TRUE(QFile::exists(fresh));
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(w.statusPanel()->isBusy());
        EXPECT_TRUE(w.statusPanel()->text().isEmpty());
        if (stop == Stop::DataVersion) {
            // The data-version message is the only one, and it is shown with the default cursor.
            EXPECT_EQ(busyCursorAtMessage, QList<bool>{false});
        } else if (stop == Stop::CancelledLogOn) {
            EXPECT_TRUE(busyCursorAtMessage.isEmpty());   // nothing more is said
        } else {
            EXPECT_EQ(busyCursorAtMessage.size(), 1);     // the connection's own message
        }
        // No user row was read: the closing wrote none.
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(), 0);
    }
}

// With no bills and a $SYS Path row STARTUP_DEFPRINTER set to "1", start-up shows the welcome
// message and then calls the printer hook. The test checks the cursor at each of the two.
TEST_P(MainWindowTest, WelcomeAndPrinterQuestionComeWithTheDefaultCursor)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Lading")));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)"),
                            {QStringLiteral("$SYS"), QStringLiteral("STARTUP_DEFPRINTER"), QStringLiteral("1")}));
    QStringList seen;
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown& m) {
        // Only the first 19 characters are kept, so the expected list need not hold the whole
        // welcome text.
        seen << m.text.left(19) + (QApplication::overrideCursor() ? QStringLiteral(" busy") : QString());
    };
    window->hooks().printerSetup = [&](MainSession&) {
        seen << QStringLiteral("printer") + (QApplication::overrideCursor() ? QStringLiteral(" busy") : QString());
    };
    window->show();
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    msgs.onShow = nullptr;
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Welcome to Halvern "), QStringLiteral("printer")}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Each visible tool-bar icon must draw at exactly the bar's icon size, and every button must share
// one top and one height so the captions line up.
TEST_P(MainWindowTest, ToolBarIconsAreOfOneSizeSoCaptionsLineUp)
{
    ASSERT_EQ(window->runStartup(), StartupResult::Ready);
    window->resize(1100, 760);
    window->show();
    QCoreApplication::processEvents();
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    ASSERT_TRUE(bar);
    const QSize size = bar->iconSize();
    QToolButton* first = nullptr;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        SCOPED_TRACE(qPrintable(a->objectName()));
        // The icon is drawn at its own size and the caption goes under it: one size for all.
        EXPECT_EQ(a->icon().actualSize(size), size);
        EXPECT_EQ(a->icon().pixmap(size).deviceIndependentSize().toSize(), size);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        ASSERT_TRUE(button);
        if (!first)
            first = button;
        EXPECT_EQ(button->geometry().top(), first->geometry().top());
        EXPECT_EQ(button->height(), first->height());
    }
    ASSERT_TRUE(first);
    // When HV_SCREENSHOT_DIR is set, the laid-out tool bar is also saved as an image there.
    if (const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(bar->grab().save(QDir(dir).filePath(QStringLiteral("main-toolbar.png"))));
    }
}

HV_BOTH_BACKENDS(MainWindowTest);

// The help pages name the bill's print button as its Print page shows it.
TEST(MainWindowHelp, PagesNameThePrintButtonAsThePrintPageShowsIt)
{
    // Needs no database: only the constructed window and the help files next to the program are
    // read.
    TFormLading window(nullptr, false);
    auto* print = window.findChild<QToolButton*>(QStringLiteral("SBBOLPortrait"));
    ASSERT_TRUE(print);
    const QString caption = print->text();
    ASSERT_FALSE(caption.isEmpty());
    const QDir help(QDir(hvtest::programDir()).filePath(QStringLiteral("help")));
    // Both pages must contain the current caption of SBBOLPortrait and must not contain "Create
    // BOL Print Files".
    for (const char* page : {"40.html", "print-control.html"}) {
        QFile f(help.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page;
        const QString html = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(html.contains(caption)) << page << " does not name \"" << qPrintable(caption) << "\"";
        EXPECT_FALSE(html.contains(QStringLiteral("Create BOL Print Files"))) << page;
    }
}

} // namespace
