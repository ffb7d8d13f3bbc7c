// The extract tables of query and report runs: their columns per type letter and flag set, read
// back from the database; the computed columns (formatted addresses, the bill-to block, date
// parts); the copy in steps with a stop request; the freight-charge correction.
#include "DbTest.h"
#include "ExtractTable.h"
#include "MasterRows.h"
#include "Product.h"
#include "SchemaSupport.h"
#include "TableDefs.h"
#include "TestSupport.h"

using namespace hv;
using namespace hv::reports;

namespace {

// Builds an item from its alias, its type letter and the schema's description of table.column, in
// the order ExtractItem takes them.
ExtractItem item(const char* table, const char* column, const char* alias, const char* letter)
{
    return {QString::fromLatin1(alias), QString::fromLatin1(letter),
            &schema::requireColumn(QString::fromLatin1(table), QString::fromLatin1(column))};
}

// The declared type of each column of a table, in column order, as the database reports it.
QStringList columnTypes(db::Connection& c, const QString& table)
{
    // Each entry is "name type", in column order, so the whole table can be compared with one
    // list.
    QStringList out;
    if (c.dialect().backend() == db::Backend::SQLite) {
        // On SQLite the declared types come back as written in the CREATE statement.
        const auto rows = c.query(QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), {table});
        for (const auto& r : *rows)
            out << r.text(u"name") + u' ' + r.text(u"type");
    } else {
        // On PostgreSQL the table is looked up in the current schema under its lower-cased name.
        const auto rows = c.query(QStringLiteral("SELECT column_name AS name, data_type AS type, character_maximum_length AS w, "
                                                 "numeric_precision AS p, numeric_scale AS s, udt_name AS u FROM information_schema.columns "
                                                 "WHERE table_schema = current_schema() AND table_name = lower(?) ORDER BY ordinal_position"),
                                  {table});
        for (const auto& r : *rows) {
            QString t = r.text(u"type");
            // A user-defined type such as citext is named by its udt_name rather than by
            // "USER-DEFINED".
            if (t == u"USER-DEFINED")
                t = r.text(u"u");
            // Numeric columns get precision and scale appended, e.g. numeric(19,4), so that widths
            // are compared too.
            if (t == u"numeric")
                t += QStringLiteral("(%1,%2)").arg(r.text(u"p"), r.text(u"s"));
            out << r.text(u"name") + u' ' + t;
        }
    }
    return out;
}

// Counts and stops a run after its n-th step.
struct StopAfter final : RunProgress {
    int stopAt = 0;
    int steps = 0;
    QList<int> meters;
    void setMeter(int percent) override { meters << percent; }
    void processEvents() override
    {
        if (++steps == stopAt)
            stopRequest = true;
    }
};

} // namespace

// The tests run once per backend. Each starts with all application tables created and a record
// whose work table is PrintQ1, with a fixed title and run date.
class ExtractTableTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        rec.WorkTable = QStringLiteral("PrintQ1");
        rec.Title = QStringLiteral("Bills by Carrier");
        rec.RunDate = QDateTime(QDate(2011, 4, 2), QTime(9, 30));
    }

    void seed(const QList<hvtest::SeedRow>& rows)
    {
        QString err;
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &err)) << qPrintable(err);
    }

    // Runs the query into rec.WorkTable; answers the rows written.
    ResultOf<ExtractOutcome> run(const ExtractQuery& q, RunProgress& progress, qint64 stepRows = 0)
    {
        // The order matters: DefineRTab builds the work table from the opened query, and
        // ExtractToRTab then copies into that table. A failure at either earlier step is returned
        // as this outcome's failure.
        auto opened = OpenExtractQuery(conn(), q, rec);
        if (!opened)
            return ResultOf<ExtractOutcome>::from(opened);
        const Result defined = DefineRTab(rec, conn(), opened.value, progress);
        if (!defined)
            return ResultOf<ExtractOutcome>::from(defined);
        // stepRows is passed through as the step size; the tests use 1, 5 and 10 rows a step
        // besides the default 0.
        return ExtractToRTab(rec, conn(), opened.value, progress, ExtractOptions{stepRows});
    }

    db::Rows rows(const QString& columns)
    {
        // RCtr is the identity column, so ordering by it lists the rows in the order they were
        // written.
        auto r = conn().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY RCtr").arg(columns, rec.WorkTable));
        EXPECT_TRUE(r.has_value()) << qPrintable(conn().lastError());
        // A failed query is recorded as a test failure and yields no rows, so the caller's size
        // check fails too.
        return r.value_or(db::Rows{});
    }

    ReportRecord rec;
};

