// The "Print Queue" page of the reports window on both backends, driven through its controls:
// the module user's entries and their marks (written at once), the deletes, the move to another
// user through the users dialog, viewing and printing an entry through the report runner, a
// missing table during "Print Marked", and the export of an entry. With HV_SCREENSHOT_DIR set
// the page is saved there as reports-queue.png.
#include "ConnectionSettings.h"
#include "DataGrid.h"
#include "DbTest.h"
#include "MinimumQueries.h"
#include "ExtractFixture.h"
#include "FailureInjection.h"
#include "LookupCombo.h"
#include "MasterRows.h"
#include "PathRows.h"
#include "PreviewDialog.h"
#include "PrintQueue.h"
#include "PrintQueuePage.h"
#include "RowsModel.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormReport.h"
#include "../report/PdfTools.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::reports;
using hvtest::columnDef;
using hvtest::seedRow;

namespace {

// With rec.UserID set to "$SYS", the page lists only entries stored under this id. Entries of ADAM
// or EVE stay out of the grid and out of Mark All, Unmark All and the deletes.
const QString kModuleUser = QStringLiteral("$NOUSERID");   // the module user of "$SYS"

// A small template of the queue's entries, reading the report runner's data set.
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Queue list" units="in">
  <page size="letter" margin="0.5"/>
  <data dataset="frxDBDataset">
    <detail height="0.2">
      <text x="0" y="0" w="1" h="0.2">Row [frxDBDataset.RCtr]</text>
      <text x="1" y="0" w="2" h="0.2">[frxDBDataset.LadingBOLNo]</text>
      <text x="3" y="0" w="3" h="0.2">[frxDBDataset.ConsName]</text>
    </detail>
  </data>
</report>
)";

