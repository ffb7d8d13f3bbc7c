#include "RecordSetRows.h"

namespace hv::recordset {

std::optional<RecordSet> fromRows(const hv::db::Rows& rows, const QList<Field>& fields, QString* error)
{
    QList<int> columns;
    columns.reserve(fields.size());
    for (const Field& f : fields) {
        const int c = rows.columnIndex(f.name);
        if (c < 0) {
            if (error)
                *error = QStringLiteral("The query result has no column \"%1\".").arg(f.name);
            return std::nullopt;
        }
        columns.append(c);
    }
    RecordSet result;
    result.fields = fields;
    result.rows.reserve(static_cast<size_t>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList& raw = rows.raw(r);
        QVariantList values;
        values.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QString why;
            auto v = typedValue(fields[i], raw.value(columns[i]), &why);
            if (!v) {
                if (error)
                    *error = QStringLiteral("Row %1, column \"%2\": %3.").arg(r + 1).arg(fields[i].name, why);
                return std::nullopt;
            }
            values.append(std::move(*v));
        }
        result.rows.push_back(std::move(values));
    }
    if (error)
        error->clear();
    return result;
}

} // namespace hv::recordset
