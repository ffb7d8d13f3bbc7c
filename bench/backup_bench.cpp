// Times a backup and a "Full" restore of one Lading table of N rows (default 1,000,000) against
// floors measured in the same run, in the transaction modes the product uses:
//  - backup: in one read-only snapshot, a bare forward-only QSqlQuery whose rows a plain loop
//    writes as record-set XML (QXmlStreamWriter, value texts as Qt gives them) into a file,
//    zipped by the same archive writer (deflated, encrypted);
//  - restore: in one transaction, a plain read of the extracted entry (QXmlStreamReader,
//    attributes by name) and bare prepared inserts.
// Each of the four steps runs in a process of its own (this program started again with --step),
// so that none inherits heap that another grew: the process opens its connection (and unzips
// the archive, for a restore), then resets the kernel's peak resident size to the present one
// (/proc/self/clear_refs) and, when the step is done, reads that peak (VmHWM). The figure is the
// peak above this baseline over the whole step: for a backup the snapshot's read, the table file
// and the zip. SQLite always; PostgreSQL as well when HV_BENCH_PG_DIR names the state folder of
// a running test cluster.
//   bench_backup [rows]
#include "Archive.h"
#include "BackupCore.h"
#include "BenchMemory.h"
#include "BenchPostgres.h"
#include "CreateTables.h"
#include "Messages.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

using namespace hv;

namespace {

class YesMessages final : public MessageService {
public:
    MsgAnswer show(MsgKind, const QString&, MsgButtons, const QString&) override { return MsgAnswer::Yes; }
    QString chooseFile(const FileDialogRequest&) override { return {}; }
};

const QString kFloorConnection = QStringLiteral("bench-floor");
const QString kFloorArchive = QStringLiteral("floor.zip");

// ---- Memory ------------------------------------------------------------------------------------

// A line of /proc/self/status in KiB ("VmHWM:", "VmRSS:").
qint64 statusKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/status");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    qFatal("no %s in /proc/self/status", field);
}

struct Measured {
    double seconds = 0;
    qint64 growthKiB = 0;   // peak resident size above the step's baseline
    qint64 value = 0;       // what the step answers (an archive's size)
};

// Runs `step` from a baseline of the process's present resident size and measures the peak over
// all of it, as the kernel keeps it: no sampling that could miss a short-lived peak.
template <class Step>
Measured measure(Step&& step)
{
    if (!hvbench::resetPeakResident())
        qFatal("cannot reset the peak resident size (/proc/self/clear_refs)");
    const qint64 baseline = statusKiB("VmHWM:");
    QElapsedTimer t;
    t.start();
    Measured m;
    m.value = step();
    m.seconds = double(t.nsecsElapsed()) / 1e9;
    m.growthKiB = statusKiB("VmHWM:") - baseline;
    return m;
}

// ---- The database ------------------------------------------------------------------------------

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

int ladingRows(const db::ConnectParams& params)
{
    db::Connection c(QStringLiteral("count"));
    if (!c.open(params))
        qFatal("open: %s", qPrintable(c.lastError()));
    return c.scalar(QStringLiteral("SELECT count(*) FROM Lading")).toInt();
}

// The connection parameters as a step's arguments, and back.
QStringList paramsArgs(const db::ConnectParams& p)
{
    return {backendName(p.backend), p.sqliteFile, p.host, QString::number(p.port), p.database, p.user};
}

db::ConnectParams paramsOf(const QStringList& args)
{
    if (args.size() != 6)
        qFatal("step: wrong connection arguments");
    db::ConnectParams p;
    p.backend = args[0] == backendName(db::Backend::SQLite) ? db::Backend::SQLite : db::Backend::PostgreSQL;
    p.sqliteFile = args[1];
    p.host = args[2];
    p.port = args[3].toInt();
    p.database = args[4];
    p.user = args[5];
    return p;
}

// Runs statements in order on the bare connection: a floor's transaction begun as the product's.
void execAll(QSqlDatabase& db, const QStringList& statements)
{
    QSqlQuery q(db);
    for (const QString& sql : statements)
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QStringList ladingColumns()
{
    return schema::requireTable(u"Lading").columnNames();
}

// ---- The floors --------------------------------------------------------------------------------

// The floor of a backup: one read-only snapshot, bare query, plain XML loop, the same zip writer.
// Answers the archive's size.
qint64 floorBackup(const db::ConnectParams& params, const QString& folder)
{
    const QStringList columns = ladingColumns();
    const QString file = QDir(folder).filePath(QStringLiteral("floor_Lading.xml"));
    QSqlDatabase db = QSqlDatabase::database(kFloorConnection);
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("floor file: %s", qPrintable(out.errorString()));
        QXmlStreamWriter w(&out);
        w.writeStartElement(QStringLiteral("xml"));
        w.writeStartElement(QStringLiteral("rs:data"));
        execAll(db, db::dialectFor(params.backend).readSnapshotStatements());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The column names come from the table description only.
        if (!q.exec(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM Lading ORDER BY LaNo")))
            qFatal("floor query: %s", qPrintable(q.lastError().text()));
        while (q.next()) {
            w.writeEmptyElement(QStringLiteral("z:row"));
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                if (!v.isNull())
                    w.writeAttribute(columns[i], v.toString());
            }
        }
        q.finish();
        execAll(db, {QStringLiteral("COMMIT")});
        w.writeEndDocument();
    }
    const QString archive = QDir(folder).filePath(kFloorArchive);
    archive::ZipWriter zip;
    if (!zip.open(archive, QString::fromLatin1(backup::kArchivePassword)).ok || !zip.addFile(QStringLiteral("floor_Lading.xml"), file).ok
        || !zip.close([](double) {}).ok)
        qFatal("floor zip");
    QFile::remove(file);
    return QFileInfo(archive).size();
}

// The floor of a restore: in one transaction begun as the product's, a plain read of the entry
// and bare prepared inserts. Answers the rows inserted.
qint64 floorRestore(const db::ConnectParams& params, const QString& entry)
{
    const QStringList columns = ladingColumns();
    QSqlDatabase db = QSqlDatabase::database(kFloorConnection);
    execAll(db, {db::dialectFor(params.backend).beginSql(), QStringLiteral("DELETE FROM Lading")});
    QFile in(entry);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("floor entry: %s", qPrintable(in.errorString()));
    QXmlStreamReader r(&in);
    QHash<QString, QSqlQuery*> inserts;
    qint64 n = 0;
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
        ++n;
    }
    qDeleteAll(inserts);
    execAll(db, {QStringLiteral("COMMIT")});
    return n;
}

