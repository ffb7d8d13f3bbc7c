// Query building against a database, on both backends: the rows each selector type selects from a
// small fixture, the date range by whole days, injection attempts, and every standard report of
// the minimum data run on its fixture.
#include "DbTest.h"
#include "MasterRows.h"
#include "MinimumQueries.h"
#include "QueryPrep.h"
#include "SchemaSupport.h"
#include "UserLines.h"
#include "db/Money.h"

#include <gtest/gtest.h>

using namespace hv;
using namespace hv::reports;
using hvtest::seedRow;

namespace {

// Turns a UTF-8 literal into a QString, keeping the case tables short.
QString lf(const char* s) { return QString::fromUtf8(s); }

// A local date and time with the time parts defaulting to midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

// A fixture on a database with every table created and a small seed: two carriers, two consignees,
// one origin, one user and four bills B1 to B4 whose values cover each selector type's edge cases.
class QueryPrepDb : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base sets up the connection that conn() returns and createAllTables uses.
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QString err;
        // Builds one Lading row. Each bill has the origin O1; the other columns vary by bill.
        const auto bill = [](const char* no, QDateTime date, QVariant carrier, const char* cons, QVariant terms, QVariant freight, int shipped,
                             QVariant notes) {
            return seedRow(QStringLiteral("Lading"), {{"LaNo", lf(no)},
                                                      {"LaDate", date},
                                                      {"LaCaNo", carrier},
                                                      {"LaCoNo", lf(cons)},
                                                      {"LaOrNo", QStringLiteral("O1")},
                                                      {"LaPrepaid", terms},
                                                      {"LaFreightCharges", freight},
                                                      {"LaShipped", shipped},
                                                      {"LaNotes", notes}});
        };
        // Dereferences the parse result directly, so each literal passed here must parse as money.
        const auto money = [](const char* v) { return QVariant::fromValue(*Money::parse(lf(v))); };
        // The seed, per bill: B1 (C1, K1, terms 1, 12.5, shipped, "rush order"), B2 (C1, K2, terms
        // 2, 100, not shipped, empty notes), B3 (C2, K1, terms 3, 0.25, shipped, NULL notes), B4
        // (empty carrier, K2, NULL terms and freight, not shipped, "Fragile"). B4 carries an empty
        // carrier string, not a NULL, so G and H can tell the two apart.
        ASSERT_TRUE(hvtest::insertRows(
            conn(),
            {hvtest::carrierRow(QStringLiteral("C1"), {{"CaName", QStringLiteral("ACME")}, {"CaState", QStringLiteral("TX")}}),
             hvtest::carrierRow(QStringLiteral("C2"), {{"CaName", QStringLiteral("Beta Freight")}}),
             hvtest::consigneeRow(QStringLiteral("K1"), {{"CoName", QStringLiteral("Kappa")}, {"CoState", QStringLiteral("TX")}}),
             hvtest::consigneeRow(QStringLiteral("K2"), {{"CoName", QStringLiteral("Lambda")}, {"CoState", QStringLiteral("OK")}}),
             hvtest::originRow(QStringLiteral("O1"), {{"OrName", QStringLiteral("Omega")}}),
             // B2 is on the last day of March in the afternoon, B3 at the first midnight of April.
             bill("B1", at(2011, 3, 1), QStringLiteral("C1"), "K1", 1, money("12.5"), 1, QStringLiteral("rush order")),
             bill("B2", at(2011, 3, 31, 15), QStringLiteral("C1"), "K2", 2, money("100"), 0, QString("")),
             bill("B3", at(2011, 4, 1), QStringLiteral("C2"), "K1", 3, money("0.25"), 1, QVariant()),
             bill("B4", at(2011, 2, 28, 23, 59, 59), QString(""), "K2", QVariant(), QVariant(), 0, QStringLiteral("Fragile")),
             seedRow(QStringLiteral("Users"), {{"User_ID", QStringLiteral("ADAM")}, {"User_Name", QStringLiteral("Adam")}})},
            &err))
            << err.toStdString();
    }

    // The values of one output column of the statement's rows, in the order given (sorted when
    // the statement has no order).
    QStringList run(const QueryPlan& plan, const QString& alias, bool sorted = true)
    {
        // The plan is rendered for this connection's dialect, with the values bound as parameters.
        const QuerySql s = QueryStatement(plan, conn().dialect());
        const auto rows = conn().query(s.sql, s.params);
        // A failed query is reported but not fatal: the method then returns an empty list, so the
        // caller's comparison fails as well and shows the statement.
        EXPECT_TRUE(rows) << s.sql.toStdString() << ": " << conn().lastError().toStdString();
        QStringList out;
        if (rows)
            for (const db::Row r : *rows)
                out << r.text(alias);
        if (sorted)
            out.sort();
        return out;
    }

    // Dumps the bills, carriers and users as text so the injection test can show that no statement
    // changed any row.
    QString snapshot()
    {
        return hvtest::tableSnapshot(conn(), {"SELECT LaNo, LaCaNo, LaNotes FROM Lading ORDER BY LaNo", "SELECT CaNo, CaName FROM Carriers ORDER BY CaNo",
                                              "SELECT User_ID, User_Name FROM Users ORDER BY User_ID"});
    }
};

