#pragma once
// The lines of a bill: the numbering rules both line tables share, and the customer order lines
// (CustOrderInfo). The carrier lines are in CarrierLines.h.
//
// Lines are written at once on the main connection, whatever state the open bill's edit buffer
// is in: each command is one short transaction, and on failure nothing of it stays.
//  - A new line takes the next number inside its insert's transaction (the highest number of the
//    bill plus one), so a number read earlier can never overwrite another line.
//  - Deleting a line renumbers the remaining ones 1 to n in the same transaction.
//  - Moving a line swaps its number with the neighbouring line that exists (numbers may have
//    gaps, e.g. in a copied bill) through a number no line has; no line is ever numbered 0.
// Nothing here shows anything: a refused or failed command answers its message.
#include "Result.h"
#include "db/Connection.h"
#include "db/Rows.h"

#include <QString>
#include <optional>
#include <vector>

namespace hv {

// The outcome of a line command.
// `message` is the text for the user when !ok; it is empty when the command had nothing to do
// (for example moving the first line up). `detail` is the database's text behind a failure. A
// result that no command has answered yet is not ok.
struct LineResult : Result {
    LineResult() { ok = false; }
    // The line to stand on afterwards (the new, edited or moved line); 0 when there is none.
    int line = 0;
};

// A line table: identifiers are the two fixed descriptions below, never data.
struct LineTable {
    const char* table;
    const char* billColumn;
    const char* subColumn;

    static const LineTable& orders();     // CustOrderInfo (CILaNo, CISubNo)
    static const LineTable& carriers();   // CarInfo (CFLaNo, CFSubNo)
};

// Reads a bill's lines from a line table with the given columns (a fixed list of the table's own):
// all of them in line order, or only the line `subNo`. Each row is made into a line by `lineOf`.
// Nothing on failure, with the database's text in `error`.
std::optional<db::Rows> ReadLineRows(db::Connection& conn, const LineTable& table, const QString& columns,
                                     const QString& bill, std::optional<int> subNo);
template <class LineOf>
auto ReadLines(db::Connection& conn, const LineTable& table, const QString& columns, const QString& bill,
               std::optional<int> subNo, LineOf lineOf, QString& error)
    -> std::optional<std::vector<decltype(lineOf(std::declval<const db::Row&>()))>>
{
    const auto rows = ReadLineRows(conn, table, columns, bill, subNo);
    if (!rows) {
        error = conn.lastError();
        return std::nullopt;
    }
    std::vector<decltype(lineOf(std::declval<const db::Row&>()))> out;
    out.reserve(static_cast<size_t>(rows->size()));
    for (const db::Row r : *rows)
        out.push_back(lineOf(r));
    return out;
}

// One line of a bill read as ReadLines reads it: nothing when the bill has no such line (with
// `error` empty) or on failure (with the database's text).
template <class LineOf>
auto ReadLine(db::Connection& conn, const LineTable& table, const QString& columns, const QString& bill, int subNo,
              LineOf lineOf, QString& error) -> std::optional<decltype(lineOf(std::declval<const db::Row&>()))>
{
    const auto lines = ReadLines(conn, table, columns, bill, subNo, lineOf, error);
    if (!lines)
        return std::nullopt;
    if (lines->empty()) {
        error.clear();
        return std::nullopt;
    }
    return lines->front();
}

// The numbering rules on one table and connection. The changing calls expect the caller's
// transaction to be open.
class LineNumbering {
public:
    LineNumbering(db::Connection& conn, const LineTable& table) : conn_(conn), t_(table) {}

    // The bill's line numbers in order; nothing on failure.
    std::optional<std::vector<int>> numbers(const QString& bill);
    // The highest line number, 0 when the bill has none; nothing on failure.
    std::optional<int> highest(const QString& bill);
    // Whether the bill's Lading row exists; nothing on failure. With `hold`, inside a transaction,
    // the row is held until the transaction ends (FOR UPDATE on PostgreSQL; SQLite's write
    // transaction holds the whole database), so that line numbers are taken one after another.
    std::optional<bool> billExists(const QString& bill, bool hold = false);
    // Gives the bill's lines the numbers 1 to n in their order.
    bool renumber(const QString& bill);
    // Swaps the line with the neighbouring existing line above (up) or below, in a transaction
    // of its own, and answers the moved line's new number. Without a neighbour (the first line
    // up, the last line down) nothing changes and the answer is ok with the line's own number.
    LineResult move(const QString& bill, int line, bool up);

private:
    bool setNumber(const QString& bill, int from, int to);

    db::Connection& conn_;
    const LineTable& t_;
};

struct OrderLineValues {
    QString orderNo;               // CIOrderNo, 20 characters
    std::optional<int> packages;   // CIPkgs, 0 to 32767
    std::optional<int> weight;     // CIWeight
    bool pallet = false;           // CIPallet
    QString info;                  // CIInfo, 30 characters
};

struct OrderLine : OrderLineValues {
    int subNo = 0;
};

struct OrderTotals {
    qint64 packages = 0;
    qint64 weight = 0;
};

class OrderLines {
public:
    explicit OrderLines(db::Connection& main) : conn_(main) {}

    // The bill's lines in line order; nothing on failure (see lastError()).
    std::optional<std::vector<OrderLine>> read(const QString& bill);
    // One line; nothing when it does not exist or on failure.
    std::optional<OrderLine> line(const QString& bill, int subNo);
    static OrderTotals totals(const std::vector<OrderLine>& lines);
    // The highest line number (0 without lines, or when it cannot be read).
    int lastSubNo(const QString& bill);

    // A new line after the last one (also a clone); answers its number.
    LineResult add(const QString& bill, const OrderLineValues& values);
    // Writes the values into an existing line.
    LineResult update(const QString& bill, int subNo, const OrderLineValues& values);
    // Deletes the line and renumbers the rest 1 to n; answers the line to stand on.
    LineResult remove(const QString& bill, int subNo);
    LineResult moveUp(const QString& bill, int subNo);
    LineResult moveDown(const QString& bill, int subNo);

    const QString& lastError() const { return lastError_; }

private:
    db::Connection& conn_;
    QString lastError_;
};

// Texts shared by both line tables.
namespace linetext {
QString billGone(const QString& bill);
QString lineGone(int subNo);
QString addFailed(const QString& detail);
QString saveFailed(const QString& detail);
QString deleteFailed(const QString& detail);
QString moveFailed(const QString& detail);
// Quantities that the line dialogs take as whole numbers from 0 to 32767.
QString quantityRange(const QString& what);
}

// The text as a nullable column value: empty text is NULL.
QVariant TextOrNull(const QString& text);
QVariant IntOrNull(const std::optional<int>& value);

} // namespace hv
