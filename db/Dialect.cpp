#include "Dialect.h"

#include <QLocale>
#include <QTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace hv::db {

QString backendName(Backend b)
{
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
    return {};
}

bool ColumnDef::isText() const
{
    return type == ColumnType::VarChar || type == ColumnType::Char || type == ColumnType::Text || type == ColumnType::NText;
}

bool ColumnDef::isInteger() const
{
    return type == ColumnType::Int || type == ColumnType::SmallInt || type == ColumnType::TinyInt
        || type == ColumnType::BigInt || type == ColumnType::Bit;
}

int TableDef::columnIndex(QStringView column) const
{
    // Folding case never changes a name's length: names of another length are passed over
    // without comparing them, which spares most comparisons in a wide table.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.size() == column.size() && QStringView(columns[i].name).compare(column, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

const ColumnDef* TableDef::column(QStringView column) const
{
    const int i = columnIndex(column);
    return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
}

QString TableDef::canonicalColumnName(QStringView column) const
{
    const ColumnDef* c = this->column(column);
    return c ? c->name : QString();
}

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
    for (const QString& k : key)
        if (QStringView(k).compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const ColumnDef* TableDef::identityColumn() const
{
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
    Q_ASSERT(isSafeName(table));
    if (isTemporaryName(table))
        return u'"' + table.toString() + u'"';
    return table.toString();
}

QString Dialect::insertSql(const TableDef& table, const QStringList& columns)
{
    return insertSql(table, table.name, columns);
}

namespace {

// The description's spelling of every column; throws UnknownColumn for a name it lacks, for a
// name no statement can carry and for a table name that is not safe.
QStringList checkedColumns(const TableDef& def, QStringView table, const QStringList& columns)
{
    if (!Dialect::isSafeName(table) || !Dialect::isSafeName(def.name))
        throw UnknownColumn(table.toString(), QString());
    QStringList names;
    names.reserve(columns.size());
    for (const QString& c : columns) {
        const QString& name = def.requireColumn(c).name;
        // A table described at run time (from a file) may describe a name no statement can carry.
        if (!Dialect::isSafeName(name))
            throw UnknownColumn(def.name, name);
        names << name;
    }
    return names;
}

} // namespace

QString Dialect::insertSql(const TableDef& def, QStringView table, const QStringList& columns)
{
    const QStringList names = checkedColumns(def, table, columns);
    QStringList marks;
    marks.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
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
    return expression.toString() + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
}

QString Dialect::besideOrderSql(QStringView column) const
{
    return backend() == Backend::SQLite ? column.toString() + QStringLiteral(" + 0") : column.toString();
}

QString Dialect::patternTextSql(QStringView column, ColumnType type) const
{
    ColumnDef c;
    c.type = type;
    return c.isText() ? column.toString() : valueTextSql(column, type);
}

QString Dialect::renameTableSql(QStringView from, QStringView to) const
{
    return QStringLiteral("ALTER TABLE ") + tableRef(from) + QStringLiteral(" RENAME TO ") + tableRef(to);
}

QStringList Dialect::renameTableStatements(QStringView from, QStringView to) const
{
    return {renameTableSql(from, to)};
}

QString Dialect::primaryKeyName(QStringView table)
{
    return table.toString() + QStringLiteral("_pkey");
}

QString Dialect::indexName(QStringView table, const QStringList& columns)
{
    return table.toString() + u'_' + columns.value(0) + QStringLiteral("_idx");
}

namespace {

// "CREATE INDEX <how> IF NOT EXISTS <name> ON <table> (<columns>)", ascending with NULLs first.
QString indexSql(const Dialect& d, const QString& how, QStringView table, const QStringList& columns)
{
    // SQLite keeps NULLs first in an ascending index and takes no NULLS clause there; the server's
    // ascending index puts them last unless told.
    QStringList terms;
    for (const QString& c : columns)
        terms << (d.backend() == Backend::SQLite ? c : c + QStringLiteral(" NULLS FIRST"));
    return QStringLiteral("CREATE INDEX ") + how + QStringLiteral("IF NOT EXISTS ") + Dialect::tableRef(Dialect::indexName(table, columns))
        + QStringLiteral(" ON ") + Dialect::tableRef(table) + QStringLiteral(" (") + terms.join(QStringLiteral(", ")) + u')';
}

// The server's way of building and dropping an index while others write to its table.
QString concurrently(const Dialect& d)
{
    return d.backend() == Backend::PostgreSQL ? QStringLiteral("CONCURRENTLY ") : QString();
}

} // namespace

QString Dialect::createIndexSql(QStringView table, const QStringList& columns) const
{
    return indexSql(*this, QString(), table, columns);
}

QString Dialect::buildIndexSql(QStringView table, const QStringList& columns) const
{
    return indexSql(*this, concurrently(*this), table, columns);
}

QString Dialect::dropIndexSql(QStringView table, const QStringList& columns)
{
    return QStringLiteral("DROP INDEX IF EXISTS ") + tableRef(indexName(table, columns));
}

QString Dialect::dropUnfinishedIndexSql(QStringView table, const QStringList& columns) const
{
    return QStringLiteral("DROP INDEX ") + concurrently(*this) + QStringLiteral("IF EXISTS ") + tableRef(indexName(table, columns));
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
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // Deferred: no write lock. The first read fixes the snapshot (WAL keeps it for this reader).
    // The pages are read into SQLite's bounded page cache rather than through the memory map
    // (which can change only outside a transaction).
    QStringList readSnapshotStatements() const override
    {
        return {QStringLiteral("PRAGMA mmap_size=0"), QStringLiteral("BEGIN DEFERRED"), QStringLiteral("SELECT count(*) FROM sqlite_master")};
    }
    QStringList afterReadSnapshotStatements() const override { return {QStringLiteral("PRAGMA mmap_size=%1").arg(kSqliteMemoryMap)}; }
    QString lockRowsSql() const override { return {}; }
    QString userTablesSql() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    }
    // Under WAL a read of the schema never waits for a writer. SQLite has no unfinished index.
    QString tableIndexesSql() const override
    {
        return QStringLiteral("SELECT name, 1 AS valid FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE ORDER BY name");
    }
    QString takeIndexBuildLockSql() const override { return {}; }
    QString releaseIndexBuildLockSql() const override { return {}; }
    QString mayBuildIndexSql() const override { return {}; }
    // A few hundred row ids picked at random between the table's first and last (after
    // deletions some pick no row).
    QString sampleSql(QStringView table) const override
    {
        return QStringLiteral("(SELECT * FROM %1 WHERE rowid IN (WITH RECURSIVE HvPick(n) AS (SELECT 1 UNION ALL "
                              "SELECT n + 1 FROM HvPick WHERE n < 256) SELECT (SELECT min(rowid) FROM %1) + "
                              "abs(random() % ((SELECT max(rowid) FROM %1) - (SELECT min(rowid) FROM %1) + 1)) FROM HvPick)) AS %1")
            .arg(tableRef(table));
    }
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
    // A correlated list sub-select of IN is run again for each outer row and feeds the look-ups
    // of the joined table's rows by their key (CROSS JOIN keeps the join order).
    LimitedJoin limitedJoinSql(QStringView table, QStringView key, QStringView select) const override
    {
        return {QStringLiteral(" CROSS JOIN ") + table.toString(), QStringLiteral("%1.%2 IN (%3)").arg(table, key, select)};
    }
    QString textColumnSql(QStringView column, int width) const override
    {
        return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE CHECK (length(%1) <= %2)").arg(column).arg(width);
    }
    bool statementsNeedSavepoints() const override { return false; }
    QString bulkInsertSql(const TableDef&, QStringView, const QStringList&) const override { return {}; }
    QString bulkInsertValue(const TableDef&, const QStringList&, const std::vector<QVariantList>&,
                            QVariant (*)(const QVariant&, Backend)) const override
    {
        return {};
    }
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
        case ColumnType::Int: s = n + u' ' + columnTypeSql(c) + between(n, -2147483648LL, 2147483647LL); break;
        case ColumnType::SmallInt: s = n + u' ' + columnTypeSql(c) + between(n, -32768, 32767); break;
        case ColumnType::TinyInt: s = n + u' ' + columnTypeSql(c) + between(n, 0, 255); break;
        case ColumnType::Bit: s = n + u' ' + columnTypeSql(c) + QStringLiteral(" CHECK (%1 IN (0, 1))").arg(n); break;
        // Numeric affinity keeps text that is no number as text: refused, as the server refuses
        // it, and so is a number with more whole digits than the column holds.
        case ColumnType::Money: s = n + u' ' + columnTypeSql(c) + numberCheck(n, 15); break;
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
        return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'real', 'null') AND abs(%1) < 1e%2)")
            .arg(column)
            .arg(wholeDigits);
    }

    QStringList prepareDatabaseStatements() const override { return {}; }
    QString tableColumnsSql() const override
    {
        return QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    }
    // AUTOINCREMENT keeps its counter at the highest number ever stored.
    QString identityResyncSql(QStringView, QStringView) const override { return {}; }
    QVariantList identityParams(QStringView, QStringView) const override { return {}; }

    // The declared type, NOT NULL, key position and the table's create statement, whose CHECKs
    // tell bits, small integers and date-times from the other columns of the same storage type.
    QString catalogueColumnsSql() const override
    {
        return QStringLiteral("SELECT p.name, p.type, p.\"notnull\", p.pk, m.sql FROM pragma_table_info(?) p "
                              "JOIN sqlite_master m ON m.type = 'table' AND m.name = ? COLLATE NOCASE ORDER BY p.cid");
    }
    QVariantList catalogueParams(QStringView table) const override { return {table.toString(), table.toString()}; }
    std::optional<ColumnDef> catalogueColumn(const QVariantList& row) const override
    {
        ColumnDef c;
        c.name = row.value(0).toString();
        const QString type = row.value(1).toString().toUpper().remove(u' ');
        c.nullable = row.value(2).toInt() == 0 && row.value(3).toInt() == 0;
        const QString ddl = row.value(4).toString();
        auto has = [&](const QString& text) { return ddl.contains(text, Qt::CaseInsensitive); };
        static const QRegularExpression sized(QStringLiteral("^(VARCHAR|CHAR|NUMERIC)\\((\\d+)(?:,(\\d+))?\\)$"));
        const auto m = sized.match(type);
        if (m.hasMatch()) {
            const QString kind = m.captured(1);
            c.size = m.captured(2).toInt();
            c.scale = m.captured(3).toInt();
            if (kind == u"VARCHAR")
                c.type = ColumnType::VarChar;
            else if (kind == u"CHAR")
                c.type = ColumnType::Char;
            else if (c.size == 19 && c.scale == 4)
                c.type = ColumnType::Money, c.size = 0, c.scale = 0;
            else
                c.type = ColumnType::Decimal;
        } else if (type == u"INTEGER" || type == u"INT") {
            c.type = ColumnType::Int;
            if (has(QStringLiteral("CHECK (%1 IN (0, 1))").arg(c.name)))
                c.type = ColumnType::Bit;
            else if (has(QStringLiteral("CHECK (%1 BETWEEN 0 AND 255)").arg(c.name)))
                c.type = ColumnType::TinyInt;
            else if (has(QStringLiteral("CHECK (%1 BETWEEN -32768 AND 32767)").arg(c.name)))
                c.type = ColumnType::SmallInt;
            else if (type == u"INTEGER" && row.value(3).toInt() > 0 && has(QStringLiteral("AUTOINCREMENT")))
                c.identity = true, c.nullable = false;
        } else if (type == u"BIGINT") {
            c.type = ColumnType::BigInt;
        } else if (type == u"TEXT") {
            c.type = has(QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', %1,").arg(c.name)) ? ColumnType::DateTime : ColumnType::NText;
        } else if (type == u"BLOB") {
            c.type = ColumnType::Image;
        } else if (type == u"REAL" || type == u"FLOAT" || type == u"DOUBLE") {
            c.type = ColumnType::Float;
        } else {
            return std::nullopt;
        }
        return c;
    }
    // Values are bound as the column stores them (date-times as their canonical text).
    QString typedParamSql(const ColumnDef&) const override { return QStringLiteral("?"); }
    QString datePartSql(QStringView e, DatePart part) const override
    {
        switch (part) {
        // Every stored date is the canonical text "YYYY-MM-DD HH:MM:SS.SSS" (its column's CHECK),
        // so the parts are read at their places instead of parsing the date.
        case DatePart::Month: return QStringLiteral("CAST(SUBSTR(%1, 6, 2) AS INTEGER)").arg(e);
        case DatePart::Day: return QStringLiteral("CAST(SUBSTR(%1, 9, 2) AS INTEGER)").arg(e);
        case DatePart::Year: return QStringLiteral("CAST(SUBSTR(%1, 1, 4) AS INTEGER)").arg(e);
        case DatePart::YearMonth: return QStringLiteral("(CAST(CAST(SUBSTR(%1, 1, 4) AS INTEGER) AS TEXT) || SUBSTR(%1, 6, 2))").arg(e);
        }
        return {};
    }
};

