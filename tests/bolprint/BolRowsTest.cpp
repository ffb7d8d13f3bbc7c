/*
 * Checks PlanBolPages and BuildBolPageRows. PlanBolPages spreads a bill's customer order lines and
 * carrier lines over a main page and as many supplementary pages as needed. BuildBolPageRows turns
 * one page of that plan into rows read by column name. Most row tests build a bill with
 * sampleBill, change one field, and read single columns of page 1 through page1 and v. The plan
 * must come from the same bill's print style and line counts before any page is built, because
 * line positions and page sums are taken from it. The bar code tests either make the images with
 * MakeBolBarcodes or pass prepared bytes, and read the blank picture from a folder.
 */
#include "Product.h"
#include "TextRoutines.h"
// The page plan and the row builder of the BOL pages, without a database.
#include "BolPrint.h"
#include "TestSupport.h"

#include "Barcode.h"
#include "BillNumbering.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hv;
using namespace hv::mainprog;

namespace {

// One parameter row: the inputs style, ci and cf, then the expected first-page rows, later-page
// rows, total rows, page count, and the row offsets after which the customer and carrier lines
// start; an offset of 0 means that list starts on row 1.
struct PlanCase {
    int style, ci, cf;
    int first, later, total, pages, ciOffset, cfOffset;
};

// Value-parameterised fixture with no setup of its own; each PlanCase is one test.
class BolPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(BolPlan, SplitsTheListsIntoPages)
{
    const PlanCase c = GetParam();
    const BolPagePlan p = PlanBolPages(c.style, c.ci, c.cf);
    EXPECT_EQ(p.firstRows, c.first);
    EXPECT_EQ(p.laterRows, c.later);
    EXPECT_EQ(p.totalRows, c.total);
    EXPECT_EQ(p.pageCount(), c.pages);
    EXPECT_EQ(p.ciOffset, c.ciOffset);
    EXPECT_EQ(p.cfOffset, c.cfOffset);
    // The "see attached" marks are wanted exactly when a list has been moved off page 1, that is
    // when its offset is positive.
    EXPECT_EQ(p.ciMarks(), c.ciOffset > 0);
    EXPECT_EQ(p.cfMarks(), c.cfOffset > 0);
    // Every line lands on exactly one row, in order, and the pages cover the rows.
    int rows = 0;
    for (int page = 1; page <= p.pageCount(); ++page) {
        // Each page must begin on the row after the last row of the page before: with 5 and 21
        // rows, page 2 starts at row 6 and page 3 at row 27.
        EXPECT_EQ(p.firstRowOfPage(page), rows + 1);
        rows += p.rowsOnPage(page);
    }
    EXPECT_EQ(rows, p.totalRows);
    int ciSeen = 0, cfSeen = 0;
    for (int r = 1; r <= p.totalRows; ++r) {
        // ciLineOfRow and cfLineOfRow give a negative value for a row with no line. Where they
        // give an index, it must be the next zero-based line, so no line is skipped or placed
        // twice.
        if (const int i = p.ciLineOfRow(r); i >= 0) {
            EXPECT_EQ(i, ciSeen++) << "row " << r;
        }
        if (const int i = p.cfLineOfRow(r); i >= 0) {
            EXPECT_EQ(i, cfSeen++) << "row " << r;
        }
        // With 5 first-page rows and 21 later rows, row 26 gives 2 + 20 / 21 = page 2, and row 27
        // gives 2 + 21 / 21 = page 3.
        EXPECT_EQ(p.pageOfRow(r), r <= p.firstRows ? 1 : 2 + (r - p.firstRows - 1) / p.laterRows);
    }
    // Style 1 places no customer line on any row, however many the bill holds, while every carrier
    // line is placed.
    EXPECT_EQ(ciSeen, c.style == 1 ? 0 : c.ci);
    EXPECT_EQ(cfSeen, c.cf);
}

// Style 0, and any style other than 1, gives 5 rows on page 1 and 21 on each later page; style 1
// gives 13 and 46. A list that does not fit page 1 starts after it, and the total is rounded up to
// whole later pages. For example, 1000 carrier lines need 1005 rows, giving 5 + 21 * 48 = 1013
// rows on 49 pages. In style 1, 59 carrier lines need 72 rows, giving 13 + 46 * 2 = 105.
INSTANTIATE_TEST_SUITE_P(
    Cases, BolPlan,
    ::testing::Values(
        // style, customer lines, carrier lines -> F, L, R, pages, customer offset, carrier offset
        PlanCase{0, 0, 0, 5, 21, 5, 1, 0, 0},        // no lines: one page of blank rows
        PlanCase{0, 3, 2, 5, 21, 5, 1, 0, 0},
        PlanCase{0, 5, 5, 5, 21, 5, 1, 0, 0},        // exactly five stay on page 1
        PlanCase{0, 6, 0, 5, 21, 26, 2, 5, 0},       // six move to page 2
        PlanCase{0, 7, 4, 5, 21, 26, 2, 5, 0},
        PlanCase{0, 0, 21, 5, 21, 26, 2, 0, 5},
        PlanCase{0, 0, 22, 5, 21, 47, 3, 0, 5},
        PlanCase{0, 0, 30, 5, 21, 47, 3, 0, 5},      // offset 5, needed 35, rounded to 47
        PlanCase{0, 6, 30, 5, 21, 47, 3, 5, 5},
        PlanCase{0, 60, 2, 5, 21, 68, 4, 5, 0},      // the customer list is the longer one
        PlanCase{0, 0, 1000, 5, 21, 1013, 49, 0, 5},
        PlanCase{1, 40, 13, 13, 46, 13, 1, 0, 0},    // no customer section: its lines do not count
        PlanCase{1, 0, 14, 13, 46, 59, 2, 0, 13},
        PlanCase{1, 0, 59, 13, 46, 105, 3, 0, 13},
        PlanCase{2, 6, 0, 5, 21, 26, 2, 5, 0}));     // any other style prints like "Normal"

TEST(BolPages, CaptionsAndTemplates)
{
    // Page 1 is captioned as the main page and every later page as supplementary, with the page
    // number in brackets.
    EXPECT_EQ(BolPageCaption(1), QStringLiteral("BOL Main Page (1)"));
    EXPECT_EQ(BolPageCaption(3), QStringLiteral("BOL Supplementary Page (3)"));
    // The template name depends on the style (style 1 drops the customer section) and on whether
    // the page is page 1 or a later one.
    EXPECT_EQ(BolPageReport(0, 1), QStringLiteral("BOLBoth"));
    EXPECT_EQ(BolPageReport(0, 2), QStringLiteral("BOLSupp"));
    EXPECT_EQ(BolPageReport(1, 1), QStringLiteral("BOLNoCust"));
    EXPECT_EQ(BolPageReport(1, 4), QStringLiteral("BOLSuppNoCust"));
}

TEST(BolPages, RowColumnsAreTheWorkTableWithoutItsKey)
{
    const QStringList& cols = BolRow::columns();
    // The row holds a fixed list of 85 columns, starting with the page number and ending with the
    // third NMFC message, and never the bill number column.
    ASSERT_EQ(cols.size(), 85);
    EXPECT_EQ(cols.front(), QStringLiteral("BOLPage"));
    EXPECT_EQ(cols.back(), QStringLiteral("BOLNMFCMsg3"));
    EXPECT_FALSE(cols.contains(QStringLiteral("BOLNo")));
}

// ---- Row builder -------------------------------------------------------------------------------

BolBill sampleBill(int ci = 2, int cf = 2)
{
    // Builds a bill with fixed header fields, ci customer lines and cf carrier lines whose numbers
    // grow with the line index, so a sum over any range of lines can be worked out. Customer line
    // i has i packages and weight 100 * i; carrier line i has handling quantity i, package
    // quantity 10 * i and weight 400 * i.
    BolBill b;
    // The bill number comes from the numbering routine, so the shipment bar code accepts it; the
    // bad-number case below changes only its last digit.
    b.laNo = MakeBOLNumber(7, QStringLiteral("0614141"), 100);
    b.laDate = QDateTime(QDate(2024, 6, 14), QTime(0, 0));
    b.orNo = QStringLiteral("OR01");
    b.origin = BolAddress{"Origin Name", "1 Origin St", {}, "Columbus", "OH", "43215", "(614) 555-0100"};
    b.coNo = QStringLiteral("NW001");
    b.consignee = BolAddress{"Consignee Name", "88 Harbor Road", "Suite 210", "Tacoma", "WA", "98421", "(253) 555-0142"};
    b.caNo = QStringLiteral("GPMF01");
    b.caName = QStringLiteral("Great Plains");
    b.caSCAC = QStringLiteral("GPMF");
    b.caProNo = QStringLiteral("PRO1");
    b.prepaid = 1;
    // Odd customer lines are on pallets, even ones are not; only the first carrier line carries
    // the true hazardous flag.
    for (int i = 1; i <= ci; ++i)
        b.customerLines.push_back({QStringLiteral("PO-%1").arg(i), i, 100 * i, i % 2 == 1, QStringLiteral("info %1").arg(i)});
    for (int i = 1; i <= cf; ++i)
        b.carrierLines.push_back({i, "PLT", 10 * i, "CTN", 400 * i, i == 1, QStringLiteral("desc %1").arg(i), "100-02", "70"});
    return b;
}

// Settings made from three "0" flags give the pound weight labels, the "check" spelling and the
// liability note that SettingsLabelsAndTexts compares against.
const BolSettings kSettings = BolSettingsFrom("0", "0", "0");

std::vector<BolRow> page1(const BolBill& b, const BolBarcodes& codes = {}, const BolSettings& s = kSettings)
{
    // The plan is made from the bill's own print style and line counts, so changing printStyle or
    // the lines on the bill changes the rows of page 1.
    const BolPagePlan plan = PlanBolPages(b.printStyle, int(b.customerLines.size()), int(b.carrierLines.size()));
    return BuildBolPageRows(b, s, codes, plan, 1);
}

// Reads one column of a row, with the column name given as Latin-1 text.
QVariant v(const BolRow& r, const char* column) { return r.value(QString::fromLatin1(column)); }

// Expected text of the prepaid, collect and third-party marks for one prepaid value; nullptr means
// that column must be NULL.
struct TermsCase {
    std::optional<int> prepaid;
    const char *pre, *col, *third;
};

TEST(BolRows, FreightTermsMarks)
{
    // 0 marks collect, 1 prepaid and 2 third party with "X"; no value leaves all three marks NULL
    // and the raw prepaid column NULL as well.
    for (const TermsCase& c : {TermsCase{0, nullptr, "X", nullptr}, TermsCase{1, "X", nullptr, nullptr},
                               TermsCase{2, nullptr, nullptr, "X"}, TermsCase{std::nullopt, nullptr, nullptr, nullptr}}) {
        BolBill b = sampleBill();
        b.prepaid = c.prepaid;
        const BolRow r = page1(b).front();
        const auto expect = [](const QVariant& got, const char* want) {
            if (want)
                EXPECT_EQ(got.toString(), QLatin1String(want));
            else
                EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
        };
        // The case with no prepaid value is labelled -1 in failure output.
        SCOPED_TRACE(c.prepaid ? *c.prepaid : -1);
        expect(v(r, "BOLLaPrepaidPre"), c.pre);
        expect(v(r, "BOLLaPrepaidCol"), c.col);
        expect(v(r, "BOLLaPrepaid3rd"), c.third);
        EXPECT_EQ(v(r, "BOLLaPrepaid"), c.prepaid ? QVariant(*c.prepaid) : QVariant());
    }
}

struct CodCase {
    bool enabled;
    std::optional<qint64> amount;   // raw ten-thousandths
    std::optional<bool> prepaid;
    std::optional<bool> acceptCheck;
    qint64 wantAmount;              // -1: NULL
    QVariant wantPrepaid, wantAccept;
    const char *wantPre, *wantCol;
};

TEST(BolRows, CodCases)
{
    // A disabled COD forces amount 0 and both flags to 0, whatever the bill holds. An enabled one
    // passes the amount and flags through, and marks prepaid or collect only for a non-zero
    // amount. 1250000 ten-thousandths is an amount of 125.
    const CodCase cases[] = {
        {false, 1250000, true, true, 0, 0, 0, "", ""},                    // not enabled: 0 and both flags false
        {true, 1250000, true, true, 1250000, 1, 1, "X", ""},             // fee prepaid
        {true, 1250000, false, false, 1250000, 0, 0, "", "X"},           // fee collect
        {true, 0, true, true, 0, 1, 1, "", ""},                          // no amount: no mark
        {true, std::nullopt, std::nullopt, std::nullopt, -1, {}, {}, "", ""},
    };
    for (const CodCase& c : cases) {
        BolBill b = sampleBill();
        b.codEnabled = c.enabled;
        // Converts the raw test amount to Money; no amount stays an empty optional so the column
        // can come out NULL.
        b.codAmt = c.amount ? std::optional<Money>(Money::fromRaw(*c.amount)) : std::nullopt;
        b.codPrepaid = c.prepaid;
        b.coAcceptCheck = c.acceptCheck;
        const BolRow r = page1(b).front();
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.amount.value_or(-1));
        if (c.wantAmount < 0)
            EXPECT_TRUE(v(r, "BOLLaCODAmt").isNull());
        else
            EXPECT_EQ(v(r, "BOLLaCODAmt").value<Money>().raw(), c.wantAmount);
        EXPECT_EQ(v(r, "BOLLaCODPrepaid"), c.wantPrepaid);
        EXPECT_EQ(v(r, "BOLLaCoAcceptCheck"), c.wantAccept);
        EXPECT_EQ(v(r, "BOLLaCODPrepaidPre").toString(), QLatin1String(c.wantPre));
        EXPECT_EQ(v(r, "BOLLaCODPrepaidCol").toString(), QLatin1String(c.wantCol));
        // Even when nothing is marked, the prepaid mark is an empty string and never NULL.
        EXPECT_FALSE(v(r, "BOLLaCODPrepaidPre").isNull());
    }
}

