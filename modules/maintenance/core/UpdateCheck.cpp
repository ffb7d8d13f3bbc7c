/*
 * Finds, fetches and reads the update information file. ReadUpdateSettings lays section Update of
 * the connection settings file over the built-in values and checks the timeout and the address.
 * CheckForUpdates then tries the scrambled passwords in turn through the given fetcher, all under
 * one shared deadline. The first fetched bytes go to ReadUpdateInfo, which refuses oversized or
 * NUL-bearing files and takes the version and date from section "2".
 */
#include "UpdateCheck.h"

#include "ConnectionSettings.h"
#include "IniFile.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFileInfo>

namespace hv::maint {

namespace {

// Used twice: as the fetch request's byte limit, and again in ReadUpdateInfo for bytes that come
// from any other caller.
constexpr qint64 kMaxFileBytes = 64 * 1024;
constexpr int kMaxShownChars = 30;
const QString kSection = QStringLiteral("Update");

// A value of the file as it may be shown: unscrambled, without control characters, cut.
QString shownValue(const IniFile& file, const QString& key)
{
    // A missing key is read as an empty text before it is unscrambled.
    const QString plain = UnscrambleText(file.value(QStringLiteral("2"), key).value_or(QString()));
    QString shown;
    for (const QChar c : plain) {
        // A tab or line break inside a value is removed, not turned into a blank.
        if (c.category() != QChar::Other_Control)
            shown += c;
    }
    // Trimming comes before the cut, so leading blanks do not use up any of the 30 characters.
    return shown.trimmed().left(kMaxShownChars);
}

} // namespace

QString CannotConnectText()
{
    return QStringLiteral("Cannot connect to the Vestrel, Inc. website. Please try again later.");
}
QString NoUpdatesText() { return QStringLiteral("There are no new updates to Halvern"); }
QString InvalidUpdateFileText() { return QStringLiteral("The update information file is not valid."); }
QString UpdateWebSite() { return QStringLiteral("https://www.halvern.example/"); }
QString UpdatePage() { return QStringLiteral("https://www.halvern.example/updates/"); }

UpdateSettings DefaultUpdateSettings()
{
    UpdateSettings s;
    s.url = QStringLiteral("ftp://updates.halvern.invalid/halvern/update.txt");
    s.user = QStringLiteral("halvern");
    s.passwords = {
        QStringLiteral("4016934140444318034279163695323661234245234302046"),
        QStringLiteral("4043554185414372964265984281513746093682674351104"),
        QStringLiteral("3834214313354229914322744248543651103727914293334"),
        QStringLiteral("3930234285824266324142064319003700723709424172071"),
        QStringLiteral("3985554344664183974278864337513670753738224211006"),
        QStringLiteral("4030174141014315924317454284333667733718734324057"),
        QStringLiteral("3916744283064255844259364385143738533691624268106"),
    };
    return s;
}

ResultOf<UpdateSettings> ReadUpdateSettings(const QString& settingsFolder)
{
    // The defaults come first, so any key that is absent or empty keeps its built-in value.
    UpdateSettings s = DefaultUpdateSettings();
    IniFile ini;
    // A file that cannot be loaded is not an error: the built-in values are answered without the
    // timeout and address checks below.
    if (!ini.load(QDir(settingsFolder).filePath(QLatin1String(kSettingsFileName))))
        return ResultOf<UpdateSettings>::success(s);
    if (const auto url = ini.value(kSection, QStringLiteral("Url")); url && !url->isEmpty())
        s.url = *url;
    if (const auto user = ini.value(kSection, QStringLiteral("User")); user && !user->isEmpty())
        s.user = *user;
    // Keys Password1 to Password7 map to indexes 0 to 6. The count comes from the built-in list,
    // so a Password8 key is never read.
    for (int i = 0; i < s.passwords.size(); ++i) {
        if (const auto p = ini.value(kSection, QStringLiteral("Password%1").arg(i + 1)); p && !p->isEmpty())
            s.passwords[i] = *p;
    }
    if (const auto t = ini.value(kSection, QStringLiteral("TimeoutSeconds")); t && !t->isEmpty()) {
        bool ok = false;
        const int seconds = t->toInt(&ok);
        // For example "0", "601" and "15s" are refused (the last fails toInt), while "600" is
        // taken.
        if (!ok || seconds < 1 || seconds > 600)
            return ResultOf<UpdateSettings>::failure(
                QStringLiteral("The update timeout \"%1\" in %2 must be a number of seconds from 1 to 600.")
                    .arg(*t, QLatin1String(kSettingsFileName)));
        s.timeoutSeconds = seconds;
    }
    // Checked after all keys are read, so it judges the Url from the file when there is one, else
    // the built-in one.
    if (!ftp::isFtpAddress(s.url))
        return ResultOf<UpdateSettings>::failure(
            QStringLiteral("The update address \"%1\" in %2 is not an ftp:// address of a file.")
                .arg(s.url, QLatin1String(kSettingsFileName)));
    return ResultOf<UpdateSettings>::success(s);
}

ResultOf<UpdateInfo> ReadUpdateInfo(const QByteArray& bytes)
{
    // The size is checked before parsing, so an oversized download is never decoded.
    if (bytes.size() > kMaxFileBytes)
        return ResultOf<UpdateInfo>::failure(InvalidUpdateFileText());
    // Read as the settings files are: single-byte text unless a byte-order mark says otherwise.
    IniFile file;
    file.setBytes(bytes);
    // The NUL test runs on the decoded text, so it catches a NUL in any encoding the byte-order
    // mark selects.
    if (file.text().contains(QChar(0)))
        return ResultOf<UpdateInfo>::failure(InvalidUpdateFileText());
    UpdateInfo info;
    info.version = shownValue(file, QStringLiteral("1"));
    // The date is read only with a version; an empty version leaves both empty, which means
    // nothing is offered.
    if (!info.version.isEmpty())
        info.date = shownValue(file, QStringLiteral("3"));
    return ResultOf<UpdateInfo>::success(info);
}

ResultOf<UpdateInfo> CheckForUpdates(const UpdateSettings& settings, const FtpFetcher& fetch)
{
    // One limit for the whole check: a password tried after it has passed fails at once.
    const QDeadlineTimer deadline(qint64(settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 15) * 1000);
    // The passwords are tried in list order, and each attempt shares the one deadline made above.
    // An empty list skips the loop and reaches the final failure.
    for (const QString& scrambled : settings.passwords) {
        ftp::FetchRequest request;
        request.url = settings.url;
        request.user = settings.user;
        request.password = UnscrambleText(scrambled);
        request.timeoutSeconds = settings.timeoutSeconds;
        request.deadline = deadline;
        request.maxBytes = kMaxFileBytes;
        const ftp::FetchResult r = fetch(request);
        // Only LogonDenied moves on to the next password; every other outcome ends the check here.
        switch (r.failure) {
        case ftp::FetchFailure::None:
            // The first accepted log-on decides: even an invalid file is not retried with the
            // remaining passwords.
            return ReadUpdateInfo(r.value);
        case ftp::FetchFailure::LogonDenied:
            continue;
        case ftp::FetchFailure::TooLarge:
            return ResultOf<UpdateInfo>::failure(InvalidUpdateFileText(), r.message);
        case ftp::FetchFailure::CannotConnect:
        case ftp::FetchFailure::BadAddress:
            return ResultOf<UpdateInfo>::failure(CannotConnectText(), r.message);
        case ftp::FetchFailure::Failed:
        case ftp::FetchFailure::Stopped:
            // These pass the fetcher's own message and detail through unchanged.
            return ResultOf<UpdateInfo>::failure(r.message, r.detail);
        }
    }
    // Reached when every password was denied, or when there were none.
    return ResultOf<UpdateInfo>::failure(CannotConnectText(), QStringLiteral("no password was accepted"));
}

} // namespace hv::maint
