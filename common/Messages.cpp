#include "Messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextStream>
#include <cstdio>

namespace hv {

namespace {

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
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString&) override
    {
        QTextStream err(stderr);
        err << defaultCaption(kind) << ": " << text << Qt::endl;
        switch (buttons) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::OkCancel: return MsgAnswer::Cancel;
        case MsgButtons::YesNo: return MsgAnswer::No;
        case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
        }
        return MsgAnswer::Cancel;
    }
    QString chooseFile(const FileDialogRequest&) override { return {}; }
};

class WindowMessages final : public MessageService {
public:
    MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
        box.setText(text);
        switch (kind) {
        case MsgKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgKind::Information: box.setIcon(QMessageBox::Information); break;
        case MsgKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgKind::Confirmation: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok: return MsgAnswer::Ok;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return MsgAnswer::Cancel;
        }
    }
    QString chooseFile(const FileDialogRequest& r) override
    {
        QWidget* parent = QApplication::activeWindow();
        switch (r.mode) {
        case FileDialogRequest::Mode::Open:
            return QFileDialog::getOpenFileName(parent, r.caption, r.folder, r.filter);
        case FileDialogRequest::Mode::Save: {
            const QString start = r.fileName.isEmpty() ? r.folder : r.folder + u'/' + r.fileName;
            return QFileDialog::getSaveFileName(parent, r.caption, start, r.filter, nullptr,
                                                r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
        }
        case FileDialogRequest::Mode::Folder:
            return QFileDialog::getExistingDirectory(parent, r.caption, r.folder);
        }
        return {};
    }
};

MessageService* g_installed = nullptr;

} // namespace

MessageService& messages()
{
    if (g_installed)
        return *g_installed;
    static TerminalMessages terminal;
    static WindowMessages windows;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return windows;
    return terminal;
}

void setMessageService(MessageService* service)
{
    g_installed = service;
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

MsgAnswer ask(const QString& text, MsgButtons buttons, const QString& caption)
{
    return messages().show(MsgKind::Confirmation, text, buttons, caption);
}

MsgAnswer askWarning(const QString& text, MsgButtons buttons, const QString& caption)
{
    return messages().show(MsgKind::Warning, text, buttons, caption);
}

} // namespace hv
