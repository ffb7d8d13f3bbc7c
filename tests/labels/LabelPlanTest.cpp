// The label planner, the label rows and the pick-list table without a database: how many blank
// rows and labels a print writes, which reference a label carries, the quantity line's columns,
// packages per pulled quantity, and the pick-list table's create statement on both backends.
#include "TestSupport.h"

#include "PalletLabels.h"
#include "PickList.h"

#include <gtest/gtest.h>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Indexes 0, 1 and 2 each name their own template and label count. Any other index gives one label
// on the 5164 template, which keeps its 6 cells. PalletLabelStyleIndex trims its text, and text
// that is not a number gives 0.
TEST(PalletLabelStyles, EachStyleNamesItsTemplateAndItsLabels)
{
    struct Case {
        int index;
        int fixedLabels;
        int cells;
        const char* link;
    };
    const Case cases[] = {
        {0, 6, 6, "PalletLabel5164"},
        {1, 1, 1, "PalletLabel5165"},
        {2, 4, 4, "PalletLabel5168"},
        {3, 1, 6, "PalletLabel5164"},    // any other index: one label on the 5164 template
        {-1, 1, 6, "PalletLabel5164"},
    };
    for (const Case& c : cases) {
        const PalletLabelStyle s = PalletLabelStyleOf(c.index);
        EXPECT_EQ(s.fixedLabels, c.fixedLabels) << c.index;
        EXPECT_EQ(s.cellsPerSheet, c.cells) << c.index;
        EXPECT_EQ(s.reportLink, QLatin1String(c.link)) << c.index;
    }
    EXPECT_EQ(PalletLabelStyleCaptions(),
              QStringList({"Avery 5164 (6 per page)", "Avery 5165 (1 per page)", "Avery 5168 (4 per page)"}));
    EXPECT_EQ(PalletLabelStyleIndex(QStringLiteral("2")), 2);
    EXPECT_EQ(PalletLabelStyleIndex(QStringLiteral(" 1 ")), 1);
    EXPECT_EQ(PalletLabelStyleIndex(QStringLiteral("x")), 0);
}

// PALLETLABELQTY "0" prints one fixed sheet that ignores skip and units. Any other value prints
// per unit: blank rows are the clamped skip modulo the cells per sheet, and labels equal the
// clamped units.
TEST(PalletLabelPlanner, FixedSheetsIgnoreTheSkipAndPerUnitLabelsFollowTheTotal)
{
    struct Case {
        const char* qty;   // PALLETLABELQTY
        int style;
        int skip;
        qint64 units;
        bool fixed;
        int blankRows;
        int labels;
    };
    // Worked examples from the cases: skip 7 on 6 cells leaves 7 % 6 = 1 blank row. Skip 8 on 4
    // cells leaves 0. Skip 3 on the one-cell style leaves 0. Skip 5000 clamps to 999, and 999 % 6
    // = 3. Negative skip and units clamp to 0.
    const Case cases[] = {
        // One sheet: the style's number of labels, whatever the skip field and the total say.
        {"0", 0, 5, 12, true, 0, 6},
        {"0", 1, 3, 12, true, 0, 1},
        {"0", 2, 999, 0, true, 0, 4},
        {"0", 7, 2, 12, true, 0, 1},
        // One label per handling unit, the skip field's cells left empty first.
        {"1", 0, 3, 12, false, 3, 12},
        {"1", 2, 3, 12, false, 3, 12},
        {"2", 0, 0, 12, false, 0, 12},
        // A total of 0: no labels, only the skipped cells.
        {"1", 0, 0, 0, false, 0, 0},
        {"1", 0, 4, 0, false, 4, 0},
        // Whole sheets are never skipped: the count is taken modulo the cells of a sheet.
        {"1", 0, 7, 2, false, 1, 2},
        {"1", 2, 8, 2, false, 0, 2},
        {"1", 1, 3, 2, false, 0, 2},
        // Out-of-range input is clamped.
        {"1", 0, -4, -3, false, 0, 0},
        {"1", 0, 5000, 1, false, 999 % 6, 1},
    };
    for (const Case& c : cases) {
        const PalletLabelPlan p = PlanPalletLabels(QLatin1String(c.qty), c.style, c.skip, c.units);
        const auto what = QStringLiteral("qty %1 style %2 skip %3 units %4").arg(QLatin1String(c.qty)).arg(c.style).arg(c.skip).arg(c.units);
        EXPECT_EQ(p.fixed, c.fixed) << qPrintable(what);
        EXPECT_EQ(p.blankRows, c.blankRows) << qPrintable(what);
        EXPECT_EQ(p.labels, c.labels) << qPrintable(what);
    }
}

