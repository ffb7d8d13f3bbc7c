#pragma once
// The pieces of the bill list's statement that the list (BillList.cpp) and its pager
// (BillListPager.h) share: the select, the history filter, the sort expression and the order.
// Every piece is fixed text of ours or made from the accepted sort fields (BillListSortField);
// no piece carries a value, which the statements bind.
#include "BillList.h"

namespace hv::mainprog::billlist {

// The list's columns in their order, then the shipped flag (for the row colours): "SELECT ... ".
const QString& columnsText();
// The list's select without filter and order: the columns from the bills with their carrier,
// consignee and origin (each joined on its key).
const QString& selectText();

// The history filter's condition; empty for "Both".
QString filterText(HistoryFilter filter);
// The same filter written so that the rows are read through the index of the sort column, which
// holds the history flag too, instead of all shown bills being sorted.
QString filterBesideOrder(const db::Dialect& dialect, HistoryFilter filter);
// " WHERE a AND b" of the non-empty conditions; empty when both are.
QString whereText(const QString& a, const QString& b = {});

// The sort expression of an accepted sort field ("CoCity" -> "Cons.CoCity").
QString sortExpression(const QString& field);
// The accepted sort field of a title or field name; "LaNo" for any other name.
QString listSortField(const QString& sortField);
// " ORDER BY" the sort field (NULLs first) then the bill number, or the exact reverse.
QString orderText(const db::Dialect& dialect, const QString& field, bool descending);

} // namespace hv::mainprog::billlist
