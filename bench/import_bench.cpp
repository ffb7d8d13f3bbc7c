// Times a real file import of 10,000 bill lines (2,500 bills of four lines, each line an order
// line and a carrier line): the work copy, the bill pass with its parties, lines and look-up
// values, and the messages. The floor (floorRun) is the same rows written by the statements the
// import writes them with, in its transaction modes, without its reads, checks and layers,
// measured in the same run on a database of its own; the run stops unless both leave exactly the
// same rows. On the embedded database, and on PostgreSQL too when HV_BENCH_PG_DIR names the state
// folder of a running test cluster (scripts/test-postgres.sh start DIR). Goal: ratio <= 3. With
// "distinct", every line has a description of its own, so that look-up learning meets a new
// value on every line (goal: 100,000 lines within 12x of 10,000).
//
// With "memory" it times nothing: it writes the file, then measures the memory the import alone
// holds at its most (the checks that read the file and the run, as the window calls them) beside
// the file's size, on the embedded database, or with "postgres" on the cluster of HV_BENCH_PG_DIR.
//
//   bench_import [lines] [distinct] [memory [postgres]]  (default 10000, three descriptions)
#include "BenchMemory.h"
#include "BenchPostgres.h"
#include "BenchTables.h"
#include "BillNumbering.h"
#include "CreateTables.h"
#include "ImportCatalogue.h"
#include "ImportMessages.h"
#include "ImportRun.h"
#include "Messages.h"
#include "TableDefs.h"
#include "db/Connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace hv;
using namespace hv::import;

namespace {

int kBills = 2500;
constexpr int kLinesPerBill = 4;
bool g_distinct = false;   // a description of its own on every line

// Answers Yes to the run's question.
class Yes final : public MessageService {
public:
    MsgAnswer show(MsgKind, const QString&, MsgButtons, const QString&) override { return MsgAnswer::Yes; }
    QString chooseFile(const FileDialogRequest&) override { return {}; }
};

QStringList fields()
{
    return {"BOLLaNo",      "BOLToName", "BOLToPostal", "BOLCaNo",   "BOLCIOrderNo",
            "BOLCIPkgs",    "BOLCFHandQty", "BOLCFHandType", "BOLCFDesc", "BOLCFWeight"};
}

QString line(int bill, int n)
{
    return QStringLiteral("G%1,Customer %2,%3,CA1,PO-%1-%4,%4,%5,PLT,Item %6,%7")
        .arg(bill)
        .arg(bill % 50)
        .arg(10000 + bill % 50)
        .arg(n)
        .arg(n + 1)
        .arg(g_distinct ? QStringLiteral("%1-%2").arg(bill).arg(n) : QString::number(n % 3))
        .arg(100 + n);
}

void fatal(const char* what, const QString& error)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(error));
    std::exit(1);
}

void prepare(db::Connection& conn)
{
    for (const TableRoutine& r : TableRoutines()) {
        if (r.table.compare(QLatin1String("BOL"), Qt::CaseInsensitive) == 0)
            continue;
        QString name;
        if (!r.create(name, false, false, conn))
            fatal("create", conn.lastError());
    }
    const auto ins = [&](const char* table, const QStringList& columns, const QVariantList& values) {
        if (!conn.exec(db::Dialect::insertSql(schema::requireTable(QString::fromLatin1(table)), columns), values))
            fatal("seed", conn.lastError());
    };
    ins("Defaults", {"DefNo", "DefNoEANLength", "DefNoPrefix", "DefCopies", "DefOrigins"}, {1, 7, "0614141", 1, "F"});
    ins("Carriers", {"CaNo", "CaName"}, {"CA1", "Road Runner"});
    ins("Origins", {"OrNo", "OrName"}, {"O1", "Plant"});
    for (const char* f : {"BOLLaNo", "BOLToName", "BOLToPostal", "BOLCaNo", "BOLCIOrderNo", "BOLCIPkgs", "BOLCFHandQty",
                          "BOLCFHandType", "BOLCFDesc", "BOLCFWeight"})
        ins("QueryControl", {"QyCtl_FName", "QyCtl_FType", "QyCtl_TName", "QyCtl_HName0", "QyCtl_QName", "QyCtl_Spcl", "QyCtl_Show"},
            {f, "A", "BOL", QString::fromLatin1(f), QString::fromLatin1(f), false, true});
}

