/*
 * Turns a mail export into SMTP settings and a usable attachment name, then mails a document as a
 * PDF. sendReportMail checks the settings and the message first. Only then does it create a
 * temporary folder under the work folder, write the PDF into it and attach that file. The
 * QTemporaryDir removes the folder and the PDF when the function returns, which is after the send.
 * A non-empty `sender` replaces mail::sendMail.
 */
#include "ReportMail.h"

#include "PathRows.h"
#include "Render.h"

#include <QDir>
#include <QTemporaryDir>

namespace hv::report {

mail::SmtpSettings smtpSettingsOf(const MailExport& m)
{
    mail::SmtpSettings s;
    s.host = m.server.trimmed();
    s.port = m.port;
    s.authenticate = m.authenticate;
    // The user name and password are left empty unless authentication is on, so stored credentials
    // reach the transfer only when it logs on.
    s.user = m.authenticate ? m.userName.trimmed() : QString();
    s.password = m.authenticate ? m.password : QString();
    s.fromAddress = m.fromAddress.trimmed();
    s.fromName = m.fromName.trimmed();
    s.organization = m.organisation.trimmed();
    return s;
}

QString reportAttachmentName(const QString& title)
{
    QString name = title.trimmed();
    // Each of these path and wildcard characters becomes '_', so "a/b:c" becomes "a_b_c".
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // An empty name or one starting with a dot gets "report" in front: "" becomes "report.pdf" and
    // ".x" becomes "report.x.pdf".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("report"));
    return name + QStringLiteral(".pdf");
}

mail::SendResult sendReportMail(const MailExport& m, const Document& doc, const QString& to, const QString& subject,
                                const QStringList& lines, const mail::ProgressCallback& progress,
                                const MailSender& sender)
{
    const mail::SmtpSettings settings = smtpSettingsOf(m);
    // The attachment list stays empty here, because the PDF exists only after both checks pass.
    mail::MailMessage message{to, {}, subject, lines.join(QLatin1Char('\n')), {}};
    // Nothing is written before the settings and the message have been found usable.
    QString problem = mail::checkSettings(settings);
    if (problem.isEmpty())
        problem = mail::checkMessage(message);
    if (!problem.isEmpty())
        return {mail::SendStatus::InvalidInput, problem, 0};

    // QTemporaryDir replaces the XXXXXX with random characters, so concurrent sends get separate
    // folders.
    QTemporaryDir dir(QDir(WorkFolder()).filePath(QStringLiteral("mail-XXXXXX")));
    if (!dir.isValid())
        return {mail::SendStatus::InvalidInput, QStringLiteral("No temporary folder for the report's PDF file: %1").arg(dir.errorString()), 0};
    // A document without a title takes its file name from the subject instead.
    const QString pdf = dir.filePath(reportAttachmentName(doc.title.isEmpty() ? subject : doc.title));
    if (const QString err = writePdf(doc, pdf); !err.isEmpty())
        return {mail::SendStatus::InvalidInput, err, 0};
    message.attachmentPaths = {pdf};
    return sender ? sender(settings, message, progress) : mail::sendMail(settings, message, progress);
}

} // namespace hv::report
