// The reports window on both backends: the module user, the first activation, the date range page
// driven through its buttons, the query page (field tree, list, ticks, selectors, save, new, copy,
// delete, override mode), the selector dialog and closing. With HV_SCREENSHOT_DIR set the date
// range page, the query page and the selector dialog are saved there (reports-*.png).
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "FailureInjection.h"
#include "HelpService.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "QueryEditor.h"
#include "ReportUser.h"
#include "TFormReport.h"
#include "TFormSel.h"
#include "TextRoutines.h"
#include "UserLines.h"
#include "Workstations.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace hv;
using namespace hv::reports;

namespace {

// Looks up a descendant of the given type by object name. A missing one is recorded as a non-fatal
// failure that carries the name, and the test carries on with the null pointer that is returned.
template <class T>
T* child(QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << qPrintable(name);
    return c;
}

// Unlike child, a missing action adds no failure of its own; the caller simply gets null.
QAction* action(QWidget* w, const char* name)
{
    return w->findChild<QAction*>(QLatin1String(name));
}

// Replaces the edit's whole text the way a user would: focus, select all, Delete, then one key
// event per character. The window therefore sees typed edits, not a single programmatic setText.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Builds one QueryControl catalogue row. Every row gets QyCtl_Spcl 0, and `show` is stored as 1 or
// 0. The selector tests later meet type A as character and type L as logical through the dialog's
// hint text.
hvtest::SeedRow field(const char* name, const char* type, const char* table, const char* display, const char* alias, bool show = true)
{
    return hvtest::seedRow(QStringLiteral("QueryControl"), {{QStringLiteral("QyCtl_FName"), name},
                                                            {QStringLiteral("QyCtl_FType"), type},
                                                            {QStringLiteral("QyCtl_TName"), table},
                                                            {QStringLiteral("QyCtl_HName0"), display},
                                                            {QStringLiteral("QyCtl_QName"), alias},
                                                            {QStringLiteral("QyCtl_Spcl"), 0},
                                                            {QStringLiteral("QyCtl_Show"), show ? 1 : 0}});
}

// A small catalogue, stored out of order: a hidden field and a bill-import field are not shown.
QList<hvtest::SeedRow> catalogueRows()
{
    // Nine rows go in and kTreeOrder names seven of them. CoCity is stored with show false, and
    // BolImportNo is the other one left out.
    return {field("LaNo", "A", "Lading", "BOL Number", "LadingBOLNo"),
            field("CoName", "A", "Cons", "Consignee Name", "ConsName"),
            field("LaFreightCharges", "$", "Lading", "Freight Charges", "LadingFreightCharges"),
            field("CoCity", "A", "Cons", "Consignee City", "ConsCity", false),
            field("BolImportNo", "A", "BOL", "Import Number", "BolImportNo"),
            field("LaDate", "D", "Lading", "BOL Date", "LadingDate"),
            field("CaName", "A", "Carriers", "Carrier Name", "CarrierName"),
            field("LaShipped", "L", "Lading", "Shipped", "LadingShipped"),
            field("InvDate", "D", "Inventory", "Receipt Date", "InventoryDate")};
}

// The tree order: table name, then display name.
const QStringList kTreeOrder = {"Carriers/Carrier Name",  "Cons/Consignee Name", "Inventory/Receipt Date", "Lading/BOL Date",
                                "Lading/BOL Number",      "Lading/Freight Charges", "Lading/Shipped"};

// Builds a QueryMaster row shown to its owner. `more` is appended after the four fixed columns, so
// a test can add category, sub-category or other columns.
hvtest::SeedRow query(const QString& link, const QString& owner, const QString& title, const QStringList& lines = {},
                      const hvtest::ColumnValues& more = {})
{
    hvtest::ColumnValues v{{QStringLiteral("QyMast_ReportLink"), link}, {QStringLiteral("QyMast_UserID"), owner},
                           {QStringLiteral("QyMast_Title"), title}, {QStringLiteral("QyMast_Show"), 1}};
    // With no lines, QyMast_Data is left out of the insert, so the row starts with no stored
    // selection.
    if (!lines.isEmpty())
        v << qMakePair(QStringLiteral("QyMast_Data"), QVariant(TextOfLines(lines)));
    return hvtest::seedRow(QStringLiteral("QueryMaster"), v + more);
}

// Builds a Users row. The password goes through ScrambleText into User_Junk01, and a default
// UserRights with only SecurityPage set is written as lines into User_Junk02. The letter defaults
// to 'S'; the override cases show 'E' granting the unlock and 'V' or 'S' refusing it.
hvtest::SeedRow user(const QString& id, const QString& password = {}, char securityLetter = 'S')
{
    UserRights rights;
    rights.SecurityPage = securityLetter;
    QStringList lines;
    RightsToLines(lines, rights);
    return hvtest::seedRow(QStringLiteral("Users"), {{QStringLiteral("User_ID"), id},
                                                      {QStringLiteral("User_Junk01"), ScrambleText(password)},
                                                      {QStringLiteral("User_Junk02"), TextOfLines(lines)}});
}

// Fixture run once per database backend. It holds the second connection and the SystemRecord
// handed to each window, the scripted message box that records messages and hands out queued
// answers, and the window under test.
class ReportWindowTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // Every table is created empty. Then the catalogue and three users go in with one call:
        // the module user "$NOUSERID" with no password, ANN (TULIP, 'E') and BOB (ROSE, 'V').
        hvtest::createAllTables(conn());
        QString err;
        ASSERT_TRUE(hvtest::insertRows(conn(), catalogueRows() + QList<hvtest::SeedRow>{user(QStringLiteral("$NOUSERID")),
                                                                                         user(QStringLiteral("ANN"), QStringLiteral("TULIP"), 'E'),
                                                                                         user(QStringLiteral("BOB"), QStringLiteral("ROSE"), 'V')},
                                       &err))
            << qPrintable(err);
        // The window is given both connections; this second one is opened per test and dropped in
        // TearDown.
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        // The record starts as "$SYS" with every right. open() overwrites UserID, and the override
        // test rewrites SecurityPage.
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // The window goes first because it was built over conn() and *second; the connections are
        // released after it.
        window.reset();
        second.reset();
        hvtest::DbTest::TearDown();
    }

    void seed(const QList<hvtest::SeedRow>& rows)
    {
        QString err;
        // A fatal assertion here ends only this helper, not the calling test. A failed insert
        // therefore shows this message followed by the test's own mismatches.
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &err)) << qPrintable(err);
    }

    // Opens the window (not modal) as `userId` with today fixed at `today`; its first activation runs.
    TFormReport* open(const QString& userId = QStringLiteral("$SYS"), const QDate& today = QDate(2011, 3, 15))
    {
        // Each call destroys the previous window first, so a pointer from an earlier open() must
        // not be used afterwards. The returned pointer stays owned by the fixture.
        window.reset();
        rec.UserID = userId;
        // The clock lambda captures `today` by value. Every date the window derives, such as the
        // default range and the speed-button captions, is computed from that fixed day and not
        // from the machine clock.
        window = std::make_unique<TFormReport>(conn(), *second, rec, [today] { return today; });
        window->show();
        // Processing events once lets the work queued for the first show run before the test
        // inspects the window.
        QCoreApplication::processEvents();
        return window.get();
    }

    // Returns the first column of the first row as text; used to read single stored values back
    // from the database.
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }

    // Walks two levels only: top-level items are table names and their children are field display
    // names, joined as "table/display" to compare against kTreeOrder. Deeper items, such as a date
    // field's alias child, are not listed.
    QStringList treeFields() const
    {
        QStringList out;
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TreeQCFields"));
        for (int t = 0; t < tree->topLevelItemCount(); ++t)
            for (int i = 0; i < tree->topLevelItem(t)->childCount(); ++i)
                out << tree->topLevelItem(t)->text(0) + QLatin1Char('/') + tree->topLevelItem(t)->child(i)->text(0);
        return out;
    }
    // Returns the first field node whose display text matches, searching the tables in tree order.
    // When none matches, it records a failure naming the display text and returns null.
    QTreeWidgetItem* fieldNode(const QString& display) const
    {
        auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TreeQCFields"));
        for (int t = 0; t < tree->topLevelItemCount(); ++t)
            for (int i = 0; i < tree->topLevelItem(t)->childCount(); ++i)
                if (tree->topLevelItem(t)->child(i)->text(0) == display)
                    return tree->topLevelItem(t)->child(i);
        ADD_FAILURE() << qPrintable(display);
        return nullptr;
    }
    // Lists the display names of the ticked fields in tree order. Each name is looked up again
    // through fieldNode, so this relies on display names being distinct across tables, which holds
    // for the seeded catalogue.
    QStringList checkedFields() const
    {
        QStringList out;
        for (const QString& f : treeFields())
            if (fieldNode(f.section(QLatin1Char('/'), 1))->checkState(0) == Qt::Checked)
                out << f.section(QLatin1Char('/'), 1);
        return out;
    }
    // Lists report links in the grid's current row order, so sorting and deletes are seen as the
    // user sees them.
    QStringList listedLinks() const
    {
        QStringList out;
        auto* grid = window->findChild<ui::DataGrid*>(QStringLiteral("DBGQyQueryMaster"));
        for (int r = 0; r < grid->rowsModel()->size(); ++r)
            out << grid->rowsModel()->text(r, u"QyMast_ReportLink");
        return out;
    }
    QToolButton* button(const char* name) const { return window->findChild<QToolButton*>(QLatin1String(name)); }
    // Reads QyMast_Data straight from the database and splits it with LinesOf. It shows what was
    // committed, not the editor's working copy.
    QStringList storedLines(const QString& link)
    {
        return LinesOf(text(QStringLiteral("SELECT QyMast_Data FROM QueryMaster WHERE QyMast_ReportLink = ?"), {link}));
    }
    // Index 3 is the "Query" tab, the last of the four pages named in PagesHelpTopicsAndCaptions.
    void showQueryPage() { child<QTabWidget>(window.get(), QStringLiteral("NBook"))->setCurrentIndex(3); }

    // The second database connection given to every window; it is destroyed after the window.
    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    // Records each message shown (text, kind, buttons) and answers questions from a queue, in the
    // order the answers were added. The queue is cleared separately through `answers`.
    hvtest::ScriptedMessages msgs;
    // Owns the window between open() calls; it is reset in open() and in TearDown.
    std::unique_ptr<TFormReport> window;
};

} // namespace

