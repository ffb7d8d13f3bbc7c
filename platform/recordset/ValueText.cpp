/*
 * Converts record values between typed forms and the text written for them, with strict parsers
 * that return std::nullopt on any malformed input rather than a partial value. Decimals are
 * rewritten to one canonical spelling; integers are range-checked without overflow; dates use a
 * fixed ISO-like layout that formatDateTime writes and parseDateTime reads back. Text is checked
 * against the characters XML can carry, and escapeText and unescapeText map everything else to and
 * from backslash sequences. parseHex serves both binary values and the four-digit escapes.
 */
#include "ValueText.h"

#include <limits>

namespace hv::recordset::text {

namespace {

bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Reads exactly `count` digits at `pos`.
std::optional<int> digitsAt(QStringView s, qsizetype pos, int count)
{
    // Fails when the field runs past the end, so callers can probe fixed offsets without checking
    // the length first.
    if (pos + count > s.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Whether the UTF-16 unit at `i` can stand in XML as it is (a surrogate only in a pair).
bool carriedAt(QStringView text, qsizetype i)
{
    // Accepts tab, newline and carriage return among the controls, rejects the two noncharacters,
    // and accepts a surrogate only when its partner sits beside it.
    const char16_t u = text[i].unicode();
    if (u < 0x20)
        return u == 0x09 || u == 0x0A || u == 0x0D;
    if (u == 0xFFFE || u == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(u))
        return i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(u))
        return i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
    return true;
}

} // namespace

std::optional<QString> canonicalDecimal(QStringView text)
{
    // Leading and trailing whitespace is ignored; anything else left over after the number makes
    // the whole input fail.
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    QString digits;   // every mantissa digit, in order
    // Counts digits, not characters, so leading zeros still count as places before the point: in
    // "0012.34" it is 4.
    qsizetype pointAt = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (isAsciiDigit(c))
            digits.append(c);
        else if (c == u'.' && pointAt < 0)
            pointAt = digits.size();
        else
            break;
    }
    // Rejects inputs with no mantissa digit, such as ".", "-" or "e5".
    if (digits.isEmpty())
        return std::nullopt;
    if (pointAt < 0)
        pointAt = digits.size();
    qint64 exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            expNegative = t[i] == u'-';
            ++i;
        }
        const qsizetype start = i;
        for (; i < t.size() && isAsciiDigit(t[i]); ++i) {
            exponent = exponent * 10 + (t[i].unicode() - '0');
            // The cap applies to the magnitude as it is read, so large negative exponents are
            // refused too, and the qint64 cannot overflow.
            if (exponent > 4000)   // far beyond any column's precision
                return std::nullopt;
        }
        if (i == start)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;

    // Worked example: "-0012.3400e1" gives digits "00123400", pointAt 4 and exponent 1, so point
    // is 5; whole becomes "00123", fraction "400", and after trimming the result is "-123.4".
    const qint64 point = pointAt + exponent;   // digits before the point
    QString whole;
    QString fraction;
    if (point <= 0) {
        // For ".5e-2", point is -2, so two zeros are prefixed and the result is "0.005".
        whole = QStringLiteral("0");
        fraction = QString(static_cast<qsizetype>(-point), u'0') + digits;
    } else if (point >= digits.size()) {
        whole = digits + QString(static_cast<qsizetype>(point - digits.size()), u'0');
    } else {
        whole = digits.left(point);
        fraction = digits.mid(point);
    }
    qsizetype lead = 0;
    // Stops one short so that at least one digit, possibly "0", always remains in the whole part.
    while (lead + 1 < whole.size() && whole[lead] == u'0')
        ++lead;
    whole.remove(0, lead);
    qsizetype end = fraction.size();
    while (end > 0 && fraction[end - 1] == u'0')
        --end;
    fraction.truncate(end);

    QString result;
    // A value that trims to zero, such as "-0.0", is written as "0" with no sign.
    if (negative && !(whole == u"0" && fraction.isEmpty()))
        result.append(u'-');
    result.append(whole);
    if (!fraction.isEmpty()) {
        result.append(u'.');
        result.append(fraction);
    }
    return result;
}

