// The standard reports run end to end: each into a print-queue entry of a fixture month, its
// template prepared over the entry's table and read back from the PDF; the "No Data to Report"
// rows; a stop; a saved query into a connection table.
#include "../report/PdfTools.h"
#include "DbTest.h"
#include "MasterRows.h"
#include "MinimumQueries.h"
#include "PrintQueue.h"
#include "Product.h"
#include "Report.h"
#include "Render.h"
#include "ReportRunner.h"
#include "ReportRuns.h"
#include "SchemaSupport.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace hv;
using hv::reports::RunProgress;

namespace {

// Copies the test catalogue's report entry into the form the run takes, field by field in
// aggregate order; its list of field lines is joined with newlines into one text, the same shape
// as the one-line and multi-line texts the tests below pass in directly.
hv::reports::StandardReport asRun(const hvtest::StandardReport& r)
{
    return {r.link, r.title, r.lines.join(u'\n'), r.dateField, r.routine};
}

// Stops at the n-th time window messages run, then answers Yes to the question.
struct StopAt final : RunProgress {
    // at is the processEvents call number on which to raise the stop and calls counts calls so
    // far; calls is incremented before the compare, so the first call is 1 and at = 0 never stops.
    int at = 0, calls = 0;
    void processEvents() override
    {
        // stopRequest is set on the matching call and never cleared here, so it stays raised for
        // every later call.
        if (++calls == at)
            stopRequest = true;
    }
};

using hvtest::carrierRow;
using hvtest::consigneeRow;
using hvtest::originRow;
using hvtest::seedRow;

// Seeds two carriers, two consignees, one origin, four bills, four carrier lines, two predefined
// items, one location, one supplier and three inventory receipts. Three bills fall in March 2011
// and one on 2011-04-05, so March runs see three bills. Of the March bills only B11032003 is not
// shipped and only B11030201 has a bill-to flag of "Y".
QList<hvtest::SeedRow> fixture()
{
    // Every bill gets origin MAIN and a pro number built from its own number, e.g. B11031502 gives
    // PRO-B11031502, the text DailySummaryReport must print; shipped is stored as 1 or 0 and terms
    // go into LaPrepaid.
    auto bill = [](const char* no, QDate date, const char* carrier, const char* cons, int terms, double freight, bool shipped,
                   const char* billTo) {
        return seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), QString::fromLatin1(no)},
                                                  {QStringLiteral("LaDate"), date.startOfDay()},
                                                  {QStringLiteral("LaCaNo"), QString::fromLatin1(carrier)},
                                                  {QStringLiteral("LaCoNo"), QString::fromLatin1(cons)},
                                                  {QStringLiteral("LaOrNo"), QStringLiteral("MAIN")},
                                                  {QStringLiteral("LaPrepaid"), terms},
                                                  {QStringLiteral("LaFreightCharges"), freight},
                                                  {QStringLiteral("LaShipped"), shipped ? 1 : 0},
                                                  {QStringLiteral("LaUseCoRefAsRemitTo"), QString::fromLatin1(billTo)},
                                                  {QStringLiteral("LaCaProNo"), QStringLiteral("PRO-") + QString::fromLatin1(no)}});
    };
    auto line = [](const char* bill, int no, int weight, const char* desc) {
        return seedRow(QStringLiteral("CarInfo"), {{QStringLiteral("CFLaNo"), QString::fromLatin1(bill)},
                                                   {QStringLiteral("CFSubNo"), no},
                                                   {QStringLiteral("CFHandQty"), 2},
                                                   {QStringLiteral("CFWeight"), weight},
                                                   {QStringLiteral("CFDesc"), QString::fromLatin1(desc)},
                                                   {QStringLiteral("CFLTLClass"), QStringLiteral("70")}});
    };
    // InvBOLQty is derived as orig - rem, e.g. 40 and 30 give 10, 10 and 0 give 10; supplier SUP1
    // and location AISLE-1 match the InvenSupp and InvenLoc rows seeded below.
    auto receipt = [](const char* item, qint64 no, const char* bill, int orig, int rem) {
        return seedRow(QStringLiteral("Inventory"), {{QStringLiteral("InvItemNo"), QString::fromLatin1(item)},
                                                     {QStringLiteral("InvNo"), no},
                                                     {QStringLiteral("InvLaNo"), QString::fromLatin1(bill)},
                                                     {QStringLiteral("InvSuppNo"), QStringLiteral("SUP1")},
                                                     {QStringLiteral("InvLocNo"), QStringLiteral("AISLE-1")},
                                                     {QStringLiteral("InvOrigQty"), orig},
                                                     {QStringLiteral("InvRemQty"), rem},
                                                     {QStringLiteral("InvBOLQty"), orig - rem},
                                                     {QStringLiteral("InvDateRecd"), QDate(2011, 3, 1).startOfDay()}});
    };
    // Builds the five address columns by prefix, so "Ca" yields CaName, CaAddr1, CaCity, CaState
    // and CaPostal; no Addr2 column is set.
    const auto addr = [](const char* p, const char* name, const char* street, const char* city, const char* state, const char* zip) {
        const QString pre = QString::fromLatin1(p);
        return hvtest::ColumnValues{{pre + QStringLiteral("Name"), QString::fromLatin1(name)},
                                    {pre + QStringLiteral("Addr1"), QString::fromLatin1(street)},
                                    {pre + QStringLiteral("City"), QString::fromLatin1(city)},
                                    {pre + QStringLiteral("State"), QString::fromLatin1(state)},
                                    {pre + QStringLiteral("Postal"), QString::fromLatin1(zip)}};
    };
    // The receipts with bill "*" and the one tied to B11030201 give BRKT-10 two receipts and
    // VLV-20 one.
    return {carrierRow(QStringLiteral("ACME"), addr("Ca", "Acme Freight Lines", "1 Depot Rd", "Dayton", "OH", "45402")),
            carrierRow(QStringLiteral("BLUE"), addr("Ca", "Blue Line Express", "77 Harbor St", "Erie", "PA", "16501")),
            consigneeRow(QStringLiteral("SMITH"), addr("Co", "Smith, Inc", "9 Elm St", "Troy", "NY", "12180")),
            consigneeRow(QStringLiteral("JONES"), addr("Co", "Jones Supply", "400 Oak Ave", "Akron", "OH", "44301")),
            originRow(QStringLiteral("MAIN"), addr("Or", "Main Plant", "5 Mill Rd", "Canton", "OH", "44702")),
            bill("B11030201", QDate(2011, 3, 2), "ACME", "SMITH", 1, 125.5, true, "Y"),
            bill("B11031502", QDate(2011, 3, 15), "BLUE", "JONES", 2, 80, true, "N"),
            bill("B11032003", QDate(2011, 3, 20), "ACME", "JONES", 1, 40.25, false, "N"),
            bill("B11040504", QDate(2011, 4, 5), "BLUE", "SMITH", 1, 99, true, "N"),
            line("B11030201", 1, 500, "Steel brackets"),
            line("B11030201", 2, 250, "Steel plates"),
            line("B11031502", 1, 900, "Valves"),
            line("B11032003", 1, 120, "Gaskets"),
            seedRow(QStringLiteral("CarInfoPD"), {{QStringLiteral("CFPDNo"), QStringLiteral("BRKT-10")},
                                                  {QStringLiteral("CFPDDesc"), QStringLiteral("Steel brackets")},
                                                  {QStringLiteral("CFPDWeight"), 25},
                                                  {QStringLiteral("CFPDInvRemQty"), 30}}),
            seedRow(QStringLiteral("CarInfoPD"), {{QStringLiteral("CFPDNo"), QStringLiteral("VLV-20")},
                                                  {QStringLiteral("CFPDDesc"), QStringLiteral("Valves")},
                                                  {QStringLiteral("CFPDWeight"), 8},
                                                  {QStringLiteral("CFPDInvRemQty"), 12}}),
            seedRow(QStringLiteral("InvenLoc"), {{QStringLiteral("InvLNo"), QStringLiteral("AISLE-1")},
                                                 {QStringLiteral("InvLDesc"), QStringLiteral("North aisle, rack 1")}}),
            seedRow(QStringLiteral("InvenSupp"), {{QStringLiteral("InvSNo"), QStringLiteral("SUP1")},
                                                  {QStringLiteral("InvSName"), QStringLiteral("Buckeye Metals")}}),
            receipt("BRKT-10", 1, "*", 40, 30),
            receipt("BRKT-10", 1, "B11030201", 10, 0),
            receipt("VLV-20", 1, "*", 12, 12)};
}

