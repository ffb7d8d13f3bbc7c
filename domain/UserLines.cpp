/*
 * Converts a user's rights and preferences between their struct fields and the numbered text lines
 * of the Users row, keeps the ten-entry recent-bill list, and prepares typed passwords for storing
 * and comparing. The helpers in the anonymous namespace each read one line by its position and
 * fall back to a given value when the line is absent or unusable, so a short list still loads. The
 * writers put values back at the same positions the readers use, and LinesOf and TextOfLines split
 * and join the long-text column those lines live in.
 */
#include "UserLines.h"
#include "TextRoutines.h"

namespace hv {

namespace {

// Only a line that is exactly "T" is yes; a missing line keeps `current`, but a present line with
// anything else, "t" or empty included, is no.
bool yes(const QStringList& lines, int i, bool current)
{
    return i < lines.size() ? lines[i] == QLatin1String("T") : current;
}

// Takes the first character when it is 7-bit ASCII, so "Edit" gives 'E'; an empty or missing line,
// or one starting with a non-ASCII character, keeps `current`.
char letter(const QStringList& lines, int i, char current)
{
    if (i >= lines.size() || lines[i].isEmpty())
        return current;
    const QChar c = lines[i][0];
    return c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : current;
}

QString yn(bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); }
QString ch(char c) { return QString(QChar::fromLatin1(c)); }

// Surrounding blanks are ignored, so " 12 " gives 12, while "12a" or a missing line gives 0.
int number(const QStringList& lines, int i)
{
    if (i >= lines.size())
        return 0;
    bool ok = false;
    const int n = lines[i].trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

void RightsFromLines(const QStringList& lines, UserRights& r)
{
    // Reset first, so fields not set below get UserRights defaults rather than keeping the
    // previous user's values.
    r = UserRights();
    r.SecuritySwitch = yes(lines, 0, false);
    r.Bill = letter(lines, 1, 'S');
    r.Defaults = letter(lines, 2, 'S');
    r.Origins = letter(lines, 3, 'S');
    r.Carriers = letter(lines, 4, 'S');
    r.Cons = letter(lines, 5, 'S');
    r.LookUps = letter(lines, 6, 'S');
    r.SecurityPage = letter(lines, 7, 'S');
    r.ImportExport = yes(lines, 8, false);
    r.Reports = yes(lines, 9, false);
    r.CarInfoPD = letter(lines, 10, 'S');
    r.Inventory = yes(lines, 11, false);
}

void RightsToLines(QStringList& lines, const UserRights& r)
{
    lines = {yn(r.SecuritySwitch), ch(r.Bill),          ch(r.Defaults), ch(r.Origins),
             ch(r.Carriers),       ch(r.Cons),          ch(r.LookUps),  ch(r.SecurityPage),
             yn(r.ImportExport),   yn(r.Reports),       ch(r.CarInfoPD), yn(r.Inventory)};
}

void PreferencesFromLines(const QStringList& lines, SystemRecord& rec)
{
    rec.ReportZoom = number(lines, 0);
    rec.PrintStyle = number(lines, 3);
    for (int i = 0; i < 10; ++i)
        rec.RecentBOLs[static_cast<size_t>(i)] = 4 + i < lines.size() ? lines[4 + i] : QString();
}

void PreferencesToLines(QStringList& lines, const SystemRecord& rec)
{
    lines = {QString::number(rec.ReportZoom), QStringLiteral("0"), QStringLiteral("T"), QString::number(rec.PrintStyle)};
    for (const auto& b : rec.RecentBOLs)
        lines << b.str();
}

void AddRecentBOL(const QString& billNo, SystemRecord& rec)
{
    // The number is cut before the duplicate check, so an old entry equal to the cut number is
    // dropped, e.g. [A, B, C] plus B gives [B, A, C]; empty entries are compared too, so at most
    // one is carried over before padding.
    QStringList list{billNo.left(17)};
    for (const auto& entry : rec.RecentBOLs) {
        if (list.size() >= 10)
            break;
        if (!list.contains(entry.str()))
            list << entry.str();
    }
    for (int i = 0; i < 10; ++i)
        rec.RecentBOLs[static_cast<size_t>(i)] = i < list.size() ? list[i] : QString();
}

QStringList LinesOf(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList l = t.split(u'\n');
    // Without this, text ending in a line break would add an empty last line: "a\r\nb\r\n" gives
    // [a, b].
    if (l.last().isEmpty())
        l.removeLast();
    return l;
}

QString TextOfLines(const QStringList& lines)
{
    // Every line, the last one included, ends in CR LF; an empty list gives empty text, not a lone
    // CR LF.
    return lines.isEmpty() ? QString() : lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

QString StoredPassword(const QString& typed)
{
    // Trailing blanks are trimmed before apostrophes become blanks, so "pw' " becomes "pw'" and
    // then "pw ".
    return ApostrophesToBlanks(TrimTrailingBlanks(typed));
}

} // namespace hv