// The table is read back from the database itself, so the test checks what each backend actually
// created.
TEST_P(ExtractTableTest, TheExtractTableHasItsColumnsPerLetterAndFlagSet)
{
    // The items cover every type letter. The two "I" items end up integer and bigint, so the type
    // follows the schema column, not just the letter. The "N" item over LaNo comes out
    // numeric(17,5), whatever LaNo is.
    const std::vector<ExtractItem> items{item("Lading", "LaNo", "LadingBOLNo", "A"),
                                         item("Lading", "LaFreightCharges", "LadingFreightCharges", "$"),
                                         item("Lading", "LaDate", "LadingDate", "D"),
                                         item("Lading", "LaPrepaid", "LadingFreightChargeTerms", "I"),
                                         item("Inventory", "InvNo", "InventoryNo", "I"),
                                         item("Lading", "LaShipped", "LadingShipped", "L"),
                                         item("Lading", "LaNotes", "LadingNotes", "M"),
                                         item("Lading", "LaNo", "SomeDecimal", "N")};
    // PostgreSQL reports every text column as citext, whatever its width, and dates as timestamps;
    // SQLite reports the declared types, with dates as TEXT.
    const bool pg = backend() == db::Backend::PostgreSQL;
    const QString text40 = pg ? QStringLiteral("citext") : QStringLiteral("VARCHAR(40)");
    const QString date = pg ? QStringLiteral("timestamp without time zone") : QStringLiteral("TEXT");
    const QString integer = pg ? QStringLiteral("integer") : QStringLiteral("INT");
    const QStringList resultColumns{
        QStringLiteral("rctr ") + (pg ? QStringLiteral("integer") : QStringLiteral("INTEGER")),
        QStringLiteral("ladingbolno ") + (pg ? QStringLiteral("citext") : QStringLiteral("VARCHAR(30)")),
        QStringLiteral("ladingfreightcharges ") + (pg ? QStringLiteral("numeric(19,4)") : QStringLiteral("NUMERIC(19,4)")),
        QStringLiteral("ladingdate ") + date,
        QStringLiteral("ladingfreightchargeterms ") + integer,
        QStringLiteral("inventoryno ") + (pg ? QStringLiteral("bigint") : QStringLiteral("BIGINT")),
        QStringLiteral("ladingshipped ") + (pg ? QStringLiteral("smallint") : QStringLiteral("INTEGER")),
        QStringLiteral("ladingnotes ") + (pg ? QStringLiteral("citext") : QStringLiteral("TEXT")),
        QStringLiteral("somedecimal ") + (pg ? QStringLiteral("numeric(17,5)") : QStringLiteral("NUMERIC(17,5)"))};
    // One address block: five formatted lines, each 40 characters wide, named prefix +
    // "addressformatted" + 1 to 5.
    auto block = [&](const QString& prefix) {
        QStringList l;
        for (int n = 1; n <= 5; ++n)
            l << QStringLiteral("%1addressformatted%2 ").arg(prefix).arg(n) + text40;
        return l;
    };
    const QString v = pg ? QStringLiteral("citext") : QString();
    auto vc = [&](int w) { return pg ? v : QStringLiteral("VARCHAR(%1)").arg(w); };
    // The ten bill-to fields with their widths: source code and file, name, two address lines,
    // city, state, postal code, phone and fax.
    const QStringList billTo{QStringLiteral("billtosourcecode ") + vc(10), QStringLiteral("billtosourcefile ") + vc(10),
                             QStringLiteral("billtoname ") + vc(30), QStringLiteral("billtoaddress1 ") + vc(30),
                             QStringLiteral("billtoaddress2 ") + vc(30), QStringLiteral("billtocity ") + vc(25),
                             QStringLiteral("billtostateorprovince ") + vc(2), QStringLiteral("billtopostalcode ") + vc(10),
                             QStringLiteral("billtophone ") + vc(15), QStringLiteral("billtofax ") + vc(15)};
    const QStringList dates{QStringLiteral("rptstartdate ") + date, QStringLiteral("rptenddate ") + date};
    const QStringList parts{QStringLiteral("rptrecmonth ") + integer, QStringLiteral("rptrecday ") + integer,
                            QStringLiteral("rptrecyear ") + integer, QStringLiteral("rptrecym ") + vc(6)};
    const QStringList tail{QStringLiteral("copyright ") + vc(100), QStringLiteral("rundate ") + date};

    struct Case {
        std::array<bool, 4> flags;
        bool dateField;
        QStringList expected;
    };
    // Flag positions are carrier, consignee, origin and bill-to, in that order. The bill-to flag
    // adds its ten fields and then its own block, and all blocks sit between the result columns
    // and the dates.
    const std::vector<Case> cases{
        {{false, false, false, false}, false, resultColumns + dates + tail},
        {{true, false, false, false}, true, resultColumns + block(QStringLiteral("carrier")) + dates + parts + tail},
        {{false, true, true, false}, false, resultColumns + block(QStringLiteral("cons")) + block(QStringLiteral("origin")) + dates + tail},
        {{true, true, true, true}, true,
         resultColumns + block(QStringLiteral("carrier")) + block(QStringLiteral("cons")) + block(QStringLiteral("origin")) + billTo
             + block(QStringLiteral("billto")) + dates + parts + tail},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case needs a table of its own, because defining one that already exists fails, as
        // the end of this test shows.
        rec.WorkTable = QStringLiteral("PrintQ%1").arg(++n);
        rec.AddressFlags = c.flags;
        rec.DateFieldName = c.dateField ? QStringLiteral("LaDate") : QString();
        RunProgress progress;
        // The selected literals 7 and 1.5 do not decide column types; InventoryNo and SomeDecimal
        // take theirs from their items.
        ExtractQuery q{items, QStringLiteral("SELECT LaNo AS LadingBOLNo, LaFreightCharges AS LadingFreightCharges, LaDate AS LadingDate, "
                                             "LaPrepaid AS LadingFreightChargeTerms, 7 AS InventoryNo, LaShipped AS LadingShipped, "
                                             "LaNotes AS LadingNotes, 1.5 AS SomeDecimal FROM Lading"),
                       {}, {}};
        auto opened = OpenExtractQuery(conn(), q, rec);
        ASSERT_TRUE(opened.ok) << qPrintable(opened.detail);
        ASSERT_TRUE(DefineRTab(rec, conn(), opened.value, progress).ok) << qPrintable(conn().lastError());
        QStringList got = columnTypes(conn(), rec.WorkTable);
        // Only the name part is lower-cased, since SQLite keeps the declared case of names while
        // PostgreSQL folds it; type spellings are compared as reported.
        for (QString& g : got)
            g = g.section(u' ', 0, 0).toLower() + u' ' + g.section(u' ', 1);
        EXPECT_EQ(got, c.expected) << "case " << n;
    }
    // A table that exists already cannot be created again.
    RunProgress progress;
    // rec.WorkTable still names the last case's table, PrintQ4, which exists by now.
    auto opened = OpenExtractQuery(conn(), ExtractQuery{{items[0]}, QStringLiteral("SELECT LaNo AS LadingBOLNo FROM Lading"), {}, {}}, rec);
    ASSERT_TRUE(opened.ok);
    const Result again = DefineRTab(rec, conn(), opened.value, progress);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("Cannot create extract file."));
}

