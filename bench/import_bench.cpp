// Times a real file import of 10,000 bill lines (2,500 bills of four lines, each line an order
// line and a carrier line): the work copy, the bill pass with its parties, lines and look-up
// values, and the messages. The floor is the same rows (work copy, messages, bills, lines, look-up
// values) written by bare Connection::exec calls, a transaction per bill, measured in the same run
// on a database of its own. On the embedded database, and on PostgreSQL too when HV_BENCH_PG_DIR
// names the state folder of a running test cluster (scripts/test-postgres.sh start DIR).
// Goal: ratio <= 3. With "distinct", every line has a description of its own, so that look-up
// learning meets a new value on every line (goal: 100,000 lines within 12x of 10,000).
//
//   bench_import [lines] [distinct]  (default 10000, three descriptions)
#include "BenchPostgres.h"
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

// The same rows by bare exec calls: the work copy, the bills with their lines (a transaction a
// bill), the messages.
double floorRun(int messages, const db::ConnectParams* pg)
{
    Open db(pg);
    QElapsedTimer t;
    t.start();
    QString work;
    if (!CreateBOLTable(work, true, false, db.second, false))
        fatal("work table", db.second.lastError());
    const QString workSql = QStringLiteral("INSERT INTO %1 (BOLLaDate, BOLLaNo, BOLToName, BOLToPostal, BOLCaNo, BOLCIOrderNo, "
                                           "BOLCIPkgs, BOLCFHandQty, BOLCFHandType, BOLCFDesc, BOLCFWeight) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(work);
    db.second.begin();
    for (int b = 0; b < kBills; ++b)
        for (int n = 1; n <= kLinesPerBill; ++n) {
            const QStringList v = line(b, n).split(',');
            if (!db.second.exec(workSql, {QDateTime::currentDateTime(), v[0], v[1], v[2], v[3], v[4], v[5].toInt(), v[6].toInt(),
                                          v[7], v[8], v[9].toInt()}))
                fatal("work", db.second.lastError());
        }
    db.second.commit();
    std::set<QString> lookups;
    for (int b = 0; b < kBills; ++b) {
        const QString no = QStringLiteral("0614141%1").arg(b, 10, 10, QLatin1Char('0'));
        db.second.begin();
        db.second.exec(QStringLiteral("UPDATE Defaults SET DefNo = DefNo + 1"));
        db.second.exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaCaNo, LaOrNo, LaCopies) VALUES (?, ?, ?, ?, ?, ?)"),
                       {no, QDateTime::currentDateTime(), QStringLiteral("C%1").arg(b % 50), "CA1", "O1", 1});
        for (int n = 1; n <= kLinesPerBill; ++n) {
            const QStringList v = line(b, n).split(',');
            for (const auto& [table, value] : {std::pair{"LookCarType", v[7]}, std::pair{"LookCarDesc", v[8]}})
                if (lookups.insert(QString::fromLatin1(table) + u'|' + value.toCaseFolded()).second)
                    db.second.exec(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(QLatin1String(table)), {value});
            db.second.exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIPallet) VALUES (?, ?, ?, ?, ?)"),
                           {no, n, v[4], v[5].toInt(), false});
            db.second.exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFHandType, CFDesc, CFWeight, CFHazmat) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {no, n, v[6].toInt(), v[7], v[8], v[9].toInt(), false});
        }
        if (!db.second.commit())
            fatal("bill", db.second.lastError());
    }
    QString table;
    CreateXIntImportMsgsTable(table, true, false, db.main);
    db.main.begin();
    for (int i = 0; i < messages; ++i)
        db.main.exec(db::Dialect::insertSql(XIntImportMsgsTable(), table, {QStringLiteral("XIM_RecNo"), QStringLiteral("XIM_Msg")}),
                     {i, QStringLiteral("message")});
    db.main.commit();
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
    const int bills = db.main.scalar(QStringLiteral("SELECT COUNT(*) FROM Lading")).toInt();
    if (bills != kBills)
        fatal("import", QStringLiteral("%1 bills instead of %2").arg(bills).arg(kBills));
    const int descriptions = db.main.scalar(QStringLiteral("SELECT COUNT(*) FROM LookCarDesc")).toInt();
    if (descriptions != (g_distinct ? kBills * kLinesPerBill : 3))
        fatal("import", QStringLiteral("%1 descriptions learned").arg(descriptions));

    const double floorMs = floorRun(messages, floorDb);
    std::printf("file import of %d bill lines (%d bills, %d messages, %s), %s\n", kBills * kLinesPerBill, kBills, messages,
                g_distinct ? "a description of its own each" : "three descriptions", title);
    std::printf("  import  %9.1f ms\n  floor   %9.1f ms (bare exec calls, a transaction a bill)\n  ratio   %9.2f (goal <= 3)\n\n",
                importMs, floorMs, importMs / floorMs);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1)
        kBills = std::max(1, QString::fromLocal8Bit(argv[1]).toInt() / kLinesPerBill);
    g_distinct = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("distinct");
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