// Each case is one selector line run against the four seeded bills. The expected bills follow from
// the seed. For example, "LaCaNo~C1~~~~~B~" (not equal) keeps B3 (C2) and B4, because B4's empty
// carrier is a value, not NULL. "LaDate~03/31/2011~~~~~B~" drops B2 even at 15:00, because dates
// compare by whole day.
TEST_P(QueryPrepDb, EachSelectorTypeSelectsItsRowsOnEveryFieldKind)
{
    const struct {
        const char* line;
        QStringList bills;
    } cases[] = {
        // text: compared without case; '' is a value, NULL is not
        {"LaCaNo~c1~~~~~A~", {"B1", "B2"}},
        {"LaCaNo~C1~c2~~~~A~", {"B1", "B2", "B3"}},
        {"LaCaNo~~~~~~A~", {"B1", "B2", "B3", "B4"}},
        {"LaCaNo~C1~~~~~B~", {"B3", "B4"}},
        {"LaCaNo~c1~C2~~~~C~", {"B1", "B2", "B3"}},
        {"LaCaNo~C1~C1~~~~D~", {"B3", "B4"}},
        {"LaCaNo~c1~~~~~E~", {"B3"}},
        {"LaCaNo~C2~~~~~F~", {"B1", "B2", "B4"}},
        {"LaCaNo~~~~~~G~", {"B4"}},
        {"LaCaNo~~~~~~H~", {"B1", "B2", "B3"}},
        {"LaCaNo~c%~~~~~I~", {"B1", "B2", "B3"}},
        {"LaCaNo~%1~~~~~J~", {"B3", "B4"}},
        {"LaCaNo~C_~~~~~I~", {"B1", "B2", "B3"}},
        {"LaCaNo~C\\1~~~~~I~", {}},   // a backslash is an ordinary character on both backends
        // whole number
        {"LaPrepaid~2~~~~~A~", {"B2"}},
        {"LaPrepaid~2~~~~~B~", {"B1", "B3"}},
        {"LaPrepaid~1~3~~~~C~", {"B1", "B2", "B3"}},
        {"LaPrepaid~1~2~~~~D~", {"B3"}},
        {"LaPrepaid~1~~~~~E~", {"B2", "B3"}},
        {"LaPrepaid~3~~~~~F~", {"B1", "B2"}},
        {"LaPrepaid~~~~~~G~", {"B4"}},
        {"LaPrepaid~~~~~~H~", {"B1", "B2", "B3"}},
        {"LaPrepaid~1%~~~~~I~", {"B1"}},
        {"LaPrepaid~1%~~~~~J~", {"B2", "B3"}},
        // money: compared as numbers, matched as one text form
        {"LaFreightCharges~12.5~~~~~A~", {"B1"}},
        {"LaFreightCharges~12.50~100~~~~A~", {"B1", "B2"}},
        {"LaFreightCharges~100~~~~~B~", {"B1", "B3"}},
        {"LaFreightCharges~.25~12.5~~~~C~", {"B1", "B3"}},
        {"LaFreightCharges~1~50~~~~D~", {"B2", "B3"}},
        {"LaFreightCharges~12.5~~~~~E~", {"B2"}},
        {"LaFreightCharges~12.5~~~~~F~", {"B3"}},
        {"LaFreightCharges~~~~~~G~", {"B4"}},
        {"LaFreightCharges~12.5~~~~~I~", {"B1"}},
        {"LaFreightCharges~100~~~~~I~", {"B2"}},
        {"LaFreightCharges~%.25~~~~~I~", {"B3"}},
        {"LaFreightCharges~%0~~~~~J~", {"B1", "B3"}},
        // date: whole days
        {"LaDate~03/31/2011~~~~~A~", {"B2"}},
        {"LaDate~3/1/2011~04/01/2011~~~~A~", {"B1", "B3"}},
        {"LaDate~03/31/2011~~~~~B~", {"B1", "B3", "B4"}},
        {"LaDate~03/01/2011~03/31/2011~~~~C~", {"B1", "B2"}},
        {"LaDate~03/01/2011~03/31/2011~~~~D~", {"B3", "B4"}},
        {"LaDate~03/31/2011~~~~~E~", {"B3"}},
        {"LaDate~03/01/2011~~~~~F~", {"B4"}},
        {"LaDate~~~~~~G~", {}},
        {"LaDate~~~~~~H~", {"B1", "B2", "B3", "B4"}},
        {"LaDate~03/%/2011~~~~~I~", {"B1", "B2"}},
        {"LaDate~03/%~~~~~J~", {"B3", "B4"}},
        // logical
        {"LaShipped~1~~~~~A~", {"B1", "B3"}},
        {"LaShipped~1~~~~~B~", {"B2", "B4"}},
        {"LaShipped~0~0~~~~C~", {"B2", "B4"}},
        {"LaShipped~0~0~~~~D~", {"B1", "B3"}},
        {"LaShipped~0~~~~~E~", {"B1", "B3"}},
        {"LaShipped~1~~~~~F~", {"B2", "B4"}},
        {"LaShipped~~~~~~G~", {}},
        {"LaShipped~~~~~~H~", {"B1", "B2", "B3", "B4"}},
        {"LaShipped~1~~~~~I~", {"B1", "B3"}},
        {"LaShipped~1~~~~~J~", {"B2", "B4"}},
        // memo
        {"LaNotes~RUSH ORDER~~~~~A~", {"B1"}},
        {"LaNotes~fragile~~~~~B~", {"B1", "B2"}},
        {"LaNotes~a~m~~~~C~", {"B4"}},
        {"LaNotes~a~m~~~~D~", {"B1", "B2"}},   // '' is below "a"
        {"LaNotes~m~~~~~E~", {"B1"}},
        {"LaNotes~m~~~~~F~", {"B2", "B4"}},
        {"LaNotes~~~~~~G~", {"B2", "B3"}},
        {"LaNotes~~~~~~H~", {"B1", "B4"}},
        {"LaNotes~%ORDER%~~~~~I~", {"B1"}},
        {"LaNotes~%order%~~~~~J~", {"B2", "B4"}},
    };
    // One catalogue is reused for every case, since preparing a query does not change it.
    const QueryCatalogue cat = hvtest::minimumCatalogue();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ReportRecord rec;
        // A LaNo line comes first so that every statement selects the bill number under the alias
        // "LadingBOLNo"; the line under test is second and often selects no column of its own.
        const auto plan = QueryPrep(rec, QStringLiteral("LaNo~~~~~~~\r\n") + lf(c.line), cat);
        ASSERT_TRUE(plan.ok) << plan.detail.toStdString();
        EXPECT_EQ(run(plan.value, QStringLiteral("LadingBOLNo")), c.bills);
    }
}

