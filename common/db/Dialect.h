#pragma once
// Everything that differs between the embedded database (SQLite) and the server (PostgreSQL).
// No other code writes backend-specific SQL.
#include <QString>
#include <QStringView>

namespace hv::db {

enum class Backend { SQLite, PostgreSQL };

QString backendName(Backend b);

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Backend backend() const = 0;

    // Table names that begin with "#" are connection-local temporary tables.
    static bool isTemporaryName(QStringView table) { return table.startsWith(u'#'); }
    // True for names made of letters, digits, "_", "$" and a leading "#": the only table and
    // column names the system builds at run time. Anything else is refused before it reaches SQL.
    static bool isSafeName(QStringView name);
    // The name as it goes into a statement: temporary ("#") names are quoted, every other name
    // is written as it stands (the server folds it like every name in our SQL texts).
    // Precondition: isSafeName(name).
    static QString tableRef(QStringView table);

    // Starts a transaction that will write: SQLite takes the write lock at once.
    virtual QString beginSql() const = 0;
    // Lists the names of the user tables of the open database; connection-local temporary
    // tables are not among them.
    virtual QString userTablesSql() const = 0;
    // "CREATE TABLE" or "CREATE TEMPORARY TABLE" for a table of this name.
    QString createTableHead(QStringView table) const;
    // A sort term with NULLs first on ascending order and last on descending order.
    QString orderTerm(QStringView expression, bool descending = false) const;
    // Shrinks the transaction log; empty when there is nothing to do.
    virtual QString truncateLogSql() const = 0;
    QString renameTableSql(QStringView from, QStringView to) const;
    // Copies the rows of a query into a new table ("select into").
    QString createTableAsSql(QStringView table, QStringView selectSql) const;
    // A text column of at most `width` characters that compares without regard to case.
    virtual QString textColumnSql(QStringView column, int width) const = 0;
    // Whether each statement inside a transaction must run behind a savepoint so that its
    // failure leaves the transaction usable.
    virtual bool statementsNeedSavepoints() const = 0;
};

const Dialect& dialectFor(Backend b);

} // namespace hv::db
