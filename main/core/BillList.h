#pragma once
// The bill list: its columns, its statement (bills with their origin, consignee and carrier
// names, filtered by history and ordered by the chosen sort column), and the sort columns that a
// click on a title or a group title may choose.
#include "db/Connection.h"
#include "db/RowPager.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace hv::mainprog {

// Which bills the list shows ("Show History?": No, Both, Only).
enum class HistoryFilter { No = 0, Both = 1, Only = 2 };

enum class BillListKind { Text, Date, Flag };

struct BillListColumn {
    QString key;          // the field of the list's statement
    QString title;
    QString group;        // "Origin", "Consignee", "Carrier" or empty
    int widthChars;
    BillListKind kind;
};

// The list's columns in their order. The statement returns them in this order, followed by
// LaShipped.
const std::vector<BillListColumn>& BillListColumns();

// The sort field that a title or group title stands for, in its own spelling: a field of the
// list ("cocity" -> "CoCity"), or a group ("Consignee" -> "CoName", "Origin" -> "OrName",
// "Carrier" -> "CaName"). Anything else gives the empty text: only these names ever reach the
// statement.
QString BillListSortField(QStringView titleOrGroup);

// The list's statement for the filter, ordered by the sort field (a name that BillListSortField
// does not accept sorts by the bill number) with NULLs first, then by the bill number.
QString BillListSql(const db::Dialect& dialect, HistoryFilter filter, const QString& sortField);
// The list's statement for one bill (one bound parameter: the bill number).
QString BillListOneSql();

std::optional<db::Rows> LoadBillList(db::Connection& conn, HistoryFilter filter, const QString& sortField);

// The same list read in pages as it is shown (each page a short statement of its own on
// `conn`), in the order of BillListSql.
std::unique_ptr<db::RowPager> BillListPager(db::Connection& conn, HistoryFilter filter, const QString& sortField);

} // namespace hv::mainprog
