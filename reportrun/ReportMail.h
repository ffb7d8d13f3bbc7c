#pragma once
// The e-mail of a report run through the report runner: the report goes as one PDF attachment,
// with the subject, message lines and sender settings of the runner's mail export, to the
// address the user types (the dialog is in MailExportDialog.h).
#include "Document.h"
#include "ReportRunner.h"
#include "SmtpMail.h"

#include <functional>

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

} // namespace hv::report