struct Open {
    QTemporaryDir dir;
    db::Connection main{QStringLiteral("ADOConn")};
    db::Connection second{QStringLiteral("ADOConn2")};
    // On a new embedded database, or on the PostgreSQL database `pg` when given.
    explicit Open(const db::ConnectParams* pg)
    {
        db::ConnectParams params;
        if (pg) {
            params = *pg;
        } else {
            const QString file = dir.filePath(QStringLiteral("bench.db"));
            QFile(file).open(QIODevice::WriteOnly);
            params.sqliteFile = file;
        }
        if (!main.open(params) || !second.open(params) || !PrepareDatabase(main))
            fatal("open", main.lastError());
        prepare(main);
    }
};

// The floor: the rows the import writes, by the statements it writes them with and in its
// transaction modes, without its reads, checks and layers, on the database `db`: the work copy in
// Bulk transactions of 500 lines (Connection::insertRows); for each bill, in one Bulk
// transaction, the counter, the bill with all its values in one insert, its consignee the first
// time it occurs (its key as the import makes it, its values in the one insert), the customer
// order and carrier lines, and each look-up value the first time it occurs; the import's
// messages (`messages`, read back from its run) in Bulk transactions of a batch of lines each
// (Connection::insertRows). After every bill the tables hold what the import's hold.
double floorRun(Open& db, const std::vector<ImportMessage>& messages)
{
    constexpr int kBatch = 500;   // lines a batch of the work copy and of the messages, as the import stores them
    const QDateTime activation(QDate::currentDate(), QTime(0, 0));
    QElapsedTimer t;
    t.start();
    QString work;
    if (!CreateBOLTable(work, true, false, db.second, false))
        fatal("work table", db.second.lastError());
    const QStringList workColumns = {"BOLLaDate",    "BOLRemUseCoRef", "BOLLaPrepaid", "BOLLaMasterBOL",     "BOLShFOB",
                                     "BOLToFOB",     "BOLLaCaNMFC",    "BOLLaCODPrepaid", "BOLLaCoAcceptCheck", "BOLLaNo",
                                     "BOLToName",    "BOLToPostal",    "BOLCaNo",      "BOLCIOrderNo",       "BOLCIPkgs",
                                     "BOLCFHandQty", "BOLCFHandType",  "BOLCFDesc",    "BOLCFWeight"};
    std::vector<QVariantList> rows;
    for (int b = 0; b < kBills; ++b)
        for (int n = 1; n <= kLinesPerBill; ++n) {
            const QStringList v = line(b, n).split(',');
            rows.push_back({activation, false, 1, false, false, false, false, true, true, v[0], v[1], v[2], v[3], v[4],
                            v[5].toLongLong(), v[6].toLongLong(), v[7], v[8], v[9].toLongLong()});
            if (static_cast<int>(rows.size()) == kBatch || (b == kBills - 1 && n == kLinesPerBill)) {
                db::Transaction batch(db.second, db::TxMode::Bulk);
                if (!batch.ok() || !db.second.insertRows(schema::bolTable(), work, workColumns, rows) || !batch.commit())
                    fatal("work", db.second.lastError());
                rows.clear();
            }
        }

    static const QString counter = QStringLiteral("UPDATE Defaults SET DefNo = COALESCE(DefNo, 0) + 1");
    static const QString bill = db::Dialect::insertSql(
        schema::requireTable(u"Lading"),
        {"LaNo", "LaDate", "LaUseCoRefAsRemitTo", "LaCopies", "LaPrepaid", "LaMasterBOL", "LaOrFOB", "LaCoFOB", "LaCaNMFC",
         "LaCODPrepaid", "LaCoAcceptCheck", "LaCODEnabled", "LaOrNo", "LaCoNo", "LaCaNo"});
    static const QString consignee = db::Dialect::insertSql(
        schema::requireTable(u"Cons"),
        {"CoNo", "CoName", "CoPostal", "CoAcceptCheck", "CoFreightPrepaid", "CoCODPrepaid"});
    static const QString orderLine = db::Dialect::insertSql(schema::requireTable(u"CustOrderInfo"),
                                                            {"CILaNo", "CISubNo", "CIOrderNo", "CIPkgs", "CIPallet"});
    static const QString carrierLine = db::Dialect::insertSql(
        schema::requireTable(u"CarInfo"), {"CFLaNo", "CFSubNo", "CFHandQty", "CFHandType", "CFWeight", "CFHazmat", "CFDesc"});
    std::set<QString> consignees, lookups;
    for (int b = 0; b < kBills; ++b) {
        const QString number = MakeBOLNumber(7, QStringLiteral("0614141"), b + 1);
        const QStringList first = line(b, 1).split(',');
        // New consignees are numbered by their first letter in the order they occur.
        const QString key = QStringLiteral("C%1").arg(b % 50 + 1, 9, 10, QLatin1Char('0'));
        db::Transaction group(db.second, db::TxMode::Bulk);
        bool ok = group.ok() && db.second.exec(counter);
        if (consignees.insert(key).second)
            ok = ok && db.second.exec(consignee, {key, first[1], first[2], true, 1, true});
        ok = ok && db.second.exec(bill, {number, activation, QStringLiteral("N"), 1, 1, false, false, false, false, true, true, false,
                                         QStringLiteral("O1"), key, first[3]});
        for (int n = 1; n <= kLinesPerBill; ++n) {
            const QStringList v = line(b, n).split(',');
            ok = ok && db.second.exec(orderLine, {number, n, v[4], v[5].toInt(), false});
            ok = ok && db.second.exec(carrierLine, {number, n, v[6].toInt(), v[7], v[9].toInt(), false, v[8]});
            for (const auto& [table, value] : {std::pair{"LookCarType", v[7]}, std::pair{"LookCarDesc", v[8]}})
                if (lookups.insert(QString::fromLatin1(table) + u'|' + value.toCaseFolded()).second) {
                    const db::TableDef& def = schema::requireTable(QString::fromLatin1(table));
                    ok = ok && db.second.exec(db::Dialect::insertSql(def, {def.columns.front().name}), {value});
                }
        }
        if (!ok || !group.commit())
            fatal("bill", db.second.lastError());
    }

    QString table;
    if (!CreateXIntImportMsgsTable(table, true, false, db.main))
        fatal("message table", db.main.lastError());
    const QStringList messageColumns = {QStringLiteral("XIM_RecNo"), QStringLiteral("XIM_Msg")};
    std::vector<QVariantList> batch;
    int limit = kBatch;
    const auto store = [&] {
        db::Transaction t(db.main, db::TxMode::Bulk);
        if (!t.ok() || !db.main.insertRows(XIntImportMsgsTable(), table, messageColumns, batch) || !t.commit())
            fatal("messages", db.main.lastError());
        batch.clear();
    };
    for (const ImportMessage& m : messages) {
        if (m.recNo > limit) {
            store();
            limit += kBatch;
        }
        batch.push_back({m.recNo, m.text});
    }
    store();
    return double(t.nsecsElapsed()) / 1e6;
}