// What each report's first page must show besides its title: a bill or item, and its totals.
struct Expect {
    // Key into the standard map, so it must be one of the links SetUp loads.
    const char* link;
    // Text that must appear somewhere in the PDF's extracted text.
    const char* row;
    // Row count expected both in the queue table and in the entry's Queue_Records.
    qint64 rows;
};
// Eleven entries, the same count SetUp asserts for the loaded reports. For example,
// FreightChargesReport expects 4 rows: the three March bills plus the second carrier line of
// B11030201. ClosedBillsByCarrier expects 2, the number of March bills marked shipped.
const Expect kExpected[] = {
    {"CarrierReport", "B11030201", 3},
    {"ClosedBillsByCarrier", "B11031502", 2},
    {"ClosedBillsByState", "B11030201", 3},
    {"ConsigneeReport", "B11032003", 3},
    {"DailySummaryReport", "PRO-B11031502", 3},
    {"FreightChargesReport", "B11030201", 4},
    {"InvDetByLocation", "BRKT-10", 3},
    {"InvDetBySupplier", "VLV-20", 3},
    {"InvSummBySupplier", "VLV-20", 2},
    {"OriginReport", "B11031502", 3},
    {"PredefCarInfoMasterList", "BRKT-10", 2},
};

} // namespace

