/*
 * Chooses which MessageService answers each call, and gives the short show and ask helpers, all
 * routed through messages(). An installed service wins. Otherwise the registered window service is
 * used, but only while a QApplication runs. Otherwise a terminal service writes to standard error.
 * The services sit in plain global pointers; their owners keep them alive.
 */
#include "Messages.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace hv {

namespace {

// Used only by the terminal service, which ignores the caption it is given.
QString defaultCaption(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Error: return QStringLiteral("Error");
    case MsgKind::Information: return QStringLiteral("Information");
    case MsgKind::Warning: return QStringLiteral("Warning");
    case MsgKind::Confirmation: return QStringLiteral("Confirm");
    }
    return {};
}

// Without windows (unattended setup, command-line tools) messages go to the terminal and every
// question takes its safe answer: No, Cancel or Ok.
class TerminalMessages final : public MessageService {
public:
    // Writes "<kind caption>: <text>" and answers without waiting for input.
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&) override
    {
        QTextStream err(stderr);
        err << defaultCaption(kind) << ": " << text << Qt::endl;
        switch (buttons) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::OkCancel: return MsgAnswer::Cancel;
        case MsgButtons::YesNo: return MsgAnswer::No;
        case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
        case MsgButtons::OkCancelAll: return MsgAnswer::Cancel;
        }
        return MsgAnswer::Cancel;
    }
    // No file can be chosen here, so every file choice reads as cancelled.
    QString chooseFile(const FileDialogRequest&) override { return {}; }
};

MessageService* g_installed = nullptr;
MessageService* g_windows = nullptr;

} // namespace

MessageService& messages()
{
    if (g_installed)
        return *g_installed;
    // Made on the first call that reaches it and kept for the rest of the run.
    static TerminalMessages terminal;
    // A program with windows runs a QApplication; asked by class name, since this layer does not
    // link the widget library.
    const QCoreApplication* app = QCoreApplication::instance();
    // Checked on every call, so a QCoreApplication-only tool gets the terminal even when a window
    // service is registered.
    if (g_windows && app && app->inherits("QApplication"))
        return *g_windows;
    return terminal;
}

void setMessageService(MessageService* service)
{
    g_installed = service;
}

void setWindowMessageService(MessageService* service)
{
    g_windows = service;
}

void showError(const QString& text, const QString& caption)
{
    messages().show(MsgKind::Error, text, MsgButtons::Ok, caption);
}

void showInfo(const QString& text, const QString& caption)
{
    messages().show(MsgKind::Information, text, MsgButtons::Ok, caption);
}

void showWarning(const QString& text, const QString& caption)
{
    messages().show(MsgKind::Warning, text, MsgButtons::Ok, caption);
}

// Confirmation kind. askWarning below asks with the same buttons but the Warning kind.
MsgAnswer ask(const QString& text, MsgButtons buttons, const QString& caption)
{
    return messages().show(MsgKind::Confirmation, text, buttons, caption);
}

MsgAnswer askWarning(const QString& text, MsgButtons buttons, const QString& caption)
{
    return messages().show(MsgKind::Warning, text, buttons, caption);
}

} // namespace hv
