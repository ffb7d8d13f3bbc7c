/*
 * Builds the per-run message table and writes to it. XIntImportMsgsTable describes the table once,
 * and CreateXIntImportMsgsTable creates it through CreateTable. A MessageLog gathers messages in
 * memory, each already passed through StoredMessageText, and flush writes them in one bulk
 * transaction. read returns them in identity-key order, which is the order they were written, and
 * MessagePrintLines lays them out at 90 characters a line. count and insertAt count positions from
 * the run's first message by adding or subtracting written_, the number already stored.
 */
#include "ImportMessages.h"

#include "CreateTables.h"
#include "DelimitedLine.h"
#include "TextRoutines.h"

namespace hv::import {

const db::TableDef& XIntImportMsgsTable()
{
    // The definition is built once, by an immediately invoked lambda on the first call, and every
    // later call returns that same object.
    static const db::TableDef def = [] {
        db::TableDef t;
        t.name = QStringLiteral("XIntImportMsgs");
        db::ColumnDef key;
        key.name = QStringLiteral("XIM_Key");
        key.type = db::ColumnType::BigInt;
        key.nullable = false;
        // The identity key grows with each insert, so sorting on it in read gives the messages
        // back in the order flush stored them.
        key.identity = true;
        db::ColumnDef recNo;
        recNo.name = QStringLiteral("XIM_RecNo");
        recNo.type = db::ColumnType::Int;
        db::ColumnDef msg;
        msg.name = QStringLiteral("XIM_Msg");
        msg.type = db::ColumnType::VarChar;
        msg.size = kMessageWidth;
        t.columns = {key, recNo, msg};
        t.key = QStringList{QStringLiteral("XIM_Key")};
        return t;
    }();
    return def;
}

bool CreateXIntImportMsgsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection)
{
    return CreateTable(XIntImportMsgsTable(), tableName, workCopy, confirm, connection);
}

QString StoredMessageText(const QString& text)
{
    // The text is cut to kMessageWidth first, and only then are its control characters replaced
    // with pictures.
    return ControlPictures(text.left(kMessageWidth));
}

MessageLog::~MessageLog() = default;

void MessageLog::WriteXIM(int recNo, const QString& text)
{
    pending_.push_back({recNo, StoredMessageText(text)});
}

void MessageLog::insertAt(int index, int recNo, const QString& text)
{
    // The run-wide index minus the stored count gives a position in pending_. For example, with
    // 500 stored, index 503 and 10 pending, the message goes at position 3. The clamp sends an
    // index that is already stored to the front of pending_, and one past the end to its back.
    const int at = std::clamp(index - written_, 0, static_cast<int>(pending_.size()));
    pending_.insert(pending_.begin() + at, ImportMessage{recNo, StoredMessageText(text)});
}

bool MessageLog::flush()
{
    // With nothing pending, no transaction is opened and the call succeeds.
    if (pending_.empty())
        return true;
    static const QStringList columns{QStringLiteral("XIM_RecNo"), QStringLiteral("XIM_Msg")};
    std::vector<QVariantList> rows;
    rows.reserve(pending_.size());
    for (const ImportMessage& m : pending_)
        rows.push_back({m.recNo, m.text});
    db::Transaction t(conn_, db::TxMode::Bulk);
    // If any step fails, pending_ and written_ stay as they were, so the next flush tries the same
    // messages again in the same order. error_ keeps the connection's text.
    if (!t.ok() || !conn_.insertRows(XIntImportMsgsTable(), table_, columns, rows) || !t.commit()) {
        error_ = conn_.lastError();
        return false;
    }
    // written_ grows only after the commit, so count() gives the same number before and after a
    // flush.
    written_ += static_cast<int>(pending_.size());
    pending_.clear();
    return true;
}

ResultOf<std::vector<ImportMessage>> MessageLog::read(db::Connection& conn, const QString& table)
{
    using R = ResultOf<std::vector<ImportMessage>>;
    // The table name is spliced into the SQL text, so it must pass isSafeName before the query is
    // built.
    if (!db::Dialect::isSafeName(table))
        return R::failure(QStringLiteral("Cannot read the import messages."));
    const auto rows = conn.query(QStringLiteral("SELECT XIM_RecNo, XIM_Msg FROM %1 ORDER BY XIM_Key")
                                     .arg(db::Dialect::tableRef(table)));
    if (!rows)
        return R::failure(QStringLiteral("Cannot read the import messages."), conn.lastError());
    std::vector<ImportMessage> out;
    out.reserve(static_cast<size_t>(rows->size()));
    for (const db::Row r : *rows)
        out.push_back({r.int32(u"XIM_RecNo"), r.text(u"XIM_Msg")});
    return R::success(std::move(out));
}

QStringList MessagePrintLines(const std::vector<ImportMessage>& messages, const QDateTime& now)
{
    const QString title = QStringLiteral("     Import Results");
    // "mm/dd/yyyy hh:mm" on the 12-hour clock, then AM or PM.
    const int hour = now.time().hour() % 12 == 0 ? 12 : now.time().hour() % 12;
    const QString time = FormatDateText(QStringLiteral("mm/dd/yyyy"), now) + u' '
                         + QString::number(hour).rightJustified(2, u'0') + u':'
                         + QString::number(now.time().minute()).rightJustified(2, u'0')
                         + (now.time().hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
    QStringList lines;
    lines << QString();
    // The blanks make the time end at column 90. For example, a 19-character title and a
    // 19-character time leave 52 blanks.
    lines << title + Blanks(90 - static_cast<int>(title.size()) - static_cast<int>(time.size())) + time;
    lines << QString() << QStringLiteral("     Rec. #  Message") << QStringLiteral("     ------  -------");
    for (const ImportMessage& m : messages)
        lines << PadRight(QStringLiteral("     ") + QString::number(m.recNo).rightJustified(6, u' ') + QStringLiteral("  ")
                              + m.text,
                          90);
    return lines;
}

} // namespace hv::import
