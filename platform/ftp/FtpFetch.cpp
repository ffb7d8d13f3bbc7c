// The FTP fetch on libcurl: one easy handle per call (so one connection per call, never reused).
// The protocol dialogue, seen through the debug function, tells whether the server accepted the
// log-on (its 230 reply): failures before it are connection failures, later ones are the
// transfer's own.
#include "FtpFetch.h"

#include <QUrl>

#include <curl/curl.h>
#include <algorithm>
#include <mutex>

namespace hv::ftp {

namespace {

void globalInit()
{
    // curl_global_init runs once per process, in whichever thread fetches first.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one call, reached by the three callbacks through their user pointer; it lives on
// fetchFile's stack until the transfer ends.
struct Transfer {
    const FetchRequest* request = nullptr;
    QByteArray data;
    bool tooLarge = false;
    bool loggedOn = false;         // the server answered 230 to the log-on
    bool stopped = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    static size_t write(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // A chunk that would pass maxBytes is refused: returning 0 makes libcurl fail, and
        // tooLarge tells this apart from other write errors. With maxBytes 65536 and 60000 held,
        // an 8000-byte chunk gives 68000 and is dropped.
        if (self->data.size() + qint64(n) > self->request->maxBytes) {
            self->tooLarge = true;
            return 0;   // libcurl stops with a write error
        }
        self->data.append(buffer, qsizetype(n));
        return n;
    }

    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Transfer*>(user);
        // Non-zero aborts the transfer with CURLE_ABORTED_BY_CALLBACK; without stopRequested the
        // call never stops here.
        if (self->request->stopRequested && self->request->stopRequested()) {
            self->stopped = true;
            return 1;
        }
        return 0;
    }

    static int debug(CURL*, curl_infotype type, char* text, size_t size, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        // One block of incoming text may hold several replies, so each line is checked for 230;
        // once it is seen, later blocks are skipped.
        if (type == CURLINFO_HEADER_IN && !self->loggedOn) {
            for (const QByteArray& line : QByteArray(text, qsizetype(size)).split('\n')) {
                if (line.startsWith("230"))
                    self->loggedOn = true;
            }
        }
        return 0;
    }
};

FetchResult failure(FetchFailure kind, const QString& message, const QString& detail = {})
{
    FetchResult r;
    r.ok = false;
    r.failure = kind;
    r.message = message;
    r.detail = detail;
    return r;
}

} // namespace

bool isFtpAddress(const QString& url)
{
    if (!url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return false;
    const QUrl u(url, QUrl::StrictMode);
    // Needs a host and a file path, neither "/" nor a path ending in "/"; the user and password
    // come from the request, never from the address.
    return u.isValid() && !u.host().isEmpty() && u.path().size() > 1 && !u.path().endsWith(QLatin1Char('/'))
        && u.userInfo().isEmpty();
}

FetchResult fetchFile(const FetchRequest& request)
{
    if (!isFtpAddress(request.url))
        return failure(FetchFailure::BadAddress, QStringLiteral("Not an FTP address: %1").arg(request.url));
    globalInit();
    CURL* h = curl_easy_init();
    if (!h)
        return failure(FetchFailure::CannotConnect, QStringLiteral("The FTP transfer could not be set up."));
    struct Cleanup {
        CURL* h;
        ~Cleanup() { curl_easy_cleanup(h); }
    } cleanup{h};

    Transfer t;
    t.request = &request;
    const QByteArray url = request.url.toUtf8();
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    // The whole call, every wait included, ends within the timeout and by the deadline.
    qint64 limitMs = qint64(request.timeoutSeconds > 0 ? request.timeoutSeconds : 15) * 1000;
    if (!request.deadline.isForever())
        limitMs = std::min(limitMs, request.deadline.remainingTime());
    // A deadline already passed fails before any connection is tried, reported as a timeout.
    if (limitMs <= 0)
        return failure(FetchFailure::CannotConnect, QStringLiteral("Operation timed out before connecting."),
                       QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
    const long limit = long(limitMs);
    // Options counted in seconds get the limit rounded up, at least 1: 4200 ms gives 5.
    const long limitSeconds = std::max(1L, long((limitMs + 999) / 1000));

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
#if LIBCURL_VERSION_NUM >= 0x075500
    // Only ftp, for the request and any redirect; older libcurl takes the protocols as a bit mask.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "ftp");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, long(CURLPROTO_FTP));
#endif
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    // An empty proxy turns off every proxy, also one named in environment variables.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limit);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limit);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, limitSeconds);
    // Less than 1 byte per second on average for limitSeconds ends the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limitSeconds);
    // Lets libcurl refuse a file whose announced size is too large; the write callback catches
    // sizes that were not announced.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);   // feeds the dialogue to the debug function only
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Transfer::debug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &t);

    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        FetchResult r;
        r.value = std::move(t.data);
        return r;
    }
    // The detailed text when libcurl gave one, else the code's general text, which detail always
    // gets.
    const QString text = t.errorBuffer[0] ? QString::fromUtf8(t.errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
    const QString name = QString::fromUtf8(curl_easy_strerror(rc));
    // Order matters: a stop or an oversize also ends as some libcurl error, so those are checked
    // first; after a refused log-on, any failure before the 230 reply counts as a connection
    // failure.
    if (rc == CURLE_ABORTED_BY_CALLBACK || t.stopped)
        return failure(FetchFailure::Stopped, text, name);
    if (rc == CURLE_FILESIZE_EXCEEDED || t.tooLarge)
        return failure(FetchFailure::TooLarge, text, name);
    if (rc == CURLE_LOGIN_DENIED)
        return failure(FetchFailure::LogonDenied, text, name);
    if (!t.loggedOn)
        return failure(FetchFailure::CannotConnect, text, name);
    return failure(FetchFailure::Failed, text, name);
}

} // namespace hv::ftp
