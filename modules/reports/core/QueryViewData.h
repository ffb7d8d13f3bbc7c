#pragma once
// What the query view shows of an extract table: its columns (named as the table's description
// spells them), every row in the order of one of the table's own columns, rows with equal values
// in RCtr order.
#include "ReportExport.h"
#include "db/Rows.h"

namespace hv::reports {

struct QueryViewData {
    QList<ExportColumn> columns;
    db::Rows rows;
    QString sortColumn;   // the column sorted by, in the spelling shown
};

// The rows sorted by `sortColumn` (a column of the table, compared without case; RCtr, or the
// first column of a table without RCtr, when it is not one), then RCtr. NULLs come first.
ResultOf<QueryViewData> LoadQueryView(db::Connection& conn, const ExportSource& source, const QString& sortColumn);

} // namespace hv::reports
