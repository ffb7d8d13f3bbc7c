// The SMTP transfer on libcurl. A session owns a multi handle (its connection cache, so that a
// second message goes over the same connection) and one easy handle; the transfer runs in our own
// loop so that the caller's progress callback is called regularly while it blocks.
#include "MimeInternal.h"
#include "SmtpMail.h"

#include <QElapsedTimer>

#include <curl/curl.h>
#include <cstring>
#include <mutex>

namespace hv::mail {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr int kTickMs = 50;

} // namespace

struct SmtpSession::Impl {
    SmtpSettings settings;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool busy = false;

    // State of the running transfer, read by the curl callbacks.
    QByteArray data;
    qsizetype offset = 0;
    bool mailPhase = false;         // a mail command (AUTH, MAIL) has been sent
    bool quitting = false;          // QUIT has been sent
    QList<QByteArray> replyLines;   // lines of the reply being read
    bool replyComplete = true;
    QByteArray lastReply;           // the last complete reply of the server
    int lastCode = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Impl() { closeHandles(); }

    void closeHandles()
    {
        // Cleaning up the multi handle closes its connections; SMTP connections end with QUIT.
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        easy = nullptr;
        multi = nullptr;
    }

    static size_t read(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        const qsizetype n = qMin<qsizetype>(qsizetype(size * count), self->data.size() - self->offset);
        if (n > 0) {
            memcpy(buffer, self->data.constData() + self->offset, size_t(n));
            self->offset += n;
        }
        return size_t(n);
    }

    // The protocol dialogue: commands tell which phase failed, replies give the server's text.
    // Command arguments (log-on data) are never kept.
    static int debug(CURL*, curl_infotype type, char* text, size_t size, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        if (type == CURLINFO_HEADER_OUT) {
            const QByteArray command = QByteArray(text, qsizetype(size)).left(5).toUpper();
            if (command.startsWith("AUTH ") || command.startsWith("MAIL "))
                self->mailPhase = true;
            if (command.startsWith("QUIT"))
                self->quitting = true;   // its reply must not hide the refusal before it
        } else if (type == CURLINFO_HEADER_IN && !self->quitting) {
            for (QByteArray line : QByteArray(text, qsizetype(size)).split('\n')) {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                if (self->replyComplete) {
                    self->replyLines.clear();
                    self->replyComplete = false;
                }
                self->replyLines << line;
                // "250-..." continues a reply, "250 ..." or "250" ends it.
                if (line.size() < 4 || line[3] != '-') {
                    self->replyComplete = true;
                    self->lastReply = self->replyLines.join('\n');
                    self->lastCode = line.left(3).toInt();
                }
            }
        }
        return 0;
    }

    void resetTransferState(QByteArray message)
    {
        data = std::move(message);
        offset = 0;
        mailPhase = false;
        quitting = false;
        replyLines.clear();
        replyComplete = true;
        lastReply.clear();
        lastCode = 0;
        errorBuffer[0] = '\0';
    }

    CURLcode perform(const ProgressCallback& progress)
    {
        if (!multi)
            multi = curl_multi_init();
        if (!easy)
            easy = curl_easy_init();
        if (!multi || !easy)
            return CURLE_OUT_OF_MEMORY;
        curl_multi_add_handle(multi, easy);
        // The handle leaves the multi handle also when the progress callback throws.
        struct Detach {
            CURLM* multi;
            CURL* easy;
            ~Detach() { curl_multi_remove_handle(multi, easy); }
        } detach{multi, easy};
        QElapsedTimer sinceTick;
        sinceTick.start();
        CURLcode result = CURLE_OK;
        bool done = false;
        while (!done) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc == CURLM_OK && running > 0)
                mc = curl_multi_poll(multi, nullptr, 0, kTickMs, nullptr);
            if (mc != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                qstrncpy(errorBuffer, curl_multi_strerror(mc), sizeof errorBuffer);
                break;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (!done && progress && sinceTick.elapsed() >= kTickMs) {
                sinceTick.restart();
                progress(offset, data.size());
            }
        }
        return result;
    }
};

SmtpSession::SmtpSession(const SmtpSettings& settings)
    : d(std::make_unique<Impl>())
{
    globalInit();
    d->settings = settings;
}

SmtpSession::~SmtpSession() = default;

void SmtpSession::close()
{
    if (!d->busy)
        d->closeHandles();
}

SendResult SmtpSession::send(const MailMessage& message, const ProgressCallback& progress)
{
    if (d->busy)
        return {SendStatus::InvalidInput, QStringLiteral("Another message is being sent on this connection."), 0};
    const SmtpSettings& s = d->settings;
    QString problem;
    QByteArray mime = buildMimeMessage(s, message, &problem);
    if (!problem.isEmpty())
        return {SendStatus::InvalidInput, problem, 0};
    QByteArray from;
    QByteArray to;
    checkAddress(s.fromAddress, {}, &from);
    checkAddress(message.to, {}, &to);

    if (!d->easy)
        d->easy = curl_easy_init();
    CURL* h = d->easy;
    if (!h)
        return {SendStatus::ConnectFailed, QStringLiteral("The mail transfer could not be set up."), 0};
    d->resetTransferState(std::move(mime));
    curl_slist* recipients = curl_slist_append(nullptr, ('<' + to + '>').constData());
    // Reset when the transfer ends, also by an exception from the progress callback.
    struct Busy {
        Impl* d;
        curl_slist* recipients;
        ~Busy()
        {
            if (d->easy)
                curl_easy_setopt(d->easy, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
            curl_slist_free_all(recipients);
            d->busy = false;
        }
    } busy{d.get(), recipients};
    d->busy = true;
    curl_easy_reset(h);

    const QByteArray url = "smtp://" + hostForUrl(s.host) + ':' + QByteArray::number(s.port);
    const QByteArray mailFrom = '<' + from + '>';
    const long timeout = s.timeoutSeconds > 0 ? s.timeoutSeconds : 60;
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
#endif
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Impl::read);
    curl_easy_setopt(h, CURLOPT_READDATA, d.get());
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(d->data.size()));
    curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, s.verifyTlsPeer ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, s.verifyTlsPeer ? 2L : 0L);
    if (s.authenticate) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);   // feeds the dialogue to the debug function only
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Impl::debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, d.get());

    const CURLcode rc = d->perform(progress);
    if (rc == CURLE_OK) {
        if (progress)
            progress(d->data.size(), d->data.size());
        return {SendStatus::Sent, {}, 0};
    }

    SendResult r;
    // Everything up to the greeting, EHLO and STARTTLS belongs to connecting; from the first
    // AUTH or MAIL command on the server has been reached and the message itself failed.
    // A refused log-on is a send failure also when no mechanism fitted and no AUTH was sent.
    const bool connectError = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_CONNECT
        || rc == CURLE_COULDNT_RESOLVE_PROXY;
    const bool sendError = rc == CURLE_LOGIN_DENIED;
    r.status = !sendError && (connectError || !d->mailPhase) ? SendStatus::ConnectFailed : SendStatus::SendFailed;
    if (d->lastCode >= 400) {
        r.errorText = QString::fromUtf8(d->lastReply);
        r.smtpCode = d->lastCode;
    } else {
        r.errorText = QString::fromUtf8(d->errorBuffer);
        if (r.errorText.isEmpty())
            r.errorText = QString::fromUtf8(curl_easy_strerror(rc));
    }
    return r;
}

SendResult sendMail(const SmtpSettings& settings, const MailMessage& message, const ProgressCallback& progress)
{
    SmtpSession session(settings);
    return session.send(message, progress);
}

} // namespace hv::mail