// Runs once per database backend (see the macro at the end); every test starts from all tables
// created and the fixture inserted.
class StandardReportsTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because conn() is used right after to create the tables.
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QString err;
        // A failed insert ends SetUp with the error text attached, so no test runs on a partial
        // fixture.
        ASSERT_TRUE(hvtest::insertRows(conn(), fixture(), &err)) << qPrintable(err);
        catalogue = hvtest::minimumCatalogue();
        // The map is keyed by link; the size check guarantees every kExpected link is present,
        // since std::map::at throws on a missing key.
        for (const auto& r : hvtest::minimumStandardReports())
            standard[r.link] = asRun(r);
        ASSERT_EQ(standard.size(), 11u);
    }

    // Runs one standard report for the fixed user ANN over [start, end] and returns the outcome
    // with its queue number and stop flag. rr is reset first so no field of a previous run
    // survives into this one.
    reports::ReportRunOutcome run(const QString& link, QDate start, QDate end, RunProgress& progress)
    {
        rr = ReportRecord();
        // Resolves a query alias to its catalogue field name, or an empty string when the alias is
        // unknown.
        const auto dateFieldOf = [this](const QString& alias) {
            const auto* row = catalogue.byAlias(alias);
            return row ? row->QyCtl_FName : QString();
        };
        // Binds the catalogue and this connection's dialect, so the run only supplies the record
        // and its field lines.
        const auto prepare = [this](ReportRecord& r, const QString& lines) {
            return reports::PrepareExtractQuery(r, lines, catalogue, conn().dialect());
        };
        return reports::RunStandardReport(conn(), QStringLiteral("ANN"), rr, standard.at(link), start, end, dateFieldOf, prepare,
                                          progress);
    }

    // Returns -1 when the query fails, e.g. a table that does not exist, which keeps it apart from
    // an empty table's 0.
    qint64 count(const QString& table)
    {
        const auto r = conn().query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table);
        return r ? r->first().int64(u"n") : -1;
    }
    // Returns -1 unless exactly one Queue row has this file number.
    qint64 queueRecords(int no)
    {
        const auto r = conn().query(QStringLiteral("SELECT Queue_Records FROM Queue WHERE Queue_FileNo = ?"), {no});
        return r && r->size() == 1 ? r->first().int64(u"Queue_Records") : -1;
    }

    // Prepares the entry's template over its table and writes the PDF; answers its file.
    QString printEntry(const QString& link, int no)
    {
        // Templates are looked up by link under the program's reports directory and bound to the
        // queue table through the dataset name frxDBDataset. Failures are non-fatal EXPECTs, so
        // the path is still returned and the caller's text checks report what went wrong. Printing
        // the same link twice overwrites the same file in the temporary directory.
        report::Report report;
        report::Document doc;
        const QString err = report::prepareWorkTableReport(conn(), hvtest::programDir() + QStringLiteral("/reports"), link,
                                                           reports::QueueTableName(no), QStringLiteral("frxDBDataset"),
                                                           standard.at(link).title, report, doc);
        EXPECT_EQ(err, QString()) << link.toStdString();
        const QString pdf = dir.filePath(link + QStringLiteral(".pdf"));
        EXPECT_EQ(report::writePdf(doc, pdf), QString());
        return pdf;
    }

    // Checks that the PDF has more than 20 words, that every word lies inside the printable area
    // and that no two words on the same page overlap.
    static void expectTidy(const QString& pdf)
    {
        const auto words = hvtest::pdfWords(pdf);
        ASSERT_GT(words.size(), 20u);
        // Points at 72 per inch: a 0.4-inch margin and a 10.2 by 7.7 inch area, together an 11 by
        // 8.5 inch page, each side widened by one point; x runs from 27.8 to 764.2 and y from 27.8
        // to 584.2.
        const QRectF printable(0.4 * 72 - 1, 0.4 * 72 - 1, 10.2 * 72 + 2, 7.7 * 72 + 2);
        // Compares every pair once (j starts after i); pairs on different pages are skipped.
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_TRUE(printable.contains(words[i].box)) << words[i].text.toStdString();
            for (size_t j = i + 1; j < words.size(); ++j) {
                if (words[i].page != words[j].page)
                    continue;
                // Each box is shrunk by 0.3 points per side horizontally and 0.6 vertically, so
                // words that only touch or graze their neighbours' boxes do not count as
                // overlapping.
                const QRectF a = words[i].box.adjusted(0.3, 0.6, -0.3, -0.6);
                const QRectF b = words[j].box.adjusted(0.3, 0.6, -0.3, -0.6);
                EXPECT_FALSE(a.intersects(b)) << words[i].text.toStdString() << " overlaps " << words[j].text.toStdString();
            }
        }
    }

    // Only acts when HV_SCREENSHOT_DIR is set and the backend is SQLite, so each picture is made
    // once rather than per backend.
    void screenshot(const QString& pdf, const QString& name)
    {
        const QString target = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (target.isEmpty() || backend() != db::Backend::SQLite)
            return;
        // Renders the first page with the value 80 into the temporary directory, then copies the
        // PNG out.
        const QString png = hvtest::pdfToPng(pdf, 1, 80, dir.filePath(name));
        // QFile::copy does not overwrite an existing file, so the previous picture is removed
        // first.
        QFile::remove(target + u'/' + name + QStringLiteral(".png"));
        QFile::copy(png, target + u'/' + name + QStringLiteral(".png"));
    }

    reports::QueryCatalogue catalogue;
    // Loaded fresh in each SetUp; tests may change an entry, as the failing-statement test does,
    // without affecting later tests.
    std::map<QString, reports::StandardReport> standard;
    // Filled by the latest run(); its WorkTable names the queue table the tests read.
    ReportRecord rr;
    // Holds the PDFs and PNGs and is removed with the fixture.
    QTemporaryDir dir;
};