namespace {

// Checks the two helpers without a window. ReportModuleUser maps "$SYS" to "$NOUSERID" and passes
// other IDs through. In the table, `typed` is what was entered, `own` is the stored password and
// `security` is the SecurityPage right. In these cases only 'E' unlocks. "$SYS" needs exactly
// "$SYS": case counts and a prefix fails.
TEST(ReportUserTest, ModuleUserAndOverrideUnlock)
{
    EXPECT_EQ(ReportModuleUser(QStringLiteral("$SYS")), QStringLiteral("$NOUSERID"));
    EXPECT_EQ(ReportModuleUser(QStringLiteral("ANN")), QStringLiteral("ANN"));
    struct Case {
        const char* user;
        char security;
        const char* typed;
        const char* own;
        bool unlocks;
    };
    const Case cases[] = {
        {"$SYS", 'E', "$SYS", "", true},       // security off: the fixed identifier
        {"$SYS", 'E', "$sys", "", false},
        {"$SYS", 'E', "$SY", "", false},
        {"$SYS", 'E', "", "", false},
        {"ANN", 'E', "TULIP", "TULIP", true},  // his own password
        {"ANN", 'E', "tulip ", "Tulip", true},  // as the log-on reads it
        {"ANN", 'E', "$SYS", "TULIP", false},
        {"ANN", 'E', "", "", false},           // no password typed
        {"ANN", 'E', "TULI", "TULIP", false},
        {"BOB", 'V', "ROSE", "ROSE", false},   // no edit right on the security screen
        {"BOB", 'S', "ROSE", "ROSE", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.user) + " " + k.typed);
        // A fresh record per case carries just the user and the security letter; all other rights
        // stay at their defaults.
        SystemRecord rec;
        rec.UserID = QLatin1String(k.user);
        rec.Rights.SecurityPage = k.security;
        EXPECT_EQ(OverrideUnlocks(rec, QLatin1String(k.typed), QLatin1String(k.own)), k.unlocks);
    }
}

// Opens the window as three users in turn. "$SYS" works as "$NOUSERID", so it gets that row's
// stored December range and sees only Query000001. ANN has no stored range, so both ends default
// to the fixed today of open(). NOBODY has no Users row, so activation shows one error, hides the
// window and loads no queries.
TEST_P(ReportWindowTest, TheModuleUserAndTheFirstActivation)
{
    // Stored as midnight datetimes; the label shows only the date part, as MM/dd/yyyy.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Users SET User_RptStartDate = ?, User_RptEndDate = ? WHERE User_ID = ?"),
                            {QDateTime(QDate(2010, 12, 1), QTime(0, 0)), QDateTime(QDate(2010, 12, 31), QTime(0, 0)), QStringLiteral("$NOUSERID")}));
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("No user's")),
          query(QStringLiteral("Query000002"), QStringLiteral("$SYS"), QStringLiteral("System's")),
          query(QStringLiteral("Query000003"), QStringLiteral("ANN"), QStringLiteral("Ann's"))});
    struct Case {
        const char* user;
        const char* moduleUser;
        const char* dates;    // nullptr: the user is not found
        QStringList links;
    };
    const Case cases[] = {
        {"$SYS", "$NOUSERID", "12/01/2010 - 12/31/2010", {"Query000001"}},
        {"ANN", "ANN", "03/15/2011 - 03/15/2011", {"Query000003"}},   // no stored range: today
        {"NOBODY", "NOBODY", nullptr, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user);
        // Messages accumulate across open() calls, so each case starts from an empty record.
        msgs.clear();
        TFormReport* w = open(QLatin1String(k.user));
        QCoreApplication::processEvents();
        EXPECT_EQ(w->moduleUser(), QLatin1String(k.moduleUser));
        if (!k.dates) {
            EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("User not found.")});
            ASSERT_EQ(msgs.shown.size(), 1u);
            EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
            EXPECT_FALSE(w->isVisible());
            EXPECT_TRUE(listedLinks().isEmpty());   // nothing else was loaded
            continue;
        }
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(child<QLabel>(w, QStringLiteral("LblRptDates"))->text(), QLatin1String(k.dates));
        EXPECT_EQ(listedLinks(), k.links);
        // A loaded range is not a change, so Save starts off.
        EXPECT_FALSE(action(w, "SBSave")->isEnabled());
    }
}

// Runs the module through the library entry point, which shows the window modally. The ModalDriver
// callback runs while the dialog is up and copies out its caption and listed links. The driver
// lives in an inner scope, so it is gone before the second run.
TEST_P(ReportWindowTest, SysRunsAsNoUserIdThroughTheLibrary)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("No user's")),
          query(QStringLiteral("Query000002"), QStringLiteral("$SYS"), QStringLiteral("System's"))});
    QString caption;
    QStringList links;
    {
        hvtest::ModalDriver driver([&](QDialog* w) {
            caption = w->windowTitle();
            auto* grid = w->findChild<ui::DataGrid*>(QStringLiteral("DBGQyQueryMaster"));
            // The grid check sits in the loop condition, so a missing grid leaves `links` empty
            // instead of dereferencing null.
            for (int r = 0; grid && r < grid->rowsModel()->size(); ++r)
                links << grid->rowsModel()->text(r, u"QyMast_ReportLink");
        });
        EXPECT_TRUE(modules::RunModule(modules::ModuleKind::Reports, QStringLiteral("ReportMenu"), conn(), *second, rec));
        EXPECT_TRUE(driver.ran());
    }
    EXPECT_EQ(caption, QStringLiteral("Halvern Reports"));
    EXPECT_EQ(links, QStringList{QStringLiteral("Query000001")});
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    // Working as "$NOUSERID" does not write back into the caller's record.
    EXPECT_EQ(rec.UserID.str(), QStringLiteral("$SYS"));

    // Without the "$NOUSERID" row the window says so and closes itself.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Users WHERE User_ID = ?"), {QStringLiteral("$NOUSERID")}));
    // RunModule still reports true here; the only sign of the missing module user is the error
    // message.
    EXPECT_TRUE(modules::RunModule(modules::ModuleKind::Reports, QStringLiteral("ReportMenu"), conn(), *second, rec));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("User not found.")});
}

