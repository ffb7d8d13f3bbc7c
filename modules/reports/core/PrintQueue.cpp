/*
 * Keeps the print queue: one row per entry in table Queue, numbered across all users, with the
 * entry's report rows in the table "PrintQ" + that number. AddQueueEntry picks the number inside a
 * transaction and retries when another workstation takes it first. The other functions read,
 * count, mark, move and delete entries, and a delete drops the entry's table along with its row.
 * ConfirmQueueSelection asks the user, and its answer is handed to DeleteQueueEntryList, which
 * deletes each entry separately and shows all failures at the end.
 */
#include "PrintQueue.h"
#include "Messages.h"
#include "TableDefs.h"

#include <QDateTime>

namespace hv::reports {

namespace {

// Bounds AddQueueEntry's retries when other workstations keep taking the next number; after 20
// collisions the last insert error is returned.
constexpr int kNumberAttempts = 20;

const db::TableDef& queueTable()
{
    return schema::requireTable(u"Queue");
}

// A date counts as set only when it is valid and later than 1899-12-30 00:00; an unset StartDate
// or EndDate leaves its column out of the insert.
bool afterZeroDate(const QDateTime& d)
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return d.isValid() && d > zero;
}

// Replaces every apostrophe with a space, so "Carrier's bills" is stored as "Carrier s bills".
QString apostrophesToBlanks(QString text)
{
    return text.replace(u'\'', u' ');
}

// MAX over an empty Queue yields no value, which is read with 0 as the fallback, so the first
// entry gets number 1; nullopt means only that the query failed or returned no row.
std::optional<int> highestNumber(db::Connection& conn)
{
    const auto rows = conn.query(QStringLiteral("SELECT MAX(Queue_FileNo) AS n FROM Queue"));
    if (!rows || rows->empty())
        return std::nullopt;
    return rows->first().int32(u"n", 0);
}

} // namespace

QString QueueTableName(int fileNo)
{
    return QStringLiteral("PrintQ") + QString::number(fileNo);
}

Result AddQueueEntry(ReportRecord& report, db::Connection& conn, const QString& userId)
{
    const QString failed = QStringLiteral("Cannot add new print queue entry.");
    // The title is cut before it is stored, and the record keeps the cut title for the caller.
    report.Title = report.Title.str().left(kQueueTitleWidth);
    const QDateTime now = QDateTime::currentDateTime();
    QStringList columns{QStringLiteral("Queue_FileNo"), QStringLiteral("Queue_Title"), QStringLiteral("Queue_UserID"),
                        QStringLiteral("Queue_Records"), QStringLiteral("Queue_ReportLink"), QStringLiteral("Queue_Check"),
                        QStringLiteral("Queue_RunDate")};
    // The order must match `columns`; the leading 0 is replaced by each attempt's number before
    // the insert.
    QVariantList values{0, apostrophesToBlanks(report.Title), userId, 0, apostrophesToBlanks(report.ReportLink), false, now};
    if (afterZeroDate(report.StartDate)) {
        columns << QStringLiteral("Queue_StartDate");
        values << report.StartDate;
    }
    if (afterZeroDate(report.EndDate)) {
        columns << QStringLiteral("Queue_EndDate");
        values << report.EndDate;
    }
    // Built once, after the optional date columns are appended, and reused by every attempt.
    const QString insert = db::Dialect::insertSql(queueTable(), columns);
    QString why;
    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        // Each attempt has its own transaction, so reading the highest number, the insert and the
        // drop of a leftover table commit together or not at all.
        db::Transaction tx(conn);
        if (!tx.ok())
            return Result::failure(failed, conn.lastError());
        const auto highest = highestNumber(conn);
        if (!highest)
            return Result::failure(failed, conn.lastError());
        const int number = *highest + 1;
        values[0] = number;
        // A failed insert is rolled back and the highest number is read again; if it has reached
        // this attempt's number, someone else took it and the loop tries the next one, otherwise
        // the insert error is final.
        if (!conn.exec(insert, values)) {
            why = conn.lastError();
            tx.rollback();
            // Taken by another workstation meanwhile: try the next number.
            const auto now = highestNumber(conn);
            if (now && *now >= number)
                continue;
            return Result::failure(failed, why);
        }
        // The number is ours now: a table of that name is a leftover of an earlier entry.
        const QString table = QueueTableName(number);
        // Inside the transaction, so a failed commit leaves neither the new row nor a dropped
        // table.
        if (!conn.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table))
            return Result::failure(failed, conn.lastError());
        if (!tx.commit())
            return Result::failure(failed, conn.lastError());
        report.QueueNo = number;
        // The same time that was written to Queue_RunDate.
        report.RunDate = now;
        report.WorkTable = table;
        return Result::success();
    }
    return Result::failure(failed, why);
}