TEST_P(StandardReportsTest, EveryStandardReportRunsAndPrintsForMarch2011)
{
    // Every report runs over March 2011 with its own progress and message capture, so one report's
    // state cannot leak into the next.
    for (const Expect& e : kExpected) {
        const QString link = QString::fromLatin1(e.link);
        // Labels any failure inside this iteration with the report's link.
        SCOPED_TRACE(e.link);
        RunProgress progress;
        hvtest::ScriptedMessages msgs;
        const auto out = run(link, QDate(2011, 3, 1), QDate(2011, 3, 31), progress);
        // A normal run raises no message; any captured texts are joined with "|" into the failure
        // output.
        EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
        ASSERT_GT(out.queueNo, 0);
        EXPECT_FALSE(out.stopped);
        // The work table's name is derived from the queue number the run returned.
        EXPECT_EQ(rr.WorkTable, reports::QueueTableName(out.queueNo));
        EXPECT_EQ(count(rr.WorkTable), e.rows);
        // The entry's recorded count must agree with the table's actual row count.
        EXPECT_EQ(queueRecords(out.queueNo), e.rows);

        const QString pdf = printEntry(link, out.queueNo);
        const QString text = hvtest::pdfText(pdf);
        EXPECT_TRUE(text.contains(standard.at(link).title)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QString::fromLatin1(e.row))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("Report totals:"))) << qPrintable(text);
        // The fixture is small enough that each report fits on one page.
        EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of 1"))) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("Vestrel, Inc."))) << qPrintable(text);
        // The date-range line is only required for reports whose dateAffects is non-empty.
        if (!standard.at(link).dateAffects.isEmpty())
            EXPECT_TRUE(text.contains(QStringLiteral("For 03/01/2011 through 03/31/2011"))) << qPrintable(text);
        expectTidy(pdf);
        screenshot(pdf, QStringLiteral("report-") + link);
    }
}

