// Query building without a database: the plan's refusals, the conditions each selector type
// renders per backend, the joins of each set of tables, the order lists and the minimum data's
// catalogue and standard reports checked against the table descriptions.
#include "MinimumQueries.h"
#include "QueryPrep.h"
#include "TableDefs.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace hv;
using namespace hv::reports;

namespace {

// The two backends' SQL dialects, for checking the text each one renders without opening a
// connection.
const db::Dialect& sqlite() { return db::dialectFor(db::Backend::SQLite); }
const db::Dialect& postgres() { return db::dialectFor(db::Backend::PostgreSQL); }

QString lf(const char* lines) { return QString::fromUtf8(lines); }

// Converts bound parameters to strings for comparison. Dates become ISO "yyyy-MM-dd", so
// "2011-04-01" can be written in the cases; other values use QVariant::toString.
QStringList texts(const QVariantList& params)
{
    QStringList out;
    for (const QVariant& v : params)
        out << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
    return out;
}

// Prepares the lines with an empty record and, by default, the built-in minimum catalogue. When
// out is given, the record as QueryPrep left it is copied there.
ResultOf<QueryPlan> prep(const QString& lines, ReportRecord* out = nullptr, const QueryCatalogue& cat = hvtest::minimumCatalogue())
{
    ReportRecord rec;
    auto r = QueryPrep(rec, lines, cat);
    if (out)
        *out = rec;
    return r;
}

// The statement's parts come in a fixed order. The select list follows the lines; the WHERE has
// the selector conditions first, then the date range on the record's date field (end + 1 day,
// 03/31 becoming 04/01), then the join between the flagged tables.
TEST(QueryPrep, TheWorkedExampleGivesItsStatementOnBothBackends)
{
    ReportRecord rec;
    rec.DateFieldName = QStringLiteral("LaDate");
    rec.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
    rec.EndDate = QDateTime(QDate(2011, 3, 31), QTime(0, 0));
    const auto plan = QueryPrep(rec, lf("CaName~ACME~~~~~A~\r\nLaNo~~~~~~~\r\nLaDate~~~~~~~\r\n"), hvtest::minimumCatalogue());
    ASSERT_TRUE(plan.ok) << plan.detail.toStdString();
    // Nothing in this statement differs between the dialects, so both must render it identically.
    for (const db::Dialect* d : {&sqlite(), &postgres()}) {
        const QuerySql s = QueryStatement(plan.value, *d);
        EXPECT_EQ(s.sql, QStringLiteral("SELECT CaName AS CarrierName, LaNo AS LadingBOLNo, LaDate AS LadingDate FROM Carriers, Lading "
                                        "WHERE (CaName = ?) AND (LaDate >= ?) AND (LaDate < ?) AND (LaCaNo = CaNo)"));
        EXPECT_EQ(texts(s.params), (QStringList{"ACME", "2011-03-01", "2011-04-01"}));
    }
    // QueryPrep writes the select list and table flags back into the record; the conditions stay
    // in the plan, so the record's WhereList stays empty.
    EXPECT_EQ(rec.SelectList, (QStringList{"CaName AS CarrierName", "LaNo AS LadingBOLNo", "LaDate AS LadingDate"}));
    std::array<bool, kQueryTableCount> flags{};
    flags[size_t(QueryTable::Carriers)] = flags[size_t(QueryTable::Lading)] = true;
    EXPECT_EQ(rec.TableFlags, flags);
    EXPECT_TRUE(rec.WhereList.isEmpty());
}

// Each case renders one line's WHERE on both backends. On PostgreSQL a LIKE gets ESCAPE '', so a
// backslash in a pattern is an ordinary character there as on SQLite. Number and money patterns
// cast the column to text first; on PostgreSQL money also goes through trim_scale, so "100.0000"
// reads as "100". Date A/B/C/D conditions turn each day into a half-open range: "03/07/2011" A
// becomes >= 03-07 and < 03-08. E (after) starts at the next day and F (before) at the day itself.
TEST(QueryPrep, EachSelectorTypeRendersItsConditionsPerBackend)
{
    const struct {
        const char* line;
        const char* sqliteWhere;     // after "WHERE "; empty: no condition
        const char* postgresWhere;   // empty: the same as on SQLite
        QStringList params;
    } cases[] = {
        // text
        {"LaCaNo~ABC~~~~~A~", "(LaCaNo = ?)", "", {"ABC"}},
        {"LaCaNo~ABC~XYZ~~~~A~", "((LaCaNo = ?) OR (LaCaNo = ?))", "", {"ABC", "XYZ"}},
        {"LaCaNo~a~b~c~~~A~", "((LaCaNo = ?) OR (LaCaNo = ?) OR (LaCaNo = ?))", "", {"a", "b", "c"}},
        {"LaCaNo~~~~~~A~", "", "", {}},        // type A without a selector: no condition, not "()"
        {"LaCaNo~ABC~~~~~~", "", "", {}},      // no type: no condition
        {"LaCaNo~A~B~~~~B~", "(LaCaNo <> ?) AND (LaCaNo <> ?)", "", {"A", "B"}},
        {"LaCaNo~x~~y~~~C~", "(LaCaNo >= ?) AND (LaCaNo <= ?)", "", {"x", "y"}},
        {"LaCaNo~~~~~~G~", "((LaCaNo IS NULL) OR (LaCaNo = ''))", "", {}},
        {"LaCaNo~~~~~~H~", "(LaCaNo IS NOT NULL) AND (LaCaNo <> '')", "", {}},
        {"LaCaNo~A%~~~~~I~", "(LaCaNo LIKE ?)", "(LaCaNo LIKE ? ESCAPE '')", {"A%"}},
        {"LaCaNo~%_1~~~~~J~", "(LaCaNo NOT LIKE ?)", "(LaCaNo NOT LIKE ? ESCAPE '')", {"%_1"}},
        // whole number
        {"LaPrepaid~10~20~~~~C~", "(LaPrepaid >= ?) AND (LaPrepaid <= ?)", "", {"10", "20"}},
        {"LaPrepaid~10~20~~~~D~", "((LaPrepaid < ?) OR (LaPrepaid > ?))", "", {"10", "20"}},
        {"LaPrepaid~-3~~~~~A~", "(LaPrepaid = ?)", "", {"-3"}},
        {"LaPrepaid~~~~~~G~", "(LaPrepaid IS NULL)", "", {}},
        {"LaPrepaid~~~~~~H~", "(LaPrepaid IS NOT NULL)", "", {}},
        {"LaPrepaid~1%~~~~~J~", "(CAST(LaPrepaid AS TEXT) NOT LIKE ?)", "(CAST(LaPrepaid AS TEXT) NOT LIKE ? ESCAPE '')", {"1%"}},
        // money
        {"LaFreightCharges~12.50~~~~~E~", "(LaFreightCharges > ?)", "", {"12.50"}},
        {"LaFreightCharges~.5~~~~~F~", "(LaFreightCharges < ?)", "", {".5"}},
        {"LaFreightCharges~12%~~~~~I~", "(CAST(LaFreightCharges AS TEXT) LIKE ?)",
         "(CAST(trim_scale(LaFreightCharges) AS TEXT) LIKE ? ESCAPE '')", {"12%"}},
        // logical
        {"LaShipped~1~~~~~A~", "(LaShipped = ?)", "", {"1"}},
        {"LaShipped~0~~~~~B~", "(LaShipped <> ?)", "", {"0"}},
        {"LaShipped~~~~~~H~", "(LaShipped IS NOT NULL)", "", {}},
        // memo
        {"LaNotes~rush~~~~~A~", "(LaNotes = ?)", "", {"rush"}},
        {"LaNotes~~~~~~G~", "((LaNotes IS NULL) OR (LaNotes = ''))", "", {}},
        {"LaNotes~%rush%~~~~~I~", "(LaNotes LIKE ?)", "(LaNotes LIKE ? ESCAPE '')", {"%rush%"}},
        // dates compare by whole days
        {"LaDate~03/07/2011~~~~~A~", "(LaDate >= ? AND LaDate < ?)", "", {"2011-03-07", "2011-03-08"}},
        {"LaDate~3/7/2011~03/09/2011~~~~A~", "((LaDate >= ? AND LaDate < ?) OR (LaDate >= ? AND LaDate < ?))", "",
         {"2011-03-07", "2011-03-08", "2011-03-09", "2011-03-10"}},
        {"LaDate~03/07/2011~~~~~B~", "((LaDate < ?) OR (LaDate >= ?))", "", {"2011-03-07", "2011-03-08"}},
        {"LaDate~01/01/2011~01/31/2011~~~~C~", "(LaDate >= ?) AND (LaDate < ?)", "", {"2011-01-01", "2011-02-01"}},
        {"LaDate~01/01/2011~12/31/2011~~~~D~", "((LaDate < ?) OR (LaDate >= ?))", "", {"2011-01-01", "2012-01-01"}},
        {"LaDate~03/07/2011~~~~~E~", "(LaDate >= ?)", "", {"2011-03-08"}},
        {"LaDate~03/07/2011~~~~~F~", "(LaDate < ?)", "", {"2011-03-07"}},
        {"LaDate~~~~~~G~", "(LaDate IS NULL)", "", {}},
        {"LaDate~03/%/2011~~~~~I~", "(strftime('%m/%d/%Y', LaDate) LIKE ?)", "(to_char(LaDate, 'MM/DD/YYYY') LIKE ? ESCAPE '')", {"03/%/2011"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto plan = prep(lf(c.line));
        ASSERT_TRUE(plan.ok) << plan.detail.toStdString();
        // The first character decides whether a case expects a condition; an empty literal means
        // no WHERE clause at all, not an empty one.
        const QString sqliteWhere = *c.sqliteWhere ? QStringLiteral("WHERE ") + lf(c.sqliteWhere) : QString();
        const QString pgWhere = *c.postgresWhere ? QStringLiteral("WHERE ") + lf(c.postgresWhere) : sqliteWhere;
        const QuerySql s = QueryWhereSql(plan.value, sqlite());
        const QuerySql p = QueryWhereSql(plan.value, postgres());
        EXPECT_EQ(s.sql, sqliteWhere);
        EXPECT_EQ(p.sql, pgWhere);
        EXPECT_EQ(texts(s.params), c.params);
        EXPECT_EQ(texts(p.params), c.params);
        // Values travel bound, typed by the field: never inside the statement.
        for (const QString& v : c.params)
            if (v.size() > 1)
                EXPECT_FALSE(QueryStatement(plan.value, sqlite()).sql.contains(v)) << v.toStdString();
    }
}

TEST(QueryPrep, ValuesAreBoundWithTheFieldsType)
{
    // One value of each kind. Per the checks below, the integer is bound as a 64-bit integer, the
    // logical as an int, the date as a QDate (no time), and money as text.
    const auto plan = prep(lf("LaPrepaid~7~~~~~A~\r\nLaShipped~1~~~~~A~\r\nLaDate~03/07/2011~~~~~F~\r\nLaFreightCharges~2.5~~~~~E~\r\n"));
    ASSERT_TRUE(plan.ok);
    const QVariantList p = QueryWhereSql(plan.value, sqlite()).params;
    ASSERT_EQ(p.size(), 4);
    EXPECT_EQ(p[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(p[1].typeId(), QMetaType::Int);
    EXPECT_EQ(p[2].typeId(), QMetaType::QDate);
    EXPECT_EQ(p[3].typeId(), QMetaType::QString);
}

// Each stored line that cannot be rendered refuses the whole query. The message is a fixed
// sentence followed by the field's display name, or by the raw field name when the catalogue has
// no such field. The detail is filled in, and the record is left as it was: empty select list, no
// table flags. Type C takes exactly two selectors, E exactly one, G none. Integers must fit and be
// whole; money takes no thousands separator; dates must be valid MM/DD/YYYY; a field may appear
// only once; special fields take no selector or type.
TEST(QueryPrep, ABadStoredLineRendersNothingAndNamesTheField)
{
    const struct {
        const char* lines;
        const char* field;   // the name the message gives
    } cases[] = {
        {"LaCaNo~a~~~~~C~", "BOL Carrier Number"},              // too few for C
        {"LaCaNo~a~b~c~~~C~", "BOL Carrier Number"},            // too many
        {"LaCaNo~~~~~~E~", "BOL Carrier Number"},
        {"LaCaNo~a~~~~~G~", "BOL Carrier Number"},
        {"LaCaNo~a~~~~~K~", "BOL Carrier Number"},              // no such type
        {"LaCaNo~a~b~~~~A~x~", "BOL Carrier Number"},           // eight fields: a "~" shifted the line
        {"LaPrepaid~1 or 1=1~~~~~A~", "BOL Freight Charge Terms"},
        {"LaPrepaid~1.5~~~~~A~", "BOL Freight Charge Terms"},
        {"LaPrepaid~99999999999999999999~~~~~A~", "BOL Freight Charge Terms"},
        {"LaFreightCharges~1,000~~~~~A~", "BOL Freight Charges"},
        {"LaFreightCharges~12.5.1~~~~~C~", "BOL Freight Charges"},
        {"LaShipped~2~~~~~A~", "BOL Shipped (Closed)"},
        {"LaShipped~yes~~~~~A~", "BOL Shipped (Closed)"},
        {"LaDate~02/30/2011~~~~~A~", "BOL Date"},
        {"LaDate~2011-03-01~~~~~A~", "BOL Date"},
        {"LaDate~03/01/2011~x~~~~C~", "BOL Date"},
        {"NoSuchField~~~~~~~", "NoSuchField"},
        {"LaNo~~~~~~~\r\nLaNo~~~~~~~", "BOL Number"},            // a field twice
        {"LaNo~~~~~~~\r\nCa001~x~~~~~A~", "Carrier Address (formatted)"},
        {"LaNo~~~~~~~\r\nCa001~~~~~~G~", "Carrier Address (formatted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ReportRecord rec;
        const auto plan = prep(lf(c.lines), &rec);
        EXPECT_FALSE(plan.ok);
        EXPECT_EQ(plan.message, QStringLiteral("The query for this report does not make sense.\n") + lf(c.field));
        EXPECT_FALSE(plan.detail.isEmpty());
        EXPECT_TRUE(rec.SelectList.isEmpty());
        EXPECT_EQ(rec.TableFlags, (std::array<bool, kQueryTableCount>{}));
    }
}

TEST(QueryPrep, ACatalogueRowThatFailsTheChecksRendersNothing)
{
    // Builds a catalogue row whose display name is "Shown " plus the field name, so each refusal
    // message can be checked by field.
    const auto row = [](const char* fname, const char* type, const char* table, const char* alias, bool special = false) {
        QueryControlRow r;
        r.QyCtl_FName = lf(fname);
        r.QyCtl_FType = lf(type);
        r.QyCtl_TName = lf(table);
        r.QyCtl_HName0 = QStringLiteral("Shown ") + lf(fname);
        r.QyCtl_QName = lf(alias);
        r.QyCtl_Spcl = special;
        return r;
    };
    // Each row after the first breaks one catalogue rule. A bad row is refused only when a query
    // uses it; the rest of the catalogue still works.
    const QueryCatalogue cat({
        row("LaNo", "A", "Lading", "LadingBOLNo"),
        row("CaName", "A", "Lading", "CarrierName"),          // not a column of its table
        row("LaCaNo", "A", "Lading", "1Carrier"),             // alias begins with a digit
        row("LaCoNo", "A", "Lading", "Cons No"),              // alias with a blank
        row("LaOrNo", "A", "Lading", "LadingOriginNo"),
        row("OrNo", "A", "Origins", "LADINGORIGINNO"),        // the same alias without case
        row("BOLLaNo", "A", "BOL", "BolNumber"),              // not a query table
        row("LaPrepaid", "A", "Lading", "Terms"),             // the letter does not suit an integer
        row("LaDate", "X", "Lading", "LadingDate"),           // no such letter
        row("LaNotes", "M", "Lading", "x$y"),                 // "$" is safe for tables, not for aliases
        row("Zz001", "A", "Nowhere", "Formatted", true),      // a special row names a query table too
        row("CaNo", "A", "Carriers", "CarrierNo; DROP TABLE Users"),
    });
    // A query that uses only the valid LaNo row is accepted, even though the catalogue holds bad
    // rows.
    ASSERT_TRUE(prep(lf("LaNo~~~~~~~"), nullptr, cat).ok);
    for (const char* f : {"CaName", "LaCaNo", "LaCoNo", "LaOrNo", "OrNo", "BOLLaNo", "LaPrepaid", "LaDate", "LaNotes", "Zz001", "CaNo"}) {
        SCOPED_TRACE(f);
        // LaNo comes first so that the refusal can only come from the checked row.
        const auto plan = prep(lf("LaNo~~~~~~~\r\n") + lf(f) + QStringLiteral("~~~~~~~"), nullptr, cat);
        EXPECT_FALSE(plan.ok);
        // The message names the catalogue's display name of the bad row, as built by the helper
        // above.
        EXPECT_EQ(plan.message, QStringLiteral("The query for this report does not make sense.\nShown ") + lf(f));
    }
}

TEST(QueryPrep, TheDateFieldIsADateFieldAndItsTableTakesPart)
{
    ReportRecord rec;
    rec.DateFieldName = QStringLiteral("LaDate");
    rec.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
    rec.EndDate = QDateTime(QDate(2011, 3, 31), QTime(0, 0));
    // Only CaName is selected, yet Lading is taken because the date field lives there. That brings
    // in both the range on LaDate and the Carriers–Lading join.
    const auto plan = QueryPrep(rec, lf("CaName~~~~~~~"), hvtest::minimumCatalogue());
    ASSERT_TRUE(plan.ok);
    const QuerySql s = QueryStatement(plan.value, sqlite());
    EXPECT_EQ(s.sql, QStringLiteral("SELECT CaName AS CarrierName FROM Carriers, Lading WHERE (LaDate >= ?) AND (LaDate < ?) AND (LaCaNo = CaNo)"));
    // A query without a date field adds no date condition, whatever the dates say.
    ReportRecord none = rec;
    none.DateFieldName = QString();
    // QueryPrep only ever sets table flags, so a copied record must have them cleared first or
    // Lading would stay in the FROM list.
    none.TableFlags = {};
    const auto plain = QueryPrep(none, lf("CaName~~~~~~~"), hvtest::minimumCatalogue());
    EXPECT_EQ(QueryStatement(plain.value, sqlite()).sql, QStringLiteral("SELECT CaName AS CarrierName FROM Carriers"));
    // Only a date field takes the range.
    for (const char* field : {"LaNo", "Ca001", "NoSuchField"}) {
        ReportRecord bad = rec;
        bad.TableFlags = {};
        bad.DateFieldName = lf(field);
        EXPECT_FALSE(QueryPrep(bad, lf("CaName~~~~~~~"), hvtest::minimumCatalogue()).ok) << field;
    }
}

TEST(QueryPrep, SpecialFieldsFlagTheirTableButSelectNothing)
{
    ReportRecord rec;
    // Ca001 and Co001 add Carriers and Cons, and with them their joins to Lading, without adding a
    // column. The type letter A on Co001 has no selector, so it adds no condition.
    const auto plan = QueryPrep(rec, lf("LaNo~~~~~~~\r\nCa001~~~~~~~\r\nCo001~~~~~~A~"), hvtest::minimumCatalogue());
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(QueryStatement(plan.value, sqlite()).sql,
              QStringLiteral("SELECT LaNo AS LadingBOLNo FROM Carriers, Cons, Lading WHERE (LaCaNo = CaNo) AND (LaCoNo = CoNo)"));
    // Nothing to select at all: refused without a field to name.
    const auto empty = prep(lf("Ca001~~~~~~~"));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.message, QStringLiteral("The query for this report does not make sense."));
    EXPECT_FALSE(prep(QString()).ok);
}

// Each case flags a set of tables and expects the join conditions in a fixed order, whatever order
// the tables are listed in. Lading joins carriers, consignees, origins, carrier lines, order info
// and inventory by bill. Without Lading, carrier lines join order info and inventory by bill
// number. Locations, suppliers and predefined items join only through Inventory, so they get no
// join without it.
TEST(QueryPrep, JoinsFollowTheTablesTaken)
{
    using T = QueryTable;
    const struct {
        std::vector<T> tables;
        QStringList joins;
    } cases[] = {
        {{}, {}},
        {{T::Lading}, {}},
        {{T::Lading, T::Carriers}, {"LaCaNo = CaNo"}},
        {{T::CarInfo, T::CarInfoPD, T::Carriers, T::Cons, T::CustOrderInfo, T::Inventory, T::InvenLoc, T::InvenSupp, T::Lading, T::Origins},
         {"LaNo = CFLaNo", "LaCaNo = CaNo", "LaCoNo = CoNo", "LaNo = CILaNo", "LaOrNo = OrNo", "LaNo = InvLaNo", "InvLNo = InvLocNo",
          "InvSNo = InvSuppNo", "InvItemNo = CFPDNo"}},
        {{T::Lading, T::CarInfoPD}, {}},                  // no rule joins predefined items to bills
        {{T::Lading, T::InvenLoc, T::InvenSupp}, {}},     // locations and suppliers only with inventory
        {{T::Lading, T::Inventory, T::InvenSupp}, {"LaNo = InvLaNo", "InvSNo = InvSuppNo"}},
        {{T::CarInfo, T::CustOrderInfo}, {"CFLaNo = CILaNo"}},
        {{T::CarInfo, T::CarInfoPD, T::InvenLoc}, {}},
        {{T::CarInfo, T::Inventory, T::InvenLoc, T::CarInfoPD}, {"CFLaNo = InvLaNo", "InvLNo = InvLocNo", "InvItemNo = CFPDNo"}},
        {{T::CarInfo, T::Carriers, T::Origins}, {}},
        {{T::Inventory, T::InvenLoc, T::InvenSupp, T::CarInfoPD}, {"InvLNo = InvLocNo", "InvSNo = InvSuppNo", "InvItemNo = CFPDNo"}},
        {{T::Inventory}, {}},
        {{T::Carriers, T::Cons, T::Origins}, {}},
    };
    for (const auto& c : cases) {
        std::array<bool, kQueryTableCount> flags{};
        QStringList names;
        for (T t : c.tables) {
            flags[size_t(t)] = true;
            names << queryTableName(t);
        }
        SCOPED_TRACE(names.join(u',').toStdString());
        QStringList joins;
        for (const QueryCondition& j : QueryJoins(flags)) {
            const QuerySql s = QueryConditionSql(j, sqlite());
            // Joins compare two columns, so they bind no values.
            EXPECT_TRUE(s.params.isEmpty());
            joins << s.sql;
        }
        EXPECT_EQ(joins, c.joins);
    }
}

TEST(QueryPrep, TheElevenStandardReportsHaveTheirOrderListsAndNoOtherLinkHasOne)
{
    const struct {
        const char* link;
        const char* order;
    } cases[] = {
        {"CarrierReport", "LadingCarrierNo, LadingBOLNo"},
        {"ClosedBillsByCarrier", "LadingCarrierNo, ConsStateOrProvince, LadingBOLNo"},
        {"ClosedBillsByState", "ConsStateOrProvince, LadingCarrierNo, LadingBOLNo"},
        {"ConsigneeReport", "LadingConsNo, LadingBOLNo"},
        {"DailySummaryReport", "LadingDate, LadingBOLNo"},
        {"FreightChargesReport", "LadingFreightChargeTerms, LadingBOLNo"},
        {"InvDetByLocation", "InventoryLocNoRef, InventoryItemNo, InventoryNo"},
        {"InvDetBySupplier", "InventorySuppNoRef, InventoryItemNo, InventoryNo"},
        {"InvSummBySupplier", "InventorySuppNoRef, InventoryItemNo, InventoryNo"},
        {"OriginReport", "LadingOriginNo, LadingBOLNo"},
        {"PredefCarInfoMasterList", "PredefCarrierInfoNo"},
        {"carrierreport", ""},
        {"CarrierReport ", ""},
        {"Query000001", ""},
        {"", ""},
    };
    // Only an exact, case-sensitive match of one of the eleven links gives an order list. A
    // different case, a trailing blank, another name or an empty link give none.
    for (const auto& c : cases)
        EXPECT_EQ(StandardReportOrder(lf(c.link)).join(QStringLiteral(", ")), lf(c.order)) << c.link;

    ReportRecord rec;
    rec.ReportLink = QStringLiteral("CarrierReport");
    const auto plan = QueryPrep(rec, lf("LaNo~~~~~~~\r\nLaCaNo~~~~~~~"), hvtest::minimumCatalogue());
    ASSERT_TRUE(plan.ok);
    // The report's order list is rendered by alias, each ascending with NULLs first, on SQLite
    // here.
    EXPECT_EQ(QueryStatement(plan.value, sqlite()).sql,
              QStringLiteral("SELECT LaNo AS LadingBOLNo, LaCaNo AS LadingCarrierNo FROM Lading "
                             "ORDER BY LadingCarrierNo ASC NULLS FIRST, LadingBOLNo ASC NULLS FIRST"));
    // An order list naming a field the report does not select: refused, naming it.
    ReportRecord missing;
    missing.ReportLink = QStringLiteral("CarrierReport");
    // CarrierReport orders by LadingCarrierNo, but only LaNo is selected, so the query is refused.
    // The message names the missing alias instead of a field's display name.
    const auto refused = QueryPrep(missing, lf("LaNo~~~~~~~"), hvtest::minimumCatalogue());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, QStringLiteral("The query for this report does not make sense.\nLadingCarrierNo"));
}

TEST(QueryPrep, TheRecordsFlagsAreOnlySet)
{
    ReportRecord rec;
    // A flag set before the call survives, so Origins appears in the FROM list although no line
    // uses it, and it gets no join because no rule joins Origins alone to Lading.
    rec.TableFlags[size_t(QueryTable::Origins)] = true;
    const auto plan = QueryPrep(rec, lf("LaNo~~~~~~~"), hvtest::minimumCatalogue());
    ASSERT_TRUE(plan.ok);
    EXPECT_TRUE(rec.TableFlags[size_t(QueryTable::Origins)]);
    EXPECT_TRUE(rec.TableFlags[size_t(QueryTable::Lading)]);
    EXPECT_EQ(QueryFromSql(plan.value), QStringLiteral("Lading, Origins"));
}

// ---- the minimum data --------------------------------------------------------------------------

// The columns every extract table has besides the selected ones.
QStringList fixedExtractColumns()
{
    // Every report extract has these columns plus five numbered lines for each formatted address
    // block. Catalogue aliases are checked below so that none collides with them, ignoring case.
    QStringList c{"RCtr", "BillToSourceCode", "BillToSourceFile", "BillToName", "BillToAddress1", "BillToAddress2", "BillToCity",
                  "BillToStateOrProvince", "BillToPostalCode", "BillToPhone", "BillToFax", "RptStartDate", "RptEndDate",
                  "RptRecMonth", "RptRecDay", "RptRecYear", "RptRecYM", "Copyright", "RunDate"};
    for (const char* block : {"CarrierAddressFormatted", "ConsAddressFormatted", "OriginAddressFormatted", "BillToAddressFormatted"})
        for (int i = 1; i <= 5; ++i)
            c << lf(block) + QString::number(i);
    return c;
}

// Maps a column type to the catalogue's type letter. Any other type gives "?", which no catalogue
// row uses, so an unmapped column fails the check.
QString letterOf(db::ColumnType t)
{
    switch (t) {
    case db::ColumnType::VarChar:
    case db::ColumnType::Char: return QStringLiteral("A");
    case db::ColumnType::NText: return QStringLiteral("M");
    case db::ColumnType::DateTime: return QStringLiteral("D");
    case db::ColumnType::Int:
    case db::ColumnType::TinyInt:
    case db::ColumnType::BigInt: return QStringLiteral("I");
    case db::ColumnType::Bit: return QStringLiteral("L");
    case db::ColumnType::Money: return QStringLiteral("$");
    case db::ColumnType::Decimal: return QStringLiteral("N");
    default: return QStringLiteral("?");
    }
}

// Checks the minimum catalogue against the table descriptions. Every alias is plain and unique,
// ignoring case. Every display name is unique and not blank. Every non-special row names a real
// column in its own spelling with a matching type letter. Together the rows cover every column of
// the ten query tables.
TEST(MinimumQueryData, TheCatalogueHoldsEveryColumnOfTheQueryTablesOnceWithItsTypeLetter)
{
    const auto rows = hvtest::minimumCatalogueRows();
    const QueryCatalogue cat(rows);
    QSet<QString> aliases, names, columns;
    const QStringList fixed = fixedExtractColumns();
    QString lastTable;
    QSet<QString> tablesDone;
    for (const QueryControlRow& r : rows) {
        SCOPED_TRACE(r.QyCtl_FName.toStdString());
        // Rows of the bill import's work table (BOL) are no query fields, but their columns and
        // aliases follow the same rules.
        const bool importOnly = r.QyCtl_TName == u"BOL";
        if (!importOnly)
            EXPECT_TRUE(cat.check(r).ok) << cat.check(r).message.toStdString();
        EXPECT_TRUE(IsPlainAlias(r.QyCtl_QName));
        EXPECT_FALSE(aliases.contains(r.QyCtl_QName.toUpper()));
        aliases.insert(r.QyCtl_QName.toUpper());
        EXPECT_FALSE(names.contains(r.QyCtl_HName0.toUpper()));
        EXPECT_FALSE(r.QyCtl_HName0.trimmed().isEmpty());
        names.insert(r.QyCtl_HName0.toUpper());
        for (const QString& f : fixed)
            EXPECT_NE(r.QyCtl_QName.toUpper(), f.toUpper());
        if (!importOnly)
            EXPECT_TRUE(r.QyCtl_Show);
        // Rows stay grouped by table, so that a block of rows can be appended.
        if (r.QyCtl_TName != lastTable) {
            EXPECT_FALSE(tablesDone.contains(r.QyCtl_TName)) << "second block of " << r.QyCtl_TName.toStdString();
            tablesDone.insert(lastTable);
            lastTable = r.QyCtl_TName;
        }
        // Special rows stand for no column, so the column checks below do not apply to them.
        if (r.QyCtl_Spcl)
            continue;
        const db::ColumnDef* c = schema::findColumn(r.QyCtl_TName, r.QyCtl_FName);
        ASSERT_TRUE(c) << r.QyCtl_TName.toStdString();
        EXPECT_EQ(c->name, r.QyCtl_FName);   // the column's own spelling
        EXPECT_EQ(r.QyCtl_FType, letterOf(c->type));
        columns.insert(r.QyCtl_TName + u'.' + c->name);
    }
    // Every column of the ten query tables.
    for (int t = 0; t < kQueryTableCount; ++t) {
        const QString table = queryTableName(QueryTable(t));
        for (const db::ColumnDef& c : schema::requireTable(table).columns)
            EXPECT_TRUE(columns.contains(table + u'.' + c.name)) << table.toStdString() << "." << c.name.toStdString();
    }
    // The four special rows, each on its table.
    const struct {
        const char* field;
        const char* alias;
        const char* table;
    } special[] = {{"Ca001", "CarrierAddressFormatted", "Carriers"},
                   {"Co001", "ConsAddressFormatted", "Cons"},
                   {"Or001", "OriginAddressFormatted", "Origins"},
                   {"BT001", "LadingIncludeBillToFields", "Lading"}};
    for (const auto& s : special) {
        const QueryControlRow* r = cat.byFieldName(lf(s.field));
        ASSERT_TRUE(r) << s.field;
        EXPECT_TRUE(r->QyCtl_Spcl);
        EXPECT_EQ(r->QyCtl_QName, lf(s.alias));
        EXPECT_EQ(r->QyCtl_TName, lf(s.table));
    }
    // Exactly the four special rows listed above; any other row marked special fails this count.
    int specials = 0;
    for (const QueryControlRow& r : rows)
        specials += r.QyCtl_Spcl ? 1 : 0;
    EXPECT_EQ(specials, 4);
}

// The alias whose row a report's empty entry fills with "No Data to Report", per table.
const QList<QPair<QueryTable, QString>>& placeholderAliases()
{
    // A report that takes one of these tables must select that table's alias. The report's empty
    // entry puts "No Data to Report" in the row named here.
    static const QList<QPair<QueryTable, QString>> p = {
        {QueryTable::Lading, QStringLiteral("LadingBOLNo")},       {QueryTable::Origins, QStringLiteral("OriginName")},
        {QueryTable::Cons, QStringLiteral("ConsName")},            {QueryTable::Carriers, QStringLiteral("CarrierName")},
        {QueryTable::InvenSupp, QStringLiteral("InventorySuppName")}, {QueryTable::InvenLoc, QStringLiteral("InventoryLocDesc")}};
    return p;
}

// Checks each of the eleven standard reports against the rules. Its texts fit their widths; it
// prepares without refusal over March 2011; every alias in its order list is selected; each taken
// table's placeholder alias is selected; each special field comes with the aliases it is built
// from. The date field is LadingDate exactly when bills are taken. The two ClosedBills reports,
// and no others, have the shipped line; only two reports name a routine, and both take carrier
// lines.
TEST(MinimumQueryData, EveryStandardReportFollowsTheRules)
{
    const QueryCatalogue cat = hvtest::minimumCatalogue();
    const auto reports = hvtest::minimumStandardReports();
    QStringList links;
    for (const auto& r : reports)
        links << r.link;
    links.sort();
    EXPECT_EQ(links, (QStringList{"CarrierReport", "ClosedBillsByCarrier", "ClosedBillsByState", "ConsigneeReport", "DailySummaryReport",
                                  "FreightChargesReport", "InvDetByLocation", "InvDetBySupplier", "InvSummBySupplier", "OriginReport",
                                  "PredefCarInfoMasterList"}));
    const QHash<QString, QStringList> companions = {
        {QStringLiteral("Ca001"), {"CarrierName", "CarrierAddress1", "CarrierAddress2", "CarrierCity", "CarrierStateOrProvince", "CarrierPostalCode"}},
        {QStringLiteral("Co001"), {"ConsName", "ConsAddress1", "ConsAddress2", "ConsCity", "ConsStateOrProvince", "ConsPostalCode"}},
        {QStringLiteral("Or001"), {"OriginName", "OriginAddress1", "OriginAddress2", "OriginCity", "OriginStateOrProvince", "OriginPostalCode"}},
        {QStringLiteral("BT001"), {"LadingUseConsForBillTo", "LadingConsNo", "LadingThirdPartyFreightNo"}},
    };
    for (const auto& r : reports) {
        SCOPED_TRACE(r.link.toStdString());
        EXPECT_EQ(r.owner, QStringLiteral("$SYS"));
        EXPECT_TRUE(r.show);
        EXPECT_FALSE(r.title.isEmpty());
        EXPECT_FALSE(r.cat.isEmpty());
        EXPECT_FALSE(r.subCat.isEmpty());
        EXPECT_LE(r.title.size(), 50);
        EXPECT_LE(r.cat.size(), 20);
        EXPECT_LE(r.subCat.size(), 20);

        ReportRecord rec;
        rec.ReportLink = r.link;
        // The report stores its date field by alias, so it is turned into the catalogue's field
        // name; an empty alias leaves no date range.
        if (const QueryControlRow* d = cat.byAlias(r.dateField); d && !r.dateField.isEmpty())
            rec.DateFieldName = d->QyCtl_FName;
        rec.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
        rec.EndDate = QDateTime(QDate(2011, 3, 31), QTime(0, 0));
        const auto plan = QueryPrep(rec, r.lines.join(QStringLiteral("\r\n")), cat);
        ASSERT_TRUE(plan.ok) << plan.message.toStdString() << " / " << plan.detail.toStdString();

        QSet<QString> selected;
        for (const QueryItem& item : plan.value.items)
            selected.insert(item.alias);
        for (const QString& alias : StandardReportOrder(r.link))
            EXPECT_TRUE(selected.contains(alias)) << alias.toStdString();
        for (const auto& [table, alias] : placeholderAliases())
            if (plan.value.tableFlags[size_t(table)])
                EXPECT_TRUE(selected.contains(alias)) << "placeholder " << alias.toStdString();
        QStringList fieldNames;
        // A line's field name is the text before its first "~".
        for (const QString& line : r.lines)
            fieldNames << line.section(u'~', 0, 0);
        // A special field selects nothing itself, so the aliases it is formatted from must each be
        // selected on their own lines.
        for (auto it = companions.begin(); it != companions.end(); ++it)
            if (fieldNames.contains(it.key()))
                for (const QString& alias : it.value())
                    EXPECT_TRUE(selected.contains(alias)) << it.key().toStdString() << " needs " << alias.toStdString();

        const bool bills = plan.value.tableFlags[size_t(QueryTable::Lading)];
        EXPECT_EQ(r.dateField, bills ? QStringLiteral("LadingDate") : QString());
        const bool closed = r.link.startsWith(u"ClosedBills");
        EXPECT_EQ(r.lines.contains(QStringLiteral("LaShipped~1~~~~~A~")), closed);
        // Only these two reports name a routine, and it carries the report's own link.
        const bool routine = r.link == u"ClosedBillsByState" || r.link == u"FreightChargesReport";
        EXPECT_EQ(r.routine, routine ? r.link : QString());
        if (routine)
            EXPECT_TRUE(plan.value.tableFlags[size_t(QueryTable::CarInfo)]) << "carrier lines";
    }
}

} // namespace
