/*
 * Converts between fixed-point amounts held as whole ten-thousandths and doubles or text. parse
 * reads decimal text digit by digit so no precision is lost, and hands only exponent forms to
 * fromDouble. toString rounds the raw count to the asked number of decimals, and toPlainString
 * trims the zeros of its four-decimal output.
 */
#include "Money.h"

#include <cmath>
#include <limits>

namespace hv {

Money Money::fromDouble(double value)
{
    const double scaled = value * Scale;
    // Adding or subtracting one half before the cast, which truncates toward zero, rounds half
    // away from zero: a scaled 12.5 becomes 13 and -12.5 becomes -13.
    return fromRaw(static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5));
}

std::optional<Money> Money::parse(QStringView text)
{
    QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Exponent forms ("1e+20", "1.5E-3") come from databases that print doubles; go through a
    // double for them, which is exact for every amount of fifteen significant digits.
    if (t.contains(u'e') || t.contains(u'E')) {
        bool ok = false;
        const double d = t.toDouble(&ok);
        // 9.2e18 stays under the int64 maximum, so the cast in fromDouble cannot overflow.
        if (!ok || !std::isfinite(d) || std::fabs(d) * Scale >= 9.2e18)
            return std::nullopt;
        return fromDouble(d);
    }
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    int64_t whole = 0;
    int64_t frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    bool anyDigit = false;
    bool inFraction = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (!c.isDigit())
            return std::nullopt;
        anyDigit = true;
        const int d = c.digitValue();
        if (!inFraction) {
            whole = whole * 10 + d;
            // Checked after each digit so that whole * Scale fits later; a whole part above about
            // 922 trillion fails here.
            if (whole > std::numeric_limits<int64_t>::max() / Scale)
                return std::nullopt;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // Only the fifth decimal decides rounding; later ones must be digits but are ignored,
            // so "0.00005" gives raw 1 and "0.000049" gives 0.
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    // Pads the fraction to four digits: "12.5" holds frac 5 from one digit, which becomes 5000, so
    // raw is 125000.
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    int64_t raw = 0;
    if (__builtin_mul_overflow(whole, Scale, &raw) || __builtin_add_overflow(raw, frac + (roundUp ? 1 : 0), &raw))
        return std::nullopt;
    // The sign is applied last, so rounding works on the magnitude and "-0.00005" gives raw -1.
    return fromRaw(negative ? -raw : raw);
}

QString Money::toString(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    int64_t divisor = 1;
    for (int k = decimals; k < 4; ++k)
        divisor *= 10;
    const bool negative = raw_ < 0;
    // Negating as unsigned keeps the most negative raw value from overflowing.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw_) : static_cast<uint64_t>(raw_);
    // Rounds half away from zero on the magnitude: raw 125 with two decimals has divisor 100, (125
    // + 50) / 100 = 1, printed "0.01".
    magnitude = (magnitude + static_cast<uint64_t>(divisor / 2)) / static_cast<uint64_t>(divisor);
    uint64_t unit = 1;
    for (int k = 0; k < decimals; ++k)
        unit *= 10;
    QString s = QString::number(magnitude / unit);
    if (decimals > 0)
        s += u'.' + QString::number(magnitude % unit).rightJustified(decimals, u'0');
    // A negative value that rounds to zero prints without a minus sign.
    if (negative && magnitude != 0)
        s.prepend(u'-');
    return s;
}

QString Money::toPlainString() const
{
    QString s = toString(4);
    if (s.contains(u'.')) {
        // Zeros are cut only after a point, so "1200" keeps them while "12.5000" becomes "12.5"
        // and "12.0000" becomes "12".
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

} // namespace hv