TEST(BolRows, ScacIsPaddedToFourCharacters)
{
    // Codes shorter than four characters are filled with '-' on the right, so "AB" becomes "AB--"
    // and "ABC" becomes "ABC-"; an empty code gives NULL.
    for (const auto& [scac, want] : std::vector<std::pair<QString, QVariant>>{
             {"GPMF", QStringLiteral("GPMF")}, {"AB", QStringLiteral("AB--")}, {"ABC", QStringLiteral("ABC-")}, {"", QVariant()}}) {
        BolBill b = sampleBill();
        b.caSCAC = scac;
        EXPECT_EQ(v(page1(b).front(), "BOLCaSCAC"), want) << scac.toStdString();
    }
}

TEST(BolRows, ZeroQuantitiesAreEmptyAndBlankRowsCarryThePalletMarker)
{
    // Starts from an empty bill and adds two lines of each kind containing zeros. This shows that
    // a zero quantity or weight prints as an empty field, while the totals keep their numbers.
    BolBill b = sampleBill(0, 0);
    b.customerLines.push_back({"PO-1", 0, 250, false, {}});
    b.customerLines.push_back({"PO-2", 3, 0, true, "x"});
    b.carrierLines.push_back({0, "PLT", 0, {}, 500, false, "pallet", {}, {}});
    b.carrierLines.push_back({2, {}, 7, "CTN", 0, std::nullopt, "boxes", {}, {}});
    const auto rows = page1(b);
    // Two lines still fill all five rows of page 1; rows 3 to 5 are blank rows.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(v(rows[0], "BOLCIPkgs").isNull());
    EXPECT_EQ(v(rows[0], "BOLCIWeight").toLongLong(), 250);
    // A false pallet flag gives 0 and "No", a true one gives "Yes"; an empty info text is NULL.
    EXPECT_EQ(v(rows[0], "BOLCIPallet"), QVariant(0));
    EXPECT_EQ(v(rows[0], "BOLCIPalletTxt").toString(), QStringLiteral("No"));
    EXPECT_TRUE(v(rows[0], "BOLCIInfo").isNull());
    EXPECT_EQ(v(rows[1], "BOLCIPkgs").toLongLong(), 3);
    EXPECT_TRUE(v(rows[1], "BOLCIWeight").isNull());
    EXPECT_EQ(v(rows[1], "BOLCIPalletTxt").toString(), QStringLiteral("Yes"));
    // A zero handling quantity, a zero package quantity and an empty package type are all NULL. A
    // false hazardous flag stays 0, but an unset one is NULL.
    EXPECT_TRUE(v(rows[0], "BOLCFHandQty").isNull());
    EXPECT_TRUE(v(rows[0], "BOLCFPkgQty").isNull());
    EXPECT_TRUE(v(rows[0], "BOLCFPkgType").isNull());
    EXPECT_EQ(v(rows[0], "BOLCFWeight").toLongLong(), 500);
    EXPECT_EQ(v(rows[0], "BOLCFHazmat"), QVariant(0));
    EXPECT_TRUE(v(rows[1], "BOLCFWeight").isNull());
    EXPECT_TRUE(v(rows[1], "BOLCFHazmat").isNull());
    // Blank rows carry pallet value 2 and the two-choice box text, and have no order number or
    // description.
    for (size_t i = 2; i < rows.size(); ++i) {
        EXPECT_EQ(v(rows[i], "BOLCIPallet"), QVariant(2));
        EXPECT_EQ(v(rows[i], "BOLCIPalletTxt").toString(), QStringLiteral("Y     |     N"));
        EXPECT_TRUE(v(rows[i], "BOLCIOrderNo").isNull());
        EXPECT_TRUE(v(rows[i], "BOLCFDesc").isNull());
    }
    // Page 1 carries the bill's totals, 0 included.
    EXPECT_EQ(v(rows[4], "BOLCITotPkgs").toLongLong(), 3);
    // Page-1 totals come from the whole bill: packages 0 + 3, customer weight 250 + 0, handling 0
    // + 2, package quantity 0 + 7, carrier weight 500 + 0.
    EXPECT_EQ(v(rows[4], "BOLCITotWeight").toLongLong(), 250);
    EXPECT_EQ(v(rows[4], "BOLCFTotHandQty").toLongLong(), 2);
    EXPECT_EQ(v(rows[4], "BOLCFTotPkgQty").toLongLong(), 7);
    EXPECT_EQ(v(rows[4], "BOLCFTotWeight").toLongLong(), 500);
    BolBill empty = sampleBill(0, 0);
    // On page 1 a zero total stays the number 0 and is not NULL, even for a bill with no lines at
    // all.
    EXPECT_EQ(v(page1(empty).front(), "BOLCFTotWeight"), QVariant(qint64(0)));
}

