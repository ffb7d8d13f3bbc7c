// The runs of the reports window on both backends: the Reports page over the minimum data's
// standard reports (list, sorts, a run into the print queue, a stop), and a query run from the
// Query page into the query view, the pages' state after runs and exports, and the query list of
// override mode. With HV_SCREENSHOT_DIR set the Reports page, the query page in override mode and
// the Run button's picture are saved there (reports-reports.png, reports-reports-bolt.png,
// reports-query-override.png, reports-bolt-48.png).
#include "DataGrid.h"
#include "ExtractTable.h"
#include "DbTest.h"
#include "FailureInjection.h"
#include "MasterRows.h"
#include "MinimumQueries.h"
#include "PrintQueue.h"
#include "SchemaSupport.h"
#include "PrintQueuePage.h"
#include "QueryEditor.h"
#include "ReportExport.h"
#include "TFormReport.h"
#include "TFormView.h"
#include "TestSupport.h"
#include "UserLines.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace hv;
using namespace hv::reports;

namespace {

// Builds seed rows from the shared minimum data. Each catalogue row becomes a QueryControl row and
// each standard report becomes a QueryMaster row, with booleans stored as 1 or 0.
QList<hvtest::SeedRow> minimumQueryRows()
{
    QList<hvtest::SeedRow> rows;
    for (const auto& c : hvtest::minimumCatalogueRows())
        rows << hvtest::seedRow(QStringLiteral("QueryControl"), {{QStringLiteral("QyCtl_FName"), c.QyCtl_FName},
                                                                 {QStringLiteral("QyCtl_FType"), c.QyCtl_FType},
                                                                 {QStringLiteral("QyCtl_TName"), c.QyCtl_TName},
                                                                 {QStringLiteral("QyCtl_HName0"), c.QyCtl_HName0},
                                                                 {QStringLiteral("QyCtl_QName"), c.QyCtl_QName},
                                                                 {QStringLiteral("QyCtl_Spcl"), c.QyCtl_Spcl ? 1 : 0},
                                                                 {QStringLiteral("QyCtl_Show"), c.QyCtl_Show ? 1 : 0}});
    // The report's lines are joined by TextOfLines into the single QyMast_Data text that the
    // window later reads back as lines.
    for (const auto& r : hvtest::minimumStandardReports())
        rows << hvtest::seedRow(QStringLiteral("QueryMaster"), {{QStringLiteral("QyMast_ReportLink"), r.link},
                                                                {QStringLiteral("QyMast_UserID"), r.owner},
                                                                {QStringLiteral("QyMast_Title"), r.title},
                                                                {QStringLiteral("QyMast_Cat"), r.cat},
                                                                {QStringLiteral("QyMast_SubCat"), r.subCat},
                                                                {QStringLiteral("QyMast_FieldDateAffects"), r.dateField},
                                                                {QStringLiteral("QyMast_SpecialRoutine"), r.routine},
                                                                {QStringLiteral("QyMast_Data"), TextOfLines(r.lines)},
                                                                {QStringLiteral("QyMast_Show"), r.show ? 1 : 0}});
    return rows;
}

} // namespace

