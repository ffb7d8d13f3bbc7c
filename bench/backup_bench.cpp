// Times a backup and a "Full" restore of one Lading table of N rows (default 1,000,000) against
// floors measured in the same run:
//  - backup: a bare forward-only QSqlQuery whose rows a plain loop writes as record-set XML
//    (QXmlStreamWriter, value texts as Qt gives them) into a file, zipped by the same archive
//    writer (deflated, encrypted);
//  - restore: a plain read of the extracted entry (QXmlStreamReader, attributes by name) and
//    bare prepared inserts in one transaction.
// Peak resident memory is sampled during each phase. SQLite always; PostgreSQL as well when
// HV_BENCH_PG_DIR names the state folder of a running test cluster.
//   bench_backup [rows]
#include "Archive.h"
#include "BackupCore.h"
#include "BenchPostgres.h"
#include "CreateTables.h"
#include "Messages.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstdio>

using namespace hv;

namespace {

class YesMessages final : public MessageService {
public:
    MsgAnswer show(MsgKind, const QString&, MsgButtons, const QString&) override { return MsgAnswer::Yes; }
    QString chooseFile(const FileDialogRequest&) override { return {}; }
};

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct Peak {
    qint64 start = residentKiB();
    qint64 max = start;
    void sample() { max = std::max(max, residentKiB()); }
    qint64 growthKiB() const { return max - start; }
};

void fill(db::Connection& c, int rows)
{
    const auto& lading = schema::requireTable(u"Lading");
    const QString sql = db::Dialect::insertSql(lading, {"LaNo", "LaDate", "LaCaNo", "LaCoNo", "LaCODAmt", "LaPrepaid", "LaNotes"});
    db::Transaction tx(c, db::TxMode::Bulk);
    std::vector<QVariantList> batch;
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 15, 2, 123));
    for (int i = 0; i < rows; ++i) {
        batch.push_back({QStringLiteral("006141410%1").arg(i, 8, 10, QLatin1Char('0')), when.addSecs(i), QStringLiteral("CARR%1").arg(i % 50),
                         QStringLiteral("CONS%1").arg(i % 900), QVariant::fromValue(Money::fromRaw(123456 + i)), i % 2,
                         QStringLiteral("Deliver to dock 'B' & call <ahead>")});
        if (batch.size() == 5000 || i == rows - 1) {
            if (!c.execBatch(sql, batch))
                qFatal("fill: %s", qPrintable(c.lastError()));
            batch.clear();
        }
    }
    if (!tx.commit())
        qFatal("fill commit: %s", qPrintable(c.lastError()));
}

QStringList ladingColumns()
{
    return schema::requireTable(u"Lading").columnNames();
}

// The floor of a backup: bare query, plain XML loop, the same zip writer.
double floorBackup(db::Connection& c, const QString& folder, Peak& peak)
{
    QElapsedTimer t;
    t.start();
    const QStringList columns = ladingColumns();
    const QString file = QDir(folder).filePath(QStringLiteral("floor_Lading.xml"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QXmlStreamWriter w(&out);
        w.writeStartElement(QStringLiteral("xml"));
        w.writeStartElement(QStringLiteral("rs:data"));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench-floor")));
        q.setForwardOnly(true);
        // The column names come from the table description only.
        if (!q.exec(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM Lading ORDER BY LaNo")))
            qFatal("floor query");
        int n = 0;
        while (q.next()) {
            w.writeEmptyElement(QStringLiteral("z:row"));
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                if (!v.isNull())
                    w.writeAttribute(columns[i], v.toString());
            }
            if (++n % 10000 == 0)
                peak.sample();
        }
        w.writeEndDocument();
    }
    (void)c;
    archive::ZipWriter zip;
    zip.open(QDir(folder).filePath(QStringLiteral("floor.zip")), QString::fromLatin1(backup::kArchivePassword));
    zip.addFile(QStringLiteral("floor_Lading.xml"), file);
    zip.close([&](double) { peak.sample(); });
    QFile::remove(file);
    return double(t.nsecsElapsed()) / 1e9;
}

// The floor of a restore: plain read of the entry, bare prepared inserts in one transaction.
double floorRestore(const QString& entry, Peak& peak)
{
    QElapsedTimer t;
    t.start();
    const QStringList columns = ladingColumns();
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-floor"));
    QSqlQuery del(db);
    db.transaction();
    del.exec(QStringLiteral("DELETE FROM Lading"));
    QFile in(entry);
    in.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&in);
    QHash<QString, QSqlQuery*> inserts;
    int n = 0;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"row")
            continue;
        QStringList names;
        QVariantList values;
        for (const auto& a : r.attributes())
            if (a.namespaceUri().isEmpty()) {
                names << a.name().toString();
                QString v = a.value().toString();
                if (v.size() >= 19 && v[4] == u'-' && v[10] == u'T')   // a date: the stored form has a blank
                    v[10] = u' ';
                else if (v == u"True" || v == u"False")
                    v = v == u"True" ? QStringLiteral("1") : QStringLiteral("0");
                values << v;
            }
        const QString key = names.join(u',');
        QSqlQuery*& q = inserts[key];
        if (!q) {
            q = new QSqlQuery(db);
            // The file's field names are checked against the table description (an unknown one throws).
            q->prepare(db::Dialect::insertSql(schema::requireTable(u"Lading"), names));
        }
        for (int i = 0; i < values.size(); ++i)
            q->bindValue(i, values[i]);
        if (!q->exec())
            qFatal("floor insert: %s", qPrintable(q->lastError().text()));
        if (++n % 10000 == 0)
            peak.sample();
    }
    qDeleteAll(inserts);
    db.commit();
    return double(t.nsecsElapsed()) / 1e9;
}

