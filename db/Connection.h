#pragma once
// A named database connection: the only way the system talks to its database.
// Values always travel as bound parameters ("?" in the statement text, bound in order).
#include "Dialect.h"
#include "Rows.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

namespace hv::db {

// What a failed statement inside a transaction level does on PostgreSQL (SQLite behaves the same
// either way). Ordinary: the statement alone is undone (each runs under its own savepoint) and
// the level goes on, as editing needs. Bulk: statements run plain, with no round trips of their
// own; a failure spoils the level, which the writer then rolls back as a whole. Bulk is for
// writers whose failure ends the whole operation anyway (work tables, imports, restores).
enum class TxMode { Ordinary, Bulk };

// The most rows Connection::insertRows writes with one statement of the bulk form.
inline constexpr size_t kBulkInsertRows = 10000;

struct ConnectParams {
    Backend backend = Backend::SQLite;
    QString sqliteFile;   // SQLite: the database file; it must exist
    QString host;         // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
    // How long a statement waits for a row or the database that another connection holds before
    // it fails with lockedText() (SQLite's busy wait, PostgreSQL's lock_timeout).
    int lockTimeoutMs = 15000;
    // PostgreSQL: a session that leaves its transaction open without a statement for this long
    // (a stalled or suspended workstation) is ended by the server, which frees what it held.
    int idleInTransactionTimeoutMs = 60000;
};

class Connection {
public:
    // `role` names the connection's job ("main", "bill", "second", ...); it shows in errors.
    explicit Connection(QString role = QStringLiteral("main"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const ConnectParams& params);
    void close();
    bool isOpen() const;
    const QString& role() const { return role_; }
    const ConnectParams& params() const { return params_; }
    Backend backend() const { return params_.backend; }
    const Dialect& dialect() const { return dialectFor(params_.backend); }
    // The database's (or driver's) text of the last failure; empty after a success. A wait for
    // a lock that ran out reads lockedText() on both backends.
    const QString& lastError() const { return lastError_; }
    // The text of a failed wait for a lock: SQLite's own words, which PostgreSQL's lock timeout
    // is given too, so that users see one message whatever the backend.
    static QString lockedText() { return QStringLiteral("database is locked"); }

    // Runs a statement that returns no rows. False on failure (see lastError()).
    bool exec(const QString& sql, const QVariantList& params = {});
    // Runs a query and reads every row. Nothing on failure (see lastError()).
    std::optional<Rows> query(const QString& sql, const QVariantList& params = {});
    // Runs a query and hands its rows to `onRow` one at a time, in the order the query gives
    // them, without holding them all (the values are those query() would read). `onRow` answers
    // false to stop early. False on failure (see lastError()); rows handed over before stay handed.
    using RowFn = std::function<bool(const QVariantList& values)>;
    bool forEachRow(const QString& sql, const QVariantList& params, const RowFn& onRow);
    // The first column of the first row, or a null value when there is no row or on failure.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Rows changed by the last successful exec().
    qint64 rowsAffected() const { return rowsAffected_; }
    // Runs one prepared statement for every row of `rows` (each a value list in parameter
    // order, all of the same length), binding the rows in bulk where the driver allows. Stops at
    // the first failure (see lastError()); inside an ordinary level that failure undoes the
    // whole batch and the level goes on (outside a transaction the rows before the failing one
    // stay). rowsAffected() gives the rows written.
    bool execBatch(const QString& sql, const std::vector<QVariantList>& rows);
    // Inserts `rows` (each a value list in `columns` order) into `table`, a table made from `def`
    // (its own or a work table's name): in one statement binding one value where the dialect has
    // a bulk form (Dialect::bulkInsertSql, the server), else as execBatch of Dialect::insertSql.
    // The same rows and values either way; a failure undoes every row of the call inside an
    // ordinary level, as execBatch does. Columns and table are checked as for Dialect::insertSql.
    // More than kBulkInsertRows rows go in statements of that many, in a level of their own (Bulk),
    // so that one value never grows without bound.
    bool insertRows(const TableDef& def, QStringView table, const QStringList& columns,
                    const std::vector<QVariantList>& rows);

    // Transactions nest. The outermost begin() starts the transaction (BEGIN IMMEDIATE on SQLite,
    // BEGIN on PostgreSQL); a begin() while one is open starts an inner level, a savepoint
    // ("hv_tx_<depth>") on both backends. commit() and rollback() end the innermost level: an
    // inner commit releases its savepoint (its work becomes part of the level around it and is
    // kept only when that commits), an inner rollback undoes the level's work alone and leaves
    // the level around it open and usable. Only the outermost commit makes anything permanent.
    // `mode` (see TxMode) holds for the statements run while this level is the innermost one;
    // a level begun inside it has its own.
    bool begin(TxMode mode = TxMode::Ordinary);
    // Begins the outermost level as begin() does, but on SQLite without waiting for the write lock
    // that another connection holds (under a NoLockWait of its own): then nothing is begun and
    // lastError() reads lockedText() (or the database's text of a table lock). On PostgreSQL, and
    // inside a transaction, begin(), which waits for nothing there.
    bool beginWithoutWaiting(TxMode mode = TxMode::Ordinary);
    // Begins a transaction that only reads and sees one consistent state of the whole database
    // until it ends, while other connections go on writing (SQLite: a deferred read transaction
    // under WAL; PostgreSQL: REPEATABLE READ READ ONLY). Only as the outermost level; end it with
    // commit() or rollback(). Statements inside it run plain (a failure spoils the snapshot).
    bool beginReadSnapshot();
    bool commit();
    bool rollback();
    bool inTransaction() const { return depth_ > 0; }
    // The levels open: 0 without a transaction, 1 for the outermost, 2 and more for inner ones.
    int transactionDepth() const { return depth_; }
    // Rolls back every open level, the outermost included; does nothing without a transaction.
    void rollbackIfOpen();

    // Names of the user tables (not system tables, not connection-local temporary tables).
    QStringList userTables();
    // A permanent table as the database's catalogue describes it (columns in table order, no
    // key); nothing when the table is missing or holds a column of a type the system never
    // creates (see lastError()). For tables that no description of ours holds.
    std::optional<TableDef> describeTable(const QString& table);
    // Whether this connection may build (and drop) the indexes of the permanent table: on the
    // server when its log-on has the rights of the table's owner and may create in the table's
    // schema (Dialect::mayBuildIndexSql); on SQLite when it may begin a write transaction (not
    // where the file, or its write-ahead log beside it, is read-only to it, or the medium is),
    // whether or not another connection's write transaction stands in the way now.
    // For a table that exists; nothing when the catalogue cannot be read (see lastError()).
    std::optional<bool> mayBuildIndexes(const QString& table);

    // The value as the backend stores it (dates in one canonical text form, money exact,
    // bits as 0/1). Public for the few places that build value lists of their own.
    static QVariant toBindValue(const QVariant& v, Backend backend);
    static QString canonicalDateTime(const QDateTime& dt);

private:
    friend class Transaction;
    friend class NoLockWait;
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& params);
    // Prepares and runs a statement (behind its savepoint where needed), then lets `read` take
    // the results before the statement is finished.
    // Runs one statement. Through Qt's driver `read` takes its rows; on the embedded backend's own
    // statements they go to `onRow` one at a time when given, else into `collected`.
    bool runStatement(const QString& sql, const QVariantList& params, const std::function<bool(QSqlQuery&)>& read,
                      const RowFn* onRow, std::optional<Rows>* collected);
    QSqlQuery* prepared(const QString& sql);
    bool plain(const QString& sql);
    // PostgreSQL: the session's lock_timeout, set without touching lastError() or rowsAffected().
    void setLockTimeout(int ms);
    // Called once no transaction is open any more: undoes what a read snapshot set beyond it.
    void outermostEnded();
    // Whether a statement run now gets a savepoint of its own (see TxMode).
    bool statementGuarded() const;