// One remit-to case: the raw use-consignee flag text, the remit-to origin number, whether a stored
// remit-to address is on the bill, and the expected name, number and flag.
struct RemitCase {
    const char* useCoRef;
    const char* remitToOrNo;
    bool remitStored;
    const char* wantName;     // nullptr: NULL
    const char* wantOrNo;
    int wantUseCoRef;
};

TEST(BolRows, BillToForThirdPartyFreight)
{
    // A flag of "Y" or "y" uses the consignee block, sets the flag to 1 and drops the remit
    // number. Otherwise the stored remit-to address is used when present, the number alone when it
    // is not, and nothing when the number is empty.
    const RemitCase cases[] = {
        {"Y", "AC01", true, "Consignee Name", nullptr, 1},   // the consignee block, no origin number
        {"y", "", false, "Consignee Name", nullptr, 1},
        {"N", "AC01", true, "Audit Co", "AC01", 0},          // the bill-to origin
        {"N", "ZZ99", false, nullptr, "ZZ99", 0},            // an origin that is gone: only the number
        {"", "", false, nullptr, nullptr, 0},                // nobody
    };
    for (const RemitCase& c : cases) {
        BolBill b = sampleBill();
        b.useCoRefAsRemitTo = QLatin1String(c.useCoRef);
        b.remitToOrNo = QLatin1String(c.remitToOrNo);
        if (c.remitStored)
            b.remitTo = BolAddress{"Audit Co", "PO Box 4410", {}, "Memphis", "TN", "38101", "(901) 555-0199"};
        const BolRow r = page1(b).front();
        SCOPED_TRACE(testing::Message() << c.useCoRef << "/" << c.remitToOrNo);
        EXPECT_EQ(v(r, "BOLRemName"), c.wantName ? QVariant(QString::fromLatin1(c.wantName)) : QVariant());
        EXPECT_EQ(v(r, "BOLRemOrNo"), c.wantOrNo ? QVariant(QString::fromLatin1(c.wantOrNo)) : QVariant());
        EXPECT_EQ(v(r, "BOLRemUseCoRef"), QVariant(c.wantUseCoRef));
        // When the consignee block stands in for the remit-to party, each remit address part must
        // equal the matching consignee column.
        if (c.wantUseCoRef) {
            for (const char* part : {"Addr1", "Addr2", "City", "State", "Postal", "Phone"})
                EXPECT_EQ(r.value(QStringLiteral("BOLRem") + QLatin1String(part)), r.value(QStringLiteral("BOLTo") + QLatin1String(part)));
        }
    }
}

