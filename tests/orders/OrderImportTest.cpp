// The order file import without its window: the prescan's refusals, the values a line gives,
// a fixture file's bills and result lines, and an order that fails leaving nothing of itself.
#include "BillNumbering.h"
#include "DbTest.h"
#include "FailureInjection.h"
#include "MasterRows.h"
#include "OrderImport.h"
#include "PathRows.h"
#include "PlainUser.h"
#include "SchemaSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

using namespace hv;
using hvtest::ColumnValues;
using hvtest::seedRow;

namespace {

// Every imported bill gets this date, and the fixture test expects LaDate to be this day at
// midnight.
const QDate kBillDate(2026, 4, 2);

// A line of 32 values with the given columns (from 1) set.
QString orderLine(std::initializer_list<std::pair<int, const char*>> set)
{
    // Starts from 32 empty values and then sets each given column. Columns count from 1, so column
    // 1 is v[0]. Joining with commas always gives 31 commas, whatever is set.
    QStringList v;
    for (int i = 0; i < 32; ++i)
        v << QString();
    for (const auto& [column, value] : set)
        v[column - 1] = QString::fromUtf8(value);
    return v.join(u',');
}

// Path of a file under tests/orders/data in the source tree.
QString fixture(const QString& name) { return QDir(hvtest::sourceDir()).filePath(QStringLiteral("tests/orders/data/") + name); }

// The number of the bill made from counter value counter with the defaults' prefix 0614141. Since
// the defaults start at 1, bill(n) is the nth bill a fresh run makes.
QString bill(int counter) { return MakeBOLNumber(7, QStringLiteral("0614141"), counter); }

// The bytes of a file holding the lines, each ended by CR LF.
QByteArray fileOf(const QStringList& lines)
{
    // Each line is UTF-8 encoded and followed by CR LF, the last line included, so the bytes
    // always end with a line end.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// The lines a walk of a checked file gives.
std::vector<import::OrderFileLine> linesOf(const import::CheckedOrderFile& file)
{
    // Calls next() until it returns false, copying each accepted line with its file number and its
    // values.
    std::vector<import::OrderFileLine> out;
    auto cursor = file.lines();
    for (import::OrderFileLine line; cursor.next(line);)
        out.push_back(line);
    return out;
}

// ---- prescan and values (no database) ----------------------------------------------------------

TEST(OrderPrescan, RefusesTheFirstBadLineWithItsText)
{
    // A line with only the order number set, which the prescan accepts. It pads the cases so that
    // the bad line sits at a chosen line number.
    const QString good = orderLine({{1, "A1"}});
    // Lines of 31 and 33 values, one short of and one over the 32 the prescan demands.
    QStringList v31, v33;
    for (int i = 0; i < 31; ++i)
        v31 << QStringLiteral("x");
    for (int i = 0; i < 33; ++i)
        v33 << QStringLiteral("x");
    // Each case holds the file's lines, whether its first line is a header, the refusal message
    // (empty when the file is accepted) and the numbers of the accepted lines. Those numbers count
    // blank lines and the header line, as the file does.
    const struct {
        const char* name;
        QStringList lines;
        bool header;
        QString message;   // empty: accepted
        std::vector<int> numbers;
    } cases[] = {
        {"31 values", {good, v31.join(u',')}, false, QStringLiteral("Expecting 32 fields on line 2. Got 31."), {}},
        {"33 values", {v33.join(u','), good}, false, QStringLiteral("Expecting 32 fields on line 1. Got 33."), {}},
        {"empty column 1", {good, good, orderLine({{2, "Plant"}})}, false,
         QStringLiteral("Line 3is missing the order number in column 1."), {}},
        {"short header with Yes", {QStringLiteral("Order,Origin,Consignee"), good}, true,
         QStringLiteral("Expecting 32 fields on line 1. Got 3."), {}},
        {"no lines", {}, false, QStringLiteral("Order file selected has no data"), {}},
        {"only blank lines", {QString(), QStringLiteral("   "), QStringLiteral("\t")}, false,
         QStringLiteral("Order file selected has no data"), {}},
        {"blank lines skipped", {QString(), good, QStringLiteral("  "), good}, false, {}, {2, 4}},
        {"header left out", {orderLine({{1, "Order"}, {5, "Origin State"}}), good}, true, {}, {2}},
        {"Ohio as state", {orderLine({{1, "A1"}, {5, "Ohio"}})}, false,
         QStringLiteral("Line 1, column 5 does not fit: \"Ohio\"."), {}},
        {"consignee state", {good, orderLine({{1, "A1"}, {12, "Ohio"}})}, false,
         QStringLiteral("Line 2, column 12 does not fit: \"Ohio\"."), {}},
        {"order number over 25", {orderLine({{1, "12345678901234567890123456"}})}, false,
         QStringLiteral("Line 1, column 1 does not fit: \"12345678901234567890123456\"."), {}},
        {"quantity of 1e12", {orderLine({{1, "A1"}, {22, "1e12"}})}, false,
         QStringLiteral("Line 1, column 22 does not fit: \"1e12\"."), {}},
        {"weight beyond 32 bits", {orderLine({{1, "A1"}, {26, "2147483648"}})}, false,
         QStringLiteral("Line 1, column 26 does not fit: \"2147483648\"."), {}},
        {"units times unit weight", {orderLine({{1, "A1"}, {22, "100000"}, {27, "100000"}})}, false,
         QStringLiteral("Line 1, column 27 does not fit: \"100000\"."), {}},
        {"cut columns may be long", {orderLine({{1, "A1"}, {7, "ABCDEFGHIJKLMNOP"}, {31, "ABCDEFGHIJKLMNOP"}})}, false, {}, {1}},
        {"largest quantity", {orderLine({{1, "A1"}, {22, "2147483647"}})}, false, {}, {1}},
    };
    for (const auto& c : cases) {
        // Refused and accepted files are checked on every field, so a refusal must also come with
        // no lines.
        const auto r = import::PrescanOrderFile(fileOf(c.lines), c.header);
        EXPECT_EQ(r.ok, c.message.isEmpty()) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.value.size(), static_cast<int>(c.numbers.size())) << c.name;
        std::vector<int> numbers;
        for (const auto& l : linesOf(r.value)) {
            numbers.push_back(l.number);
            // Every accepted line keeps all 32 values, the empty ones included.
            EXPECT_EQ(l.values.size(), 32) << c.name;
        }
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
}

// Every control character an order file's line can hold refuses the whole file at its line and
// column, the header line's too; a 0x1A as the file's last byte is its end.
TEST(OrderPrescan, AControlCharacterRefusesTheFile)
{
    // Writes the bytes to a real file and reads them back through ReadOrderFile, so each case
    // passes through the file read before the prescan.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.csv"));
    const auto prescan = [&](const QByteArray& bytes, bool header) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const auto read = import::ReadOrderFile(path);
        EXPECT_TRUE(read.ok);
        return import::PrescanOrderFile(read.value, header);
    };
    const QByteArray good = orderLine({{1, "A1"}, {8, "Zenith Stores"}}).toUtf8();
    // Visits 0x00 through 0x1F and then 0x7F only: after 0x1F the step jumps to 0x7F, and reaching
    // 0x80 ends the loop. Tab and 0x1A inside a value are tried like the rest.
    for (int b = 0; b <= 0x7F; b = b == 0x1F ? 0x7F : b + 1) {
        // CR and LF are skipped because here they would end the line rather than sit inside a
        // value.
        if (b == '\n' || b == '\r')
            continue;   // line ends
        // Two upper-case hex digits, the form the message uses; for example, 9 gives "09" and 0x7F
        // gives "7F".
        const QString hex = QString::number(b, 16).toUpper().rightJustified(2, u'0');
        SCOPED_TRACE(hex.toStdString());
        QByteArray bad = good;
        // The byte goes between "Zenith" and "Stores", inside column 8.
        bad.replace("Zenith Stores", QByteArray("Zenith") + char(b) + "Stores");
        const auto r = prescan(good + "\r\n" + bad + "\r\n" + good + "\r\n", false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("Line 2, column 8 holds the control character 0x%1.").arg(hex));
        const auto h = prescan(bad + "\r\n" + good + "\r\n", true);
        EXPECT_EQ(h.message, QStringLiteral("Line 1, column 8 holds the control character 0x%1.").arg(hex));
    }
    // A 0x1A after the last line end is the file's end, not a third line, so two lines remain.
    const auto ended = prescan(good + "\r\n" + good + "\r\n\x1a", false);
    ASSERT_TRUE(ended.ok) << qPrintable(ended.message);
    EXPECT_EQ(linesOf(ended.value).size(), 2u);
    // A 0x1A straight after a value with no line end is dropped too: column 8 (index 7) stays
    // "Zenith Stores" with nothing appended.
    EXPECT_EQ(linesOf(prescan(good + "\x1a", false).value).at(0).values.at(7), QStringLiteral("Zenith Stores"));
}

TEST(OrderValues, WeightsQuantitiesAndHazardousMark)
{
    // Each row gives the handling quantity, total weight and unit weight as text, and the weight
    // expected back. With a unit weight, the whole handling units are multiplied by it and the
    // product is rounded half to even. Without one, the whole part of the total is used, read past
    // thousands commas and a leading currency sign, and any letters give 0.
    const struct {
        const char* handQty;
        const char* total;
        const char* unit;
        qint64 weight;
    } weights[] = {
        {"3", "", "12.5", 38},        // 37.5 to even
        {"3", "", "2.5", 8},          // 7.5 to even
        {"1", "", "0.5", 0},
        {"1", "", "1.5", 2},
        {"", "1,250 lbs", "", 0},     // letters: no number
        {"", "1,250", "", 1250},
        {"", "$1,250.99", "", 1250},  // the whole part
        {"2", "999", "10", 20},       // the unit weight wins over the total
        {"3.9", "", "10", 30},        // whole handling units
    };
    for (const auto& w : weights)
        EXPECT_EQ(import::OrderLineWeight(QString::fromUtf8(w.handQty), QString::fromUtf8(w.total), QString::fromUtf8(w.unit)), w.weight)
            << w.handQty << " " << w.total << " " << w.unit;

    // Which texts mark a line hazardous. "Y" is marked but " y" is not, so a leading blank is not
    // read past.
    const struct {
        const char* value;
        bool hazardous;
    } marks[] = {{"yes", true}, {"no", false}, {"0", false}, {"x", true}, {"1", true}, {"", false},
                 {"True", true}, {"Y", true}, {"N", false}, {" y", false}, {"10", true}};
    for (const auto& m : marks)
        EXPECT_EQ(import::OrderHazardous(QString::fromUtf8(m.value)), m.hazardous) << m.value;

    // OrderWholeAmount ignores what follows the number and cuts toward zero, so -3.7 gives -3.
    // RoundHalfEven sends -2.5 to the even -2 rather than away from zero.
    EXPECT_EQ(import::OrderWholeAmount(QStringLiteral("12 %")), 12);
    EXPECT_EQ(import::OrderWholeAmount(QStringLiteral("-3.7")), -3);
    EXPECT_EQ(import::RoundHalfEven(-2.5), -2);
}

TEST(OrderValues, CutsAndCarrierValues)
{
    // Columns 16 to 21 are the six description lines, and columns 22 to 26 are handling quantity,
    // handling type, package quantity, package type and weight. Column 29 is the NMFC and column
    // 30 the LTL class.
    QStringList v = orderLine({{1, "A1"}, {16, "D1"}, {21, "D6"}, {23, "PALLETS"}, {25, "CARTONS"}, {29, "12345678901"},
                               {30, "1234567"}, {22, "3"}, {24, "12"}, {26, "100"}})
                        .split(u',');
    // v[16] is column 17, the second description, set to 50 characters.
    v[16] = QString(50, u'x');
    // Each text is cut to its width: descriptions to 40 characters, both types to 5 (PALLETS gives
    // PALLE), the NMFC to 10 and the LTL class to 6. The empty middle descriptions stay empty.
    const import::OrderCarrierValues c = import::OrderCarrierValuesOf(v);
    EXPECT_EQ(c.desc, (QStringList{QStringLiteral("D1"), QString(40, u'x'), {}, {}, {}, QStringLiteral("D6")}));
    EXPECT_EQ(c.handType, QStringLiteral("PALLE"));
    EXPECT_EQ(c.pkgType, QStringLiteral("CARTO"));
    EXPECT_EQ(c.nmfc, QStringLiteral("1234567890"));
    EXPECT_EQ(c.ltlClass, QStringLiteral("123456"));
    EXPECT_EQ(c.handQty, 3);
    EXPECT_EQ(c.pkgQty, 12);
    EXPECT_EQ(c.weight, 100);
    EXPECT_FALSE(c.hazmat);
}

// ---- the run ------------------------------------------------------------------------------------

class OrderImportTest : public hvtest::DbTest {
protected:
    // Seeds the master rows the fixture's orders find: origin O1 with NULL address fields,
    // consignee ACME-LONG1 with its flags and statement, carrier FAST with a COD fee and the NMFC
    // flag, and predefined line PD-1 with two descriptions. With DefNo at 1, a run's bills are
    // bill(1), bill(2) and so on.
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        seed({hvtest::defaultsRow({{QStringLiteral("DefNoPrefix"), "0614141"}, {QStringLiteral("DefNo"), 1},
                                   {QStringLiteral("DefOrigins"), "N"}, {QStringLiteral("DefCopies"), 2}}),
              // An origin whose address fields are NULL.
              hvtest::originRow(QStringLiteral("O1"), {{QStringLiteral("OrName"), QStringLiteral("Plant One")},
                                                       {QStringLiteral("OrHazmatStmt"), QStringLiteral("Origin statement")}}),
              hvtest::consigneeRow(QStringLiteral("ACME-LONG1"), {{QStringLiteral("CoName"), QStringLiteral("Acme")},
                                                                  {QStringLiteral("CoAddr1"), QStringLiteral("9 Old Rd")},
                                                                  {QStringLiteral("CoHazmatStmt"), QStringLiteral("Keep dry")},
                                                                  {QStringLiteral("CoSpclInst"), QStringLiteral("Call first")},
                                                                  {QStringLiteral("CoFreightPrepaid"), 2},
                                                                  {QStringLiteral("CoCODPrepaid"), true},
                                                                  {QStringLiteral("CoAcceptCheck"), true}}),
              hvtest::carrierRow(QStringLiteral("FAST"), {{QStringLiteral("CaName"), QStringLiteral("Fast Lines")},
                                                          {QStringLiteral("CaSCAC"), QStringLiteral("FSTF")},
                                                          {QStringLiteral("CaCODFee"), QVariant::fromValue(Money::fromRaw(75000))},
                                                          {QStringLiteral("CaNMFC"), true}}),
              seedRow(QStringLiteral("CarInfoPD"),
                      {{QStringLiteral("CFPDNo"), "PD-1"}, {QStringLiteral("CFPDHandQty"), 2}, {QStringLiteral("CFPDHandType"), "CRT"},
                       {QStringLiteral("CFPDPkgQty"), 4}, {QStringLiteral("CFPDPkgType"), "BDL"}, {QStringLiteral("CFPDWeight"), 150},
                       {QStringLiteral("CFPDHazmat"), true}, {QStringLiteral("CFPDDesc"), "Steel pipe"},
                       {QStringLiteral("CFPDDesc2"), "Bundled"}, {QStringLiteral("CFPDLTLNMFC"), "12345"},
                       {QStringLiteral("CFPDLTLClass"), "70"}})});
        ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("CONS_FREIGHT"), QStringLiteral("0"), {}));
        // Print style 1 is what LaPrintStyle holds on every bill these tests make.
        rec.PrintStyle = 1;
    }

    // Inserts the rows and fails the test with the insert's error text.
    void seed(const QList<hvtest::SeedRow>& rows)
    {
        QString error;
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &error)) << qPrintable(error);
    }

    import::OrderRunEnd run(const QStringList& fileLines, bool header) { return run(fileOf(fileLines), header); }
    import::OrderRunEnd run(const QByteArray& file, bool header)
    {
        // A refused prescan fails the test, but the run still goes on with the checked file the
        // refusal returned.
        const auto pre = import::PrescanOrderFile(file, header);
        EXPECT_TRUE(pre.ok) << qPrintable(pre.message);
        import::OrderImport importer(conn(), rec, kBillDate);
        // results holds only this run's lines. A line the importer flags as a failure is prefixed
        // with "RED ", so tests can tell failures from the rest.
        results.clear();
        const auto end = importer.run(pre.value, [&](const import::OrderResultLine& l) {
            results << (l.failure ? QStringLiteral("RED ") : QString()) + l.text;
        });
        // The bill numbers this run made, in order, read after run() returns.
        bills = importer.bills();
        return end;
    }

    // Each row's cells are joined by '|', and a NULL cell is written as NULL. This keeps empty
    // text (bars side by side) apart from NULL: the imported IMP-2 origin has empty address text,
    // while O1's address stays NULL.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const auto rows = conn().query(sql, params);
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        if (rows)
            for (const db::Row r : *rows) {
                QStringList cells;
                for (const QString& c : rows->columns())
                    cells << (r.isNull(c) ? QStringLiteral("NULL") : r.text(c));
                out << cells.join(u'|');
            }
        return out;
    }

    // rec is handed to each importer, and msgs collects any message boxes a run raises.
    SystemRecord rec;
    QStringList results;
    QStringList bills;
    hvtest::ScriptedMessages msgs;
};

