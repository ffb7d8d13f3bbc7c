/*
 * Holds query results in one of two forms: a compact form filled by RowsBuilder, where each cell
 * is a small tagged record pointing into chunked text and blob stores, or a list of QVariant rows.
 * Row's typed accessors read compact cells directly where the cell kind allows and otherwise build
 * a QVariant and convert it through the shared variantTo helpers. A call to raw or takeData
 * expands a compact result into the list form once and frees the compact stores. The file also
 * reads and writes the fixed date-time text form yyyy-MM-dd HH:mm:ss.zzz.
 */
#include "Rows.h"

#include <QStringDecoder>

#include <algorithm>

namespace hv::db {

namespace {

// Reads one UTF-16 unit from either a QStringView or a Latin-1 view, so one parser serves both.
template <class Text>
char16_t at(const Text& s, qsizetype pos)
{
    return QChar(s[pos]).unicode();
}

// Returns -1 as soon as a character is not an ASCII digit; callers must first make sure pos +
// count lies within the text.
template <class Text>
int digitsAt(const Text& s, qsizetype pos, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = at(s, pos + i);
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

template <class Text>
QDateTime parseFixed(const Text& s)
{
    const qsizetype n = s.size();
    // Only a date (10), a date-time with seconds (19) or with milliseconds (23) is accepted;
    // checking the length first keeps every fixed index below in range.
    if ((n != 10 && n != 19 && n != 23) || at(s, 4) != u'-' || at(s, 7) != u'-')
        return {};
    const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return {};
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (n > 10) {
        if ((at(s, 10) != u' ' && at(s, 10) != u'T') || at(s, 13) != u':' || at(s, 16) != u':')
            return {};
        h = digitsAt(s, 11, 2);
        mi = digitsAt(s, 14, 2);
        sec = digitsAt(s, 17, 2);
        if (n == 23) {
            if (at(s, 19) != u'.')
                return {};
            ms = digitsAt(s, 20, 3);
        }
        if (h < 0 || mi < 0 || sec < 0 || ms < 0)
            return {};
    }
    // The digit checks let through month 13 or hour 25; these range checks reject them.
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, sec, ms))
        return {};
    // No zone is given, so the result is local time, the kind dateTimeText writes on its fast
    // path.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec, ms));
}

} // namespace

QDateTime parseDateTimeText(QStringView text)
{
    return parseFixed(text);
}

QDateTime parseDateTimeText(QLatin1StringView text)
{
    return parseFixed(text);
}