TEST(BolRows, PageSumsOnLaterPagesWithZeroAsEmpty)
{
    // 6 customer order lines and 30 carrier lines: 47 rows on three pages. Page 2 holds all six
    // customer lines and carrier lines 1..21, page 3 carrier lines 22..30 and no customer line.
    const BolBill b = sampleBill(6, 30);
    const BolPagePlan plan = PlanBolPages(0, 6, 30);
    ASSERT_EQ(plan.pageCount(), 3);
    const auto p1 = BuildBolPageRows(b, kSettings, {}, plan, 1);
    const auto p2 = BuildBolPageRows(b, kSettings, {}, plan, 2);
    const auto p3 = BuildBolPageRows(b, kSettings, {}, plan, 3);
    ASSERT_EQ(p1.size(), 5u);
    ASSERT_EQ(p2.size(), 21u);
    ASSERT_EQ(p3.size(), 21u);
    const auto sum = [](int from, int to, auto f) {
        qint64 s = 0;
        for (int i = from; i <= to; ++i)
            s += f(i);
        return s;
    };
    for (const BolRow& r : p1) {   // the bill's totals
        EXPECT_EQ(v(r, "BOLCITotPkgs").toLongLong(), sum(1, 6, [](int i) { return i; }));
        EXPECT_EQ(v(r, "BOLCFTotWeight").toLongLong(), sum(1, 30, [](int i) { return 400 * i; }));
        EXPECT_EQ(v(r, "BOLPage").toInt(), 1);
    }
    for (const BolRow& r : p2) {
        EXPECT_EQ(v(r, "BOLCITotPkgs").toLongLong(), sum(1, 6, [](int i) { return i; }));
        EXPECT_EQ(v(r, "BOLCITotWeight").toLongLong(), sum(1, 6, [](int i) { return 100 * i; }));
        EXPECT_EQ(v(r, "BOLCFTotHandQty").toLongLong(), sum(1, 21, [](int i) { return i; }));
        EXPECT_EQ(v(r, "BOLCFTotPkgQty").toLongLong(), sum(1, 21, [](int i) { return 10 * i; }));
        EXPECT_EQ(v(r, "BOLCFTotWeight").toLongLong(), sum(1, 21, [](int i) { return 400 * i; }));
        EXPECT_EQ(v(r, "BOLPage").toInt(), 2);
    }
    // Page 3 holds no customer line, so its customer totals are NULL rather than 0.
    for (const BolRow& r : p3) {
        EXPECT_TRUE(v(r, "BOLCITotPkgs").isNull());
        EXPECT_TRUE(v(r, "BOLCITotWeight").isNull());
        EXPECT_EQ(v(r, "BOLCFTotWeight").toLongLong(), sum(22, 30, [](int i) { return 400 * i; }));
    }
    // The lines in order: page 2 row 1 is carrier line 1 and customer line 1.
    EXPECT_EQ(v(p2[0], "BOLCFDesc").toString(), QStringLiteral("desc 1"));
    EXPECT_EQ(v(p2[0], "BOLCIOrderNo").toString(), QStringLiteral("PO-1"));
    EXPECT_EQ(v(p2[5], "BOLCIOrderNo").toString(), QStringLiteral("PO-6"));
    // Row 7 of page 2 lies past the sixth customer line and so has no order number.
    EXPECT_TRUE(v(p2[6], "BOLCIOrderNo").isNull());
    EXPECT_EQ(v(p3[0], "BOLCFDesc").toString(), QStringLiteral("desc 22"));
    EXPECT_EQ(v(p3[8], "BOLCFDesc").toString(), QStringLiteral("desc 30"));
    EXPECT_TRUE(v(p3[9], "BOLCFDesc").isNull());
}

