// The order file import of 10,000 orders (one line each) against its floor: the same rows
// (the counter, the bills, new consignees and predefined carrier information, changed
// descriptions of the predefined information, carrier lines, new look-up values) written by the
// statements the import writes them with, in its transaction mode (one Bulk transaction an
// order), without its reads, checks and layers (timeFloor). Both start from the same stored
// masters, and the run stops unless both leave exactly the same rows. On the embedded database,
// and on PostgreSQL too when HV_BENCH_PG_DIR names the state folder of a running test cluster
// (scripts/test-postgres.sh start DIR). The goal: at most 3x. With "distinct", every order has a
// description of its own, so that look-up learning meets a new value on every line (goal: 100,000
// orders within 12x of 10,000, and still at most 3x).
//
// With "memory" it times nothing: it writes the order file, then measures the memory the import
// alone holds at its most (reading the file, the prescan and the run, as the window calls them)
// beside the file's size, on the embedded database, or with "postgres" on the cluster of
// HV_BENCH_PG_DIR.
//
//   bench_order_import [orders] [distinct] [memory [postgres]]  (default 10000, 50 descriptions)
#include "BenchMemory.h"
#include "BenchPostgres.h"
#include "BenchTables.h"
#include "BillNumbering.h"
#include "CreateTables.h"
#include "OrderImport.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

double timeImport(db::Connection& c, const import::CheckedOrderFile& file, int& made)
{
    SystemRecord rec;
    import::OrderImport importer(c, rec, QDate(2026, 4, 2));
    QElapsedTimer t;
    t.start();
    const auto end = importer.run(file, [](const import::OrderResultLine& l) {
        if (l.failure)
            qFatal("import: %s", qPrintable(l.text));
    });
    const double ms = t.nsecsElapsed() / 1e6;
    if (end != import::OrderRunEnd::Completed)
        qFatal("import did not complete");
    made = importer.bills().size();
    return ms;
}

