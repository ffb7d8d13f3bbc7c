#pragma once
// E-mailing the BOL pages of a print run: the sender settings of the "$SYS" Path rows with their
// checks, the PDF file of each page, the message text, and one message per recipient. Nothing
// here needs a window: messages go through the message service, the status text and the
// repainting during a transfer through hooks.
#include "BolPrint.h"
#include "SmtpMail.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace hv::mainprog {

// The status texts of the e-mail command.
inline constexpr const char* kMailStatusSettings = "Retrieving e-mail settings ...";
inline constexpr const char* kMailStatusPdf = "Creating PDF data files ...";
inline constexpr const char* kMailStatusSending = "Sending e-mails ...";
inline constexpr const char* kMailStatusDone = "E-mail(s) sent.";

inline constexpr const char* kMailNoRecipient = "Consignee, Carrier, and/or Origin must first be selected.";
inline constexpr const char* kMailPdfFailed = "Could not create temporary BOL.pdf file.";
inline constexpr const char* kMailNoConnection = "NO CONNECTION";
inline constexpr const char* kMailNotSent = "MESSAGE NOT SENT";
inline constexpr const char* kMailSent = "E-Mail sent";

// Reads the sender settings in this order: EMAIL_ADDRESS, EMAIL_NAME, EMAIL_ORG (optional),
// EMAIL_SMTP, EMAIL_SMTP_PORT (added with "25" when missing), EMAIL_AUTH, and with EMAIL_AUTH
// "1" EMAIL_AUTH_NAME and EMAIL_AUTH_PSWD. No other row is created. Nothing, with the message
// of the first missing setting in `message` ("Missing e-mail address. Use Defaults Maintenance
// to correct.", ...), when a setting is missing; a port that is not a whole number from 1 to
// 65535 gives the port message.
std::optional<mail::SmtpSettings> ReadBolMailSettings(db::Connection& conn, QString* message);

// The line under the message text: where a PDF reader can be had.
QString BolMailFooter();
// The message text: the lines of the body field, two empty lines and the footer line.
QString BolMailBody(const QString& bodyField);

// The PDF file of a page: <folder>/"~BOL-" + time stamp + "-" + bill number + "-" + page
// caption + ".pdf", the stamp taken anew for every call.
QString BolPdfFileName(const QString& folder, const QString& laNo, const QString& caption);

// Lays out one page (its template over its work table, read on `conn`) and writes it as a PDF
// file. Answers an error text, empty on success.
QString ExportBolPagePdf(db::Connection& conn, const QString& reportFolder, const BolPrintPage& page,
                         const QString& path);

// Writes the PDF file of every page, in page order, into `folder`. On any failure nothing is
// kept: the files already written are deleted, `files` is left empty and `error` tells why.
using BolPdfExporter = std::function<QString(const BolPrintPage& page, const QString& path)>;
bool MakeBolPdfFiles(const std::vector<BolPrintPage>& pages, const QString& laNo, const QString& folder,
                     const BolPdfExporter& exporter, QStringList& files, QString* error);

// Deletes the files that exist; answers the names that could not be deleted.
QStringList DeleteFiles(const QStringList& files);

struct BolMailRecipient {
    QString address;
    QString name;   // display name in To; may be empty
};

struct BolMailHooks {
    // The status text (empty: cleared).
    std::function<void(const QString& text)> status;
    // Called while a message is being sent; lets the window repaint.
    std::function<void()> keepPainting;
    // The hour-glass: on while files are made or a message is sent, off before any message box.
    std::function<void(bool on)> busy;
    // Test hook: the message is sent with these settings and returns what the transfer answered.
    std::function<mail::SendResult(const mail::SmtpSettings&, const mail::MailMessage&, const mail::ProgressCallback&)>
        send;
};

enum class BolMailOutcome { Sent, Invalid, NoConnection, NotSent };

// Sends one message per recipient, in the given order, each on a connection of its own, with
// every file attached in order. Progress shows "Sending e-mail to <address> (<bytes>)". After
// each message the information "E-Mail sent". The first failure stops: a server that cannot be
// reached "NO CONNECTION"; a refusal its text and then "MESSAGE NOT SENT"; input the mail layer
// refuses its text. Later recipients are not tried.
BolMailOutcome SendBolMails(const mail::SmtpSettings& settings, const std::vector<BolMailRecipient>& recipients,
                            const QString& subject, const QString& body, const QStringList& files,
                            const BolMailHooks& hooks);

} // namespace hv::mainprog
