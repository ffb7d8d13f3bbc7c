// One transaction of 20,000 carrier-line inserts (CarInfo) on a PostgreSQL server, three ways:
// through our connection layer in an ordinary transaction (every statement recoverable on its
// own), through the layer in a bulk transaction (plain statements), and through bare QSqlQuery
// (one prepared insert, BEGIN ... COMMIT). Needs HV_BENCH_PG_DIR naming the state folder of a
// running test cluster (scripts/test-postgres.sh start DIR).
#include "BenchPostgres.h"
#include "CreateTables.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace hv;

namespace {

// Rows per timed call. With the key scheme in line(), each block of 1000 rows shares one bill
// number, so a round uses 20 bill numbers.
constexpr int kRows = 20000;
// The eleven placeholders match, by position, the eleven values that line() returns. Both paths
// run this same text.
const QString kInsert = QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFHandType, CFPkgQty, CFPkgType, "
                                       "CFWeight, CFHazmat, CFDesc, CFLTLNMFC, CFLTLClass) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

QVariantList line(int round, int i)
{
    return {QStringLiteral("0001234%1").arg(round * 100 + i / 1000, 10, 10, QLatin1Char('0')), i % 1000 + 1, i % 7 + 1,
            QStringLiteral("PLT"), i % 40 + 1, QStringLiteral("CTN"), 100 + i % 900, i % 5 == 0 ? 1 : 0,
            QStringLiteral("Carrier line %1 of the bench").arg(i), QStringLiteral("100001-02"), QStringLiteral("92.5")};
}

// Times one transaction in milliseconds, with begin and commit included. Any failed insert or
// commit ends the process through qFatal, so a returned time always covers all kRows rows.
double viaLayer(db::Connection& c, int round, db::TxMode mode)
{
    QElapsedTimer t;
    t.start();
    db::Transaction tx(c, mode);
    for (int i = 0; i < kRows; ++i)
        if (!c.exec(kInsert, line(round, i)))
            qFatal("layer insert: %s", qPrintable(c.lastError()));
    if (!tx.commit())
        qFatal("layer commit: %s", qPrintable(c.lastError()));
    return double(t.nsecsElapsed()) / 1e6;
}

// The baseline prepares the statement once and rebinds only the values for each row, where index k
// follows the placeholder order. The prepare also falls inside the measured span.
double viaQSqlQuery(const QString& connectionName, int round)
{
    // Uses the connection that openBare registered under this name. It must stay registered until
    // main removes it.
    QSqlDatabase db = QSqlDatabase::database(connectionName);
    QElapsedTimer t;
    t.start();
    if (!db.transaction())
        qFatal("begin: %s", qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    if (!q.prepare(kInsert))
        qFatal("prepare: %s", qPrintable(q.lastError().text()));
    for (int i = 0; i < kRows; ++i) {
        const QVariantList v = line(round, i);
        for (int k = 0; k < v.size(); ++k)
            q.bindValue(k, v[k]);
        if (!q.exec())
            qFatal("insert: %s", qPrintable(q.lastError().text()));
    }
    if (!db.commit())
        qFatal("commit: %s", qPrintable(db.lastError().text()));
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (pgDir.isEmpty())
        qFatal("HV_BENCH_PG_DIR must name the state folder of a running test cluster");
    {
        const hvbench::PostgresBenchDatabase scratch(pgDir, "insertbench");
        const db::ConnectParams params = scratch.params();
        db::Connection c(QStringLiteral("bench"));
        // PrepareDatabase runs only when the open succeeded. Either failure reports the
        // connection's last error.
        if (!c.open(params) || !PrepareDatabase(c))
            qFatal("open: %s", qPrintable(c.lastError()));
        QString table;
        if (!FindTableRoutine(u"CarInfo")(table, false, false, c))
            qFatal("create CarInfo: %s", qPrintable(c.lastError()));
        scratch.openBare(QStringLiteral("bare"));
        // Best of three rounds each, interleaved; every round inserts new keys.
        double ordinary = 1e300, bulk = 1e300, bare = 1e300;
        // The counter is shared by all three paths, so the nine calls use rounds 0 to 8 and never
        // reuse a bill number.
        int round = 0;
        // Each pass runs all three paths, so any drift in server speed spreads over all of them.
        for (int k = 0; k < 3; ++k) {
            ordinary = std::min(ordinary, viaLayer(c, round++, db::TxMode::Ordinary));
            bulk = std::min(bulk, viaLayer(c, round++, db::TxMode::Bulk));
            bare = std::min(bare, viaQSqlQuery(QStringLiteral("bare"), round++));
        }
        std::printf("%d CarInfo inserts in one transaction on PostgreSQL (loopback), best of 3 (ms)\n", kRows);
        // The ratios are taken against the bare time, so 1.00 means the layer matched plain
        // QSqlQuery.
        std::printf("%-34s %10.1f  ratio %.2f\n", "layer, ordinary transaction", ordinary, ordinary / bare);
        std::printf("%-34s %10.1f  ratio %.2f\n", "layer, bulk transaction", bulk, bulk / bare);
        std::printf("%-34s %10.1f\n", "bare QSqlQuery", bare);
        c.close();
        // The name is removed only after the connection and the layer connection have both been
        // closed.
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    }
    return 0;
}
