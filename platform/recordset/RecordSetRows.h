#pragma once
// Record sets from query results of the database layer.
//
// The other way needs no helper: the values of a record set bind as they are
// (hv::db::Connection binds hv::Money, QDateTime, bool, QByteArray and NULL correctly).
#include "RecordSet.h"
#include "db/Dialect.h"
#include "db/Rows.h"

namespace hv::recordset {

// The rows of a query result as a record set of these fields. Each field takes the result column
// of its name (compared without regard to case); the raw values of the backend become the
// field's typed values through typedValue() (SQLite's date text, money as double or text, bits as
// integers, PostgreSQL's numeric text). Nothing, with the reason in `error`, when a field has no
// column in the result or a value does not fit its field.
// The field that keeps the values of a described table column (its name, type, width, precision,
// nullability and identity).
Field fieldOf(const hv::db::ColumnDef& column);

std::optional<RecordSet> fromRows(const hv::db::Rows& rows, const QList<Field>& fields, QString* error = nullptr);

} // namespace hv::recordset
