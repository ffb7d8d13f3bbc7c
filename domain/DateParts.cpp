/*
 * Splits "m/d/y" text into month, day and year, setting each part as soon as it reads and leaving
 * the later parts 0 at the first bad part.
 */
#include "DateParts.h"

namespace hv {

namespace {

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    // An empty view has no digits, so it is not a number.
    return !s.isEmpty();
}

// One or two digits, else -1.
int shortNumber(QStringView s)
{
    if (s.size() > 2 || !allDigits(s))
        return -1;
    return s.toInt();
}

} // namespace

void ParseDateText(const QString& text, std::uint16_t& year, std::uint16_t& month, std::uint16_t& day)
{
    year = month = day = 0;
    if (text.size() < 6)
        return;
    const qsizetype slash1 = text.indexOf(u'/');
    if (slash1 < 0)
        return;
    const int m = shortNumber(QStringView(text).left(slash1));
    if (m < 0)
        return;
    month = static_cast<std::uint16_t>(m);
    const qsizetype slash2 = text.indexOf(u'/', slash1 + 1);
    if (slash2 < 0)
        return;
    const int d = shortNumber(QStringView(text).mid(slash1 + 1, slash2 - slash1 - 1));
    if (d < 0)
        return;
    day = static_cast<std::uint16_t>(d);
    const QStringView rest = QStringView(text).mid(slash2 + 1);
    bool ok = false;
    // ok stays false for a rest that is not all digits, so such a year ends as 0.
    const qulonglong whole = allDigits(rest) ? rest.toULongLong(&ok) : 0;
    if (!ok || whole > 65535)
        return;
    int y = static_cast<int>(whole);
    // Two-digit years: 51 becomes 1951, 50 becomes 2050.
    if (y < 100)
        y += y > 50 ? 1900 : 2000;
    year = static_cast<std::uint16_t>(y);
}

} // namespace hv