TEST_P(ExtractTableTest, FormattedAddressesBillToAndDateParts)
{
    // FULL has every carrier field, with trailing blanks on name and city. NOADDR has a blank
    // first line and no second. EMPTY has nothing. B1 bills the consignee ("Y"), B2 the third
    // party O3, and B3 neither, and B3 carries the zero date.
    seed({hvtest::carrierRow(QStringLiteral("FULL"), {{QStringLiteral("CaName"), QStringLiteral("Acme Freight  ")},
                                                     {QStringLiteral("CaAddr1"), QStringLiteral("1 Main St")},
                                                     {QStringLiteral("CaAddr2"), QStringLiteral("Suite 5")},
                                                     {QStringLiteral("CaCity"), QStringLiteral("Dayton ")},
                                                     {QStringLiteral("CaState"), QStringLiteral("OH")},
                                                     {QStringLiteral("CaPostal"), QStringLiteral("45402")}}),
          hvtest::carrierRow(QStringLiteral("NOADDR"), {{QStringLiteral("CaName"), QStringLiteral("Bare Lines")},
                                                       {QStringLiteral("CaAddr1"), QStringLiteral("   ")},
                                                       {QStringLiteral("CaCity"), QStringLiteral("Akron")},
                                                       {QStringLiteral("CaState"), QStringLiteral("OH")},
                                                       {QStringLiteral("CaPostal"), QStringLiteral("44301")}}),
          hvtest::carrierRow(QStringLiteral("EMPTY")),
          hvtest::consigneeRow(QStringLiteral("C1"), {{QStringLiteral("CoName"), QStringLiteral("Smith, Inc")},
                                                     {QStringLiteral("CoAddr1"), QStringLiteral("9 Elm")},
                                                     {QStringLiteral("CoCity"), QStringLiteral("Troy")},
                                                     {QStringLiteral("CoState"), QStringLiteral("NY")},
                                                     {QStringLiteral("CoPostal"), QStringLiteral("12180")},
                                                     {QStringLiteral("CoPhone"), QStringLiteral("518-555-0100")},
                                                     {QStringLiteral("CoFax"), QStringLiteral("518-555-0101")}}),
          hvtest::originRow(QStringLiteral("O3"), {{QStringLiteral("OrName"), QStringLiteral("Third Party Co")},
                                                 {QStringLiteral("OrCity"), QStringLiteral("Erie")},
                                                 {QStringLiteral("OrState"), QStringLiteral("PA")},
                                                 {QStringLiteral("OrPostal"), QStringLiteral("16501")}}),
          hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B1")},
                                                     {QStringLiteral("LaCaNo"), QStringLiteral("FULL")},
                                                     {QStringLiteral("LaCoNo"), QStringLiteral("C1")},
                                                     {QStringLiteral("LaUseCoRefAsRemitTo"), QStringLiteral("Y")},
                                                     {QStringLiteral("LaRemitToOrNo"), QStringLiteral("O3")},
                                                     {QStringLiteral("LaDate"), QDateTime(QDate(2011, 3, 14), QTime(10, 5))}}),
          hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B2")},
                                                     {QStringLiteral("LaCaNo"), QStringLiteral("NOADDR")},
                                                     {QStringLiteral("LaCoNo"), QStringLiteral("C1")},
                                                     {QStringLiteral("LaUseCoRefAsRemitTo"), QStringLiteral("N")},
                                                     {QStringLiteral("LaRemitToOrNo"), QStringLiteral("O3")}}),
          hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B3")},
                                                     {QStringLiteral("LaCaNo"), QStringLiteral("EMPTY")},
                                                     {QStringLiteral("LaUseCoRefAsRemitTo"), QStringLiteral("N")},
                                                     {QStringLiteral("LaDate"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))}})});
    // Only the carrier block and the bill-to part are asked for; no consignee or origin blocks.
    rec.AddressFlags = {true, false, false, true};
    rec.DateFieldName = QStringLiteral("LaDate");
    // DateFieldQName is the alias under which the date field appears in the query's results.
    rec.DateFieldQName = QStringLiteral("LadingDate");
    rec.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
    const std::vector<ExtractItem> items{item("Lading", "LaNo", "LadingBOLNo", "A"),
                                         item("Carriers", "CaName", "CarrierName", "A"),
                                         item("Carriers", "CaAddr1", "CarrierAddress1", "A"),
                                         item("Carriers", "CaAddr2", "CarrierAddress2", "A"),
                                         item("Carriers", "CaCity", "CarrierCity", "A"),
                                         item("Carriers", "CaState", "CarrierStateOrProvince", "A"),
                                         item("Carriers", "CaPostal", "CarrierPostalCode", "A"),
                                         item("Lading", "LaDate", "LadingDate", "D"),
                                         item("Lading", "LaUseCoRefAsRemitTo", "LadingUseConsForBillTo", "A"),
                                         item("Lading", "LaCoNo", "LadingConsNo", "A"),
                                         item("Lading", "LaRemitToOrNo", "LadingThirdPartyFreightNo", "A")};
    // The order list on LadingBOLNo makes B1, B2 and B3 take RCtr 1, 2 and 3; the join keeps all
    // three, since each carrier exists.
    const ExtractQuery q{items,
                         QStringLiteral("SELECT LaNo AS LadingBOLNo, CaName AS CarrierName, CaAddr1 AS CarrierAddress1, CaAddr2 AS CarrierAddress2, "
                                        "CaCity AS CarrierCity, CaState AS CarrierStateOrProvince, CaPostal AS CarrierPostalCode, "
                                        "LaDate AS LadingDate, LaUseCoRefAsRemitTo AS LadingUseConsForBillTo, LaCoNo AS LadingConsNo, "
                                        "LaRemitToOrNo AS LadingThirdPartyFreightNo FROM Carriers, Lading WHERE LaCaNo = CaNo"),
                         {},
                         {QStringLiteral("LadingBOLNo")}};
    RunProgress progress;
    const auto out = run(q, progress);
    ASSERT_TRUE(out.ok) << qPrintable(out.detail);
    EXPECT_EQ(out.value.rows, 3);

    const db::Rows r = rows(QStringLiteral("*"));
    ASSERT_EQ(r.size(), 3);
    // A null line is shown as "<null>", so a missing line differs from an empty one.
    auto lines = [&](int row, const QString& prefix) {
        QStringList l;
        for (int n = 1; n <= 5; ++n) {
            const QVariant v = r[row].value(QStringLiteral("%1AddressFormatted%2").arg(prefix).arg(n));
            l << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        return l;
    };
    const QString N = QStringLiteral("<null>");
    // All lines present; no address lines; everything empty.
    EXPECT_EQ(lines(0, QStringLiteral("Carrier")), (QStringList{QStringLiteral("Acme Freight"), QStringLiteral("1 Main St"),
                                                                QStringLiteral("Suite 5"), QStringLiteral("Dayton, OH 45402"), N}));
    // Blank lines are skipped and later lines move up: "Bare Lines" is followed straight by the
    // city line, and the other three stay null.
    EXPECT_EQ(lines(1, QStringLiteral("Carrier")), (QStringList{QStringLiteral("Bare Lines"), QStringLiteral("Akron, OH 44301"), N, N, N}));
    // With every field empty there is no name line, yet the city line is still built as city,
    // comma, blank, state, blank, postal, which leaves ",  ".
    EXPECT_EQ(lines(2, QStringLiteral("Carrier")), (QStringList{QStringLiteral(",  "), N, N, N, N}));

    // Bill-to: the consignee ("Y"), the third party, neither.
    EXPECT_EQ(r[0].text(u"BillToSourceCode"), QStringLiteral("C1"));
    // With "Y" the bill-to is the lading's consignee, and its source file is "Cons".
    EXPECT_EQ(r[0].text(u"BillToSourceFile"), QStringLiteral("Cons"));
    EXPECT_EQ(r[0].text(u"BillToName"), QStringLiteral("Smith, Inc"));
    EXPECT_EQ(r[0].text(u"BillToPhone"), QStringLiteral("518-555-0100"));
    EXPECT_EQ(r[0].text(u"BillToFax"), QStringLiteral("518-555-0101"));
    EXPECT_EQ(lines(0, QStringLiteral("BillTo")), (QStringList{QStringLiteral("Smith, Inc"), QStringLiteral("9 Elm"),
                                                               QStringLiteral("Troy, NY 12180"), N, N}));
    // With "N" the bill-to comes from the third-party number, with source file "Origins"; O3 has
    // no address lines, so its city line follows the name.
    EXPECT_EQ(r[1].text(u"BillToSourceCode"), QStringLiteral("O3"));
    EXPECT_EQ(r[1].text(u"BillToSourceFile"), QStringLiteral("Origins"));
    EXPECT_EQ(r[1].text(u"BillToName"), QStringLiteral("Third Party Co"));
    EXPECT_EQ(lines(1, QStringLiteral("BillTo")), (QStringList{QStringLiteral("Third Party Co"), QStringLiteral("Erie, PA 16501"), N, N, N}));
    // B3 has neither source, so every bill-to field is null, while its block still gets the empty
    // city line.
    for (const char* c : {"BillToSourceCode", "BillToSourceFile", "BillToName", "BillToCity", "BillToPhone"})
        EXPECT_TRUE(r[2].value(QString::fromLatin1(c)).isNull()) << c;
    EXPECT_EQ(lines(2, QStringLiteral("BillTo")), (QStringList{QStringLiteral(",  "), N, N, N, N}));

    // Date parts: a date, no date, the zero date.
    EXPECT_EQ(r[0].int64(u"RptRecMonth"), 3);
    EXPECT_EQ(r[0].int64(u"RptRecDay"), 14);
    EXPECT_EQ(r[0].int64(u"RptRecYear"), 2011);
    // RptRecYM is the year followed by a two-digit month: 201103 for 14 March 2011.
    EXPECT_EQ(r[0].text(u"RptRecYM"), QStringLiteral("201103"));
    // B2 has no date and B3 the zero date 12/30/1899; both leave all four parts null.
    for (int row : {1, 2})
        for (const char* c : {"RptRecMonth", "RptRecDay", "RptRecYear", "RptRecYM"})
            EXPECT_TRUE(r[row].value(QString::fromLatin1(c)).isNull()) << row << c;

    // The run's values on every row.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(r[row].int64(u"RCtr"), row + 1);
        EXPECT_EQ(r[row].dateTime(u"RptStartDate"), rec.StartDate);
        EXPECT_TRUE(r[row].value(u"RptEndDate").isNull());
        EXPECT_EQ(r[row].text(u"Copyright"), CopyrightLine());
        EXPECT_EQ(r[row].dateTime(u"RunDate"), rec.RunDate);
    }
}