void runBoth(const QString& path, const QByteArray& bytes, const char* title, const db::ConnectParams* importDb,
             const db::ConnectParams* floorDb)
{
    Open db(importDb);
    const auto catalogue = ImportCatalogue::read(db.main);
    ImportDefinition def;
    def.fields = fields();
    RunOptions options;
    options.activationDate = QDate::currentDate();
    QElapsedTimer t;
    t.start();
    ImportRun run(db.main, db.second, catalogue.value, def, path, bytes, options);
    const auto outcome = run.run();
    const double importMs = double(t.nsecsElapsed()) / 1e6;
    if (!outcome)
        fatal("import", outcome.message);
    const auto written = MessageLog::read(db.main, outcome.value.messageTable);
    const int messages = static_cast<int>(written.value.size());
    const int descriptions = db.main.scalar(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc")).toInt();
    if (descriptions != (g_distinct ? kBills * kLinesPerBill : 3))
        fatal("import", QStringLiteral("%1 descriptions learned").arg(descriptions));

    Open floor(floorDb);
    const double floorMs = floorRun(floor, written.value);
    hvbench::requireSameRows(db.second, floor.second,
                             {"Lading", "Cons", "CustOrderInfo", "CarInfo", "LookCarType", "LookCarDesc", "Defaults", "Origins", "Carriers"});
    std::printf("file import of %d bill lines (%d bills, %d messages, %s), %s\n", kBills * kLinesPerBill, kBills, messages,
                g_distinct ? "a description of its own each" : "three descriptions", title);
    std::printf("  import  %9.1f ms\n  floor   %9.1f ms (the same rows by bare statements in the import's transactions)\n"
                "  ratio   %9.2f (goal <= 3)\n\n",
                importMs, floorMs, importMs / floorMs);
}

// The memory of one real run of the file `path` (its checks and the run, as the window calls
// them) above what the process held just before, beside the file's size.
void measureMemory(const QString& path, const char* title, const db::ConnectParams* importDb)
{
    Open db(importDb);
    ImportDefinition def;
    def.fields = fields();
    RunOptions options;
    options.activationDate = QDate::currentDate();
    const qint64 fileBytes = QFileInfo(path).size();
    qint64 residentKiB = 0, anonymousKiB = 0;
    {
        hvbench::StepPeak peak;
        if (!peak.resetOk())
            fatal("memory", QStringLiteral("the peak resident size cannot be reset"));
        const auto catalogue = ImportCatalogue::read(db.main);
        const auto checked = CheckImport(def, catalogue.value, path);
        if (!checked)
            fatal("check", checked.message);
        ImportRun run(db.main, db.second, catalogue.value, def, path, checked.value, options);
        const auto outcome = run.run();
        if (!outcome)
            fatal("import", outcome.message);
        peak.stop();
        residentKiB = peak.residentAboveKiB();
        anonymousKiB = peak.anonymousAboveKiB();
    }
    const int bills = db.main.scalar(QStringLiteral("SELECT COUNT(*) FROM Lading")).toInt();
    if (bills != kBills)
        fatal("import", QStringLiteral("%1 bills made").arg(bills));
    std::printf("file import memory, %d bill lines, %s\n  file        %9.1f MiB\n  resident    %9.1f MiB above the process before it (ratio to the file %.2f)\n"
                "  anonymous   %9.1f MiB above the process before it (ratio to the file %.2f)\n",
                kBills * kLinesPerBill, title, fileBytes / 1048576.0, residentKiB / 1024.0, residentKiB * 1024.0 / double(fileBytes),
                anonymousKiB / 1024.0, anonymousKiB * 1024.0 / double(fileBytes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kBills = std::max(1, QString::fromLocal8Bit(argv[1]).toInt() / kLinesPerBill);
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    g_distinct = words.contains(QLatin1String("distinct"));
    Yes yes;
    setMessageService(&yes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bills.csv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int b = 0; b < kBills; ++b)
            for (int n = 1; n <= kLinesPerBill; ++n)
                f.write((line(b, n) + QStringLiteral("\r\n")).toUtf8());
    }
    if (words.contains(QLatin1String("memory"))) {
        if (!words.contains(QLatin1String("postgres"))) {
            measureMemory(path, "embedded database (SQLite)", nullptr);
            return 0;
        }
        const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
        if (pgDir.isEmpty())
            fatal("memory", QStringLiteral("HV_BENCH_PG_DIR names no cluster"));
        const hvbench::PostgresBenchDatabase importDb(pgDir, "importmemory");
        const db::ConnectParams params = importDb.params();
        measureMemory(path, "PostgreSQL on loopback", &params);
        return 0;
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();

    runBoth(path, bytes, "embedded database (SQLite)", nullptr, nullptr);
    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty()) {
        const hvbench::PostgresBenchDatabase importDb(pgDir, "importrun"), floorDb(pgDir, "importfloor");
        const db::ConnectParams importParams = importDb.params(), floorParams = floorDb.params();
        runBoth(path, bytes, "PostgreSQL on loopback", &importParams, &floorParams);
    }
    return 0;
}