// Reads the queue table's definition back from the database and compares it column by column with
// the definition rebuilt from the same field lines: same names in the same order, and the same
// type and size for each column.
TEST_P(StandardReportsTest, AQueueTableIsDescribedAgainWithItsColumnsSpelling)
{
    RunProgress progress;
    const auto out = run(QStringLiteral("FreightChargesReport"), QDate(2011, 3, 1), QDate(2011, 3, 31), progress);
    ASSERT_GT(out.queueNo, 0);
    const auto read = reports::DescribeExtractTable(conn(), rr.WorkTable, catalogue);
    ASSERT_TRUE(read.ok);
    // As the run defined it (the special field adds no column).
    auto opened = reports::OpenExtractQuery(conn(), reports::PrepareExtractQuery(rr, standard.at(QStringLiteral("FreightChargesReport")).fieldLines,
                                                                                 catalogue, conn().dialect())
                                                       .value,
                                            rr);
    ASSERT_TRUE(opened.ok);
    // Built from the record and the opened query's items, the same inputs the run used to define
    // the table.
    const db::TableDef defined = reports::ExtractTableDef(rr, opened.value.items());
    EXPECT_EQ(read.value.columnNames(), defined.columnNames());
    for (const db::ColumnDef& c : defined.columns) {
        const db::ColumnDef* r = read.value.column(c.name);
        ASSERT_TRUE(r) << c.name.toStdString();
        EXPECT_EQ(int(r->type), int(c.type)) << c.name.toStdString();
        EXPECT_EQ(r->size, c.size) << c.name.toStdString();
    }
}

// Checks the freight report's rows in RCtr order and the printed total.
TEST_P(StandardReportsTest, FreightChargesCountOnceABillWithTwoCarrierLines)
{
    RunProgress progress;
    const auto out = run(QStringLiteral("FreightChargesReport"), QDate(2011, 3, 1), QDate(2011, 3, 31), progress);
    ASSERT_GT(out.queueNo, 0);
    // LadingFreightCharges is read as money and printed with QString::number, so 125.5 stays
    // "125.5" and 80 becomes "80".
    const auto rows = conn().query(QStringLiteral("SELECT LadingBOLNo, CarrierLineNo, LadingFreightCharges, BillToName FROM %1 ORDER BY RCtr")
                                       .arg(rr.WorkTable));
    ASSERT_TRUE(rows.has_value());
    QStringList got;
    for (const db::Row& r : *rows)
        got << QStringLiteral("%1/%2 %3 %4").arg(r.text(u"LadingBOLNo"), r.text(u"CarrierLineNo"),
                                                 QString::number(r.money(u"LadingFreightCharges").toDouble()), r.text(u"BillToName"));
    // Terms 1 before terms 2; the bill with two lines keeps its charges on its first line only.
    EXPECT_EQ(got, (QStringList{QStringLiteral("B11030201/1 125.5 Smith, Inc"), QStringLiteral("B11030201/2 0 Smith, Inc"),
                                QStringLiteral("B11032003/1 40.25 "), QStringLiteral("B11031502/1 80 ")}));
    // 245.75 = 125.5 + 0 + 40.25 + 80, so the second line's zero keeps B11030201 from being
    // counted twice.
    const QString text = hvtest::pdfText(printEntry(QStringLiteral("FreightChargesReport"), out.queueNo));
    EXPECT_TRUE(text.contains(QStringLiteral("245.75"))) << qPrintable(text);
}

