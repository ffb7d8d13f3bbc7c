/*
 * Text and file helpers shared across the program, all free functions with no shared state except
 * the clock memory inside TimeStampName. FormatDateText reads a format string from left to right,
 * turning runs of format letters into date parts and copying everything else. ScrambleText and
 * UnscrambleText are inverse encoders over Latin-1 text, and IsSingleByteText lets callers reject
 * input the scrambler would turn into "?". The remaining routines cover padding, trimming, amount
 * parsing, delimiter replacement, file deletion and opening files or links through the desktop.
 */
#include "TextRoutines.h"
#include "Messages.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QUrl>

#include <cmath>

namespace hv {

namespace {

// Added to every character code, and to every random filler, before it is written as three digits.
constexpr int kScrambleAddend = 317;   // one value for every stored scrambled text

const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
const char* const kDayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kDayLong[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Zero-pads to at least two digits: 7 gives "07", 123 stays "123".
QString two(int n) { return QString::number(n).rightJustified(2, u'0'); }

} // namespace

QString FormatDateText(const QString& format, const QDateTime& value)
{
    // Any value at or before this moment gives the empty text.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    if (!value.isValid() || value <= zero)
        return {};
    const QString f = format.isEmpty() ? QStringLiteral("mm/dd/yyyy") : format;
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // Set by an hour field so that a following "m" or "mm" means minutes. Literal characters such
    // as ":" leave it set, so "hh:mm" works.
    bool afterHour = false;
    qsizetype i = 0;
    // Counts how many letters in a row, starting at i, match `letter` regardless of case. The
    // caller then advances i by that count.
    auto run = [&](QChar letter) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == letter)
            ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar l = c.toLower();
        // Text inside quotes is copied without the quotes. An unclosed quote copies the rest of
        // the format.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = f.indexOf(c, i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // Checked before the letter branches, because the "m" of "am/pm" would otherwise be read
        // as a month.
        if (f.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (l == u'd') {
            const qsizetype n = run(u'd');
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += two(d.day());
            else if (n == 3) out += QLatin1String(kDayShort[d.dayOfWeek() - 1]);
            else out += QLatin1String(kDayLong[d.dayOfWeek() - 1]);
            i += n;
            afterHour = false;
        } else if (l == u'm') {
            const qsizetype n = run(u'm');
            // Only one or two m's can mean minutes. "mmm" after an hour still gives a month name.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            } else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += two(d.month());
            else if (n == 3) out += QLatin1String(kMonthShort[d.month() - 1]);
            else out += QLatin1String(kMonthLong[d.month() - 1]);
            i += n;
            afterHour = false;
        } else if (l == u'y') {
            const qsizetype n = run(u'y');
            // One or two y's give the last two digits, so year 2007 gives "07". Three or more give
            // four digits.
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
            i += n;
            afterHour = false;
        } else if (l == u'h') {
            const qsizetype n = run(u'h');
            out += n == 1 ? QString::number(t.hour()) : two(t.hour());
            i += n;
            afterHour = true;
        } else if (l == u'n') {
            const qsizetype n = run(u'n');
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            i += n;
            afterHour = false;
        } else if (l == u's') {
            // Seconds and milliseconds leave afterHour as it is, unlike the date fields and "n".
            const qsizetype n = run(u's');
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            i += n;
        } else if (l == u'z') {
            const qsizetype n = run(u'z');
            out += n == 1 ? QString::number(t.msec()) : QString::number(t.msec()).rightJustified(3, u'0');
            i += n;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

bool IsSingleByteText(const QString& text)
{
    // True for the empty text; any code above 0xFF (outside Latin-1) fails.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QString SingleByteOnlyMessage(const QString& what)
{
    return QStringLiteral("%1 can hold only letters, digits and signs of Western European text.").arg(what);
}

QString ScrambleText(const QString& plain)
{
    auto* rng = QRandomGenerator::global();
    QString out;
    out.reserve(plain.size() * 6 + 1);
    for (const QChar c : plain) {
        // Characters outside Latin-1 become '?' here, so they cannot be recovered by
        // UnscrambleText.
        const int code = c.unicode() > 0xFF ? '?' : c.unicode();
        // Codes 0–255 plus the addend give 317–572, so this group always has three digits.
        out += QString::number(code + kScrambleAddend).rightJustified(3, u'0');
        // Random filler in the same three-digit form; UnscrambleText skips it without checking it.
        out += QString::number(static_cast<int>(rng->bounded(256)) + kScrambleAddend).rightJustified(3, u'0');
    }
    // One trailing random digit makes the length 6n + 1.
    out += QString::number(rng->bounded(10));
    return out;
}

QString UnscrambleText(const QString& scrambled)
{
    QString out;
    // Positions count from 0 here; a group is read while at least four characters remain.
    for (qsizetype pos = 0; scrambled.size() - pos >= 4; pos += 6) {
        bool ok = false;
        const QStringView group = QStringView(scrambled).mid(pos, 3);
        for (const QChar c : group)
            if (!c.isDigit() || c.unicode() > '9')
                return {};
        // For example, group "382" gives 382 - 317 = 65, the letter 'A'. A result outside 0–255
        // rejects the whole text.
        const int code = group.toInt(&ok) - kScrambleAddend;
        if (!ok || code < 0 || code > 0xFF)
            return {};
        out += QChar(code);
    }
    return out;
}

QString TimeStampText(const QDateTime& when)
{
    // Always 17 characters: month, day, year, hour (24-hour), minute, second and milliseconds.
    return when.toString(QStringLiteral("MMddyyyyHHmmsszzz"));
}

QString TimeStampName(const QString& prefix)
{
    // Both statics are shared by every thread, and the mutex guards the read-modify-write of last.
    static QMutex mutex;
    static QDateTime last;
    QMutexLocker lock(&mutex);
    QDateTime now = QDateTime::currentDateTime();
    // Two calls in the same millisecond, or a clock set back, give last + 1 ms, so names stay
    // unique and increasing.
    if (last.isValid() && now <= last)
        now = last.addMSecs(1);
    last = now;
    return prefix + TimeStampText(now);
}

int DaysInMonth(int month, int year)
{
    // Tries 31, 30, 29 and 28 in turn. For February of a leap year, 31 and 30 are invalid and 29
    // is returned. An invalid month gives 0.
    for (int day = 31; day >= 28; --day)
        if (QDate::isValid(year, month, day))
            return day;
    return 0;
}

bool DeleteFileIfExists(const QString& fileName)
{
    // False both when nothing was there and when removal fails.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    return QFile::remove(fileName);
}

bool LaunchProgram(QWidget* window, const QString& fileOrLink, const QString& parameters, const QString& folder,
                   int showCommand)
{
    (void)window;
    (void)showCommand;
    const auto failed = [&] {
        showError(QStringLiteral("Program %1 in directory %2 was not successfully launched. Please contact support.")
                      .arg(fileOrLink, folder));
        return false;
    };
    const QString target = fileOrLink.trimmed();
    QUrl url;
    if (target.startsWith(u"mailto:", Qt::CaseInsensitive)) {
        // Rebuilds the link with a lower-case scheme and the address trimmed, so "MAILTO: x" and
        // "mailto:x" open the same way.
        url = QUrl(QStringLiteral("mailto:") + target.mid(7).trimmed());
    } else if (target.contains(u"://")) {
        url = QUrl(target);
    } else {
        // A program or a document: it must exist; nothing is guessed to be a web address.
        QString path = target;
        // Relative names are resolved against folder. Absolute ones are used as given.
        if (!folder.isEmpty() && QDir::isRelativePath(path))
            path = QDir(folder).filePath(path);
        const QFileInfo info(path);
        // The empty-target test matters: with a folder given, an empty name resolves to the folder
        // itself, which exists.
        if (target.isEmpty() || !info.exists())
            return failed();
        if (info.isFile() && info.isExecutable()) {
            // A program runs with its parameters in the working folder (its own folder when none is given).
            const QString workFolder = folder.isEmpty() ? info.absolutePath() : folder;
            // Parameters are split by shell-like quoting rules. The process runs detached and is
            // not waited for.
            if (QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(parameters), workFolder))
                return true;
            return failed();
        }
        // A document or a directory opens with the desktop's default handler.
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    if (url.isValid() && QDesktopServices::openUrl(url))
        return true;
    return failed();
}

QString PadRight(const QString& text, int length)
{
    if (length <= 0)
        return {};
    // "ab" with length 4 gives "ab  ", and "abcdef" with length 4 gives "abcd".
    return text.size() >= length ? text.left(length) : text + QString(length - text.size(), u' ');
}

QString TrimTrailingBlanks(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return text.left(n);
}

QString ApostrophesToBlanks(const QString& text)
{
    QString s = text;
    s.replace(u'\'', u' ');
    return s;
}

QString Blanks(int count)
{
    return count > 0 ? QString(count, u' ') : QString();
}

double ParseAmount(const QString& text)
{
    QString rest;
    rest.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'$' && c != u',' && c != u'%')
            rest.append(c);
    // The whole rest must be: [sign] digits [. digits] [exponent], with at least one digit before
    // the exponent. Checked by hand so that the number reader's own extras (inf, nan, hex) never pass.
    qsizetype i = 0;
    const qsizetype n = rest.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && rest[i] >= u'0' && rest[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (rest[i] == u'+' || rest[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && rest[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    // A lone sign or point, such as "-" or ".", has no digits and gives 0.
    if (mantissa == 0)
        return 0;
    if (i < n && (rest[i] == u'e' || rest[i] == u'E')) {
        ++i;
        if (i < n && (rest[i] == u'+' || rest[i] == u'-'))
            ++i;
        // "1e" or "1e+" with no exponent digits gives 0.
        if (digits() == 0)
            return 0;
    }
    if (i != n)
        return 0;
    bool ok = false;
    // The C locale always reads '.' as the decimal point. Overflow such as "1e400" fails ok or is
    // not finite, and gives 0.
    const double value = QLocale::c().toDouble(rest, &ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString ReplaceDelimiters(const QString& text, bool replaceQuote, const QString& quoteBy, bool replaceApostrophe,
                          const QString& apostropheBy, bool replaceComma, const QString& commaBy)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == u'"' && replaceQuote)
            result += quoteBy;
        else if (c == u'\'' && replaceApostrophe)
            result += apostropheBy;
        else if (c == u',' && replaceComma)
            result += commaBy;
        else
            result += c;
    }
    return result;
}

int FindMemoLine(const QStringList& lines, const QString& text)
{
    // Both sides are upper-cased, so "note" matches "NOTE". Only the first match is returned.
    const QString wanted = text.toUpper();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].toUpper() == wanted)
            return static_cast<int>(i);
    return -1;
}

} // namespace hv
