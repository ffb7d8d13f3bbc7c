#pragma once
// The rows of described tables compared between two databases of one backend: a benchmark's
// floor must leave exactly the rows that the code it measures leaves.
#include "TableDefs.h"
#include "db/Connection.h"

#include <cstdio>
#include <cstdlib>

namespace hvbench {

// Stops the program, naming the table and the first row that differs, unless each table holds
// the same rows, value for value, in both databases.
inline void requireSameRows(hv::db::Connection& a, hv::db::Connection& b, const QStringList& tables)
{
    for (const QString& table : tables) {
        const hv::db::TableDef& def = hv::schema::requireTable(table);
        const QStringList order = def.key.isEmpty() ? def.columnNames() : def.key;
        const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                .arg(hv::db::Dialect::tableRef(def.name), order.join(QStringLiteral(", ")));
        const auto left = a.query(sql), right = b.query(sql);
        if (!left || !right) {
            std::fprintf(stderr, "compare %s: %s%s\n", qPrintable(table), qPrintable(a.lastError()), qPrintable(b.lastError()));
            std::exit(1);
        }
        for (int i = 0; i < std::max(left->size(), right->size()); ++i) {
            if (i < left->size() && i < right->size() && left->raw(i) == right->raw(i))
                continue;
            const auto shown = [&](const hv::db::Rows& rows) {
                if (i >= rows.size())
                    return QStringLiteral("(none)");
                QStringList values;
                for (const QVariant& v : rows.raw(i))
                    values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                return values.join(QStringLiteral(", "));
            };
            std::fprintf(stderr, "%s differs at row %d:\n  measured: %s\n  floor:    %s\n", qPrintable(table), i + 1,
                         qPrintable(shown(*left)), qPrintable(shown(*right)));
            std::exit(1);
        }
    }
}

} // namespace hvbench