// Each test gets freshly created tables and a report window over the minimum data. The window is
// given a fixed "today", so its date-dependent state is the same on every run and backend.
class ReportRunWindowTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QString err;
        // Both ladings, B1 on the 2nd and B2 on the 9th, fall inside the user's March 1–31 report
        // range, which is why the runs below expect 2 records. Query000001 is a hidden query owned
        // by $NOUSERID whose data names LaNo and Ca001.
        ASSERT_TRUE(hvtest::insertRows(
            conn(),
            minimumQueryRows()
                + QList<hvtest::SeedRow>{
                    hvtest::seedRow(QStringLiteral("Users"), {{QStringLiteral("User_ID"), QStringLiteral("$NOUSERID")},
                                                              {QStringLiteral("User_RptStartDate"), QDate(2011, 3, 1).startOfDay()},
                                                              {QStringLiteral("User_RptEndDate"), QDate(2011, 3, 31).startOfDay()}}),
                    hvtest::carrierRow(QStringLiteral("ACME"), {{QStringLiteral("CaName"), QStringLiteral("Acme Freight Lines")},
                                                                {QStringLiteral("CaCity"), QStringLiteral("Dayton")},
                                                                {QStringLiteral("CaState"), QStringLiteral("OH")}}),
                    hvtest::consigneeRow(QStringLiteral("C1"), {{QStringLiteral("CoName"), QStringLiteral("Smith, Inc")}}),
                    hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B1")},
                                                               {QStringLiteral("LaCoNo"), QStringLiteral("C1")},
                                                               {QStringLiteral("LaCaNo"), QStringLiteral("ACME")},
                                                               {QStringLiteral("LaDate"), QDate(2011, 3, 2).startOfDay()},
                                                               {QStringLiteral("LaFreightCharges"), 10}}),
                    hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B2")},
                                                               {QStringLiteral("LaCoNo"), QStringLiteral("C1")},
                                                               {QStringLiteral("LaCaNo"), QStringLiteral("ACME")},
                                                               {QStringLiteral("LaDate"), QDate(2011, 3, 9).startOfDay()},
                                                               {QStringLiteral("LaFreightCharges"), 20}}),
                    hvtest::seedRow(QStringLiteral("QueryMaster"), {{QStringLiteral("QyMast_ReportLink"), QStringLiteral("Query000001")},
                                                                    {QStringLiteral("QyMast_UserID"), QStringLiteral("$NOUSERID")},
                                                                    {QStringLiteral("QyMast_Title"), QStringLiteral("Carrier cities")},
                                                                    {QStringLiteral("QyMast_FieldDateAffects"), QStringLiteral("LadingDate")},
                                                                    {QStringLiteral("QyMast_Data"), QStringLiteral("LaNo~~~~~~~\nCa001~~~~~~~")},
                                                                    {QStringLiteral("QyMast_Show"), 0}})},
            &err))
            << qPrintable(err);
        // A second connection named "second" is opened here and handed to the window next to
        // conn(). It has to live as long as the window does.
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
        // The lambda pins the window's current date to 2011-03-15.
        window = std::make_unique<TFormReport>(conn(), *second, rec, [] { return QDate(2011, 3, 15); });
        window->show();
        // Lets pending show and layout events run, so widget states are settled before any test
        // reads them.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first because it was built over conn() and *second. The second
        // connection is dropped before the base fixture tears down the database.
        window.reset();
        second.reset();
        hvtest::DbTest::TearDown();
    }
    // Finds a window child by object name. A missing child is recorded as a non-fatal failure
    // tagged with the name, and nullptr is returned.
    template <class T>
    T* child(const char* name)
    {
        T* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    // Returns one column of the Reports page grid in the grid's current row order, so sort checks
    // can compare it with a sorted copy.
    QStringList listed(const char* column)
    {
        QStringList out;
        auto* grid = child<ui::DataGrid>("DBGADOQyQueryMasterRpt");
        for (int r = 0; r < grid->rowsModel()->size(); ++r)
            out << grid->rowsModel()->text(r, QString::fromLatin1(column));
        return out;
    }

    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    // Records the messages the window shows and supplies the answers queued with answer(), so no
    // real dialog blocks a test.
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<TFormReport> window;
};

