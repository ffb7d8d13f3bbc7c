#include "PrintDialog.h"
#include "FileBytes.h"
#include "Messages.h"

#include <QDialogButtonBox>
#include <QLineEdit>

namespace hv::report {

PrintDialog::PrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent)
{
    // Qt's dialog checks its fields (and opens the output file) in the slot its button box's
    // "accepted" calls; the name is looked at first, and Qt's check runs after it.
    for (auto* buttons : findChildren<QDialogButtonBox*>())
        if (QObject::disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            connect(buttons, &QDialogButtonBox::accepted, this, &PrintDialog::checkOutputFile);
}

void PrintDialog::checkOutputFile()
{
    // The output file's field of Qt's dialog, enabled while "Print to File" is chosen.
    const auto* file = findChild<QLineEdit*>(QStringLiteral("filename"));
    if (file && file->isEnabled() && !file->text().isEmpty()) {
        const auto there = OpenNamedFile(file->text(), FileUse::Look);
        if (there.value.notAFile) {
            showError(there.message);
            return;
        }
    }
    QMetaObject::invokeMethod(this, "_q_checkFields", Qt::DirectConnection);
}

} // namespace hv::report