TEST_P(OrderImportTest, FixtureFileMakesThreeBillsWithTheirResultLines)
{
    const auto file = import::ReadOrderFile(fixture(QStringLiteral("orders.csv")));
    ASSERT_TRUE(file.ok) << qPrintable(file.message);
    EXPECT_EQ(run(file.value, true), import::OrderRunEnd::Completed);
    const QString b1 = bill(1), b2 = bill(2), b3 = bill(3);
    EXPECT_EQ(bills, (QStringList{b1, b2, b3}));
    const QStringList expected = {
        QStringLiteral("002 Starting new bill # %1 for order # A100").arg(b1),
        QStringLiteral("002   Adding new origin # IMP-1 for New Plant"),
        QStringLiteral("002   Adding new consignee # IMP-1 for O'Brien Supply"),
        QStringLiteral("002   Adding new carrier # IMP-1 for Speedy Freight"),
        QStringLiteral("002   Look-up type \"plt\" added"),
        QStringLiteral("002   Look-up type \"box\" added"),
        QStringLiteral("002   Look-up description \"Widgets\" added"),
        QStringLiteral("002   Look-up LTL NMFC \"149980\" added"),
        QStringLiteral("002   Look-up LTL Class \"55\" added"),
        QStringLiteral("002   Carrier Info. line added for Widgets"),
        QStringLiteral("003   Look-up description \"Gadgets\" added"),
        QStringLiteral("003   Carrier Info. line added for Gadgets"),
        QStringLiteral("004 Starting new bill # %1 for order # B200").arg(b2),
        QStringLiteral("004   Origin # O1 found for Plant One"),
        QStringLiteral("004   Consignee # acme-long1xy shortened to acme-long1"),
        QStringLiteral("004   Consignee # ACME-LONG1 found for Acme Corp"),
        QStringLiteral("004   Carrier # FAST found for "),
        QStringLiteral("004   Predefined carrier # PD-1 found for Steel pipe"),
        QStringLiteral("004   Look-up type \"CRT\" added"),
        QStringLiteral("004   Look-up type \"BDL\" added"),
        QStringLiteral("004   Look-up description \"Steel pipe\" added"),
        QStringLiteral("004   Look-up LTL NMFC \"12345\" added"),
        QStringLiteral("004   Look-up LTL Class \"70\" added"),
        QStringLiteral("004   Carrier Info. line added for Steel pipe"),
        QStringLiteral("005 Starting new bill # %1 for order # A100").arg(b3),
        QStringLiteral("005   Adding new origin # IMP-2 for Second Plant"),
        QStringLiteral("005   Consignee # IMP-1 found for O'Brien Supply"),
        QStringLiteral("005   Adding new predefined carrier # NEWPD for Boxes"),
        QStringLiteral("005   Look-up description \"Boxes\" added"),
        QStringLiteral("005   Carrier Info. line added for Boxes"),
    };
    EXPECT_EQ(results, expected);
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'\n'));

    // b2 takes ACME-LONG1's prepaid, COD-prepaid and accept-check flags, O1's hazardous statement,
    // the consignee's special instruction, and FAST's SCAC and NMFC flag. b3 has no carrier, so
    // LaCaNo is NULL. Every bill has print style 1 and the two copies from DefCopies.
    EXPECT_EQ(column(QStringLiteral("SELECT LaNo, LaCoCID, LaOrNo, LaCoNo, LaCaNo, LaPrepaid, LaCODPrepaid, LaCoAcceptCheck, "
                                    "LaOrHazmatStmt, LaSpclInst, LaCaSCAC, LaCaNMFC, LaPrintStyle, LaCopies "
                                    "FROM Lading ORDER BY LaNo")),
              (QStringList{
                  b1 + QStringLiteral("|A100|IMP-1|IMP-1|IMP-1|0|0|0|NULL|NULL|NULL|NULL|1|2"),
                  b2 + QStringLiteral("|B200|O1|ACME-LONG1|FAST|2|1|1|Origin statement|Call first|FSTF|1|1|2"),
                  b3 + QStringLiteral("|A100|IMP-2|IMP-1|NULL|0|0|0|NULL|NULL|NULL|0|1|2"),
              }));
    // Only b2, whose carrier FAST has a COD fee, carries one, and b1's fee stays NULL.
    const auto dated = conn().query(QStringLiteral("SELECT LaDate, LaCODFee FROM Lading ORDER BY LaNo"));
    ASSERT_TRUE(dated && dated->size() == 3);
    for (const db::Row r : *dated)
        EXPECT_EQ(r.dateTime(u"LaDate"), QDateTime(kBillDate, QTime(0, 0)));
    EXPECT_EQ((*dated)[1].money(u"LaCODFee"), Money::fromRaw(75000));
    EXPECT_TRUE((*dated)[0].isNull(u"LaCODFee"));
    // Upper case state and postal code; the apostrophe kept; the NULL-address origin not added again.
    EXPECT_EQ(column(QStringLiteral("SELECT OrNo, OrName, OrAddr1, OrCity, OrState, OrPostal FROM Origins ORDER BY OrNo")),
              (QStringList{QStringLiteral("IMP-1|New Plant|1 Mill Rd|Columbus|OH|43004AB"), QStringLiteral("IMP-2|Second Plant||||"),
                           QStringLiteral("O1|Plant One|NULL|NULL|NULL|NULL")}));
    // The found consignee ACME-LONG1 now has the file's name, Acme Corp, and empty address text in
    // place of the seeded Acme and 9 Old Rd. Its three flags keep their seeded values.
    EXPECT_EQ(column(QStringLiteral("SELECT CoNo, CoName, CoAddr1, CoCity, CoState, CoPostal, CoFreightPrepaid, CoCODPrepaid, "
                                    "CoAcceptCheck FROM Cons ORDER BY CoNo")),
              (QStringList{QStringLiteral("ACME-LONG1|Acme Corp|||||2|1|1"),
                           QStringLiteral("IMP-1|O'Brien Supply|5 Elm St|Akron|OH|44301|0|0|0")}));
    EXPECT_EQ(column(QStringLiteral("SELECT CaNo, CaName FROM Carriers ORDER BY CaNo")),
              (QStringList{QStringLiteral("FAST|Fast Lines"), QStringLiteral("IMP-1|Speedy Freight")}));
    // A second description becomes its own line with the next sub number and holds only its text
    // and the hazardous mark: Spare parts on b1, and PD-1's Bundled on b2. b2's first line takes
    // all of PD-1's values.
    EXPECT_EQ(column(QStringLiteral("SELECT CFLaNo, CFSubNo, CFDesc, CFHandQty, CFHandType, CFPkgQty, CFPkgType, CFWeight, CFHazmat, "
                                    "CFLTLNMFC, CFLTLClass, CFInvItemNo FROM CarInfo ORDER BY CFLaNo, CFSubNo")),
              (QStringList{
                  b1 + QStringLiteral("|1|Widgets|3|plt|12|box|38|1|149980|55|NULL"),
                  b1 + QStringLiteral("|2|Spare parts|NULL|NULL|NULL|NULL|NULL|1|NULL|NULL|NULL"),
                  b1 + QStringLiteral("|3|Gadgets|1|PLT|0||0|0|||NULL"),
                  b2 + QStringLiteral("|1|Steel pipe|2|CRT|4|BDL|150|1|12345|70|NULL"),
                  b2 + QStringLiteral("|2|Bundled|NULL|NULL|NULL|NULL|NULL|1|NULL|NULL|NULL"),
                  b3 + QStringLiteral("|1|Boxes|4|PLT|0||10|0|||NULL"),
              }));
    EXPECT_EQ(column(QStringLiteral("SELECT CFPDNo, CFPDDesc, CFPDDesc2, CFPDHandType, CFPDWeight, CFPDHazmat FROM CarInfoPD ORDER BY CFPDNo")),
              (QStringList{QStringLiteral("NEWPD|Boxes||PLT|2|0"), QStringLiteral("PD-1|Steel pipe|Bundled|CRT|150|1")}));
    // The expected order BDL, box, CRT, plt ignores case, and PLT was not added beside plt.
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarType FROM LookCarType ORDER BY LUCarType")),
              (QStringList{QStringLiteral("BDL"), QStringLiteral("box"), QStringLiteral("CRT"), QStringLiteral("plt")}));
    // Three bills used counters 1 to 3, so the defaults' counter now holds 4.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 4.0);
}

