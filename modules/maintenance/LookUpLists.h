#pragma once
// The four look-up lists that offer ready values to carrier lines and predefined carrier
// information (commodity descriptions, LTL classes, NMFC numbers, type codes), and the
// list-and-edit description of each: one column that is the key and the only field.
#include "ListEditController.h"

#include <optional>

namespace hv::maint {

struct LookUpList {
    const char* screenKey;   // SystemRecord.ScreenKey1 that chooses it ("CarrierDescriptions1")
    const char* table;       // "LookCarDesc"
    const char* column;      // "LUCarDesc"
    const char* caption;     // the window's caption
    const char* label;       // the field's label and the list's title
    const char* hint;        // the list's hint
    int length;              // the column's width in characters
};

// The four lists, in the order of the main window's menu.
const QList<LookUpList>& LookUpLists();
// The list that `screenKey` names (compared with case), or nothing.
std::optional<LookUpList> FindLookUpList(const QString& screenKey);
// The field's width in pixels: the length times 7.6, cut to a whole number.
int LookUpFieldWidth(int length);
// The list-and-edit description of a list: key order, no position from ScreenKey1, no
// references (a changed or deleted value stays where carrier lines and predefined records
// hold it), and a new value refused when it does not fit the column.
modules::ListEditDescription LookUpDescription(const LookUpList& list);
// The refusal of a value of `key` in a list of `length` characters, or the empty text.
QString LookUpKeyRefusal(const QString& key, int length);
// What an unknown `screenKey` is told.
QString UnknownLookUpListMessage(const QString& screenKey);

} // namespace hv::maint