// ---- One step in a process of its own -----------------------------------------------------------

// bench_backup --step <floor-backup|backup|floor-restore|restore> <work folder> <connection...>:
// prints "<seconds> <growth KiB> <value>".
int runStep(const QStringList& args)
{
    const QString step = args.value(2);
    const QString work = args.value(3);
    const db::ConnectParams params = paramsOf(args.mid(4));
    const backup::ControlList list{{QStringLiteral("Lading"), false, QString(), true, 1}};
    Measured m;
    if (step == u"floor-backup") {
        hvbench::openBare(params, kFloorConnection);
        m = measure([&] { return floorBackup(params, work); });
    } else if (step == u"backup") {
        db::Connection c(QStringLiteral("bench"));
        if (!c.open(params))
            qFatal("open: %s", qPrintable(c.lastError()));
        m = measure([&] {
            const auto b = backup::RunBackup(c, list, work);
            if (!b.ok)
                qFatal("backup: %s %s", qPrintable(b.message), qPrintable(b.detail));
            return b.value.size;
        });
    } else if (step == u"floor-restore" || step == u"restore") {
        auto u = backup::UnzipArchive(QDir(work).filePath(QString::fromLatin1(backup::kArchiveName)), work, list, list);
        if (!u.ok)
            qFatal("unzip: %s", qPrintable(u.message));
        if (step == u"floor-restore") {
            hvbench::openBare(params, kFloorConnection);
            const QString entry = QDir(u.value.folder).filePath(u.value.prefix + QStringLiteral("Lading.xml"));
            m = measure([&] { return floorRestore(params, entry); });
        } else {
            db::Connection c(QStringLiteral("bench"));
            if (!c.open(params))
                qFatal("open: %s", qPrintable(c.lastError()));
            YesMessages yes;
            setMessageService(&yes);
            m = measure([&] {
                if (!backup::RunRestore(c, u.value.restoreList, backup::RestoreType::Full, u.value))
                    qFatal("restore failed");
                return qint64(0);
            });
            setMessageService(nullptr);
        }
        backup::RemoveUnzipFolder(u.value);
    } else {
        qFatal("no step %s", qPrintable(step));
    }
    std::printf("%.6f %lld %lld\n", m.seconds, static_cast<long long>(m.growthKiB), static_cast<long long>(m.value));
    return 0;
}

Measured inChild(const char* step, const QString& work, const db::ConnectParams& params)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--step"), QString::fromLatin1(step), work} + paramsArgs(params));
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("step %s failed", step);
    const QList<QByteArray> figures = p.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3)
        qFatal("step %s: no figures", step);
    return {figures[0].toDouble(), figures[1].toLongLong(), figures[2].toLongLong()};
}

QByteArray ratio(double ours, double floor)
{
    return floor > 0 ? QByteArray::number(ours / floor, 'f', 2) : QByteArrayLiteral("-");
}

void printPhase(const char* phase, const Measured& ours, const Measured& floor)
{
    std::printf("  %-7s: %7.2f s, floor %7.2f s, ratio %s; peak memory +%lld KiB, floor +%lld KiB, ratio %s\n", phase, ours.seconds,
                floor.seconds, ratio(ours.seconds, floor.seconds).constData(), static_cast<long long>(ours.growthKiB),
                static_cast<long long>(floor.growthKiB), ratio(double(ours.growthKiB), double(floor.growthKiB)).constData());
}

void run(const char* backend, const db::ConnectParams& params, int rows)
{
    {
        db::Connection c(QStringLiteral("bench"));
        if (!c.open(params))
            qFatal("open: %s", qPrintable(c.lastError()));
        QString name;
        CreateLadingTable(name, false, false, c);
        fill(c, rows);
    }
    QTemporaryDir work;
    const Measured floorB = inChild("floor-backup", work.path(), params);
    const Measured oursB = inChild("backup", work.path(), params);
    const Measured floorR = inChild("floor-restore", work.path(), params);
    if (ladingRows(params) != rows)
        qFatal("floor restore: wrong row count");
    const Measured oursR = inChild("restore", work.path(), params);
    if (ladingRows(params) != rows)
        qFatal("restore: wrong row count");

    std::printf("%-10s %8d rows  archive %lld bytes (floor %lld bytes)\n", backend, rows, static_cast<long long>(oursB.value),
                static_cast<long long>(floorB.value));
    printPhase("backup", oursB, floorB);
    printPhase("restore", oursR, floorR);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--step") == 0)
        return runStep(app.arguments());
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