// The bill's six values are read by the tests below as BOLOrNo ("OR01"), the shipper reference
// ("SID-1"), BOLCoNo ("NW001") and the customer ID ("CID-9"). The origin has no second address
// line, and the bill has 12 handling units.
PalletLabelBill bill(bool printCarrier)
{
    PalletLabelBill b;
    b.values = {QStringLiteral("00614141000000177"), QStringLiteral("OR01"), QStringLiteral("SID-1"),
                QStringLiteral("NW001"), QStringLiteral("CID-9"), QStringLiteral("GPMF01")};
    b.origin = BolAddress{QStringLiteral("Halvern Works"), QStringLiteral("1 Mill Rd"), {}, QStringLiteral("Duluth"),
                          QStringLiteral("MN"), QStringLiteral("55802"), {}};
    b.consignee = BolAddress{QStringLiteral("Acme Supply"), QStringLiteral("9 Dock St"), QStringLiteral("Unit 4"),
                             QStringLiteral("Omaha"), QStringLiteral("NE"), QStringLiteral("68102"), QStringLiteral("402-555-0101")};
    b.carrierName = QStringLiteral("Rapid Rail");
    b.handlingUnits = 12;
    b.printCarrier = printCarrier;
    return b;
}

// Per unit with skip 3 gives 3 blank rows and 12 labels, 15 rows in all. Label i sits at row i +
// 2, so the first label is at index 3.
TEST(PalletLabelRows, PerUnitLabelsAreNumberedAfterTheBlankRowsAndAlwaysKnowTheirTotal)
{
    for (bool printCarrier : {true, false}) {
        const auto rows = BuildPalletLabelRows(bill(printCarrier), PlanPalletLabels(QStringLiteral("1"), 0, 3, 12),
                                               QStringLiteral("0"));
        ASSERT_EQ(rows.size(), 15u);
        for (int i = 0; i < 3; ++i) {
            // A blank row: an empty copyright and nothing else.
            const BolRow& r = rows[static_cast<size_t>(i)];
            for (const QString& c : BolRow::columns()) {
                if (c == u"BOLCopyright") {
                    EXPECT_TRUE(r.value(c).isValid() && r.value(c).toString().isEmpty());
                } else {
                    EXPECT_TRUE(r.value(c).isNull()) << qPrintable(c);
                }
            }
        }
        for (int i = 1; i <= 12; ++i) {
            const BolRow& r = rows[static_cast<size_t>(i + 2)];
            // BOLLaPrepaid holds the label number 1..12 and BOLCFTotHandQty holds the total.
            // BOLShFOB is 0 on per-unit rows, while the fixed sheet below has 1.
            EXPECT_EQ(r.value(u"BOLLaPrepaid").toInt(), i);
            EXPECT_EQ(r.value(u"BOLShFOB").toInt(), 0);
            EXPECT_EQ(r.value(u"BOLCFTotHandQty").toInt(), 12) << "the \"of N\" total is the number of labels";
            EXPECT_EQ(r.value(u"BOLCaName").toString(), printCarrier ? QStringLiteral("Rapid Rail") : QString());
            EXPECT_EQ(r.value(u"BOLToName").toString(), QStringLiteral("Acme Supply"));
            EXPECT_EQ(r.value(u"BOLShName").toString(), QStringLiteral("Halvern Works"));
            // The origin's empty second address line is written as null rather than as an empty
            // string.
            EXPECT_TRUE(r.value(u"BOLShAddr2").isNull());
            EXPECT_EQ(r.value(u"BOLToCID").toString(), QStringLiteral("CID-9"));
            EXPECT_EQ(r.value(u"BOLOrNo").toString(), QStringLiteral("OR01"));
            EXPECT_EQ(r.value(u"BOLCoNo").toString(), QStringLiteral("NW001"));
            EXPECT_TRUE(r.value(u"BOLLaNo").isNull());
            EXPECT_TRUE(r.value(u"BOLCopyright").isNull());
        }
    }
}

