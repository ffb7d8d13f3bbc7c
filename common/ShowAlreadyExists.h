#pragma once
// The message of a key that is already taken.
#include <QString>

namespace hv {

// '"<key>" already exists.'
QString AlreadyExistsText(const QString& key);
// Shows AlreadyExistsText(key) in an error box with an OK button.
void ShowAlreadyExists(const QString& key);

} // namespace hv