// When a list has moved to later pages, page 1 shows "SEE ATTACHED" on row 2 and "SUPPLEMENT PAGE"
// on row 3 of that list's column and leaves its other rows empty. A list that still fits shows
// neither text.
TEST(BolRows, MarksOnRowsTwoAndThreeOfPageOne)
{
    struct Case {
        int style, ci, cf;
        bool ciMarks, cfMarks;
    };
    // Six customer or six carrier lines overflow the 5 rows of style 0, while 5 and 5 fit. In
    // style 1, 14 carrier lines overflow its 13 rows, and 20 customer lines are ignored.
    for (const Case& c : {Case{0, 6, 2, true, false}, Case{0, 2, 6, false, true}, Case{0, 5, 5, false, false},
                          Case{1, 0, 14, false, true}, Case{1, 20, 13, false, false}}) {
        BolBill b = sampleBill(c.ci, c.cf);
        b.printStyle = c.style;
        const auto rows = page1(b);
        SCOPED_TRACE(testing::Message() << c.style << " " << c.ci << " " << c.cf);
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString ci = v(rows[i], "BOLCIOrderNo").toString();
            const QString cf = v(rows[i], "BOLCFDesc").toString();
            // i counts from 0, so i == 1 is row 2 and i == 2 is row 3.
            const char* mark = i == 1 ? "SEE ATTACHED" : i == 2 ? "SUPPLEMENT PAGE" : nullptr;
            if (c.ciMarks)
                EXPECT_EQ(ci, mark ? QString::fromLatin1(mark) : QString()) << "row " << i + 1;
            else
                EXPECT_FALSE(ci.contains(QLatin1String("SEE ATTACHED")) || ci.contains(QLatin1String("SUPPLEMENT PAGE")));
            if (c.cfMarks)
                EXPECT_EQ(cf, mark ? QString::fromLatin1(mark) : QString()) << "row " << i + 1;
            else
                EXPECT_FALSE(cf.contains(QLatin1String("SEE ATTACHED")) || cf.contains(QLatin1String("SUPPLEMENT PAGE")));
        }
        // Without the customer section the rows carry no customer order line.
        if (c.style == 1) {
            // Pallet value 2 is the blank-row marker, so every style-1 row is blank on the
            // customer side.
            for (const BolRow& r : rows)
                EXPECT_EQ(v(r, "BOLCIPallet"), QVariant(2));
        }
    }
}

