/*
 * Reads query results and the values in them: stored date-time text is parsed at fixed character
 * positions and written back the same way, a Rows keeps the column names with the rows and finds
 * columns by name, and each Row reads one row's cells through that lookup. The typed accessors
 * share the free conversion functions, so code holding a plain QVariant gets the same readings.
 * Cells are looked up by reference and, where the stored type already matches, returned without
 * conversion. A missing column or a NULL gives an empty, zero, false or invalid result instead of
 * an error in release builds.
 */
#include "Rows.h"

namespace hv::db {

namespace {

// Reads one character as UTF-16 from either text type, so one parser serves both QStringView and
// QLatin1StringView. There is no bounds check: callers test the length first.
template <class Text>
char16_t at(const Text& s, qsizetype pos)
{
    return QChar(s[pos]).unicode();
}

// The decimal value of `count` digits starting at `pos`, or -1 at the first non-digit; e.g. "09"
// gives 9. Counts here are four or fewer, so the value cannot overflow.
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
    // The length is tested before any position is read, so the unchecked reads below stay inside
    // the text; lengths 10, 19 and 23 are the date alone, the date with seconds and the date with
    // milliseconds.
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
    // Digits alone allow month 13 or hour 25; these checks turn impossible dates and times into an
    // invalid result, matching QDateTime::fromString.
    if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, sec, ms))
        return {};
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
    // Invalid values, values with a zone or offset, and years that do not fit four digits are left
    // to Qt's formatter.
    if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
        return dt.toString(format);
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1 || d.year() > 9999)
        return dt.toString(format);
    // 23 characters: 4+2+2 date digits, 2+2+2 time digits, 3 millisecond digits and six
    // separators, and every one is written below.
    QString out(23, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    // Writes `digits` digits right to left with leading zeros, then moves past them; e.g. put(7,
    // 2) writes "07".
    auto put = [&p](int value, int digits) {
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
    // The hash is built only for results wider than the 24 columns columnIndex scans, under
    // upper-case keys so lookups ignore case.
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
        // Comparing lengths first rejects most names before the case-insensitive comparison runs.
        for (int i = 0; i < columns_.size(); ++i)
            if (columns_[i].size() == name.size() && QStringView(columns_[i]).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    return index_.value(name.toString().toUpper(), -1);
}

QVariant Row::value(int column) const
{
    const QVariantList& r = rows_->raw(index_);
    // A column outside the row gives a null QVariant; the row index itself is not checked.
    return column >= 0 && column < r.size() ? r[column] : QVariant();
}

QVariant Row::value(QStringView column) const
{
    const int c = rows_->columnIndex(column);
    // Only debug builds stop here; otherwise an unknown name gives index -1 and so a null value.
    Q_ASSERT_X(c >= 0, "Row::value", qPrintable(column.toString()));
    return value(c);
}

const QVariant& Row::cell(QStringView column) const
{
    static const QVariant none;
    const int c = rows_->columnIndex(column);
    Q_ASSERT_X(c >= 0, "Row::cell", qPrintable(column.toString()));
    const QVariantList& r = rows_->raw(index_);
    // A reference either to the stored value or to one shared null, so callers read it without a
    // copy.
    return c >= 0 && c < r.size() ? r[c] : none;
}

bool Row::isNull(QStringView column) const
{
    return cell(column).isNull();
}

QString Row::text(QStringView column) const
{
    const QVariant& v = cell(column);
    // Text already stored as QString is returned as it is, with no conversion.
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(v.constData());
    return v.isNull() ? QString() : v.toString();
}

qint64 Row::int64(QStringView column, qint64 ifNull) const
{
    const QVariant& v = cell(column);
    if (v.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(v.constData());
    if (v.isNull())
        return ifNull;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Text that is not a whole number but reads as money, such as a decimal, gives its whole part:
    // the integer division drops the fraction toward zero.
    if (auto m = variantToMoney(v))
        return m->raw() / Money::Scale;
    return ifNull;
}

Money Row::money(QStringView column) const
{
    return moneyOrNull(column).value_or(Money());
}

std::optional<Money> Row::moneyOrNull(QStringView column) const
{
    return variantToMoney(cell(column));
}

bool Row::flag(QStringView column) const
{
    return variantToFlag(cell(column));
}

QDateTime Row::dateTime(QStringView column) const
{
    return variantToDateTime(cell(column));
}

QByteArray Row::bytes(QStringView column) const
{
    return cell(column).toByteArray();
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
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString:
        // The stored text form, read in place.
        if (QDateTime dt = parseDateTimeText(QStringView(*static_cast<const QString*>(v.constData()))); dt.isValid())
            return dt;
        break;
    default:
        break;
    }
    // Trimming lets through values with surrounding blanks, which the fixed-position reader
    // refuses.
    const QString s = v.toString().trimmed();
    // The forms the tables hold are read directly; anything else goes through Qt's readers.
    if (QDateTime dt = parseDateTimeText(QStringView(s)); dt.isValid())
        return dt;
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // PostgreSQL may print fewer than three millisecond digits.
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // Rebuilt from its date and time so any offset in the text is dropped and only the wall-clock
    // reading stays.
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
        // Integers count whole units; doubles and every other type go through Money's own readers.
        return Money::fromWhole(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(v.toDouble());
    default:
        // A QVariant already holding a Money is returned as it is; anything else is read from its
        // text form.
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
    // Compared without case, so "t", "true" and "y" match too; "N", "F" and empty text fall
    // through to the number test and read as false.
    if (s.compare(u"T", Qt::CaseInsensitive) == 0 || s.compare(u"TRUE", Qt::CaseInsensitive) == 0
        || s.compare(u"Y", Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    // Any text that reads as a non-zero number is true, e.g. "2" or "-1"; "0" and "0.0" are false.
    return ok && d != 0;
}

} // namespace hv::db
