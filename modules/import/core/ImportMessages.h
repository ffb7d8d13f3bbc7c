#pragma once
// The message table of an import run: created per run as a connection-local work table, written
// in the order the run writes its messages, shown by the window and printed.
#include "Result.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace hv::import {

// XIntImportMsgs: XIM_Key (identity, the order written), XIM_RecNo (the file line, 0 for the run
// as a whole), XIM_Msg (at most 254 characters).
const db::TableDef& XIntImportMsgsTable();
inline constexpr int kMessageWidth = 254;

// Creates the table the way every table is created (CreateTable): a work copy is "#WORK" + time
// stamp on `connection`; otherwise "XIntImportMsgs", asked about when it exists and `confirm` is set.
bool CreateXIntImportMsgsTable(QString& tableName, bool workCopy, bool confirm, db::Connection& connection);

struct ImportMessage {
    int recNo = 0;
    QString text;
    bool operator==(const ImportMessage&) const = default;
};

// A message as the table stores it: cut to 254 characters, and every control character but the
// tab shown by a picture (ControlPictures: C0, DEL and C1), so that the echo of a refused line
// can always be stored and shows where the character stands.
QString StoredMessageText(const QString& text);

// The writer of one run's messages. Messages are kept in order and written in batches
// (flush()); a message is stored as StoredMessageText gives it. Messages that could not be stored
// stay pending (unstored()) and are tried again by the next flush.
class MessageLog {
public:
    MessageLog(db::Connection& conn, QString table) : conn_(conn), table_(std::move(table)) {}
    ~MessageLog();

    const QString& table() const { return table_; }
    void WriteXIM(int recNo, const QString& text);
    // The number of messages written so far (also those not yet stored).
    int count() const { return written_ + static_cast<int>(pending_.size()); }
    // Puts a message in front of the pending message at `index` (counted from the first message
    // of the run); the index must not be stored yet.
    void insertAt(int index, int recNo, const QString& text);
    // Stores the pending messages in one transaction. False (lastError set) on failure.
    bool flush();
    const QString& lastError() const { return error_; }
    // The messages not stored yet, in order.
    const std::vector<ImportMessage>& unstored() const { return pending_; }

    // The stored messages in the order written.
    static ResultOf<std::vector<ImportMessage>> read(db::Connection& conn, const QString& table);

private:
    db::Connection& conn_;
    QString table_;
    std::vector<ImportMessage> pending_;
    int written_ = 0;
    QString error_;
};

// The printed list: an empty line, the title with the time ending at column 90, an empty line,
// the column titles, then one line a message ("%6d" record, two blanks, text), each padded or cut
// to 90 characters.
QStringList MessagePrintLines(const std::vector<ImportMessage>& messages, const QDateTime& now);

} // namespace hv::import
