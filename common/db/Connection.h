#pragma once
// A named database connection: the only way the system talks to its database.
// Values always travel as bound parameters ("?" in the statement text, bound in order).
#include "Dialect.h"
#include "Rows.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>

class QSqlQuery;

namespace hv::db {

struct ConnectParams {
    Backend backend = Backend::SQLite;
    QString sqliteFile;   // SQLite: the database file; it must exist
    QString host;         // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;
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
    // The database's (or driver's) text of the last failure; empty after a success.
    const QString& lastError() const { return lastError_; }

    // Runs a statement that returns no rows. False on failure (see lastError()).
    bool exec(const QString& sql, const QVariantList& params = {});
    // Runs a query and reads every row. Nothing on failure (see lastError()).
    std::optional<Rows> query(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or a null value when there is no row or on failure.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Rows changed by the last successful exec().
    qint64 rowsAffected() const { return rowsAffected_; }

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const { return inTransaction_; }
    // Rolls back a transaction left open; does nothing otherwise.
    void rollbackIfOpen();

    // Names of the user tables (not system tables, not connection-local temporary tables).
    QStringList userTables();

    // The value as the backend stores it (dates in one canonical text form, money exact,
    // bits as 0/1). Public for the few places that build value lists of their own.
    static QVariant toBindValue(const QVariant& v, Backend backend);
    static QString canonicalDateTime(const QDateTime& dt);

private:
    bool run(QSqlQuery& q, const QString& sql, const QVariantList& params);
    QSqlQuery* prepared(const QString& sql);
    bool plain(const QString& sql);

    QString role_;
    QString connectionName_;
    ConnectParams params_;
    QString lastError_;
    qint64 rowsAffected_ = 0;
    bool inTransaction_ = false;
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

// Begins a transaction on construction and rolls it back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c), active_(c.begin()) {}
    ~Transaction() { if (active_) c_.rollback(); }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return active_; }
    bool commit() { if (!active_) return false; active_ = false; return c_.commit(); }
    void rollback() { if (active_) { active_ = false; c_.rollback(); } }
private:
    Connection& c_;
    bool active_;
};

} // namespace hv::db
