// The grid: grouped titles and their clicks, the highlighted sort column, the current row kept
// by key over a reload, row colours, typed values read from a result set, and a large load.
#include "DataGrid.h"
#include "TestSupport.h"
#include "db/Rows.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using hv::ui::ColumnKind;
using hv::ui::DataGrid;
using hv::ui::GridColumn;

namespace {

// The bill list's layout, shortened.
QList<GridColumn> billColumns()
{
    // Each entry gives key, title, group title, group key, width and kind; Origin's columns share
    // the explicit group key OrName, Consignee's have none and fall back to their group title.
    return {
        {"LaNo", "Lading Number", {}, {}, 14},
        {"LaDate", "Date", {}, {}, 11, ColumnKind::Date},
        {"OrName", "Name", "Origin", "OrName", 14},
        {"LaOrNo", "Number", "Origin", "OrName", 8},
        {"CoName", "Name", "Consignee", {}, 14},
        {"CoCity", "City", "Consignee", {}, 10},
        {"LaCoNo", "Number", "Consignee", {}, 8},
        {"LaHistory", "Moved to History", {}, {}, 9, ColumnKind::Flag},
    };
}

std::vector<QVariantList> billRows(const QStringList& numbers)
{
    std::vector<QVariantList> rows;
    for (const QString& n : numbers)
        rows.push_back({n, QDate(2024, 3, 1), "Main Plant", "O1", "Cons " + n, "Austin", "C-" + n, n.endsWith('H')});
    return rows;
}

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setObjectName("DBGLadLU");
        grid.setColumns(billColumns());
        // LaNo's value identifies a row for locateKey, currentKey and reloads.
        grid.setKeyColumn("LaNo");
        grid.setRows(billRows({"B1", "B2", "B3H", "B4", "B5"}));
        grid.resize(1000, 260);
        grid.show();
        // Waits until the grid is on screen so that title geometry, clicks and grabs use a
        // laid-out widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    // Maps a column key to the model's column index.
    int col(const char* key) const { return grid.rowsModel()->columnOf(QString::fromLatin1(key)); }

    DataGrid grid;
};

TEST_F(DataGridTest, ClicksOnTitlesAndGroupTitlesReportTheirKeys)
{
    struct Case {
        const char* column;
        bool onBand;           // click the group band above the column's own title
        const char* titleKey;  // expected titleClicked key, or nullptr
        const char* groupKey;  // expected groupTitleClicked key, or nullptr
    };
    const Case cases[] = {
        {"CoCity", false, "CoCity", nullptr},
        {"CoCity", true, nullptr, "Consignee"},    // group key defaults to the group title
        {"LaCoNo", true, nullptr, "Consignee"},
        {"LaOrNo", true, nullptr, "OrName"},       // an explicit group key
        {"OrName", false, "OrName", nullptr},
        {"LaNo", false, "LaNo", nullptr},
        {"LaNo", true, "LaNo", nullptr},           // no group: the upper half is its own title
    };
    auto* header = grid.titleBar();
    ASSERT_TRUE(header->hasGroups());
    ASSERT_GT(header->bandHeight(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.onBand ? " band" : " title"));
        QSignalSpy titles(&grid, &DataGrid::titleClicked);
        QSignalSpy groups(&grid, &DataGrid::groupTitleClicked);
        const int logical = col(c.column);
        const QRect title = header->titleRect(logical);
        QPoint at = title.center();
        if (c.onBand) {
            // Half the band's height lands in the group band above the column's own title.
            at = QPoint(title.center().x(), header->bandHeight() / 2);
        }
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // Asserted, not expected, so at(0) below is never read from an empty spy.
        ASSERT_EQ(titles.count(), c.titleKey ? 1 : 0);
        ASSERT_EQ(groups.count(), c.groupKey ? 1 : 0);
        if (c.titleKey) {
            EXPECT_EQ(titles.at(0).at(0).toString(), QString::fromLatin1(c.titleKey));
        }
        if (c.groupKey) {
            EXPECT_EQ(groups.at(0).at(0).toString(), QString::fromLatin1(c.groupKey));
        }
    }
}