void run(const char* backend, const db::ConnectParams& params, int rows)
{
    db::Connection c(QStringLiteral("bench"));
    if (!c.open(params))
        qFatal("open: %s", qPrintable(c.lastError()));
    QString name;
    CreateLadingTable(name, false, false, c);
    fill(c, rows);
    {
        QSqlDatabase floor = QSqlDatabase::addDatabase(params.backend == db::Backend::SQLite ? "QSQLITE" : "QPSQL", "bench-floor");
        if (params.backend == db::Backend::SQLite) {
            floor.setDatabaseName(params.sqliteFile);
        } else {
            floor.setHostName(params.host);
            floor.setPort(params.port);
            floor.setDatabaseName(params.database);
            floor.setUserName(params.user);
        }
        floor.open();
    }
    QTemporaryDir work;
    backup::ControlList list{{QStringLiteral("Lading"), false, QString(), true, 1}};

    Peak floorBackupPeak;
    const double floorB = floorBackup(c, work.path(), floorBackupPeak);
    Peak oursBackupPeak;
    QElapsedTimer t;
    t.start();
    const auto b = backup::RunBackup(c, list, work.path(), {.exportMeter = [&](int) { oursBackupPeak.sample(); }});
    const double oursB = double(t.nsecsElapsed()) / 1e9;
    if (!b.ok)
        qFatal("backup: %s %s", qPrintable(b.message), qPrintable(b.detail));

    auto u = backup::UnzipArchive(b.value.archivePath, work.path(), list, list);
    if (!u.ok)
        qFatal("unzip: %s", qPrintable(u.message));
    const QString entry = QDir(u.value.folder).filePath(u.value.prefix + QStringLiteral("Lading.xml"));
    Peak floorRestorePeak;
    const double floorR = floorRestore(entry, floorRestorePeak);
    Peak oursRestorePeak;
    t.restart();
    YesMessages yes;
    setMessageService(&yes);
    const bool restored = backup::RunRestore(c, u.value.restoreList, backup::RestoreType::Full, u.value,
                                             {.fileMeter = [&](int) { oursRestorePeak.sample(); }});
    const double oursR = double(t.nsecsElapsed()) / 1e9;
    setMessageService(nullptr);
    if (!restored || c.scalar(QStringLiteral("SELECT count(*) FROM Lading")).toInt() != rows)
        qFatal("restore failed");
    backup::RemoveUnzipFolder(u.value);
    QSqlDatabase::removeDatabase(QStringLiteral("bench-floor"));

    std::printf("%-10s %8d rows  archive %lld bytes\n", backend, rows, static_cast<long long>(b.value.size));
    std::printf("  backup : %7.2f s, floor %7.2f s, ratio %.2f; memory growth %lld KiB (floor %lld KiB)\n", oursB, floorB,
                oursB / floorB, static_cast<long long>(oursBackupPeak.growthKiB()), static_cast<long long>(floorBackupPeak.growthKiB()));
    std::printf("  restore: %7.2f s, floor %7.2f s, ratio %.2f; memory growth %lld KiB (floor %lld KiB)\n", oursR, floorR,
                oursR / floorR, static_cast<long long>(oursRestorePeak.growthKiB()), static_cast<long long>(floorRestorePeak.growthKiB()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    {
        QTemporaryDir dir;
        db::ConnectParams p;
        p.backend = db::Backend::SQLite;
        p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        QFile(p.sqliteFile).open(QIODevice::WriteOnly);
        run("SQLite", p, rows);
    }
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty()) {
        hvbench::PostgresBenchDatabase pg(pgDir, "hvbench_backup");
        db::Connection prep(QStringLiteral("prep"));
        prep.open(pg.params());
        PrepareDatabase(prep);
        prep.close();
        run("PostgreSQL", pg.params(), rows);
    }
    return 0;
}