QString dateTimeText(const QDateTime& dt)
{
    static const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    // Only valid local times take the hand-written path; everything else goes through Qt's
    // formatter with the same format.
    if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
        return dt.toString(format);
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Years outside 1 to 9999 do not fit four digits, so Qt formats them.
    if (d.year() < 1 || d.year() > 9999)
        return dt.toString(format);
    // Exactly 23 units: ten for the date, a space, eight for the time, a point and three
    // millisecond digits.
    QString out(23, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    auto put = [&p](int value, int digits) {
        // Writes digits right to left with zero padding: month 3 with two digits gives "03".
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            p[i] = static_cast<char16_t>(u'0' + value % 10);
        p += digits;
    };
    put(d.year(), 4);
    *p++ = u'-';
    put(d.month(), 2);
    *p++ = u'-';
    put(d.day(), 2);
    *p++ = u' ';
    put(t.hour(), 2);
    *p++ = u':';
    put(t.minute(), 2);
    *p++ = u':';
    put(t.second(), 2);
    *p++ = u'.';
    put(t.msec(), 3);
    return out;
}

Rows::Rows(QStringList columns, std::vector<QVariantList> data)
    : columns_(std::move(columns)), data_(std::move(data))
{
    // Above 24 columns a hash of upper-cased names backs lookup; columnIndex chooses between scan
    // and hash by the same threshold.
    if (columns_.size() > 24)
        for (int i = 0; i < columns_.size(); ++i)
            index_.insert(columns_[i].toUpper(), i);
}

int Rows::columnIndex(QStringView name) const
{
    // Results have few columns: a scan without allocation beats hashing an upper-cased copy.
    if (columns_.size() <= 24) {
        // Callers mostly spell the name as the result does: an exact match first.
        for (int i = 0; i < columns_.size(); ++i)
            if (QStringView(columns_[i]) == name)
                return i;
        // The case-insensitive pass compares lengths first as a cheap filter.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].size() == name.size() && QStringView(columns_[i]).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return index_.value(name.toString().toUpper(), -1);
}

QString textFromUtf8(const char* utf8, qsizetype bytes)
{
    // ConvertInitialBom makes the decoder turn a leading byte-order mark into a character instead
    // of dropping it.
    if (bytes >= 3 && uchar(utf8[0]) == 0xEF && uchar(utf8[1]) == 0xBB && uchar(utf8[2]) == 0xBF)
        return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom)(QByteArrayView(utf8, bytes));
    return QString::fromUtf8(utf8, bytes);
}

QString Rows::textOf(const Cell& cell) const
{
    if (cell.kind == Cell::TextWithoutData)
        return QString::fromUtf8(static_cast<const char*>(nullptr), cell.size);
    return textFromUtf8(textData(cell), cell.size);
}

QVariant Rows::variantOf(const Cell& cell) const
{
    switch (cell.kind) {
    case Cell::Integer:
        return QVariant(qlonglong(cell.integer));
    case Cell::Real:
        return QVariant(cell.real);
    case Cell::Text:
    case Cell::TextWithoutData:
        return QVariant(textOf(cell));
    case Cell::Blob:
        // The cell's offset indexes blobs_, as set by addBlob.
        return QVariant(blobs_[static_cast<size_t>(cell.offset)]);
    case Cell::Null:
        break;
    }
    // A null cell becomes a null QVariant typed as QString rather than an invalid one.
    return QVariant(QMetaType::fromType<QString>());
}

// Builds one QVariantList per row from the compact cells, then drops the compact stores; the
// stores are cleared only after the loop because variantOf reads them. Does nothing once expanded.
void Rows::expand() const
{
    if (!compact_)
        return;
    const int n = static_cast<int>(columns_.size());
    std::vector<QVariantList> data;
    data.reserve(static_cast<size_t>(compactRows_));
    for (int r = 0; r < compactRows_; ++r) {
        QVariantList row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.append(variantOf(cellAt(r, c)));
        data.push_back(std::move(row));
    }
    data_ = std::move(data);
    compact_ = false;
    compactRows_ = 0;
    cells_ = {};
    cellCount_ = 0;
    text_ = {};
    blobs_ = {};
}

const QVariantList& Rows::raw(int row) const
{
    expand();
    // The row index is not checked.
    return data_[static_cast<size_t>(row)];
}

std::vector<QVariantList> Rows::takeData()
{
    expand();
    // Leaves the result with its columns but no rows.
    return std::exchange(data_, {});
}

RowsBuilder::RowsBuilder(QStringList columns)
{
    rows_.columns_ = std::move(columns);
    if (rows_.columns_.size() > 24)
        for (int i = 0; i < rows_.columns_.size(); ++i)
            rows_.index_.insert(rows_.columns_[i].toUpper(), i);
    // A builder's result is compact from the start, even with no rows.
    rows_.compact_ = true;
}

Rows::Cell& RowsBuilder::next()
{
    std::vector<std::vector<Rows::Cell>>& cells = rows_.cells_;
    // Each chunk is reserved to CellChunk and never filled past it, so its buffer never
    // reallocates and earlier cells stay where they are.
    if (cells.empty() || cells.back().size() == Rows::CellChunk) {
        cells.emplace_back();
        cells.back().reserve(Rows::CellChunk);
    }
    ++rows_.cellCount_;
    // Cells are added in row-major order; take derives the row count from cellCount_.
    return cells.back().emplace_back();
}

void RowsBuilder::add(Rows::Cell::Kind kind, qint32 size, qint64 value)
{
    Rows::Cell& cell = next();
    cell.kind = kind;
    cell.size = size;
    cell.integer = value;
}

void RowsBuilder::addReal(double v)
{
    Rows::Cell& cell = next();
    cell.kind = Rows::Cell::Real;
    cell.real = v;
}

void RowsBuilder::addText(const char* utf8, int bytes)
{
    if (!utf8) {
        add(Rows::Cell::TextWithoutData, bytes, 0);
        return;
    }
    std::vector<std::vector<char>>& text = rows_.text_;
    // A new chunk starts when the current one lacks room and is reserved to at least the text's
    // size, so no chunk reallocates and a long text gets a chunk of its own.
    if (text.empty() || text.back().capacity() - text.back().size() < static_cast<size_t>(bytes)) {
        text.emplace_back();
        text.back().reserve(std::max(Rows::TextChunk, static_cast<size_t>(bytes)));
    }
    std::vector<char>& chunk = text.back();
    // Packs the chunk index into the high 32 bits and the byte position into the low 32: chunk 2
    // at byte 100 gives (2 << 32) | 100.
    const qint64 offset = (static_cast<qint64>(text.size() - 1) << 32) | static_cast<qint64>(chunk.size());
    chunk.insert(chunk.end(), utf8, utf8 + bytes);
    add(Rows::Cell::Text, bytes, offset);
}

void RowsBuilder::addBlob(QByteArray bytes)
{
    rows_.blobs_.push_back(std::move(bytes));
    // Blob cells have size 0 and carry the blob's index in blobs_.
    add(Rows::Cell::Blob, 0, static_cast<qint64>(rows_.blobs_.size() - 1));
}

Rows RowsBuilder::take()
{
    const qsizetype n = rows_.columns_.size();
    // Cells divided by columns, so a trailing partial row is not counted: 7 cells over 3 columns
    // give 2 rows.
    rows_.compactRows_ = n > 0 ? static_cast<int>(rows_.cellCount_ / static_cast<size_t>(n)) : 0;
    Rows out = std::move(rows_);
    // Leaves the builder holding a default Rows with no columns.
    rows_ = Rows();
    return out;
}

namespace {

// The accessors' conversions of a value held as a QVariant.
QString variantText(const QVariant& v)
{
    // A QString is returned without conversion; a null value of any other type gives a null
    // QString.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    return v.isNull() ? QString() : v.toString();
}

qint64 variantInt64(const QVariant& v, qint64 ifNull)
{
    if (v.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(v.constData());
    if (v.isNull())
        return ifNull;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Text such as "12.75" fails toLongLong but parses as money; dividing raw by Scale truncates
    // toward zero, giving 12, or -12 for "-12.75".
    if (auto m = variantToMoney(v))
        return m->raw() / Money::Scale;
    return ifNull;
}

} // namespace

QVariant Row::value(int column) const
{
    if (rows_->compact_)
        return column >= 0 && column < rows_->columns_.size() ? rows_->variantOf(rows_->cellAt(index_, column)) : QVariant();
    const QVariantList& r = rows_->raw(index_);
    return column >= 0 && column < r.size() ? r[column] : QVariant();
}

QVariant Row::value(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    // An unknown name asserts in debug builds; otherwise c is -1 and the value is invalid.
    Q_ASSERT_X(c >= 0, "Row::value", qPrintable(column.toString()));
    return value(c);
}

const QVariant& Row::cell(int column) const
{
    static const QVariant none;
    // Reads only the list form; for a compact result or a negative column it returns a shared
    // empty QVariant, so each accessor checks compact_ before calling it.
    if (column < 0 || rows_->compact_)
        return none;
    const QVariantList& r = rows_->data_[static_cast<size_t>(index_)];
    return column >= 0 && column < r.size() ? r[column] : none;
}

// Each accessor reads a compact result's numbers, texts and dates directly and hands every
// other value to the same conversion a value list's QVariant goes through.
bool Row::isNull(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::isNull", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return cell(c).isNull();
    const Rows::Cell& k = rows_->cellAt(index_, c);
    switch (k.kind) {
    case Rows::Cell::Null:
        return true;
    case Rows::Cell::Integer:
    case Rows::Cell::Real:
        return false;
    default:
        // A text cell with bytes is never null; empty texts and blobs are decided by the QVariant
        // that variantOf builds.
        return k.size > 0 ? false : rows_->variantOf(k).isNull();
    }
}

QString Row::text(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::text", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return variantText(cell(c));
    const Rows::Cell& k = rows_->cellAt(index_, c);
    if (k.kind == Rows::Cell::Text || k.kind == Rows::Cell::TextWithoutData)
        return rows_->textOf(k);
    if (k.kind == Rows::Cell::Null)
        return QString();
    // Numbers and blobs become text through QVariant's conversion.
    return variantText(rows_->variantOf(k));
}

qint64 Row::int64(QStringView column, qint64 ifNull) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::int64", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return variantInt64(cell(c), ifNull);
    const Rows::Cell& k = rows_->cellAt(index_, c);
    if (k.kind == Rows::Cell::Integer)
        return k.integer;
    if (k.kind == Rows::Cell::Null)
        return ifNull;
    // Real, text and blob cells take the same path as a list-form value, so both forms give the
    // same answer.
    return variantInt64(rows_->variantOf(k), ifNull);
}

Money Row::money(QStringView column) const
{
    return moneyOrNull(column).value_or(Money());
}

std::optional<Money> Row::moneyOrNull(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::moneyOrNull", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return variantToMoney(cell(c));
    const Rows::Cell& k = rows_->cellAt(index_, c);
    switch (k.kind) {
    case Rows::Cell::Null:
        return std::nullopt;
    case Rows::Cell::Integer:
        // An integer holds whole units: 12 becomes raw 120000.
        return Money::fromWhole(k.integer);
    case Rows::Cell::Real:
        return Money::fromDouble(k.real);
    default:
        return variantToMoney(rows_->variantOf(k));
    }
}

bool Row::flag(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::flag", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return variantToFlag(cell(c));
    const Rows::Cell& k = rows_->cellAt(index_, c);
    if (k.kind == Rows::Cell::Integer)
        return k.integer != 0;
    if (k.kind == Rows::Cell::Null)
        return false;
    return variantToFlag(rows_->variantOf(k));
}

QDateTime Row::dateTime(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::dateTime", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return variantToDateTime(cell(c));
    const Rows::Cell& k = rows_->cellAt(index_, c);
    if (k.kind == Rows::Cell::Null)
        return {};
    if (k.kind == Rows::Cell::Text) {
        // Only plain ASCII can pass the fixed-position reader, so reading the UTF-8 bytes as
        // Latin-1 answers what reading the decoded text would.
        if (QDateTime dt = parseDateTimeText(QLatin1StringView(rows_->textData(k), k.size)); dt.isValid())
            return dt;
    }
    // Text the fixed reader rejects, and every other kind, falls back to the full conversion and
    // its other formats.
    return variantToDateTime(rows_->variantOf(k));
}

QByteArray Row::bytes(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::bytes", qPrintable(column.toString()));
    if (!rows_->compact_ || c < 0)
        return cell(c).toByteArray();
    const Rows::Cell& k = rows_->cellAt(index_, c);
    // A blob cell returns the stored array; other kinds convert through QVariant.
    if (k.kind == Rows::Cell::Blob)
        return rows_->blobs_[static_cast<size_t>(k.offset)];
    return rows_->variantOf(k).toByteArray();
}

QDateTime variantToDateTime(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        // Stored date-times have no zone: keep the wall-clock reading as it came.
        const QDateTime dt = v.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        // A plain date reads as midnight.
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        // The stored text form, read in place.
        if (QDateTime dt = parseDateTimeText(QStringView(*static_cast<const QString*>(v.constData()))); dt.isValid())
            return dt;
        break;
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    // The forms the tables hold are read directly; anything else goes through Qt's readers.
    if (QDateTime dt = parseDateTimeText(QStringView(s)); dt.isValid())
        return dt;
    // Tried in order; the first valid parse wins.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // PostgreSQL may print fewer than three millisecond digits.
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // The ISO reader may attach an offset; rebuilding from date and time keeps the wall-clock
    // reading, as in the QDateTime case.
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : QDateTime();
}

std::optional<Money> variantToMoney(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Integers are whole units: 7 becomes raw 70000.
        return Money::fromWhole(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(v.toDouble());
    default:
        // A QVariant already holding Money is returned as it is; anything else is parsed from its
        // text, so text that is not a number gives nullopt.
        if (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>())
            return v.value<Money>();
        return Money::parse(v.toString());
    }
}

bool variantToFlag(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed();
    // t, true and y in any case are true; other text is true only if it reads as a nonzero number,
    // so "0", "f", "no" and empty text are false.
    if (s.compare(u"T", Qt::CaseInsensitive) == 0 || s.compare(u"TRUE", Qt::CaseInsensitive) == 0
        || s.compare(u"Y", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0;
}

} // namespace hv::db
