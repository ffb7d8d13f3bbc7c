// Inserts 100,000 bill-like rows in one transaction and reads them all back, three ways:
// through our connection layer, through bare QSqlQuery, and through the sqlite3 C API. Every way
// writes and reads the same typed values (the dates with the layer's own date writer and reader),
// so the ratios show what the layer itself costs.
// With HV_BENCH_PG_DIR naming the state folder of a running test cluster
// (scripts/test-postgres.sh start DIR), the same rows on PostgreSQL are read three ways too: whole
// through the layer (query), streamed through the layer (forEachRow), and through a bare
// forward-only QSqlQuery.
#include "BenchPostgres.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Both the SQLite loop count and the PostgreSQL fill (generate_series from 0 to 99999) must match
// this, or the printed row count and the ratios describe different amounts of work.
constexpr int kRows = 100000;
// Each way reads its rows this many times a round, the three ways in turn; the fastest read
// counts (on a busy machine one read is often slowed by something else).
constexpr int kReads = 3;
// NOCASE on the key and consignee makes SQLite compare them without case. ORDER BY BillNo in
// kSelect then sorts by that collation, and all three ways read the rows in the same order.
const char* kCreate = "CREATE TABLE Bills (BillNo VARCHAR(17) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                      "Consignee VARCHAR(40) COLLATE NOCASE, Pieces INTEGER, Amount NUMERIC, ShipDate TEXT)";
const char* kInsert = "INSERT INTO Bills (BillNo, Consignee, Pieces, Amount, ShipDate) VALUES (?, ?, ?, ?, ?)";
const char* kSelect = "SELECT BillNo, Consignee, Pieces, Amount, ShipDate FROM Bills ORDER BY BillNo";

// The ten-digit, zero-padded index follows a seven-character prefix, so every number is exactly 17
// characters and fits VARCHAR(17). For example, i = 5 gives "0001234" followed by "0000000005".
// The index makes each key unique for the primary key.
QString billNo(int i) { return QStringLiteral("0001234%1").arg(i, 10, 10, QLatin1Char('0')); }
// The suffix cycles through 997 values, so consignee texts repeat: i = 5 and i = 1002 both give
// "Consignee number 5". Only BillNo has to be unique.
QString consignee(int i) { return QStringLiteral("Consignee number %1").arg(i % 997); }
// Row i ships i seconds after this base, so time().second() in the checksums cycles through 0 to
// 59 and exercises the date reader on every row.
const QDateTime kBase(QDate(2026, 1, 5), QTime(8, 30));

// Opening for writing creates or empties the file. The QFile is a temporary, closed at the end of
// the statement, so each way starts from an empty file of its own before it creates the table.
QString freshFile(QTemporaryDir& dir, const char* name)
{
    const QString f = dir.filePath(QString::fromLatin1(name));
    QFile(f).open(QIODevice::WriteOnly);
    return f;
}

// One way to the database: inserts the rows into its own file, then reads them back as often as
// asked. The three ways of a round stay open together so that their reads can take turns.
class Way {
public:
    // Ways are owned as locals in main and used through Way pointers, so the virtual destructor
    // lets each subclass release its own connection.
    virtual ~Way() = default;
    // Returns the wall time in milliseconds to insert all kRows rows inside one transaction,
    // commit included.
    virtual double insert() = 0;                // ms
    // Returns milliseconds for one full read. It sets sum to a checksum over every column so the
    // values are really decoded, and so the ways can be compared against each other.
    virtual double read(long long& sum) = 0;    // ms
};

class ViaLayer : public Way {
public:
    // Opening the connection and creating the table are checked together. Either failing stops the
    // program, so insert() always runs against an existing Bills table.
    explicit ViaLayer(const QString& file) : c_(QStringLiteral("bench"))
    {
        hv::db::ConnectParams p;
        p.sqliteFile = file;
        if (!c_.open(p) || !c_.exec(QString::fromLatin1(kCreate)))
            qFatal("layer: %s", qPrintable(c_.lastError()));
    }
    double insert() override
    {
        QElapsedTimer t;
        t.start();
        // Without the explicit transaction each of the 100,000 inserts would be its own commit,
        // and the timing would measure commits rather than the layer.
        c_.begin();
        const QString insert = QString::fromLatin1(kInsert);
        for (int i = 0; i < kRows; ++i)
            c_.exec(insert, {billNo(i), consignee(i), i % 50, QVariant::fromValue(hv::Money::fromRaw(i * 1234LL)), kBase.addSecs(i)});
        c_.commit();
        return t.nsecsElapsed() / 1e6;
    }
    double read(long long& sum) override
    {
        QElapsedTimer t;
        t.start();
        // query() returns all rows at once before the loop starts, so the timing includes building
        // the whole result. The PostgreSQL part compares this with forEachRow streaming.
        const auto rows = c_.query(QString::fromLatin1(kSelect));
        sum = 0;
        for (const auto r : *rows)
            sum += r.int64(u"Pieces") + r.money(u"Amount").raw() + r.text(u"BillNo").size() + r.text(u"Consignee").size()
                   + r.dateTime(u"ShipDate").time().second();
        return t.nsecsElapsed() / 1e6;
    }

private:
    hv::db::Connection c_;
};