// Today is fixed at 04/10/2011. The speed buttons are first captioned from today: one day, one
// month or one year either side, plus the current one. The back and forward buttons show where one
// step would land.
TEST_P(ReportWindowTest, TheDateRangeThroughItsButtonsSavedAndReopened)
{
    const QDate today(2011, 4, 10);
    TFormReport* w = open(QStringLiteral("$SYS"), today);
    auto* label = child<QLabel>(w, QStringLiteral("LblRptDates"));
    auto* start = child<QCalendarWidget>(w, QStringLiteral("CalStartDate"));
    auto* end = child<QCalendarWidget>(w, QStringLiteral("CalEndDate"));
    auto pushed = [&](const char* name) { return child<QPushButton>(w, QLatin1String(name)); };
    EXPECT_EQ(label->text(), QStringLiteral("04/10/2011 - 04/10/2011"));   // nothing stored: today
    struct Speed {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Speed speeds[] = {
        {"SBDRDM1", "04/09/2011", "Set both calendars to 04/09/2011"},
        {"SBDRDC", "04/10/2011", "Set both calendars to 04/10/2011"},
        {"SBDRDP1", "04/11/2011", "Set both calendars to 04/11/2011"},
        {"SBDRMM1", "Mar 2011", "Set both calendars to month Mar 2011"},
        {"SBDRMC", "Apr 2011", "Set both calendars to month Apr 2011"},
        {"SBDRMP1", "May 2011", "Set both calendars to month May 2011"},
        {"SBDRYM1", "2010", "Set both calendars to year 2010"},
        {"SBDRYC", "2011", "Set both calendars to year 2011"},
        {"SBDRYP1", "2012", "Set both calendars to year 2012"},
        {"SBDRDB", "04/09/2011", "Move calendars back one day"},
        {"SBDRDF", "04/11/2011", "Move calendars forward one day"},
        {"SBDRMB", "Mar 2011", "Move calendars back one full month"},
        {"SBDRMF", "May 2011", "Move calendars forward one full month"},
        {"SBDRYB", "2010", "Move calendars back one full year"},
        {"SBDRYF", "2012", "Move calendars forward one full year"},
        {"SBDRBeginning", "From 01/01/2000 through the current date", "From 01/01/2000 through the current date"},
    };
    // Checks each button's caption and status tip; SCOPED_TRACE names the button in any failure.
    for (const Speed& s : speeds) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(pushed(s.name)->text(), QLatin1String(s.caption));
        EXPECT_EQ(pushed(s.name)->statusTip(), QLatin1String(s.hint));
    }
    EXPECT_EQ(start->statusTip(), QStringLiteral("Start date for reports"));
    EXPECT_EQ(end->statusTip(), QStringLiteral("End date for reports"));
    EXPECT_FALSE(action(w, "SBSave")->isEnabled());

    // March 2011 with the month button.
    pushed("SBDRMM1")->click();
    // One month back from April sets the whole of March: start on the 1st, end on the 31st. The
    // range then counts as changed.
    EXPECT_EQ(label->text(), QStringLiteral("03/01/2011 - 03/31/2011"));
    EXPECT_EQ(start->selectedDate(), QDate(2011, 3, 1));
    EXPECT_EQ(end->selectedDate(), QDate(2011, 3, 31));
    EXPECT_TRUE(action(w, "SBSave")->isEnabled());
    // After the click, the step buttons are captioned from the new range. A day back from
    // 03/01/2011 is 02/28/2011 because 2011 is not a leap year, and a day forward from 03/31 is
    // 04/01. The month and year steps land on Feb/Apr 2011 and 2010/2012.
    const std::pair<const char*, const char*> special[] = {{"SBDRDB", "02/28/2011"}, {"SBDRDF", "04/01/2011"}, {"SBDRMB", "Feb 2011"},
                                                           {"SBDRMF", "Apr 2011"},   {"SBDRYB", "2010"},       {"SBDRYF", "2012"}};
    for (const auto& [name, caption] : special)
        EXPECT_EQ(pushed(name)->text(), QLatin1String(caption)) << name;
    // Screenshots are taken only when the variable is set and only on SQLite, so each picture is
    // written once per run and not once per backend.
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
        // A fixed size and a short wait make the grabbed image independent of the platform's
        // default geometry.
        w->showNormal();
        w->resize(1000, 640);
        QTest::qWait(30);
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("reports-daterange.png"))));
    }
    // For "$SYS" the range is written to the "$NOUSERID" row, which is where `stored` reads it
    // back.
    action(w, "SBSave")->trigger();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_FALSE(action(w, "SBSave")->isEnabled());
    // Reads the module user's stored range. Any row count other than one yields a pair of null
    // datetimes, so the comparisons fail instead of touching a missing row.
    const auto stored = [&] {
        const auto rows = conn().query(QStringLiteral("SELECT User_RptStartDate, User_RptEndDate FROM Users WHERE User_ID = ?"),
                                       {QStringLiteral("$NOUSERID")});
        return rows && rows->size() == 1
                   ? std::pair{rows->first().dateTime(u"User_RptStartDate"), rows->first().dateTime(u"User_RptEndDate")}
                   : std::pair<QDateTime, QDateTime>{};
    };
    EXPECT_EQ(stored().first, QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    EXPECT_EQ(stored().second, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
    EXPECT_TRUE(w->close());   // nothing to ask
    EXPECT_TRUE(msgs.shown.empty());

    // Reopened: the saved range, not today.
    w = open(QStringLiteral("$SYS"), today);
    EXPECT_EQ(child<QLabel>(w, QStringLiteral("LblRptDates"))->text(), QStringLiteral("03/01/2011 - 03/31/2011"));
    EXPECT_EQ(child<QCalendarWidget>(w, QStringLiteral("CalStartDate"))->selectedDate(), QDate(2011, 3, 1));
    EXPECT_FALSE(action(w, "SBSave")->isEnabled());

    // A calendar changed by hand: only that end moves, and the range may be reversed.
    child<QCalendarWidget>(w, QStringLiteral("CalEndDate"))->setSelectedDate(QDate(2011, 2, 20));
    // Setting the end before the start is accepted as it stands. The label shows 03/01/2011 -
    // 02/20/2011 and the start calendar is left alone.
    EXPECT_EQ(child<QLabel>(w, QStringLiteral("LblRptDates"))->text(), QStringLiteral("03/01/2011 - 02/20/2011"));
    EXPECT_TRUE(action(w, "SBSave")->isEnabled());

    // A failed save is shown and stays to be saved; closing then asks, and Cancel stays.
    hvtest::injectFailure(conn(), QStringLiteral("users_fail"), QStringLiteral("UPDATE"), QStringLiteral("Users"));
    // From here every UPDATE of Users fails. The save reports the error, and the stored end stays
    // 03/31/2011.
    action(w, "SBSave")->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Error updating Users")});
    EXPECT_TRUE(action(w, "SBSave")->isEnabled());
    EXPECT_EQ(stored().second, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
    msgs.clear();
    // Cancel on the exit question refuses the close; the question is a YesNoCancel warning.
    msgs.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Do you wish to SAVE your changes before exiting?")});
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Warning);
    msgs.clear();
    // No closes without another save attempt, so the stored range is still the March one.
    msgs.answer(MsgAnswer::No);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(stored().second, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
}

// Both kinds of change are made before closing: the year button changes the range and a tick
// changes the query. The two queued answers are used in order, the first for the query question
// (Yes/No only) and the second for the date question.
TEST_P(ReportWindowTest, ClosingAsksForTheQueryFirstThenTheDates)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("Mine"))});
    struct Case {
        MsgAnswer query, dates;
        bool querySaved, datesSaved;
    };
    const Case cases[] = {{MsgAnswer::No, MsgAnswer::No, false, false}, {MsgAnswer::Yes, MsgAnswer::Yes, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.querySaved);
        // The previous case may have saved both, so each case starts with no stored lines and no
        // stored range.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE QueryMaster SET QyMast_Data = NULL")));
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Users SET User_RptStartDate = NULL, User_RptEndDate = NULL")));
        TFormReport* w = open();
        // The tree is ticked while the Date Range page is current; the query page need not be
        // shown for the tick to count.
        child<QPushButton>(w, QStringLiteral("SBDRYC"))->click();
        fieldNode(QStringLiteral("BOL Number"))->setCheckState(0, Qt::Checked);
        EXPECT_TRUE(button("SBQuerySave")->isEnabled());
        msgs.clear();
        msgs.answer(k.query);
        msgs.answer(k.dates);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Do you wish to SAVE your query changes?"),
                                             QStringLiteral("Do you wish to SAVE your changes before exiting?")}));
        EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNo);
        // A lone tick on BOL Number is saved as its field name followed by seven empty
        // tilde-separated parts.
        EXPECT_EQ(storedLines(QStringLiteral("Query000001")),
                  k.querySaved ? QStringList{QStringLiteral("LaNo~~~~~~~")} : QStringList());
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Users WHERE User_RptStartDate IS NOT NULL")).toInt(),
                  k.datesSaved ? 1 : 0);
    }
}

