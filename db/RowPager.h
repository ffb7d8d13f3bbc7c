#pragma once
// A long ordered result read in pages: each call is a short statement of its own (nothing stays
// open between calls), so a list can show the rows it needs without reading all of them first.
// Positions count from 0 in the result's order, which has a unique key column as its last term.
#include "Rows.h"

#include <optional>

namespace hv::db {

class RowPager {
public:
    virtual ~RowPager() = default;

    // The key column (unique, the order's last term) and the column the rows are sorted by.
    virtual QString keyColumn() const = 0;
    virtual QString sortColumn() const = 0;
    // The number of rows; nullopt when the statement failed.
    virtual std::optional<int> count() = 0;
    // `n` rows from position `first`. `keyBefore` is the key of the row at first - 1 and
    // `keyAfter` that of the row at first + n when the caller knows them (empty otherwise): the
    // rows are then read next to that row instead of counted from an end.
    virtual std::optional<Rows> rows(int first, int n, const QString& keyBefore, const QString& keyAfter) = 0;
    // The position of the row with the key; -1 when it is not in the result.
    virtual std::optional<int> positionOf(const QString& key) = 0;
    // The position of the first row whose sort value is not below `text` (NULLs come first and
    // count as below); the number of rows when there is none.
    virtual std::optional<int> lowerBound(const QString& text) = 0;
    // The database's words for the last failure.
    virtual QString lastError() const = 0;
};

} // namespace hv::db