class ViaQSqlQuery : public Way {
public:
    explicit ViaQSqlQuery(const QString& file)
    {
        // The connection name "bare" is registered globally in Qt's connection list. The
        // destructor must remove it before the next round's instance can add the same name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(file);
        db.open();
        // WAL journal mode and synchronous=NORMAL are applied here, on the bare and C API files,
        // before the table is made.
        QSqlQuery(QStringLiteral("PRAGMA journal_mode=WAL"), db);
        QSqlQuery(QStringLiteral("PRAGMA synchronous=NORMAL"), db);
        QSqlQuery(QString::fromLatin1(kCreate), db);
    }
    ~ViaQSqlQuery() override
    {
        // The QSqlDatabase handles inside insert() and read() are locals that have ended by now.
        // Only then can removeDatabase drop the connection.
        QSqlDatabase::database(QStringLiteral("bare"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    }
    double insert() override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"), false);
        QElapsedTimer t;
        t.start();
        // BEGIN IMMEDIATE takes the write lock at the start, so the whole loop runs as one
        // transaction, as in the layer way.
        QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), db);
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(kInsert));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, billNo(i));
            q.bindValue(1, consignee(i));
            q.bindValue(2, i % 50);
            // The amount is bound as a double equal to the layer's raw value divided by 10000. The
            // read multiplies by 10000 and rounds back, so the checksums can agree; for example, i
            // = 3 binds 0.3702 and reads back 3702.
            q.bindValue(3, i * 1234LL / 10000.0);
            // Using the layer's own date writer means all three files hold the same date text, and
            // only the access path differs.
            q.bindValue(4, hv::db::dateTimeText(kBase.addSecs(i)));
            q.exec();
        }
        QSqlQuery(QStringLiteral("COMMIT"), db);
        return t.nsecsElapsed() / 1e6;
    }
    double read(long long& sum) override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"), false);
        QElapsedTimer t;
        t.start();
        QSqlQuery s(db);
        // Forward-only stops QSqlQuery from keeping the rows it has passed, the cheapest way to
        // read with the bare Qt API.
        s.setForwardOnly(true);
        s.exec(QString::fromLatin1(kSelect));
        sum = 0;
        while (s.next()) {
            const QDateTime d = hv::db::parseDateTimeText(QStringView(s.value(4).toString()));
            sum += s.value(2).toLongLong() + llround(s.value(3).toDouble() * 10000) + s.value(0).toString().size()
                   + s.value(1).toString().size() + d.time().second();
        }
        return t.nsecsElapsed() / 1e6;
    }
};

class ViaCApi : public Way {
public:
    explicit ViaCApi(const QString& file)
    {
        // Return codes of the C API are not checked anywhere in this class. A failure shows up
        // only as a differing checksum or time.
        sqlite3_open(file.toUtf8().constData(), &db_);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr);
    }
    ~ViaCApi() override { sqlite3_close(db_); }
    double insert() override
    {
        QElapsedTimer t;
        t.start();
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray no = billNo(i).toUtf8();
            const QByteArray co = consignee(i).toUtf8();
            const QByteArray da = hv::db::dateTimeText(kBase.addSecs(i)).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text right away. That copy is needed because
            // no, co and da are destroyed at the end of each loop pass, before the next bind.
            sqlite3_bind_text(st, 1, no.constData(), static_cast<int>(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, co.constData(), static_cast<int>(co.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, i % 50);
            sqlite3_bind_double(st, 4, i * 1234LL / 10000.0);
            sqlite3_bind_text(st, 5, da.constData(), static_cast<int>(da.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // Resetting lets the one prepared statement be reused for the next row. The bindings
            // stay until they are overwritten.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return t.nsecsElapsed() / 1e6;
    }
    double read(long long& sum) override
    {
        QElapsedTimer t;
        t.start();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, kSelect, -1, &st, nullptr);
        sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Each text column is read first and its byte count taken afterwards, so the length
            // matches the UTF-8 text returned for that column.
            const QString no = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            const QString co = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
            const QDateTime d = hv::db::parseDateTimeText(
                QLatin1StringView(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4)));
            sum += sqlite3_column_int64(st, 2) + llround(sqlite3_column_double(st, 3) * 10000) + no.size() + co.size() + d.time().second();
        }
        sqlite3_finalize(st);
        return t.nsecsElapsed() / 1e6;
    }

private:
    sqlite3* db_ = nullptr;
};

