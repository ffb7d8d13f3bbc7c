#pragma once
// Sending e-mail by SMTP: one message per recipient, a plain-text body and file attachments.
//
// Typical use by a window that mails the same files to several recipients:
//
//     hv::mail::SmtpSession session(settings);
//     for (const QString& address : recipients) {
//         const auto r = session.send({address, {}, subject, body, pdfFiles}, [&](qint64 sent, qint64) {
//             status->setText(...);
//             QCoreApplication::processEvents();   // keeps the window painting
//         });
//         if (r.status == hv::mail::SendStatus::ConnectFailed) { ...; break; }  // server unreachable
//         if (!r.ok()) { show r.errorText; break; }                             // the message was refused
//     }
//
// The session connects when it sends its first message and keeps the connection for the next ones;
// destroying it (or close()) ends the connection with QUIT. Every call blocks until the server has
// accepted or refused the message.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace hv::mail {

struct SmtpSettings {
    QString host;                  // outgoing mail server: a host name or an IP address
    int port = 25;
    bool authenticate = false;     // log on with user and password (LOGIN, PLAIN, ... as the server offers)
    QString user;
    QString password;
    QString fromAddress;           // envelope sender, From and Sender address
    QString fromName;              // display name of From
    QString organization;          // Organization header; left out when empty
    int timeoutSeconds = 60;       // connecting, each server reply, and a stalled upload; <= 0 means 60
    // STARTTLS is used whenever the server offers it and never required. By default the server's
    // certificate is not verified (opportunistic encryption: a server that offers no STARTTLS gets
    // the message in plain text anyway, and company servers often have self-signed certificates).
    // With this on, a certificate that does not verify makes the connection fail.
    bool verifyTlsPeer = false;
};

struct MailMessage {
    QString to;                    // one recipient address
    QString toName;                // display name in To; may be empty
    QString subject;
    QString body;                  // plain text; any line breaks, sent as CRLF
    QStringList attachmentPaths;   // files attached in this order, named by their file names
};

enum class SendStatus {
    Sent,
    ConnectFailed,   // the server could not be reached or refused the session before any mail command
    SendFailed,      // connected, but log-on, sender, recipient or message was refused, or the transfer broke
    InvalidInput     // the settings or the message cannot be sent (nothing was sent)
};

struct SendResult {
    SendStatus status = SendStatus::Sent;
    // Why it failed: the server's reply when it refused something ("550 5.1.1 <x@y>: ..."), else the
    // transfer library's description, else the reason the input was refused. Empty when sent.
    QString errorText;
    int smtpCode = 0;   // the server's reply code of a refusal; 0 when none
    bool ok() const { return status == SendStatus::Sent; }
};

// Called on the calling thread while a message is being sent: about every 50 ms, whether or not
// bytes moved (also while connecting and waiting for replies), and once more when the message has
// been accepted. `bytesSent` counts the message bytes handed to the connection so far, `bytesTotal`
// is the size of the whole message. The callback may call QCoreApplication::processEvents() so that
// windows keep painting during the blocking call; it must not destroy the session, and a send started
// from inside it on the same session answers InvalidInput.
using ProgressCallback = std::function<void(qint64 bytesSent, qint64 bytesTotal)>;

// Empty when the settings can be used to send; else why not (host, port, sender address and name,
// organisation). User and password are checked only when authentication is on.
QString checkSettings(const SmtpSettings& settings);
// Empty when the message can be sent; else why not (address, names, subject). Attachments are
// checked when the message is built.
QString checkMessage(const MailMessage& message);

// The complete message as it goes over the wire (CRLF lines, before SMTP dot-stuffing): headers
// From (with the display name), Sender, Organization, To, Subject, Date, Message-ID, MIME-Version,
// then the text body and every attachment as a base64 part in the given order. Names and subject
// outside ASCII are written as RFC 2047 encoded-words. Answers an empty array and sets `error` when
// the settings or message are invalid or an attachment cannot be read.
QByteArray buildMimeMessage(const SmtpSettings& settings, const MailMessage& message, QString* error = nullptr);

class SmtpSession {
public:
    explicit SmtpSession(const SmtpSettings& settings);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    // Sends one message to its one recipient, connecting first when there is no open connection.
    SendResult send(const MailMessage& message, const ProgressCallback& progress = {});
    // Ends the connection (QUIT); the next send connects again.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// One message on a connection of its own: connect, send, QUIT.
SendResult sendMail(const SmtpSettings& settings, const MailMessage& message, const ProgressCallback& progress = {});

} // namespace hv::mail