ResultOf<ReportRecord> QueueEntryRecord(db::Connection& conn, int fileNo)
{
    // Reads only the columns the report record needs; the record's other fields keep their
    // defaults.
    const auto rows = conn.query(QStringLiteral("SELECT Queue_FileNo, Queue_Title, Queue_StartDate, Queue_EndDate, Queue_ReportLink "
                                                "FROM Queue WHERE Queue_FileNo = ?"),
                                 {fileNo});
    if (!rows || rows->empty())
        return ResultOf<ReportRecord>::failure(QStringLiteral("Cannot read print queue entry %1.").arg(fileNo), conn.lastError());
    const db::Row row = rows->first();
    ReportRecord r;
    r.ReportLink = row.text(u"Queue_ReportLink");
    r.Title = row.text(u"Queue_Title");
    r.StartDate = row.dateTime(u"Queue_StartDate");
    r.EndDate = row.dateTime(u"Queue_EndDate");
    r.QueueNo = fileNo;
    r.WorkTable = QueueTableName(fileNo);
    return ResultOf<ReportRecord>::success(r);
}

Result SetQueueRecordCount(int fileNo, qint64 count, db::Connection& conn)
{
    db::Transaction tx(conn);
    // The chain stops at the first failing step (begin, update or commit) and reports the
    // connection's last error.
    if (!tx.ok() || !conn.exec(QStringLiteral("UPDATE Queue SET Queue_Records = ? WHERE Queue_FileNo = ?"), {count, fileNo})
        || !tx.commit())
        return Result::failure(QStringLiteral("Cannot update the print queue entry."), conn.lastError());
    return Result::success();
}

Result DeleteQueueEntry(db::Connection& conn, int fileNo)
{
    const QString failed = QStringLiteral("Cannot delete print queue entry %1.").arg(fileNo);
    db::Transaction tx(conn);
    if (!tx.ok())
        return Result::failure(failed, conn.lastError());
    // A table that cannot be dropped does not keep the entry (the server undoes the failed
    // statement alone).
    conn.exec(QStringLiteral("DROP TABLE IF EXISTS ") + QueueTableName(fileNo));
    // Only the delete and the commit decide whether the call succeeds.
    if (!conn.exec(QStringLiteral("DELETE FROM Queue WHERE Queue_FileNo = ?"), {fileNo}) || !tx.commit())
        return Result::failure(failed, conn.lastError());
    return Result::success();
}

QStringList QueueSortFields()
{
    return {QStringLiteral("Queue_Check"),     QStringLiteral("Queue_FileNo"),  QStringLiteral("Queue_Title"),
            QStringLiteral("Queue_RunDate"),   QStringLiteral("Queue_StartDate"), QStringLiteral("Queue_EndDate"),
            QStringLiteral("Queue_Records"),   QStringLiteral("Queue_ReportLink")};
}

ResultOf<db::Rows> QueueRows(db::Connection& conn, const QString& userId, const QString& sortField)
{
    const db::TableDef& def = queueTable();
    QString sort = QStringLiteral("Queue_FileNo");
    // The sort field is matched case-insensitively against the known list, and the name put into
    // ORDER BY comes from the table definition, so only a known column name reaches the SQL text;
    // any other field keeps Queue_FileNo.
    for (const QString& f : QueueSortFields())
        if (f.compare(sortField, Qt::CaseInsensitive) == 0)
            sort = def.requireColumn(f).name;
    QString order = conn.dialect().orderTerm(sort);
    // The entry number breaks ties, e.g. sorting by Queue_Title orders by the title term, then
    // Queue_FileNo.
    if (sort != u"Queue_FileNo")
        order += QStringLiteral(", Queue_FileNo");
    // Selects every column of the Queue definition by name, in definition order.
    auto rows = conn.query(QStringLiteral("SELECT %1 FROM Queue WHERE Queue_UserID = ? ORDER BY %2")
                               .arg(def.columnNames().join(QStringLiteral(", ")), order),
                           {userId});
    if (!rows)
        return ResultOf<db::Rows>::failure(QStringLiteral("Cannot read the print queue."), conn.lastError());
    return ResultOf<db::Rows>::success(std::move(*rows));
}

Result SetQueueMarks(db::Connection& conn, const QString& userId, bool mark)
{
    db::Transaction tx(conn);
    if (!tx.ok() || !conn.exec(QStringLiteral("UPDATE Queue SET Queue_Check = ? WHERE Queue_UserID = ?"), {mark, userId})
        || !tx.commit())
        return Result::failure(QStringLiteral("Cannot mark the print queue entries."), conn.lastError());
    return Result::success();
}