TEST(BolRows, SettingsLabelsAndTexts)
{
    // The first row uses settings from three "1" flags with caNMFC set; the second uses the "0"
    // settings with caNMFC cleared. The two differ in weight labels, cheque spelling, liability
    // text and the three NMFC messages.
    const BolSettings kg = BolSettingsFrom("1", "1", "1");
    EXPECT_EQ(kg.weightLabel, QStringLiteral("(kg)"));
    BolBill b = sampleBill();
    b.caNMFC = true;
    const BolRow r = page1(b, {}, kg).front();
    EXPECT_EQ(v(r, "BOLCIWeightLbl").toString(), QStringLiteral("(kg)"));
    EXPECT_EQ(v(r, "BOLCFWeightLbl").toString(), QStringLiteral("(kg)"));
    EXPECT_EQ(v(r, "BOLLaCoAcceptCheckLbl").toString(), QStringLiteral("Customer cheque acceptable:"));
    EXPECT_EQ(v(r, "BOLLiabilityLbl").toString(),
              QStringLiteral("We hereby agree to the terms and conditions in this bill of lading, including Schedule \"A\" on reverse."));
    EXPECT_EQ(v(r, "BOLNMFCMsg2").toString(),
              QStringLiteral("and shipper, if applicable, otherwise to the rates, classifications and rules that have been "
                             "established by the carrier and are"));
    // With caNMFC set, the NMFC text runs on into the third message; without it, the second
    // message is short and the third empty.
    EXPECT_TRUE(v(r, "BOLNMFCMsg3").toString().endsWith(QStringLiteral("NMFC Uniform Straight Bill of Lading.")));

    b.caNMFC = false;
    const BolRow l = page1(b).front();
    EXPECT_EQ(v(l, "BOLCIWeightLbl").toString(), QStringLiteral("(lbs)"));
    EXPECT_EQ(v(l, "BOLLaCoAcceptCheckLbl").toString(), QStringLiteral("Customer check acceptable:"));
    EXPECT_EQ(v(l, "BOLLiabilityLbl").toString(),
              QStringLiteral("NOTE  Liability Limitation for loss or damage in this shipment may be applicable.  See 49 U.S.C. [] "
                             "14706(c)(1)(A) and (B)."));
    EXPECT_EQ(v(l, "BOLNMFCMsg1").toString(),
              QStringLiteral("RECEIVED, subject to individually determined rates or contracts that have been agreed upon in "
                             "writing between the carrier"));
    EXPECT_EQ(v(l, "BOLNMFCMsg2").toString(), QStringLiteral("and shipper."));
    EXPECT_EQ(v(l, "BOLNMFCMsg3").toString(), QString());
    // Every text fits its column.
    for (const BolRow& row : {r, l})
        EXPECT_LE(v(row, "BOLLiabilityLbl").toString().size(), 130);
    EXPECT_LE(BolCopyrightLine().size(), 200);
    // One copyright line for the About window, the bill and the report extracts (100 characters).
    EXPECT_EQ(BolCopyrightLine(), hv::CopyrightLine());
    EXPECT_LE(hv::CopyrightLine().size(), 100);
    EXPECT_TRUE(hv::CopyrightLine().contains(QStringLiteral("Vestrel, Inc.")));
    EXPECT_TRUE(hv::IsSingleByteText(hv::CopyrightLine()));
}