// Loads a query whose stored lines are in no tree order and include CoCity, which the tree does
// not show. Carrier Name is red through its ACME selector and Shipped through its type G. BOL
// Date, with neither, keeps the normal colour.
TEST_P(ReportWindowTest, TheFieldTreeTicksColoursAndSavedLinesFollowTheCatalogue)
{
    // The lines are stored out of tree order; one names a field the tree does not show.
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("Carriers"),
                {QStringLiteral("LaDate~~~~~~~"), QStringLiteral("CoCity~Boston~~~~~A~"), QStringLiteral("CaName~ACME~~~~~A~"),
                 QStringLiteral("LaShipped~~~~~~G~")}),
          query(QStringLiteral("Query000002"), QStringLiteral("$NOUSERID"), QStringLiteral("Another"), {QStringLiteral("LaNo~~~~~~~")})});
    TFormReport* w = open();
    showQueryPage();
    EXPECT_EQ(treeFields(), kTreeOrder);
    EXPECT_EQ(checkedFields(), (QStringList{QStringLiteral("Carrier Name"), QStringLiteral("BOL Date"), QStringLiteral("Shipped")}));
    // Red: a selector, or type G or H.
    EXPECT_EQ(fieldNode(QStringLiteral("Carrier Name"))->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(fieldNode(QStringLiteral("Shipped"))->foreground(0).color(), QColor(Qt::red));
    EXPECT_NE(fieldNode(QStringLiteral("BOL Date"))->foreground(0).color(), QColor(Qt::red));
    // The date box lists the alias of each date-type field in the tree, InventoryDate then
    // LadingDate. Each date field's node also carries its alias as a child item.
    auto* dateBox = child<QComboBox>(w, QStringLiteral("CBQyMastFieldDateAffects"));
    QStringList dateItems;
    for (int i = 0; i < dateBox->count(); ++i)
        dateItems << dateBox->itemText(i);
    EXPECT_EQ(dateItems, (QStringList{QStringLiteral("InventoryDate"), QStringLiteral("LadingDate")}));
    EXPECT_EQ(fieldNode(QStringLiteral("BOL Date"))->child(0)->text(0), QStringLiteral("LadingDate"));
    // Loading the stored lines is not an edit.
    EXPECT_FALSE(button("SBQuerySave")->isEnabled());

    // Ticked in another order; the lines follow the tree.
    fieldNode(QStringLiteral("Freight Charges"))->setCheckState(0, Qt::Checked);
    // Two ticks and one untick are made out of tree order.
    fieldNode(QStringLiteral("Consignee Name"))->setCheckState(0, Qt::Checked);
    fieldNode(QStringLiteral("BOL Date"))->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(button("SBQuerySave")->isEnabled());
    button("SBQuerySave")->click();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_FALSE(button("SBQuerySave")->isEnabled());
    // The saved lines are rebuilt in tree order (Carriers, Cons, then Lading) and keep the
    // selectors and type of lines already there, ACME/A and G. The CoCity line, whose field is not
    // in the tree, is dropped, and BOL Date goes with its tick.
    EXPECT_EQ(storedLines(QStringLiteral("Query000001")),
              (QStringList{QStringLiteral("CaName~ACME~~~~~A~"), QStringLiteral("CoName~~~~~~~"), QStringLiteral("LaFreightCharges~~~~~~~"),
                           QStringLiteral("LaShipped~~~~~~G~")}));

    // Unmark all unticks without marking the query changed.
    button("SBQueryUnmarkAll")->click();
    EXPECT_TRUE(checkedFields().isEmpty());
    EXPECT_FALSE(button("SBQuerySave")->isEnabled());

    // A title edit, then a move to the other query: the question, and Yes saves the first.
    typeInto(child<QLineEdit>(w, QStringLiteral("EFQyMastTitle")), QStringLiteral("Renamed"));
    EXPECT_TRUE(button("SBQuerySave")->isEnabled());
    // The Yes is queued before the row change, so the save question raised by moving away is
    // answered at once.
    msgs.answer(MsgAnswer::Yes);
    child<ui::DataGrid>(w, QStringLiteral("DBGQyQueryMaster"))->setCurrentRow(1);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Do you wish to SAVE your query changes?")});
    // The save on moving writes the title and the tree as it now stands. The unmark-all left
    // nothing ticked, so the stored lines are empty even though that step alone did not turn Save
    // on.
    EXPECT_EQ(text(QStringLiteral("SELECT QyMast_Title FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000001")}),
              QStringLiteral("Renamed"));
    EXPECT_TRUE(storedLines(QStringLiteral("Query000001")).isEmpty());   // nothing ticked
    // The second query then loads with its own tick and title, and nothing is pending.
    EXPECT_EQ(w->queryEditor().currentLink(), QStringLiteral("Query000002"));
    EXPECT_EQ(checkedFields(), QStringList{QStringLiteral("BOL Number")});
    EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFQyMastTitle"))->text(), QStringLiteral("Another"));
    EXPECT_FALSE(button("SBQuerySave")->isEnabled());

    // Sorted by title: no title first, then "Another" before "Renamed", the title drawn
    // highlighted, the row kept.
    seed({query(QStringLiteral("Query000003"), QStringLiteral("$NOUSERID"), QString())});
    // The row is inserted with an empty title and then set to SQL NULL, so the sort meets a null
    // title.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE QueryMaster SET QyMast_Title = NULL WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000003")}));
    // Called directly with the column name rather than through a header click.
    w->DBGQyQueryMasterTitleButtonClick(QStringLiteral("QyMast_Title"));
    EXPECT_EQ(listedLinks(), (QStringList{QStringLiteral("Query000003"), QStringLiteral("Query000002"), QStringLiteral("Query000001")}));
    EXPECT_TRUE(child<ui::DataGrid>(w, QStringLiteral("DBGQyQueryMaster"))->isTitleHighlighted(QStringLiteral("QyMast_Title")));
    EXPECT_EQ(w->queryEditor().currentLink(), QStringLiteral("Query000002"));
}

