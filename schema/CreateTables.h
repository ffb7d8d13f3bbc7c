#pragma once
// The table creation routines: one per table, each creating its table under its own name (a new
// database, a single-table rebuild, a restore that meets a missing table) or a work copy with
// the same columns under a time-stamped name.
//
// Every routine: (table name [out], work copy, confirm, connection) -> true when created.
//  - connection not open: false, nothing else happens, the name is left as it was;
//  - work copy: the name becomes TimeStampName("#WORK"), a connection-local temporary table
//    (CreateBOLTable without its temporary flag: TimeStampName("WORK"), a permanent table other
//    connections can fill and read); no existence test, no drop;
//  - otherwise the table's own name; when the table exists and `confirm` is set the user is
//    asked "<name> table already exists. Delete it?" (Yes/No/Cancel), any answer but Yes gives
//    false and leaves the table as it is; then the table is dropped (silently without
//    `confirm`) and created again, empty. Drop and create run in one transaction, so a failed
//    create leaves the old table in place;
//  - a failed drop or create gives false without a message (callers report it in their own
//    words); the name holds the name that failed.
#include "Result.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QString>
#include <functional>
#include <vector>

namespace hv {

bool CreateBackupControlTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
// `temporary` chooses the work copy's kind: "#WORK" + stamp when set, "WORK" + stamp otherwise.
bool CreateBOLTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection, bool temporary);
bool CreateCarInfoTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateCarInfoPDTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateCarriersTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateConsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateControlTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateCustOrderInfoTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateDefaultsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateImportDefsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateInventoryTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateInvenLocTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateInvenSuppTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateLadingTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateLookCarDescTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateLookCarLTLClassTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateLookCarLTLNMFCTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateLookCarTypeTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateOriginsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreatePathTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateQueryControlTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateQueryMasterTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateQueueTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateSpclInstTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);
bool CreateUsersTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);

// The same steps for any described table (also tables described elsewhere, such as the import
// message table). `temporary` chooses the work copy's kind as for CreateBOLTable.
bool CreateTable(const db::TableDef& table, QString& tableName, bool workCopy, bool confirm,
                 db::Connection& connection, bool temporary = true);

using CreateTableRoutine = bool (*)(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);

struct TableRoutine {
    QString table;                 // the table's own name
    CreateTableRoutine create;     // its creation routine (BOL: work copies are "WORK" tables)
};

// The 24 permanent tables' routines in creation order, then the BOL table's.
const std::vector<TableRoutine>& TableRoutines();
// The routine of a table, whatever the case of its name; nullptr for an unknown table.
CreateTableRoutine FindTableRoutine(QStringView table);

// Makes a new, empty database ready for the tables (on a PostgreSQL server: the citext
// extension, which needs a role that may create it). The setup programs call it before creating
// the tables. False, without a message, on failure.
bool PrepareDatabase(db::Connection& connection);

// Renames a table together with its key constraint, so that a table can be created again under
// the old name. Runs in one transaction (or in the caller's). False, without a message, on failure.
// Both names must be names the system builds (Dialect::isSafeName).
bool RenameTable(const QString& from, const QString& to, db::Connection& connection);

// Makes the described indexes of the existing permanent tables that the database lacks (one
// made before an index was described) or holds unfinished (a build that was stopped), on a
// database that other workstations are using; run it outside a transaction. It first reads the
// catalogue alone, which locks no table: with every index there, that is all it does. An index
// of a table whose indexes this connection may not build (Connection::mayBuildIndexes) is left
// alone: neither announced nor tried, and the answer is then a failure. For the others it takes
// the lock that lets one connection at a time build without waiting (on the server its build
// lock, on SQLite the write lock, as a write transaction that the builds then run in; when
// another holds it, nothing is announced or built and the answer is a failure, on SQLite with
// the detail Connection::lockedText()), reads again, and for each index that is still lacking
// calls `building` (when given) and builds it with Dialect::buildIndexSql, first dropping an
// unfinished one. The first build that fails ends the pass: the others would wait for the same
// transaction (on SQLite the pass's builds are undone with it). An index that one pass leaves
// lacking or unfinished, the next pass makes. Shows nothing; fails when an index could not be
// made (detail: the database's text).
using IndexBuildNotice = std::function<void(const QString& table, const QStringList& columns)>;
Result CreateMissingIndexes(db::Connection& connection, const IndexBuildNotice& building = {});

// After rows were inserted with given identity numbers (a restore): the next row without a
// number gets one above the highest stored. True when the table has no identity column.
bool ResyncIdentity(const db::TableDef& table, const QString& tableName, db::Connection& connection);

} // namespace hv
