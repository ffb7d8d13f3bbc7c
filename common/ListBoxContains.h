#pragma once
// The look-up of a name in a list of names that the backup program and the initialization use.
#include <QString>
#include <QStringList>

namespace hv {

// True when at least one item, upper-cased, equals the text upper-cased; an empty list gives false.
bool ListBoxContains(const QStringList& items, const QString& text);

} // namespace hv