    QString role_;
    QString connectionName_;
    ConnectParams params_;
    QString lastError_;
    qint64 rowsAffected_ = 0;
    int depth_ = 0;
    std::vector<bool> bulkLevels_;   // per open level, outermost first: begun as TxMode::Bulk
    quint64 outermost_ = 0;   // counts outermost begins, so that a guard knows its transaction
    bool snapshot_ = false;   // the open transaction (or the one being begun) is a read snapshot
    int noLockWaits_ = 0;     // NoLockWait guards alive
    int keptLockWait_ = 0;    // SQLite: the busy wait to set back when the last of them ends
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Begins a transaction level on construction (the transaction itself, or an inner level when
// one is open) and rolls that level back on destruction unless committed. Levels that were
// begun inside it and left open are rolled back with it. When its transaction was ended
// meanwhile (rollbackIfOpen), the guard leaves a later transaction alone.
class Transaction {
public:
    explicit Transaction(Connection& c, TxMode mode = TxMode::Ordinary);
    ~Transaction() { rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return active_; }
    // Ends this level; false when the commit failed (the level is then rolled back) or when
    // levels begun inside it are still open (they and this level are rolled back).
    bool commit();
    void rollback();
private:
    bool mine() const;
    Connection& c_;
    bool active_;
    int level_ = 0;
    quint64 outermost_ = 0;
};

// Work that may as well be done later, by a later start or the next time it is needed (a start's
// housekeeping, a setting's default row), runs under one of these: while it lives, a statement of
// the connection that meets a lock another connection holds fails at once with lockedText()
// instead of waiting for it (SQLite: no busy wait, so a write beside another program's write
// transaction fails at once; PostgreSQL: a lock_timeout of 1 ms, the least it takes, for rows and
// tables another session holds). The caller leaves what failed for later and says nothing of it as
// done. The connection waits as before once the last guard ends; guards nest, and lastError()
// stays the work's.
class NoLockWait {
public:
    explicit NoLockWait(Connection& c);
    ~NoLockWait();
    NoLockWait(const NoLockWait&) = delete;
    NoLockWait& operator=(const NoLockWait&) = delete;
private:
    Connection& c_;
};

} // namespace hv::db
