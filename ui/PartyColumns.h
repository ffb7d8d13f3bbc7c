#pragma once
// The columns of a consignee, carrier or origin list as a look-up shows them.
#include "LookupSource.h"
#include "RowsModel.h"

#include <iterator>

namespace hv::ui {

// In the order the look-up source reads the list's columns.
inline QList<GridColumn> PartyListColumns(LookupList list)
{
    const struct {
        const char* title;
        int width;
    } shown[] = {{"Name", 30}, {"Number", 10}, {"Address", 30}, {"City", 20}, {"St/Pr", 5}, {"Country", 14}, {"Phone", 14}};
    const QStringList keys = LookupSource::columns(list);
    QList<GridColumn> columns;
    for (int i = 0; i < keys.size() && i < int(std::size(shown)); ++i) {
        GridColumn g;
        g.key = keys[i];
        g.title = QString::fromLatin1(shown[i].title);
        g.widthChars = shown[i].width;
        columns << g;
    }
    return columns;
}

} // namespace hv::ui
