// The query view on both backends: the sort by any of the table's columns with ties in RCtr
// order, the record count, the current row kept over a re-sort, and the export from the view.
// With HV_SCREENSHOT_DIR set the view is saved there as reports-view.png.
#include "DataGrid.h"
#include "DbTest.h"
#include "ExtractFixture.h"
#include "PathRows.h"
#include "QueryViewData.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using namespace hv::reports;

namespace {

using hvtest::columnDef;

// Each test gets all tables plus a PrintQ12 work table with five typed columns. insert adds rows
// in order, and order reads back the RCtr of each row; RCtr comes out as 1, 2, 3 and so on in
// insert order.
class QueryViewTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        def_ = hvtest::extractTableDef(QStringLiteral("PrintQ12"),
                                       {columnDef("LadingBOLNo", db::ColumnType::VarChar, 30),
                                        columnDef("ConsName", db::ColumnType::VarChar, 30),
                                        columnDef("LadingDate", db::ColumnType::DateTime),
                                        columnDef("CarrierCharges", db::ColumnType::Money),
                                        columnDef("LadingShipped", db::ColumnType::Bit)});
        // The CREATE statement comes from the current backend's dialect. A failure stops SetUp and
        // shows the connection's last error.
        ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def_, def_.name))) << qPrintable(conn().lastError());
    }

    // LadingShipped is always true, and the date and charges default to null QVariants. The ASSERT
    // inside this void helper returns only from the helper, so the test itself goes on.
    void insert(const QVariant& bol, const QVariant& name, const QVariant& date = {}, const QVariant& charges = {})
    {
        ASSERT_TRUE(conn().exec(db::Dialect::insertSql(def_, {QStringLiteral("LadingBOLNo"), QStringLiteral("ConsName"),
                                                               QStringLiteral("LadingDate"), QStringLiteral("CarrierCharges"),
                                                               QStringLiteral("LadingShipped")}),
                                {bol, name, date, charges, true}))
            << qPrintable(conn().lastError());
    }

    // Loads the view with the given sort text and returns the RCtr of each row in view order. A
    // failed load is recorded, but whatever rows came back are still returned.
    QList<qint64> order(const QString& sort)
    {
        const auto data = LoadQueryView(conn(), {def_.name, &def_}, sort);
        EXPECT_TRUE(data.ok) << qPrintable(data.detail);
        QList<qint64> l;
        for (const auto& r : data.value.rows)
            l << r.int64(u"RCtr");
        return l;
    }

    ReportRecord report()
    {
        ReportRecord r;
        r.ReportLink = QStringLiteral("Query000042");
        r.WorkTable = def_.name;
        return r;
    }

    db::TableDef def_;
};