// Works the selector dialog on one query that starts with only LaDate ticked. Each dialog is
// modal, so its checks and edits run inside a ModalDriver callback while the window's handler
// waits. The expectations after the handler returns see the result of Save, Erase or a refused
// save.
TEST_P(ReportWindowTest, SelectorsAreEditedInTheSelectorDialog)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("Bills"), {QStringLiteral("LaDate~~~~~~~")})});
    TFormReport* w = open();
    showQueryPage();
    auto* tree = child<QTreeWidget>(w, QStringLiteral("TreeQCFields"));
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");

    // From the button on a field that is not ticked: it is ticked first. Entries x, empty, y with
    // type C keep x and y.
    tree->setCurrentItem(fieldNode(QStringLiteral("BOL Number")));
    {
        // A fresh dialog for a character field: ten selection types, the first one current, and
        // Save and its F2 twin off until something changes.
        hvtest::ModalDriver driver([&](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Halvern Query Field Selectors"));
            EXPECT_EQ(child<QLabel>(d, QStringLiteral("PnlName"))->text(), QStringLiteral("BOL Number"));
            EXPECT_EQ(child<QLabel>(d, QStringLiteral("LblHowEnter"))->text(),
                      QStringLiteral("Field is character. Selectors are entered left to right and are case not sensitive."));
            auto* list = child<QListWidget>(d, QStringLiteral("LBSelType"));
            EXPECT_EQ(list->count(), 10);
            EXPECT_EQ(list->currentRow(), 0);
            EXPECT_EQ(list->item(2)->text(), QStringLiteral("C - Include range (selectors 1 & 2 only)"));
            EXPECT_FALSE(action(d, "SBSave")->isEnabled());
            EXPECT_EQ(action(d, "SBSave")->statusTip(), QStringLiteral("Save your edits and return"));
            EXPECT_EQ(action(d, "SBErase")->statusTip(), QStringLiteral("Erase all selectors"));
            EXPECT_EQ(action(d, "Save1")->shortcut(), QKeySequence(Qt::Key_F2));
            EXPECT_FALSE(action(d, "Save1")->isEnabled());
            EXPECT_EQ(action(d, "Exit1")->statusTip(), QStringLiteral("Exit without saving"));
            for (int i = 1; i <= 5; ++i)
                EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("EFSel%1").arg(i))->statusTip(), QStringLiteral("Selector #%1").arg(i));
            EXPECT_EQ(hvtest::captionFaults(d), QStringList());
            // Entering into boxes 1 and 3 leaves box 2 empty. With type C (row 2), the saved line
            // closes up the gap, giving LaNo~x~y~~~~C~.
            typeInto(child<QLineEdit>(d, QStringLiteral("EFSel1")), QStringLiteral("x"));
            typeInto(child<QLineEdit>(d, QStringLiteral("EFSel3")), QStringLiteral("y"));
            list->setCurrentRow(2);
            EXPECT_TRUE(action(d, "Save1")->isEnabled());
            // The recorder collects the help topics requested while it lives; the dialog's help
            // asks for topic 230.
            help::TopicRecorder topics;
            action(d, "Help1")->trigger();
            EXPECT_EQ(topics.topics(), QList<int>{230});
            if (!dir.isEmpty() && backend() == db::Backend::SQLite)
                EXPECT_TRUE(d->grab().save(QDir(dir).filePath(QStringLiteral("reports-selectors.png"))));
            // Save closes the dialog, which returns control to SBQueryEditSelectorsClick.
            action(d, "SBSave")->trigger();
            EXPECT_FALSE(d->isVisible());
        });
        w->SBQueryEditSelectorsClick();
        EXPECT_TRUE(driver.ran());
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    // Opening the dialog from an unticked field ticked it, and the new selectors draw it red and
    // mark the query changed.
    EXPECT_EQ(fieldNode(QStringLiteral("BOL Number"))->checkState(0), Qt::Checked);
    EXPECT_EQ(fieldNode(QStringLiteral("BOL Number"))->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(w->queryEditor().workingLines().contains(QStringLiteral("LaNo~x~y~~~~C~")));
    EXPECT_TRUE(button("SBQuerySave")->isEnabled());

    // Values that do not fit the field are refused with a message naming it; the dialog stays.
    struct Bad {
        const char* field;
        const char* value;
        int typeRow;
        const char* message;
    };
    // Each value is refused. The $ field rejects a thousands separator, the date field rejects the
    // ISO form and the logical field refuses 2. A tilde is refused because stored lines are
    // tilde-separated. Type C with one selector fails its two-selector rule.
    const Bad bad[] = {
        {"Freight Charges", "1,000", 0, "The selector \"1,000\" does not fit the field \"Freight Charges\"."},
        {"BOL Date", "2011-03-01", 0, "The selector \"2011-03-01\" does not fit the field \"BOL Date\"."},
        {"Shipped", "2", 0, "The selector \"2\" does not fit the field \"Shipped\"."},
        {"BOL Number", "a~b", 0, "A selector of \"BOL Number\" may not hold \"~\" or a line break."},
        {"BOL Number", "x", 2, "There must be two selectors for type \"C\""},
    };
    for (const Bad& k : bad) {
        SCOPED_TRACE(k.value);
        msgs.clear();
        tree->setCurrentItem(fieldNode(QLatin1String(k.field)));
        bool stayed = false;
        hvtest::ModalDriver driver([&](QDialog* d) {
            // Box 1 gets the bad value and boxes 2–5 are cleared, so that value is the only
            // selector.
            auto* first = child<QLineEdit>(d, QStringLiteral("EFSel1"));
            typeInto(first, QLatin1String(k.value));
            for (int i = 2; i <= 5; ++i)
                child<QLineEdit>(d, QStringLiteral("EFSel%1").arg(i))->clear();
            child<QListWidget>(d, QStringLiteral("LBSelType"))->setCurrentRow(k.typeRow);
            // The refused save leaves the dialog visible; `stayed` carries that out to the check
            // after the handler returns.
            action(d, "SBSave")->trigger();
            stayed = d->isVisible();
            // Closing: Yes saves, is refused again, and the dialog still stays; No leaves it.
            msgs.answer(MsgAnswer::Yes);
            EXPECT_FALSE(d->close());
            msgs.answer(MsgAnswer::No);
            EXPECT_TRUE(d->close());
        });
        // Captured before the dialog opens. After the refused save and the No close the working
        // lines still match it, so nothing from the rejected entry was kept.
        const QStringList before = w->queryEditor().workingLines();
        w->SBQueryEditSelectorsClick();
        EXPECT_TRUE(stayed);
        // Four messages arrive in order: the refusal on Save, the exit question, the refusal again
        // when Yes retries, then the exit question once more before No.
        EXPECT_EQ(msgs.texts(), (QStringList{QLatin1String(k.message), QStringLiteral("Changes have been made. Would you like to save them?"),
                                             QLatin1String(k.message), QStringLiteral("Changes have been made. Would you like to save them?")}));
        EXPECT_EQ(w->queryEditor().workingLines(), before);
    }

    // Erased and saved with type A: the criteria go, the field stays ticked in the normal colour.
    msgs.clear();
    tree->setCurrentItem(fieldNode(QStringLiteral("BOL Number")));
    {
        hvtest::ModalDriver driver([&](QDialog* d) {
            // Reopening BOL Number shows the stored selectors closed up: y, entered in box 3, now
            // sits in box 2, and type C is current.
            EXPECT_EQ(child<QLineEdit>(d, QStringLiteral("EFSel2"))->text(), QStringLiteral("y"));
            EXPECT_EQ(child<QListWidget>(d, QStringLiteral("LBSelType"))->currentRow(), 2);
            // Erase counts as a change, so Save comes on.
            action(d, "SBErase")->trigger();
            EXPECT_TRUE(action(d, "SBSave")->isEnabled());
            action(d, "SBSave")->trigger();
        });
        w->SBQueryEditSelectorsClick();
    }
    EXPECT_EQ(fieldNode(QStringLiteral("BOL Number"))->checkState(0), Qt::Checked);
    EXPECT_NE(fieldNode(QStringLiteral("BOL Number"))->foreground(0).color(), QColor(Qt::red));
    // The working copy now holds only the loaded LaDate line. The LaNo line is gone although the
    // field stays ticked, and the save further down still writes LaNo from that tick.
    EXPECT_EQ(w->queryEditor().workingLines(), QStringList{QStringLiteral("LaDate~~~~~~~")});

    // Type H without selectors keeps a line and draws the field red; saved in tree order.
    tree->setCurrentItem(fieldNode(QStringLiteral("Shipped")));
    {
        hvtest::ModalDriver driver([&](QDialog* d) {
            EXPECT_EQ(child<QLabel>(d, QStringLiteral("LblHowEnter"))->text(),
                      QStringLiteral("Field is logical. Selectors are entered as 0 for False and 1 for True."));
            // Row 7 selects type H with no selectors entered.
            child<QListWidget>(d, QStringLiteral("LBSelType"))->setCurrentRow(7);
            action(d, "SBSave")->trigger();
        });
        w->SBQueryEditSelectorsClick();
    }
    EXPECT_EQ(fieldNode(QStringLiteral("Shipped"))->foreground(0).color(), QColor(Qt::red));
    button("SBQuerySave")->click();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    // LaFreightCharges is saved although its dialog was only opened in the refused cases: opening
    // ticked it, and leaving with No kept the tick. The four lines follow the Lading order of the
    // tree: BOL Date, BOL Number, Freight Charges, Shipped.
    EXPECT_EQ(storedLines(QStringLiteral("Query000001")),
              (QStringList{QStringLiteral("LaDate~~~~~~~"), QStringLiteral("LaNo~~~~~~~"), QStringLiteral("LaFreightCharges~~~~~~~"),
                           QStringLiteral("LaShipped~~~~~~H~")}));

    // For the picture, the tables and BOL Date's alias child are expanded and the date box is set
    // to its second entry.
    if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
        w->showNormal();
        w->resize(1100, 640);
        for (int t = 0; t < tree->topLevelItemCount(); ++t)
            tree->topLevelItem(t)->setExpanded(true);
        fieldNode(QStringLiteral("BOL Date"))->setExpanded(true);
        tree->setCurrentItem(tree->topLevelItem(0));
        child<QComboBox>(w, QStringLiteral("CBQyMastFieldDateAffects"))->setCurrentIndex(1);
        QTest::qWait(30);
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("reports-query.png"))));
    }
}