int fractionDigits(QStringView canonical)
{
    const qsizetype point = canonical.indexOf(u'.');
    // Expects canonical text: "123.4" has its point at 3 in a length of 5, giving 1.
    return point < 0 ? 0 : static_cast<int>(canonical.size() - point - 1);
}

std::optional<qint64> parseInteger(QStringView text, qint64 low, qint64 high)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    // Accumulate negatively so that the smallest 64-bit number is reachable.
    qint64 value = 0;
    // Only ASCII digits may follow the optional sign, so "1e3", "0x10" and inner spaces are all
    // rejected.
    for (; i < t.size(); ++i) {
        if (!isAsciiDigit(t[i]))
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_sub_overflow(value, qint64(t[i].unicode() - '0'), &value))
            return std::nullopt;
    }
    if (!negative) {
        // "9223372036854775808" accumulates to the minimum value, which has no positive
        // counterpart, so it fails; with a minus sign it is accepted.
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<bool> parseBool(QStringView text)
{
    const QStringView t = text.trimmed();
    // Numeric forms are matched exactly, so "01" and "+1" are rejected.
    if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"1" || t == u"-1")
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"0")
        return false;
    return std::nullopt;
}

std::optional<QDateTime> parseDateTime(QStringView text)
{
    const QStringView t = text.trimmed();
    const auto year = digitsAt(t, 0, 4);
    const auto month = digitsAt(t, 5, 2);
    const auto day = digitsAt(t, 8, 2);
    // The day lookup succeeding guarantees at least ten characters, so indexing the separators at
    // 4 and 7 is in range.
    if (!year || !month || !day || t[4] != u'-' || t[7] != u'-')
        return std::nullopt;
    QDate date(*year, *month, *day);
    if (!date.isValid() || *year < 1)
        return std::nullopt;
    qsizetype pos = 10;
    int hour = 0, minute = 0, second = 0;
    qint64 msec = 0;
    // A date alone, exactly ten characters, yields midnight.
    if (pos < t.size()) {
        if (t[pos] != u'T' && t[pos] != u' ')
            return std::nullopt;
        const auto h = digitsAt(t, pos + 1, 2);
        const auto m = digitsAt(t, pos + 4, 2);
        if (!h || !m || pos + 3 >= t.size() || t[pos + 3] != u':')
            return std::nullopt;
        hour = *h;
        minute = *m;
        pos += 6;
        if (pos < t.size() && t[pos] == u':') {
            const auto s = digitsAt(t, pos + 1, 2);
            if (!s)
                return std::nullopt;
            second = *s;
            pos += 3;
            if (pos < t.size() && t[pos] == u'.') {
                ++pos;
                const qsizetype start = pos;
                int taken = 0;
                bool roundUp = false;
                // Only the first three fraction digits are kept and the fourth decides rounding;
                // later digits are read and ignored, so ".12" becomes 120 ms and ".9995" becomes
                // 1000 ms.
                for (; pos < t.size() && isAsciiDigit(t[pos]); ++pos) {
                    const int d = t[pos].unicode() - '0';
                    if (taken < 3) {
                        msec = msec * 10 + d;
                        ++taken;
                    } else if (taken == 3) {
                        roundUp = d >= 5;
                        ++taken;
                    }
                }
                if (pos == start)
                    return std::nullopt;
                for (; taken < 3; ++taken)
                    msec *= 10;
                if (roundUp)
                    ++msec;
            }
        }
        // A trailing Z is accepted and skipped without changing the value built below.
        if (pos < t.size() && t[pos] == u'Z')
            ++pos;
    }
    if (pos != t.size() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qint64 ofDay = ((hour * 60 + minute) * 60 + second) * qint64(1000) + msec;
    // Example: "23:59:59.9995" rounds to 86400000 ms, which moves to midnight of the following
    // day.
    if (ofDay >= 86400000) {   // a fraction rounded up to the next day
        date = date.addDays(1);
        ofDay -= 86400000;
        if (!date.isValid() || date.year() > 9999)
            return std::nullopt;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ofDay)));
}

