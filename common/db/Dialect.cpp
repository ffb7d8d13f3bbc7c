/*
 * Turns backend-neutral table descriptions (TableDef, ColumnDef) and query needs into SQL text for
 * SQLite or PostgreSQL. Dialect's shared builders (insert, create table, rename, order terms) call
 * virtual hooks that SqliteDialect and PostgresDialect supply, and dialectFor hands out one static
 * instance per backend. Identifiers are pasted into the statement text only after isSafeName
 * accepts them, while values always stay "?" parameters. Column lookup ignores case, and a name
 * missing from a description throws UnknownColumn.
 */
#include "Dialect.h"

namespace hv::db {

QString backendName(Backend b)
{
    // Any backend other than SQLite is named PostgreSQL.
    return b == Backend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::VarChar: return QStringLiteral("Varchar");
    case ColumnType::Char: return QStringLiteral("Char");
    case ColumnType::Int: return QStringLiteral("Int");
    case ColumnType::SmallInt: return QStringLiteral("Smallint");
    case ColumnType::TinyInt: return QStringLiteral("Tinyint");
    case ColumnType::BigInt: return QStringLiteral("Bigint");
    case ColumnType::Bit: return QStringLiteral("Bit");
    case ColumnType::Money: return QStringLiteral("Money");
    case ColumnType::Decimal: return QStringLiteral("Decimal");
    case ColumnType::DateTime: return QStringLiteral("Datetime");
    case ColumnType::Text: return QStringLiteral("Text");
    case ColumnType::NText: return QStringLiteral("Ntext");
    case ColumnType::Image: return QStringLiteral("Image");
    case ColumnType::Float: return QStringLiteral("Float");
    case ColumnType::Real: return QStringLiteral("Real");
    }
    // Reached only by a value outside the listed enumerators; gives the empty text.
    return {};
}

bool ColumnDef::isText() const
{
    // Only these four types are treated as text; patternTextSql relies on this to decide whether a
    // column needs conversion.
    return type == ColumnType::VarChar || type == ColumnType::Char || type == ColumnType::Text || type == ColumnType::NText;
}

bool ColumnDef::isInteger() const
{
    // Bit counts as an integer along with the four integer widths.
    return type == ColumnType::Int || type == ColumnType::SmallInt || type == ColumnType::TinyInt
        || type == ColumnType::BigInt || type == ColumnType::Bit;
}

