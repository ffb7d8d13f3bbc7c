/*
 * Runs the purge of exhausted receipts. The eligible receipts are counted, the user confirms, and
 * the deletion runs through StockMovements. Each outcome is reported with a message, and failures
 * also go into the returned result.
 */
#include "InventoryPurge.h"

#include "Messages.h"
#include "StockMovements.h"
#include "TextRoutines.h"

namespace hv::inventory {

QDate DefaultPurgeDate(const QDate& today)
{
    return today.addDays(-180);
}

QString PurgeDateText(const QDate& day)
{
    return FormatDateText(QStringLiteral("mmmm d, yyyy"), QDateTime(day, QTime(0, 0)));
}

ResultOf<qint64> RunPurge(db::Connection& conn, const QDate& cutOff, const std::function<void(bool)>& busy)
{
    const QString day = PurgeDateText(cutOff);
    StockMovements stock(conn);
    const StockResult count = stock.countPurgeable(cutOff);
    if (!count.ok) {
        ShowStockResult(count);
        return ResultOf<qint64>::failure(count.message, count.detail);
    }
    // With nothing eligible, the user is told, and the call succeeds with 0 without asking.
    if (count.value == 0) {
        showInfo(QStringLiteral("There are no inventory records with zero remaining inventory with an inventory received date less "
                                "than %1.")
                     .arg(day));
        return ResultOf<qint64>::success(0);
    }
    // No and Cancel both return success with 0; only Yes deletes.
    if (ask(QStringLiteral("There are %1 inventory records with zero remaining inventory that have an inventory received date less "
                           "than %2. Delete these records?")
                .arg(count.value)
                .arg(day),
            MsgButtons::YesNoCancel)
        != MsgAnswer::Yes)
        return ResultOf<qint64>::success(0);
    // One transaction: receipts that were given stock meanwhile, or whose date was changed, stay.
    if (busy)
        busy(true);
    // The returned count comes from the purge itself and can be lower than the counted value shown
    // in the question.
    const StockResult purged = stock.purge(cutOff);
    if (busy)
        busy(false);
    if (!purged.ok) {
        ShowStockResult(purged);
        return ResultOf<qint64>::failure(purged.message, purged.detail);
    }
    showInfo(QStringLiteral("Purge procedure complete."));
    return ResultOf<qint64>::success(purged.value);
}

} // namespace hv::inventory