TEST_P(ReportRunWindowTest, TheReportsPageListsSortsAndRunsIntoThePrintQueue)
{
    auto* book = child<QTabWidget>("NBook");
    // Tab 1 of NBook is the Reports page; tab 2, where runs land, holds the print queue; tab 3 is
    // the Query page.
    book->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // By title at first; by category, sub-category, title after the title click.
    QStringList titles = listed("QyMast_Title");
    ASSERT_EQ(titles.size(), 11);
    QStringList sorted = titles;
    // The comparison ignores case to match the grid's sort. Sorting a copy and comparing it with
    // the listed order proves the order without restating the titles.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(titles, sorted);
    auto* grid = child<ui::DataGrid>("DBGADOQyQueryMasterRpt");
    EXPECT_EQ(child<QToolButton>("SBReportRun")->toolTip(), QStringLiteral("Run the report"));
    EXPECT_FALSE(child<QWidget>("PnlReportProgress")->isVisible());
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    // The screenshot is taken on the SQLite pass only, so running both backends writes the picture
    // once.
    if (!dir.isEmpty() && backend() == db::Backend::SQLite)
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("reports-reports.png"))));

    // A click on the category header changes the sort to category, sub-category and title. Each
    // row's key joins those three with '|' and must already be in case-insensitive order.
    window->DBGADOQyQueryMasterRptTitleButtonClick(QStringLiteral("QyMast_Cat"));
    QStringList keys;
    for (int r = 0; r < grid->rowsModel()->size(); ++r)
        keys << grid->rowsModel()->text(r, u"QyMast_Cat") + u'|' + grid->rowsModel()->text(r, u"QyMast_SubCat") + u'|'
                    + grid->rowsModel()->text(r, u"QyMast_Title");
    QStringList byCat = keys;
    std::sort(byCat.begin(), byCat.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(keys, byCat);

    // Run "Bills by Carrier" for March 2011 (the window's range).
    ASSERT_TRUE(grid->locateKey(QStringLiteral("CarrierReport")));
    // The run finishes inside this call. On return no message was shown, the book has moved to the
    // print queue and the window no longer reports running.
    window->SBReportRunClick();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(book->currentIndex(), 2);
    EXPECT_FALSE(window->running());
    // The print queue page remembers the file number of the entry the run added; a positive number
    // means an entry exists.
    const int no = window->PgPrintQueue->rememberedEntry();
    ASSERT_GT(no, 0);
    const auto entry = conn().query(QStringLiteral("SELECT Queue_Title, Queue_UserID, Queue_Records, Queue_ReportLink FROM Queue WHERE Queue_FileNo = ?"), {no});
    ASSERT_TRUE(entry && entry->size() == 1);
    EXPECT_EQ(entry->first().text(u"Queue_Title"), QStringLiteral("Bills by Carrier"));
    EXPECT_EQ(entry->first().text(u"Queue_UserID"), QStringLiteral("$NOUSERID"));
    // Two records, B1 and B2, the only ladings dated inside the March range.
    EXPECT_EQ(entry->first().int64(u"Queue_Records"), 2);
    EXPECT_EQ(entry->first().text(u"Queue_ReportLink"), QStringLiteral("CarrierReport"));
    // The run's work table is named from its queue file number through QueueTableName. The
    // report's date field is recorded by its QName.
    EXPECT_EQ(window->reportRecord().WorkTable, QueueTableName(no));
    EXPECT_EQ(window->reportRecord().DateFieldQName.str(), QStringLiteral("LadingDate"));
}

TEST_P(ReportRunWindowTest, AbortDuringARunAsksAndStopsWithoutPlaceholders)
{
    child<QTabWidget>("NBook")->setCurrentIndex(1);
    auto* grid = child<ui::DataGrid>("DBGADOQyQueryMasterRpt");
    ASSERT_TRUE(grid->locateKey(QStringLiteral("OriginReport")));
    // Abort is pressed while the run goes on; Yes to the question.
    auto* abort = child<QPushButton>("SBReportAbort");
    bool enabledDuringRun = false, othersOff = false;
    // Sets no extra action on the question, so only the queued Yes answers "Stop this procedure?".
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown&) {};
    msgs.answer(MsgAnswer::Yes);
    // The zero-delay timer fires from the events that SBReportRunClick processes while the run is
    // under way. It samples the buttons mid-run and then presses Abort. Using abort as the context
    // object drops the call if the button is destroyed first.
    QTimer::singleShot(0, abort, [&] {
        enabledDuringRun = abort->isEnabled() && abort->isVisible();
        othersOff = !child<QToolButton>("SBReportRun")->isEnabled() && !child<QTabWidget>("NBook")->tabBar()->isEnabled();
        abort->click();
    });
    window->SBReportRunClick();
    EXPECT_TRUE(enabledDuringRun);
    EXPECT_TRUE(othersOff);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Stop this procedure?")});
    // Even a stopped run leaves the book on the print queue, but it remembers no entry (0), so no
    // half-made queue entry is left. Run is enabled again afterwards.
    EXPECT_EQ(child<QTabWidget>("NBook")->currentIndex(), 2);
    EXPECT_EQ(window->PgPrintQueue->rememberedEntry(), 0);
    EXPECT_TRUE(child<QToolButton>("SBReportRun")->isEnabled());
}

