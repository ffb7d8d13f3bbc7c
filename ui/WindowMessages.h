#pragma once
// The window side of the message service (Messages.h): message boxes and file dialogs of Qt
// Widgets. Every program with windows registers it at start-up; code without windows only ever
// calls the service, and tests script it.
// It shows the only file dialogs of the system: Qt's own dialog, whose listing never opens a
// file (it must not open the embedded database inside a program connected to it; see
// docs/architecture.md, database layer).
#include "Messages.h"

namespace hv::ui {

class WindowMessages final : public MessageService {
public:
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption) override;
    QString chooseFile(const FileDialogRequest& request) override;
};

// Registers the one WindowMessages object as the message service of a program with windows.
void installWindowMessages();

} // namespace hv::ui