// Only the city is selected, so the missing name, lines, state and postal read as empty text,
// giving "Kent,  " and no further lines. Bill-to fields absent from the query leave the source
// null, and the block still gets ",  ".
TEST_P(ExtractTableTest, AMissingBlockFieldReadsAsEmpty)
{
    seed({hvtest::carrierRow(QStringLiteral("K1"), {{QStringLiteral("CaCity"), QStringLiteral("Kent")}}),
          hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B1")}, {QStringLiteral("LaCaNo"), QStringLiteral("K1")}})});
    rec.AddressFlags = {true, false, false, true};
    const ExtractQuery q{{item("Lading", "LaNo", "LadingBOLNo", "A"), item("Carriers", "CaCity", "CarrierCity", "A")},
                         QStringLiteral("SELECT LaNo AS LadingBOLNo, CaCity AS CarrierCity FROM Carriers, Lading WHERE LaCaNo = CaNo"),
                         {},
                         {}};
    RunProgress progress;
    const auto out = run(q, progress);
    ASSERT_TRUE(out.ok) << qPrintable(out.detail);
    const db::Rows r = rows(QStringLiteral("CarrierAddressFormatted1, CarrierAddressFormatted2, BillToSourceCode, BillToAddressFormatted1"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].text(u"CarrierAddressFormatted1"), QStringLiteral("Kent,  "));
    EXPECT_TRUE(r[0].value(u"CarrierAddressFormatted2").isNull());
    EXPECT_TRUE(r[0].value(u"BillToSourceCode").isNull());
    EXPECT_EQ(r[0].text(u"BillToAddressFormatted1"), QStringLiteral(",  "));
}

// Every mix of a present, blank and missing name and address lines; the steps (one row a step)
// and the statement that writes every row at once give the same table.
TEST_P(ExtractTableTest, EveryMixOfAddressLinesAndTheOneStatementWriteTheSameRows)
{
    QList<hvtest::SeedRow> seedRows;
    QList<QStringList> expected;
    const char* const parts[3] = {"CaName", "CaAddr1", "CaAddr2"};
    const QString texts[3] = {QStringLiteral("Name  "), QStringLiteral("Line One"), QStringLiteral(" Line Two")};
    // The expected lines: trailing blanks are trimmed from the name, while the leading blank of
    // line two is kept.
    const QString shown[3] = {QStringLiteral("Name"), QStringLiteral("Line One"), QStringLiteral(" Line Two")};
    for (int mask = 0; mask < 8; ++mask) {
        hvtest::ColumnValues values{{QStringLiteral("CaCity"), QStringLiteral("Kent")},
                                                   {QStringLiteral("CaState"), QStringLiteral("OH")},
                                                   {QStringLiteral("CaPostal"), QStringLiteral("44240")}};
        QStringList lines;
        for (int p = 0; p < 3; ++p) {
            if (mask & (1 << p)) {
                values.push_back({QString::fromLatin1(parts[p]), texts[p]});
                lines << shown[p];
            } else if ((mask + p) % 2 == 0) {
                values.push_back({QString::fromLatin1(parts[p]), QStringLiteral("   ")});   // blank, else missing
            }
        }
        lines << QStringLiteral("Kent, OH 44240");
        // Unused lines of the five stay null.
        while (lines.size() < 5)
            lines << QStringLiteral("<null>");
        expected << lines;
        const QString no = QStringLiteral("K%1").arg(mask);
        seedRows << hvtest::carrierRow(no, values)
                 << hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B%1").arg(mask)}, {QStringLiteral("LaCaNo"), no}});
    }
    seed(seedRows);
    rec.AddressFlags = {true, false, false, false};
    rec.DateFieldName = QStringLiteral("LaDate");
    rec.DateFieldQName = QStringLiteral("LadingDate");
    // The "?" bound to "none" filters out no bill, but it sends parameters through both the
    // stepped and the one-statement paths.
    const ExtractQuery q{{item("Lading", "LaNo", "LadingBOLNo", "A"), item("Carriers", "CaName", "CarrierName", "A"),
                          item("Carriers", "CaAddr1", "CarrierAddress1", "A"), item("Carriers", "CaAddr2", "CarrierAddress2", "A"),
                          item("Carriers", "CaCity", "CarrierCity", "A"), item("Carriers", "CaState", "CarrierStateOrProvince", "A"),
                          item("Carriers", "CaPostal", "CarrierPostalCode", "A"), item("Lading", "LaDate", "LadingDate", "D")},
                         QStringLiteral("SELECT LaNo AS LadingBOLNo, CaName AS CarrierName, CaAddr1 AS CarrierAddress1, CaAddr2 AS CarrierAddress2, "
                                        "CaCity AS CarrierCity, CaState AS CarrierStateOrProvince, CaPostal AS CarrierPostalCode, "
                                        "LaDate AS LadingDate FROM Carriers, Lading WHERE LaCaNo = CaNo AND LaNo <> ?"),
                         {QStringLiteral("none")},
                         {QStringLiteral("LadingBOLNo")}};
    RunProgress progress;
    // Step size 1: one row a step.
    const auto out = run(q, progress, 1);
    ASSERT_TRUE(out.ok) << qPrintable(out.detail);
    const db::Rows r = rows(QStringLiteral("*"));
    ASSERT_EQ(r.size(), 8);
    for (int mask = 0; mask < 8; ++mask) {
        QStringList lines;
        for (int n = 1; n <= 5; ++n) {
            const QVariant v = r[mask].value(QStringLiteral("CarrierAddressFormatted%1").arg(n));
            lines << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        }
        EXPECT_EQ(lines, expected[mask]) << mask;
    }

    // A second table from the same record, filled by a single statement, must equal the stepped
    // table in every column of every row, RCtr included.
    ReportRecord all = rec;
    all.WorkTable = QStringLiteral("PrintQ2");
    const db::TableDef def = ExtractTableDef(all, q.items);
    ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def, def.name))) << qPrintable(conn().lastError());
    // ExtractInOneStatement answers the statement and its parameters; it writes into an existing
    // table, hence the table created just above from ExtractTableDef.
    const auto [sql, params] = ExtractInOneStatement(all, conn().dialect(), q);
    ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(conn().lastError());
    const auto one = conn().query(QStringLiteral("SELECT * FROM PrintQ2 ORDER BY RCtr"));
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), r.size());
    for (size_t i = 0; i < r.size(); ++i)
        for (const db::ColumnDef& c : def.columns)
            EXPECT_EQ((*one)[i].value(c.name), r[i].value(c.name)) << i << ' ' << qPrintable(c.name);
}

