/*
 * Builds a form prefilled from a MailExport and sends the edited address, subject and message
 * through sendReportMail when Send is clicked. The send runs synchronously inside send(). Its
 * progress callback updates the status label and pumps the event loop so the window keeps
 * painting. The sending_ flag is set for the whole call, so a second Send and any reject during
 * the send are ignored. The result's status picks which message is shown and whether the dialog
 * closes.
 */
#include "MailExportDialog.h"

#include "Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hv::report {

// mail_ is a copy, but doc_ is a reference, so the Document passed in must outlive the dialog;
// runMailExport keeps both in one scope.
MailExportDialog::MailExportDialog(const MailExport& mail, const Document& doc, QWidget* parent)
    : QDialog(parent), mail_(mail), doc_(doc)
{
    setObjectName(QStringLiteral("MailExportDialog"));
    setWindowTitle(QStringLiteral("E-mail the report"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("EFMailTo"));
    subject_ = new QLineEdit(mail.subject, this);
    subject_->setObjectName(QStringLiteral("EFMailSubject"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("MmoMailText"));
    // The lines are joined with one newline between each, for example {"a","b"} becomes "a\nb".
    // send() splits the text on '\n' again, so the edited text goes back out as a line list.
    text_->setPlainText(mail.lines.join(QLatin1Char('\n')));
    auto* from = new QLabel(this);
    from->setObjectName(QStringLiteral("LblMailFrom"));
    from->setTextFormat(Qt::PlainText);
    // With an empty fromName only the address is shown; otherwise name N and address A show as "N
    // <A>". Plain-text format keeps the angle brackets from being read as markup.
    from->setText(mail.fromName.isEmpty() ? mail.fromAddress
                                          : QStringLiteral("%1 <%2>").arg(mail.fromName, mail.fromAddress));
    form->addRow(QStringLiteral("From:"), from);
    form->addRow(QStringLiteral("To:"), to_);
    form->addRow(QStringLiteral("Subject:"), subject_);
    form->addRow(QStringLiteral("Message:"), text_);
    top->addLayout(form, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LblMailStatus"));
    status_->setTextFormat(Qt::PlainText);
    top->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setObjectName(QStringLiteral("BtnMailSend"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("BtnMailCancel"));
    buttons->addWidget(send_);
    buttons->addWidget(cancel_);
    top->addLayout(buttons);
    connect(send_, &QPushButton::clicked, this, &MailExportDialog::send);
    // Cancel goes through the overridden reject, so it cannot close the dialog while a send is
    // running.
    connect(cancel_, &QPushButton::clicked, this, &MailExportDialog::reject);
    resize(560, 380);
}

void MailExportDialog::send()
{
    // processEvents in the progress callback delivers queued events during the send, and this
    // guard keeps a second send from starting inside the first.
    if (sending_)
        return;
    sending_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{to_, subject_, text_, send_, cancel_})
        w->setEnabled(false);
    // Only the address is trimmed; the subject is passed as typed.
    const QString to = to_->text().trimmed();
    status_->setText(QStringLiteral("Sending e-mail to ") + to + QStringLiteral("..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const mail::SendResult r = sendReportMail(
        mail_, doc_, to, subject_->text(), text_->toPlainText().split(QLatin1Char('\n')),
        [this, to](qint64 sent, qint64) {
            status_->setText(QStringLiteral("Sending e-mail to %1 (%2)").arg(to).arg(sent));
            QCoreApplication::processEvents();
        },
        sender_);
    // Cursor, flag and widgets are restored before any message box, so the boxes appear over a
    // usable dialog.
    QApplication::restoreOverrideCursor();
    sending_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{to_, subject_, text_, send_, cancel_})
        w->setEnabled(true);
    status_->clear();
    // Only Sent closes the dialog, through accept(). Every failure leaves it open with the user's
    // input intact, ready for another try. SendFailed shows the error text first and then the
    // fixed notice.
    switch (r.status) {
    case mail::SendStatus::Sent:
        showInfo(QStringLiteral("E-Mail sent"));
        accept();
        return;
    case mail::SendStatus::ConnectFailed:
        showError(QStringLiteral("NO CONNECTION"));
        return;
    case mail::SendStatus::SendFailed:
        showInfo(r.errorText);
        showError(QStringLiteral("MESSAGE NOT SENT"));
        return;
    case mail::SendStatus::InvalidInput:
        showError(r.errorText);
        return;
    }
}

// Escape and the window's close button also reach QDialog through reject, so both are ignored
// while sending_ is set.
void MailExportDialog::reject()
{
    if (!sending_)
        QDialog::reject();
}

// The dialog lives on the stack, and exec() blocks until it closes, so doc stays valid for the
// whole send.
void runMailExport(const MailExport& mail, const Document& doc, QWidget* parent)
{
    MailExportDialog dlg(mail, doc, parent);
    dlg.exec();
}

} // namespace hv::report