// A new bill is written once: its row is inserted with its defaults, order number and parties
// and never updated afterwards, on every path of the fixture (parties found, added, shortened).
TEST_P(OrderImportTest, EachNewBillIsWrittenByOneInsert)
{
    // From here on every UPDATE of Lading fails, so a bill touched again after its insert would
    // not complete the run.
    hvtest::injectFailure(conn(), QStringLiteral("no_bill_update"), QStringLiteral("UPDATE"), QStringLiteral("Lading"));
    const auto file = import::ReadOrderFile(fixture(QStringLiteral("orders.csv")));
    ASSERT_TRUE(file.ok) << qPrintable(file.message);
    EXPECT_EQ(run(file.value, true), import::OrderRunEnd::Completed) << qPrintable(results.join(u'\n'));
    const QString b1 = bill(1), b2 = bill(2), b3 = bill(3);
    EXPECT_EQ(bills, (QStringList{b1, b2, b3}));
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'\n'));
    // The defaults and every party's columns came with the insert.
    EXPECT_EQ(column(QStringLiteral("SELECT LaCoCID, LaOrNo, LaCoNo, LaCaNo, LaCaSCAC, LaOrHazmatStmt, LaSpclInst, LaPrintStyle, "
                                    "LaCopies FROM Lading ORDER BY LaNo"))
                  .join(u'\n'),
              QStringLiteral("A100|IMP-1|IMP-1|IMP-1|NULL|NULL|NULL|1|2\n"
                             "B200|O1|ACME-LONG1|FAST|FSTF|Origin statement|Call first|1|2\n"
                             "A100|IMP-2|IMP-1|NULL|NULL|NULL|NULL|1|2"));
}

