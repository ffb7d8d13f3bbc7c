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
// Each way reads its rows this many times after its inserts; the fastest read counts (on a busy
// machine one read is often slowed by something else).
constexpr int kReads = 3;
const char* kCreate = "CREATE TABLE Bills (BillNo VARCHAR(17) COLLATE NOCASE NOT NULL PRIMARY KEY, "
                      "Consignee VARCHAR(40) COLLATE NOCASE, Pieces INTEGER, Amount NUMERIC, ShipDate TEXT)";
const char* kInsert = "INSERT INTO Bills (BillNo, Consignee, Pieces, Amount, ShipDate) VALUES (?, ?, ?, ?, ?)";
const char* kSelect = "SELECT BillNo, Consignee, Pieces, Amount, ShipDate FROM Bills ORDER BY BillNo";

QString billNo(int i) { return QStringLiteral("0001234%1").arg(i, 10, 10, QLatin1Char('0')); }
QString consignee(int i) { return QStringLiteral("Consignee number %1").arg(i % 997); }
const QDateTime kBase(QDate(2026, 1, 5), QTime(8, 30));

struct Timing { double insertMs; double readMs; long long checksum; };

QString freshFile(QTemporaryDir& dir, const char* name)
{
    const QString f = dir.filePath(QString::fromLatin1(name));
    QFile(f).open(QIODevice::WriteOnly);
    return f;
}

Timing viaLayer(const QString& file)
{
    hv::db::Connection c(QStringLiteral("bench"));
    hv::db::ConnectParams p;
    p.sqliteFile = file;
    if (!c.open(p) || !c.exec(QString::fromLatin1(kCreate)))
        qFatal("layer: %s", qPrintable(c.lastError()));
    QElapsedTimer t;
    t.start();
    c.begin();
    const QString insert = QString::fromLatin1(kInsert);
    for (int i = 0; i < kRows; ++i)
        c.exec(insert, {billNo(i), consignee(i), i % 50, QVariant::fromValue(hv::Money::fromRaw(i * 1234LL)), kBase.addSecs(i)});
    c.commit();
    const double ins = t.nsecsElapsed() / 1e6;
    double read = 1e18;
    long long sum = 0;
    for (int k = 0; k < kReads; ++k) {
        t.restart();
        const auto rows = c.query(QString::fromLatin1(kSelect));
        sum = 0;
        for (const auto r : *rows)
            sum += r.int64(u"Pieces") + r.money(u"Amount").raw() + r.text(u"BillNo").size() + r.text(u"Consignee").size()
                   + r.dateTime(u"ShipDate").time().second();
        read = std::min(read, t.nsecsElapsed() / 1e6);
    }
    return {ins, read, sum};
}

Timing viaQSqlQuery(const QString& file)
{
    Timing out{};
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery(QStringLiteral("PRAGMA journal_mode=WAL"), db);
        QSqlQuery(QStringLiteral("PRAGMA synchronous=NORMAL"), db);
        QSqlQuery(QString::fromLatin1(kCreate), db);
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
        out.insertMs = t.nsecsElapsed() / 1e6;
        out.readMs = 1e18;
        for (int k = 0; k < kReads; ++k) {
            t.restart();
            QSqlQuery s(db);
            s.setForwardOnly(true);
            s.exec(QString::fromLatin1(kSelect));
            long long sum = 0;
            while (s.next()) {
                const QDateTime d = hv::db::parseDateTimeText(QStringView(s.value(4).toString()));
                sum += s.value(2).toLongLong() + llround(s.value(3).toDouble() * 10000) + s.value(0).toString().size()
                       + s.value(1).toString().size() + d.time().second();
            }
            out.readMs = std::min(out.readMs, t.nsecsElapsed() / 1e6);
            out.checksum = sum;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    return out;
}

Timing viaCApi(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &st, nullptr);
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
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    Timing out{};
    out.insertMs = t.nsecsElapsed() / 1e6;
    out.readMs = 1e18;
    for (int k = 0; k < kReads; ++k) {
        t.restart();
        sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
        long long sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString no = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            const QString co = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
            const QDateTime d = hv::db::parseDateTimeText(
                QLatin1StringView(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), sqlite3_column_bytes(st, 4)));
            sum += sqlite3_column_int64(st, 2) + llround(sqlite3_column_double(st, 3) * 10000) + no.size() + co.size() + d.time().second();
        }
        sqlite3_finalize(st);
        out.readMs = std::min(out.readMs, t.nsecsElapsed() / 1e6);
        out.checksum = sum;
    }
    sqlite3_close(db);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int rounds = 3;
    Timing best[3] = {{1e18, 1e18, 0}, {1e18, 1e18, 0}, {1e18, 1e18, 0}};
    for (int r = 0; r < rounds; ++r) {
        const Timing t[3] = {viaLayer(freshFile(dir, qPrintable(QStringLiteral("l%1.db").arg(r)))),
                             viaQSqlQuery(freshFile(dir, qPrintable(QStringLiteral("q%1.db").arg(r)))),
                             viaCApi(freshFile(dir, qPrintable(QStringLiteral("c%1.db").arg(r))))};
        for (int k = 0; k < 3; ++k) {
            best[k].insertMs = std::min(best[k].insertMs, t[k].insertMs);
            best[k].readMs = std::min(best[k].readMs, t[k].readMs);
            best[k].checksum = t[k].checksum;
        }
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