// Style 2 as a fixed sheet gives 4 rows numbered up to 4. The carrier name and the handling-unit
// total are filled only when printCarrier is set, and are null otherwise.
TEST(PalletLabelRows, FixedSheetsPrintTheCarrierTotalOnlyWhenTheDefaultsSaySo)
{
    auto rows = BuildPalletLabelRows(bill(true), PlanPalletLabels(QStringLiteral("0"), 2, 3, 12), QStringLiteral("0"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].value(u"BOLShFOB").toInt(), 1);
    EXPECT_EQ(rows[3].value(u"BOLLaPrepaid").toInt(), 4);
    EXPECT_EQ(rows[3].value(u"BOLCFTotHandQty").toInt(), 12);
    EXPECT_EQ(rows[3].value(u"BOLCaName").toString(), QStringLiteral("Rapid Rail"));

    rows = BuildPalletLabelRows(bill(false), PlanPalletLabels(QStringLiteral("0"), 2, 3, 12), QStringLiteral("0"));
    EXPECT_TRUE(rows[0].value(u"BOLCFTotHandQty").isNull());
    EXPECT_TRUE(rows[0].value(u"BOLCaName").isNull());

    // Parties the bill does not name print nothing, even when a stale address is at hand.
    PalletLabelBill b = bill(true);
    // With orNo and caNo cleared, the origin name and carrier name are null even though the origin
    // address and carrier name are still filled in the bill.
    b.values.orNo.clear();
    b.values.caNo.clear();
    rows = BuildPalletLabelRows(b, PlanPalletLabels(QStringLiteral("0"), 1, 0, 12), QStringLiteral("0"));
    EXPECT_TRUE(rows[0].value(u"BOLShName").isNull());
    EXPECT_TRUE(rows[0].value(u"BOLCaName").isNull());
}

TEST(PalletLabelRows, ThePalletLabelOrderChoosesTheReference)
{
    struct Case {
        const char* order;
        const char* reference;
    };
    // The order text is trimmed. "0" picks the shipper reference, while "1" and "2" both pick the
    // customer ID.
    const Case cases[] = {{"0", "SID-1"}, {"1", "CID-9"}, {"2", "CID-9"}, {" 0", "SID-1"}};
    for (const Case& c : cases) {
        const auto rows = BuildPalletLabelRows(bill(true), PlanPalletLabels(QStringLiteral("0"), 1, 0, 12), QLatin1String(c.order));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value(u"BOLShSID").toString(), QLatin1String(c.reference)) << c.order;
    }
}

TEST(PickListRows, PullsArePackedIntoWholePackages)
{
    struct Case {
        qint64 qty, pkgs;
        std::optional<qint64> perPackage;
    };
    // Per-package quantities round up: 10 over 4 packages is 2.5, giving 3. 1 over 4 gives 1. Zero
    // packages or a quantity of 0 or less gives no value. 2147483647 over 2 gives 1073741824 with
    // no overflow.
    const Case cases[] = {{10, 4, 3}, {8, 4, 2}, {1, 4, 1}, {12, 1, 12}, {10, 0, std::nullopt}, {0, 4, std::nullopt},
                          {-2, 4, std::nullopt}, {2147483647, 2, 1073741824}};
    for (const Case& c : cases)
        EXPECT_EQ(QtyPerPackage(c.qty, c.pkgs), c.perPackage) << c.qty << "/" << c.pkgs;
}

TEST(PickListTable, IsDescribedOnceAndRenderedByEachDialect)
{
    // The table has 43 columns starting with the identity key RCtr. PickListRow lists 42.
    const db::TableDef& t = PickListTableDef();
    ASSERT_EQ(t.columns.size(), 43u);
    EXPECT_EQ(t.columns.front().name, QStringLiteral("RCtr"));
    EXPECT_TRUE(t.columns.front().identity);
    EXPECT_EQ(t.key, QStringList{QStringLiteral("RCtr")});
    EXPECT_EQ(t.columns.back().name, QStringLiteral("BOLCopyright"));
    EXPECT_EQ(t.column(u"InvLDesc")->size, 100);
    EXPECT_EQ(t.column(u"CFInvNo")->type, db::ColumnType::BigInt);
    EXPECT_EQ(PickListRow::columns().size(), 42);
    for (db::Backend b : {db::Backend::SQLite, db::Backend::PostgreSQL}) {
        // Both dialects get the same definition. The table must not be temporary: the tests see it
        // through another connection while it is being filled.
        const QString sql = db::dialectFor(b).createTableSql(t, QStringLiteral("WorkRpt06142024101500123"));
        EXPECT_TRUE(sql.contains(QStringLiteral("WorkRpt06142024101500123"))) << qPrintable(sql);
        EXPECT_FALSE(sql.contains(QStringLiteral("TEMP"), Qt::CaseInsensitive)) << qPrintable(sql);
        for (const db::ColumnDef& c : t.columns)
            EXPECT_TRUE(sql.contains(c.name)) << qPrintable(c.name);
    }
}

} // namespace
