#pragma once
// The Path table as a key-value store: system settings (rows of the user "$SYS") and the rows
// that remember a user's last export of a report.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDateTime>
#include <optional>

namespace hv {

inline constexpr const char* kSystemUser = "$SYS";
inline constexpr int kPathWidth = 100;
inline constexpr int kPathFileNameWidth = 60;

struct PathRow {
    QString userId;
    QString reportLink;
    QString path;
    QString fileName;
    QDateTime runDate;         // invalid when NULL
    QDateTime rptStartDate;
    QDateTime rptEndDate;
};

// Finds the row of (user, key). When it is missing and `create` is set, inserts it with the
// defaults (and the run date when valid) and answers the new row. The insert waits for no lock
// another program holds (db::NoLockWait): while one holds the database or the table, nothing is
// written and the answer holds the defaults for this run, so that a later call writes them.
// Nothing when the row is missing and not created, or when the insert failed for another
// reason. A default folder or file name too long for
// its column is never stored cut: the message names the setting, nothing is written, and the
// answer holds the whole default for this run. Runs in the caller's transaction if any.
std::optional<PathRow> FindPathRow(db::Connection& conn, const QString& userId, const QString& key,
                                   const QString& defaultPath = {}, const QString& defaultFileName = {},
                                   const QDateTime& runDate = {}, bool create = false);
// The Path row of (user, report link) when there is one, nothing when there is none. A failed
// read is a failure (message for the user, the database's words in `detail`), never "missing".
// Creates nothing; reads as FindPathRow reads.
ResultOf<std::optional<PathRow>> PathRowExists(db::Connection& conn, const QString& userId,
                                               const QString& reportLink);
// Writes (user, key): updates the row or inserts it. A valid run date is written, an invalid one
// leaves the stored date as it is; so are the report dates of an export (a date after 12/30/1899
// is written). A folder or file name longer than its column is refused with a message; a failed
// write answers false.
bool SavePathRow(db::Connection& conn, const QString& userId, const QString& key, const QString& path,
                 const QString& fileName, const QDateTime& runDate = {}, const QDateTime& rptStartDate = {},
                 const QDateTime& rptEndDate = {});

// The default of a system setting, as a new row gets it ("" for keys without one).
// Folders are given for this machine: the user's Documents folder (or home) in place of
// "c:\my documents", and folders relative to the program folder.
QString SystemSettingDefault(const QString& key, const QString& programFolder);
// The value of a "$SYS" setting; with `create` a missing row is created with its default.
// Nothing when the row is missing and not created.
std::optional<QString> SystemSetting(db::Connection& conn, const QString& key, bool create,
                                     const QString& programFolder = {});
// The value, or `fallback` when the row is missing (never creates it).
QString SystemSettingOr(db::Connection& conn, const QString& key, const QString& fallback);

// The user's Documents folder, or the home folder when there is none.
QString DocumentsFolder();
// The per-user folder of temporary files (e-mailed pages, bar-code files, downloads); made when
// missing.
QString WorkFolder();
// The report folder of a stored value: empty gives <program folder>/reports, a relative folder
// is taken relative to the program folder, and a Windows drive folder ("c:\...") that cannot
// exist here gives <program folder>/reports as well.
QString ResolveReportFolder(const QString& stored, const QString& programFolder);
// The freight terms of a new consignee from the CONS_FREIGHT setting: 0 Collect, 1 Prepaid,
// 2 3rd Party; any other value reads as 1.
int ConsFreightTerms(const QString& setting);
// The weight label of a WEIGHTLBL value: "0" gives "(lbs)", anything else "(kg)".
QString WeightLabel(const QString& weightSetting);

} // namespace hv