TEST_P(QueryViewTest, TiesStayInRCtrOrderWhateverTheColumn)
{
    insert(QStringLiteral("B5"), QStringLiteral("beta"));
    insert(QStringLiteral("B4"), QStringLiteral("Alpha"));
    insert(QStringLiteral("B3"), QStringLiteral("BETA"));
    insert(QStringLiteral("B2"), QVariant());
    insert(QStringLiteral("B1"), QStringLiteral("alpha"));
    insert(QStringLiteral("B0"), QStringLiteral("beta"));
    // The names in RCtr order are beta, Alpha, BETA, NULL, alpha and beta. Sorting by ConsName
    // puts the NULL (4) first, then the alpha rows 2 and 5, then the beta rows 1, 3 and 6, with
    // ties kept in RCtr order. BOL numbers B5 down to B0 reverse the order. The shipped flag is
    // the same on every row, so it keeps RCtr order. An unknown column or extra SQL text leaves
    // plain RCtr order.
    const struct {
        const char* sort;
        QList<qint64> rows;
    } cases[] = {
        {"RCtr", {1, 2, 3, 4, 5, 6}},
        {"ConsName", {4, 2, 5, 1, 3, 6}},   // NULL first, equal names (without case) by RCtr
        {"consname", {4, 2, 5, 1, 3, 6}},
        {"LadingBOLNo", {6, 5, 4, 3, 2, 1}},
        {"LadingShipped", {1, 2, 3, 4, 5, 6}},
        {"NoSuchColumn", {1, 2, 3, 4, 5, 6}},
        {"ConsName; DROP TABLE PrintQ12", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order(QString::fromUtf8(c.sort)), c.rows) << c.sort;
    // The sort column is matched without case, and the table's own spelling is reported back.
    const auto data = LoadQueryView(conn(), {def_.name, &def_}, QStringLiteral("consname"));
    EXPECT_EQ(data.value.sortColumn, QStringLiteral("ConsName"));
}

TEST_P(QueryViewTest, ViewShowsCountSortsAndKeepsTheCurrentRow)
{
    const char* names[] = {"Smith, Inc", "Acme Freight", "Harbor Supply", "Acme Freight", "Zenith Mills", "Baltic Traders"};
    // Row i gets RCtr i+1, name names[i % 6], a March date on day 1 + i % 31 and charges of 100+i
    // plus .50.
    for (int i = 0; i < 1234; ++i)
        insert(QStringLiteral("BOL%1").arg(100000 + i), QString::fromUtf8(names[i % 6]),
               QDateTime(QDate(2011, 3, 1 + i % 31), QTime(0, 0)), QStringLiteral("%1.50").arg(100 + i));
    hvtest::ScriptedMessages msgs;
    SystemRecord rec;
    rec.UserID = QStringLiteral("CLERK");
    TFormView view(rec, report(), conn(), QStringLiteral("Bills shipped in March 2011"), &def_);
    view.show();
    QTest::qWait(20);
    ASSERT_TRUE(view.activated());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Halvern Query View"));
    EXPECT_EQ(view.PnlName->text(), QStringLiteral("Query000042"));
    EXPECT_EQ(view.EFQueryTitle->text(), QStringLiteral("Bills shipped in March 2011"));
    EXPECT_TRUE(view.EFQueryTitle->isReadOnly());
    // The count is shown with a thousands separator.
    EXPECT_EQ(view.EFCount->text(), QStringLiteral("1,234"));
    EXPECT_EQ(view.DBGADOQyView->rowsModel()->size(), 1234);
    EXPECT_EQ(view.sortColumn(), QStringLiteral("RCtr"));
    EXPECT_EQ(view.helpTopic(), 210);
    EXPECT_EQ(view.SBExport->statusTip(), QStringLiteral("Export"));
    EXPECT_EQ(view.exitCommand()->statusTip(), QStringLiteral("Close and return"));

    // The row with RCtr 8 stays current after a sort by name.
    view.DBGADOQyView->setCurrentRow(7);
    EXPECT_EQ(view.rememberedRCtr(), 8);
    view.DBGADOQyViewTitleButtonClick(QStringLiteral("ConsName"));
    EXPECT_EQ(view.sortColumn(), QStringLiteral("ConsName"));
    EXPECT_TRUE(view.DBGADOQyView->isTitleHighlighted(QStringLiteral("ConsName")));
    EXPECT_EQ(view.DBGADOQyView->currentValue(QStringLiteral("RCtr")).toLongLong(), 8);
    const auto* model = view.DBGADOQyView->rowsModel();
    // Acme Freight is at i % 6 equal to 1 or 3, that is RCtr 2, 4, 8, 10 and so on, so sorting by
    // name puts 2, 4 and 8 first, and RCtr 8 stays the current row.
    EXPECT_EQ(model->text(0, u"ConsName"), QStringLiteral("Acme Freight"));
    EXPECT_EQ(model->value(0, u"RCtr").toLongLong(), 2);
    EXPECT_EQ(model->value(1, u"RCtr").toLongLong(), 4);
    EXPECT_EQ(model->value(2, u"RCtr").toLongLong(), 8);
    EXPECT_FALSE(view.messagePanel()->isBusy());

    const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    // The screenshot is taken only on SQLite, so one image is saved per run.
    if (!dir.isEmpty() && backend() == db::Backend::SQLite) {
        view.showNormal();
        view.resize(1000, 560);
        QTest::qWait(50);
        EXPECT_TRUE(view.grab().save(QDir(dir).filePath(QStringLiteral("reports-view.png"))));
    }

    // The export writes the view's table under the user's Path row.
    QTemporaryDir out;
    // The scripted chooser answers march.csv with the CSV filter, but the file and the stored Path
    // row both read march.CSV, so the export writes the extension in upper case.
    msgs.chooseFileAnswer(QDir(out.path()).filePath(QStringLiteral("march.csv")), ExportFilterOf(ExportFileType::Csv));
    view.SBExport->trigger();
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    QFile csv(QDir(out.path()).filePath(QStringLiteral("march.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // There is one header and 1234 data lines, each ending in \r\n, so splitting on \n leaves a
    // trailing empty piece: 1236.
    EXPECT_EQ(lines.size(), 1236);
    EXPECT_EQ(lines[0], QByteArray("RCtr,LadingBOLNo,ConsName,LadingDate,CarrierCharges,LadingShipped\r"));
    // The comma in "Smith, Inc" becomes a space. Dates are written as MM/DD/YYYY, money with two
    // decimals, and a true bit as Y.
    EXPECT_EQ(lines[1], QByteArray("1,BOL100000,Smith  Inc,03/01/2011,100.50,Y\r"));
    EXPECT_EQ(PathRowExists(conn(), QStringLiteral("CLERK"), QStringLiteral("Query000042")).value->fileName, QStringLiteral("march.CSV"));
    view.close();
}

TEST_P(QueryViewTest, EmptyResultShowsZero)
{
    hvtest::ScriptedMessages msgs;
    TFormView view(SystemRecord{}, report(), conn(), QStringLiteral("Nothing"), &def_);
    view.show();
    QTest::qWait(20);
    EXPECT_EQ(view.EFCount->text(), QStringLiteral("0"));
    EXPECT_EQ(view.DBGADOQyView->rowsModel()->size(), 0);
    // The table has no rows but still six columns: the five defined ones plus RCtr.
    EXPECT_EQ(view.DBGADOQyView->rowsModel()->columns().size(), 6);
    view.close();
}

// Runs every TEST_P in this fixture once for each backend.
HV_BOTH_BACKENDS(QueryViewTest);

} // namespace