// Each test starts from fresh tables, the six users below, a second connection and a folder
// holding QueueList.fr3. It also gets a SystemRecord for "$SYS" with every right. Entries and
// their tables are added before open() builds the window. msgs answers each message box the page
// raises and records what was shown.
class PrintQueuePageTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QString err;
        QList<hvtest::SeedRow> users;
        // Four of these ids start with '$'. The users dialog offers none of them, so only ADAM and
        // EVE can be chosen as move targets.
        for (const char* id : {"$SYS", "$NOUSERID", "$a", "$Zed", "ADAM", "EVE"})
            users << seedRow(QStringLiteral("Users"),
                             {{"User_ID", QString::fromUtf8(id)}, {"User_Name", QStringLiteral("Name of ") + QString::fromUtf8(id)}});
        ASSERT_TRUE(hvtest::insertRows(conn(), users, &err)) << qPrintable(err);
        // The window is built with this second connection as well as the main one, so it must
        // exist before open() is called.
        second = connect(QStringLiteral("second"));
        // The file name matches entry()'s default report link "QueueList", and rec.ReportFolder
        // points at this folder. Entries made with that link therefore have this template when
        // they are viewed or printed.
        QFile f(folder.filePath(QStringLiteral("QueueList.fr3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTemplate);
        f.close();
        rec.ProgramFolder = hvtest::programDir();
        rec.ReportFolder = folder.path();
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // The window is destroyed first, while the connections it was built with still exist.
        window.reset();
        second.reset();
        hvtest::DbTest::TearDown();
    }

    // An entry as a report run leaves it.
    void entry(int number, const QString& user, const QString& title, bool mark = false, const QString& link = QStringLiteral("QueueList"))
    {
        QString err;
        ASSERT_TRUE(hvtest::insertRows(conn(), {seedRow(QStringLiteral("Queue"), {{"Queue_FileNo", number}, {"Queue_Title", title},
                                                                                  {"Queue_UserID", user}, {"Queue_Records", 2},
                                                                                  {"Queue_ReportLink", link}, {"Queue_Check", mark},
                                                                                  {"Queue_RunDate", QDateTime(QDate(2011, 4, 1), QTime(9, 30))},
                                                                                  {"Queue_StartDate", QDateTime(QDate(2011, 3, 1), QTime(0, 0))},
                                                                                  {"Queue_EndDate", QDateTime(QDate(2011, 3, 31), QTime(0, 0))}})},
                                       &err))
            << qPrintable(err);
    }
    // The entry's "PrintQ" table with two bills.
    void table(int number)
    {
        // Creates the table named by QueueTableName(number) with two rows. For example, table(5)
        // holds "BOL5-1"/"Consignee 1" and "BOL5-2"/"Consignee 2". The view, print and export
        // checks look for exactly these texts.
        const db::TableDef def = hvtest::extractTableDef(QueueTableName(number), {columnDef("LadingBOLNo", db::ColumnType::VarChar, 30),
                                                                                  columnDef("ConsName", db::ColumnType::VarChar, 30)});
        ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def, def.name))) << qPrintable(conn().lastError());
        for (int i = 1; i <= 2; ++i)
            ASSERT_TRUE(conn().exec(db::Dialect::insertSql(def, {QStringLiteral("LadingBOLNo"), QStringLiteral("ConsName")}),
                                    {QStringLiteral("BOL%1-%2").arg(number).arg(i), QStringLiteral("Consignee %1").arg(i)}))
                << qPrintable(conn().lastError());
    }

    // The old window is dropped first, so a second call in one test builds a window that reads rec
    // as it is now (the move test switches UserID to ADAM). The lambda fixes the window's "today".
    // Pending events are processed after show before the tab is switched to the queue page.
    PrintQueuePage* open()
    {
        window.reset();
        window = std::make_unique<TFormReport>(conn(), *second, rec, [] { return QDate(2011, 4, 15); });
        window->show();
        QCoreApplication::processEvents();
        auto* book = window->findChild<QTabWidget*>(QStringLiteral("NBook"));
        book->setCurrentWidget(window->PgPrintQueue);
        return window->PgPrintQueue;
    }

    // Reads Queue_FileNo from the grid's model row by row, so the list follows the grid's current
    // sort order and not the database order.
    QList<int> listed() const
    {
        QList<int> out;
        const auto* model = window->PgPrintQueue->DBGADOQyQueue->rowsModel();
        for (int r = 0; r < model->size(); ++r)
            out << model->value(r, u"Queue_FileNo").toInt();
        return out;
    }
    // Asks the database, not the grid, for the entries stored under a user. This shows ownership
    // after a move, or for users the page does not list.
    QList<int> owned(const QString& user)
    {
        const auto sel = QueueSelection(conn(), user, false);
        EXPECT_TRUE(sel.ok) << qPrintable(sel.detail);
        return sel.value;
    }
    // Reads the mark back from the Queue table, which proves a click was written at once rather
    // than held in the grid.
    bool storedMark(int number)
    {
        return conn().scalar(QStringLiteral("SELECT Queue_Check FROM Queue WHERE Queue_FileNo = ?"), {number}).toInt() == 1;
    }
    // A click in the mark column of the grid row.
    void clickMark(int row)
    {
        ui::DataGrid* grid = window->PgPrintQueue->DBGADOQyQueue;
        const QModelIndex index = grid->model()->index(row, grid->rowsModel()->columnOf(u"Queue_Check"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    bool tableExists(int number) { return TableExists(conn(), QueueTableName(number)); }

    QTemporaryDir folder;
    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<TFormReport> window;
};

// Entry 7 belongs to ADAM and entry 9 starts marked. The page must list 3, 8 and 9 in file-number
// order and show no message while opening.
TEST_P(PrintQueuePageTest, ListsTheModuleUsersEntriesAndWritesMarksAtOnce)
{
    entry(3, kModuleUser, QStringLiteral("Carrier report"));
    entry(7, QStringLiteral("ADAM"), QStringLiteral("Adam's"));
    entry(8, kModuleUser, QStringLiteral("Alpha report"));
    entry(9, kModuleUser, QStringLiteral("Zulu report"), true);
    PrintQueuePage* page = open();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    ui::DataGrid* grid = page->DBGADOQyQueue;
    EXPECT_EQ(listed(), (QList<int>{3, 8, 9}));
    EXPECT_TRUE(grid->isTitleHighlighted(QStringLiteral("Queue_FileNo")));
    // The highlighted sort title is drawn with this background colour.
    EXPECT_EQ(grid->titleBar()->sortTitleBackground(), QColor(0, 128, 128));
    QStringList titles;
    for (const auto& c : grid->rowsModel()->columns())
        titles << c.title;
    // Two-line titles carry an embedded line break, which is compared as part of the text.
    EXPECT_EQ(titles, (QStringList{"x", "No.", "Title", "When Run", "Start\nDate", "End\nDate", "Recs", "Report\nLink"}));
    // Row 0 is entry 3, and its start date is shown as month/day/year with leading zeros.
    EXPECT_EQ(grid->rowsModel()->text(0, u"Queue_StartDate"), QStringLiteral("03/01/2011"));
    EXPECT_EQ(grid->toolTip(), QStringLiteral("Print queue"));
    const struct {
        QToolButton* button;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {page->SBQueueView, "View/Print Entry", "View and print the highlighted Queue entry"},
        {page->SBQueueDelete, "Delete Entry", "Delete the highlighted Queue entry"},
        {page->SBQueueMarkAll, "Mark All", "Mark all Queue entries"},
        {page->SBQueueUnmarkALl, "Unmark All", "Clear marks on all Queue entries"},
        {page->SBQueuePrintMarked, "Print Marked", "Print all marked Queue entries"},
        {page->SBQueuePrintAll, "Print All Entries", "Print all Queue entries"},
        {page->SBQueueDeleteMarked, "Delete Marked", "Delete all marked Queue entries"},
        {page->SBQueueDeleteAll, "Delete All Entries", "Delete all Queue entries"},
        {page->SBQueueExport, "Export Entry", "Export"},
        {page->SBQueueMove, "Move to Other User", "Move this print queue entry to a different Vestrel user"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
    }

    // A title click sorts; the grid stays on its entry.
    grid->setCurrentRow(1);
    EXPECT_EQ(page->rememberedEntry(), 8);
    grid->titleClicked(QStringLiteral("Queue_Title"));
    EXPECT_EQ(listed(), (QList<int>{8, 3, 9}));
    EXPECT_TRUE(grid->isTitleHighlighted(QStringLiteral("Queue_Title")));
    EXPECT_EQ(grid->currentValue(QStringLiteral("Queue_FileNo")).toInt(), 8);

    // One click in the mark column writes the mark at once; the grid stays on the entry.
    clickMark(1);   // entry 3
    EXPECT_TRUE(storedMark(3));
    EXPECT_FALSE(storedMark(8));
    EXPECT_EQ(grid->currentValue(QStringLiteral("Queue_FileNo")).toInt(), 3);
    EXPECT_TRUE(grid->currentValue(QStringLiteral("Queue_Check")).toBool());
    // A second click on the same cell flips the mark back and writes that too.
    clickMark(1);
    EXPECT_FALSE(storedMark(3));
    // A click in another column changes nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, grid->rowsModel()->columnOf(u"Queue_Title"))).center());
    EXPECT_FALSE(storedMark(8));

    // The pop-up's mark item follows the row's mark and flips it.
    grid->setCurrentRow(0);   // entry 8
    page->PUQueuePopupPopup();
    // On an unmarked row the item reads "Unmarked" and is unchecked. After triggering it, the same
    // item reads "Marked" and is checked.
    EXPECT_EQ(page->MarkEntry1->text(), QStringLiteral("Unmarked"));
    EXPECT_FALSE(page->MarkEntry1->isChecked());
    QStringList items;
    for (QAction* a : page->PUQueuePopup->actions()) {
        EXPECT_TRUE(a->isVisible());
        items << a->text();
    }
    // All five items are visible because the grid has rows. The empty-queue test expects every
    // item hidden.
    EXPECT_EQ(items, (QStringList{"View/Print Entry", "Delete Entry", "Export Entry", "Move Entry", "Unmarked"}));
    page->MarkEntry1->trigger();
    EXPECT_TRUE(storedMark(8));
    page->PUQueuePopupPopup();
    EXPECT_EQ(page->MarkEntry1->text(), QStringLiteral("Marked"));
    EXPECT_TRUE(page->MarkEntry1->isChecked());

    // Mark All and Unmark All touch only the module user's entries.
    page->SBQueueMarkAll->click();
    EXPECT_TRUE(storedMark(3) && storedMark(8) && storedMark(9));
    EXPECT_FALSE(storedMark(7));
    page->SBQueueUnmarkALl->click();
    EXPECT_FALSE(storedMark(3) || storedMark(8) || storedMark(9));
    // The bulk mark changes leave the current row where the pop-up check put it, on entry 8.
    EXPECT_EQ(grid->currentValue(QStringLiteral("Queue_FileNo")).toInt(), 8);
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));

    // The screenshot is taken only when the variable is set and only on SQLite. Row 2 (entry 9) is
    // marked first so the picture shows a mark.
    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
        clickMark(2);
        window->showNormal();
        window->resize(1100, 560);
        QTest::qWait(50);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("reports-queue.png"))));
    }
}