// The run reads each line to process again from the file's bytes: whatever ends its lines, with a
// byte-order mark, a header, empty and blank lines, a line in Windows-1252 and the final 0x1A, it
// makes the same bills from the same values, each result line naming its line as the file counts it.
TEST_P(OrderImportTest, TheRunReadsTheLinesAgainAsThePrescanCountedThem)
{
    // Order A's origin name holds é in UTF-8, and a1252 is the same line with é as the single
    // Windows-1252 byte.
    const QByteArray a = orderLine({{1, "A"}, {2, "Caf\xc3\xa9 Plant"}, {16, "Crates"}}).toUtf8();
    const QByteArray b = orderLine({{1, "B"}, {16, "Barrels"}}).toUtf8();
    const QByteArray header = orderLine({{1, "Order"}, {16, "Description"}}).toUtf8();
    QByteArray a1252 = a;
    a1252.replace("Caf\xc3\xa9", "Caf\xe9");
    const struct {
        const char* name;
        QByteArray file;
        bool header;
        std::pair<int, int> lines;   // the numbers of A's and B's lines
    } cases[] = {
        {"CR LF", a + "\r\n" + b + "\r\n", false, {1, 2}},
        {"LF, no last end", a + "\n" + b, false, {1, 2}},
        {"CR", a + "\r" + b + "\r", false, {1, 2}},
        {"mark, header, blank lines, end mark", "\xef\xbb\xbf" + header + "\r\n\r\n" + a + "\r\n   \r\n\t\r\n" + b + "\r\n\x1a", true,
         {3, 6}},
        {"Windows-1252 line", a1252 + "\n\n" + b + "\n", false, {1, 3}},
    };
    // Bills, their lines and imported origins are deleted before each case, so A's new origin is
    // IMP-1 every time. The defaults' counter is not reset, so bill numbers keep rising and the
    // checks use bills instead of bill(n).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM CarInfo")));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Lading")));
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Origins WHERE OrNo LIKE 'IMP-%'")));
        const auto pre = import::PrescanOrderFile(c.file, c.header);
        ASSERT_TRUE(pre.ok) << qPrintable(pre.message);
        // The prescan drops the mark, header, blank lines and final 0x1A, leaving only A and B.
        EXPECT_EQ(pre.value.size(), 2);
        EXPECT_EQ(run(c.file, c.header), import::OrderRunEnd::Completed);
        // %3.3d pads to three digits, the form that starts each result line; for example, 3 gives
        // "003".
        const QString na = QString::asprintf("%3.3d", c.lines.first), nb = QString::asprintf("%3.3d", c.lines.second);
        EXPECT_EQ(results.filter(QStringLiteral("Starting new bill")),
                  (QStringList{QStringLiteral("%1 Starting new bill # %2 for order # A").arg(na, bills.value(0)),
                               QStringLiteral("%1 Starting new bill # %2 for order # B").arg(nb, bills.value(1))}));
        // Both encodings of A's line give the origin name Café Plant.
        EXPECT_TRUE(results.contains(QStringLiteral("%1   Adding new origin # IMP-1 for Caf\u00e9 Plant").arg(na)))
            << qPrintable(results.join(u'\n'));
        // A's bill holds Crates and B's holds Barrels in every case.
        EXPECT_EQ(column(QStringLiteral("SELECT L.LaCoCID, C.CFDesc FROM Lading L JOIN CarInfo C ON C.CFLaNo = L.LaNo ORDER BY L.LaCoCID")),
                  (QStringList{QStringLiteral("A|Crates"), QStringLiteral("B|Barrels")}));
    }
}

