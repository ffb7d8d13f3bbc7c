/*
 * Creates tables from their catalogue descriptions, under their own names or as time-stamped work
 * copies, and brings an existing database's indexes up to the described set. Each per-table
 * routine goes through createNamed into CreateTable, and TableRoutines and FindTableRoutine expose
 * those routines by name. Changes made of several statements run through runTogether, which opens
 * one transaction or joins the caller's. CreateMissingIndexes reads the catalogue without locking,
 * takes a build lock only when something is buildable, and reads again under it before building.
 */
#include "CreateTables.h"

#include "ConnectionSettings.h"
#include "Messages.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QScopeGuard>
#include <optional>

namespace hv {

namespace {

// Runs `body` in one transaction, or in the caller's when one is open.
bool runTogether(db::Connection& connection, const auto& body)
{
    // Inside the caller's transaction nothing is committed or rolled back here: a false from body
    // is only passed up, and the caller's own commit or rollback decides.
    if (connection.inTransaction())
        return body();
    db::Transaction tx(connection);
    // When no transaction can be opened, body is never run, so nothing is changed.
    if (!tx.ok())
        return false;
    if (!body())
        return false;   // the guard rolls back
    return tx.commit();
}

bool createNamed(const char* name, QString& tableName, bool workCopy, bool confirm, db::Connection& connection,
                 bool temporary = true)
{
    // Every routine below passes a name the catalogue is expected to hold; the assertion catches a
    // mismatch in debug builds, and in release builds a missing description gives false without
    // touching the database.
    const db::TableDef* def = schema::findTable(QString::fromLatin1(name));
    Q_ASSERT(def);
    return def && CreateTable(*def, tableName, workCopy, confirm, connection, temporary);
}

} // namespace

bool CreateTable(const db::TableDef& table, QString& tableName, bool workCopy, bool confirm,
                 db::Connection& connection, bool temporary)
{
    // Checked before tableName is written, so a closed connection leaves the caller's name as it
    // was.
    if (!connection.isOpen())
        return false;
    const db::Dialect& dialect = connection.dialect();
    if (workCopy) {
        // The work copy gets a fresh time-stamped name and is created with no existence check, no
        // drop and none of the described indexes.
        tableName = TimeStampName(temporary ? QStringLiteral("#WORK") : QStringLiteral("WORK"));
        return connection.exec(dialect.createTableSql(table, tableName));
    }
    tableName = table.name;
    // Table names are spliced into SQL, so a name failing isSafeName is refused before any
    // statement runs; tableName already holds it, as the name that failed.
    if (!db::Dialect::isSafeName(tableName))
        return false;
    // The table with its indexes, together.
    const auto createWithIndexes = [&] {
        if (!connection.exec(dialect.createTableSql(table, tableName)))
            return false;
        for (const QStringList& index : table.indexes)
            if (!connection.exec(dialect.createIndexSql(tableName, index)))
                return false;
        return true;
    };
    // A table without indexes is one CREATE statement and needs no transaction of its own; with
    // indexes, the create and every index run in one, and the first failure ends it without a
    // commit.
    if (!TableExists(connection, tableName))
        return table.indexes.empty() ? createWithIndexes() : runTogether(connection, createWithIndexes);
    if (confirm && ask(tableName + QStringLiteral(" table already exists.") + QStringLiteral(" Delete it?"),
                       MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return false;
    // Dropped and created together: a create that fails leaves the old table as it was.
    return runTogether(connection, [&] {
        return DropTable(tableName, connection) && createWithIndexes();
    });
}

// Each wrapper passes its arguments through in the order of CreateTable's tableName, workCopy,
// confirm and connection; all but CreateBOLTable keep the default temporary work copy.
bool CreateBackupControlTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("BackupControl", n, w, c, k); }
bool CreateBOLTable(QString& n, bool w, bool c, db::Connection& k, bool temporary) { return createNamed("BOL", n, w, c, k, temporary); }
bool CreateCarInfoTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("CarInfo", n, w, c, k); }
bool CreateCarInfoPDTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("CarInfoPD", n, w, c, k); }
bool CreateCarriersTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Carriers", n, w, c, k); }
bool CreateConsTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Cons", n, w, c, k); }
bool CreateControlTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Control", n, w, c, k); }
bool CreateCustOrderInfoTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("CustOrderInfo", n, w, c, k); }
bool CreateDefaultsTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Defaults", n, w, c, k); }
bool CreateImportDefsTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("ImportDefs", n, w, c, k); }
bool CreateInventoryTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Inventory", n, w, c, k); }
bool CreateInvenLocTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("InvenLoc", n, w, c, k); }
bool CreateInvenSuppTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("InvenSupp", n, w, c, k); }
bool CreateLadingTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Lading", n, w, c, k); }
bool CreateLookCarDescTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("LookCarDesc", n, w, c, k); }
bool CreateLookCarLTLClassTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("LookCarLTLClass", n, w, c, k); }
bool CreateLookCarLTLNMFCTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("LookCarLTLNMFC", n, w, c, k); }
bool CreateLookCarTypeTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("LookCarType", n, w, c, k); }
bool CreateOriginsTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Origins", n, w, c, k); }
bool CreatePathTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Path", n, w, c, k); }
bool CreateQueryControlTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("QueryControl", n, w, c, k); }
bool CreateQueryMasterTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("QueryMaster", n, w, c, k); }
bool CreateQueueTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Queue", n, w, c, k); }
bool CreateSpclInstTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("SpclInst", n, w, c, k); }
bool CreateUsersTable(QString& n, bool w, bool c, db::Connection& k) { return createNamed("Users", n, w, c, k); }

