/*
 * Loads what the query view shows of an extract table. The columns come from ExportColumns, then
 * one SELECT reads every row. It sorts by the requested column, or else by RCtr or the first
 * column, with RCtr breaking ties.
 */
#include "QueryViewData.h"

namespace hv::reports {

ResultOf<QueryViewData> LoadQueryView(db::Connection& conn, const ExportSource& source, const QString& sortColumn)
{
    auto columns = ExportColumns(conn, source);
    if (!columns.ok)
        return ResultOf<QueryViewData>::failure(columns.message, columns.detail);
    QueryViewData data;
    data.columns = columns.value;
    // Only a column the table holds is written into the statement, as the database returns it.
    const ExportColumn* rctr = nullptr;
    const ExportColumn* sort = nullptr;
    for (const ExportColumn& c : data.columns) {
        if (c.returnedName.compare(QStringLiteral("RCtr"), Qt::CaseInsensitive) == 0)
            rctr = &c;
        // The request is matched to the shown name. The statement uses the returned name, and only
        // if isSafeName accepts it.
        if (c.name.compare(sortColumn, Qt::CaseInsensitive) == 0 && db::Dialect::isSafeName(c.returnedName))
            sort = &c;
    }
    if (!sort)
        sort = rctr ? rctr : &data.columns.first();
    QString order = conn.dialect().orderTerm(sort->returnedName);
    if (rctr && sort != rctr)
        order += QStringLiteral(", ") + rctr->returnedName;
    auto rows = conn.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(db::Dialect::tableRef(source.table), order));
    if (!rows)
        return ResultOf<QueryViewData>::failure(CannotReadTable(source.table), conn.lastError());
    data.rows = std::move(*rows);
    data.sortColumn = sort->name;
    return ResultOf<QueryViewData>::success(std::move(data));
}

} // namespace hv::reports