class PostgresDialect final : public Dialect {
public:
    Backend backend() const override { return Backend::PostgreSQL; }
    QString valueTextSql(QStringView column, ColumnType type) const override
    {
        switch (type) {
        case ColumnType::DateTime: return QStringLiteral("to_char(%1, 'MM/DD/YYYY')").arg(column);
        case ColumnType::Money:
        case ColumnType::Decimal: return QStringLiteral("CAST(trim_scale(%1) AS TEXT)").arg(column);
        default: return QStringLiteral("CAST(%1 AS TEXT)").arg(column);
        }
    }
    // The server's LIKE takes the backslash as its escape character unless told otherwise.
    QString likeSql(QStringView text, bool negated) const override
    {
        return text.toString() + (negated ? QStringLiteral(" NOT LIKE ? ESCAPE ''") : QStringLiteral(" LIKE ? ESCAPE ''"));
    }
    // The server runs a correlated IN sub-select again for every row it checks; a lateral join
    // runs it once for each outer row.
    LimitedJoin limitedJoinSql(QStringView table, QStringView key, QStringView select) const override
    {
        return {QStringLiteral(" CROSS JOIN LATERAL (%3) AS HvPicked JOIN %1 ON %1.%2 = HvPicked.%2").arg(table, key, select), {}};
    }
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    QStringList readSnapshotStatements() const override
    {
        return {QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), QStringLiteral("SELECT 1")};
    }
    QStringList afterReadSnapshotStatements() const override { return {}; }
    QString lockRowsSql() const override { return QStringLiteral(" FOR UPDATE"); }
    QString userTablesSql() const override
    {
        return QStringLiteral("SELECT tablename AS name FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY tablename");
    }
    // to_regclass looks the name up without locking the table.
    QString tableIndexesSql() const override
    {
        return QStringLiteral("SELECT c.relname AS name, i.indisvalid AS valid FROM pg_catalog.pg_index i "
                              "JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = to_regclass(?) ORDER BY c.relname");
    }
    // A session advisory lock of the database under a number of our own; a workstation that
    // ends (or is killed) gives it back with its session.
    // The number is 0x48764964784275, "HvIdxBu".
    QString takeIndexBuildLockSql() const override { return QStringLiteral("SELECT pg_try_advisory_lock(20396255913460341) AS taken"); }
    QString releaseIndexBuildLockSql() const override { return QStringLiteral("SELECT pg_advisory_unlock(20396255913460341)"); }
    // Membership in the owner's role with its rights counts as owning (and a superuser has all).
    QString mayBuildIndexSql() const override
    {
        return QStringLiteral("SELECT pg_has_role(c.relowner, 'USAGE') AND has_schema_privilege(c.relnamespace, 'CREATE') AS may "
                              "FROM pg_catalog.pg_class c WHERE c.oid = to_regclass(?)");
    }
    QString sampleSql(QStringView table) const override { return table.toString() + QStringLiteral(" TABLESAMPLE SYSTEM (1)"); }
    QString truncateLogSql() const override { return {}; }
    QString textColumnSql(QStringView column, int width) const override
    {
        return QStringLiteral("%1 CITEXT CHECK (char_length(%1) <= %2)").arg(column).arg(width);
    }
    bool statementsNeedSavepoints() const override { return true; }
    // The JSON objects' keys are the columns as the server stores unquoted names (folded to lower
    // case); every column the row type has and the object lacks reads as NULL.
    QString bulkInsertSql(const TableDef& def, QStringView table, const QStringList& columns) const override
    {
        const QString names = checkedColumns(def, table, columns).join(QStringLiteral(", "));
        return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM unnest(CAST(? AS %1[]))").arg(tableRef(table), names);
    }
    QString bulkInsertValue(const TableDef& def, const QStringList& columns, const std::vector<QVariantList>& rows,
                            QVariant (*bindValue)(const QVariant&, Backend)) const override;
    bool databaseIsFile() const override { return false; }
    QString maintenanceDatabase() const override { return QStringLiteral("postgres"); }
    QString createDatabaseSql(QStringView name) const override
    {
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
        case ColumnType::Bit: return QStringLiteral("SMALLINT");
        case ColumnType::BigInt: return QStringLiteral("BIGINT");
        case ColumnType::Money: return QStringLiteral("NUMERIC(19,4)");
        case ColumnType::Decimal: return QStringLiteral("NUMERIC(%1,%2)").arg(c.size).arg(c.scale);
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
        if (c.identity)
            // BY DEFAULT: a restore may store the numbers it read.
            return n + u' ' + columnTypeSql(c) + QStringLiteral(" NOT NULL GENERATED BY DEFAULT AS IDENTITY");
        QString s;
        switch (c.type) {
        case ColumnType::VarChar:
        case ColumnType::Char: s = textColumnSql(n, c.size); break;
        case ColumnType::TinyInt: s = n + u' ' + columnTypeSql(c) + between(n, 0, 255); break;
        case ColumnType::Bit: s = n + u' ' + columnTypeSql(c) + QStringLiteral(" CHECK (%1 IN (0, 1))").arg(n); break;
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
        return QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)")
            .arg(column, tableRef(table));
    }
    QVariantList identityParams(QStringView table, QStringView column) const override
    {
        // The table as a name to parse (folded unless quoted); the column as it is stored.
        return {tableRef(table), column.toString().toLower()};
    }

    // Types, precision, nullability and identity from the information schema, with the table's
    // CHECKs, which hold the width of a text column and tell bits and 0-255 numbers apart.
    QString catalogueColumnsSql() const override
    {
        return QStringLiteral(
            "SELECT c.column_name, c.udt_name, c.is_nullable, c.is_identity, c.numeric_precision, c.numeric_scale, "
            "c.character_maximum_length, "
            "(SELECT string_agg(pg_get_constraintdef(k.oid), ' ') FROM pg_catalog.pg_constraint k "
            "WHERE k.conrelid = to_regclass(?) AND k.contype = 'c') "
            "FROM information_schema.columns c WHERE c.table_schema = current_schema() AND c.table_name = lower(?) "
            "ORDER BY c.ordinal_position");
    }
    QVariantList catalogueParams(QStringView table) const override { return {tableRef(table), table.toString()}; }
    std::optional<ColumnDef> catalogueColumn(const QVariantList& row) const override
    {
        ColumnDef c;
        c.name = row.value(0).toString();
        const QString type = row.value(1).toString().toLower();
        c.nullable = row.value(2).toString() == u"YES";
        c.identity = row.value(3).toString() == u"YES";
        const QString checks = row.value(7).toString();
        auto has = [&](const QString& pattern) {
            return QRegularExpression(pattern.arg(QRegularExpression::escape(c.name)), QRegularExpression::CaseInsensitiveOption)
                .match(checks)
                .hasMatch();
        };
        auto width = [&]() {
            const auto m = QRegularExpression(QStringLiteral("char_length\\(\\(?%1\\)?(?:::text)?\\) <= (\\d+)")
                                                  .arg(QRegularExpression::escape(c.name)),
                                              QRegularExpression::CaseInsensitiveOption)
                               .match(checks);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        if (type == u"citext" || type == u"text" || type == u"varchar" || type == u"bpchar") {
            c.size = type == u"varchar" || type == u"bpchar" ? row.value(6).toInt() : width();
            c.type = c.size > 0 ? (type == u"bpchar" ? ColumnType::Char : ColumnType::VarChar) : ColumnType::NText;
        } else if (type == u"int4") {
            c.type = ColumnType::Int;
        } else if (type == u"int2") {
            c.type = has(QStringLiteral("\\(%1 = ANY \\(ARRAY\\[0, 1\\]\\)\\)")) ? ColumnType::Bit
                : has(QStringLiteral("\\(%1 >= 0\\) AND \\(%1 <= 255\\)")) ? ColumnType::TinyInt
                                                                                  : ColumnType::SmallInt;
        } else if (type == u"int8") {
            c.type = ColumnType::BigInt;
        } else if (type == u"numeric") {
            const int precision = row.value(4).toInt(), scale = row.value(5).toInt();
            if (precision == 19 && scale == 4)
                c.type = ColumnType::Money;
            else
                c.type = ColumnType::Decimal, c.size = precision, c.scale = scale;
        } else if (type == u"timestamp") {
            c.type = ColumnType::DateTime;
        } else if (type == u"bytea") {
            c.type = ColumnType::Image;
        } else if (type == u"float8") {
            c.type = ColumnType::Float;
        } else if (type == u"float4") {
            c.type = ColumnType::Real;
        } else {
            return std::nullopt;
        }
        if (c.identity)
            c.nullable = false;
        return c;
    }
    QString typedParamSql(const ColumnDef& column) const override
    {
        return QStringLiteral("CAST(? AS %1)").arg(columnTypeSql(column));
    }
    QString datePartSql(QStringView e, DatePart part) const override
    {
        switch (part) {
        case DatePart::Month: return QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(e);
        case DatePart::Day: return QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(e);
        case DatePart::Year: return QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(e);
        case DatePart::YearMonth: return QStringLiteral("to_char(%1, 'FMYYYYMM')").arg(e);
        }
        return {};
    }
};

