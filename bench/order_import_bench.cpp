// The order file import of 10,000 orders (one line each) against the same rows (bills, new
// masters, new predefined carrier information, carrier lines, new look-up values, the counter)
// inserted by bare Connection::exec calls, a transaction per order. Both start from the same
// stored masters. On the embedded database, and on PostgreSQL too when HV_BENCH_PG_DIR names the
// state folder of a running test cluster (scripts/test-postgres.sh start DIR). The goal: at most 3x.
// With "distinct", every order has a description of its own, so that look-up learning meets a
// new value on every line (goal: 100,000 orders within 12x of 10,000, and still at most 3x).
//
//   bench_order_import [orders] [distinct]  (default 10000, 50 descriptions)
#include "BenchPostgres.h"
#include "BillNumbering.h"
#include "CreateTables.h"
#include "OrderImport.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

using namespace hv;

namespace {

constexpr int kOrigins = 25;
constexpr int kConsignees = 1000;   // the first order of each adds it
constexpr int kCarriers = 20;
constexpr int kPredefined = 200;    // the first order of each adds it
constexpr int kDescriptions = 50;
bool g_distinct = false;   // a description of its own on every order

QStringList orderValues(int i)
{
    QStringList v;
    for (int c = 0; c < 32; ++c)
        v << QString();
    const int o = i % kOrigins, k = (i * 7) % kConsignees, p = (i * 13) % kPredefined;
    v[0] = QStringLiteral("ORD%1").arg(i, 6, 10, QLatin1Char('0'));
    v[1] = QStringLiteral("Plant %1").arg(o);
    v[2] = QStringLiteral("%1 Mill Rd").arg(o);
    v[3] = QStringLiteral("Columbus");
    v[4] = QStringLiteral("OH");
    v[5] = QStringLiteral("43004");
    v[6] = QStringLiteral("C%1").arg(k);
    v[7] = QStringLiteral("Consignee %1").arg(k);
    v[8] = QStringLiteral("%1 Elm St").arg(k);
    v[10] = QStringLiteral("Akron");
    v[11] = QStringLiteral("OH");
    v[12] = QStringLiteral("44301");
    v[14] = QStringLiteral("PD%1").arg(p);
    v[15] = QStringLiteral("Widget %1").arg(g_distinct ? i : i % kDescriptions);
    v[16] = QStringLiteral("Spare parts");
    v[21] = QStringLiteral("3");
    v[22] = QStringLiteral("PLT");
    v[23] = QStringLiteral("12");
    v[24] = QStringLiteral("BOX");
    v[26] = QStringLiteral("12.5");
    v[27] = QStringLiteral("N");
    v[28] = QStringLiteral("149980");
    v[29] = QStringLiteral("55");
    v[30] = QStringLiteral("K%1").arg(i % kCarriers);
    return v;
}

void prepare(db::Connection& c)
{
    for (const TableRoutine& r : TableRoutines()) {
        if (r.table.compare(QLatin1String("BOL"), Qt::CaseInsensitive) == 0)
            continue;
        QString name;
        if (!r.create(name, false, false, c))
            qFatal("create %s: %s", qPrintable(r.table), qPrintable(c.lastError()));
    }
    c.begin();
    c.exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefOrigins, DefCopies) VALUES ('0614141', 1, 'N', 1)"));
    for (int o = 0; o < kOrigins; ++o)
        c.exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName, OrAddr1, OrCity, OrState, OrPostal) VALUES (?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("O%1").arg(o), QStringLiteral("Plant %1").arg(o), QStringLiteral("%1 Mill Rd").arg(o),
                QStringLiteral("Columbus"), QStringLiteral("OH"), QStringLiteral("43004")});
    for (int k = 0; k < kCarriers; ++k)
        c.exec(QStringLiteral("INSERT INTO Carriers (CaNo, CaName, CaSCAC) VALUES (?, ?, ?)"),
               {QStringLiteral("K%1").arg(k), QStringLiteral("Carrier %1").arg(k), QStringLiteral("K%1").arg(k % 10)});
    c.exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES ('$SYS', 'CONS_FREIGHT', '1')"));
    if (!c.commit())
        qFatal("prepare: %s", qPrintable(c.lastError()));
}

double timeImport(db::Connection& c, const std::vector<import::OrderFileLine>& lines, int& made)
{
    SystemRecord rec;
    import::OrderImport importer(c, rec, QDate(2026, 4, 2));
    QElapsedTimer t;
    t.start();
    const auto end = importer.run(lines, [](const import::OrderResultLine& l) {
        if (l.failure)
            qFatal("import: %s", qPrintable(l.text));
    });
    const double ms = t.nsecsElapsed() / 1e6;
    if (end != import::OrderRunEnd::Completed)
        qFatal("import did not complete");
    made = importer.bills().size();
    return ms;
}

