#pragma once
// Fetching one small file from an FTP server into memory (libcurl).
//
// Only ftp:// addresses ("ftp://host[:port]/path"; port 21 when none is named), over IPv4, never
// through a proxy (not even one named in the environment), in libcurl's default passive mode and
// binary. Each call is one connection: connect, log on, fetch, quit. The call blocks, but never
// longer than its timeout (or its deadline when that comes first), whatever the server does: a
// server that sends a byte now and then is cut off as one that sends nothing.
#include "Result.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>

namespace hv::ftp {

enum class FetchFailure {
    None,
    LogonDenied,     // the server refused the user or the password
    CannotConnect,   // no server reached, or it did not get as far as accepting the log-on
    Failed,          // a failure after the log-on was accepted (file missing, transfer timed out, ...)
    TooLarge,        // the file is larger than `maxBytes`
    Stopped,         // `stopRequested` answered true
    BadAddress,      // not an ftp:// address
};

struct FetchRequest {
    QString url;                  // ftp://host[:port]/path
    QString user;
    QString password;
    int timeoutSeconds = 15;      // the whole call, from connecting to the last byte; <= 0 means 15
    // A limit shared by several calls (a log-on tried with one password after another): the call
    // ends by then too, and one made after it has passed fails at once as a timeout.
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    qint64 maxBytes = 64 * 1024;
    // Asked regularly while the call blocks; true stops the transfer.
    std::function<bool()> stopRequested;
};

// The file's bytes; on failure `message` is libcurl's own text (`detail` its error name).
struct FetchResult : ResultOf<QByteArray> {
    FetchFailure failure = FetchFailure::None;
};

FetchResult fetchFile(const FetchRequest& request);

// Whether `url` is one fetchFile takes: "ftp://" (any case), a host, and a path to a file.
bool isFtpAddress(const QString& url);

} // namespace hv::ftp