std::optional<QString> formatDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return std::nullopt;
    const QDate d = value.date();
    const QTime t = value.time();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    // Keeping the year within four digits lets the fixed-width buffer below hold every result.
    if (year < 1 || year > 9999)
        return std::nullopt;
    // Digit by digit: a backup writes one of these for every date of every row.
    const int msec = t.msec();
    // "YYYY-MM-DDTHH:MM:SS" is 19 characters, plus ".mmm" for 23; milliseconds appear only when
    // nonzero, matching what parseDateTime reads back.
    QString s(msec != 0 ? 23 : 19, Qt::Uninitialized);
    QChar* at = s.data();
    auto digits = [&at](int value, int count) {
        // Fills the field from its right end, padding shorter values with leading zeros, then
        // advances past it.
        for (int i = count - 1; i >= 0; --i, value /= 10)
            at[i] = QChar(u'0' + value % 10);
        at += count;
    };
    auto mark = [&at](char16_t c) { *at++ = QChar(c); };
    digits(year, 4);
    mark(u'-');
    digits(month, 2);
    mark(u'-');
    digits(day, 2);
    mark(u'T');
    digits(t.hour(), 2);
    mark(u':');
    digits(t.minute(), 2);
    mark(u':');
    digits(t.second(), 2);
    if (msec != 0) {
        mark(u'.');
        digits(msec, 3);
    }
    return s;
}

std::optional<QByteArray> parseHex(QStringView text)
{
    const QStringView t = text.trimmed();
    // Odd lengths cannot form whole bytes; empty input yields an empty array.
    if (t.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QByteArray bytes(t.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int hi = nibble(t[2 * i]);
        const int lo = nibble(t[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>((hi << 4) | lo);
    }
    return bytes;
}

QString formatHex(const QByteArray& bytes)
{
    // QByteArray::toHex writes lowercase digits, two per byte, which parseHex accepts back.
    return QString::fromLatin1(bytes.toHex());
}

bool isXmlText(QStringView text, qsizetype* badPosition)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!carriedAt(text, i)) {
            // On failure the index of the first rejected UTF-16 unit is reported, if the caller
            // asked for it.
            if (badPosition)
                *badPosition = i;
            return false;
        }
    }
    return true;
}


QString escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Backslashes are doubled first so that a literal backslash can never be mistaken for the
        // start of an escape.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (carriedAt(text, i))
            out += c;
        else
            out += QStringLiteral("\\u") + QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

std::optional<QString> unescapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'\\') {
            out += u'\\';
            ++i;
            continue;
        }
        // Any backslash not followed by another backslash or by "u" and four more characters fails
        // the whole decode.
        if (i + 6 > text.size() || text[i + 1] != u'u')
            return std::nullopt;
        const auto bytes = parseHex(text.mid(i + 2, 4));
        // parseHex trims whitespace, so a padded field like "  00" would decode to one byte;
        // requiring two bytes rejects it.
        if (!bytes || bytes->size() != 2)
            return std::nullopt;
        // The two bytes are combined high byte first back into one UTF-16 unit.
        out += QChar(static_cast<char16_t>((static_cast<unsigned char>(bytes->at(0)) << 8) | static_cast<unsigned char>(bytes->at(1))));
        // Together with the loop's increment, this skips all six characters of the escape.
        i += 5;
    }
    return out;
}

bool isPlainXmlName(QStringView name)
{
    // Names beginning with "xml" in any case are refused.
    if (name.isEmpty() || name.startsWith(u"xml", Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // Only ASCII is accepted: a letter or underscore may start the name, and digits, hyphens
        // and dots may follow; colons are never allowed.
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
        const bool other = (u >= '0' && u <= '9') || u == '-' || u == '.';
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

} // namespace hv::recordset::text
