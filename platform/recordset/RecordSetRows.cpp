/*
 * Turns described database columns into record-set fields, and query results into typed record
 * sets. fromRows first finds a result column for every requested field, and fails before any row
 * is read if one is missing. It then converts each raw value through typedValue() and stops at the
 * first value that does not fit. The reason goes to the optional error string, which is cleared on
 * success.
 */
#include "RecordSetRows.h"

namespace hv::recordset {

Field fieldOf(const hv::db::ColumnDef& c)
{
    Field f;
    f.name = c.name;
    f.nullable = c.nullable;
    f.autoIncrement = c.identity;
    // Only Text keeps a width and only Decimal keeps precision and scale; every other type leaves
    // those members at the Field defaults.
    switch (c.type) {
    case db::ColumnType::VarChar:
    case db::ColumnType::Char: f.type = FieldType::Text; f.size = c.size; break;
    case db::ColumnType::Text:
    case db::ColumnType::NText: f.type = FieldType::LongText; break;
    case db::ColumnType::Int: f.type = FieldType::Integer; break;
    case db::ColumnType::SmallInt: f.type = FieldType::SmallInt; break;
    case db::ColumnType::TinyInt: f.type = FieldType::TinyInt; break;
    case db::ColumnType::BigInt: f.type = FieldType::BigInt; break;
    case db::ColumnType::Bit: f.type = FieldType::Bit; break;
    case db::ColumnType::Money: f.type = FieldType::Money; break;
    case db::ColumnType::Decimal: f.type = FieldType::Decimal; f.precision = c.size; f.scale = c.scale; break;
    case db::ColumnType::DateTime: f.type = FieldType::DateTime; break;
    case db::ColumnType::Image: f.type = FieldType::LongBinary; break;
    case db::ColumnType::Float:
    case db::ColumnType::Real: f.type = FieldType::Float; break;
    }
    return f;
}

std::optional<RecordSet> fromRows(const hv::db::Rows& rows, const QList<Field>& fields, QString* error)
{
    QList<int> columns;
    columns.reserve(fields.size());
    for (const Field& f : fields) {
        // Indexes are found once here, so the row loop below only indexes raw values; a negative
        // index means no column has that name.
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
            // QList::value() returns an invalid QVariant for an index past the row's end instead
            // of failing.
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
    // The error is cleared only on success, so one string can be passed to several calls.
    if (error)
        error->clear();
    return result;
}

} // namespace hv::recordset
