#pragma once
// Extract tables of the tests: column descriptions and a table as a query run makes it (RCtr,
// then the result columns under their aliases).
#include "db/Dialect.h"

namespace hvtest {

inline hv::db::ColumnDef columnDef(const char* name, hv::db::ColumnType type, int size = 0, int scale = 0)
{
    hv::db::ColumnDef c;
    c.name = QString::fromUtf8(name);
    c.type = type;
    c.size = size;
    c.scale = scale;
    return c;
}

// The table `name`: RCtr (identity, key), then `columns`.
inline hv::db::TableDef extractTableDef(const QString& name, std::vector<hv::db::ColumnDef> columns)
{
    hv::db::TableDef d;
    d.name = name;
    hv::db::ColumnDef rctr = columnDef("RCtr", hv::db::ColumnType::Int);
    rctr.identity = true;
    rctr.nullable = false;
    d.columns = {rctr};
    d.columns.insert(d.columns.end(), columns.begin(), columns.end());
    d.key = {QStringLiteral("RCtr")};
    return d;
}

} // namespace hvtest
