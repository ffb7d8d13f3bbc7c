/*
 * Keeps the numbered lines of a bill consistent across two line tables and carries out the
 * customer order line commands. LineTable names a table with its bill and line-number columns;
 * ReadLineRows, the ReadLines templates and LineNumbering build their statements from it, so one
 * set of numbering rules serves both tables. Each OrderLines command checks its values, opens a
 * db::Transaction on the shared connection, asks LineNumbering for the numbers it needs, and
 * commits or rolls back. Every outcome comes back as a LineResult whose message is built by the
 * linetext functions, with the connection's lastError as the detail.
 */
#include "OrderLines.h"

#include <algorithm>

namespace hv {

namespace {

// Upper bound of CIPkgs, the same 32767 that quantityRange states in its text.
constexpr int kMaxQuantity = 32767;
// Attempts of an insert whose number another workstation took at the same moment.
constexpr int kInsertAttempts = 3;

QString name(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

// ---- texts ------------------------------------------------------------------------------------

namespace linetext {

QString billGone(const QString& bill)
{
    return QStringLiteral("The bill \"%1\" no longer exists.").arg(bill);
}

QString lineGone(int subNo)
{
    return QStringLiteral("Line %1 of this bill no longer exists. The lines are shown again as they are stored.").arg(subNo);
}

QString addFailed(const QString& detail)
{
    return QStringLiteral("The new line could not be added; nothing was saved: %1").arg(detail);
}

QString saveFailed(const QString& detail)
{
    return QStringLiteral("The line could not be saved; it is kept as it was: %1").arg(detail);
}

QString deleteFailed(const QString& detail)
{
    return QStringLiteral("The line could not be deleted; the lines are kept as they were: %1").arg(detail);
}

QString moveFailed(const QString& detail)
{
    return QStringLiteral("The line could not be moved; the lines are kept as they were: %1").arg(detail);
}

QString quantityRange(const QString& what)
{
    return QStringLiteral("\"%1\" must be a whole number from 0 to 32767.").arg(what);
}

} // namespace linetext

QVariant TextOrNull(const QString& text)
{
    // A NULL QVariant typed as string, so the bound parameter keeps its type when the text is
    // empty.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

QVariant IntOrNull(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

// ---- line tables ------------------------------------------------------------------------------

const LineTable& LineTable::orders()
{
    static const LineTable t{"CustOrderInfo", "CILaNo", "CISubNo"};
    return t;
}

const LineTable& LineTable::carriers()
{
    static const LineTable t{"CarInfo", "CFLaNo", "CFSubNo"};
    return t;
}

std::optional<db::Rows> ReadLineRows(db::Connection& conn, const LineTable& t, const QString& columns,
                                     const QString& bill, std::optional<int> subNo)
{
    // One line by its number needs no order; the whole bill is ordered by line number below.
    if (subNo)
        return conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? AND %4 = ?")
                              .arg(columns, name(t.table), name(t.billColumn), name(t.subColumn)),
                          {bill, *subNo});
    return conn.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                          .arg(columns, name(t.table), name(t.billColumn), name(t.subColumn)),
                      {bill});
}

// ---- numbering --------------------------------------------------------------------------------

std::optional<std::vector<int>> LineNumbering::numbers(const QString& bill)
{
    // The arguments fill %1 with the table, %2 with the bill column and %3 with the line column;
    // %3 appears twice.
    const auto rows = conn_.query(QStringLiteral("SELECT %3 FROM %1 WHERE %2 = ? ORDER BY %3")
                                      .arg(name(t_.table), name(t_.billColumn), name(t_.subColumn)),
                                  {bill});
    if (!rows)
        return std::nullopt;
    std::vector<int> out;
    out.reserve(static_cast<size_t>(rows->size()));
    for (const db::Row r : *rows)
        out.push_back(r.int32(name(t_.subColumn)));
    return out;
}

std::optional<int> LineNumbering::highest(const QString& bill)
{
    const auto rows = conn_.query(QStringLiteral("SELECT MAX(%3) AS n FROM %1 WHERE %2 = ?")
                                      .arg(name(t_.table), name(t_.billColumn), name(t_.subColumn)),
                                  {bill});
    if (!rows)
        return std::nullopt;
    // MAX over a bill without lines gives one row holding NULL; the empty check covers a result
    // with no row at all.
    return rows->empty() ? 0 : rows->first().int32(u"n", 0);
}

std::optional<bool> LineNumbering::billExists(const QString& bill, bool hold)
{
    // The lock clause is appended only when asked for and a transaction is open, else the
    // statement is a plain select.
    const QString lock = hold && conn_.transactionDepth() > 0 ? conn_.dialect().lockRowsSql() : QString();
    const auto rows = conn_.query(QStringLiteral("SELECT LaNo FROM Lading WHERE LaNo = ?") + lock, {bill});
    if (!rows)
        return std::nullopt;
    return !rows->empty();
}

bool LineNumbering::setNumber(const QString& bill, int from, int to)
{
    if (!conn_.exec(QStringLiteral("UPDATE %1 SET %3 = ? WHERE %2 = ? AND %3 = ?").arg(name(t_.table), name(t_.billColumn), name(t_.subColumn)),
                    {to, bill, from}))
        return false;
    // Zero affected rows, with no database error, means no line held `from` any more.
    return conn_.rowsAffected() == 1;
}

bool LineNumbering::renumber(const QString& bill)
{
    const auto current = numbers(bill);
    if (!current)
        return false;
    const std::vector<int>& n = *current;
    if (n.empty())
        return true;
    // Ascending numbers of 1 or more can each take their place in order: the k-th line's target k
    // is never above its own number, and every line below it already holds a smaller one.
    // Numbers below 1 (never written by this program) go through free numbers above the highest.
    if (n.front() < 1) {
        // base is at least the count and the highest number, so the temporary numbers above it
        // clash with neither the old numbers nor the targets 1 to n; e.g. {-1, 0, 3} gives base 3,
        // moves to 4, 5, 6, then to 1, 2, 3.
        const int base = std::max(n.back(), static_cast<int>(n.size()));
        for (size_t i = 0; i < n.size(); ++i)
            if (!setNumber(bill, n[i], base + 1 + static_cast<int>(i)))
                return false;
        for (size_t i = 0; i < n.size(); ++i)
            if (!setNumber(bill, base + 1 + static_cast<int>(i), static_cast<int>(i) + 1))
                return false;
        return true;
    }
    // E.g. {2, 5, 6}: 2 becomes 1, 5 takes the freed 2, 6 becomes 3; a line already at its target
    // is left alone.
    for (size_t i = 0; i < n.size(); ++i) {
        const int target = static_cast<int>(i) + 1;
        if (n[i] != target && !setNumber(bill, n[i], target))
            return false;
    }
    return true;
}

LineResult LineNumbering::move(const QString& bill, int line, bool up)
{
    LineResult r;
    db::Transaction t(conn_);
    if (!t.ok()) {
        r.message = linetext::moveFailed(conn_.lastError());
        return r;
    }
    const auto current = numbers(bill);
    if (!current) {
        r.message = linetext::moveFailed(conn_.lastError());
        return r;
    }
    const std::vector<int>& n = *current;
    // The line is looked up by its number, not its position, because numbers may have gaps.
    const auto at = std::find(n.begin(), n.end(), line);
    if (at == n.end()) {
        r.message = linetext::lineGone(line);
        return r;
    }
    if ((up && at == n.begin()) || (!up && at + 1 == n.end())) {
        r.ok = true;   // the first line up or the last line down: nothing to do
        r.line = line;
        return r;
    }
    // The neighbour is the next existing number, e.g. moving 3 up in {1, 3, 4} swaps with 1
    // through spare 5: 3 to 5, 1 to 3, 5 to 1, answering 1.
    const int other = up ? *(at - 1) : *(at + 1);
    // A number no line of the bill has, inside this transaction.
    const int spare = std::max(n.back(), 0) + 1;
    if (!setNumber(bill, line, spare) || !setNumber(bill, other, line) || !setNumber(bill, spare, other) || !t.commit()) {
        const QString error = conn_.lastError();
        t.rollback();
        // An empty error means a setNumber matched no row rather than a database failure.
        r.message = linetext::moveFailed(error.isEmpty() ? QStringLiteral("another workstation changed the lines meanwhile.") : error);
        return r;
    }
    r.ok = true;
    r.line = other;
    return r;
}

// ---- customer order lines ---------------------------------------------------------------------

namespace {

// Used by both read and line; orderLineOf takes these columns by name.
const QString kOrderColumns = QStringLiteral("CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo");

std::optional<int> optionalInt(const db::Row& r, QStringView column)
{
    // A NULL quantity stays empty instead of reading as 0.
    if (r.isNull(column))
        return std::nullopt;
    return r.int32(column);
}

OrderLine orderLineOf(const db::Row& r)
{
    OrderLine l;
    l.subNo = r.int32(u"CISubNo");
    l.orderNo = r.text(u"CIOrderNo");
    l.packages = optionalInt(r, u"CIPkgs");
    l.weight = optionalInt(r, u"CIWeight");
    l.pallet = r.flag(u"CIPallet");
    l.info = r.text(u"CIInfo");
    return l;
}

QString checkOrderValues(const OrderLineValues& v)
{
    // Only the package count is range-checked here; the other values are written as given.
    if (v.packages && (*v.packages < 0 || *v.packages > kMaxQuantity))
        return linetext::quantityRange(QStringLiteral("# Pkgs"));
    return {};
}

} // namespace

std::optional<std::vector<OrderLine>> OrderLines::read(const QString& bill)
{
    return ReadLines(conn_, LineTable::orders(), kOrderColumns, bill, std::nullopt, orderLineOf, lastError_);
}

std::optional<OrderLine> OrderLines::line(const QString& bill, int subNo)
{
    return ReadLine(conn_, LineTable::orders(), kOrderColumns, bill, subNo, orderLineOf, lastError_);
}

OrderTotals OrderLines::totals(const std::vector<OrderLine>& lines)
{
    OrderTotals t;
    for (const OrderLine& l : lines) {
        // Empty quantities add 0; the sums are qint64 so they may exceed the int range.
        t.packages += l.packages.value_or(0);
        t.weight += l.weight.value_or(0);
    }
    return t;
}

int OrderLines::lastSubNo(const QString& bill)
{
    // A failed read also gives 0, so the caller cannot tell it from a bill without lines.
    return LineNumbering(conn_, LineTable::orders()).highest(bill).value_or(0);
}

LineResult OrderLines::add(const QString& bill, const OrderLineValues& v)
{
    LineResult r;
    r.message = checkOrderValues(v);
    if (!r.message.isEmpty())
        return r;
    LineNumbering numbering(conn_, LineTable::orders());
    // Each attempt is a new transaction that reads the highest number afresh.
    for (int attempt = 1; attempt <= kInsertAttempts; ++attempt) {
        db::Transaction t(conn_);
        if (!t.ok()) {
            r.message = linetext::addFailed(conn_.lastError());
            return r;
        }
        const auto exists = numbering.billExists(bill);
        // A bill that is gone ends the command at once; a failed check is reported together with a
        // failed highest read below.
        if (exists && !*exists) {
            r.message = linetext::billGone(bill);
            return r;
        }
        const auto high = numbering.highest(bill);
        if (!exists || !high) {
            r.message = linetext::addFailed(conn_.lastError());
            return r;
        }
        // Taken inside the same transaction as the insert, so a number read earlier is never used.
        const int number = *high + 1;
        if (conn_.exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo, CIPkgs, CIWeight, CIPallet, CIInfo) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {bill, number, TextOrNull(v.orderNo), IntOrNull(v.packages), IntOrNull(v.weight), v.pallet, TextOrNull(v.info)})
            && t.commit()) {
            r.ok = true;
            r.line = number;
            return r;
        }
        const QString error = conn_.lastError();
        t.rollback();
        r.message = linetext::addFailed(error);
        // Another workstation took the number at the same moment: take the next one.
        const auto after = numbering.highest(bill);
        // Retry only when the highest number has reached the one tried, that is another line took
        // it; any other failure returns its message, and after the last attempt the last failure
        // message stays.
        if (!after || *after < number)
            return r;
    }
    return r;
}

LineResult OrderLines::update(const QString& bill, int subNo, const OrderLineValues& v)
{
    LineResult r;
    r.message = checkOrderValues(v);
    if (!r.message.isEmpty())
        return r;
    db::Transaction t(conn_);
    if (!t.ok()) {
        r.message = linetext::saveFailed(conn_.lastError());
        return r;
    }
    // The line number is not changed; only the values of the one line are written.
    if (!conn_.exec(QStringLiteral("UPDATE CustOrderInfo SET CIOrderNo = ?, CIPkgs = ?, CIWeight = ?, CIPallet = ?, CIInfo = ? "
                                   "WHERE CILaNo = ? AND CISubNo = ?"),
                    {TextOrNull(v.orderNo), IntOrNull(v.packages), IntOrNull(v.weight), v.pallet, TextOrNull(v.info), bill, subNo})) {
        r.message = linetext::saveFailed(conn_.lastError());
        return r;
    }
    // No row matched: the line was deleted meanwhile, and nothing is committed.
    if (conn_.rowsAffected() != 1) {
        r.message = linetext::lineGone(subNo);
        return r;
    }
    if (!t.commit()) {
        r.message = linetext::saveFailed(conn_.lastError());
        return r;
    }
    r.ok = true;
    r.line = subNo;
    return r;
}

LineResult OrderLines::remove(const QString& bill, int subNo)
{
    LineResult r;
    LineNumbering numbering(conn_, LineTable::orders());
    db::Transaction t(conn_);
    if (!t.ok()) {
        r.message = linetext::deleteFailed(conn_.lastError());
        return r;
    }
    const auto before = numbering.numbers(bill);
    if (!before) {
        r.message = linetext::deleteFailed(conn_.lastError());
        return r;
    }
    const auto at = std::find(before->begin(), before->end(), subNo);
    if (at == before->end()) {
        r.message = linetext::lineGone(subNo);
        return r;
    }
    // The 1-based position of the line, kept for choosing the line to stand on after renumbering.
    const int position = static_cast<int>(at - before->begin()) + 1;
    // Renumbering in the same transaction closes the gap, so a failure of either step rolls both
    // back.
    if (!conn_.exec(QStringLiteral("DELETE FROM CustOrderInfo WHERE CILaNo = ? AND CISubNo = ?"), {bill, subNo}) || !numbering.renumber(bill)
        || !t.commit()) {
        const QString error = conn_.lastError();
        t.rollback();
        r.message = linetext::deleteFailed(error);
        return r;
    }
    r.ok = true;
    // The line now at the same position, or the new last one: removing 2 of {1, 2, 3} stands on 2,
    // removing 3 stands on 2, removing the only line gives 0.
    r.line = std::min(position, static_cast<int>(before->size()) - 1);
    return r;
}

LineResult OrderLines::moveUp(const QString& bill, int subNo)
{
    return LineNumbering(conn_, LineTable::orders()).move(bill, subNo, true);
}

LineResult OrderLines::moveDown(const QString& bill, int subNo)
{
    return LineNumbering(conn_, LineTable::orders()).move(bill, subNo, false);
}

} // namespace hv
