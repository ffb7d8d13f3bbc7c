/*
 * Decides from a name and today's date whether a work table or temporary file is stale, then
 * removes the stale ones. Each predicate reads an eight-digit month-day-year stamp at a fixed
 * place in the name; two rearrange it into year-first text, and the closing-file one builds a
 * QDate. The drop and delete functions walk a connection's user tables or a folder's listing with
 * these predicates, and WeeklyPassDue tells the caller when RunWeeklyPass should run.
 */
#include "Housekeeping.h"
#include "ConnectionSettings.h"

namespace hv::mainprog {

namespace {

// Year first, so the text order of two stamps is their date order.
QString ymd(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

bool startsWithNoCase(const QString& name, QLatin1String prefix)
{
    return name.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

bool WorkTableIsStale(const QString& name, const QDate& today)
{
    // Names of up to three characters are never stale; a WORK name too short to hold its stamp
    // always is.
    if (name.size() <= 3 || !startsWithNoCase(name, QLatin1String("WORK")))
        return false;
    if (name.size() < 21)
        return true;
    const qsizetype n = name.size();
    // Month and day start 17 characters from the end and the year 13 from the end: in a
    // 21-character name the month starts at index 4, right after WORK, and the year at index 8.
    const QString stamp = name.mid(n - 13, 4) + name.mid(n - 17, 4);
    return stamp < ymd(today);
}

bool DailyWorkFileIsStale(const QString& fileName, const QDate& today)
{
    if (!startsWithNoCase(fileName, QLatin1String("~Work")))
        return false;
    // Month and day sit at indexes 5 to 8, right after the five-character prefix, and the year at
    // 9 to 12.
    const QString stamp = fileName.mid(9, 4) + fileName.mid(5, 4);
    return ymd(today) > stamp;
}

bool ClosingFileIsStale(const QString& fileName, const QDate& today)
{
    if (!startsWithNoCase(fileName, QLatin1String("~WORK")) && !startsWithNoCase(fileName, QLatin1String("~BOL-")))
        return false;
    // Thirteen characters hold the prefix plus the eight-digit stamp.
    if (fileName.size() < 13)
        return false;
    bool okM = false, okD = false, okY = false;
    const int month = fileName.mid(5, 2).toInt(&okM);
    const int day = fileName.mid(7, 2).toInt(&okD);
    const int year = fileName.mid(9, 4).toInt(&okY);
    if (!okM || !okD || !okY)
        return false;
    // A stamp naming no real day, such as month 13, gives an invalid date, so the file is kept.
    const QDate d(year, month, day);
    return d.isValid() && today > d;
}

bool WeeklyPassDue(const QDate& lastRun, const QDate& today)
{
    // A last date in the future gives a negative count, so the pass is not due.
    return !lastRun.isValid() || lastRun.daysTo(today) >= 7;
}

QStringList DropStaleWorkTables(db::Connection& conn, const QDate& today)
{
    QStringList dropped;
    for (const QString& name : conn.userTables())
        if (WorkTableIsStale(name, today) && DropTable(name, conn))
            dropped << name;
    return dropped;
}

WeeklyPassOutcome RunWeeklyPass(db::Connection& conn, const QDate& today)
{
    WeeklyPassOutcome outcome;
    // Declared before the transaction, so it is destroyed after it and still covers the commit and
    // the log truncation.
    db::NoLockWait quick(conn);
    db::Transaction pass(conn);
    if (!pass.ok())
        return outcome;   // another program writes: a later start runs the pass
    bool held = false;
    for (const QString& name : conn.userTables()) {
        if (!WorkTableIsStale(name, today))
            continue;
        if (DropTable(name, conn))
            outcome.dropped << name;
        else
            held = held || conn.lastError() == db::Connection::lockedText();
    }
    // The tables dropped stay dropped; the pass stays due for what it could not do.
    const bool dated = !held && conn.exec(QStringLiteral("UPDATE Defaults SET DefLastTruncDate = ?"), {QDateTime(today, QTime(0, 0))})
        && conn.rowsAffected() == 1;
    // The date counts as written only when exactly one row changed, so a Defaults table with no
    // row or several leaves the pass due.
    if (!pass.commit()) {
        // The outcome then reports nothing dropped, and done stays false.
        outcome.dropped.clear();
        return outcome;
    }
    outcome.done = dated;
    if (!dated)
        return outcome;
    // Reached only after a committed, dated pass, outside the transaction; an empty statement from
    // the dialect is skipped.
    const QString truncate = conn.dialect().truncateLogSql();
    if (!truncate.isEmpty())
        conn.exec(truncate);   // a failure here is of no consequence
    return outcome;
}

QStringList DeleteDailyWorkFiles(const QDir& folder, const QDate& today)
{
    QStringList deleted;
    // Hidden and system entries are listed too; a file that cannot be removed is left out of the
    // answer.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (DailyWorkFileIsStale(name, today) && QFile::remove(folder.filePath(name)))
            deleted << name;
    return deleted;
}

QStringList DeleteClosingFiles(const QDir& folder, const QDate& today)
{
    QStringList deleted;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (ClosingFileIsStale(name, today) && QFile::remove(folder.filePath(name)))
            deleted << name;
    return deleted;
}

} // namespace hv::mainprog
