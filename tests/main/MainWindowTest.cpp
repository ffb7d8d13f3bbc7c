#include "DbTest.h"
#include "HelpService.h"
#include "RightsMap.h"
#include "SchemaSupport.h"
#include "TFormLading.h"
#include "TFormLogon.h"
#include "TextRoutines.h"
#include "UserLines.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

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
    auto* w = qobject_cast<QWidget*>(window.control(name));
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (e.disabled.contains(p->objectName()))
            return true;
    return false;
}

class MainWindowTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefSecurity) VALUES (?, ?, ?)"),
                                {QStringLiteral("0614141"), 1, false}));
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {QStringLiteral("00000000000000017")}));
        window = std::make_unique<TFormLading>(nullptr, false);
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
    }
    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(saved);
        hvtest::DbTest::TearDown();
    }
    QString saved = QDir::currentPath();
    std::unique_ptr<TFormLading> window;
    hvtest::ScriptedMessages msgs;
    help::TopicRecorder topics;
};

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
    QStringList missing = window->missingRightsControls();
    missing.sort();
    QStringList pending = kPending;
    pending.sort();
    EXPECT_EQ(missing, pending);
}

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
                EXPECT_EQ(window->isDisabled(name), e.disabled.contains(name) || insideDisabled(*window, name, e)) << qPrintable(name);
            }
        }
    }
    // The menu items of origins, carriers and consignees stay whatever the letters.
    for (const char* n : {"Origins1", "Carriers1", "Consignees1", "CheckForUpdates1"})
        EXPECT_FALSE(window->isHidden(QString::fromLatin1(n))) << n;
}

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
}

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

HV_BOTH_BACKENDS(MainWindowTest);

} // namespace
