#pragma once
// The purge of exhausted receipts, without windows: the default cut-off day, the texts, and the
// command (count, question, purge in one transaction, the outcome) through the message service.
#include "Result.h"
#include "db/Connection.h"

#include <QDate>
#include <functional>

namespace hv::inventory {

// The day the purge screen's calendar starts on: 180 days before today.
QDate DefaultPurgeDate(const QDate& today);
// "mmmm d, yyyy": "January 16, 2010".
QString PurgeDateText(const QDate& day);

// Deletes, after the user's Yes, every receipt with nothing remaining received before `cutOff`,
// with its usage rows, in one transaction on `conn`. Tells the user when there is nothing to
// purge, asks before it deletes, and says "Purge procedure complete." or why the purge failed
// (nothing is then deleted). Answers the receipts deleted, or 0. `busy` (when given) is told
// when the deleting begins (true) and ends (false), for the wait cursor.
ResultOf<qint64> RunPurge(db::Connection& conn, const QDate& cutOff, const std::function<void(bool)>& busy = {});

} // namespace hv::inventory