// Holds one way's best insert and read times and the checksum of its last read. main starts each
// time at 1e18 so the first std::min always replaces it.
struct Timing { double insertMs; double readMs; long long checksum; };

// The rows on PostgreSQL, made by the server itself (what is measured is the read).
const char* kPgCreate = "CREATE TABLE Bills (BillNo VARCHAR(17) NOT NULL PRIMARY KEY, Consignee VARCHAR(40), "
                        "Pieces INTEGER, Amount NUMERIC(19,4), ShipDate TIMESTAMP)";
// The server builds the same keys, consignees, pieces and amounts that billNo(), consignee() and
// the SQLite loops produce, one second apart. No insert is timed on PostgreSQL, only the read.
const char* kPgFill = "INSERT INTO Bills SELECT '0001234' || lpad(g::text, 10, '0'), 'Consignee number ' || (g % 997), "
                      "g % 50, g * 1234 / 10000.0, timestamp '2026-01-05 08:30' + g * interval '1 second' "
                      "FROM generate_series(0, 99999) g";

// All three PostgreSQL ways sum the same five parts through this one function, so a difference in
// the checksums points at how a value was decoded.
long long pgRowSum(qint64 pieces, hv::Money amount, qsizetype billNo, qsizetype consignee, const QDateTime& shipDate)
{
    return pieces + amount.raw() + billNo + consignee + shipDate.time().second();
}