// Linear search ignoring case: a column declared Amount is found as "AMOUNT". Gives -1 when
// absent.
int TableDef::columnIndex(QStringView column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (QStringView(columns[i].name).compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const ColumnDef* TableDef::column(QStringView column) const
{
    const int i = columnIndex(column);
    // The pointer refers into columns and stays valid only while that vector is unchanged.
    return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
}

QString TableDef::canonicalColumnName(QStringView column) const
{
    const ColumnDef* c = this->column(column);
    // Gives the spelling as declared: "AMOUNT" gives Amount, and an unknown name gives the empty
    // text.
    return c ? c->name : QString();
}

// An empty column means the table itself is unknown, and the message says so.
UnknownColumn::UnknownColumn(const QString& table, const QString& column)
    : std::logic_error((column.isEmpty() ? QStringLiteral("unknown table \"%1\"").arg(table)
                                         : QStringLiteral("unknown column \"%1\" of table \"%2\"").arg(column, table))
                           .toStdString()),
      table(table), column(column)
{
}

const ColumnDef& TableDef::requireColumn(QStringView column) const
{
    const ColumnDef* c = this->column(column);
    if (!c)
        throw UnknownColumn(name, column.toString());
    return *c;
}

bool TableDef::isKeyColumn(QStringView column) const
{
    // Key names are compared without case, like column lookup.
    for (const QString& k : key)
        if (QStringView(k).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const ColumnDef* TableDef::identityColumn() const
{
    // Gives the first identity column in declaration order, or null.
    for (const ColumnDef& c : columns)
        if (c.identity)
            return &c;
    return nullptr;
}

QStringList TableDef::columnNames() const
{
    QStringList names;
    names.reserve(static_cast<qsizetype>(columns.size()));
    for (const ColumnDef& c : columns)
        names << c.name;
    return names;
}

bool Dialect::isSafeName(QStringView name)
{
    // Allows 1 to 128 characters: letters, digits, '_' and '$', with '#' allowed only first.
    // "#work" passes, while "a#b" and "a b" fail.
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'$' || (c == u'#' && i == 0);
        if (!ok)
            return false;
    }
    return true;
}

QString Dialect::tableRef(QStringView table)
{
    // Checked only in debug builds; insertSql validates names itself before calling.
    Q_ASSERT(isSafeName(table));
    if (isTemporaryName(table))
        return u'"' + table.toString() + u'"';
    return table.toString();
}

QString Dialect::insertSql(const TableDef& table, const QStringList& columns)
{
    return insertSql(table, table.name, columns);
}

// def supplies the columns, while table names the target, which may differ from def.name when
// another table has the same layout. Columns are written in their declared spelling: {"qty",
// "price"} gives "INSERT INTO T (Qty, Price) VALUES (?, ?)".
QString Dialect::insertSql(const TableDef& def, QStringView table, const QStringList& columns)
{
    if (!isSafeName(table) || !isSafeName(def.name))
        throw UnknownColumn(table.toString(), QString());
    QStringList names;
    QStringList marks;
    names.reserve(columns.size());
    marks.reserve(columns.size());
    for (const QString& c : columns) {
        const QString& name = def.requireColumn(c).name;
        // A table described at run time (from a file) may describe a name no statement can carry.
        if (!isSafeName(name))
            throw UnknownColumn(def.name, name);
        names << name;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + tableRef(table) + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')';
}

QString Dialect::createTableHead(QStringView table) const
{
    return (isTemporaryName(table) ? QStringLiteral("CREATE TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE "))
        + tableRef(table);
}

QString Dialect::orderTerm(QStringView expression, bool descending) const
{
    // Spelled out so both backends order nulls the same way, as smallest: first when ascending,
    // last when descending.
    return expression.toString() + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
}

QString Dialect::patternTextSql(QStringView column, ColumnType type) const
{
    ColumnDef c;
    c.type = type;
    // Non-text columns are compared through their text form, so LIKE patterns can match numbers
    // and dates.
    return c.isText() ? column.toString() : valueTextSql(column, type);
}

QString Dialect::renameTableSql(QStringView from, QStringView to) const
{
    return QStringLiteral("ALTER TABLE ") + tableRef(from) + QStringLiteral(" RENAME TO ") + tableRef(to);
}

QStringList Dialect::renameTableStatements(QStringView from, QStringView to) const
{
    // One statement by default; PostgreSQL adds a second to rename the key's index.
    return {renameTableSql(from, to)};
}

QString Dialect::primaryKeyName(QStringView table)
{
    // Table "T" gives "T_pkey"; the PostgreSQL rename relies on this naming.
    return table.toString() + QStringLiteral("_pkey");
}

QString Dialect::createTableSql(const TableDef& def, QStringView table) const
{
    QStringList parts;
    bool keyWritten = false;
    for (const ColumnDef& c : def.columns) {
        const bool key = def.isKeyColumn(c.name);
        parts << columnSql(c, key, table);
        // SQLite numbers rows only through a key written with its column.
        if (c.identity && key && def.key.size() == 1 && backend() == Backend::SQLite)
            keyWritten = true;
    }
    if (!def.key.isEmpty() && !keyWritten)
        parts << QStringLiteral("CONSTRAINT ") + tableRef(primaryKeyName(table)) + QStringLiteral(" PRIMARY KEY (")
                + def.key.join(QStringLiteral(", ")) + u')';
    return createTableHead(table) + QStringLiteral(" (\n  ") + parts.join(QStringLiteral(",\n  ")) + QStringLiteral(")");
}

namespace {

// NOT NULL and DEFAULT as the description states them; key and identity columns are never null.
QString nullAndDefault(const ColumnDef& c, bool keyColumn)
{
    QString s;
    if (keyColumn || c.identity || !c.nullable)
        s += QStringLiteral(" NOT NULL");
    if (c.defaultValue)
        s += QStringLiteral(" DEFAULT %1").arg(*c.defaultValue);
    return s;
}

QString between(const QString& column, qint64 low, qint64 high)
{
    // between("Qty", 0, 255) gives " CHECK (Qty BETWEEN 0 AND 255)".
    return QStringLiteral(" CHECK (%1 BETWEEN %2 AND %3)").arg(column).arg(low).arg(high);
}

} // namespace

QString Dialect::createTableAsSql(QStringView table, QStringView selectSql) const
{
    return createTableHead(table) + QStringLiteral(" AS ") + selectSql.toString();
}

namespace {

class SqliteDialect final : public Dialect {
public:
    Backend backend() const override { return Backend::SQLite; }
    // IMMEDIATE takes the write lock when the transaction starts, so a later write in it cannot
    // fail for lack of the lock.
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // SQLite has no row locks; the immediate transaction already holds the database's write lock.
    QString lockRowsSql() const override { return {}; }
    QString userTablesSql() const override
    {
        // In LIKE, '_' matches any character, so it is escaped to exclude only names that
        // literally start with "sqlite_".
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    }
    // Checkpoints the write-ahead log and truncates its file.
    QString truncateLogSql() const override { return QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"); }
    // Dates are stored as canonical text; money and decimals as numbers, which SQLite writes
    // without trailing zeros.
    QString valueTextSql(QStringView column, ColumnType type) const override
    {
        if (type == ColumnType::DateTime)
            return QStringLiteral("strftime('%m/%d/%Y', %1)").arg(column);
        return QStringLiteral("CAST(%1 AS TEXT)").arg(column);
    }
    // SQLite's LIKE knows no escape character unless one is given.
    QString likeSql(QStringView text, bool negated) const override
    {
        return text.toString() + (negated ? QStringLiteral(" NOT LIKE ?") : QStringLiteral(" LIKE ?"));
    }
    QString textColumnSql(QStringView column, int width) const override
    {
        // NOCASE makes comparisons ignore case. The CHECK enforces the width, which the declared
        // VARCHAR size alone does not.
        return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE CHECK (length(%1) <= %2)").arg(column).arg(width);
    }
    // The empty answers below mean "not applicable" on a file database.
    bool statementsNeedSavepoints() const override { return false; }
    bool databaseIsFile() const override { return true; }
    QString maintenanceDatabase() const override { return {}; }
    QString createDatabaseSql(QStringView) const override { return {}; }
    QString dropDatabaseSql(QStringView) const override { return {}; }
    QString databaseExistsSql() const override { return {}; }
    QString otherSessionsSql() const override { return {}; }
    QStringList exclusiveUseStatements() const override
    {
        // Set before the first access, exclusive locking keeps the file locked from the first
        // read on; with WAL, every other open connection holds a lock that makes this fail.
        return {QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"), QStringLiteral("BEGIN EXCLUSIVE"),
                QStringLiteral("SELECT count(*) FROM sqlite_master")};
    }

    QString columnTypeSql(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColumnType::VarChar: return QStringLiteral("VARCHAR(%1)").arg(c.size);
        // Numeric width and scale are passed through from size and scale.
        case ColumnType::Char: return QStringLiteral("CHAR(%1)").arg(c.size);
        // A column declared exactly "INTEGER" that is the whole key becomes the row id, which
        // numbers a missing value instead of refusing it: only identity columns are declared so.
        case ColumnType::Int:
        case ColumnType::SmallInt:
        case ColumnType::TinyInt: return c.identity ? QStringLiteral("INTEGER") : QStringLiteral("INT");
        case ColumnType::Bit: return QStringLiteral("INTEGER");
        case ColumnType::BigInt: return c.identity ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT");
        case ColumnType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColumnType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(c.size).arg(c.scale);
        case ColumnType::DateTime: return QStringLiteral("TEXT");
        case ColumnType::Text:
        case ColumnType::NText: return QStringLiteral("TEXT");
        case ColumnType::Image: return QStringLiteral("BLOB");
        case ColumnType::Float:
        case ColumnType::Real: return QStringLiteral("REAL");
        }
        return {};
    }

    QString columnSql(const ColumnDef& c, bool keyColumn, QStringView table) const override
    {
        const QString& n = c.name;
        // Only an identity column that is also a key becomes the row id; an identity column
        // outside the key falls through to the switch.
        if (c.identity && keyColumn)
            // The row id itself: numbered 1, 2, 3, never reused.
            return n + QStringLiteral(" INTEGER NOT NULL CONSTRAINT ") + tableRef(primaryKeyName(table))
                + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
        QString s;
        switch (c.type) {
        case ColumnType::VarChar: s = textColumnSql(n, c.size); break;
        case ColumnType::Char:
            s = QStringLiteral("%1 CHAR(%2) COLLATE NOCASE CHECK (length(%1) <= %2)").arg(n).arg(c.size);
            break;
        case ColumnType::Text:
        case ColumnType::NText: s = n + QStringLiteral(" TEXT COLLATE NOCASE"); break;
        // Checks stand in for the value ranges the declared type does not enforce.
        case ColumnType::Int: s = n + u' ' + columnTypeSql(c) + between(n, -2147483648LL, 2147483647LL); break;
        case ColumnType::SmallInt: s = n + u' ' + columnTypeSql(c) + between(n, -32768, 32767); break;
        case ColumnType::TinyInt: s = n + u' ' + columnTypeSql(c) + between(n, 0, 255); break;
        case ColumnType::Bit: s = n + u' ' + columnTypeSql(c) + QStringLiteral(" CHECK (%1 IN (0, 1))").arg(n); break;
        // Numeric affinity keeps text that is no number as text: refused, as the server refuses
        // it, and so is a number with more whole digits than the column holds.
        case ColumnType::Money: s = n + u' ' + columnTypeSql(c) + numberCheck(n, 15); break;
        // Decimal(10,2) leaves 8 whole digits, so values must stay below 1e8 in size.
        case ColumnType::Decimal: s = n + u' ' + columnTypeSql(c) + numberCheck(n, c.size - c.scale); break;
        // Only the canonical text of a real date and time: SQLite normalises a date through a
        // modifier, so a day or hour out of range comes back different and is refused.
        case ColumnType::DateTime:
            s = n + u' ' + columnTypeSql(c)
                + QStringLiteral(" CHECK (%1 IS NULL OR strftime('%Y-%m-%d %H:%M:%f', %1, '+0 seconds') IS %1)").arg(n);
            break;
        default: s = n + u' ' + columnTypeSql(c); break;
        }
        return s + nullAndDefault(c, keyColumn);
    }

    static QString numberCheck(const QString& column, int wholeDigits)
    {
        // typeof refuses text left unconverted. With 15 whole digits, values must be below 1e15 in
        // absolute value.
        return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null') AND abs(%1) < 1e%2)")
            .arg(column)
            .arg(wholeDigits);
    }

    QStringList prepareDatabaseStatements() const override { return {}; }
    QString tableColumnsSql() const override
    {
        // The table name is bound; rows come in declaration order.
        return QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    }
    // AUTOINCREMENT keeps its counter at the highest number ever stored.
    QString identityResyncSql(QStringView, QStringView) const override { return {}; }
    QVariantList identityParams(QStringView, QStringView) const override { return {}; }

    // Values are bound as the column stores them (date-times as their canonical text).
    QString typedParamSql(const ColumnDef&) const override { return QStringLiteral("?"); }
    QString datePartSql(QStringView e, DatePart part) const override
    {
        switch (part) {
        case DatePart::Month: return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(e);
        case DatePart::Day: return QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(e);
        case DatePart::Year: return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(e);
        // The year goes through an integer, dropping leading zeros: year 987, month 3 gives
        // "98703".
        case DatePart::YearMonth: return QStringLiteral("(CAST(CAST(strftime('%Y', %1) AS INTEGER) AS TEXT) || strftime('%m', %1))").arg(e);
        }
        return {};
    }
};

class PostgresDialect final : public Dialect {
public:
    Backend backend() const override { return Backend::PostgreSQL; }
    // Dates read as MM/DD/YYYY, like SQLite's strftime form.
    QString valueTextSql(QStringView column, ColumnType type) const override
    {
        switch (type) {
        case ColumnType::DateTime: return QStringLiteral("to_char(%1, 'MM/DD/YYYY')").arg(column);
        case ColumnType::Money:
        // trim_scale drops trailing fractional zeros, so 12.5000 reads "12.5", matching SQLite's
        // number text.
        case ColumnType::Decimal: return QStringLiteral("CAST(trim_scale(%1) AS TEXT)").arg(column);
        default: return QStringLiteral("CAST(%1 AS TEXT)").arg(column);
        }
    }
    // The server's LIKE takes the backslash as its escape character unless told otherwise.
    QString likeSql(QStringView text, bool negated) const override
    {
        return text.toString() + (negated ? QStringLiteral(" NOT LIKE ? ESCAPE ''") : QStringLiteral(" LIKE ? ESCAPE ''"));
    }
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    // Appended to a SELECT to lock the rows it reads until the transaction ends.
    QString lockRowsSql() const override { return QStringLiteral(" FOR UPDATE"); }
    QString userTablesSql() const override
    {
        return QStringLiteral("SELECT tablename AS name FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY tablename");
    }
    QString truncateLogSql() const override { return {}; }
    QString textColumnSql(QStringView column, int width) const override
    {
        // CITEXT compares without case but has no width, hence the CHECK.
        return QStringLiteral("%1 CITEXT CHECK (char_length(%1) <= %2)").arg(column).arg(width);
    }
    // A failed statement aborts the whole PostgreSQL transaction; a savepoint lets just that
    // statement be rolled back.
    bool statementsNeedSavepoints() const override { return true; }
    bool databaseIsFile() const override { return false; }
    QString maintenanceDatabase() const override { return QStringLiteral("postgres"); }
    QString createDatabaseSql(QStringView name) const override
    {
        // Quoting keeps the name's case as given.
        return QStringLiteral("CREATE DATABASE \"%1\"").arg(name);
    }
    // Without FORCE: the server refuses while other sessions are connected.
    QString dropDatabaseSql(QStringView name) const override
    {
        return QStringLiteral("DROP DATABASE \"%1\"").arg(name);
    }
    QString databaseExistsSql() const override
    {
        return QStringLiteral("SELECT datname FROM pg_catalog.pg_database WHERE datname = ?");
    }
    QString otherSessionsSql() const override
    {
        // Counts sessions on the named database other than this one.
        return QStringLiteral("SELECT count(*) AS n FROM pg_catalog.pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()");
    }
    QStringList exclusiveUseStatements() const override { return {}; }

    QString columnTypeSql(const ColumnDef& c) const override
    {
        switch (c.type) {
        case ColumnType::VarChar:
        case ColumnType::Char:
        case ColumnType::Text:
        case ColumnType::NText: return QStringLiteral("CITEXT");
        case ColumnType::Int: return QStringLiteral("INTEGER");
        case ColumnType::SmallInt:
        case ColumnType::TinyInt:
        // Bit and TinyInt share SMALLINT; columnSql adds their range checks.
        case ColumnType::Bit: return QStringLiteral("SMALLINT");
        case ColumnType::BigInt: return QStringLiteral("BIGINT");
        case ColumnType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColumnType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(c.size).arg(c.scale);
        // Keeps milliseconds, matching the "%f" seconds of the SQLite check.
        case ColumnType::DateTime: return QStringLiteral("TIMESTAMP(3)");
        case ColumnType::Image: return QStringLiteral("BYTEA");
        case ColumnType::Float: return QStringLiteral("DOUBLE PRECISION");
        case ColumnType::Real: return QStringLiteral("REAL");
        }
        return {};
    }

    QString columnSql(const ColumnDef& c, bool keyColumn, QStringView) const override
    {
        const QString& n = c.name;
        // Any identity column gets GENERATED, key or not. The key constraint comes from
        // createTableSql at table level.
        if (c.identity)
            // BY DEFAULT: a restore may store the numbers it read.
            return n + u' ' + columnTypeSql(c) + QStringLiteral(" NOT NULL GENERATED BY DEFAULT AS IDENTITY");
        QString s;
        switch (c.type) {
        case ColumnType::VarChar:
        case ColumnType::Char: s = textColumnSql(n, c.size); break;
        case ColumnType::TinyInt: s = n + u' ' + columnTypeSql(c) + between(n, 0, 255); break;
        case ColumnType::Bit: s = n + u' ' + columnTypeSql(c) + QStringLiteral(" CHECK (%1 IN (0, 1))").arg(n); break;
        // INTEGER, SMALLINT and BIGINT enforce their own ranges, while Text and NText are plain
        // CITEXT with no width.
        default: s = n + u' ' + columnTypeSql(c); break;
        }
        return s + nullAndDefault(c, keyColumn);
    }

    QStringList renameTableStatements(QStringView from, QStringView to) const override
    {
        // Index names share one name space per schema: the key's index follows the table.
        return {renameTableSql(from, to),
                QStringLiteral("ALTER INDEX IF EXISTS ") + tableRef(primaryKeyName(from)) + QStringLiteral(" RENAME TO ")
                    + tableRef(primaryKeyName(to))};
    }

    QStringList prepareDatabaseStatements() const override
    {
        // Must run before any CITEXT column is created.
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")};
    }
    QString tableColumnsSql() const override
    {
        // Unquoted names are stored folded to lower case.
        return QStringLiteral("SELECT column_name AS name FROM information_schema.columns "
                              "WHERE table_schema = current_schema() AND table_name = lower(?) ORDER BY ordinal_position");
    }
    QString identityResyncSql(QStringView table, QStringView column) const override
    {
        // With false, the next generated number is max + 1: a maximum of 41 gives 42, and an empty
        // table gives 1.
        return QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
            .arg(column, tableRef(table));
    }
    QVariantList identityParams(QStringView table, QStringView column) const override
    {
        // The table as a name to parse (folded unless quoted); the column as it is stored.
        return {tableRef(table), column.toString().toLower()};
    }

    QString typedParamSql(const ColumnDef& column) const override
    {
        // Gives the bound value the column's type: Money gives "CAST(? AS NUMERIC(19,4))".
        return QStringLiteral("CAST(? AS %1)").arg(columnTypeSql(column));
    }
    QString datePartSql(QStringView e, DatePart part) const override
    {
        switch (part) {
        case DatePart::Month: return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(e);
        case DatePart::Day: return QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(e);
        case DatePart::Year: return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(e);
        // FM suppresses the year's leading zeros.
        case DatePart::YearMonth: return QStringLiteral("to_char(%1, 'FMYYYYMM')").arg(e);
        }
        return {};
    }
};

} // namespace

const Dialect& dialectFor(Backend b)
{
    // Built on first call and kept for the program's life; C++ makes this first construction
    // thread-safe.
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    // Any backend other than SQLite gets the PostgreSQL dialect.
    return b == Backend::SQLite ? static_cast<const Dialect&>(sqlite) : postgres;
}

} // namespace hv::db