// ADAM's entry is in the table but not the module user's, so the page opens on an empty grid.
TEST_P(PrintQueuePageTest, AnEmptyQueueTakesNoMarksAndHidesThePopup)
{
    entry(4, QStringLiteral("ADAM"), QStringLiteral("Adam's"));
    PrintQueuePage* page = open();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(page->marksEditable());
    page->PUQueuePopupPopup();
    for (QAction* a : page->PUQueuePopup->actions())
        EXPECT_FALSE(a->isVisible()) << qPrintable(a->text());
    // Commands on an empty grid do nothing and ask nothing.
    page->SBQueueDeleteAll->click();
    page->SBQueuePrintAll->click();
    page->SBQueueMove->click();
    page->SBQueueView->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(owned(QStringLiteral("ADAM")), QList<int>{4});
}

TEST_P(PrintQueuePageTest, DeletesMarkedOneAndAllEntries)
{
    // Entry 4 is ADAM's and already marked. It must survive both Delete Marked and Delete All,
    // together with its table.
    for (int n : {1, 2, 3, 5})
        entry(n, kModuleUser, QStringLiteral("Report %1").arg(n));
    entry(4, QStringLiteral("ADAM"), QStringLiteral("Adam's"), true);
    for (int n : {1, 2, 3, 4, 5})
        table(n);
    PrintQueuePage* page = open();

    // Rows, none marked.
    page->SBQueueDeleteMarked->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("There are no entries to delete.")});
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Information);
    EXPECT_EQ(listed(), (QList<int>{1, 2, 3, 5}));

    // The grid holds 1, 2, 3 and 5, so row 1 is entry 2.
    clickMark(1);   // entry 2
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    page->SBQueueDeleteMarked->click();
    // The count is 1 even though ADAM's entry 4 is marked too, because only the listed entries are
    // counted. Deleting an entry also drops its table.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete ALL MARKED queue entries.  Are You Sure? (1 entries would be deleted.)")});
    EXPECT_EQ(listed(), (QList<int>{1, 3, 5}));
    EXPECT_FALSE(tableExists(2));

    // The button asks; No keeps the entry.
    page->DBGADOQyQueue->setCurrentRow(1);   // entry 3
    msgs.clear();
    msgs.answer(MsgAnswer::No);
    page->SBQueueDelete->click();
    // The question quotes the entry's title with a period inside the quotes and offers Yes, No and
    // Cancel. Answering No leaves the list unchanged.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Deleting report \"Report 3.\"  Are You Sure?")});
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(listed(), (QList<int>{1, 3, 5}));
    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    page->SBQueueDelete->click();
    EXPECT_EQ(listed(), (QList<int>{1, 5}));
    EXPECT_FALSE(tableExists(3));
    EXPECT_EQ(page->DBGADOQyQueue->currentValue(QStringLiteral("Queue_FileNo")).toInt(), 5);   // the next row

    // The pop-up item deletes without asking.
    msgs.clear();
    page->DeleteEntry1->trigger();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(listed(), QList<int>{1});
    EXPECT_FALSE(tableExists(5));

    // One Yes answers the single Delete All question. Its count is 1, the only entry still listed.
    msgs.answer(MsgAnswer::Yes);
    page->SBQueueDeleteAll->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete ALL queue entries.  Are You Sure? (1 entries would be deleted.)")});
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(page->marksEditable());
    EXPECT_FALSE(tableExists(1));
    // Another user's marked entry stays with its table.
    EXPECT_EQ(owned(QStringLiteral("ADAM")), QList<int>{4});
    EXPECT_TRUE(tableExists(4));
}