// New "IMP-" numbers pass over the numbers the table holds, in any case, and only those: a number
// with a leading zero or a trailing blank is another key.
TEST_P(OrderImportTest, NewNumbersPassOverTheNumbersTaken)
{
    // Taken are IMP-1, imp-2 (case ignored), IMP-3 and IMP-6. "IMP-4 " and "IMP-05" are other
    // keys, so 4 and 5 stay free. The three new consignees get IMP-4, IMP-5 and then IMP-7,
    // passing over 6.
    seed({hvtest::consigneeRow(QStringLiteral("IMP-1")), hvtest::consigneeRow(QStringLiteral("imp-2")),
          hvtest::consigneeRow(QStringLiteral("IMP-3")), hvtest::consigneeRow(QStringLiteral("IMP-4 ")),
          hvtest::consigneeRow(QStringLiteral("IMP-05")), hvtest::consigneeRow(QStringLiteral("IMP-6"))});
    // Each line names a consignee in column 8 with no number, so each adds a new consignee.
    const QStringList lines = {orderLine({{1, "A"}, {8, "First"}}), orderLine({{1, "B"}, {8, "Second"}}),
                               orderLine({{1, "C"}, {8, "Third"}})};
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Completed);
    EXPECT_EQ(results.filter(QStringLiteral("Adding new consignee")),
              (QStringList{QStringLiteral("001   Adding new consignee # IMP-4 for First"),
                           QStringLiteral("002   Adding new consignee # IMP-5 for Second"),
                           QStringLiteral("003   Adding new consignee # IMP-7 for Third")}));
}