// CaName is on Carriers, so the plan joins Carriers to Lading. Both spellings must find the
// carrier stored as "ACME", because text comparisons ignore case on both backends.
TEST_P(QueryPrepDb, TheWorkedExampleGivesItsRowsAndFindsACMEAsAcme)
{
    for (const char* name : {"ACME", "acme"}) {
        SCOPED_TRACE(name);
        ReportRecord rec;
        rec.DateFieldName = QStringLiteral("LaDate");
        rec.StartDate = at(2011, 3, 1);
        rec.EndDate = at(2011, 3, 31);
        // The date range 03/01 to 03/31 comes from the record's DateFieldName, not from a selector
        // on the LaDate line.
        const auto plan = QueryPrep(rec, QStringLiteral("CaName~%1~~~~~A~\r\nLaNo~~~~~~~\r\nLaDate~~~~~~~\r\n").arg(lf(name)),
                                    hvtest::minimumCatalogue());
        ASSERT_TRUE(plan.ok);
        const QuerySql s = QueryStatement(plan.value, conn().dialect());
        // The statement has no order of its own (the report link is empty), so one is appended
        // here to make the row positions fixed.
        const auto rows = conn().query(s.sql + QStringLiteral(" ORDER BY LadingBOLNo"), s.params);
        ASSERT_TRUE(rows) << conn().lastError().toStdString();
        // Of the two ACME bills (B1 and B2), both fall in March; B3 is excluded by carrier and B4
        // by both carrier and date.
        ASSERT_EQ(rows->size(), 2);
        EXPECT_EQ((*rows)[0].text(u"CarrierName"), QStringLiteral("ACME"));
        EXPECT_EQ((*rows)[0].text(u"LadingBOLNo"), QStringLiteral("B1"));
        EXPECT_EQ((*rows)[0].dateTime(u"LadingDate"), at(2011, 3, 1));
        // A bill in the afternoon of the end day is in the range.
        EXPECT_EQ((*rows)[1].text(u"LadingBOLNo"), QStringLiteral("B2"));
        EXPECT_EQ((*rows)[1].dateTime(u"LadingDate"), at(2011, 3, 31, 15));
    }
}