TEST_P(PrintQueuePageTest, MoveAllMovesOnlyTheModuleUsersEntriesToAUserOfTheList)
{
    entry(1, kModuleUser, QStringLiteral("One"));
    entry(2, kModuleUser, QStringLiteral("Two"));
    entry(3, QStringLiteral("EVE"), QStringLiteral("Eve's"));
    PrintQueuePage* page = open();

    // Cancel in the question moves nothing.
    msgs.answer(MsgAnswer::Cancel);
    page->SBQueueMove->click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, QStringLiteral("If you wish to move ALL print queue entries, select the \"ALL\" button. "
                                                 "Otherwise, press \"Ok\" to move just this one entry."));
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::OkCancelAll);
    EXPECT_EQ(listed(), (QList<int>{1, 2}));

    QStringList offered;
    QString caption;
    QStringList columnTitles;
    // Must be called before the click. The click blocks in the users dialog's modal loop, and the
    // zero-delay timer fires inside that loop, where the dialog is the active modal widget. The
    // callback records the caption, column titles and offered ids. An empty user cancels the
    // dialog; otherwise the named user is located and accepted.
    const auto pick = [&](const QString& user) {
        // The user is captured by value because pick returns before the timer fires. The other
        // captures refer to test locals that live past the click.
        QTimer::singleShot(0, [&, user] {
            auto* dialog = qobject_cast<ui::LookupDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), QStringLiteral("SDUsers"));
            caption = dialog->windowTitle();
            const ui::RowsModel* users = dialog->grid()->rowsModel();
            offered.clear();
            columnTitles.clear();
            for (int r = 0; r < users->size(); ++r)
                offered << users->text(r, u"User_ID");
            for (const auto& c : users->columns())
                columnTitles << c.title;
            if (user.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->locateKey(user);
            dialog->accept();
        });
    };

    // No pick moves nothing.
    msgs.clear();
    msgs.answer(MsgAnswer::All);
    pick(QString());
    page->SBQueueMove->click();
    EXPECT_EQ(caption, QStringLiteral("Halvern Users"));
    EXPECT_EQ(columnTitles, (QStringList{"I. D.", "Name"}));
    EXPECT_EQ(offered, (QStringList{"ADAM", "EVE"}));   // no "$SYS", "$NOUSERID", "$a", "$Zed"
    EXPECT_EQ(listed(), (QList<int>{1, 2}));

    // "All" with ADAM chosen moves both module-user entries, so the page's list empties while EVE
    // keeps entry 3.
    msgs.answer(MsgAnswer::All);
    pick(QStringLiteral("ADAM"));
    page->SBQueueMove->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(owned(QStringLiteral("ADAM")), (QList<int>{1, 2}));
    EXPECT_EQ(owned(QStringLiteral("EVE")), QList<int>{3});
    EXPECT_TRUE(owned(kModuleUser).isEmpty());

    // As ADAM, OK moves the current entry alone.
    rec.UserID = QStringLiteral("ADAM");
    page = open();
    EXPECT_EQ(listed(), (QList<int>{1, 2}));
    page->DBGADOQyQueue->setCurrentRow(1);
    msgs.answer(MsgAnswer::Ok);
    pick(QStringLiteral("EVE"));
    page->SBQueueMove->click();
    EXPECT_EQ(offered, (QStringList{"ADAM", "EVE"}));
    EXPECT_EQ(listed(), QList<int>{1});
    // With "Ok", only the current row (entry 2) goes to EVE, next to her entry 3. ADAM keeps entry
    // 1.
    EXPECT_EQ(owned(QStringLiteral("EVE")), (QList<int>{2, 3}));

    // A move the database refuses: "Move failed.", the entry stays.
    hvtest::injectFailure(conn(), QStringLiteral("no_move"), QStringLiteral("UPDATE"), QStringLiteral("Queue"));
    msgs.clear();
    msgs.answer(MsgAnswer::Ok);
    pick(QStringLiteral("EVE"));
    page->SBQueueMove->click();
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[1].text, QStringLiteral("Move failed."));
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
    EXPECT_EQ(listed(), QList<int>{1});
}