TEST_P(ExtractTableTest, AStopAfterAStepKeepsExactlyTheRowsOfTheStepsBefore)
{
    // Bills B001 to B025 get terms 24 down to 0, so ordering by terms reverses the bill numbers.
    QList<hvtest::SeedRow> bills;
    for (int i = 1; i <= 25; ++i)
        bills << hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0'))},
                                                           {QStringLiteral("LaPrepaid"), 25 - i}});
    seed(bills);
    const ExtractQuery q{{item("Lading", "LaNo", "LadingBOLNo", "A"), item("Lading", "LaPrepaid", "LadingFreightChargeTerms", "I")},
                         QStringLiteral("SELECT LaNo AS LadingBOLNo, LaPrepaid AS LadingFreightChargeTerms FROM Lading"),
                         {},
                         {QStringLiteral("LadingFreightChargeTerms")}};
    for (int j : {1, 2, 3}) {
        for (hv::MsgAnswer declined : {hv::MsgAnswer::No, hv::MsgAnswer::Cancel}) {
            SCOPED_TRACE(j);
            // A distinct table for each pair: j times 10 plus the numeric value of the declined
            // answer.
            rec.WorkTable = QStringLiteral("PrintQ%1").arg(j * 10 + int(declined));
            hvtest::ScriptedMessages msgs;
            // A stop declined after step 1, then one confirmed after step j.
            msgs.answer(declined);
            // The first prompt gets the declining answer, and the second gets Yes.
            msgs.answer(hv::MsgAnswer::Yes);
            struct Progress final : RunProgress {
                int j = 0, steps = 0;
                void processEvents() override
                {
                    ++steps;
                    // A stop is requested after step 1, which is declined, and again after step j
                    // + 1, which is confirmed.
                    if (steps == 1 || steps == j + 1)
                        stopRequest = true;
                }
            } progress;
            progress.j = j;
            const auto out = run(q, progress, 5);
            ASSERT_TRUE(out.ok) << qPrintable(out.detail);
            // E.g. j = 2: stops after steps 1 and 3, and three steps of 5 keep 15 rows.
            const int kept = (j + 1) * 5;   // the stop is served after step j + 1
            EXPECT_TRUE(out.value.stopped);
            EXPECT_TRUE(progress.stopRequest);
            EXPECT_EQ(out.value.rows, kept);
            // Both prompts ask the same question, which shows the declined stop was also put to
            // the user.
            EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Stop this query?"), QStringLiteral("Stop this query?")}));
            const db::Rows r = rows(QStringLiteral("RCtr, LadingBOLNo"));
            ASSERT_EQ(r.size(), kept);
            // In order-list order: the highest bill number has the lowest terms.
            for (int i = 0; i < kept; ++i) {
                // RCtr follows the write order, and row i holds bill 25 - i: row 0 is B025, with
                // terms 0.
                EXPECT_EQ(r[i].int64(u"RCtr"), i + 1);
                EXPECT_EQ(r[i].text(u"LadingBOLNo"), QStringLiteral("B%1").arg(25 - i, 3, 10, QChar(u'0')));
            }
        }
    }
    // Without a stop every row arrives; the meter moves by the steps.
    rec.WorkTable = QStringLiteral("PrintQ99");
    // StopAfter with stopAt left at 0 never stops, so the run goes to the end.
    StopAfter all;
    const auto out = run(q, all, 10);
    ASSERT_TRUE(out.ok);
    EXPECT_FALSE(out.value.stopped);
    EXPECT_EQ(out.value.rows, 25);
    // Steps of 10 over 25 rows give 0 before the first step, then 10/25 = 40, 20/25 = 80, 25/25 =
    // 100, and a final 100.
    EXPECT_EQ(all.meters, (QList<int>{0, 40, 80, 100, 100}));
}

