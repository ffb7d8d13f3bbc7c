/*
 * Holds the fixed import targets, the QueryControl catalogue that maps field names to headings per
 * table, edits of the window's numbered column list, and the conversion of file text into column
 * values. The catalogue is read once and searched linearly with case-insensitive comparisons.
 * Headings and field names that no row knows pass through unchanged. Column list edits return a
 * renumbered copy.
 */
#include "ImportCatalogue.h"

#include "db/Money.h"

#include <QRegularExpression>

#include <algorithm>

namespace hv::import {

const std::vector<ImportTarget>& importTargets()
{
    static const std::vector<ImportTarget> targets{
        {0, QStringLiteral("BOL"), QStringLiteral("BOLNo"), QStringLiteral("BOLLaNo"), {}, QStringLiteral("Lading"),
         QStringLiteral("BOL")},
        {1, QStringLiteral("Carriers"), QStringLiteral("CaNo"), QStringLiteral("CaName"), QStringLiteral("CaPostal"),
         QStringLiteral("Carriers"), QStringLiteral("Carriers")},
        {2, QStringLiteral("Cons"), QStringLiteral("CoNo"), QStringLiteral("CoName"), QStringLiteral("CoPostal"),
         QStringLiteral("Cons"), QStringLiteral("Consignees")},
        {3, QStringLiteral("Origins"), QStringLiteral("OrNo"), QStringLiteral("OrName"), QStringLiteral("OrPostal"),
         QStringLiteral("Origins"), QStringLiteral("Origins")},
        {4, QStringLiteral("CarInfoPD"), QStringLiteral("CFPDNo"), QStringLiteral("CFPDDesc"), {},
         QStringLiteral("Predefined Carrier Info."), QStringLiteral("Predefined Carrier Info.")},
    };
    return targets;
}

const ImportTarget& importTarget(int file)
{
    const auto& t = importTargets();
    // An out-of-range value such as -1 or 7 falls back to the first element, the bill target.
    return file >= 0 && file < static_cast<int>(t.size()) ? t[static_cast<size_t>(file)] : t.front();
}

// The rows come sorted by field name, so lookups that stop at the first match take the lowest
// field name among duplicates.
ResultOf<ImportCatalogue> ImportCatalogue::read(db::Connection& conn)
{
    const auto rows = conn.query(QStringLiteral(
        "SELECT QyCtl_FName, QyCtl_FType, QyCtl_TName, QyCtl_HName0, QyCtl_Spcl, QyCtl_Show FROM QueryControl "
        "ORDER BY QyCtl_FName"));
    if (!rows)
        return ResultOf<ImportCatalogue>::failure(QStringLiteral("Cannot read the QueryControl table."), conn.lastError());
    std::vector<CatalogueField> fields;
    fields.reserve(static_cast<size_t>(rows->size()));
    for (const db::Row r : *rows)
        fields.push_back({r.text(u"QyCtl_FName"), r.text(u"QyCtl_FType"), r.text(u"QyCtl_TName"),
                          r.text(u"QyCtl_HName0"), r.flag(u"QyCtl_Spcl"), r.flag(u"QyCtl_Show")});
    return ResultOf<ImportCatalogue>::success(ImportCatalogue(std::move(fields)));
}

QStringList ImportCatalogue::offeredHeadings(const QString& table) const
{
    QStringList out;
    for (const CatalogueField& f : fields_)
        if (f.table.compare(table, Qt::CaseInsensitive) == 0 && !f.special && f.shown)
            out << f.heading;
    // Headings are sorted without case, and headings equal without case are ordered by code units
    // so the order is fixed: "ABC" comes before "abc".
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

// This searches rows of every table.
QString ImportCatalogue::headingOf(const QString& fieldName) const
{
    for (const CatalogueField& f : fields_)
        if (f.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return f.heading;
    return fieldName;
}

// Only rows of the given table are searched, since the same heading may appear under several
// tables.
QString ImportCatalogue::fieldOf(const QString& table, const QString& heading) const
{
    for (const CatalogueField& f : fields_)
        if (f.table.compare(table, Qt::CaseInsensitive) == 0 && f.heading.compare(heading, Qt::CaseInsensitive) == 0)
            return f.fieldName;
    return heading;
}

const CatalogueField* ImportCatalogue::field(const QString& table, const QString& fieldName) const
{
    for (const CatalogueField& f : fields_)
        if (f.table.compare(table, Qt::CaseInsensitive) == 0 && f.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// ---- column list --------------------------------------------------------------------------------

QString ColumnLine(int position, const QString& heading)
{
    // The position is right-justified to three characters and never cut: 7 gives "  7 Weight", and
    // 1000 gives "1000 Weight".
    return QString::number(position).rightJustified(3, u' ') + u' ' + heading;
}

// Skips leading blanks and the digits, then drops the one character after them. "  7 Weight" gives
// "Weight", and a line holding only a number gives an empty heading.
QString HeadingOfLine(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    while (i < line.size() && line[i].isDigit())
        ++i;
    return i < line.size() ? line.mid(i + 1) : QString();
}

QStringList Resequence(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        out << ColumnLine(static_cast<int>(i + 1), HeadingOfLine(lines[i]));
    return out;
}

ColumnList AddColumn(const ColumnList& list, const QString& heading)
{
    ColumnList out = list;
    // With three lines and the first selected, the heading goes to index 1 and the selection moves
    // to index 3, the last line, not the inserted one.
    const qsizetype at = list.selected >= 0 && list.selected < list.lines.size() ? list.selected + 1 : 0;
    out.lines.insert(at, ColumnLine(0, heading));
    out.lines = Resequence(out.lines);
    out.selected = static_cast<int>(out.lines.size()) - 1;
    return out;
}

ColumnList MoveColumn(const ColumnList& list, int step)
{
    ColumnList out = list;
    // step is -1 for up and +1 for down; a move from or to a position outside the list returns an
    // unchanged copy.
    const int to = list.selected + step;
    if (list.selected < 0 || list.selected >= list.lines.size() || to < 0 || to >= list.lines.size())
        return out;
    out.lines.move(list.selected, to);
    out.lines = Resequence(out.lines);
    out.selected = to;
    return out;
}

ColumnList DeleteColumn(const ColumnList& list)
{
    ColumnList out = list;
    if (list.selected < 0 || list.selected >= list.lines.size())
        return out;
    out.lines.removeAt(list.selected);
    out.lines = Resequence(out.lines);
    // Deleting the only line leaves an empty list with selection -1, the value for none.
    out.selected = static_cast<int>(out.lines.size()) - 1;
    return out;
}

QString JoinFieldLines(const QStringList& fields)
{
    QString out;
    for (const QString& f : fields)
        out += f + QStringLiteral("\r\n");
    return out;
}

QStringList SplitFieldLines(const QString& stored)
{
    // CR LF is tried first so it counts as one break, and a lone LF or CR also splits. The empty
    // piece after the final break is dropped, so an empty string gives an empty list.
    QStringList lines = stored.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// ---- values ---------------------------------------------------------------------------------------

namespace {

ResultOf<QVariant> refuse(const QString& heading, const QString& value, const QString& what)
{
    return ResultOf<QVariant>::failure(QStringLiteral("%1: \"%2\" %3").arg(heading, value, what));
}

// m/d/yyyy is tried before yyyy-mm-dd, and both number their time groups 4 to 6. Impossible values
// such as 2/30 or 25:00 are refused. Missing seconds read as 0, and a missing time gives midnight.
std::optional<QDateTime> readDate(const QString& text)
{
    static const QRegularExpression us(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch match = us.match(text);
    if (match.hasMatch()) {
        m = match.captured(1).toInt();
        d = match.captured(2).toInt();
        y = match.captured(3).toInt();
    } else if ((match = iso.match(text)).hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!match.captured(4).isEmpty()) {
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace

ResultOf<QVariant> ConvertValue(const db::ColumnDef& column, const QString& type, const QString& heading,
                                const QString& value)
{
    // The L test uses the raw value, so " 1" or "true" gives false. Other types use trimmed text,
    // and blank text becomes NULL before the column type is looked at.
    if (type.compare(QLatin1String("L"), Qt::CaseInsensitive) == 0)
        return ResultOf<QVariant>::success(QVariant(value == QLatin1String("1")));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return ResultOf<QVariant>::success(QVariant());
    using T = db::ColumnType;
    switch (column.type) {
    case T::Int:
    case T::SmallInt:
    case T::TinyInt:
    case T::BigInt:
    case T::Bit: {
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        const qint64 n = trimmed.toLongLong(&ok);
        // The pattern allows only an optional sign and digits. ok is false when the digits do not
        // fit 64 bits, which is also reported as not a whole number.
        if (!whole.match(trimmed).hasMatch() || !ok)
            return refuse(heading, value, QStringLiteral("is not a whole number."));
        // Int keeps the 32-bit range. Bit accepts only 0 or 1 and yields a boolean, so "2" is out
        // of range.
        qint64 low = INT32_MIN, high = INT32_MAX;
        if (column.type == T::SmallInt) {
            low = -32768;
            high = 32767;
        } else if (column.type == T::TinyInt) {
            low = 0;
            high = 255;
        } else if (column.type == T::Bit) {
            low = 0;
            high = 1;
        } else if (column.type == T::BigInt) {
            low = INT64_MIN;
            high = INT64_MAX;
        }
        if (n < low || n > high)
            return refuse(heading, value, QStringLiteral("is out of range."));
        return ResultOf<QVariant>::success(column.type == T::Bit ? QVariant(n == 1) : QVariant(n));
    }
    case T::Money:
    case T::Decimal:
    case T::Float:
    case T::Real: {
        // Accepts "5", "5.", ".5" and signs, but no exponent or thousands separator. Only Money is
        // parsed and other decimal types keep the trimmed text; a Money text that Money::parse
        // rejects is reported as out of range.
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
        if (!decimal.match(trimmed).hasMatch())
            return refuse(heading, value, QStringLiteral("is not a number."));
        if (column.type == T::Money) {
            const auto money = Money::parse(trimmed);
            if (!money)
                return refuse(heading, value, QStringLiteral("is out of range."));
            return ResultOf<QVariant>::success(QVariant::fromValue(*money));
        }
        return ResultOf<QVariant>::success(QVariant(trimmed));
    }
    case T::DateTime: {
        const auto date = readDate(trimmed);
        if (!date)
            return refuse(heading, value, QStringLiteral("is not a date."));
        return ResultOf<QVariant>::success(QVariant(*date));
    }
    case T::VarChar:
    case T::Char:
        // The width is checked on the untrimmed value, and the untrimmed value is stored. Blank
        // text never reaches here, having become NULL above.
        if (value.size() > column.size)
            return refuse(heading, value, QStringLiteral("is longer than %1 characters.").arg(column.size));
        return ResultOf<QVariant>::success(QVariant(value));
    default:
        return ResultOf<QVariant>::success(QVariant(value));
    }
}

} // namespace hv::import
