/*
 * Shows modal message boxes and file or folder dialogs parented to whichever window is active.
 * `show` maps the requested kind to an icon and the button set to standard buttons, then turns the
 * pressed button back into a `MsgAnswer`. `chooseFile` picks the dialog by the request's mode.
 * `installWindowMessages` registers one function-local static instance as the message service, and
 * a namespace-scope initializer calls it when this code is loaded, so any program linking it gets
 * window dialogs without an explicit call.
 */
#include "WindowMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace hv::ui {

MsgAnswer WindowMessages::show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption)
{
    // The active window may be null when no window has focus; the box then opens without a parent.
    QMessageBox box(QApplication::activeWindow());
    // An empty caption falls back to the application's display name.
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    box.setText(text);
    // Stays null unless `OkCancelAll` adds the extra button; it is tested after `exec` to tell All
    // apart from the standard answers.
    QAbstractButton* all = nullptr;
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
    case MsgButtons::OkCancelAll:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // When a custom button is present, `exec` gives no standard-button value for it, so the
        // All answer is read from `clickedButton` instead.
        all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        break;
    }
    const int chosen = box.exec();
    if (all && box.clickedButton() == all)
        return MsgAnswer::All;
    // Any result other than Ok, Yes or No reads as Cancel, Cancel itself included.
    switch (chosen) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Cancel;
    }
}

QString WindowMessages::chooseFile(const FileDialogRequest& r)
{
    QWidget* parent = QApplication::activeWindow();
    switch (r.mode) {
    case FileDialogRequest::Mode::Open: {
        QFileDialog dialog(parent, r.caption, r.folder, r.filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        // Only the first selected path is returned; a rejected dialog, or an empty selection
        // through `value(0)`, gives an empty string.
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    }
    case FileDialogRequest::Mode::Save: {
        // With a file name the start path joins folder and name with a slash, e.g. folder "out"
        // and name "a.xml" give "out/a.xml"; without one the dialog starts in the folder.
        const QString start = r.fileName.isEmpty() ? r.folder : r.folder + u'/' + r.fileName;
        // The request's filter is preselected, and the dialog writes back the filter the user
        // ended on; that is copied out only when `chosenFilter` is set.
        QString selected = r.selectedFilter;
        const QString chosen = QFileDialog::getSaveFileName(
            parent, r.caption, start, r.filter, &selected,
            r.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
        if (r.chosenFilter)
            *r.chosenFilter = selected;
        return chosen;
    }
    case FileDialogRequest::Mode::Folder:
        return QFileDialog::getExistingDirectory(parent, r.caption, r.folder);
    }
    return {};
}

void installWindowMessages()
{
    // A function-local static, so repeated calls register the same object, which lives until
    // program exit.
    static WindowMessages windows;
    setWindowMessageService(&windows);
}

namespace {
// Whatever loads the widget kit gets message boxes as windows, as before the split.
const bool registered = (installWindowMessages(), true);
} // namespace

} // namespace hv::ui