// A new query's link is one more than the highest numbered link in the table, whoever owns it.
// With no rows the first is Query000001. In the second case the highest is ANN's 41, so the new
// link is Query000042 even though the module user's own highest is 7; the rows QueryX and Query12
// do not change that.
TEST_P(ReportWindowTest, NewQueriesTakeTheNextLinkOverAllUsers)
{
    struct Case {
        QList<hvtest::SeedRow> rows;
        const char* next;
    };
    const Case cases[] = {
        {{}, "Query000001"},
        {{query(QStringLiteral("Query000041"), QStringLiteral("ANN"), QStringLiteral("Ann's")),
          query(QStringLiteral("QueryX"), QStringLiteral("$NOUSERID"), QStringLiteral("Not numbered")),
          query(QStringLiteral("Query12"), QStringLiteral("$NOUSERID"), QStringLiteral("Short")),
          query(QStringLiteral("Query000007"), QStringLiteral("$NOUSERID"), QStringLiteral("Mine"))},
         "Query000042"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.next);
        // The table is emptied in each case, so rows seeded by one case do not count in the next.
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM QueryMaster")));
        seed(k.rows);
        TFormReport* w = open();
        showQueryPage();
        msgs.clear();
        button("SBQueryNew")->click();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        EXPECT_EQ(w->queryEditor().currentLink(), QLatin1String(k.next));
        EXPECT_TRUE(listedLinks().contains(QLatin1String(k.next)));
        // These are the new row's defaults: owned by the module user, empty category and title,
        // shown, and both margins -1.
        const auto rows = conn().query(
            QStringLiteral("SELECT QyMast_UserID, QyMast_Cat, QyMast_Show, QyMast_LeftMargin, QyMast_BottomMargin, QyMast_Title, "
                           "QyMast_Data FROM QueryMaster WHERE QyMast_ReportLink = ?"),
            {QLatin1String(k.next)});
        ASSERT_TRUE(rows && rows->size() == 1);
        const db::Row r = rows->first();
        EXPECT_EQ(r.text(u"QyMast_UserID"), QStringLiteral("$NOUSERID"));
        EXPECT_EQ(r.text(u"QyMast_Cat"), QString());
        EXPECT_TRUE(r.flag(u"QyMast_Show"));
        EXPECT_EQ(r.int32(u"QyMast_LeftMargin"), -1);
        EXPECT_EQ(r.int32(u"QyMast_BottomMargin"), -1);
        EXPECT_TRUE(r.text(u"QyMast_Title").isEmpty());
        EXPECT_TRUE(checkedFields().isEmpty());
        // The tree is on for the new query, unlike its state once the last query is deleted in
        // CopyAndDelete.
        EXPECT_TRUE(child<QTreeWidget>(w, QStringLiteral("TreeQCFields"))->isEnabled());
    }
}

// Two sessions number new queries at once. The main connection opens a transaction and inserts
// Query000001 without committing, while a thread on its own connection runs QueryEditor::add and
// blocks on that row. An observer waits until a session is waiting on a lock, then the main
// transaction commits and the thread takes Query000002.
TEST_P(ReportWindowTest, ANewQueryNumbersAgainWhenAnotherWorkstationTookItsLink)
{
    // This workstation inserts Query000001 and has not committed yet; the other one numbers its
    // new query meanwhile, is held up, and takes the next number once the first commits.
    ASSERT_TRUE(conn().begin());
    seed({query(QStringLiteral("Query000001"), QStringLiteral("ANN"), QStringLiteral("Ann's"))});
    ResultOf<QString> added;
    // The editor is built on an empty catalogue; adding a query uses none of its fields.
    std::thread other = hvtest::onOwnConnection(database().params(), QStringLiteral("other"), [&added](db::Connection& c) {
        QueryTreeFields catalogue;
        QueryEditor editor(catalogue);
        added = editor.add(c, QStringLiteral("$NOUSERID"), false);
    });
    const auto observer = connect(QStringLiteral("observer"));
    // Committing before the thread is actually blocked would let it see Query000001 at once and
    // skip the wait this case is about.
    EXPECT_TRUE(hvtest::waitUntilAnotherWaitsForALock(*observer));
    ASSERT_TRUE(conn().commit());
    other.join();
    // On failure, the result's message and detail are printed.
    ASSERT_TRUE(added) << qPrintable(added.message) << ": " << qPrintable(added.detail);
    EXPECT_EQ(added.value, QStringLiteral("Query000002"));
    EXPECT_EQ(text(QStringLiteral("SELECT QyMast_UserID FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000002")}),
              QStringLiteral("$NOUSERID"));
    EXPECT_EQ(text(QStringLiteral("SELECT QyMast_UserID FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000001")}),
              QStringLiteral("ANN"));
}

// Clicks the tree the way a user does. Expanding and processing events gives each field row a real
// on-screen rectangle, and the single click makes the row current before the double click.
TEST_P(ReportWindowTest, ADoubleClickOnATickedFieldOpensItsSelectors)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("Bills"), {QStringLiteral("LaDate~~~~~~~")})});
    TFormReport* w = open();
    showQueryPage();
    auto* tree = child<QTreeWidget>(w, QStringLiteral("TreeQCFields"));
    tree->expandAll();
    QCoreApplication::processEvents();
    // Returns the PnlName text of the dialog the double click opened, or a null QString when none
    // opened. The driver sees only a dialog shown while it lives inside this lambda.
    const auto doubleClick = [&](const QString& display) {
        QTreeWidgetItem* node = fieldNode(display);
        tree->scrollToItem(node);
        QString shown;
        hvtest::ModalDriver driver([&](QDialog* d) { shown = child<QLabel>(d, QStringLiteral("PnlName"))->text(); });
        const QPoint at = tree->visualItemRect(node).center();
        // An item with no visible rectangle gives a null centre, so this catches a click that
        // would land on nothing.
        EXPECT_FALSE(at.isNull());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        return shown;
    };
    EXPECT_EQ(doubleClick(QStringLiteral("BOL Date")), QStringLiteral("BOL Date"));
    EXPECT_EQ(doubleClick(QStringLiteral("BOL Number")), QString());   // not ticked: nothing opens
    EXPECT_TRUE(msgs.shown.empty());
}