TEST_P(PrintQueuePageTest, ViewsAnEntryThroughTheReportRunnerAndKeepsItsTable)
{
    entry(5, kModuleUser, QStringLiteral("March carriers"));
    table(5);
    entry(6, kModuleUser, QStringLiteral("Gone table"));
    PrintQueuePage* page = open();

    int pages = 0;
    QString previewTitle;
    // The timer fires inside the preview's modal loop. It records the page count and window title
    // and closes the preview with its own close button, so the double click below returns.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        pages = dlg->pageCount();
        previewTitle = dlg->windowTitle();
        dlg->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
    page->DBGADOQyQueue->rowActivated(0);   // a double click views the entry
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(previewTitle.contains(QStringLiteral("March carriers"))) << qPrintable(previewTitle);
    QStringList texts;
    // The rendered document stays on the page's report component after the preview closes, so its
    // first page can be searched for the bill texts.
    for (const auto& item : page->reportComponent().document.pages.at(0).items)
        texts << item.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("BOL5-1")) && texts.contains(QStringLiteral("BOL5-2"))) << qPrintable(texts.join(u'|'));
    EXPECT_TRUE(texts.contains(QStringLiteral("Consignee 2")));
    // Viewing never drops the table nor the entry.
    EXPECT_TRUE(tableExists(5));
    EXPECT_EQ(listed(), (QList<int>{5, 6}));

    // An entry whose table is gone: the runner's error is shown.
    page->DBGADOQyQueue->setCurrentRow(1);
    page->ViewPrintEntry1->trigger();
    ASSERT_EQ(msgs.shown.size(), 1u);
    // Entry 6 has no table. The runner's error is shown once, and neither entry is removed.
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_FALSE(msgs.shown[0].text.isEmpty());
    EXPECT_EQ(listed(), (QList<int>{5, 6}));
}

