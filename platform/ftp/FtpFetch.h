#pragma once
// Fetching one small file from an FTP server into memory (libcurl).
//
// Only ftp:// addresses ("ftp://host[:port]/path"; port 21 when none is named), over IPv4, never
// through a proxy (not even one named in the environment), in libcurl's default passive mode and
// binary. Each call is one connection: connect, log on, fetch, quit. The call blocks; the timeouts
// bound every wait (connecting, each reply of the server, a transfer that stalls).
#include "Result.h"

#include <QByteArray>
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
    int timeoutSeconds = 15;      // connecting, each reply, a stalled transfer; <= 0 means 15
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