// Copies a hidden query with a category, sub-category, date field and special routine, then
// deletes down to nothing. The source Query000005 holds the highest link, so the copy becomes
// Query000006.
TEST_P(ReportWindowTest, CopyAndDelete)
{
    seed({query(QStringLiteral("Query000005"), QStringLiteral("$NOUSERID"), QStringLiteral("Source"),
                {QStringLiteral("LaNo~B1~~~~~A~"), QStringLiteral("CaName~~~~~~~")},
                {{QStringLiteral("QyMast_Cat"), "Cat's"},
                 {QStringLiteral("QyMast_SubCat"), "Sub"},
                 {QStringLiteral("QyMast_FieldDateAffects"), "LadingDate"},
                 {QStringLiteral("QyMast_SpecialRoutine"), "Routine"}}),
          query(QStringLiteral("Query000003"), QStringLiteral("$NOUSERID"), QStringLiteral("Other"))});
    // QyMast_Show is cleared after the seed, so the copy can be seen to carry the hidden state.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE QueryMaster SET QyMast_Show = 0 WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000005")}));
    TFormReport* w = open();
    showQueryPage();
    child<ui::DataGrid>(w, QStringLiteral("DBGQyQueryMaster"))->locateKey(QStringLiteral("Query000005"));
    ASSERT_EQ(w->queryEditor().currentLink(), QStringLiteral("Query000005"));
    // An unsaved tick: the question comes first; the copy takes the lines a save would write.
    fieldNode(QStringLiteral("Freight Charges"))->setCheckState(0, Qt::Checked);
    // No declines saving the tick into Query000005, so its stored lines stay as seeded, yet the
    // copy still takes the tick.
    msgs.answer(MsgAnswer::No);
    button("SBQueryCopy")->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Do you wish to SAVE your query changes?")});
    EXPECT_EQ(w->queryEditor().currentLink(), QStringLiteral("Query000006"));
    EXPECT_EQ(storedLines(QStringLiteral("Query000005")), (QStringList{QStringLiteral("LaNo~B1~~~~~A~"), QStringLiteral("CaName~~~~~~~")}));
    const auto rows = conn().query(QStringLiteral("SELECT * FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000006")});
    ASSERT_TRUE(rows && rows->size() == 1);
    const db::Row r = rows->first();
    EXPECT_EQ(r.text(u"QyMast_UserID"), QStringLiteral("$NOUSERID"));
    // The apostrophe in the seeded category "Cat's" comes back as a space in the copy.
    EXPECT_EQ(r.text(u"QyMast_Cat"), QStringLiteral("Cat s"));
    EXPECT_EQ(r.text(u"QyMast_SubCat"), QStringLiteral("Sub"));
    EXPECT_EQ(r.text(u"QyMast_FieldDateAffects"), QStringLiteral("LadingDate"));
    EXPECT_EQ(r.text(u"QyMast_SpecialRoutine"), QStringLiteral("Routine"));
    // The hidden state and the other columns carry over, while the title is left empty.
    EXPECT_FALSE(r.flag(u"QyMast_Show"));
    EXPECT_TRUE(r.text(u"QyMast_Title").isEmpty());
    // The copy's lines are the source's tree ticks plus the unsaved one, in tree order. CaName
    // (Carriers) comes before the Lading fields, and LaNo keeps its B1 selector and type A.
    EXPECT_EQ(LinesOf(r.text(u"QyMast_Data")),
              (QStringList{QStringLiteral("CaName~~~~~~~"), QStringLiteral("LaNo~B1~~~~~A~"), QStringLiteral("LaFreightCharges~~~~~~~")}));
    EXPECT_EQ(checkedFields(), (QStringList{QStringLiteral("Carrier Name"), QStringLiteral("BOL Number"), QStringLiteral("Freight Charges")}));
    // The new current query's date field is loaded from the copied column.
    EXPECT_EQ(child<QComboBox>(w, QStringLiteral("CBQyMastFieldDateAffects"))->currentText(), QStringLiteral("LadingDate"));

    // Delete: the question names the query; No keeps it, Yes deletes it and the list goes on.
    msgs.clear();
    // The first delete is answered No, so all three rows remain.
    msgs.answer(MsgAnswer::No);
    button("SBQueryDelete")->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete query \"Query000006\"?")});
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(listedLinks().size(), 3);
    // After Yes, the grid moves to Query000003, the first remaining row.
    msgs.answer(MsgAnswer::Yes);
    button("SBQueryDelete")->click();
    EXPECT_EQ(listedLinks(), (QStringList{QStringLiteral("Query000003"), QStringLiteral("Query000005")}));
    EXPECT_EQ(w->queryEditor().currentLink(), QStringLiteral("Query000003"));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("Query000006")}).toInt(), 0);

    // With no query left: the tree, title and date box are off and Delete does nothing.
    msgs.clear();
    // Two more confirmed deletes empty the table.
    for (int i = 0; i < 2; ++i) {
        msgs.answer(MsgAnswer::Yes);
        button("SBQueryDelete")->click();
    }
    EXPECT_TRUE(listedLinks().isEmpty());
    EXPECT_FALSE(child<QTreeWidget>(w, QStringLiteral("TreeQCFields"))->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(w, QStringLiteral("EFQyMastTitle"))->isEnabled());
    EXPECT_FALSE(child<QComboBox>(w, QStringLiteral("CBQyMastFieldDateAffects"))->isEnabled());
    msgs.clear();
    button("SBQueryDelete")->click();
    EXPECT_TRUE(msgs.shown.empty());
}

// Makes each kind of QueryMaster write fail in turn through injected failures. It checks that the
// error is shown and the pending state is kept.
TEST_P(ReportWindowTest, FailedWritesAreShownAndASaveFailureKeepsTheWindowOpen)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("Mine"))});
    TFormReport* w = open();
    showQueryPage();
    fieldNode(QStringLiteral("BOL Number"))->setCheckState(0, Qt::Checked);
    // From here every UPDATE of QueryMaster fails, so the explicit save errors, Save stays on and
    // nothing is stored.
    hvtest::injectFailure(conn(), QStringLiteral("qm_update"), QStringLiteral("UPDATE"), QStringLiteral("QueryMaster"));
    button("SBQuerySave")->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Cannot save query.")});
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(button("SBQuerySave")->isEnabled());
    EXPECT_TRUE(storedLines(QStringLiteral("Query000001")).isEmpty());
    // Closing: Yes saves, which fails again: the window stays.
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Do you wish to SAVE your query changes?"), QStringLiteral("Cannot save query.")}));
    EXPECT_TRUE(w->isVisible());
    // The update failure is removed before the next cases, so each fails only on its own
    // operation.
    hvtest::removeFailure(conn(), QStringLiteral("qm_update"), QStringLiteral("QueryMaster"));

    struct Case {
        const char* op;
        const char* button;
        const char* message;
        MsgAnswer answer;
    };
    // New first asks about the pending tick, and No skips that save, so the only write is the
    // failing INSERT. Delete's question is answered Yes, so its DELETE runs and fails.
    const Case cases[] = {{"INSERT", "SBQueryNew", "Cannot add new query.", MsgAnswer::No},   // the save question of New
                          {"DELETE", "SBQueryDelete", "Cannot delete query.", MsgAnswer::Yes}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.op);
        const QStringList before = listedLinks();
        hvtest::injectFailure(conn(), QStringLiteral("qm_fail"), QLatin1String(k.op), QStringLiteral("QueryMaster"));
        msgs.clear();
        // Answers are cleared separately from the recorded messages, so no answer left from an
        // earlier step is used here.
        msgs.answers.clear();
        msgs.answer(k.answer);
        button(k.button)->click();
        // Only the last message is checked, since New shows the save question before its error.
        EXPECT_EQ(msgs.last(), QLatin1String(k.message));
        EXPECT_EQ(listedLinks(), before);
        hvtest::removeFailure(conn(), QStringLiteral("qm_fail"), QStringLiteral("QueryMaster"));
    }
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    // The tick made at the start survived the failed New and Delete, so closing still asks. Yes
    // now saves with no failure in place.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(storedLines(QStringLiteral("Query000001")), QStringList{QStringLiteral("LaNo~~~~~~~")});
}