TEST_P(QueryPrepDb, TheRangeEndsBeforeTheDayAfterItsEnd)
{
    // The record's end date is a midnight, yet the whole end day is included: the condition is
    // LaDate < end + 1 day. So 03/01 to 03/31 keeps B2 at 15:00 but not B3 at 04/01 00:00.
    const struct {
        QDate start, end;
        QStringList bills;
    } cases[] = {
        {QDate(2011, 3, 1), QDate(2011, 3, 31), {"B1", "B2"}},   // B3 at midnight of the next day is out
        {QDate(2011, 3, 31), QDate(2011, 3, 31), {"B2"}},
        {QDate(2011, 4, 1), QDate(2011, 4, 1), {"B3"}},
        {QDate(2011, 2, 28), QDate(2011, 2, 28), {"B4"}},        // a second before midnight is still the day
        {QDate(2011, 2, 1), QDate(2011, 4, 30), {"B1", "B2", "B3", "B4"}},
        {QDate(2011, 4, 2), QDate(2011, 3, 1), {}},              // a start after the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toString(Qt::ISODate).toStdString());
        ReportRecord rec;
        rec.DateFieldName = QStringLiteral("LaDate");
        // Both bounds are midnights; any time part is not what decides the result here.
        rec.StartDate = QDateTime(c.start, QTime(0, 0));
        rec.EndDate = QDateTime(c.end, QTime(0, 0));
        const auto plan = QueryPrep(rec, QStringLiteral("LaNo~~~~~~~"), hvtest::minimumCatalogue());
        ASSERT_TRUE(plan.ok);
        EXPECT_EQ(run(plan.value, QStringLiteral("LadingBOLNo")), c.bills);
    }
}

