#pragma once
// Clean-up of leftovers: old work tables once a week, old temporary files at start and at close.
#include "db/Connection.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>

namespace hv::mainprog {

// A work table ("WORK..." in any case) is stale when its name is shorter than 21 characters or
// when the date of its stamp (MMDDYYYY placed 16 characters before the end) is before today.
bool WorkTableIsStale(const QString& tableName, const QDate& today);
// "~Work" files: characters 6 to 13 read as MMDDYYYY, compared as text "YYYYMMDD" with today.
bool DailyWorkFileIsStale(const QString& fileName, const QDate& today);
// "~WORK" and "~BOL-" files of 13 or more characters whose characters 6 to 13 form a valid date
// before today.
bool ClosingFileIsStale(const QString& fileName, const QDate& today);
// Whether the weekly pass is due: never run, or seven days or more ago.
bool WeeklyPassDue(const QDate& lastRun, const QDate& today);

// Drops the stale work tables of a connection (a failed drop is passed over); answers the names
// dropped.
QStringList DropStaleWorkTables(db::Connection& conn, const QDate& today);

// What the weekly pass did: the stale work tables it dropped, and whether it is done (`today`
// written as its date) or left for a later start.
struct WeeklyPassOutcome {
    QStringList dropped;
    bool done = false;
};
// The weekly pass, done now or left for a later start, never waiting for a lock another program
// holds (db::NoLockWait): one transaction drops the stale work tables and writes `today` as the
// Defaults row's DefLastTruncDate, then the log is shrunk. While another program holds the
// database (SQLite), the pass writes nothing; where it holds a stale table or the Defaults row
// (PostgreSQL), the tables it could drop go and the date is not written, so the pass stays due.
// A table that cannot be dropped for another reason is passed over, as before.
WeeklyPassOutcome RunWeeklyPass(db::Connection& conn, const QDate& today);
// Deletes the stale files of one kind in a folder; answers the names deleted.
QStringList DeleteDailyWorkFiles(const QDir& folder, const QDate& today);
QStringList DeleteClosingFiles(const QDir& folder, const QDate& today);

} // namespace hv::mainprog