TEST_P(ExtractTableTest, FreightChargesStayOnTheFirstRowOfEachBill)
{
    // B1 has two carrier lines, so the joined rows repeat its charge; B2 has one line.
    seed({hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B1")}, {QStringLiteral("LaFreightCharges"), 125.5}}),
          hvtest::seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QStringLiteral("B2")}, {QStringLiteral("LaFreightCharges"), 40}}),
          hvtest::seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), QStringLiteral("B1")}, {QStringLiteral("CFSubNo"), 1}}),
          hvtest::seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), QStringLiteral("B1")}, {QStringLiteral("CFSubNo"), 2}}),
          hvtest::seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), QStringLiteral("B2")}, {QStringLiteral("CFSubNo"), 1}})});
    const ExtractQuery q{{item("Lading", "LaNo", "LadingBOLNo", "A"), item("Lading", "LaFreightCharges", "LadingFreightCharges", "$"),
                          item("CarInfo", "CFSubNo", "CarrierLineNo", "I")},
                         QStringLiteral("SELECT LaNo AS LadingBOLNo, LaFreightCharges AS LadingFreightCharges, CFSubNo AS CarrierLineNo "
                                        "FROM CarInfo, Lading WHERE LaNo = CFLaNo"),
                         {},
                         {QStringLiteral("LadingBOLNo"), QStringLiteral("CarrierLineNo")}};
    RunProgress progress;
    ASSERT_TRUE(run(q, progress).ok);
    // Other routines and phases change nothing.
    EXPECT_TRUE(RunSpecialRoutine(rec, conn(), QStringLiteral("BeforeQuery"), QStringLiteral("FreightChargesReport"), progress));
    // The BeforeQuery phase and the other report name both leave the charges as extracted.
    EXPECT_TRUE(RunSpecialRoutine(rec, conn(), QStringLiteral("AfterExtract"), QStringLiteral("CarrierReport"), progress));
    // Row 1 is B1's second line, still 125.5 before the correction.
    EXPECT_DOUBLE_EQ(rows(QStringLiteral("LadingFreightCharges"))[1].money(u"LadingFreightCharges").toDouble(), 125.5);
    // After extraction, for FreightChargesReport, every row but the first of each bill gets a zero
    // charge: B1's second line drops to 0, and B2 keeps 40.
    EXPECT_TRUE(RunSpecialRoutine(rec, conn(), QStringLiteral("AfterExtract"), QStringLiteral("FreightChargesReport"), progress));
    const db::Rows r = rows(QStringLiteral("LadingBOLNo, CarrierLineNo, LadingFreightCharges"));
    ASSERT_EQ(r.size(), 3);
    EXPECT_DOUBLE_EQ(r[0].money(u"LadingFreightCharges").toDouble(), 125.5);
    EXPECT_DOUBLE_EQ(r[1].money(u"LadingFreightCharges").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(r[2].money(u"LadingFreightCharges").toDouble(), 40);
}

