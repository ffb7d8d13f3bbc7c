// The standard report "Bills by Carrier" over 100,000 bills into its print-queue table (the whole
// run: query, numbering, extract table, steps with the computed columns) against one INSERT ...
// SELECT of the same rows and columns into a table of the same description, on the embedded
// database and, when HV_BENCH_PG_DIR names a running test cluster, on PostgreSQL. For comparison
// also one INSERT ... SELECT of the query's own columns only (no computed columns).
#include "BenchPostgres.h"
#include "CreateTables.h"
#include "ConnectionSettings.h"
#include "PrintQueue.h"
#include "QueryCatalogue.h"
#include "ReportRuns.h"
#include "SetupCore.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using namespace hv;
using namespace hv::reports;

namespace {

// Every bill that fill() makes is dated in March 2011, which is the range measure() reports on. So
// the floor's check that it wrote exactly kBills rows expects every bill to be selected.
constexpr int kBills = 100000;

// Creates the six tables that the fill and the report use, each through the routine
// FindTableRoutine answers for its name. The first failure ends the process.
void create(db::Connection& c)
{
    for (const char* t : {"Lading", "Carriers", "Cons", "Queue", "QueryControl", "QueryMaster"}) {
        QString table;
        if (!FindTableRoutine(QString::fromLatin1(t))(table, false, false, c))
            qFatal("create %s: %s", t, qPrintable(c.lastError()));
    }
}

// Fills the tables in one bulk transaction: 50 carriers, 50 consignees and kBills bills, with bill
// i pointing at carrier and consignee i%50. For example, bill 137 gets number B000000137, 14 March
// 2011, CA37 and CO37, prepaid 2 and freight 47.5.
void fill(db::Connection& c)
{
    db::Transaction tx(c, db::TxMode::Bulk);
    std::vector<QVariantList> carriers, cons, bills;
    for (int i = 0; i < 50; ++i) {
        carriers.push_back({QStringLiteral("CA%1").arg(i), QStringLiteral("Carrier %1").arg(i), QStringLiteral("%1 Main St").arg(i),
                            QStringLiteral("Dayton"), QStringLiteral("OH"), QStringLiteral("45402")});
        cons.push_back({QStringLiteral("CO%1").arg(i), QStringLiteral("Consignee %1").arg(i), QStringLiteral("Troy"), QStringLiteral("NY")});
    }
    for (int i = 0; i < kBills; ++i)
        bills.push_back({QStringLiteral("B%1").arg(i, 9, 10, QChar(u'0')), QDate(2011, 3, 1 + i % 31).startOfDay(),
                         QStringLiteral("CA%1").arg(i % 50), QStringLiteral("CO%1").arg(i % 50), 1 + i % 2, 10.5 + i % 100});
    // The && chain stops at the first failed batch. The commit is then skipped, and qFatal reports
    // the connection's last error.
    const bool ok = c.execBatch(db::Dialect::insertSql(schema::requireTable(u"Carriers"),
                                                       {QStringLiteral("CaNo"), QStringLiteral("CaName"), QStringLiteral("CaAddr1"),
                                                        QStringLiteral("CaCity"), QStringLiteral("CaState"), QStringLiteral("CaPostal")}),
                                carriers)
                    && c.execBatch(db::Dialect::insertSql(schema::requireTable(u"Cons"), {QStringLiteral("CoNo"), QStringLiteral("CoName"),
                                                                                        QStringLiteral("CoCity"), QStringLiteral("CoState")}),
                                   cons)
                    && c.execBatch(db::Dialect::insertSql(schema::requireTable(u"Lading"),
                                                          {QStringLiteral("LaNo"), QStringLiteral("LaDate"), QStringLiteral("LaCaNo"),
                                                           QStringLiteral("LaCoNo"), QStringLiteral("LaPrepaid"), QStringLiteral("LaFreightCharges")}),
                                   bills);
    if (!ok || !tx.commit())
        qFatal("fill: %s", qPrintable(c.lastError()));
}

// Holds the milliseconds of one round for each of the three measurements.
struct Times {
    double run = 0, baseline = 0, narrow = 0;
};

// Runs one round of all three measurements. The round number goes into the names of the tables
// made here, so later rounds do not collide with tables that earlier rounds left.
Times measure(db::Connection& c, const QueryCatalogue& catalogue, const StandardReport& report, int round)
{
    Times t;
    // The run.
    ReportRecord rr;
    RunProgress progress;
    QElapsedTimer timer;
    timer.start();
    // The first callback maps a query alias to its file name from the catalogue, giving an empty
    // name for an unknown alias. The second callback prepares the extract query in the
    // connection's dialect.
    const auto out = RunStandardReport(
        c, QStringLiteral("BENCH"), rr, report, QDate(2011, 3, 1), QDate(2011, 3, 31),
        [&](const QString& alias) {
            const auto* r = catalogue.byAlias(alias);
            return r ? r->QyCtl_FName : QString();
        },
        [&](ReportRecord& r, const QString& lines) { return PrepareExtractQuery(r, lines, catalogue, c.dialect()); }, progress);
    t.run = timer.nsecsElapsed() / 1e6;
    // A queue number of 0 marks a failed run.
    if (out.queueNo == 0)
        qFatal("run failed");
    // The floor: the same rows and columns, into a table of the same description, in one
    // INSERT ... SELECT (no stage, no steps).
    ReportRecord plain = rr;
    // The copy keeps everything the run left in rr and changes only the work table. So the floor
    // selects the run's rows and columns into a table of its own.
    plain.WorkTable = QStringLiteral("BenchCopy%1").arg(round);
    const auto q = PrepareExtractQuery(plain, report.fieldLines, catalogue, c.dialect());
    if (!q)
        qFatal("prepare: %s", qPrintable(q.detail));
    // The table description comes from the same extract items. Creating the table stays outside
    // the timed span.
    const db::TableDef def = ExtractTableDef(plain, q.value.items);
    if (!c.exec(c.dialect().createTableSql(def, def.name)))
        qFatal("floor create: %s", qPrintable(c.lastError()));
    const auto [sql, params] = ExtractInOneStatement(plain, c.dialect(), q.value);
    timer.restart();
    if (!c.exec(sql, params))
        qFatal("floor: %s", qPrintable(c.lastError()));
    t.baseline = timer.nsecsElapsed() / 1e6;
    // Any other count means the floor copied a different set of rows than the run, and the
    // comparison would not hold.
    if (c.rowsAffected() != kBills)
        qFatal("floor wrote %lld rows", static_cast<long long>(c.rowsAffected()));

    // For comparison: the query's own columns only, into a table of those columns.
    db::TableDef narrow;
    narrow.name = QStringLiteral("BenchNarrow%1").arg(round);
    // Each query item becomes one plain column, and none of the computed columns are added.
    for (const ExtractItem& i : q.value.items)
        narrow.columns.push_back(ExtractColumnOf(i));
    if (!c.exec(c.dialect().createTableSql(narrow, narrow.name)))
        qFatal("narrow create: %s", qPrintable(c.lastError()));
    QStringList order;
    for (const QString& o : q.value.orderBy)
        order << c.dialect().orderTerm(o);
    // SELECT * fills the narrow table's column list by position. The outer ORDER BY applies the
    // query's own order terms, translated by the dialect.
    const QString narrowSql = QStringLiteral("INSERT INTO ") + db::Dialect::tableRef(narrow.name) + QStringLiteral(" (")
                              + narrow.columnNames().join(QStringLiteral(", ")) + QStringLiteral(") SELECT * FROM (") + q.value.selectSql
                              + QStringLiteral(") q ORDER BY ") + order.join(QStringLiteral(", "));
    timer.restart();
    if (!c.exec(narrowSql, q.value.params))
        qFatal("narrow: %s", qPrintable(c.lastError()));
    t.narrow = timer.nsecsElapsed() / 1e6;
    return t;
}

// The catalogue and the standard report as a new database holds them (its minimum data).
std::pair<QueryCatalogue, StandardReport> loadMinimumData(db::Connection& c, const QString& link)
{
    // Loads both tables from the folder that HV_PROGRAM_DIR names. The first failure ends the
    // process.
    for (const char* t : {"QueryControl", "QueryMaster"})
        if (!setup::LoadTable(QString::fromLatin1(t), QStringLiteral(HV_PROGRAM_DIR), c, setup::FileCheck::BeforeStart))
            qFatal("load %s: %s", t, qPrintable(c.lastError()));
    auto catalogue = ReadQueryCatalogue(c);
    const auto copy = CopyStandardReports(c);
    // The reports are read only when the copy succeeded. Otherwise rows stays a default ResultOf
    // and the check below reports the failure.
    const auto rows = copy ? ReadStandardReports(c, copy.value, QStringLiteral("QyMast_ReportLink")) : ResultOf<db::Rows>{};
    if (!catalogue || !rows)
        qFatal("read the queries: %s", qPrintable(c.lastError()));
    // Searches the rows linearly for the report whose link matches. Its title, data, date field
    // and special routine make up the StandardReport.
    for (const db::Row& r : rows.value)
        if (r.text(u"QyMast_ReportLink") == link)
            return {std::move(catalogue.value),
                    StandardReport{link, r.text(u"QyMast_Title"), r.text(u"QyMast_Data"), r.text(u"QyMast_FieldDateAffects"),
                                   r.text(u"QyMast_SpecialRoutine")}};
    qFatal("no standard report %s", qPrintable(link));
    // Reached only after qFatal, which does not return. It gives the function a value on every
    // path.
    return {};
}

// Runs the whole comparison on one open connection: tables, data, catalogue, then three rounds.
// Each measure keeps its own best time, so the three best values may come from different rounds.
void bench(db::Connection& c, const char* label)
{
    create(c);
    fill(c);
    const auto [catalogue, report] = loadMinimumData(c, QStringLiteral("CarrierReport"));
    Times best{1e300, 1e300, 1e300};
    for (int round = 0; round < 3; ++round) {
        const Times t = measure(c, catalogue, report, round);
        best.run = std::min(best.run, t.run);
        best.baseline = std::min(best.baseline, t.baseline);
        best.narrow = std::min(best.narrow, t.narrow);
    }
    std::printf("%s: CarrierReport over %d bills, best of 3 (ms)\n", label, kBills);
    // The run's ratio is taken against the floor of the same shape. The last line divides the run
    // by the narrow time instead.
    std::printf("  %-52s %10.1f  ratio %.2f\n", "standard report run into PrintQ", best.run, best.run / best.baseline);
    std::printf("  %-52s %10.1f\n", "one INSERT ... SELECT of the same rows and columns", best.baseline);
    std::printf("  %-52s %10.1f  (run / this: %.2f)\n", "one INSERT ... SELECT of the query's columns only", best.narrow,
                best.run / best.narrow);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    {
        // The temporary folder and the file inside it live only for this block. c is declared
        // later, so it is destroyed before the folder.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        // An empty file is created before opening, and the result of this open is not checked.
        QFile(file).open(QIODevice::WriteOnly);
        db::ConnectParams p;
        p.sqliteFile = file;
        db::Connection c(QStringLiteral("bench"));
        if (!c.open(p))
            qFatal("open: %s", qPrintable(c.lastError()));
        bench(c, "SQLite");
    }
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    // PostgreSQL is measured only when the variable is set. Its scratch database and connection
    // live inside this block.
    if (!pgDir.isEmpty()) {
        const hvbench::PostgresBenchDatabase scratch(pgDir, "reportbench");
        db::Connection c(QStringLiteral("bench"));
        if (!c.open(scratch.params()) || !PrepareDatabase(c))
            qFatal("open: %s", qPrintable(c.lastError()));
        bench(c, "PostgreSQL");
    }
    return 0;
}