// Whether a bound value goes to the database as NULL: a null variant, and (as Qt's drivers bind
// them) a null text, byte array or time.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime*>(v.constData())->isNull();
    default: return false;
    }
}

// The text from which the column's type reads back the bound value: whole numbers in digits,
// floating point in its shortest exact digits (the non-finite ones as the server spells them),
// bytes as the server's hex text "\x..", everything else (texts, and the money and date texts of
// bound values) as it stands.
QString boundText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QString::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QByteArray: return QLatin1StringView("\\x") + QLatin1StringView(v.toByteArray().toHex());
    case QMetaType::QString: return *static_cast<const QString*>(v.constData());
    default: return v.toString();
    }
}

// One field of a row literal written as an element of an array literal: the field in double
// quotes with its quotes and backslashes escaped, and that escaped once more for the array.
void appendArrayField(QString& out, QStringView text)
{
    out += QLatin1StringView("\\\"");
    const auto plain = [](QChar c) { return c != u'"' && c != u'\\'; };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += text;
    } else {
        for (const QChar c : text) {
            if (!plain(c))
                out += QLatin1StringView("\\\\\\");   // the field's backslash and the array's
            out += c;
        }
    }
    out += QLatin1StringView("\\\"");
}

// The rows as one array literal of the table's row type: {"(f1,f2,...)","(...)"}, a field for
// every column of the description in its order, empty (NULL) where the column is not written or
// its value binds as NULL, every other value quoted, so that blanks and empty texts stay.
QString PostgresDialect::bulkInsertValue(const TableDef& def, const QStringList& columns, const std::vector<QVariantList>& rows,
                                         QVariant (*bindValue)(const QVariant&, Backend)) const
{
    // For every column of the description, the index of its value in a row, or -1.
    std::vector<qsizetype> source(def.columns.size(), -1);
    for (qsizetype i = 0; i < columns.size(); ++i)
        source[size_t(&def.requireColumn(columns.at(i)) - def.columns.data())] = i;
    QString out;
    out += u'{';
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += u',';
        out += QLatin1StringView("\"(");
        const QVariantList& row = rows[r];
        for (size_t c = 0; c < source.size(); ++c) {
            if (c > 0)
                out += u',';
            if (source[c] < 0)
                continue;
            const QVariant v = bindValue(row.value(source[c]), backend());
            if (!boundAsNull(v))
                appendArrayField(out, boundText(v));
        }
        out += QLatin1StringView(")\"");
    }
    out += u'}';
    return out;
}

} // namespace

const Dialect& dialectFor(Backend b)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return b == Backend::SQLite ? static_cast<const Dialect&>(sqlite) : postgres;
}

} // namespace hv::db