void postgresReads(const QString& pgDir)
{
    const hvbench::PostgresBenchDatabase scratch(pgDir, "layerbench");
    const hv::db::ConnectParams params = scratch.params();
    hv::db::Connection c(QStringLiteral("bench"));
    if (!c.open(params) || !c.exec(QString::fromLatin1(kPgCreate)) || !c.exec(QString::fromLatin1(kPgFill))
        || !c.exec(QStringLiteral("ANALYZE Bills")))
        qFatal("layer: %s", qPrintable(c.lastError()));
    // The bare Qt connection is registered under "barepg" next to the layer's own connection. Both
    // read the same scratch table.
    scratch.openBare(QStringLiteral("barepg"));
    const QString select = QString::fromLatin1(kSelect);
    auto whole = [&](long long& sum) {
        const auto rows = c.query(select);
        if (!rows)
            qFatal("layer read: %s", qPrintable(c.lastError()));
        sum = 0;
        for (const auto r : *rows)
            sum += pgRowSum(r.int64(u"Pieces"), r.money(u"Amount"), r.text(u"BillNo").size(), r.text(u"Consignee").size(),
                            r.dateTime(u"ShipDate"));
    };
    auto streamed = [&](long long& sum) {
        sum = 0;
        if (!c.forEachRow(select, {}, [&](const QVariantList& v) {
                // Streamed values arrive as a plain QVariantList by column position. The amount is
                // parsed from its text, and a value that cannot be parsed counts as a default
                // Money.
                sum += pgRowSum(v[2].toLongLong(), hv::Money::parse(v[3].toString()).value_or(hv::Money()),
                                v[0].toString().size(), v[1].toString().size(), v[4].toDateTime());
                return true;
            }))
            qFatal("layer stream: %s", qPrintable(c.lastError()));
    };
    auto bare = [&](long long& sum) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("barepg"), false));
        q.setForwardOnly(true);
        // HighPrecision makes the QPSQL driver return NUMERIC as text rather than a double, so
        // Money::parse sees the exact decimal, as in the layer reads.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(select))
            qFatal("bare read: %s", qPrintable(q.lastError().text()));
        sum = 0;
        while (q.next())
            sum += pgRowSum(q.value(2).toLongLong(), hv::Money::parse(q.value(3).toString()).value_or(hv::Money()),
                            q.value(0).toString().size(), q.value(1).toString().size(), q.value(4).toDateTime());
    };
    const std::function<void(long long&)> ways[3] = {whole, streamed, bare};
    const char* names[3] = {"layer, query", "layer, forEachRow", "bare QSqlQuery"};
    // The 1e18 start values guarantee that the first timed run of each way becomes its best.
    double best[3] = {1e18, 1e18, 1e18};
    long long sums[3] = {0, 0, 0};
    // Five rounds, the three ways in turn; the fastest read of each counts.
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 3; ++k) {
            QElapsedTimer t;
            t.start();
            ways[k](sums[k]);
            best[k] = std::min(best[k], t.nsecsElapsed() / 1e6);
        }
    }
    // The bare read is the reference. Both layer reads are checked against it.
    if (sums[0] != sums[2] || sums[1] != sums[2])
        std::printf("warning: checksums differ: %lld %lld %lld\n", sums[0], sums[1], sums[2]);
    std::printf("\nPostgreSQL on loopback, %d rows read, best of 5 (ms)\n", kRows);
    for (int k = 0; k < 3; ++k)
        std::printf("%-18s %10.1f  ratio to bare %.2f\n", names[k], best[k], best[k] / best[2]);
    c.close();
    // The lambdas' QSqlQuery objects are gone once their calls return, so no query still holds the
    // "barepg" connection when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("barepg"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rounds = 3;
    Timing best[3] = {{1e18, 1e18, 0}, {1e18, 1e18, 0}, {1e18, 1e18, 0}};
    for (int r = 0; r < rounds; ++r) {
        // Each round gets new file names (l0.db, q0.db, c0.db, then l1.db and so on), so every
        // insert starts on an empty table. The three ways are destroyed at the end of the round,
        // which frees the "bare" name for the next round.
        ViaLayer layer(freshFile(dir, qPrintable(QStringLiteral("l%1.db").arg(r))));
        ViaQSqlQuery bare(freshFile(dir, qPrintable(QStringLiteral("q%1.db").arg(r))));
        ViaCApi capi(freshFile(dir, qPrintable(QStringLiteral("c%1.db").arg(r))));
        Way* ways[3] = {&layer, &bare, &capi};
        for (int k = 0; k < 3; ++k)
            best[k].insertMs = std::min(best[k].insertMs, ways[k]->insert());
        // The reads take turns, so that a busy moment of the machine falls on all three alike.
        for (int n = 0; n < kReads; ++n)
            for (int k = 0; k < 3; ++k)
                best[k].readMs = std::min(best[k].readMs, ways[k]->read(best[k].checksum));
    }
    // Only the checksum of each way's last read is compared. Every read covers the same rows, so a
    // mismatch means the ways decoded some value differently.
    if (best[0].checksum != best[1].checksum || best[1].checksum != best[2].checksum)
        std::printf("warning: checksums differ: %lld %lld %lld\n", best[0].checksum, best[1].checksum, best[2].checksum);
    const char* names[3] = {"connection layer", "bare QSqlQuery", "sqlite3 C API"};
    std::printf("%d rows, best of %d rounds (reads: best of %d a round) (ms)\n%-18s %10s %10s %10s\n", kRows, rounds, kReads, "", "insert", "read", "total");
    for (int k = 0; k < 3; ++k)
        std::printf("%-18s %10.1f %10.1f %10.1f\n", names[k], best[k].insertMs, best[k].readMs, best[k].insertMs + best[k].readMs);
    auto total = [&](int k) { return best[k].insertMs + best[k].readMs; };
    std::printf("layer / QSqlQuery: insert %.2f, read %.2f, total %.2f\n", best[0].insertMs / best[1].insertMs,
                best[0].readMs / best[1].readMs, total(0) / total(1));
    std::printf("QSqlQuery / C API: insert %.2f, read %.2f, total %.2f\n", best[1].insertMs / best[2].insertMs,
                best[1].readMs / best[2].readMs, total(1) / total(2));
    // These goals are only printed next to the ratios. Missing them does not change the exit code.
    std::printf("layer / C API: insert %.2f (goal <= 1.50), read %.2f (goal <= 1.30)\n", best[0].insertMs / best[2].insertMs,
                best[0].readMs / best[2].readMs);
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty())
        postgresReads(pgDir);
    return 0;
}