TEST_P(QueryPrepDb, InjectionAttemptsFindNothingAndChangeNothing)
{
    // Taken before any query, so the final comparison covers every attempt below.
    const QString before = snapshot();
    const QueryCatalogue cat = hvtest::minimumCatalogue();
    const char* attempts[] = {
        "CaName~x' or 'a'='a~~~~~A~",
        "CaName~x' or 'a'='a~~~~~I~",
        "LaNo~';DROP TABLE Users--~~~~~A~",
        "LaNotes~';DROP TABLE Users--~~~~~B~",
        "LaPrepaid~1 or 1=1~~~~~I~",   // a pattern is text, even on a number field
    };
    for (const char* line : attempts) {
        SCOPED_TRACE(line);
        ReportRecord rec;
        // Each attempt is followed by a LaNo line so that the bill number is selected; a LaNo
        // attempt already selects it and would be refused if the field appeared twice.
        const QString lines = lf(line) + (lf(line).startsWith(u"LaNo~") ? QString() : QStringLiteral("\r\nLaNo~~~~~~~"));
        const auto plan = QueryPrep(rec, lines, cat);
        ASSERT_TRUE(plan.ok) << plan.detail.toStdString();
        const QStringList bills = run(plan.value, QStringLiteral("LadingBOLNo"));
        // Type B means "not equal". The injected text equals no note, so every bill with a
        // non-NULL note is returned, and B3's NULL note matches neither equal nor unequal.
        if (QString::fromUtf8(line).startsWith(u"LaNotes"))
            EXPECT_EQ(bills, (QStringList{"B1", "B2", "B4"}));   // every note differs from the text
        else
            EXPECT_TRUE(bills.isEmpty());
    }
    // A number field refuses anything but a number: nothing is run.
    ReportRecord rec;
    // Type A on an integer field needs a number. "1 or 1=1" is not one, so preparing fails and no
    // statement exists to run. The message names the field by its display name.
    const auto refused = QueryPrep(rec, QStringLiteral("LaNo~~~~~~~\r\nLaPrepaid~1 or 1=1~~~~~A~"), cat);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, QStringLiteral("The query for this report does not make sense.\nBOL Freight Charge Terms"));
    EXPECT_EQ(snapshot(), before);
}

TEST_P(QueryPrepDb, PatternsMatchOneTextFormOnBothBackends)
{
    // Money is parsed from text so exact decimals such as 1234567.8901 reach the database
    // unchanged.
    const auto money = [](const char* v) { return QVariant::fromValue(*Money::parse(lf(v))); };
    const struct {
        const char* bill;
        QVariant freight;
        QVariant copies;
        QDateTime date;
        QStringList texts;   // freight, copies, shipped, date
    } cases[] = {
        {"P1", money("0"), 0, at(2011, 2, 28, 23, 59, 59), {"0", "0", "0", "02/28/2011"}},
        {"P2", money("-12.5"), -7, at(1999, 12, 31), {"-12.5", "-7", "0", "12/31/1999"}},
        {"P3", money("1234567.8901"), 2147483647, at(2011, 3, 1, 0, 0, 1), {"1234567.8901", "2147483647", "0", "03/01/2011"}},
        {"P4", money("0.0001"), 12, at(2000, 1, 1), {"0.0001", "12", "0", "01/01/2000"}},
        {"P5", money("99999999999.9999"), 1, at(2011, 3, 31, 15), {"99999999999.9999", "1", "0", "03/31/2011"}},
        {"P6", money("100"), 10, at(2011, 10, 10), {"100", "10", "0", "10/10/2011"}},
    };
    // These rows set no LaShipped, yet each expects "0" for the logical column's text.
    QList<hvtest::SeedRow> rows;
    for (const auto& c : cases)
        rows << seedRow(QStringLiteral("Lading"),
                        {{"LaNo", lf(c.bill)}, {"LaFreightCharges", c.freight}, {"LaCopies", c.copies}, {"LaDate", c.date}});
    QString err;
    ASSERT_TRUE(hvtest::insertRows(conn(), rows, &err)) << err.toStdString();
    const db::Dialect& d = conn().dialect();
    // The WHERE on "P%" leaves out the four bills seeded by the fixture; ORDER BY LaNo lines the
    // rows up with the cases array.
    const auto texts = conn().query(QStringLiteral("SELECT LaNo, %1 AS f, %2 AS c, %3 AS s, %4 AS d FROM Lading WHERE LaNo LIKE ? ORDER BY LaNo")
                                        .arg(d.patternTextSql(u"LaFreightCharges", db::ColumnType::Money),
                                             d.patternTextSql(u"LaCopies", db::ColumnType::Int),
                                             d.patternTextSql(u"LaShipped", db::ColumnType::Bit),
                                             d.patternTextSql(u"LaDate", db::ColumnType::DateTime)),
                                    {QStringLiteral("P%")});
    ASSERT_TRUE(texts) << conn().lastError().toStdString();
    // The case count must equal the row count, so that the index i below addresses the matching
    // case.
    ASSERT_EQ(texts->size(), int(std::size(cases)));
    for (int i = 0; i < texts->size(); ++i) {
        const db::Row r = (*texts)[i];
        SCOPED_TRACE(r.text(u"LaNo").toStdString());
        EXPECT_EQ((QStringList{r.text(u"f"), r.text(u"c"), r.text(u"s"), r.text(u"d")}), cases[i].texts);
    }
}

