/*
 * Gets the sender's mail settings from the system user's Path rows, builds the message text and
 * one PDF file per BOL page, and sends those files to each recipient in turn. A settings failure
 * returns before any file is made. SendBolMails takes the file list that MakeBolPdfFiles fills as
 * its attachments, and DeleteFiles removes such files again. Progress and the busy state go out
 * through the optional hooks. Results the user sees go through showInfo and showError.
 */
#include "BolMail.h"

#include "Messages.h"
#include "PathRows.h"
#include "Render.h"
#include "ReportRunner.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFile>

namespace hv::mainprog {

namespace {

// The data set name that the BOL templates read their rows through; ExportBolPagePdf binds the
// page's work table to it.
const QString kDataSet = QStringLiteral("frxDBBOL");

// Every settings failure uses this one sentence with only the item changed. That is how the port
// checks below tell a missing row ("outgoing mail port") from a bad value ("outgoing mail server
// port").
QString missing(const char* what)
{
    return QStringLiteral("Missing e-mail %1. Use Defaults Maintenance to correct.").arg(QLatin1String(what));
}

} // namespace

std::optional<mail::SmtpSettings> ReadBolMailSettings(db::Connection& conn, QString* message)
{
    const QString sys = QLatin1String(kSystemUser);
    // Sets the message only when the caller passed somewhere to put it, and returns an empty
    // optional so each check can return it directly.
    const auto fail = [&](const QString& text) {
        if (message)
            *message = text;
        return std::optional<mail::SmtpSettings>();
    };
    // A setting whose row is missing or whose value is empty (blanks do not count).
    const auto read = [&](const char* key) -> QString {
        const auto row = FindPathRow(conn, sys, QLatin1String(key));
        return row ? row->path.trimmed() : QString();
    };

    // The checks run in order and the first gap returns. With both the address and the host
    // missing, only the address message is given.
    mail::SmtpSettings s;
    s.fromAddress = read("EMAIL_ADDRESS");
    if (s.fromAddress.isEmpty())
        return fail(missing("address"));
    s.fromName = read("EMAIL_NAME");
    if (s.fromName.isEmpty())
        return fail(missing("from name"));
    // The organization is read but never checked, so an empty value is accepted.
    s.organization = read("EMAIL_ORG");
    s.host = read("EMAIL_SMTP");
    if (s.host.isEmpty())
        return fail(missing("outgoing mail server address"));

    // The port row is the one row the sender adds, with "25".
    const auto portRow = FindPathRow(conn, sys, QStringLiteral("EMAIL_SMTP_PORT"), QStringLiteral("25"), {}, {}, true);
    if (!portRow)
        return fail(missing("outgoing mail port"));
    // For text such as "25a" or an empty string, toInt leaves whole false. "0" and "70000" parse
    // but fail the range check. All three give the same port message.
    bool whole = false;
    const int port = portRow->path.trimmed().toInt(&whole);
    if (!whole || port < 1 || port > 65535)
        return fail(missing("outgoing mail server port"));
    s.port = port;

    const auto auth = FindPathRow(conn, sys, QStringLiteral("EMAIL_AUTH"));
    if (!auth)
        return fail(missing("authentication"));
    // Only the exact text "1" after trimming turns authentication on. Any other value, "true"
    // included, leaves it off and skips the user and password rows.
    s.authenticate = auth->path.trimmed() == QLatin1String("1");
    if (s.authenticate) {
        s.user = read("EMAIL_AUTH_NAME");
        if (s.user.isEmpty())
            return fail(missing("authentication user name"));
        // The password is used as stored: blanks may belong to it.
        const auto pswd = FindPathRow(conn, sys, QStringLiteral("EMAIL_AUTH_PSWD"));
        // Only an empty password fails here; a password of blanks alone passes because it is not
        // trimmed.
        if (!pswd || pswd->path.isEmpty())
            return fail(missing("authentication password"));
        s.password = pswd->path;
    }
    return s;
}

QString BolMailFooter()
{
    return QStringLiteral("(The attached pages are PDF files. A free PDF reader, Adobe Acrobat Reader, "
                          "can be obtained from www.adobe.com.)");
}

QString BolMailBody(const QString& bodyField)
{
    QString body = bodyField;
    // Windows line ends become \n before splitting, so "a\r\nb" gives two lines instead of a line
    // ending in \r.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = body.split(QLatin1Char('\n'));
    // Splitting an empty string gives one empty line. Clearing it keeps an empty body field from
    // adding a third blank line, so the text is then "\n\n" and the footer.
    if (bodyField.isEmpty())
        lines.clear();
    lines << QString() << QString() << BolMailFooter();
    return lines.join(QLatin1Char('\n'));
}

QString BolPdfFileName(const QString& folder, const QString& laNo, const QString& caption)
{
    // TimeStampName supplies the stamp. For bill "1001" and caption "BOL Main Page (1)" the name
    // is ~BOL-<stamp>-1001-BOL Main Page (1).pdf inside the folder.
    return QDir(folder).filePath(TimeStampName(QStringLiteral("~BOL-")) + QLatin1Char('-') + laNo + QLatin1Char('-')
                                 + caption + QStringLiteral(".pdf"));
}

QString ExportBolPagePdf(db::Connection& conn, const QString& reportFolder, const BolPrintPage& page,
                         const QString& path)
{
    report::Report engine;
    report::Document doc;
    // The page's template is prepared over its work table first; an error text from that step is
    // returned without writing any PDF.
    const QString err = report::prepareWorkTableReport(conn, reportFolder, page.reportLink, page.table, kDataSet,
                                                       QStringLiteral("BOL"), engine, doc);
    if (!err.isEmpty())
        return err;
    return report::writePdf(doc, path);
}

QStringList DeleteFiles(const QStringList& files)
{
    QStringList left;
    // A file that is already gone counts as deleted; only a file that exists and cannot be removed
    // is returned.
    for (const QString& f : files)
        if (QFile::exists(f) && !QFile::remove(f))
            left << f;
    return left;
}

bool MakeBolPdfFiles(const std::vector<BolPrintPage>& pages, const QString& laNo, const QString& folder,
                     const BolPdfExporter& exporter, QStringList& files, QString* error)
{
    // Clearing first means every return leaves `files` either empty or holding the complete list.
    files.clear();
    QStringList made;
    for (const BolPrintPage& page : pages) {
        const QString path = BolPdfFileName(folder, laNo, page.caption);
        // The path is recorded before exporting, so a half-written file of the failing page is
        // deleted along with the earlier ones.
        made << path;
        // Without an exporter every page fails with a fixed text, so only an empty page list can
        // succeed.
        QString err = exporter ? exporter(page, path) : QStringLiteral("No PDF export.");
        // An exporter that reports success but leaves no file is still a failure.
        if (err.isEmpty() && !QFile::exists(path))
            err = QStringLiteral("The file %1 was not written.").arg(QDir::toNativeSeparators(path));
        if (!err.isEmpty()) {
            DeleteFiles(made);
            if (error)
                *error = err;
            return false;
        }
    }
    files = made;
    return true;
}

BolMailOutcome SendBolMails(const mail::SmtpSettings& settings, const std::vector<BolMailRecipient>& recipients,
                            const QString& subject, const QString& body, const QStringList& files,
                            const BolMailHooks& hooks)
{
    // status and busy wrap the optional hooks, so a hook that is not set is simply skipped.
    const auto status = [&](const QString& text) {
        if (hooks.status)
            hooks.status(text);
    };
    const auto busy = [&](bool on) {
        if (hooks.busy)
            hooks.busy(on);
    };
    for (const BolMailRecipient& r : recipients) {
        // Every recipient gets the same subject, body and attachments; only the address and
        // display name differ.
        const mail::MailMessage message{r.address, r.name, subject, body, files};
        const QString sending = QStringLiteral("Sending e-mail to ") + r.address;
        status(sending + QStringLiteral("..."));
        // The transfer reports the bytes sent so far. The total is ignored, and the status line
        // shows the running count after the address.
        const mail::ProgressCallback progress = [&](qint64 sent, qint64) {
            status(sending + QStringLiteral(" (") + QString::number(sent) + QLatin1Char(')'));
            if (hooks.keepPainting)
                hooks.keepPainting();
        };
        // busy is switched off again before the switch below shows anything, so no message box
        // appears under the hour-glass.
        busy(true);
        const mail::SendResult result =
            hooks.send ? hooks.send(settings, message, progress) : mail::sendMail(settings, message, progress);
        busy(false);
        switch (result.status) {
        // A success shows its information and goes on to the next recipient. Every other status
        // returns at once, so the loop never reaches the recipients after it.
        case mail::SendStatus::Sent:
            showInfo(QLatin1String(kMailSent));
            break;
        case mail::SendStatus::ConnectFailed:
            showError(QLatin1String(kMailNoConnection));
            return BolMailOutcome::NoConnection;
        case mail::SendStatus::SendFailed:
            // The transfer's own error text is shown first, as information, and then the fixed
            // not-sent error.
            showInfo(result.errorText);
            showError(QLatin1String(kMailNotSent));
            return BolMailOutcome::NotSent;
        case mail::SendStatus::InvalidInput:
            showError(result.errorText);
            return BolMailOutcome::Invalid;
        }
    }
    // Reached only when every recipient was sent. An empty recipient list also returns Sent,
    // without showing anything.
    return BolMailOutcome::Sent;
}

} // namespace hv::mainprog