TEST_P(ReportRunWindowTest, AQueryRunTicksTheBlockFieldsSavesAndOpensTheView)
{
    // Tab 3 is the Query page, opened on the seeded Query000001.
    child<QTabWidget>("NBook")->setCurrentIndex(3);
    QCoreApplication::processEvents();
    auto* run = child<QToolButton>("SBQueryRun");
    ASSERT_TRUE(run->isEnabled());
    int viewRows = -1;
    QString viewTitle;
    // The view is modal: it is read and closed once it shows.
    QTimer poll;
    poll.setInterval(20);
    // The view runs its own modal loop inside run->click(), so the page is polled every 20 ms from
    // within that loop. The count text has its thousands separators removed before parsing, so
    // "1,234" reads as 1234. reject() closes the view, which lets click() return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* view = qobject_cast<TFormView*>(QApplication::activeModalWidget());
        if (!view || !view->isVisible())
            return;
        poll.stop();
        viewRows = view->EFCount->text().remove(u',').toInt();
        viewTitle = view->windowTitle();
        view->reject();
    });
    poll.start();
    run->click();
    // Stops the poll in case the view never showed.
    poll.stop();
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(viewRows, 2);
    EXPECT_FALSE(window->reportRecord().WorkTable.isEmpty());
    // The run set the carrier address flag, since the query names a carrier field (Ca001).
    EXPECT_TRUE(window->reportRecord().AddressFlags[CarrierAddress]);
    // The block's fields and the date field were ticked and saved with the query.
    const QStringList saved = LinesOf(conn().query(QStringLiteral("SELECT QyMast_Data FROM QueryMaster WHERE QyMast_ReportLink = ?"),
                                                    {QStringLiteral("Query000001")})
                                          ->first()
                                          .text(u"QyMast_Data"));
    // Each saved line starts with the field name and '~'. Matching the '~' as well keeps, for
    // example, "CaAddr1" from matching a line for "CaAddr10".
    for (const char* f : {"CaName~", "CaAddr1~", "CaAddr2~", "CaCity~", "CaState~", "CaPostal~", "LaDate~", "LaNo~", "Ca001~"})
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [&](const QString& l) { return l.startsWith(QLatin1String(f)); })) << f;
    // Work rows are read in RCtr order, so the first row is the first record written.
    const auto rows = conn().query(QStringLiteral("SELECT CarrierAddressFormatted1, CarrierAddressFormatted2, RptRecYM FROM %1 ORDER BY RCtr")
                                       .arg(db::Dialect::tableRef(window->reportRecord().WorkTable)));
    ASSERT_TRUE(rows && rows->size() == 2);
    EXPECT_EQ(rows->first().text(u"CarrierAddressFormatted1"), QStringLiteral("Acme Freight Lines"));
    // The seeded carrier has no CaPostal, and the expected second address line keeps a trailing
    // space after "OH".
    EXPECT_EQ(rows->first().text(u"CarrierAddressFormatted2"), QStringLiteral("Dayton, OH "));
    // RptRecYM holds the record date's year and month as six digits, March 2011 giving "201103".
    EXPECT_EQ(rows->first().text(u"RptRecYM"), QStringLiteral("201103"));
}