TEST_P(OrderImportTest, AFailedOrderLeavesNothingOfItselfAndEndsTheRun)
{
    hvtest::injectFailure(conn(), QStringLiteral("no_fail_line"), QStringLiteral("INSERT"), QStringLiteral("CarInfo"),
                          QStringLiteral("NEW.CFDesc = 'FAIL'"));
    // Order B's first line brings a new origin, consignee, carrier, predefined line PD-B and type
    // NEWT, and all of them must go when its second line fails.
    const QStringList lines = {
        orderLine({{1, "A"}, {2, "Plant A"}, {16, "Fine"}}),
        orderLine({{1, "B"}, {2, "Plant B"}, {8, "Cons B"}, {32, "Carrier B"}, {15, "PD-B"}, {16, "Good"}, {23, "NEWT"}}),
        orderLine({{1, "B"}, {16, "FAIL"}}),
        orderLine({{1, "C"}, {2, "Plant C"}, {16, "Never"}}),
    };
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Failed);
    EXPECT_EQ(bills, QStringList{bill(1)});
    ASSERT_FALSE(results.isEmpty());
    EXPECT_TRUE(results.last().startsWith(QStringLiteral("RED 003   Order # B not imported, nothing of it kept: ")))
        << qPrintable(results.last());
    EXPECT_TRUE(results.last().contains(QStringLiteral("injected failure"))) << qPrintable(results.last());
    EXPECT_FALSE(results.join(u'\n').contains(QStringLiteral("order # C")));
    EXPECT_EQ(column(QStringLiteral("SELECT LaNo, LaCoCID FROM Lading ORDER BY LaNo")), QStringList{bill(1) + QStringLiteral("|A")});
    EXPECT_EQ(column(QStringLiteral("SELECT CFLaNo, CFSubNo, CFDesc FROM CarInfo ORDER BY CFLaNo, CFSubNo")),
              QStringList{bill(1) + QStringLiteral("|1|Fine")});
    // Nothing of order B: no origin, consignee, carrier, predefined information or look-up of it,
    // and its number is free again.
    EXPECT_EQ(column(QStringLiteral("SELECT OrNo FROM Origins ORDER BY OrNo")), (QStringList{QStringLiteral("IMP-1"), QStringLiteral("O1")}));
    EXPECT_EQ(column(QStringLiteral("SELECT CoNo FROM Cons ORDER BY CoNo")), QStringList{QStringLiteral("ACME-LONG1")});
    EXPECT_EQ(column(QStringLiteral("SELECT CaNo FROM Carriers ORDER BY CaNo")), QStringList{QStringLiteral("FAST")});
    EXPECT_EQ(column(QStringLiteral("SELECT CFPDNo FROM CarInfoPD ORDER BY CFPDNo")), QStringList{QStringLiteral("PD-1")});
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarType FROM LookCarType ORDER BY LUCarType")), QStringList());
    // Only A used a counter, so it stands at 2 and B's number will be given out again.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 2.0);
    // No transaction is left open after the failed order.
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_P(OrderImportTest, ARefusedBillNumberEndsTheRunWithItsMessage)
{
    // A bill already holding bill(2) makes order B's new number collide.
    seed({seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), bill(2)}})});
    const QStringList lines = {orderLine({{1, "A"}, {16, "One"}}), orderLine({{1, "B"}, {16, "Two"}})};
    // The run ends as Refused, not Failed, and raises the message checked below.
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Refused);
    EXPECT_EQ(bills, QStringList{bill(1)});
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Bill \"%1\" already exists. Please fix Current Value field on Defaults page.")
                                            .arg(bill(2))});
    EXPECT_EQ(results.size(), 3);   // order A's start, look-up and line; nothing of B
    // B's counter was not used up, so it stays at 2 after A.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT DefNo FROM Defaults")).toDouble(), 2.0);
    EXPECT_EQ(conn().transactionDepth(), 0);
}

