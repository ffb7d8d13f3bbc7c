/*
 * Turns month names and their short forms into month numbers, and blanks out double quotes and
 * commas, both by walking the text one character at a time.
 */
#include "ReportText.h"

#include <array>
#include <initializer_list>

namespace hv::reports {

int MonthNumber(const QString& text)
{
    static const std::array<std::initializer_list<const char*>, 12> forms = {{
        {"JA", "JAN", "JANUARY"},
        {"F", "FE", "FEB", "FEBRUARY"},
        {"MA", "MAR", "MARCH"},
        {"AP", "APR", "APRIL"},
        {"MY", "MAY"},
        {"JU", "JUN", "JUNE"},
        {"JY", "JUL", "JULY"},
        {"AU", "AUG", "AUGUST"},
        {"S", "SE", "SEP", "SEPTEMBER"},
        {"O", "OC", "OCT", "OCTOBER"},
        {"N", "NO", "NOV", "NOVEMBER"},
        {"D", "DE", "DEC", "DECEMBER"},
    }};
    QString upper = text;
    // Only a to z are upper-cased, so accented or other non-ASCII letters stay as typed and never
    // match; "jan" becomes "JAN" and gives 1.
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    // The first exact match wins, so "MA" gives 3 and "MY" gives 5.
    for (int m = 0; m < 12; ++m)
        for (const char* form : forms[m])
            if (upper == QLatin1String(form))
                return m + 1;
    return 0;
}

QString QuotesCommasToBlanks(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'"' || c == u',')
            c = u' ';
    return out;
}

} // namespace hv::reports