// ---- the minimum data's standard reports ------------------------------------------------------

class MinimumQueriesDb : public QueryPrepDb {
protected:
    // Adds to the base seed the minimum data's catalogue (QueryControl) and standard reports
    // (QueryMaster), plus carrier lines, inventory, a location, a supplier and a predefined item,
    // so that each standard report has rows in March 2011.
    void SetUp() override
    {
        QueryPrepDb::SetUp();
        // ASSERT failures in the base SetUp only return from that method, so the check stops
        // seeding into a half-built database.
        if (HasFatalFailure())
            return;
        QList<hvtest::SeedRow> rows;
        // Each JSON object becomes one row, with each key used as a column name and its value as
        // the column value.
        for (const QJsonValue& v : hvtest::minimumRows(QStringLiteral("QueryControl"))) {
            hvtest::ColumnValues values;
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                values << qMakePair(it.key(), it.value().toVariant());
            rows << seedRow(QStringLiteral("QueryControl"), values);
        }
        for (const QJsonValue& v : hvtest::minimumRows(QStringLiteral("QueryMaster"))) {
            hvtest::ColumnValues values;
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                QVariant value = it.value().toVariant();
                // A memo column is stored in the JSON as {"lines": [...]}; TextOfLines joins those
                // lines into the memo text that QueryPrep reads.
                if (it.value().isObject())   // {"lines": [...]}
                    value = TextOfLines(it.value().toObject().value(u"lines").toVariant().toStringList());
                else if (it.value().isDouble())
                    value = qint64(it.value().toDouble());
                values << qMakePair(it.key(), value);
            }
            rows << seedRow(QStringLiteral("QueryMaster"), values);
        }
        const auto line = [](const char* bill, int sub, const char* desc) {
            return seedRow(QStringLiteral("CarInfo"), {{"CFLaNo", lf(bill)}, {"CFSubNo", sub}, {"CFHandQty", 1}, {"CFDesc", lf(desc)}});
        };
        const auto stock = [](const char* bill, int orig, int rem) {
            return seedRow(QStringLiteral("Inventory"), {{"InvItemNo", QStringLiteral("P1")},
                                                         {"InvNo", 1},
                                                         {"InvLaNo", lf(bill)},
                                                         {"InvSuppNo", QStringLiteral("S1")},
                                                         {"InvLocNo", QStringLiteral("L1")},
                                                         {"InvOrigQty", orig},
                                                         {"InvRemQty", rem},
                                                         {"InvDateRecd", at(2011, 1, 5)}});
        };
        // B1 gets two carrier lines, which is why reports joining CarInfo list B1 twice. The two
        // inventory rows share item P1 and number 1 but differ in bill, "*" against B1, and in
        // quantities 10/8 against 0/0.
        rows << line("B1", 1, "Widgets") << line("B1", 2, "Gadgets") << line("B2", 1, "Bolts") << line("B3", 1, "Nuts")
             << stock("*", 10, 8) << stock("B1", 0, 0)
             << seedRow(QStringLiteral("InvenLoc"), {{"InvLNo", QStringLiteral("L1")}, {"InvLDesc", QStringLiteral("Aisle 1")}})
             << seedRow(QStringLiteral("InvenSupp"), {{"InvSNo", QStringLiteral("S1")}, {"InvSName", QStringLiteral("Supplier One")}})
             << seedRow(QStringLiteral("CarInfoPD"), {{"CFPDNo", QStringLiteral("P1")}, {"CFPDDesc", QStringLiteral("Widget")}});
        QString err;
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &err)) << err.toStdString();
    }
};