TEST_P(OrderImportTest, ALookUpThatCannotBeAddedSaysSoAndTheOrderStays)
{
    // Every insert into the LTL class look-up fails.
    hvtest::injectFailure(conn(), QStringLiteral("no_class"), QStringLiteral("INSERT"), QStringLiteral("LookCarLTLClass"));
    const QStringList lines = {orderLine({{1, "A"}, {16, "Crates"}, {30, "85"}})};
    // The failed look-up is reported as not added, yet the run completes and the line still stores
    // class 85.
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Completed);
    EXPECT_EQ(results, (QStringList{QStringLiteral("001 Starting new bill # %1 for order # A").arg(bill(1)),
                                    QStringLiteral("001   Look-up description \"Crates\" added"),
                                    QStringLiteral("001   Look-up LTL Class \"85\" not added"),
                                    QStringLiteral("001   Carrier Info. line added for Crates")}));
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc")), QStringList{QStringLiteral("Crates")});
    EXPECT_EQ(column(QStringLiteral("SELECT CFDesc, CFLTLClass FROM CarInfo ORDER BY CFSubNo")), QStringList{QStringLiteral("Crates|85")});
}

TEST_P(OrderImportTest, ALearnedDescriptionCutToABlankIsShownAsStored)
{
    // The 40-character cut of the description ends in a blank, which the look-up does not store;
    // a later order's case variant of the stored value is not learned again.
    const QStringList lines = {orderLine({{1, "A"}, {16, "Hex bolts zinc plated M12 for lot 447 A BC"}}),
                               orderLine({{1, "B"}, {16, "HEX BOLTS ZINC PLATED M12 FOR LOT 447 A"}})};
    // Counted out, "Hex bolts zinc plated M12 for lot 447 A " is 40 characters, so the cut keeps
    // the blank after A. The look-up stores the text without it, while the line's result text
    // keeps it. B's 39 upper-case characters equal the stored look-up except for case, so B adds
    // no look-up.
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Completed);
    EXPECT_EQ(results, (QStringList{QStringLiteral("001 Starting new bill # %1 for order # A").arg(bill(1)),
                                    QStringLiteral("001   Look-up description \"Hex bolts zinc plated M12 for lot 447 A\" added"),
                                    QStringLiteral("001   Carrier Info. line added for Hex bolts zinc plated M12 for lot 447 A "),
                                    QStringLiteral("002 Starting new bill # %1 for order # B").arg(bill(2)),
                                    QStringLiteral("002   Carrier Info. line added for HEX BOLTS ZINC PLATED M12 FOR LOT 447 A")}));
    EXPECT_EQ(column(QStringLiteral("SELECT LUCarDesc FROM LookCarDesc ORDER BY LUCarDesc")),
              QStringList{QStringLiteral("Hex bolts zinc plated M12 for lot 447 A")});
}