Result SetQueueMark(db::Connection& conn, int fileNo, bool mark)
{
    // A single statement with no explicit transaction; the grid writes each check as it is
    // clicked.
    if (!conn.exec(QStringLiteral("UPDATE Queue SET Queue_Check = ? WHERE Queue_FileNo = ?"), {mark, fileNo}))
        return Result::failure(QStringLiteral("Cannot mark the print queue entry."), conn.lastError());
    return Result::success();
}

ResultOf<QList<int>> QueueSelection(db::Connection& conn, const QString& userId, bool markedOnly)
{
    // Marked-only adds Queue_Check = true; both forms are ordered by number, which is the order in
    // which callers act on the entries.
    const auto rows = markedOnly
        ? conn.query(QStringLiteral("SELECT Queue_FileNo FROM Queue WHERE Queue_UserID = ? AND Queue_Check = ? ORDER BY Queue_FileNo"),
                     {userId, true})
        : conn.query(QStringLiteral("SELECT Queue_FileNo FROM Queue WHERE Queue_UserID = ? ORDER BY Queue_FileNo"), {userId});
    if (!rows)
        return ResultOf<QList<int>>::failure(QStringLiteral("Cannot read the print queue."), conn.lastError());
    QList<int> numbers;
    for (const auto& r : *rows)
        numbers << r.int32(u"Queue_FileNo");
    return ResultOf<QList<int>>::success(numbers);
}

QList<int> ConfirmQueueSelection(db::Connection& conn, const QString& userId, bool markedOnly, QueueCommand command)
{
    const auto selection = QueueSelection(conn, userId, markedOnly);
    if (!selection.ok) {
        showError(selection.message);
        return {};
    }
    const bool print = command == QueueCommand::Print;
    if (selection.value.isEmpty()) {
        showInfo(print ? QStringLiteral("There are no entries to print.") : QStringLiteral("There are no entries to delete."));
        return {};
    }
    // The first arg call fills %1 and %2, the next two fill %3 and %4; Print All with 5 entries
    // reads "Print ALL queue entries.  Are You Sure? (5 entries would be printed.)".
    const QString question = QStringLiteral("%1 ALL %2queue entries.  Are You Sure? (%3 entries would be %4.)")
                                 .arg(print ? QStringLiteral("Print") : QStringLiteral("Delete"),
                                      markedOnly ? QStringLiteral("MARKED ") : QString())
                                 .arg(selection.value.size())
                                 .arg(print ? QStringLiteral("printed") : QStringLiteral("deleted"));
    // No and Cancel both give an empty list, so nothing is done.
    if (ask(question, MsgButtons::YesNoCancel) != MsgAnswer::Yes)
        return {};
    return selection.value;
}

QList<int> DeleteQueueEntries(db::Connection& conn, const QString& userId, bool markedOnly)
{
    // An empty confirmation passes an empty list, which deletes nothing and shows no error.
    return DeleteQueueEntryList(conn, ConfirmQueueSelection(conn, userId, markedOnly, QueueCommand::Delete));
}

QList<int> DeleteQueueEntryList(db::Connection& conn, const QList<int>& numbers)
{
    QList<int> deleted;
    QStringList failures;
    // Each entry is deleted in its own transaction, so a failure keeps the earlier deletions and
    // the loop goes on to the rest.
    for (int number : numbers) {
        const Result r = DeleteQueueEntry(conn, number);
        if (r.ok)
            deleted << number;
        else
            failures << r.message;
    }
    if (!failures.isEmpty())
        showError(failures.join(u'\n'));
    return deleted;
}

Result MoveQueueEntries(db::Connection& conn, const QString& fromUser, const QString& toUser, std::optional<int> fileNo)
{
    // With fileNo given, fromUser plays no part: the entry moves whoever owns it.
    const bool ok = fileNo ? conn.exec(QStringLiteral("UPDATE Queue SET Queue_UserID = ? WHERE Queue_FileNo = ?"), {toUser, *fileNo})
                           : conn.exec(QStringLiteral("UPDATE Queue SET Queue_UserID = ? WHERE Queue_UserID = ?"), {toUser, fromUser});
    if (!ok)
        return Result::failure(QStringLiteral("Move failed."), conn.lastError());
    return Result::success();
}

ResultOf<db::Rows> QueueMoveUsers(db::Connection& conn)
{
    // A prefix test: how "$" sorts against letters depends on the collation.
    auto rows = conn.query(QStringLiteral("SELECT User_ID, User_Name FROM Users WHERE SUBSTR(User_ID, 1, 1) <> ? ORDER BY User_ID"),
                           {QStringLiteral("$")});
    if (!rows)
        return ResultOf<db::Rows>::failure(QStringLiteral("Cannot read the users."), conn.lastError());
    return ResultOf<db::Rows>::success(std::move(*rows));
}

} // namespace hv::reports
