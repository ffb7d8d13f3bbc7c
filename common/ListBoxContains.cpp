/*
 * Compares upper-cased copies of each item and the text, so "abc" finds "ABC".
 */
#include "ListBoxContains.h"

namespace hv {

bool ListBoxContains(const QStringList& items, const QString& text)
{
    const QString wanted = text.toUpper();
    bool found = false;
    for (const QString& item : items)
        found = found || item.toUpper() == wanted;
    return found;
}

} // namespace hv