// The floor: the rows the import writes, by the statements it writes them with and in its
// transaction mode (one Bulk transaction an order), without its reads, checks and layers. Per
// order: the counter, the bill with all its values in one insert, the consignee and the
// predefined carrier information the first time they occur, new descriptions of the predefined
// information when they differ from the stored ones, the two carrier lines and each look-up
// value the first time it occurs. After every order the tables hold what the import's hold.
double timeFloor(db::Connection& c, const std::vector<QStringList>& lines)
{
    static const QString counter = QStringLiteral("UPDATE Defaults SET DefNo = COALESCE(DefNo, 0) + 1");
    static const QString bill = db::Dialect::insertSql(
        schema::requireTable(u"Lading"),
        {"LaNo", "LaDate", "LaHistory", "LaPrintStyle", "LaUseCoRefAsRemitTo", "LaCopies", "LaPrepaid", "LaMasterBOL", "LaOrFOB",
         "LaCoFOB", "LaCaNMFC", "LaCODEnabled", "LaShipped", "LaCODPrepaid", "LaCoAcceptCheck", "LaCoCID", "LaOrNo",
         "LaOrHazmatStmt", "LaCoNo", "LaSpclInst", "LaCaNo", "LaCODFee", "LaCaSCAC"});
    static const QString consignee = db::Dialect::insertSql(
        schema::requireTable(u"Cons"),
        {"CoNo", "CoName", "CoAddr1", "CoAddr2", "CoCity", "CoState", "CoPostal", "CoFreightPrepaid", "CoCODPrepaid", "CoAcceptCheck"});
    static const QString predefined = db::Dialect::insertSql(
        schema::requireTable(u"CarInfoPD"),
        {"CFPDNo", "CFPDHandType", "CFPDPkgType", "CFPDHazmat", "CFPDLTLNMFC", "CFPDLTLClass", "CFPDWeight", "CFPDDesc", "CFPDDesc2",
         "CFPDDesc3", "CFPDDesc4", "CFPDDesc5", "CFPDDesc6"});
    static const QString descriptions = QStringLiteral(
        "UPDATE CarInfoPD SET CFPDDesc = ?, CFPDDesc2 = ?, CFPDDesc3 = ?, CFPDDesc4 = ?, CFPDDesc5 = ?, CFPDDesc6 = ? WHERE CFPDNo = ?");
    static const QString firstLine = db::Dialect::insertSql(
        schema::requireTable(u"CarInfo"),
        {"CFLaNo", "CFSubNo", "CFHazmat", "CFDesc", "CFHandQty", "CFHandType", "CFPkgQty", "CFPkgType", "CFWeight", "CFLTLNMFC",
         "CFLTLClass"});
    static const QString moreLine = db::Dialect::insertSql(schema::requireTable(u"CarInfo"), {"CFLaNo", "CFSubNo", "CFHazmat", "CFDesc"});
    const QVariant none(QMetaType(QMetaType::QString));
    QSet<QString> consignees, lookups;
    QHash<QString, QStringList> predefinedDesc;   // number -> its stored descriptions
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const QStringList& v = lines[static_cast<size_t>(i)];
        const QString no = MakeBOLNumber(7, QStringLiteral("0614141"), i + 1);
        const QStringList desc = v.mid(15, 6);
        db::Transaction order(c, db::TxMode::Bulk);
        bool ok = order.ok() && c.exec(counter);
        ok = ok && c.exec(bill, {no, QDateTime(QDate(2026, 4, 2), QTime(0, 0)), false, 0, QStringLiteral("N"), 1, 1, false, false,
                                 false, QVariant(QMetaType(QMetaType::Bool)), false, false, false, false, v[0],
                                 QStringLiteral("O%1").arg(i % kOrigins), none, v[6], none, v[30], QVariant(QMetaType(QMetaType::Double)),
                                 QStringLiteral("K%1").arg((i % kCarriers) % 10)});
        if (!consignees.contains(v[6])) {
            consignees.insert(v[6]);
            ok = ok && c.exec(consignee, {v[6], v[7], v[8], v[9], v[10], v[11].toUpper(), v[12].toUpper(), 1, false, false});
        }
        const auto stored = predefinedDesc.constFind(v[14]);
        if (stored == predefinedDesc.cend()) {
            predefinedDesc.insert(v[14], desc);
            ok = ok && c.exec(predefined, {v[14], v[22], v[24], false, v[28], v[29], 12, desc[0], desc[1], desc[2], desc[3], desc[4], desc[5]});
        } else if (*stored != desc) {
            predefinedDesc[v[14]] = desc;
            ok = ok && c.exec(descriptions, {desc[0], desc[1], desc[2], desc[3], desc[4], desc[5], v[14]});
        }
        ok = ok && c.exec(firstLine, {no, 1, false, v[15], 3, v[22], 12, v[24], 38, v[28], v[29]});
        ok = ok && c.exec(moreLine, {no, 2, false, v[16]});
        const std::pair<const char*, QString> looks[] = {
            {"LookCarType", v[22]}, {"LookCarType", v[24]}, {"LookCarDesc", v[15]}, {"LookCarLTLNMFC", v[28]}, {"LookCarLTLClass", v[29]}};
        for (const auto& [table, value] : looks) {
            const QString key = QString::fromLatin1(table) + u'|' + value.toCaseFolded();
            if (!lookups.contains(key)) {
                lookups.insert(key);
                const db::TableDef& def = schema::requireTable(QString::fromLatin1(table));
                ok = ok && c.exec(db::Dialect::insertSql(def, {def.columns.front().name}), {value});
            }
        }
        if (!ok || !order.commit())
            qFatal("floor: %s", qPrintable(c.lastError()));
    }
    return t.nsecsElapsed() / 1e6;
}

// Runs the floor and the import on two fresh databases that `open` makes, checks that they
// hold the same rows and prints the figures.
void runBoth(const char* title, const import::CheckedOrderFile& file, double prescanMs,
             const std::function<void(const QString& name, db::Connection& c)>& open)
{
    // The floor's values, split beforehand: it writes rows and nothing else.
    std::vector<QStringList> lines;
    auto cursor = file.lines();
    for (import::OrderFileLine line; cursor.next(line);)
        lines.push_back(line.values);
    db::Connection floor(QStringLiteral("floor"));
    open(QStringLiteral("floor"), floor);
    const double floorMs = timeFloor(floor, lines);

    db::Connection main(QStringLiteral("main"));
    open(QStringLiteral("import"), main);
    int made = 0;
    const double importMs = timeImport(main, file, made);

    hvbench::requireSameRows(main, floor,
                             {"Lading", "Cons", "CarInfoPD", "CarInfo", "LookCarType", "LookCarDesc", "LookCarLTLNMFC", "LookCarLTLClass",
                              "Defaults", "Origins", "Carriers"});
    std::printf("%s\n", title);
    std::printf("orders: %d (%s), bills made: %d\n", static_cast<int>(lines.size()),
                g_distinct ? "a description of its own each" : "50 descriptions", made);
    std::printf("prescan:              %9.1f ms\n", prescanMs);
    std::printf("floor                 %9.1f ms (the same rows by bare statements, a Bulk transaction an order)\n", floorMs);
    std::printf("order import          %9.1f ms\n", importMs);
    std::printf("ratio import / floor: %9.2fx (goal <= 3x)\n\n", importMs / floorMs);
}