TEST_F(DataGridTest, GroupBandSpansItsColumns)
{
    auto* header = grid.titleBar();
    const QRect band = header->groupRect(col("CoName"));
    EXPECT_EQ(band, header->groupRect(col("LaCoNo")));
    EXPECT_EQ(band.left(), header->sectionViewportPosition(col("CoName")));
    // CoName, CoCity and LaCoNo form the Consignee group, so its band is as wide as those three
    // columns together.
    EXPECT_EQ(band.width(), grid.columnWidth(col("CoName")) + grid.columnWidth(col("CoCity")) + grid.columnWidth(col("LaCoNo")));
    // LaNo belongs to no group, so it has no band rectangle.
    EXPECT_TRUE(header->groupRect(col("LaNo")).isNull());
    // Two title lines: the band and the titles below it.
    EXPECT_GE(header->height(), 2 * header->fontMetrics().height());
}

TEST_F(DataGridTest, SortColumnTitleIsHighlighted)
{
    grid.setSortColumn("coname");   // keys compare without regard to case
    auto* header = grid.titleBar();
    for (int i = 0; i < grid.rowsModel()->columnCount(); ++i)
        EXPECT_EQ(header->isSortSection(i), i == col("CoName")) << i;
    EXPECT_TRUE(grid.isTitleHighlighted("CoName"));
    EXPECT_FALSE(grid.isTitleHighlighted("CoCity"));

    // The painted title carries the sort colour; a neighbour keeps the plain one.
    const QImage image = header->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto pixel = [&](int logical) {
        const QPoint p = header->titleRect(logical).topLeft() + QPoint(3, 3);
        // Logical coordinates are scaled by the device pixel ratio; the offset of 3 keeps the
        // sample inside the title, off its border.
        return image.pixelColor(QPoint(int(p.x() * ratio), int(p.y() * ratio)));
    };
    EXPECT_EQ(pixel(col("CoName")), header->sortTitleBackground());
    EXPECT_NE(pixel(col("CoCity")), header->sortTitleBackground());

    grid.setSortColumn("LaNo");
    EXPECT_FALSE(grid.isTitleHighlighted("CoName"));
    EXPECT_TRUE(grid.isTitleHighlighted("LaNo"));
}

TEST_F(DataGridTest, ReloadKeepsTheCurrentRowByKey)
{
    ASSERT_TRUE(grid.locateKey("B4"));
    grid.setCurrentColumn("CoCity");
    // B4 is the fourth of B1 to B5, so row 3.
    ASSERT_EQ(grid.currentRow(), 3);

    // Re-sorted and with new rows in front: still on B4, in the same column.
    grid.setRows(billRows({"A0", "A1", "B5", "B4", "B3H", "B2", "B1"}));
    EXPECT_EQ(grid.currentKey(), "B4");
    EXPECT_EQ(grid.currentRow(), 3);
    EXPECT_EQ(grid.currentColumnKey(), "CoCity");

    // Keys compare like the database: without regard to case.
    grid.setRows(billRows({"b1", "b4"}));
    // "b4" matches B4 and is the second row.
    EXPECT_EQ(grid.currentRow(), 1);

    // Gone: the first row.
    grid.setRows(billRows({"X1", "X2"}));
    // No key matches, so the grid falls back to the first row.
    EXPECT_EQ(grid.currentKey(), "X1");

    grid.setRows(billRows({}));
    // With no rows there is no current row and no key.
    EXPECT_EQ(grid.currentRow(), -1);
    EXPECT_EQ(grid.currentKey(), QString());
}

TEST_F(DataGridTest, RowColoursComeFromTheCallback)
{
    const QColor grey(128, 128, 128);
    grid.setRowColors([&](const hv::ui::RowsModel& m, int row) {
        hv::ui::RowColors c;
        // Rows without the flag return a default RowColors, whose background is invalid.
        if (m.value(row, u"LaHistory").toBool())
            c.background = grey;
        return c;
    });
    // Keeps the current-row highlight off rows 2 and 3, whose painted colour is checked below.
    grid.setCurrentRow(0);
    EXPECT_EQ(grid.rowColors(2).background, grey);
    EXPECT_FALSE(grid.rowColors(1).background.isValid());

    const QImage image = grid.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto pixel = [&](int row) {
        const QRect cell = grid.visualRect(grid.rowsModel()->index(row, col("LaNo")));
        // Samples near the cell's top-right corner, scaled to image pixels.
        return image.pixelColor(QPoint(int((cell.right() - 2) * ratio), int((cell.top() + 2) * ratio)));
    };
    EXPECT_EQ(pixel(2), grey);      // in history
    EXPECT_NE(pixel(3), grey);
}

