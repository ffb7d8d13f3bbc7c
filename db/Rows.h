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

// A stored UTF-8 text as a QString, every character kept: QString::fromUtf8 would drop a leading
// U+FEFF as a byte-order mark, though in a stored value it is a character like any other.
QString textFromUtf8(const char* utf8, qsizetype bytes);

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
    // Only for results held as value lists.
    const QVariant& cell(int column) const;
    const Rows* rows_;
    int index_;
};

class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, std::vector<QVariantList> data);

    const QStringList& columns() const { return columns_; }
    int size() const { return compact_ ? compactRows_ : static_cast<int>(data_.size()); }
    bool empty() const { return size() == 0; }
    // Case-insensitive; -1 when the result has no such column.
    int columnIndex(QStringView name) const;
    Row operator[](int row) const { return Row(this, row); }
    Row first() const { return Row(this, 0); }
    // The row's values. A result read compactly (see RowsBuilder) turns into value lists, all
    // rows at once, at the first call (so even a const Rows is used by one thread at a time).
    const QVariantList& raw(int row) const;
    // Hands the values over without copying them (a list model that keeps them); the rows are
    // left empty, the column names stay.
    std::vector<QVariantList> takeData();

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
    friend class Row;
    friend class RowsBuilder;

    // A value of a compact result: numbers in place, texts as UTF-8 in `text_`, bytes in `blobs_`.
    struct Cell {
        enum Kind : quint8 { Null, Integer, Real, Text, TextWithoutData, Blob };
        Kind kind = Null;
        qint32 size = 0;   // Text: bytes
        union {
            qint64 integer = 0;
            double real;
            qint64 offset;   // Text: into text_ (see textData); Blob: into blobs_
        };
    };
    // Cells and texts are kept in chunks that never move (no copy as a result grows, and blocks
    // small enough for the allocator to reuse).
    static constexpr int CellChunkBits = 12;
    static constexpr size_t CellChunk = size_t(1) << CellChunkBits;
    static constexpr size_t TextChunk = 64 * 1024 - 64;
    const Cell& cellAt(int row, int column) const
    {
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(columns_.size()) + static_cast<size_t>(column);
        return cells_[i >> CellChunkBits][i & (CellChunk - 1)];
    }
    const char* textData(const Cell& cell) const
    {
        return text_[static_cast<size_t>(cell.offset >> 32)].data() + (cell.offset & 0xffffffff);
    }
    // The value exactly as a value list holds it.
    QVariant variantOf(const Cell& cell) const;
    QString textOf(const Cell& cell) const;
    // Turns a compact result into value lists (raw() hands out references to them).
    void expand() const;

    QStringList columns_;
    QHash<QString, int> index_;   // upper-case name -> position
    mutable std::vector<QVariantList> data_;
    // A compact result (built by RowsBuilder) until raw() or takeData() expands it.
    mutable bool compact_ = false;
    mutable int compactRows_ = 0;
    mutable std::vector<std::vector<Cell>> cells_;   // row by row, CellChunk cells a chunk
    mutable size_t cellCount_ = 0;
    mutable std::vector<std::vector<char>> text_;   // Text cells' offset: chunk << 32 | position
    mutable std::vector<QByteArray> blobs_;
};

// Builds a result from values read one at a time, row by row, without a value list per row or a
// QString per text: the values become QVariants (exactly those a value list would hold: INTEGER
// as qlonglong, REAL as double, TEXT as QString, BLOB as QByteArray, NULL as a null QString) only
// when asked for, and the typed accessors read numbers, texts and dates straight from them.
class RowsBuilder {
public:
    explicit RowsBuilder(QStringList columns);
    void addNull() { add(Rows::Cell::Null, 0, 0); }
    void addInteger(qint64 v) { add(Rows::Cell::Integer, 0, v); }
    void addReal(double v);
    // UTF-8 text; `utf8` may be null (read as QString::fromUtf8 would).
    void addText(const char* utf8, int bytes);
    void addBlob(QByteArray bytes);
    // The rows added (every row complete); the builder is left empty.
    Rows take();

private:
    Rows::Cell& next();
    void add(Rows::Cell::Kind kind, qint32 size, qint64 value);
    Rows rows_;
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
