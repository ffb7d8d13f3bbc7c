#pragma once
// A result set read completely into memory, with typed accessors that hide how each backend
// hands values back (SQLite: dates as canonical text, decimals as text; PostgreSQL: numeric
// as text, timestamps as date-times).
#include "Money.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace hv::db {

class Rows;

// One row of a `Rows`; cheap to copy, valid while the `Rows` lives.
class Row {
public:
    Row(const Rows* rows, int index) : rows_(rows), index_(index) {}
    int index() const { return index_; }
    QVariant value(QStringView column) const;
    QVariant value(int column) const;
    bool isNull(QStringView column) const;
    // Text of the value; NULL gives the empty text.
    QString text(QStringView column) const;
    qint64 int64(QStringView column, qint64 ifNull = 0) const;
    int int32(QStringView column, int ifNull = 0) const { return static_cast<int>(int64(column, ifNull)); }
    Money money(QStringView column) const;
    std::optional<Money> moneyOrNull(QStringView column) const;
    // Bit columns: any non-zero number, "T", "True" and "Y" read as true.
    bool flag(QStringView column) const;
    // A NULL or unreadable value gives an invalid QDateTime.
    QDateTime dateTime(QStringView column) const;
    QByteArray bytes(QStringView column) const;

private:
    // The stored value itself (a null value for a column the result lacks), without copying.
    const QVariant& cell(QStringView column) const;
    const Rows* rows_;
    int index_;
};

class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, std::vector<QVariantList> data);

    const QStringList& columns() const { return columns_; }
    int size() const { return static_cast<int>(data_.size()); }
    bool empty() const { return data_.empty(); }
    // Case-insensitive; -1 when the result has no such column.
    int columnIndex(QStringView name) const;
    Row operator[](int row) const { return Row(this, row); }
    Row first() const { return Row(this, 0); }
    const QVariantList& raw(int row) const { return data_[static_cast<size_t>(row)]; }
    // Hands the values over without copying them (a list model that keeps them); the rows are
    // left empty, the column names stay.
    std::vector<QVariantList> takeData() { return std::exchange(data_, {}); }

    class const_iterator {
    public:
        const_iterator(const Rows* r, int i) : r_(r), i_(i) {}
        Row operator*() const { return Row(r_, i_); }
        const_iterator& operator++() { ++i_; return *this; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }
    private:
        const Rows* r_;
        int i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    QStringList columns_;
    QHash<QString, int> index_;   // upper-case name -> position
    std::vector<QVariantList> data_;
};

// Conversions used by the accessors and by code that holds plain QVariants.
QDateTime variantToDateTime(const QVariant& v);
// The text forms the tables hold, read at fixed positions: "yyyy-MM-dd HH:mm:ss.zzz",
// "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd" (also with "T" between date and time). Answers the same
// date-time as QDateTime::fromString with that format; an invalid one for any other text (other
// forms, impossible dates or times, blanks around it).
QDateTime parseDateTimeText(QStringView text);
QDateTime parseDateTimeText(QLatin1StringView text);
// The stored text "yyyy-MM-dd HH:mm:ss.zzz" of a local date-time, written by hand; the same text
// as QDateTime::toString with that format.
QString dateTimeText(const QDateTime& dt);
std::optional<Money> variantToMoney(const QVariant& v);
bool variantToFlag(const QVariant& v);

} // namespace hv::db