TEST(BolRows, AddressesDatesAndEmptyFields)
{
    BolBill b = sampleBill();
    // Clears fields one at a time on one bill, then checks a full bill for the values that were
    // cleared.
    b.laDate = QDateTime(QDate(1899, 12, 30), QTime(0, 0));   // "no date"
    b.origin.reset();                                          // origin number without a stored origin
    b.coNo.clear();                                            // no consignee: its stored block is not used
    const BolRow r = page1(b).front();
    // The 1899-12-30 date prints as NULL.
    EXPECT_TRUE(v(r, "BOLLaDate").isNull());
    // The origin number is kept even though the origin block is gone, whose name is then NULL.
    EXPECT_EQ(v(r, "BOLOrNo").toString(), QStringLiteral("OR01"));
    EXPECT_TRUE(v(r, "BOLShName").isNull());
    EXPECT_TRUE(v(r, "BOLToName").isNull());
    // With the consignee number cleared, the consignee name and number are NULL, although the bill
    // still holds a consignee address.
    EXPECT_TRUE(v(r, "BOLCoNo").isNull());
    EXPECT_TRUE(v(r, "BOLShSID").isNull());

    // A full bill: an empty second address line is NULL, and a filled one is text.
    const BolRow full = page1(sampleBill()).front();
    EXPECT_EQ(v(full, "BOLLaDate").toDateTime(), QDateTime(QDate(2024, 6, 14), QTime(0, 0)));
    EXPECT_EQ(v(full, "BOLShName").toString(), QStringLiteral("Origin Name"));
    EXPECT_TRUE(v(full, "BOLShAddr2").isNull());
    EXPECT_EQ(v(full, "BOLToAddr2").toString(), QStringLiteral("Suite 210"));
    EXPECT_EQ(v(full, "BOLCaName").toString(), QStringLiteral("Great Plains"));
    EXPECT_EQ(v(full, "BOLCopyright").toString(), BolCopyrightLine());
}

TEST(BolBarcodes, ShipmentAlwaysProOnlyWhenWanted)
{
    BolBill b = sampleBill();
    // makeProBarcode is on and the PRO number and SCAC are present, so both images are made.
    b.makeProBarcode = true;
    QString err;
    auto codes = MakeBolBarcodes(b, &err);
    ASSERT_TRUE(codes) << err.toStdString();
    // Both images are BMP files, which begin with "BM", and they are one bit deep.
    EXPECT_TRUE(codes->shipment.startsWith("BM"));
    EXPECT_TRUE(codes->pro.startsWith("BM"));
    const QImage img = QImage::fromData(codes->shipment, "BMP");
    EXPECT_EQ(img.depth(), 1);
    // The rows hold the bars at one pixel a module (75 dpi across: 8 pixels at 600 dpi), a few
    // pixels high, at the printed size of the full 600 dpi bars.
    EXPECT_EQ(qRound(img.dotsPerMeterX() * 0.0254), 75);
    EXPECT_EQ(img.height(), barcode::BarRows);
    const auto full = barcode::render(barcode::shipmentBarcode(b.laNo));
    ASSERT_TRUE(full);
    // Widths are compared in inches: pixels divided by dots per inch, against the full image's
    // pixels over 600, within 0.002 inch.
    EXPECT_NEAR(img.width() / (img.dotsPerMeterX() * 0.0254), full->width() / 600.0, 0.002);
    EXPECT_NEAR(img.height() / (img.dotsPerMeterY() * 0.0254), 0.5, 0.002);   // 12.7 mm of bars

    // The rows carry the images as they were made; DefBOLBarcode off leaves the shipment column NULL.
    b.printBolBarcode = true;
    // The shipment column follows printBolBarcode, while the PRO column follows only whether a PRO
    // image was made.
    EXPECT_EQ(v(page1(b, *codes).front(), "BOLLaBarcode").toByteArray(), codes->shipment);
    EXPECT_EQ(v(page1(b, *codes).front(), "BOLCaProNoBarcode").toByteArray(), codes->pro);
    b.printBolBarcode = false;
    EXPECT_TRUE(v(page1(b, *codes).front(), "BOLLaBarcode").isNull());

    // Turning off the request, clearing the PRO number or clearing the SCAC each leaves the PRO
    // image empty without an error, and its column NULL.
    for (const auto& change : std::vector<std::function<void(BolBill&)>>{
             [](BolBill& x) { x.makeProBarcode = false; }, [](BolBill& x) { x.caProNo.clear(); },
             [](BolBill& x) { x.caSCAC.clear(); }}) {
        BolBill c = sampleBill();
        c.makeProBarcode = true;
        change(c);
        const auto none = MakeBolBarcodes(c, &err);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->pro.isEmpty());
        EXPECT_TRUE(v(page1(c, *none).front(), "BOLCaProNoBarcode").isNull());
    }

    // A PRO number with a blank still gets its bar code (plain Code 128).
    BolBill blank = sampleBill();
    blank.makeProBarcode = true;
    blank.caProNo = QStringLiteral("PRO 12");
    // A blank inside the PRO number does not make the creation fail.
    ASSERT_TRUE(MakeBolBarcodes(blank, &err)) << err.toStdString();

    // A bill number that is no shipment number stops the print with the library's code.
    BolBill bad = sampleBill();
    // Keeps the first sixteen characters and adds one, mod 10, to the last digit, so 7 becomes 8
    // and 9 becomes 0.
    bad.laNo = bad.laNo.left(16) + QString::number((bad.laNo.right(1).toInt() + 1) % 10);   // wrong check digit
    EXPECT_FALSE(MakeBolBarcodes(bad, &err));
    // Failure returns no codes and an error text carrying the library's return code, which must
    // not be 0.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Cannot create barcode. Return code = "))) << err.toStdString();
    EXPECT_NE(err, QStringLiteral("Cannot create barcode. Return code = 0"));
}

