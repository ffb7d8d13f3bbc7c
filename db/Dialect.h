#pragma once
// Everything that differs between the embedded database (SQLite) and the server (PostgreSQL).
// No other code writes backend-specific SQL.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hv::db {

enum class Backend { SQLite, PostgreSQL };

QString backendName(Backend b);

// The memory map through which an embedded connection reads the database file, in bytes (up to
// SQLite's usual ceiling). A read snapshot reads without it (see readSnapshotStatements()).
inline constexpr qint64 kSqliteMemoryMap = 2147418112;

// ---- Table descriptions -------------------------------------------------------------------
// Every table of the system is described once (schema/TableDefs.h holds the descriptions); the
// dialect renders the create statement of a description for its backend.

// The column types of the system's tables, named as the system's own table lists name them.
enum class ColumnType {
    VarChar,    // text of at most `size` characters
    Char,       // text of at most `size` characters (not padded)
    Int,        // 32-bit
    SmallInt,   // 16-bit
    TinyInt,    // 0 to 255
    BigInt,     // 64-bit
    Bit,        // 0 or 1
    Money,      // exact, four decimals
    Decimal,    // exact, `size` digits of which `scale` decimals
    DateTime,   // date and time to the millisecond
    Text,       // long text
    NText,      // long text
    Image,      // bytes
    Float,      // 64-bit floating point
    Real        // 32-bit floating point
};

// The type's name as the system's table lists write it ("Varchar", "Int", "Decimal", ...).
QString columnTypeName(ColumnType type);

struct ColumnDef {
    QString name;                       // spelled as users and files see it
    ColumnType type = ColumnType::Int;
    int size = 0;                       // VarChar/Char: characters; Decimal: precision
    int scale = 0;                      // Decimal: decimals
    bool nullable = true;               // key and identity columns are never null
    std::optional<qint64> defaultValue; // the column's DEFAULT, when it has one
    bool identity = false;              // numbered 1, 2, 3 by the database when not given

    // VarChar, Char, Text and NText.
    bool isText() const;
    // VarChar and Char: text of a limited width.
    bool hasWidth() const { return type == ColumnType::VarChar || type == ColumnType::Char; }
    // Int, SmallInt, TinyInt, BigInt and Bit.
    bool isInteger() const;
};

// A column or table name that no description holds: a programming error, refused in every build
// type when a statement, binding or column map is built. An empty `column` names an unknown table
// (or a table name that is not safe to write into a statement).
class UnknownColumn : public std::logic_error {
public:
    UnknownColumn(const QString& table, const QString& column);
    const QString table;
    const QString column;
};

struct TableDef {
    QString name;                       // the table's own name
    std::vector<ColumnDef> columns;     // in the table's column order
    QStringList key;                    // primary key columns in key order; empty: no key
    // Secondary indexes, each its columns in order (ascending, NULLs first): the orders in which
    // long lists read the table. Made with the table under its own name, never for work copies.
    std::vector<QStringList> indexes;