TEST_P(ReportRunWindowTest, ThePrintQueuePageShowsMarksAndDeletesTheUsersEntries)
{
    auto* book = child<QTabWidget>("NBook");
    book->setCurrentIndex(1);
    auto* reportsGrid = child<ui::DataGrid>("DBGADOQyQueryMasterRpt");
    // Each run adds one queue entry, so the page ends with two entries for this user.
    for (const char* link : {"CarrierReport", "OriginReport"}) {
        ASSERT_TRUE(reportsGrid->locateKey(QLatin1String(link)));
        window->SBReportRunClick();
    }
    // Another user's entry is not listed.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Queue (Queue_FileNo, Queue_Title, Queue_UserID, Queue_Records, Queue_Check) "
                                           "VALUES (50, 'Other', 'ADAM', 0, 0)")));
    // A click on the title header sorts by title and reads the entries again, so the ADAM row
    // would show here if the page did not filter it out.
    window->PgPrintQueue->DBGADOQyQueueTitleButtonClick(QStringLiteral("Queue_Title"));
    auto* grid = child<ui::DataGrid>("DBGADOQyQueue");
    ASSERT_EQ(grid->rowsModel()->size(), 2);
    EXPECT_EQ(grid->rowsModel()->text(0, u"Queue_Title"), QStringLiteral("Bills by Carrier"));
    EXPECT_EQ(grid->rowsModel()->text(1, u"Queue_Title"), QStringLiteral("Bills by Origin"));
    // The page stands on the last run's entry.
    EXPECT_EQ(grid->currentRow(), 1);
    for (const auto& [name, hint] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SBQueueView", "View and print the highlighted Queue entry"},
             {"SBQueueDelete", "Delete the highlighted Queue entry"},
             {"SBQueueMarkAll", "Mark all Queue entries"},
             {"SBQueueUnmarkALl", "Clear marks on all Queue entries"},
             {"SBQueuePrintMarked", "Print all marked Queue entries"},
             {"SBQueuePrintAll", "Print all Queue entries"},
             {"SBQueueDeleteMarked", "Delete all marked Queue entries"},
             {"SBQueueDeleteAll", "Delete all Queue entries"},
             {"SBQueueExport", "Export"}})
        EXPECT_EQ(child<QToolButton>(name)->toolTip(), QLatin1String(hint)) << name;

    // A click in the mark column posts the mark at once.
    grid->setCurrentRow(0);
    // Marks the current row, 0. The database is checked straight away to show the mark is written
    // without any save step.
    window->PgPrintQueue->MarkEntry1Click();
    const int first = grid->rowsModel()->text(0, u"Queue_FileNo").toInt();
    EXPECT_EQ(conn().query(QStringLiteral("SELECT Queue_Check FROM Queue WHERE Queue_FileNo = ?"), {first})->first().int64(u"Queue_Check"), 1);

    // Delete Marked asks and deletes the marked entry with its table.
    msgs.answer(MsgAnswer::Yes);
    // The flag passed to the queue delete handlers decides whether they ask first. With true the
    // handler shows the question that the queued Yes answers; with false it deletes without a
    // word.
    window->PgPrintQueue->SBQueueDeleteMarkedClick(true);
    EXPECT_EQ(msgs.last(), QStringLiteral("Delete ALL MARKED queue entries.  Are You Sure? (1 entries would be deleted.)"));
    ASSERT_EQ(grid->rowsModel()->size(), 1);
    // Querying the dropped entry table fails, so no value comes back.
    EXPECT_FALSE(conn().query(QStringLiteral("SELECT * FROM ") + QueueTableName(first)).has_value());

    // The delete button asks; No keeps the entry.
    msgs.clear();
    msgs.answer(MsgAnswer::No);
    window->PgPrintQueue->SBQueueDeleteClick(true);
    EXPECT_EQ(msgs.last(), QStringLiteral("Deleting report \"Bills by Origin.\"  Are You Sure?"));
    EXPECT_EQ(grid->rowsModel()->size(), 1);
    // With false there is no question, and the last listed entry goes.
    window->PgPrintQueue->SBQueueDeleteClick(false);
    EXPECT_EQ(grid->rowsModel()->size(), 0);
    msgs.clear();
    window->PgPrintQueue->SBQueueDeleteMarkedClick(false);
    EXPECT_TRUE(msgs.shown.empty());   // nothing to do on an empty grid
    // Only ADAM's row is left in Queue, since the page deleted only this user's entries.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT COUNT(*) AS n FROM Queue"))->first().int64(u"n"), 1);
}