// The memory of one real run of the order file `path` (reading it, the prescan and the run, as
// the window calls them) above what the process held just before, beside the file's size.
void measureMemory(const QString& path, int orders, const char* title, db::Connection& c)
{
    prepare(c);
    const qint64 fileBytes = QFileInfo(path).size();
    qint64 residentKiB = 0, anonymousKiB = 0;
    int made = 0;
    {
        hvbench::StepPeak peak;
        if (!peak.resetOk())
            qFatal("the peak resident size cannot be reset");
        const auto file = import::ReadOrderFile(path);
        if (!file)
            qFatal("read: %s", qPrintable(file.message));
        const auto pre = import::PrescanOrderFile(file.value, false);
        if (!pre)
            qFatal("prescan: %s", qPrintable(pre.message));
        timeImport(c, pre.value, made);
        peak.stop();
        residentKiB = peak.residentAboveKiB();
        anonymousKiB = peak.anonymousAboveKiB();
    }
    if (made != orders)
        qFatal("%d bills made", made);
    std::printf("order import memory, %d orders, %s\n  file        %9.1f MiB\n  resident    %9.1f MiB above the process before it (ratio to the file %.2f)\n"
                "  anonymous   %9.1f MiB above the process before it (ratio to the file %.2f)\n",
                orders, title, fileBytes / 1048576.0, residentKiB / 1024.0, residentKiB * 1024.0 / double(fileBytes),
                anonymousKiB / 1024.0, anonymousKiB * 1024.0 / double(fileBytes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int orders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QStringList words;
    for (int i = 2; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    g_distinct = words.contains(QLatin1String("distinct"));

    if (words.contains(QLatin1String("memory"))) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("orders.csv"));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(path));
            for (int i = 0; i < orders; ++i)
                f.write((orderValues(i).join(u',') + QStringLiteral("\r\n")).toUtf8());
        }
        db::Connection c(QStringLiteral("main"));
        if (!words.contains(QLatin1String("postgres"))) {
            const QString file = dir.filePath(QStringLiteral("import.db"));
            QFile(file).open(QIODevice::WriteOnly);
            db::ConnectParams params;
            params.sqliteFile = file;
            if (!c.open(params))
                qFatal("open %s", qPrintable(file));
            measureMemory(path, orders, "embedded database (SQLite)", c);
            return 0;
        }
        const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
        if (pgDir.isEmpty())
            qFatal("HV_BENCH_PG_DIR names no cluster");
        const hvbench::PostgresBenchDatabase db(pgDir, "ordermemory");
        if (!c.open(db.params()) || !PrepareDatabase(c))
            qFatal("open: %s", qPrintable(c.lastError()));
        measureMemory(path, orders, "PostgreSQL on loopback", c);
        c.close();
        return 0;
    }

    QByteArray bytes;
    for (int i = 0; i < orders; ++i)
        bytes += (orderValues(i).join(u',') + QStringLiteral("\r\n")).toUtf8();
    QElapsedTimer t;
    t.start();
    const auto pre = import::PrescanOrderFile(bytes, false);
    const double prescanMs = t.nsecsElapsed() / 1e6;
    if (!pre)
        qFatal("prescan: %s", qPrintable(pre.message));

    {
        QTemporaryDir dir;
        runBoth("embedded database (SQLite)", pre.value, prescanMs, [&](const QString& name, db::Connection& c) {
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
        const hvbench::PostgresBenchDatabase floorDb(pgDir, "orderfloor"), importDb(pgDir, "orderimport");
        runBoth("PostgreSQL on loopback", pre.value, prescanMs, [&](const QString& name, db::Connection& c) {
            if (!c.open(name == u"floor" ? floorDb.params() : importDb.params()) || !PrepareDatabase(c))
                qFatal("open %s: %s", qPrintable(name), qPrintable(c.lastError()));
            prepare(c);
        });
    }
    return 0;
}
