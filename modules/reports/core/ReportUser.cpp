/*
 * Maps the logged-on user to the module's user, reads and writes that user's report dates and
 * unscrambled password in the Users table, and decides whether the override text unlocks the
 * standard reports. Each database step reports failure as a Result carrying the connection's last
 * error.
 */
#include "ReportUser.h"
#include "TextRoutines.h"

namespace hv::reports {

namespace {
const QString kSys = QStringLiteral("$SYS");
}

QString ReportModuleUser(const QString& userId)
{
    // Only the exact text "$SYS" is mapped; any other identifier passes through unchanged.
    return userId == kSys ? QStringLiteral("$NOUSERID") : userId;
}

ResultOf<ReportUserRow> ReadReportUser(db::Connection& main, const QString& moduleUser)
{
    using R = ResultOf<ReportUserRow>;
    const auto rows = main.query(
        QStringLiteral("SELECT User_ID, User_RptStartDate, User_RptEndDate, User_Junk01 FROM Users WHERE User_ID = ? ORDER BY User_ID"),
        {moduleUser});
    if (!rows)
        return R::failure(QStringLiteral("User not found."), main.lastError());
    // A read that works but finds no row fails with the same message and no detail.
    if (rows->empty())
        return R::failure(QStringLiteral("User not found."));
    const db::Row r = rows->first();
    ReportUserRow u;
    u.start = r.dateTime(u"User_RptStartDate").date();
    u.end = r.dateTime(u"User_RptEndDate").date();
    u.password = UnscrambleText(r.text(u"User_Junk01"));
    return R::success(u);
}

Result SaveReportDates(db::Connection& main, const QString& moduleUser, const QDate& start, const QDate& end)
{
    const QString message = QStringLiteral("Error updating Users");
    db::Transaction tx(main);
    if (!tx.ok())
        return Result::failure(message, main.lastError());
    // Both dates are stored at midnight, so no time of day is kept.
    if (!main.exec(QStringLiteral("UPDATE Users SET User_RptStartDate = ?, User_RptEndDate = ? WHERE User_ID = ?"),
                   {QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(0, 0)), moduleUser}))
        return Result::failure(message, main.lastError());
    // No affected row means the user's row is gone, and the commit is then skipped.
    if (main.rowsAffected() != 1)
        return Result::failure(message, QStringLiteral("The Users row of %1 is gone.").arg(moduleUser));
    if (!tx.commit())
        return Result::failure(message, main.lastError());
    return Result::success();
}

bool OverrideUnlocks(const SystemRecord& rec, const QString& typed, const QString& ownPassword)
{
    // While security is off, the typed text must be exactly "$SYS", untrimmed and case-sensitive,
    // and the password plays no part.
    if (rec.UserID.str() == kSys)
        return typed == kSys;
    if (rec.Rights.SecurityPage != 'E')
        return false;
    const QString text = ApostrophesToBlanks(TrimTrailingBlanks(typed)).toUpper();
    const QString own = TrimTrailingBlanks(ownPassword).toUpper();
    // An empty entry never unlocks, even against a blank password; e.g. typed "o'k  " reads as "O
    // K" and matches a stored "o k".
    return !text.isEmpty() && text == own;
}

} // namespace hv::reports