// After a report run, a queue export or a query run the Query page is as it was: with no query
// the tree, title, date box and Run stay off and Save is off, so New and closing ask nothing;
// with a query Save stays off until something is edited.
TEST_P(ReportRunWindowTest, RunsAndExportsLeaveTheQueryPageAsItWas)
{
    // Each case builds a new window, snapshots which Query page controls are enabled, performs the
    // action, and checks that no message appeared and the snapshot still holds.
    enum class Kind { ReportRun, QueueExport, QueryRun };
    const struct Case {
        const char* what;
        Kind kind;
        bool withQuery;
    } cases[] = {
        {"report run, a query", Kind::ReportRun, true},
        {"query run, a query", Kind::QueryRun, true},
        {"report run, no query", Kind::ReportRun, false},
        {"queue export, no query", Kind::QueueExport, false},
    };
    // Holds the CSV file written by the export case, removed with the directory at the end of the
    // test.
    QTemporaryDir out;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The old window is destroyed before the queries are deleted and a new one is built, so
        // the new window reads the changed tables.
        window.reset();
        if (!k.withQuery)
            ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM QueryMaster WHERE QyMast_UserID = ?"), {QStringLiteral("$NOUSERID")}));
        window = std::make_unique<TFormReport>(conn(), *second, rec, [] { return QDate(2011, 3, 15); });
        window->show();
        QCoreApplication::processEvents();
        auto* book = child<QTabWidget>("NBook");
        // Controls whose enabled state must be the same before and after the action.
        const char* const queryControls[] = {"SBQuerySave", "SBQueryRun", "TreeQCFields", "EFQyMastTitle", "CBQyMastFieldDateAffects",
                                             "SBQueryNew", "SBQueryCopy", "SBQueryDelete", "SBQueryUnmarkAll", "SBQueryEditSelectors",
                                             "DBGQyQueryMaster", "SBReportRun", "DBGADOQyQueryMasterRpt"};
        QMap<QString, bool> before;
        for (const char* name : queryControls)
            before[QLatin1String(name)] = child<QWidget>(name)->isEnabled();
        EXPECT_FALSE(before[QStringLiteral("SBQuerySave")]);
        EXPECT_EQ(before[QStringLiteral("TreeQCFields")], k.withQuery);
        EXPECT_EQ(before[QStringLiteral("EFQyMastTitle")], k.withQuery);

        // Same modal polling as in the query run test; only closing the view matters here.
        if (k.kind == Kind::QueryRun) {
            book->setCurrentIndex(3);
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* view = qobject_cast<TFormView*>(QApplication::activeModalWidget()); view && view->isVisible()) {
                    poll.stop();
                    view->reject();
                }
            });
            poll.start();
            child<QToolButton>("SBQueryRun")->click();
            poll.stop();
            // The run ticked the block's fields and saved them: nothing is left unsaved.
        } else {
            book->setCurrentIndex(1);
            ASSERT_TRUE(child<ui::DataGrid>("DBGADOQyQueryMasterRpt")->locateKey(QStringLiteral("CarrierReport")));
            child<QToolButton>("SBReportRun")->click();
            ASSERT_EQ(book->currentIndex(), 2);
            if (k.kind == Kind::QueueExport) {
                // Scripts the save-file dialog with a path and the CSV filter. The file is then
                // expected with an upper-case extension, carriers.CSV.
                msgs.chooseFileAnswer(QDir(out.path()).filePath(QStringLiteral("carriers.csv")), ExportFilterOf(ExportFileType::Csv));
                window->PgPrintQueue->SBQueueExport->click();
                ASSERT_TRUE(QFileInfo::exists(QDir(out.path()).filePath(QStringLiteral("carriers.CSV"))));
            }
        }
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        EXPECT_FALSE(window->running());
        for (const char* name : queryControls)
            EXPECT_EQ(child<QWidget>(name)->isEnabled(), before[QLatin1String(name)]) << name;

        // New asks nothing and shows the new query; closing asks nothing.
        book->setCurrentIndex(3);
        // Read before the click, so it is the link that New should give the new query.
        const QString next = QueryEditor::nextLink(conn()).value;
        child<QToolButton>("SBQueryNew")->click();
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        EXPECT_EQ(window->queryEditor().currentLink(), next);
        EXPECT_FALSE(child<QToolButton>("SBQuerySave")->isEnabled());
        EXPECT_TRUE(child<QTreeWidget>("TreeQCFields")->isEnabled());
        // close() returning true with no message shows that nothing was left unsaved.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        // Clears recorded messages so the next case starts empty.
        msgs.clear();
    }
}