TEST_P(OrderImportTest, TheBillTakesTheConsigneesStatementOnlyWhenItsOriginGaveNone)
{
    // Origins without a statement: one whose statement is empty text, one whose is NULL.
    seed({hvtest::originRow(QStringLiteral("O2"), {{QStringLiteral("OrName"), QStringLiteral("Empty Plant")},
                                                   {QStringLiteral("OrHazmatStmt"), QStringLiteral("")}}),
          hvtest::originRow(QStringLiteral("O3"), {{QStringLiteral("OrName"), QStringLiteral("Null Plant")}})});
    // With DefOrigins F, an order with no origin gets the first origin, O1; with N it gets none.
    // Column 2 is matched against origin names and column 7 against consignee numbers. O2's empty
    // statement and O3's NULL one both let the consignee's Keep dry through.
    const struct {
        const char* defOrigins;   // "F": the first origin (O1, with a statement) by default
        const char* origin;       // column 2
        const char* consignee;    // column 7 (ACME-LONG1 holds "Keep dry")
        const char* expected;     // LaOrNo|LaOrHazmatStmt|LaCoNo
    } cases[] = {
        {"F", "", "", "O1|Origin statement|NULL"},
        {"F", "", "ACME-LONG1", "O1|Origin statement|ACME-LONG1"},
        {"F", "Null Plant", "ACME-LONG1", "O3|Keep dry|ACME-LONG1"},
        {"N", "Empty Plant", "ACME-LONG1", "O2|Keep dry|ACME-LONG1"},
        {"N", "", "ACME-LONG1", "NULL|Keep dry|ACME-LONG1"},
        {"N", "Plant One", "ACME-LONG1", "O1|Origin statement|ACME-LONG1"},
        {"N", "Null Plant", "", "O3|NULL|NULL"},
    };
    // Lading is not cleared between cases, so each check reads only the one bill its own run made.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.defOrigins) + " / " + c.origin + " / " + c.consignee);
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefOrigins = ?"), {QString::fromLatin1(c.defOrigins)}));
        EXPECT_EQ(run({orderLine({{1, "A"}, {2, c.origin}, {7, c.consignee}})}, false), import::OrderRunEnd::Completed);
        ASSERT_EQ(bills.size(), 1);
        EXPECT_EQ(column(QStringLiteral("SELECT LaOrNo, LaOrHazmatStmt, LaCoNo FROM Lading WHERE LaNo = ?"), {bills.first()}),
                  QStringList{QString::fromLatin1(c.expected)});
    }
}

TEST_P(OrderImportTest, NamesWithApostrophesAndQuotesAreMatchedAsValues)
{
    // Q1's name holds apostrophes and quote marks that must be matched as plain text.
    seed({hvtest::originRow(QStringLiteral("Q1"), {{QStringLiteral("OrName"), QStringLiteral("Bob's ' or '1'='1")},
                                                   {QStringLiteral("OrAddr1"), QString()}})});
    // The second order names "Bob's", only the start of Q1's name, which finds no origin and adds
    // IMP-1.
    const QStringList lines = {orderLine({{1, "A"}, {2, "Bob's ' or '1'='1"}}), orderLine({{1, "B"}, {2, "Bob's"}})};
    EXPECT_EQ(run(lines, false), import::OrderRunEnd::Completed);
    EXPECT_EQ(results, (QStringList{QStringLiteral("001 Starting new bill # %1 for order # A").arg(bill(1)),
                                    QStringLiteral("001   Origin # Q1 found for Bob's ' or '1'='1"),
                                    QStringLiteral("002 Starting new bill # %1 for order # B").arg(bill(2)),
                                    QStringLiteral("002   Adding new origin # IMP-1 for Bob's")}));
}

TEST(OrderFile, MissingAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    // A name that does not exist gets its own message, not the "Cannot open file" form.
    EXPECT_EQ(import::ReadOrderFile(missing).message, QStringLiteral("Order file cannot be found"));
    // A name that stands for a FIFO, a device or a folder is there, but no file: refused by its
    // name, unread (never waiting for a FIFO's writer).
    const hvtest::FifoUnblocker unblocker(dir.path());
    for (const hvtest::FileKind kind : hvtest::kNotPlainFiles) {
        SCOPED_TRACE(hvtest::kindName(kind));
        const QString odd = dir.filePath(QStringLiteral("odd-%1.csv").arg(int(kind)));
        ASSERT_TRUE(hvtest::makeFileOfKind(odd, kind));
        const auto read = import::ReadOrderFile(odd);
        // The message names the path and adds the reason, and detail holds the reason alone.
        EXPECT_EQ(read.message, QStringLiteral("Cannot open file \"%1\": it is not a file.").arg(odd));
        EXPECT_EQ(read.detail, QStringLiteral("it is not a file"));
    }
    // A plain file is read byte for byte, with its CR LF kept.
    const QString locked = dir.filePath(QStringLiteral("locked.csv"));
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A,B\r\nC\r\n");
    f.close();
    const auto read = import::ReadOrderFile(locked);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.value, QByteArray("A,B\r\nC\r\n"));
    // Only where a plain user can be taken on: the folder is set to 0755 so that user can enter
    // it, and the file to owner-write only so they cannot read it. That refusal's message has no
    // reason after the path.
    if (hvtest::PlainUser::possible()) {   // a file nobody may read, met as a plain user
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                          QFileDevice::ReadOther | QFileDevice::ExeOther));
        ASSERT_TRUE(f.setPermissions(QFileDevice::WriteOwner));
        const hvtest::PlainUser plainUser;
        EXPECT_EQ(import::ReadOrderFile(locked).message, QStringLiteral("Cannot open file \"%1\".").arg(locked));
    }
}

// A file larger than any order file (just over the cap, and 100 GiB; both sparse) is refused
// before it is read, by its name; a file of the cap's size is read.
TEST(OrderFile, AFileOverTheCapIsRefusedUnread)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        qint64 size;
        bool read;
    } files[] = {{"cap.csv", import::kOrderFileCap, true}, {"over.csv", import::kOrderFileCap + 1, false}, {"huge.csv", 100LL << 30, false}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(hvtest::writeSparseFile(path, f.size));
        const auto read = import::ReadOrderFile(path);
        EXPECT_EQ(read.ok, f.read);
        if (f.read) {
            EXPECT_EQ(read.value.size(), f.size);
            continue;
        }
        // The refusal names the 16 MiB limit and leaves value empty.
        EXPECT_EQ(read.message, QStringLiteral("Cannot open file \"%1\": the file is larger than 16 MiB.").arg(path));
        EXPECT_EQ(read.detail, QStringLiteral("the file is larger than 16 MiB"));
        EXPECT_TRUE(read.value.isEmpty());
    }
}

// Instantiates OrderImportTest's parameterized tests through HV_BOTH_BACKENDS.
HV_BOTH_BACKENDS(OrderImportTest);

} // namespace