namespace {

// By name, the BOL table's work copies are permanent "WORK" tables, as every caller makes them.
bool createBolByName(QString& n, bool w, bool c, db::Connection& k)
{
    // Fits CreateBOLTable to the four-parameter CreateTableRoutine signature by fixing temporary
    // to false.
    return CreateBOLTable(n, w, c, k, false);
}

} // namespace

const std::vector<TableRoutine>& TableRoutines()
{
    // Built once, on the first call; a function-local static is initialised once even under
    // concurrent first calls, and the reference stays valid for the program's life.
    static const std::vector<TableRoutine> routines = [] {
        const std::vector<std::pair<const char*, CreateTableRoutine>> list = {
            {"BackupControl", CreateBackupControlTable},
            {"CarInfo", CreateCarInfoTable},
            {"CarInfoPD", CreateCarInfoPDTable},
            {"Carriers", CreateCarriersTable},
            {"Cons", CreateConsTable},
            {"Control", CreateControlTable},
            {"CustOrderInfo", CreateCustOrderInfoTable},
            {"Defaults", CreateDefaultsTable},
            {"ImportDefs", CreateImportDefsTable},
            {"Inventory", CreateInventoryTable},
            {"InvenLoc", CreateInvenLocTable},
            {"InvenSupp", CreateInvenSuppTable},
            {"Lading", CreateLadingTable},
            {"LookCarDesc", CreateLookCarDescTable},
            {"LookCarLTLClass", CreateLookCarLTLClassTable},
            {"LookCarLTLNMFC", CreateLookCarLTLNMFCTable},
            {"LookCarType", CreateLookCarTypeTable},
            {"Origins", CreateOriginsTable},
            {"Path", CreatePathTable},
            {"QueryControl", CreateQueryControlTable},
            {"QueryMaster", CreateQueryMasterTable},
            {"Queue", CreateQueueTable},
            {"SpclInst", CreateSpclInstTable},
            {"Users", CreateUsersTable},
            {"BOL", createBolByName},
        };
        std::vector<TableRoutine> r;
        for (const auto& [name, fn] : list)
            r.push_back({QString::fromLatin1(name), fn});
        return r;
    }();
    return routines;
}

CreateTableRoutine FindTableRoutine(QStringView table)
{
    // A linear scan of the 25 entries with a case-insensitive compare, so "carinfo" finds the
    // CarInfo routine; an unknown name falls through to nullptr.
    for (const TableRoutine& r : TableRoutines())
        if (QStringView(r.table).compare(table, Qt::CaseInsensitive) == 0)
            return r.create;
    return nullptr;
}

