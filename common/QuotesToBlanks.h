#pragma once
// Keys that users type (numbers of origins, carriers, consignees, look-up values, user
// identifiers, ...) may not hold quote characters: the screens refuse a changed key when this
// routine changes it.
#include <QString>

namespace hv {

// The text with each double quote and each apostrophe replaced by one blank; the length stays.
QString QuotesToBlanks(const QString& text);

} // namespace hv