// The page text asks for the lightning bolt button: both Run buttons show a bolt, a yellow shape
// that runs from the top right to the bottom left.
TEST_P(ReportRunWindowTest, TheRunButtonsShowALightningBolt)
{
    for (const char* name : {"SBReportRun", "SBQueryRun"}) {
        SCOPED_TRACE(name);
        // The icon is converted to ARGB32 so that pixelColor gives a real alpha for the
        // transparency test below.
        const QImage image = child<QToolButton>(name)->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        int painted = 0, yellow = 0;
        int quarter[2][2] = {{0, 0}, {0, 0}};   // [top/bottom][left/right]
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Pixels under half opacity count as background.
                if (c.alpha() < 128)
                    continue;
                ++painted;
                // A pixel counts as yellow when red and green are high and blue is low.
                if (c.red() > 200 && c.green() > 150 && c.blue() < 100)
                    ++yellow;
                // Halves are chosen by integer division. At a height of 32, y = 15 gives 30/32 = 0
                // (top) and y = 16 gives 32/32 = 1 (bottom); x is split the same way.
                ++quarter[y * 2 / image.height()][x * 2 / image.width()];
            }
        // At least an eighth of the 1024 pixels (128) must be painted, so an empty or nearly empty
        // icon fails.
        ASSERT_GT(painted, 32 * 32 / 8);
        EXPECT_GT(yellow, painted / 2);
        EXPECT_GT(quarter[0][1], quarter[0][0]);   // the top is on the right
        EXPECT_GT(quarter[1][0], quarter[1][1]);   // the point is on the left
    }
}