// A bar code that is not printed shows the program folder's blank picture, or nothing when the
// folder has none; every row of every page carries the same pictures.
TEST(BolBarcodes, TheBlankPictureStandsForCodesNotPrinted)
{
    const QByteArray shipment("shipment bmp"), pro("pro bmp"), blank("blank bmp");
    // Each case states whether the shipment code is printed, whether a PRO image was made and
    // whether a blank picture exists. A code that is not printed takes the blank picture, or NULL
    // when there is none.
    const struct Case {
        bool printBolBarcode;   // DefBOLBarcode
        bool proMade;
        bool blankFile;
        QByteArray shipmentColumn, proColumn;   // empty: NULL
    } cases[] = {
        {true, true, true, shipment, pro},
        {true, true, false, shipment, pro},
        {false, true, true, blank, pro},
        {false, true, false, {}, pro},
        {true, false, true, shipment, blank},
        {true, false, false, shipment, {}},
        {false, false, true, blank, blank},
        {false, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "print " << c.printBolBarcode << " pro " << c.proMade << " blank " << c.blankFile);
        // Thirty carrier lines give three pages, so the pictures are checked on the main page and
        // on both supplementary pages.
        BolBill b = sampleBill(2, 30);
        b.printBolBarcode = c.printBolBarcode;
        // The builder takes the three byte strings as they are; the test only compares bytes.
        const BolBarcodes codes{shipment, c.proMade ? pro : QByteArray(), c.blankFile ? blank : QByteArray()};
        const BolPagePlan plan = PlanBolPages(b.printStyle, int(b.customerLines.size()), int(b.carrierLines.size()));
        ASSERT_EQ(plan.pageCount(), 3);
        for (int page = 1; page <= plan.pageCount(); ++page)
            for (const BolRow& row : BuildBolPageRows(b, kSettings, codes, plan, page)) {
                const QVariant s = v(row, "BOLLaBarcode"), p = v(row, "BOLCaProNoBarcode");
                // An empty expected array means the column must be NULL, not an empty byte array.
                EXPECT_EQ(s.isNull(), c.shipmentColumn.isEmpty());
                EXPECT_EQ(s.toByteArray(), c.shipmentColumn);
                EXPECT_EQ(p.isNull(), c.proColumn.isEmpty());
                EXPECT_EQ(p.toByteArray(), c.proColumn);
            }
    }
}

TEST(BolBarcodes, TheBlankPictureIsReadFromTheProgramFolder)
{
    QTemporaryDir folder;
    // A folder without the file and an empty path both give an empty result.
    EXPECT_TRUE(ReadBlankBarcode(folder.path()).isEmpty());
    EXPECT_TRUE(ReadBlankBarcode(QString()).isEmpty());
    // Writes the library's blank image as a BMP under the expected file name, then reads it back
    // byte for byte.
    const QByteArray bytes = barcode::toBmp(barcode::blankImage());
    QFile f(QDir(folder.path()).filePath(QLatin1String(kBlankBarcodeFile)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(ReadBlankBarcode(folder.path()), bytes);
    const QImage img = QImage::fromData(bytes, "BMP");
    EXPECT_EQ(img.depth(), 1);
    EXPECT_EQ(qRound(img.dotsPerMeterX() * 0.0254), 600);
    // The blank picture is 600 dpi, one bit deep and white at both corners; ORing in the alpha
    // bits makes the compare look only at the colour.
    EXPECT_EQ(img.pixel(0, 0) | 0xff000000, 0xffffffffu);
    EXPECT_EQ(img.pixel(img.width() - 1, img.height() - 1) | 0xff000000, 0xffffffffu);
}

} // namespace
