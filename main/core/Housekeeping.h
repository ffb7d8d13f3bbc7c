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

// The weekly pass on a connection: drops stale work tables (a failed drop is passed over) and
// shrinks the log. Answers the names dropped.
QStringList DropStaleWorkTables(db::Connection& conn, const QDate& today);
// Deletes the stale files of one kind in a folder; answers the names deleted.
QStringList DeleteDailyWorkFiles(const QDir& folder, const QDate& today);
QStringList DeleteClosingFiles(const QDir& folder, const QDate& today);

} // namespace hv::mainprog