bool PrepareDatabase(db::Connection& connection)
{
    if (!connection.isOpen())
        return false;
    // Statements run in the dialect's order and the first failure stops the rest; those already
    // run stay, as no transaction is opened here.
    for (const QString& s : connection.dialect().prepareDatabaseStatements())
        if (!connection.exec(s))
            return false;
    return true;
}

bool RenameTable(const QString& from, const QString& to, db::Connection& connection)
{
    if (!connection.isOpen() || !db::Dialect::isSafeName(from) || !db::Dialect::isSafeName(to))
        return false;
    // A described table's indexes are named after it: they are dropped, so that the table made
    // again under the old name gets them (the renamed copy is only ever read whole).
    QStringList statements;
    // Only a table the catalogue describes under this name has index drops queued; for any other
    // table only the dialect's rename statements run.
    if (const db::TableDef* def = schema::findTable(from); def && def->name.compare(from, Qt::CaseInsensitive) == 0)
        for (const QStringList& index : def->indexes)
            statements << db::Dialect::dropIndexSql(from, index);
    statements << connection.dialect().renameTableStatements(from, to);
    return runTogether(connection, [&] {
        for (const QString& s : statements)
            if (!connection.exec(s))
                return false;
        return true;
    });
}

namespace {

// One described index that the database lacks or holds unfinished; table points into the
// catalogue, which is never changed after it is built.
struct LackingIndex {
    const db::TableDef* table;
    QStringList columns;
    bool unfinished;   // there, but left unfinished by a build that stopped
};

// The described indexes of the existing permanent tables that the catalogue does not hold
// finished; nothing when the catalogue cannot be read.
std::optional<std::vector<LackingIndex>> lackingIndexes(db::Connection& connection)
{
    std::vector<LackingIndex> lacking;
    // Tables without described indexes and tables not yet in the database are skipped, so they
    // never count as lacking.
    for (const db::TableDef& table : schema::permanentTables()) {
        if (table.indexes.empty() || !TableExists(connection, table.name))
            continue;
        const auto present = connection.query(connection.dialect().tableIndexesSql(), {table.name});
        if (!present)
            return std::nullopt;
        for (const QStringList& index : table.indexes) {
            const QString name = db::Dialect::indexName(table.name, index);
            // No matching catalogue row leaves valid empty (the index is missing); a row gives its
            // valid flag. A row with valid false yields unfinished = true, so the build drops it
            // first; no row yields unfinished = false.
            std::optional<bool> valid;
            for (const db::Row row : *present)
                if (row.text(u"name").compare(name, Qt::CaseInsensitive) == 0)
                    valid = row.flag(u"valid");
            if (valid != true)
                lacking.push_back({&table, index, valid.has_value()});
        }
    }
    return lacking;
}

} // namespace

