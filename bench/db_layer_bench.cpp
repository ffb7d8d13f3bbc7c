// Inserts 100,000 bill-like rows in one transaction and reads them all back, three ways:
// through our connection layer, through bare QSqlQuery, and through the sqlite3 C API. Every way
// writes and reads the same typed values (the dates with the layer's own date writer and reader),
// so the ratios show what the layer itself costs.
#include "db/Connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
// Each way reads its rows this many times a round, the three ways in turn; the fastest read
// counts (on a busy machine one read is often slowed by something else).
constexpr int kReads = 3;
const char* kCreate = "CREATE TABLE Bills (BillNo VARCHAR(17) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                      "Consignee VARCHAR(40) COLLATE NOCASE, Pieces INTEGER, Amount NUMERIC, ShipDate TEXT)";
const char* kInsert = "INSERT INTO Bills (BillNo, Consignee, Pieces, Amount, ShipDate) VALUES (?, ?, ?, ?, ?)";
const char* kSelect = "SELECT BillNo, Consignee, Pieces, Amount, ShipDate FROM Bills ORDER BY BillNo";

QString billNo(int i) { return QStringLiteral("0001234%1").arg(i, 10, 10, QLatin1Char('0')); }
QString consignee(int i) { return QStringLiteral("Consignee number %1").arg(i % 997); }
const QDateTime kBase(QDate(2026, 1, 5), QTime(8, 30));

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
    virtual ~Way() = default;
    virtual double insert() = 0;                // ms
    virtual double read(long long& sum) = 0;    // ms
};

class ViaLayer : public Way {
public:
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery(QStringLiteral("PRAGMA journal_mode=WAL"), db);
        QSqlQuery(QStringLiteral("PRAGMA synchronous=NORMAL"), db);
        QSqlQuery(QString::fromLatin1(kCreate), db);
    }
    ~ViaQSqlQuery() override
    {
        QSqlDatabase::database(QStringLiteral("bare"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    }
    double insert() override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare"), false);
        QElapsedTimer t;
        t.start();
        QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), db);
        QSqlQuery q(db);
        q.prepare(QString::fromLatin1(kInsert));
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, billNo(i));
            q.bindValue(1, consignee(i));
            q.bindValue(2, i % 50);
            q.bindValue(3, i * 1234LL / 10000.0);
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
            sqlite3_bind_text(st, 1, no.constData(), static_cast<int>(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, co.constData(), static_cast<int>(co.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, i % 50);
            sqlite3_bind_double(st, 4, i * 1234LL / 10000.0);
            sqlite3_bind_text(st, 5, da.constData(), static_cast<int>(da.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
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

struct Timing { double insertMs; double readMs; long long checksum; };

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rounds = 3;
    Timing best[3] = {{1e18, 1e18, 0}, {1e18, 1e18, 0}, {1e18, 1e18, 0}};
    for (int r = 0; r < rounds; ++r) {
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
    std::printf("layer / C API: insert %.2f (goal <= 1.50), read %.2f (goal <= 1.30)\n", best[0].insertMs / best[2].insertMs,
                best[0].readMs / best[2].readMs);
    return 0;
}
