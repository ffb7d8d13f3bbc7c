/*
 * Replaces each quote character in a copy; the length and every other character stay.
 */
#include "QuotesToBlanks.h"

namespace hv {

QString QuotesToBlanks(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'"' || c == u'\'')
            c = u' ';
    return out;
}

} // namespace hv