TEST_P(PrintQueuePageTest, PrintMarkedGoesOnPastAMissingTableAndListsItAtTheEnd)
{
    entry(1, kModuleUser, QStringLiteral("No table"), true);
    entry(2, kModuleUser, QStringLiteral("Printed"), true);
    table(2);
    entry(3, kModuleUser, QStringLiteral("Not marked"));
    table(3);
    PrintQueuePage* page = open();
    const QString printed = folder.filePath(QStringLiteral("printed.pdf"));
    // Printing is sent to this PDF file, so the printed text can be read back below.
    page->reportComponent().print.outputFile = printed;

    bool printedBeforeTheList = false;
    // Records, at the moment the error list appears, whether the PDF already exists. This proves
    // the list is shown after printing and not before it.
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown& s) {
        if (s.kind == MsgKind::Error)
            printedBeforeTheList = QFile::exists(printed);
    };
    msgs.answer(MsgAnswer::Yes);
    page->SBQueuePrintMarked->click();
    ASSERT_EQ(msgs.shown.size(), 2u) << qPrintable(msgs.texts().join(u'|'));
    // Entries 1 and 2 are marked and 3 is not, so two would be printed.
    EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Print ALL MARKED queue entries.  Are You Sure? (2 entries would be printed.)"));
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
    const QString failures = msgs.shown[1].text;
    // Only entry 1 failed, and its line names its missing table. Entry 2 printed, so no line
    // starts with "2: ".
    EXPECT_TRUE(failures.startsWith(QStringLiteral("These queue entries were not printed:\n1: "))) << qPrintable(failures);
    EXPECT_TRUE(failures.contains(QStringLiteral("PrintQ1"))) << qPrintable(failures);
    EXPECT_FALSE(failures.contains(QStringLiteral("\n2: "))) << qPrintable(failures);
    EXPECT_TRUE(printedBeforeTheList);
    const QString text = hvtest::pdfText(printed, false);
    EXPECT_TRUE(text.contains(QStringLiteral("BOL2-1")) && text.contains(QStringLiteral("BOL2-2"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("BOL3-1")));
    // Printing keeps every entry and table.
    EXPECT_EQ(listed(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(tableExists(2));
    // The window's message panel is no longer busy once the run ends.
    EXPECT_FALSE(window->messagePanel()->isBusy());

    // Print All: the unmarked entry too; nothing fails once each has its table.
    table(1);
    QFile::remove(printed);
    msgs.clear();
    msgs.onShow = nullptr;
    msgs.answer(MsgAnswer::Yes);
    page->SBQueuePrintAll->click();
    // Print All also counts unmarked entry 3, so three entries are printed and its bills appear in
    // the new PDF.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Print ALL queue entries.  Are You Sure? (3 entries would be printed.)")});
    EXPECT_TRUE(hvtest::pdfText(printed, false).contains(QStringLiteral("BOL3-1")));

    // Nothing marked.
    page->SBQueueUnmarkALl->click();
    msgs.clear();
    page->SBQueuePrintMarked->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("There are no entries to print.")});
}

