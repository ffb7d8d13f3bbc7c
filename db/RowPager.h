#pragma once
// A long ordered result read in pages: each call is a short statement of its own (nothing stays
// open between calls), so a list can show the rows it needs without reading all of them first.
// Positions count from 0 in the result's order, which has a unique key column as its last term.
#include "Rows.h"

#include <optional>

namespace hv::db {

class RowPager {
public:
    // Where a row stood in the order when it was read: the values a read next to it starts from
    // (its sort value and key, as the pager chooses). Made by edgeOf; empty stands for none.
    using Edge = QVariantList;

    virtual ~RowPager() = default;

    // The key column (unique, the order's last term) and the column the rows are sorted by.
    virtual QString keyColumn() const = 0;
    virtual QString sortColumn() const = 0;
    // The number of rows; nullopt when the statement failed.
    virtual std::optional<int> count() = 0;
    // The edge of row `row` of `rows`, a result this pager gave.
    virtual Edge edgeOf(const Rows& rows, int row) const = 0;
    // Up to `n` rows from position `first`. When the caller holds the row at first - 1 (its edge
    // `before`) or the one at first + n (`after`), the rows are those next to it in the order as
    // it stands now, read from the values the row had when it was read: a row changed or deleted
    // meanwhile still marks its place, and fewer than `n` rows come back where the result ends.
    // Without an edge they are counted from an end.
    virtual std::optional<Rows> rows(int first, int n, const Edge& before, const Edge& after) = 0;
    // The position of the row with the key; -1 when it is not in the result.
    virtual std::optional<int> positionOf(const QString& key) = 0;
    // The position of the first row whose sort value is not below `text` (NULLs come first and
    // count as below); the number of rows when there is none.
    virtual std::optional<int> lowerBound(const QString& text) = 0;
    // The database's words for the last failure.
    virtual QString lastError() const = 0;
};

} // namespace hv::db