// The same rows by bare statements: per order the counter, the bill with its values, the masters
// and predefined information the first time they occur, two carrier lines and the look-up values
// the first time they occur.
double timeBare(db::Connection& c, int orders)
{
    QSet<QString> consignees, predefined, lookups;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < orders; ++i) {
        const QStringList v = orderValues(i);
        const QString bill = MakeBOLNumber(7, QStringLiteral("0614141"), i + 1);
        c.begin();
        bool ok = c.exec(QStringLiteral("UPDATE Defaults SET DefNo = DefNo + 1"));
        ok = ok && c.exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaHistory, LaPrintStyle, LaUseCoRefAsRemitTo, LaCopies, "
                                         "LaPrepaid, LaMasterBOL, LaOrFOB, LaCoFOB, LaCaNMFC, LaCODPrepaid, LaCoAcceptCheck, "
                                         "LaCODEnabled, LaShipped, LaCoCID, LaOrNo, LaCoNo, LaCaNo, LaCaSCAC) "
                                         "VALUES (?, ?, 0, 0, 'N', 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?)"),
                          {bill, QDateTime(QDate(2026, 4, 2), QTime(0, 0)), v[0], QStringLiteral("O%1").arg(i % kOrigins), v[6],
                           v[30], QStringLiteral("K%1").arg((i % kCarriers) % 10)});
        if (!consignees.contains(v[6])) {
            consignees.insert(v[6]);
            ok = ok && c.exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoAddr1, CoAddr2, CoCity, CoState, CoPostal, "
                                             "CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, 0)"),
                              {v[6], v[7], v[8], v[9], v[10], v[11], v[12]});
        }
        if (!predefined.contains(v[14])) {
            predefined.insert(v[14]);
            ok = ok && c.exec(QStringLiteral("INSERT INTO CarInfoPD (CFPDNo, CFPDHandType, CFPDPkgType, CFPDHazmat, CFPDLTLNMFC, "
                                             "CFPDLTLClass, CFPDWeight, CFPDDesc, CFPDDesc2) VALUES (?, ?, ?, 0, ?, ?, 12, ?, ?)"),
                              {v[14], v[22], v[24], v[28], v[29], v[15], v[16]});
        }
        ok = ok && c.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHazmat, CFDesc, CFHandQty, CFHandType, CFPkgQty, "
                                         "CFPkgType, CFWeight, CFLTLNMFC, CFLTLClass) VALUES (?, 1, 0, ?, 3, ?, 12, ?, 38, ?, ?)"),
                          {bill, v[15], v[22], v[24], v[28], v[29]});
        ok = ok && c.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHazmat, CFDesc) VALUES (?, 2, 0, ?)"), {bill, v[16]});
        const std::pair<const char*, QString> looks[] = {{"INSERT INTO LookCarType (LUCarType) VALUES (?)", v[22]},
                                                         {"INSERT INTO LookCarType (LUCarType) VALUES (?)", v[24]},
                                                         {"INSERT INTO LookCarDesc (LUCarDesc) VALUES (?)", v[15]},
                                                         {"INSERT INTO LookCarLTLNMFC (LUCarLTLNMFC) VALUES (?)", v[28]},
                                                         {"INSERT INTO LookCarLTLClass (LUCarLTLClass) VALUES (?)", v[29]}};
        for (const auto& [sql, value] : looks) {
            const QString key = QString::fromLatin1(sql) + value;
            if (!lookups.contains(key)) {
                lookups.insert(key);
                ok = ok && c.exec(QString::fromLatin1(sql), {value});
            }
        }
        if (!ok || !c.commit())
            qFatal("bare: %s", qPrintable(c.lastError()));
    }
    return t.nsecsElapsed() / 1e6;
}

qint64 count(db::Connection& c, const char* table)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::Dialect::tableRef(schema::requireTable(QString::fromLatin1(table)).name))
        .toLongLong();
}

// Runs the bare inserts and the import on two fresh databases that `open` makes and prints the
// figures.
void runBoth(const char* title, int orders, const std::vector<import::OrderFileLine>& lines, double prescanMs,
             const std::function<void(const QString& name, db::Connection& c)>& open)
{
    db::Connection bare(QStringLiteral("bare"));
    open(QStringLiteral("bare"), bare);
    const double bareMs = timeBare(bare, orders);

    db::Connection main(QStringLiteral("main"));
    open(QStringLiteral("import"), main);
    int made = 0;
    const double importMs = timeImport(main, lines, made);

    for (const char* table : {"Lading", "Cons", "CarInfoPD", "CarInfo", "LookCarType", "LookCarDesc"})
        if (count(main, table) != count(bare, table))
            qFatal("%s: %lld rows imported, %lld bare", table, count(main, table), count(bare, table));
    std::printf("%s\n", title);
    std::printf("orders: %d (%s), bills made: %d\n", orders, g_distinct ? "a description of its own each" : "50 descriptions",
                made);
    std::printf("prescan:              %9.1f ms\n", prescanMs);
    std::printf("bare Connection::exec %9.1f ms\n", bareMs);
    std::printf("order import          %9.1f ms\n", importMs);
    std::printf("ratio import / bare:  %9.2fx (goal <= 3x)\n\n", importMs / bareMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    g_distinct = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("distinct");

    QStringList fileLines;
    for (int i = 0; i < orders; ++i)
        fileLines << orderValues(i).join(u',');
    QElapsedTimer t;
    t.start();
    const auto pre = import::PrescanOrderLines(fileLines, false);
    const double prescanMs = t.nsecsElapsed() / 1e6;
    if (!pre)
        qFatal("prescan: %s", qPrintable(pre.message));
    fileLines.clear();

    {
        QTemporaryDir dir;
        runBoth("embedded database (SQLite)", orders, pre.value, prescanMs, [&](const QString& name, db::Connection& c) {
            const QString file = dir.filePath(name + QStringLiteral(".db"));
            QFile(file).open(QIODevice::WriteOnly);
            db::ConnectParams params;
            params.sqliteFile = file;
            if (!c.open(params))
                qFatal("open %s", qPrintable(file));
            prepare(c);
        });
    }
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty()) {
        const hvbench::PostgresBenchDatabase bareDb(pgDir, "orderbare"), importDb(pgDir, "orderimport");
        runBoth("PostgreSQL on loopback", orders, pre.value, prescanMs, [&](const QString& name, db::Connection& c) {
            if (!c.open(name == u"bare" ? bareDb.params() : importDb.params()) || !PrepareDatabase(c))
                qFatal("open %s: %s", qPrintable(name), qPrintable(c.lastError()));
            prepare(c);
        });
    }
    return 0;
}
