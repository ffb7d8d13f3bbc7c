#pragma once
// The reports module's user and his Users row: the identifier the module works under, the stored
// date range, and whether the text typed into the override entry unlocks the standard reports.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>

namespace hv::reports {

// The identifier under which the module reads and writes its Users row and queries: the
// logged-on user, or "$NOUSERID" while security is off (the logged-on user is then "$SYS").
QString ReportModuleUser(const QString& userId);

struct ReportUserRow {
    QDate start;          // User_RptStartDate; invalid when NULL
    QDate end;            // User_RptEndDate
    QString password;     // User_Junk01 unscrambled
};

// Reads the module user's Users row. No row (or a failed read): "User not found.".
ResultOf<ReportUserRow> ReadReportUser(db::Connection& main, const QString& moduleUser);

// Stores the date range in the module user's row in one transaction (an inner level inside a
// caller's). Any failure, also a row that is gone: "Error updating Users".
Result SaveReportDates(db::Connection& main, const QString& moduleUser, const QDate& start, const QDate& end);

// Whether the text typed into the override entry switches override mode on: while security is
// off (the logged-on user is "$SYS", who holds every right) the text "$SYS"; otherwise only a user
// with 'E' on the security screen typing his own password (read as the log-on reads it: trailing
// blanks ignored, apostrophes as blanks, compared in capitals).
bool OverrideUnlocks(const SystemRecord& rec, const QString& typed, const QString& ownPassword);

} // namespace hv::reports
