#pragma once
// The preview's e-mail command for reports run through the report runner: the report goes as
// one PDF attachment, with the subject, message lines and sender settings of the runner's mail
// export, to the address the user types.
#include "Document.h"
#include "ReportRunner.h"
#include "SmtpMail.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hv::report {

// The SMTP settings of a mail export. The server is logged on to when EMAIL_AUTH was "1".
mail::SmtpSettings smtpSettingsOf(const MailExport& mail);

// The file name of the report's attachment: the title with characters that cannot stand in a
// file name replaced, and ".pdf" ("report.pdf" for an empty title).
QString reportAttachmentName(const QString& title);

// Writes the document as a PDF file into a temporary folder of the per-user work folder and
// sends it to `to` with the subject and the message lines (joined by line breaks). The file is
// deleted again. `sender` replaces the transfer (tests); by default the message goes out on a
// connection of its own.
using MailSender = std::function<mail::SendResult(const mail::SmtpSettings&, const mail::MailMessage&,
                                                  const mail::ProgressCallback&)>;
mail::SendResult sendReportMail(const MailExport& mail, const Document& doc, const QString& to, const QString& subject,
                                const QStringList& lines, const mail::ProgressCallback& progress = {},
                                const MailSender& sender = {});

// The dialog of the preview's e-mail command: address (EFMailTo), subject (EFMailSubject) and
// message (MmoMailText) prefilled from the mail export, Send (BtnMailSend) and Cancel
// (BtnMailCancel). Sending keeps the dialog painting and its commands disabled; a message that
// went out closes it with "E-Mail sent", a failure ("NO CONNECTION", the server's refusal and
// "MESSAGE NOT SENT", or what the mail layer refuses) leaves it open.
class MailExportDialog : public QDialog {
    Q_OBJECT
public:
    MailExportDialog(const MailExport& mail, const Document& doc, QWidget* parent = nullptr);

    void setSender(MailSender sender) { sender_ = std::move(sender); }
    bool isSending() const { return sending_; }

public slots:
    void send();
    void reject() override;

private:
    MailExport mail_;
    const Document& doc_;
    MailSender sender_;
    bool sending_ = false;
    QLineEdit* to_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// What RunReportForm hands the preview as its e-mail command: the dialog above, modal.
void runMailExport(const MailExport& mail, const Document& doc, QWidget* parent);

} // namespace hv::report
