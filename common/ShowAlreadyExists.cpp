/*
 * Builds the already-exists text and shows it as an error through the message service.
 */
#include "ShowAlreadyExists.h"
#include "Messages.h"

namespace hv {

QString AlreadyExistsText(const QString& key)
{
    return u'"' + key + QStringLiteral("\" already exists.");
}

void ShowAlreadyExists(const QString& key)
{
    showError(AlreadyExistsText(key));
}

} // namespace hv