// January and February 2010 hold no bills, so both runs extract nothing.
TEST_P(StandardReportsTest, AnEmptyEntryPrintsNoDataToReportAndGetsItsRowAtTheNextRunButNotAfterAStop)
{
    // A run stopped after its extraction leaves an empty entry without a placeholder row.
    hvtest::ScriptedMessages msgs;
    // Answers the "Stop this procedure?" question with Yes, so the run actually stops.
    msgs.answer(MsgAnswer::Yes);
    StopAt stop;
    stop.at = 4;   // after the query, the table and the extraction
    const auto stopped = run(QStringLiteral("CarrierReport"), QDate(2010, 1, 1), QDate(2010, 1, 31), stop);
    ASSERT_GT(stopped.queueNo, 0);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Stop this procedure?")});
    const QString first = reports::QueueTableName(stopped.queueNo);
    // The stopped entry's table exists but is empty.
    EXPECT_EQ(count(first), 0);

    // The next run of any standard report fills it, and its own empty table.
    RunProgress progress;
    // A normal run of a different report afterwards.
    const auto next = run(QStringLiteral("OriginReport"), QDate(2010, 2, 1), QDate(2010, 2, 28), progress);
    // Queue numbers increase from run to run.
    ASSERT_GT(next.queueNo, stopped.queueNo);
    // Both tables, the stopped one and the new one, must end with exactly one placeholder row
    // whose text columns read "No Data to Report".
    for (const QString& table : {first, reports::QueueTableName(next.queueNo)}) {
        const auto rows = conn().query(QStringLiteral("SELECT * FROM %1 ORDER BY RCtr").arg(table));
        ASSERT_TRUE(rows && rows->size() == 1) << table.toStdString();
        const db::Row r = rows->first();
        EXPECT_EQ(r.text(u"LadingBOLNo"), QStringLiteral("No Data to Report"));
        EXPECT_EQ(r.text(u"CarrierName"), QStringLiteral("No Data to Report"));
        EXPECT_EQ(r.text(u"ConsName"), QStringLiteral("No Data to Report"));
        EXPECT_EQ(r.text(u"Copyright"), CopyrightLine());
        EXPECT_TRUE(r.dateTime(u"RunDate").isValid());
    }
    // The stopped entry's Queue_Records stays 0 even though its table now holds the placeholder
    // row.
    EXPECT_EQ(queueRecords(stopped.queueNo), 0);
    // The placeholder keeps the stopped run's own start date, 2010-01-01, not the February window
    // of the run that added it.
    EXPECT_EQ(conn().query(QStringLiteral("SELECT RptStartDate FROM %1").arg(first))->first().dateTime(u"RptStartDate"),
              QDate(2010, 1, 1).startOfDay());

    // Its page says so.
    const QString pdf = printEntry(QStringLiteral("CarrierReport"), stopped.queueNo);
    const QString text = hvtest::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("No Data to Report"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Bills by Carrier"))) << qPrintable(text);
    expectTidy(pdf);
    screenshot(pdf, QStringLiteral("report-no-data"));
}

// A field line naming no known field makes the statement fail; the single message must start with
// the given sentence. The queue entry still exists with 0 records, but its table was never
// created, so selecting from it fails.
TEST_P(StandardReportsTest, AStatementThatFailsKeepsItsEntryWithoutTable)
{
    hvtest::ScriptedMessages msgs;
    RunProgress progress;
    // Changes only this test's copy; SetUp reloads the map for every test.
    standard.at(QStringLiteral("CarrierReport")).fieldLines = QStringLiteral("NoSuchField~~~~~~~");
    const auto out = run(QStringLiteral("CarrierReport"), QDate(2011, 3, 1), QDate(2011, 3, 31), progress);
    ASSERT_GT(out.queueNo, 0);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith(QStringLiteral("The query for this report does not make sense.")));
    EXPECT_EQ(queueRecords(out.queueNo), 0);
    EXPECT_FALSE(conn().query(QStringLiteral("SELECT * FROM ") + reports::QueueTableName(out.queueNo)).has_value());
}

