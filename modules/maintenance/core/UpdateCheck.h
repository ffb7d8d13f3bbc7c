#pragma once
// The update check without its window: where the update information file is (section [Update] of
// the connection settings file, else the built-in values), the log-on with the seven passwords in
// turn, and what the fetched file offers.
#include "FtpFetch.h"
#include "Result.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hv::maint {

struct UpdateSettings {
    QString url;                  // ftp://host[:port]/path of the update information file
    QString user;
    QStringList passwords;        // the seven passwords, scrambled, in the order they are tried
    int timeoutSeconds = 15;      // the whole check, every password and the download included
};

// The built-in values: an address that never resolves, the account "halvern", seven passwords.
UpdateSettings DefaultUpdateSettings();
// Section [Update] of HalvernConnect.ini in `settingsFolder`: Url, User, Password1 to Password7
// (scrambled) and TimeoutSeconds; missing keys (or a missing file) keep the built-in values. An
// address that is not ftp:// is refused with a message naming it.
ResultOf<UpdateSettings> ReadUpdateSettings(const QString& settingsFolder);

// What the update information file offers: the version and its date as plain text (control
// characters dropped, at most 30 characters); an empty version offers nothing.
struct UpdateInfo {
    QString version;
    QString date;
};

// The file's bytes read as a settings file is (a UTF-8 or UTF-16 byte-order mark is honoured): a
// file over 64 KiB or holding a NUL character is refused ("The update information file is not
// valid."); section "2", keys "1" and "3", unscrambled.
ResultOf<UpdateInfo> ReadUpdateInfo(const QByteArray& bytes);

using FtpFetcher = std::function<ftp::FetchResult(const ftp::FetchRequest&)>;

// The check: the passwords in turn, one connection each, moving on only when the log-on is
// denied; the first accepted fetches the file. All of it ends within `timeoutSeconds` (a slow
// server is cut off as a timeout). It blocks and touches no window: a screen runs it on a thread
// of its own. Answers the file's offer (an empty version when it
// offers none), or the message to show as an error: "Cannot connect ..." when no password was
// accepted or no server was reached, libcurl's text when the fetch failed after the log-on.
ResultOf<UpdateInfo> CheckForUpdates(const UpdateSettings& settings, const FtpFetcher& fetch = ftp::fetchFile);

QString CannotConnectText();
QString NoUpdatesText();
QString InvalidUpdateFileText();
// The maker's web site shown on the screen, and the page the label opens.
QString UpdateWebSite();
QString UpdatePage();

} // namespace hv::maint