TEST_P(PrintQueuePageTest, ExportRemembersTheEntrysDatesAndReturnsToTheQueue)
{
    entry(6, kModuleUser, QStringLiteral("March carriers"), false, QStringLiteral("CarrierReport"));
    table(6);
    // The window's own range is another month: the export takes the entry's dates.
    PrintQueuePage* page = open();
    auto* book = window->findChild<QTabWidget*>(QStringLiteral("NBook"));
    QString panelTitle;
    QWidget* pageDuringExport = nullptr;
    // Counts the progress texts the export reports. The first function below is called when a
    // panel is needed: it records the title and the tab shown at that moment and returns this
    // counter. The second is called when the panel is hidden.
    struct Counting : ExportProgress {
        int texts = 0;
        void showText(const QString&) override { ++texts; }
    } progress;
    bool hidden = false;
    page->setProgressPanel({[&](const QString& title) -> ExportProgress* {
                                panelTitle = title;
                                pageDuringExport = book->currentWidget();
                                return &progress;
                            },
                            [&] { hidden = true; }});
    QTemporaryDir out;
    // The chosen name ends in ".csv", but the file is written as "march.CSV", which is the name
    // checked below.
    msgs.chooseFileAnswer(QDir(out.path()).filePath(QStringLiteral("march.csv")), ExportFilterOf(ExportFileType::Csv));
    page->SBQueueExport->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_EQ(panelTitle, QStringLiteral("Data Export"));
    ASSERT_NE(pageDuringExport, nullptr);
    // During the export the window shows its PgReports tab. Afterwards it is back on the queue
    // page.
    EXPECT_EQ(pageDuringExport->objectName(), QStringLiteral("PgReports"));
    EXPECT_TRUE(hidden);
    EXPECT_GT(progress.texts, 0);
    EXPECT_EQ(book->currentWidget(), page);

    QFile csv(QDir(out.path()).filePath(QStringLiteral("march.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("1,BOL6-1,Consignee 1")) << lines[1].constData();
    // The export leaves a Path row for "$SYS" under the entry's link "CarrierReport". It holds the
    // upper-cased file name and the entry's own start and end dates, not the window's range. The
    // entry itself stays in the queue.
    const auto path = PathRowExists(conn(), QStringLiteral("$SYS"), QStringLiteral("CarrierReport"));
    ASSERT_TRUE(path.ok && path.value.has_value());
    EXPECT_EQ(path.value->fileName, QStringLiteral("march.CSV"));
    EXPECT_EQ(path.value->rptStartDate, QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    EXPECT_EQ(path.value->rptEndDate, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));
    EXPECT_EQ(owned(kModuleUser), QList<int>{6});

    // The pop-up's export, without a panel, shows its progress in the window's message panel.
    page->setProgressPanel({});
    msgs.chooseFileAnswer(QDir(out.path()).filePath(QStringLiteral("again.csv")), ExportFilterOf(ExportFileType::Csv));
    page->ExportEntry1->trigger();
    // Without a panel the export still writes its file, here "again.CSV", and the message panel
    // ends not busy.
    EXPECT_TRUE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("again.CSV"))));
    EXPECT_FALSE(window->messagePanel()->isBusy());
    EXPECT_EQ(book->currentWidget(), page);
}