// Saving the date range, or failing to, reads the report list again in the sort it has: a report
// that came into the list's table meanwhile shows, in its place.
TEST_P(ReportRunWindowTest, SavingTheDatesReadsTheReportListAgainInItsSort)
{
    // Finds the table whose name begins "#WORK". On SQLite it is looked up in sqlite_temp_master
    // and on PostgreSQL in pg_tables. The first match is taken as the copy of the report list.
    const QString copy = conn()
                             .scalar(backend() == db::Backend::SQLite
                                         ? QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'table' AND name LIKE ?")
                                         : QStringLiteral("SELECT tablename FROM pg_tables WHERE tablename LIKE ?"),
                                     {QStringLiteral("#WORK%")})
                             .toString();
    ASSERT_FALSE(copy.isEmpty());
    // Sorts by category, so the rows added below, with category "Zzz", must come last after a
    // reread.
    window->DBGADOQyQueryMasterRptTitleButtonClick(QStringLiteral("QyMast_Cat"));
    auto* save = window->findChild<QAction*>(QStringLiteral("SBSave"));
    ASSERT_NE(save, nullptr);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the save fails" : "the save succeeds");
        // A different link in each pass keeps both inserted rows. The list grows from 11 to 12
        // after the first pass and to 13 after the second.
        const QString link = fails ? QStringLiteral("LateReport2") : QStringLiteral("LateReport1");
        // The row goes straight into the list's table, so only a fresh read of the list can show
        // it. Its title starting "AAA" would put it first if the sort fell back to titles.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO %1 (QyMast_ReportLink, QyMast_UserID, QyMast_Title, QyMast_Cat, QyMast_Show) "
                                               "VALUES (?, '$SYS', ?, 'Zzz', 1)")
                                    .arg(db::Dialect::tableRef(copy)),
                                {link, QStringLiteral("AAA ") + link}))
            << qPrintable(conn().lastError());
        // Makes UPDATE statements on Users fail until removeFailure, so the save meets an error.
        if (fails)
            hvtest::injectFailure(conn(), QStringLiteral("users_fail"), QStringLiteral("UPDATE"), QStringLiteral("Users"));
        // Clicking SBDRDP1 edits the dates; the assert that Save is enabled confirms there is
        // something to save.
        child<QPushButton>("SBDRDP1")->click();
        ASSERT_TRUE(save->isEnabled());
        msgs.clear();
        save->trigger();
        EXPECT_EQ(msgs.texts(), fails ? QStringList{QStringLiteral("Error updating Users")} : QStringList());
        if (fails)
            hvtest::removeFailure(conn(), QStringLiteral("users_fail"), QStringLiteral("Users"));
        const QStringList links = listed("QyMast_ReportLink");
        ASSERT_EQ(links.size(), fails ? 13 : 12);
        EXPECT_EQ(links.last(), link);   // by category: "Zzz" comes last (by title it would come first)
    }
}

// In override mode the query list shows the standard reports: its name column takes their links
// whole and the title column stays in view.
TEST_P(ReportRunWindowTest, OverrideModeWidensTheNameColumnForTheLinks)
{
    auto* book = child<QTabWidget>("NBook");
    book->setCurrentIndex(3);
    auto* grid = child<ui::DataGrid>("DBGQyQueryMaster");
    // Width of the name column while it lists the user's own queries, before override.
    const int userWidth = grid->columnWidth(0);
    // Entering $SYS in the override field turns on override mode; the list then holds the 11
    // standard reports.
    child<QLineEdit>("EFQuerySysOverride")->setText(QStringLiteral("$SYS"));
    ASSERT_TRUE(window->overrideMode());
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->rowsModel()->size(), 11);
    const QFontMetrics fm = grid->fontMetrics();
    int longest = 0;
    for (int r = 0; r < grid->rowsModel()->size(); ++r)
        longest = std::max(longest, fm.horizontalAdvance(grid->rowsModel()->text(r, u"QyMast_ReportLink")));
    EXPECT_GT(longest, userWidth);   // "PredefCarInfoMasterList" does not fit a user's column
    // The name column must fit the longest link plus the width of one space.
    EXPECT_GE(grid->columnWidth(0), longest + fm.horizontalAdvance(u' '));
    // The viewport is at least as wide as all the columns together, so the title column is reached
    // without scrolling.
    EXPECT_GE(grid->viewport()->width(), grid->horizontalHeader()->length());
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
        // The window gets a normal state and a fixed size so the saved pictures have a set layout.
        window->showNormal();
        window->resize(1100, 640);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("reports-query-override.png"))));
        book->setCurrentIndex(1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("reports-reports-bolt.png"))));
        EXPECT_TRUE(child<QToolButton>("SBReportRun")->icon().pixmap(48, 48).save(QDir(dir).filePath(QStringLiteral("reports-bolt-48.png"))));
    }
}

// Runs each TEST_P in this fixture once per backend; backend() tells a test which one it is on.
HV_BOTH_BACKENDS(ReportRunWindowTest);