TEST_P(MinimumQueriesDb, EveryStandardReportRunsAndSelectsItsRows)
{
    // The catalogue is read from the seeded table here, not from the built-in minimum catalogue,
    // so the database rows are what the test checks.
    const auto cat = ReadQueryCatalogue(conn());
    ASSERT_TRUE(cat.ok) << cat.detail.toStdString();
    EXPECT_EQ(cat.value.rows().size(), hvtest::minimumCatalogueRows().size());
    // Read in tree order: table, then display name.
    for (size_t i = 1; i < cat.value.rows().size(); ++i) {
        const QueryControlRow& a = cat.value.rows()[i - 1];
        const QueryControlRow& b = cat.value.rows()[i];
        const int byTable = a.QyCtl_TName.compare(b.QyCtl_TName, Qt::CaseInsensitive);
        EXPECT_TRUE(byTable < 0 || (byTable == 0 && a.QyCtl_HName0.compare(b.QyCtl_HName0, Qt::CaseInsensitive) <= 0))
            << a.QyCtl_FName.toStdString() << " before " << b.QyCtl_FName.toStdString();
    }
    // The alias is looked up in lower case, so the lookup by alias ignores case.
    const QueryControlRow* special = cat.value.byAlias(u"carrieraddressformatted");
    ASSERT_TRUE(special);
    EXPECT_TRUE(special->QyCtl_Spcl);
    EXPECT_TRUE(special->QyCtl_Show);
    EXPECT_EQ(special->QyCtl_FName, QStringLiteral("Ca001"));
    const struct {
        const char* link;
        const char* alias;
        QStringList values;   // in the report's order
    } cases[] = {
        {"CarrierReport", "LadingBOLNo", {"B1", "B2"}},
        {"ClosedBillsByCarrier", "LadingBOLNo", {"B1"}},                // B3 is closed but in April
        {"ClosedBillsByState", "LadingBOLNo", {"B1", "B1"}},            // with its two carrier lines
        {"ConsigneeReport", "LadingConsNo", {"K1", "K2"}},
        {"DailySummaryReport", "LadingBOLNo", {"B1", "B2"}},
        {"FreightChargesReport", "LadingBOLNo", {"B1", "B1", "B2"}},
        {"InvDetByLocation", "InventoryBOLNo", {"*", "B1"}},
        {"InvDetBySupplier", "InventorySuppName", {"Supplier One", "Supplier One"}},
        {"InvSummBySupplier", "InventoryRemQty", {"8"}},                // receipts only
        {"OriginReport", "OriginName", {"Omega", "Omega"}},
        {"PredefCarInfoMasterList", "PredefCarrierInfoDesc", {"Widget"}},
    };
    // Only the "$SYS" rows, which hold the standard reports; the minimum data has exactly eleven
    // of them.
    const auto masters = conn().query(QStringLiteral("SELECT QyMast_ReportLink, QyMast_FieldDateAffects, QyMast_Data FROM QueryMaster "
                                                     "WHERE QyMast_UserID = ? ORDER BY QyMast_ReportLink"),
                                      {QStringLiteral("$SYS")});
    ASSERT_TRUE(masters);
    ASSERT_EQ(masters->size(), 11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // Scans for the master row whose report link matches this case.
        std::optional<db::Row> master;
        for (const db::Row r : *masters)
            if (r.text(u"QyMast_ReportLink") == lf(c.link))
                master = r;
        ASSERT_TRUE(master);
        ReportRecord rec;
        rec.ReportLink = lf(c.link);
        rec.StartDate = at(2011, 3, 1);
        rec.EndDate = at(2011, 3, 31);
        // The master names its date field by alias; the record needs the catalogue's field name.
        // An empty or unknown alias leaves DateFieldName empty, so no date range is applied.
        const QString dateAlias = master->text(u"QyMast_FieldDateAffects");
        if (const QueryControlRow* d = cat.value.byAlias(dateAlias); d && !dateAlias.isEmpty())
            rec.DateFieldName = d->QyCtl_FName;
        const auto plan = QueryPrep(rec, master->text(u"QyMast_Data"), cat.value);
        ASSERT_TRUE(plan.ok) << plan.message.toStdString() << " / " << plan.detail.toStdString();
        // Sorting is turned off so the expected lists check the report's own order list.
        QStringList values = run(plan.value, lf(c.alias), false);
        // The inventory reports order by location or supplier, item and number, and both inventory
        // rows are equal on all three; their relative order is left to the server, so they are
        // compared sorted.
        if (lf(c.link).startsWith(u"Inv"))
            values.sort();   // ties in the order list come in the server's order
        EXPECT_EQ(values, c.values);
    }
}

HV_BOTH_BACKENDS(QueryPrepDb);
HV_BOTH_BACKENDS(MinimumQueriesDb);

} // namespace
