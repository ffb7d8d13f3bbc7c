#include "WindowMessages.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

namespace hv::ui {

namespace {

// The icon and the type of each entry a file dialog lists, from the entry's name and kind alone.
// Qt's own provider (and a platform's native dialog) reads a file's first bytes to tell its type
// when the name does not settle it: in a folder holding the embedded database it opens and closes
// the database file and its -wal and -shm inside the running program, and that close drops the
// program's locks on the database (see docs/architecture.md, "Nothing opens the database file").
class NameOnlyIconProvider final : public QAbstractFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QIcon byName = QIcon::fromTheme(typeByName(info).iconName());
        return byName.isNull() ? icon(File) : byName;
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isFile()) {
            const QMimeType mime = typeByName(info);
            return mime.comment().isEmpty() ? mime.name() : mime.comment();
        }
        return QAbstractFileIconProvider::type(info);   // drives, folders, links: no content read
    }

private:
    QMimeType typeByName(const QFileInfo& info) const
    {
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimes_;
};

} // namespace

MsgAnswer WindowMessages::show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    box.setText(text);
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
        all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        break;
    }
    const int chosen = box.exec();
    if (all && box.clickedButton() == all)
        return MsgAnswer::All;
    switch (chosen) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Cancel;
    }
}

QString WindowMessages::chooseFile(const FileDialogRequest& r)
{
    // Qt's own dialog (never the platform's, which runs inside this program too and reads files
    // to tell their types), listing through the provider above.
    NameOnlyIconProvider icons;
    const bool save = r.mode == FileDialogRequest::Mode::Save;
    const QString start = save && !r.fileName.isEmpty() ? r.folder + u'/' + r.fileName : r.folder;
    QFileDialog dialog(QApplication::activeWindow(), r.caption, start, r.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    switch (r.mode) {
    case FileDialogRequest::Mode::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(r.defaultSuffix);
        if (!r.fileName.isEmpty())
            dialog.selectFile(r.fileName);
        break;
    case FileDialogRequest::Mode::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
        if (!r.selectedFilter.isEmpty())
            dialog.selectNameFilter(r.selectedFilter);
        break;
    case FileDialogRequest::Mode::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (save && r.chosenFilter)
        *r.chosenFilter = chosen ? dialog.selectedNameFilter() : r.selectedFilter;
    return chosen ? dialog.selectedFiles().value(0) : QString();
}

void installWindowMessages()
{
    static WindowMessages windows;
    setWindowMessageService(&windows);
}

namespace {
// Whatever loads the widget kit gets message boxes as windows, as before the split.
const bool registered = (installWindowMessages(), true);
} // namespace

} // namespace hv::ui