// A statement over a missing table fails at opening, with this message, before any table is
// defined.
TEST_P(ExtractTableTest, AStatementThatFailsDoesNotMakeSense)
{
    RunProgress progress;
    const auto opened = OpenExtractQuery(conn(), ExtractQuery{{item("Lading", "LaNo", "LadingBOLNo", "A")},
                                                              QStringLiteral("SELECT LaNo AS LadingBOLNo FROM NoSuchTable"), {}, {}},
                                         rec);
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.message, QStringLiteral("The query for this report does not make sense."));
}

// ClearReportRecord empties the report fields, flags and lists and stamps RunDate with the given
// time; the queue number and work table survive.
TEST(ExtractRecordTest, ClearReportRecordKeepsQueueNumberAndWorkTable)
{
    ReportRecord r;
    r.ReportLink = QStringLiteral("CarrierReport");
    r.Title = QStringLiteral("Bills");
    r.DateFieldName = QStringLiteral("LaDate");
    r.DateFieldQName = QStringLiteral("LadingDate");
    r.StartDate = QDateTime(QDate(2011, 3, 1), QTime());
    r.EndDate = QDateTime(QDate(2011, 3, 31), QTime());
    r.TableFlags.fill(true);
    r.AddressFlags.fill(true);
    r.SelectList << QStringLiteral("x");
    r.WhereList << QStringLiteral("y");
    r.QueueNo = 7;
    r.WorkTable = QStringLiteral("PrintQ7");
    const QDateTime now(QDate(2011, 4, 1), QTime(8, 0));
    ClearReportRecord(r, now);
    EXPECT_TRUE(QString(r.ReportLink).isEmpty());
    EXPECT_TRUE(QString(r.Title).isEmpty());
    EXPECT_TRUE(QString(r.DateFieldName).isEmpty());
    EXPECT_TRUE(QString(r.DateFieldQName).isEmpty());
    EXPECT_FALSE(r.StartDate.isValid());
    EXPECT_FALSE(r.EndDate.isValid());
    EXPECT_EQ(r.TableFlags, (std::array<bool, 10>{}));
    EXPECT_EQ(r.AddressFlags, (std::array<bool, 4>{}));
    EXPECT_TRUE(r.SelectList.isEmpty());
    EXPECT_TRUE(r.WhereList.isEmpty());
    EXPECT_EQ(r.RunDate, now);
    EXPECT_EQ(r.QueueNo, 7);
    EXPECT_EQ(r.WorkTable, QStringLiteral("PrintQ7"));
}

TEST(ExtractRecordTest, StopThisProcedureOnlyOnYes)
{
    // With a stop requested, CheckAbortButton shows a warning with Yes, No and Cancel. Only Yes
    // returns true and keeps the request, while No and Cancel clear it.
    for (auto [answer, stops] : {std::pair{MsgAnswer::Yes, true}, {MsgAnswer::No, false}, {MsgAnswer::Cancel, false}}) {
        hvtest::ScriptedMessages msgs;
        msgs.answer(answer);
        RunProgress p;
        p.stopRequest = true;
        EXPECT_EQ(CheckAbortButton(p), stops);
        EXPECT_EQ(p.stopRequest, stops);
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, QStringLiteral("Stop this procedure?"));
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Warning);
        EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNoCancel);
    }
    // Without a request no prompt appears, and the answer is false.
    hvtest::ScriptedMessages msgs;
    RunProgress p;
    EXPECT_FALSE(CheckAbortButton(p));
    EXPECT_TRUE(msgs.shown.empty());
}

// Instantiates the fixture's TEST_P tests; backend() tells each run which database it has.
HV_BOTH_BACKENDS(ExtractTableTest);
