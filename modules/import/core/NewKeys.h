#pragma once
// New keys made of a head and a counter ("IMP-1", "C000000001"): the first one from a counter on
// that a table does not hold.
#include "Result.h"
#include "db/Connection.h"

#include <QHash>
#include <QSet>

namespace hv::import {

class NewKeys {
public:
    // `table` and `keyColumn` name a described table and its column (any case); anything else
    // throws db::UnknownColumn.
    NewKeys(db::Connection& conn, const QString& table, const QString& keyColumn);

    // The first key `head` + counter (the counter zero-padded to `digits` places; 0: as it is)
    // from `counter` on that the table does not hold; `counter` is left at that key's number.
    // The first call for a head reads the table's keys of that head in one statement, so that the
    // numbers they take are passed over without a statement each; the key picked is still looked
    // up on its own, which finds keys added since.
    ResultOf<QString> first(const QString& head, int digits, int& counter);

private:
    db::Connection& conn_;
    QString table_;
    QString keyColumn_;
    QHash<QString, QSet<int>> taken_;   // per head: the numbers its keys held when first read
};

} // namespace hv::import
