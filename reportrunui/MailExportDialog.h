#pragma once
// The preview's e-mail command for reports run through the report runner (ReportMail.h sends).
#include "ReportMail.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hv::report {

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