// Runs a saved query, outside the print queue, into a table owned by this connection.
TEST_P(StandardReportsTest, ASavedQueryRunsIntoAConnectionTable)
{
    ReportRecord r;
    // Starts from a cleared record before the fields the query needs are set.
    reports::ClearReportRecord(r);
    r.ReportLink = QStringLiteral("Query000001");
    r.Title = QStringLiteral("Acme bills");
    r.StartDate = QDate(2011, 3, 1).startOfDay();
    r.EndDate = QDate(2011, 3, 31).startOfDay();
    r.DateFieldName = QStringLiteral("LaDate");
    r.DateFieldQName = QStringLiteral("LadingDate");
    // Turns on the carrier address columns, which give the formatted columns read below.
    r.AddressFlags[reports::CarrierAddress] = true;
    // Tilde-separated field lines. The expected rows hold only ACME's two March bills, although
    // the first line's value is upper case and the stored name is mixed case.
    const QString lines = QStringLiteral("CaName~ACME FREIGHT LINES~~~~~A~\nLaNo~~~~~~~\nLaDate~~~~~~~\nCaAddr1~~~~~~~\nCaAddr2~~~~~~~\n"
                                         "CaCity~~~~~~~\nCaState~~~~~~~\nCaPostal~~~~~~~");
    RunProgress progress;
    hvtest::ScriptedMessages msgs;
    const auto prepare = [this](ReportRecord& rec, const QString& l) {
        return reports::PrepareExtractQuery(rec, l, catalogue, conn().dialect());
    };
    ASSERT_TRUE(reports::RunQueryToWorkTable(conn(), r, lines, prepare, progress)) << qPrintable(msgs.texts().join(u'|'));
    // The work table's name starts with "#Work"; Dialect::tableRef is used wherever it is named in
    // SQL.
    EXPECT_TRUE(r.WorkTable.startsWith(QStringLiteral("#Work")));
    const auto rows = conn().query(QStringLiteral("SELECT LadingBOLNo, CarrierAddressFormatted1, CarrierAddressFormatted3, RptRecYM FROM %1 ORDER BY RCtr")
                                       .arg(db::Dialect::tableRef(r.WorkTable)));
    ASSERT_TRUE(rows.has_value()) << qPrintable(conn().lastError());
    QStringList got;
    for (const db::Row& row : *rows)
        got << row.text(u"LadingBOLNo") + u' ' + row.text(u"CarrierAddressFormatted1") + u' ' + row.text(u"CarrierAddressFormatted3")
                   + u' ' + row.text(u"RptRecYM");
    // Sorted so the comparison does not depend on the order the rows come back in.
    got.sort();
    EXPECT_EQ(got, (QStringList{QStringLiteral("B11030201 Acme Freight Lines Dayton, OH 45402 201103"),
                                QStringLiteral("B11032003 Acme Freight Lines Dayton, OH 45402 201103")}));
    // The table is the connection's own: another connection does not see it.
    auto other = connect(QStringLiteral("other"));
    // A second connection must fail to read the table, which shows the table belongs to the first
    // connection.
    EXPECT_FALSE(other->query(QStringLiteral("SELECT * FROM ") + db::Dialect::tableRef(r.WorkTable)).has_value());
}

// Instantiates every TEST_P above for each backend the macro provides.
HV_BOTH_BACKENDS(StandardReportsTest);
