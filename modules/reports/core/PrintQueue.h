#pragma once
// The print queue's rows (table Queue) and their "PrintQ" + number tables: adding an entry for a
// standard report run, its record count, marks, deletes, and moves to another user. Every entry
// number is shared by all users; the entry's rows are in the table "PrintQ" + the number.
#include "ReportRecord.h"
#include "Result.h"
#include "db/Connection.h"

#include <QList>
#include <QString>
#include <optional>

namespace hv::reports {

inline constexpr int kQueueTitleWidth = 40;

// "PrintQ" + the number in decimal ("PrintQ7").
QString QueueTableName(int fileNo);

// Adds an entry for the run: the next number (the highest stored + 1, 1 for an empty queue),
// title (cut to 40 characters, in the record too) and report link with apostrophes as blanks,
// 0 records, no mark, the run time and the report's dates, all in one transaction. The number is
// taken inside that transaction; when another workstation takes it first, the next one is tried.
// A table "PrintQ" + number left from an earlier entry is dropped in the same transaction.
// Sets report.QueueNo, report.RunDate and report.WorkTable. Failure: "Cannot add new print
// queue entry.", nothing added.
Result AddQueueEntry(ReportRecord& report, db::Connection& conn, const QString& userId);

// The report record of an entry for viewing, printing and exporting it: link, title, the table
// "PrintQ" + number, the entry's number and its report dates (which its export remembers).
// Failure when the entry is gone.
ResultOf<ReportRecord> QueueEntryRecord(db::Connection& conn, int fileNo);

// Writes the entry's record count in one transaction; a failure changes nothing.
Result SetQueueRecordCount(int fileNo, qint64 count, db::Connection& conn);

// Drops the entry's table (a missing table is no failure) and deletes its row, in one transaction.
Result DeleteQueueEntry(db::Connection& conn, int fileNo);

// The columns of the "Print Queue" grid's sorts, in the grid's column order.
QStringList QueueSortFields();
// The entries of the user in the order of the sort field (one of QueueSortFields(), then the
// entry number; an unknown field sorts by the number), every column of Queue.
ResultOf<db::Rows> QueueRows(db::Connection& conn, const QString& userId, const QString& sortField);

// Mark All (true) / Unmark All (false) of the user's entries, in one transaction.
Result SetQueueMarks(db::Connection& conn, const QString& userId, bool mark);
// One entry's mark, written at once.
Result SetQueueMark(db::Connection& conn, int fileNo, bool mark);

// The numbers of the user's entries, or only the marked ones, in number order.
ResultOf<QList<int>> QueueSelection(db::Connection& conn, const QString& userId, bool markedOnly);

enum class QueueCommand { Print, Delete };
// The entries "Print Marked"/"Print All" or "Delete Marked"/"Delete All" act on, after the
// question: "There are no entries to print." / "...to delete." when there are none, else
// "Delete ALL MARKED queue entries.  Are You Sure? (<n> entries would be deleted.)" and its
// siblings (Yes/No/Cancel). Empty unless the user answered Yes.
QList<int> ConfirmQueueSelection(db::Connection& conn, const QString& userId, bool markedOnly, QueueCommand command);

// "Delete Marked" (markedOnly) and "Delete All": the question above, then every entry deleted
// with its table. Answers the numbers deleted; failures are shown at the end.
QList<int> DeleteQueueEntries(db::Connection& conn, const QString& userId, bool markedOnly);
// Deletes the entries (each with its table) without asking; the failures are shown together at
// the end. Answers the numbers deleted.
QList<int> DeleteQueueEntryList(db::Connection& conn, const QList<int>& numbers);

// Moves one entry (fileNo given) or all entries of `fromUser` to `toUser`. Failure: "Move failed.".
Result MoveQueueEntries(db::Connection& conn, const QString& fromUser, const QString& toUser,
                        std::optional<int> fileNo);

// The users an entry can be moved to (the "Halvern Users" search dialog): User_ID and
// User_Name of every user whose identifier does not begin with "$", by identifier.
ResultOf<db::Rows> QueueMoveUsers(db::Connection& conn);

} // namespace hv::reports