TEST_P(PrintQueuePageTest, TheWindowsReportsPanelShowsAQueueExportAndHeadersKeepTheirSpelling)
{
    entry(7, kModuleUser, QStringLiteral("Carriers"), false, QStringLiteral("CarrierReport"));
    table(7);
    // The catalogue row of the bill number, which spells the column.
    for (const auto& c : hvtest::minimumCatalogueRows())
        if (c.QyCtl_QName == u"LadingBOLNo")
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO QueryControl (QyCtl_FName, QyCtl_FType, QyCtl_TName, QyCtl_HName0, "
                                                   "QyCtl_QName, QyCtl_Spcl, QyCtl_Show) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                    {c.QyCtl_FName, c.QyCtl_FType, c.QyCtl_TName, c.QyCtl_HName0, c.QyCtl_QName, 0, 1}))
                << qPrintable(conn().lastError());
    PrintQueuePage* page = open();
    auto* panel = window->findChild<QFrame*>(QStringLiteral("PnlReportProgress"));
    auto* title = window->findChild<QLabel*>(QStringLiteral("LblReportTitle"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(title, nullptr);
    bool shownDuringExport = false;
    msgs.onShow = [&](const hvtest::ScriptedMessages::Shown&) {};
    QTemporaryDir out;
    msgs.chooseFileAnswer(QDir(out.path()).filePath(QStringLiteral("carriers.csv")), ExportFilterOf(ExportFileType::Csv));
    // The window's own panel takes the export: seen from inside the run, through the meter.
    auto* meter = window->findChild<QProgressBar*>(QStringLiteral("MtrReportProgress"));
    ASSERT_NE(meter, nullptr);
    // The meter changes value only while the export runs, so checking the panel's visibility here
    // shows it was visible mid-run. The checks after the click show it hidden again.
    QObject::connect(meter, &QProgressBar::valueChanged, window.get(), [&] { shownDuringExport = shownDuringExport || panel->isVisible(); });
    page->SBQueueExport->click();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    EXPECT_TRUE(shownDuringExport);
    EXPECT_EQ(title->text(), QStringLiteral("Data Export"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(window->running());

    // The header keeps the catalogue's spelling on both backends.
    QFile csv(QDir(out.path()).filePath(QStringLiteral("carriers.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray header = csv.readLine();
    // The row counter RCtr comes first, then LadingBOLNo spelled as in QyCtl_QName.
    EXPECT_TRUE(header.startsWith("RCtr,LadingBOLNo,")) << header.constData();
}

// Runs every test of this fixture on each database backend.
HV_BOTH_BACKENDS(PrintQueuePageTest);

} // namespace