TEST_F(DataGridTest, SelectedRowsWithMultiSelect)
{
    grid.setMultiSelect(true);
    grid.setCurrentRow(1);
    EXPECT_EQ(grid.selectedRows(), QList<int>({1}));
    const QRect r3 = grid.visualRect(grid.rowsModel()->index(3, 0));
    // Shift-click extends the selection from the current row 1 to row 3.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, r3.center());
    EXPECT_EQ(grid.selectedRows(), QList<int>({1, 2, 3}));
    // A plain click replaces the selection with the clicked row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r3.center());
    EXPECT_EQ(grid.selectedRows(), QList<int>({3}));
}

TEST_F(DataGridTest, ActivatingARowReportsIt)
{
    QSignalSpy activated(&grid, &DataGrid::rowActivated);
    grid.setCurrentRow(2);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
    const QRect r1 = grid.visualRect(grid.rowsModel()->index(1, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r1.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r1.center());
    // Return activates row 2; the single click only makes row 1 current, and the double click
    // activates it, so there are exactly two reports.
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(activated.at(1).at(0).toInt(), 1);
}

TEST(RowsModel, ReadsResultSetsByKeyAndShowsTypedValues)
{
    hv::ui::RowsModel model;
    model.setColumns({
        {"LaNo", "Lading Number"},
        {"LaDate", "Date", {}, {}, 0, ColumnKind::Date},
        {"LaFreightCharges", "Amount", {}, {}, 0, ColumnKind::Money, 2, true},
        {"LaShipped", "Shipped", {}, {}, 0, ColumnKind::Flag},
        {"LaNotes", "Missing"},
    });
    // Lower-case names as PostgreSQL gives them; dates and decimals as SQLite gives them.
    hv::db::Rows rows({"lano", "ladate", "lafreightcharges", "lashipped"},
                      {{"0001", "2024-03-01 00:00:00.000", "1234567.125", 1},
                       {"0002", QVariant(), QVariant(), 0}});
    model.setRows(rows);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.displayText(0, 0), "0001");
    EXPECT_EQ(model.displayText(0, 1), "03/01/2024");
    // The raw value has four decimal places: 1234567.125 × 10000 = 12345671250.
    EXPECT_EQ(model.value(0, 2).value<hv::Money>(), hv::Money::fromRaw(12345671250));
    // Two places are shown, and .125 rounds up to .13.
    EXPECT_EQ(model.displayText(0, 2), "1,234,567.13");
    EXPECT_EQ(model.data(model.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
    // LaNotes has no result column, so it shows empty.
    EXPECT_EQ(model.displayText(0, 4), "");
    EXPECT_EQ(model.displayText(1, 1), "");
    EXPECT_EQ(model.displayText(1, 2), "");
    EXPECT_EQ(model.data(model.index(1, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The money column is right-aligned.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, hv::ui::RowsModel::ColumnKeyRole).toString(), "LaFreightCharges");
}

TEST(DataGridLoad, AHundredThousandRowsLoadQuickly)
{
    QStringList columns{"LaNo", "LaDate", "OrName", "LaOrNo", "CoName", "CoCity", "LaCoNo", "LaHistory"};
    std::vector<QVariantList> data;
    data.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        data.push_back({QString::number(1000000 + i), "2024-03-01 00:00:00.000", "Main Plant", "O1",
                        QStringLiteral("Consignee %1").arg(i % 977), "Austin", "C1", i % 2});
    const hv::db::Rows rows(columns, std::move(data));

    DataGrid grid;
    grid.setColumns(billColumns());
    grid.setKeyColumn("LaNo");
    grid.resize(1000, 500);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QElapsedTimer timer;
    timer.start();
    grid.setRows(rows);
    // Moves to the last row, so the reload must find the current key at the very end.
    grid.goLast();
    QCoreApplication::processEvents();
    // The same rows again; the current row must stay on 1099999.
    grid.setRows(rows);   // a reload that keeps the current row
    QCoreApplication::processEvents();
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(grid.currentKey(), "1099999");
    EXPECT_EQ(grid.rowsModel()->rowCount(), 100000);
    // About a quarter of a second on a development machine.
    EXPECT_LT(ms, 1500) << "two loads of 100,000 rows took " << ms << " ms";
}

} // namespace
