#include "Dialect.h"

namespace hv::db {

QString backendName(Backend b)
{
    return b == Backend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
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

QString Dialect::createTableHead(QStringView table) const
{
    return (isTemporaryName(table) ? QStringLiteral("CREATE TEMPORARY TABLE ") : QStringLiteral("CREATE TABLE "))
        + tableRef(table);
}

QString Dialect::orderTerm(QStringView expression, bool descending) const
{
    return expression.toString() + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
}

QString Dialect::renameTableSql(QStringView from, QStringView to) const
{
    return QStringLiteral("ALTER TABLE ") + tableRef(from) + QStringLiteral(" RENAME TO ") + tableRef(to);
}

QString Dialect::createTableAsSql(QStringView table, QStringView selectSql) const
{
    return createTableHead(table) + QStringLiteral(" AS ") + selectSql.toString();
}

namespace {

class SqliteDialect final : public Dialect {
public:
    Backend backend() const override { return Backend::SQLite; }
    QString beginSql() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString userTablesSql() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    }
    QString truncateLogSql() const override { return QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"); }
    QString textColumnSql(QStringView column, int width) const override
    {
        return QStringLiteral("%1 VARCHAR(%2) COLLATE NOCASE CHECK (length(%1) <= %2)").arg(column).arg(width);
    }
    bool statementsNeedSavepoints() const override { return false; }
};

class PostgresDialect final : public Dialect {
public:
    Backend backend() const override { return Backend::PostgreSQL; }
    QString beginSql() const override { return QStringLiteral("BEGIN"); }
    QString userTablesSql() const override
    {
        return QStringLiteral("SELECT tablename AS name FROM pg_catalog.pg_tables WHERE schemaname = current_schema() ORDER BY tablename");
    }
    QString truncateLogSql() const override { return {}; }
    QString textColumnSql(QStringView column, int width) const override
    {
        return QStringLiteral("%1 CITEXT CHECK (char_length(%1) <= %2)").arg(column).arg(width);
    }
    bool statementsNeedSavepoints() const override { return true; }
};

} // namespace

const Dialect& dialectFor(Backend b)
{
    static const SqliteDialect sqlite;
    static const PostgresDialect postgres;
    return b == Backend::SQLite ? static_cast<const Dialect&>(sqlite) : postgres;
}

} // namespace hv::db