    // Column look-ups ignore case (result sets of the server come back in lower case).
    int columnIndex(QStringView column) const;
    const ColumnDef* column(QStringView column) const;
    // The column's own spelling ("LaNo" for "lano"), or the empty text for an unknown column.
    QString canonicalColumnName(QStringView column) const;
    // The column of that name; throws UnknownColumn when the table has none.
    const ColumnDef& requireColumn(QStringView column) const;
    bool isKeyColumn(QStringView column) const;
    // The identity column, or nullptr.
    const ColumnDef* identityColumn() const;
    QStringList columnNames() const;
};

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
    // "INSERT INTO <table> (<columns>) VALUES (?, ...)": one placeholder a column, into the table
    // `table` describes (its own name, or the name of a work table made from it). Every column must
    // be one of the description's (it is written in the description's spelling) and the table's
    // name must be safe (isSafeName); anything else throws UnknownColumn in every build type.
    static QString insertSql(const TableDef& table, const QStringList& columns);
    static QString insertSql(const TableDef& def, QStringView table, const QStringList& columns);
    // Many rows in one statement that binds a single value holding them all (bulkInsertValue),
    // where the backend has such a form: on the server the rows travel as one array literal of
    // the table's own row type (unnest(CAST(? AS <table>[]))), so that the server parses one value
    // instead of one a column and row. Empty on SQLite, whose prepared statement binds rows in
    // bulk (execBatch); Connection::insertRows chooses. Columns and table are checked as for
    // insertSql. The row literal is positional: the table must have the description's columns in
    // its order, as a table made from the description (createTableSql) has them.
    virtual QString bulkInsertSql(const TableDef& def, QStringView table, const QStringList& columns) const = 0;
    // The one value of bulkInsertSql: `rows`, each in `columns` order, every value first turned
    // by `bindValue` (Connection::toBindValue) into the form a bound value takes, written in the
    // text form from which the backend reads back exactly what that bound value would store; the
    // description's other columns are left NULL (the insert does not name them). Empty where
    // bulkInsertSql is.
    virtual QString bulkInsertValue(const TableDef& def, const QStringList& columns, const std::vector<QVariantList>& rows,
                                    QVariant (*bindValue)(const QVariant&, Backend)) const = 0;

    // Starts a transaction that will write: SQLite takes the write lock at once.
    virtual QString beginSql() const = 0;
    // Starts a transaction that only reads one consistent state of the database and fixes that
    // state at once, while others go on writing: run in order. A snapshot walks whole tables
    // once: SQLite reads them without the memory map, whose pages would otherwise stay resident
    // in the process, a whole table's worth, for as long as the connection lasts.
    virtual QStringList readSnapshotStatements() const = 0;
    // Run when a read snapshot has ended (or failed to begin): restores what its statements set
    // beyond the transaction.
    virtual QStringList afterReadSnapshotStatements() const = 0;
    // Ends a SELECT inside a transaction so that the rows it reads stay locked against other
    // writers until the transaction ends (" FOR UPDATE" on the server; a row changed by another
    // transaction that is still open is waited for, then read as that one committed it). Empty
    // on SQLite, where the transaction holds the write lock of the whole database from its begin.
    virtual QString lockRowsSql() const = 0;
    // Lists the names of the user tables of the open database; connection-local temporary
    // tables are not among them.
    virtual QString userTablesSql() const = 0;
    // "CREATE TABLE" or "CREATE TEMPORARY TABLE" for a table of this name.
    QString createTableHead(QStringView table) const;
    // A sort term with NULLs first on ascending order and last on descending order.
    QString orderTerm(QStringView expression, bool descending = false) const;
    // A number column as a condition writes it when the rows are to be read through the index of
    // the statement's order, not of this column: on SQLite, which would otherwise read the index
    // of the condition's column and sort every row it finds, "<column> + 0"; on the server, whose
    // planner weighs both indexes by its statistics (which such a term would hide), the column.
    QString besideOrderSql(QStringView column) const;
    // The one text form in which a column's value is matched by a pattern (LIKE), the same on
    // every backend: text as stored; whole numbers and bits as their digits; money and decimals
    // as digits with the point and no trailing zeros ("12.5", "12"); dates as "mm/dd/yyyy".
    // `column` must be a described column of that type.
    QString patternTextSql(QStringView column, ColumnType type) const;
    // "<text> LIKE ?" (or NOT LIKE) where only "%" and "_" are special, on every backend.
    virtual QString likeSql(QStringView text, bool negated) const = 0;
    // A join of `table` to the tables before it that takes only its rows whose `key` column is
    // among the values of `select` (a sub-select of that one column of `table`, which may name
    // the tables before it and have its own ORDER BY and LIMIT), the sub-select run once for each
    // row of the tables before and its values looked up in `key`'s index: the text that follows
    // them in FROM (" CROSS JOIN ...", naming `table` as it stands), then a condition for WHERE
    // (empty when none is needed). The sub-select's bound parameters come before any of WHERE's
    // when the condition is written first in WHERE.
    struct LimitedJoin {
        QString from;
        QString condition;
    };
    virtual LimitedJoin limitedJoinSql(QStringView table, QStringView key, QStringView select) const = 0;
    // A FROM item, named as `table`, reading a small share of its rows picked at random (to
    // estimate the share of its rows under a condition): on the server about one page in a
    // hundred, on SQLite the rows at a few hundred random row ids; empty when the backend has no
    // such reading.
    virtual QString sampleSql(QStringView table) const = 0;
    // Shrinks the transaction log; empty when there is nothing to do.
    virtual QString truncateLogSql() const = 0;
    QString renameTableSql(QStringView from, QStringView to) const;
    // Every statement that renames a table, in order; run them in one transaction. On the
    // server the primary key's index is renamed with the table, so that a table can be
    // created again under the old name.
    virtual QStringList renameTableStatements(QStringView from, QStringView to) const;
    // Copies the rows of a query into a new table ("select into").
    QString createTableAsSql(QStringView table, QStringView selectSql) const;
    // A text column of at most `width` characters that compares without regard to case.
    virtual QString textColumnSql(QStringView column, int width) const = 0;
    // The name of a table's primary key constraint (and its index): the table name + "_pkey".
    // Names are unique per table name, so a renamed table leaves its old name free.
    static QString primaryKeyName(QStringView table);
    // The SQL type of a described column, without constraints.
    virtual QString columnTypeSql(const ColumnDef& column) const = 0;
    // One column of a create statement: name, type, collation, NOT NULL, DEFAULT and the CHECKs
    // that keep the value within the type's range (text width, 0/1, 0 to 255, 32-bit).
    // `keyColumn`: part of the primary key (always NOT NULL). `table`: the table's name, which
    // names the key constraint where the backend writes the key with the column.
    virtual QString columnSql(const ColumnDef& column, bool keyColumn, QStringView table) const = 0;
    // The name of a secondary index of `table`: the table name, its first column and "_idx".
    static QString indexName(QStringView table, const QStringList& columns);
    // Creates the index when it is missing (ascending, NULLs first on every backend, so that an
    // order written with orderTerm reads it in its order or exactly backwards).
    QString createIndexSql(QStringView table, const QStringList& columns) const;
    // Drops the index when it exists.
    static QString dropIndexSql(QStringView table, const QStringList& columns);
    // Lists the indexes of a permanent table (result columns "name", and "valid": false for an
    // index whose build stopped before it was finished, which the server keeps but never reads).
    // One bound parameter: the table name as the system spells it. Reads only the catalogue: no
    // lock on the table, so it never waits for a workstation that is writing to it.
    virtual QString tableIndexesSql() const = 0;
    // Builds the index when it is missing on a table that other connections are using. On the
    // server without holding up their writes (CREATE INDEX CONCURRENTLY): it runs only outside a
    // transaction, waits for every transaction that holds the table and for the older snapshots
    // of the database, each wait bounded by the lock timeout, and when it fails it leaves the
    // index behind unfinished (not valid). On SQLite createIndexSql, which holds the write lock
    // while it builds.
    QString buildIndexSql(QStringView table, const QStringList& columns) const;
    // Drops an unfinished index that a stopped build left, without holding up other connections'
    // writes (on the server it runs outside a transaction and waits, as a build does, for the
    // transactions that hold the table).
    QString dropUnfinishedIndexSql(QStringView table, const QStringList& columns) const;
    // Takes the lock that lets one connection at a time build indexes (one row, column "taken":
    // whether it was free and is now held; it never waits), and gives it back. The lock lasts
    // until it is given back or the connection ends. Empty on SQLite, where a build holds the
    // write lock.
    virtual QString takeIndexBuildLockSql() const = 0;
    virtual QString releaseIndexBuildLockSql() const = 0;
    // Whether this connection may build and drop the indexes of a permanent table (one row,
    // column "may"; none when there is no such table; one bound parameter: the table name as
    // the system spells it). Reads only the catalogue. On the server: when the log-on has the
    // rights of the table's owner and may create in the table's schema. Empty on SQLite, which
    // has no rights of its own (Connection::mayBuildIndexes asks whether it may write).
    virtual QString mayBuildIndexSql() const = 0;
    // The complete create statement of `def` under the name `table` (its own name or a work
    // name; "#" names make a connection-local temporary table).
    QString createTableSql(const TableDef& def, QStringView table) const;
    // Statements that make a new, empty database ready for the system's tables (on the server:
    // the citext extension that case-insensitive text columns need). Empty when nothing is needed.
    virtual QStringList prepareDatabaseStatements() const = 0;
    // Lists the column names (result column "name") of a permanent table in column order; one
    // bound parameter: the table name as the system spells it.
    virtual QString tableColumnsSql() const = 0;
    // Describes a permanent table from the database's own catalogue (tables that no description
    // holds, such as print-queue tables): one row per column in column order, bound parameters
    // catalogueParams(table); catalogueColumn() reads a row back as the column the system's
    // create statement made (type, width, precision, identity, nullability). Nothing for a column
    // of a type the system never creates.
    virtual QString catalogueColumnsSql() const = 0;
    virtual QVariantList catalogueParams(QStringView table) const = 0;
    virtual std::optional<ColumnDef> catalogueColumn(const QVariantList& row) const = 0;
    // Sets the next number of a table's identity column above its highest stored value, after
    // rows were inserted with given numbers (a restore). Bound parameters: identityParams().
    // Empty where the backend keeps track on its own.
    virtual QString identityResyncSql(QStringView table, QStringView column) const = 0;
    virtual QVariantList identityParams(QStringView table, QStringView column) const = 0;
    // The text form above of a column that does not hold text.
    virtual QString valueTextSql(QStringView column, ColumnType type) const = 0;
    // Whether each statement inside a transaction must run behind a savepoint so that its
    // failure leaves the transaction usable.
    virtual bool statementsNeedSavepoints() const = 0;

    // ---- Whole databases (the setup programs) ------------------------------------------------
    // Whether a database is a file of its own (SQLite) rather than a database on a server.
    virtual bool databaseIsFile() const = 0;
    // The server database that a connection opens to create, drop or look for other databases;
    // empty where a database is a file.
    virtual QString maintenanceDatabase() const = 0;
    // Create and drop a database; empty where a database is a file. Precondition: the name is
    // made of letters, digits and "_" only. The name is kept exactly as given (quoted), so that
    // a connection that names it finds it.
    virtual QString createDatabaseSql(QStringView name) const = 0;
    virtual QString dropDatabaseSql(QStringView name) const = 0;
    // One row when the database exists; one bound parameter: its name. Empty where a database is a file.
    virtual QString databaseExistsSql() const = 0;
    // The number of other sessions connected to a database (column "n"); one bound parameter:
    // its name. Empty where a database is a file.
    virtual QString otherSessionsSql() const = 0;
    // Run one by one on a connection opened with a short busy timeout: they succeed only when
    // no other connection has the database open, and keep it so until the connection closes.
    // Empty where the server itself refuses to drop a database that is in use.
    virtual QStringList exclusiveUseStatements() const = 0;

    // ---- Values computed inside a statement (the extract tables) -------------------------------
    // A bound value ("?") that takes the column's type where it stands in a select list (the
    // server types an untyped value as text there).
    virtual QString typedParamSql(const ColumnDef& column) const = 0;
    // A part of a date-time expression as a whole number (month, day, year), or as the text
    // yyyymm of its year and month (YearMonth, "201103"). NULL for a NULL date.
    enum class DatePart { Month, Day, Year, YearMonth };
    virtual QString datePartSql(QStringView expression, DatePart part) const = 0;
};

const Dialect& dialectFor(Backend b);

} // namespace hv::db