// Unlocks override mode by typing into the hidden password entry. The list first holds only the
// module user's query. Once unlocked, it holds BillsByCarrier alone, the one row owned by "$SYS",
// and the link, category, sub-category, routine and show fields appear.
TEST_P(ReportWindowTest, OverrideModeShowsTheStandardReports)
{
    seed({query(QStringLiteral("Query000001"), QStringLiteral("$NOUSERID"), QStringLiteral("No user's")),
          query(QStringLiteral("Query000002"), QStringLiteral("ANN"), QStringLiteral("Ann's")),
          query(QStringLiteral("BillsByCarrier"), QStringLiteral("$SYS"), QStringLiteral("Bills by carrier"), {},
                {{QStringLiteral("QyMast_Cat"), "Bills"}})});
    struct Case {
        const char* user;
        char security;
        QStringList typed;   // in order; the last one is the one that counts
        bool unlocks;
        const char* ownList;
    };
    const Case cases[] = {
        {"$SYS", 'E', {"$", "$S", "$SY", "$SYS"}, true, "Query000001"},
        {"ANN", 'E', {"$SYS", "TULI", "TULIP"}, true, "Query000002"},
        {"ANN", 'V', {"TULIP"}, false, "Query000002"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.user);
        // Rights are reset in each case because the previous case changed SecurityPage.
        rec.Rights = UserRights::all();
        rec.Rights.SecurityPage = k.security;
        TFormReport* w = open(QLatin1String(k.user));
        showQueryPage();
        EXPECT_EQ(listedLinks(), QStringList{QLatin1String(k.ownList)});
        EXPECT_FALSE(child<QLineEdit>(w, QStringLiteral("EFQyMastReportLink"))->isVisible());
        auto* entry = child<QLineEdit>(w, QStringLiteral("EFQuerySysOverride"));
        // The entry hides what is typed, has no frame and is left out of the tab order.
        EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(entry->hasFrame());
        EXPECT_FALSE(entry->focusPolicy() & Qt::TabFocus);
        // Each text is set in turn and judged on its own. The prefixes of "$SYS" do not unlock,
        // and ANN's "$SYS" and "TULI" fail before "TULIP" succeeds. ANN with 'V' stays locked.
        for (const QString& t : k.typed)
            entry->setText(t);
        EXPECT_EQ(w->overrideMode(), k.unlocks);
        if (!k.unlocks) {
            EXPECT_EQ(listedLinks(), QStringList{QLatin1String(k.ownList)});
            continue;
        }
        // A successful unlock clears the entry.
        EXPECT_TRUE(entry->text().isEmpty());
        EXPECT_EQ(listedLinks(), QStringList{QStringLiteral("BillsByCarrier")});
        for (const char* name : {"EFQyMastReportLink", "EFQyMastCat", "EFQyMastSubCat", "EFQyMastSpecialRoutine"})
            EXPECT_TRUE(child<QLineEdit>(w, QLatin1String(name))->isVisible()) << name;
        EXPECT_TRUE(child<QGroupBox>(w, QStringLiteral("RGQyMastShow"))->isVisible());
        EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFQyMastCat"))->text(), QStringLiteral("Bills"));
        // A save writes the standard report's own fields; a new query belongs to "$SYS".
        typeInto(child<QLineEdit>(w, QStringLiteral("EFQyMastSubCat")), QStringLiteral("By carrier"));
        button("SBQuerySave")->click();
        EXPECT_EQ(text(QStringLiteral("SELECT QyMast_SubCat FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("BillsByCarrier")}),
                  QStringLiteral("By carrier"));
        // The link itself can be renamed; the list follows it.
        typeInto(child<QLineEdit>(w, QStringLiteral("EFQyMastReportLink")), QStringLiteral("BillsByCarrier2"));
        button("SBQuerySave")->click();
        EXPECT_EQ(listedLinks(), QStringList{QStringLiteral("BillsByCarrier2")});
        EXPECT_EQ(w->queryEditor().currentLink(), QStringLiteral("BillsByCarrier2"));
        EXPECT_EQ(child<ui::DataGrid>(w, QStringLiteral("DBGQyQueryMaster"))->currentKey(), QStringLiteral("BillsByCarrier2"));
        // The rename is undone in the database directly, so the next case finds BillsByCarrier
        // again.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE QueryMaster SET QyMast_ReportLink = ? WHERE QyMast_ReportLink = ?"),
                                {QStringLiteral("BillsByCarrier"), QStringLiteral("BillsByCarrier2")}));
        // In override mode, New creates a row owned by "$SYS" rather than by the module user. It
        // is deleted so the next case's lists are unchanged.
        button("SBQueryNew")->click();
        EXPECT_EQ(text(QStringLiteral("SELECT QyMast_UserID FROM QueryMaster WHERE QyMast_ReportLink = ?"), {w->queryEditor().currentLink()}),
                  QStringLiteral("$SYS"));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM QueryMaster WHERE QyMast_ReportLink = ?"), {w->queryEditor().currentLink()}));
    }
}

// Save comes on with a real change of the current query only: not for the standard report's
// fields while no query is listed, not for a click on the show choice already made.
TEST_P(ReportWindowTest, SaveComesOnOnlyWithARealChangeOfAQuery)
{
    // Runs once with no query at all and once with one standard report, both times as "$SYS"
    // unlocked by typing "$SYS".
    for (const bool withReport : {false, true}) {
        SCOPED_TRACE(withReport ? "a standard report" : "no standard report");
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM QueryMaster")));
        if (withReport)
            seed({query(QStringLiteral("BillsByCarrier"), QStringLiteral("$SYS"), QStringLiteral("Bills by carrier"))});
        TFormReport* w = open();
        showQueryPage();
        // The record still has every right from SetUp, so typing "$SYS" as "$SYS" unlocks.
        child<QLineEdit>(w, QStringLiteral("EFQuerySysOverride"))->setText(QStringLiteral("$SYS"));
        ASSERT_TRUE(w->overrideMode());
        auto* save = button("SBQuerySave");
        EXPECT_FALSE(save->isEnabled());
        // The show choice the query has already.
        child<QRadioButton>(w, QStringLiteral("RGQyMastShow0"))->click();
        EXPECT_FALSE(save->isEnabled());
        // With no query listed, the category edit does not count as a change.
        typeInto(child<QLineEdit>(w, QStringLiteral("EFQyMastCat")), QStringLiteral("Bills"));
        EXPECT_EQ(save->isEnabled(), withReport);
        if (withReport) {
            button("SBQuerySave")->click();
            EXPECT_FALSE(save->isEnabled());
            // Switching to the other show choice is a real change.
            child<QRadioButton>(w, QStringLiteral("RGQyMastShow1"))->click();
            EXPECT_TRUE(save->isEnabled());
            button("SBQuerySave")->click();
            EXPECT_EQ(text(QStringLiteral("SELECT QyMast_Cat FROM QueryMaster WHERE QyMast_ReportLink = ?"), {QStringLiteral("BillsByCarrier")}),
                      QStringLiteral("Bills"));
        }
        msgs.clear();
        // Nothing is pending in either case, so New and closing ask nothing.
        button("SBQueryNew")->click();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    }
}

// Checks the four page titles, the help topic each page's help button asks for, and the window's
// captions, tips and field lengths. It also checks that every help topic used by the window and
// its selector dialog has a page in the program's help folder.
TEST_P(ReportWindowTest, PagesHelpTopicsAndCaptions)
{
    TFormReport* w = open();
    auto* book = child<QTabWidget>(w, QStringLiteral("NBook"));
    QStringList titles;
    for (int i = 0; i < book->count(); ++i)
        titles << book->tabText(i);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Date Range"), QStringLiteral("Reports"), QStringLiteral("Print Queue"),
                                   QStringLiteral("Query")}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Reports"));
    const int topics[] = {120, 190, 200, 210};
    help::TopicRecorder recorder;
    for (int i = 0; i < book->count(); ++i) {
        book->setCurrentIndex(i);
        action(w, "SBHelp")->trigger();
    }
    EXPECT_EQ(recorder.topics(), (QList<int>{topics[0], topics[1], topics[2], topics[3]}));
    // The page-to-topic mapping also answers for index 4, beyond the four tabs, with 660.
    EXPECT_EQ(TFormReport::pageHelpTopic(4), 660);
    EXPECT_EQ(action(w, "SBExit")->text(), QStringLiteral("X"));
    EXPECT_EQ(action(w, "SBExit")->statusTip(), QStringLiteral("Close and return"));
    EXPECT_EQ(action(w, "SBSave")->statusTip(), QStringLiteral("Save your edits"));
    for (const auto& [name, hint] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SBQuerySave", "Save your query edits"},
             {"SBQueryNew", "Add a new query"},
             {"SBQueryCopy", "Copy to a new query"},
             {"SBQueryDelete", "Delete the current query"},
             {"SBQueryRun", "Run the query"},
             {"SBQueryUnmarkAll", "Clear checks on all Query fields"},
             {"SBQueryEditSelectors", "Edit the query selectors for the highlighted & checked field"}})
        EXPECT_EQ(button(name)->statusTip(), QLatin1String(hint)) << name;
    EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFQyMastTitle"))->maxLength(), 50);
    EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFQyMastCat"))->maxLength(), 20);
    EXPECT_EQ(child<QLineEdit>(w, QStringLiteral("EFQyMastSpecialRoutine"))->maxLength(), 50);
    EXPECT_EQ(hvtest::captionFaults(w), QStringList());
    // The help pages of the window's topics are in the program's help folder.
    for (const int topic : {120, 190, 200, 210, 230, 660})
        EXPECT_TRUE(QFileInfo::exists(QDir(hvtest::programDir()).filePath(QStringLiteral("help/%1.html").arg(topic)))) << topic;
}

} // namespace

// Instantiates every TEST_P above once per database backend; backend() tells the running instance
// which one it is.
HV_BOTH_BACKENDS(ReportWindowTest);