Result CreateMissingIndexes(db::Connection& connection, const IndexBuildNotice& building)
{
    // unreadable reads the connection's last error when it is called, so it must be called right
    // after the failing read.
    const auto unreadable = [&] {
        return Result::failure(QStringLiteral("The indexes could not be read."), connection.lastError());
    };
    const auto notMade = [](const LackingIndex& l, const QString& detail) {
        return Result::failure(QStringLiteral("The index %1 could not be made.").arg(db::Dialect::indexName(l.table->name, l.columns)), detail);
    };
    if (!connection.isOpen())
        return Result::failure(QStringLiteral("The database is not open."));
    // The lacking indexes that this connection may build. One it may not (on the server a log-on
    // without the rights of the table's owner, on SQLite a database it may not write) is neither
    // announced nor tried: the list works without it, and a start that has the rights makes it.
    std::optional<Result> refused;
    // Called twice, before and after the lock is taken; only the first refusal is kept, so the
    // answer names one table even when several are refused.
    const auto buildable = [&]() -> std::optional<std::vector<LackingIndex>> {
        auto lacking = lackingIndexes(connection);
        if (!lacking)
            return std::nullopt;
        std::vector<LackingIndex> mine;
        for (LackingIndex& l : *lacking) {
            const auto may = connection.mayBuildIndexes(l.table->name);
            // A permission check that cannot be answered ends the pass as an unreadable catalogue
            // rather than skipping the table.
            if (!may)
                return std::nullopt;
            if (*may)
                mine.push_back(std::move(l));
            else if (!refused)
                refused = notMade(l, QStringLiteral("This log-on may not build the indexes of %1.").arg(l.table->name));
        }
        return mine;
    };
    auto lacking = buildable();
    if (!lacking)
        return unreadable();
    // Nothing buildable: no lock is taken, and the answer is success, or the first refusal when an
    // index was skipped for lack of rights.
    if (lacking->empty())
        return refused.value_or(Result::success());

    // An unfinished index may be another workstation's build in progress: only the holder of the
    // build lock builds, and it reads the catalogue again once it holds it. On SQLite the write
    // lock is that lock: a write transaction begun without waiting, in which the catalogue is
    // read again and the indexes are built, so that nothing can come between. While another
    // connection writes, nothing is announced or waited for; a later pass builds them.
    const db::Dialect& dialect = connection.dialect();
    const QString takeLock = dialect.takeIndexBuildLockSql();
    // An empty lock statement means the dialect has no separate build lock, and the write
    // transaction begun without waiting stands in for it.
    const bool writeLock = takeLock.isEmpty();
    // Remembered so that the guard rolls back only a transaction begun here, never one the caller
    // holds.
    const int depth = connection.transactionDepth();
    if (writeLock) {
        if (!connection.beginWithoutWaiting())
            return notMade(lacking->front(), connection.lastError());
    } else {
        // The lock query must answer a row whose taken flag says whether this connection got the
        // lock; no row counts as an unreadable catalogue.
        const auto taken = connection.query(takeLock);
        if (!taken || taken->empty())
            return unreadable();
        if (!taken->first().flag(u"taken"))
            return Result::failure(QStringLiteral("Another workstation is building the indexes."));
    }
    // Set up only once the lock is held, so every return from here on releases it; after a
    // successful commit the depth is back at its old value and the guard does nothing.
    const auto releaseLock = qScopeGuard([&] {
        if (writeLock) {
            if (connection.transactionDepth() > depth)
                connection.rollback();
        } else {
            connection.exec(dialect.releaseIndexBuildLockSql());
        }
    });
    // Read again under the lock: another workstation may have finished some indexes meanwhile, or
    // completed one that was unfinished before.
    lacking = buildable();
    if (!lacking)
        return unreadable();
    for (const LackingIndex& l : *lacking) {
        if (building)
            building(l.table->name, l.columns);
        // The unfinished index is dropped first, as the build uses the same name derived from
        // table and columns.
        if ((l.unfinished && !connection.exec(dialect.dropUnfinishedIndexSql(l.table->name, l.columns)))
            || !connection.exec(dialect.buildIndexSql(l.table->name, l.columns)))
            return notMade(l, connection.lastError());
    }
    // With nothing left after the re-read no commit is made, and the guard rolls the empty write
    // transaction back.
    if (writeLock && !lacking->empty() && !connection.commit())
        return notMade(lacking->front(), connection.lastError());
    return refused.value_or(Result::success());
}

bool ResyncIdentity(const db::TableDef& table, const QString& tableName, db::Connection& connection)
{
    // A table without an identity column needs nothing, so the answer is true before the name is
    // even checked.
    const db::ColumnDef* id = table.identityColumn();
    if (!id)
        return true;
    if (!db::Dialect::isSafeName(tableName))
        return false;
    const db::Dialect& d = connection.dialect();
    const QString sql = d.identityResyncSql(tableName, id->name);
    // A dialect that gives no resync statement needs none, which counts as success.
    return sql.isEmpty() || connection.exec(sql, d.identityParams(tableName, id->name));
}

} // namespace hv
