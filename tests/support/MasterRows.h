#pragma once
// The one way the tests seed master rows (origins, consignees, carriers) and the rows beside them
// (the Defaults row, bills and predefined carrier information that name them): each row is its
// table and its values by column, every name resolved against the table descriptions (an unknown
// one throws hv::db::UnknownColumn), written with bound values by the checked insert statement.
// Link HvSchema.
#include "TableDefs.h"
#include "db/Connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace hvtest {

using ColumnValues = QList<QPair<QString, QVariant>>;

struct SeedRow {
    QString table;
    ColumnValues values;
};

// A row of `table` with these values.
inline SeedRow seedRow(const QString& table, ColumnValues values) { return {table, std::move(values)}; }

// A master row: its number first, then the other values.
inline SeedRow originRow(const QString& no, const ColumnValues& more = {})
{
    return {QStringLiteral("Origins"), ColumnValues{{QStringLiteral("OrNo"), no}} + more};
}
inline SeedRow consigneeRow(const QString& no, const ColumnValues& more = {})
{
    return {QStringLiteral("Cons"), ColumnValues{{QStringLiteral("CoNo"), no}} + more};
}
inline SeedRow carrierRow(const QString& no, const ColumnValues& more = {})
{
    return {QStringLiteral("Carriers"), ColumnValues{{QStringLiteral("CaNo"), no}} + more};
}
inline SeedRow defaultsRow(const ColumnValues& values) { return {QStringLiteral("Defaults"), values}; }

// Inserts the rows in order. False, with the failing statement and the database's text in
// `error`, when one cannot be stored.
inline bool insertRows(hv::db::Connection& c, const QList<SeedRow>& rows, QString* error = nullptr)
{
    for (const SeedRow& r : rows) {
        QStringList columns;
        QVariantList params;
        for (const auto& [column, value] : r.values) {
            columns << column;
            params << value;
        }
        const QString sql = hv::db::Dialect::insertSql(hv::schema::requireTable(r.table), columns);
        if (!c.exec(sql, params)) {
            if (error)
                *error = sql + QStringLiteral(": ") + c.lastError();
            return false;
        }
    }
    return true;
}

} // namespace hvtest
