/*
 * Reads and writes the field lines stored in a saved query's QyMast_Data, where each line holds
 * one QueryFieldRecord as tilde-ended fields. QueryFieldLineText writes the seven-field form that
 * QueryFieldFromLine reads back. QueryFieldToLine puts that text into the memo through LinesOf and
 * TextOfLines.
 */
#include "QueryFieldLine.h"
#include "UserLines.h"

namespace hv::reports {

void QueryFieldFromLine(const QString& memo, QueryFieldRecord& record, int index)
{
    const QStringList lines = LinesOf(memo);
    if (index < 0 || index >= lines.size())
        return;
    // Only fields ended by "~" count: the part after the last "~" is dropped.
    QStringList fields = lines[index].split(u'~');
    // "LaNo~~~~~~~" splits into eight parts, the last one empty, and dropping it leaves seven. A
    // line with no "~" leaves no field, so the record is untouched.
    fields.removeLast();
    // Fields past the seventh are skipped: slot 0 is the name, slots 1 to 5 are the selectors and
    // slot 6 is the type.
    for (int i = 0; i < fields.size() && i < 7; ++i) {
        if (i == 0)
            record.FieldName = fields[i];
        else if (i <= 5)
            record.Selectors[i - 1] = fields[i];
        else
            record.SelectorType = fields[i];
    }
}

QString QueryFieldLineText(const QueryFieldRecord& record)
{
    // Every field, including the last, is followed by "~", so an empty record gives "~~~~~~~".
    QString line = record.FieldName.str() + u'~';
    for (const auto& s : record.Selectors)
        line += s.str() + u'~';
    line += record.SelectorType.str() + u'~';
    return line;
}

bool QueryFieldToLine(QString& memo, const QueryFieldRecord& record, int lineNumber)
{
    QStringList lines = LinesOf(memo);
    // lineNumber counts from 1, so a value equal to lines.size() still names the last line.
    if (lineNumber < 0 || lineNumber > lines.size())
        return false;
    if (lineNumber == 0)
        lines.append(QueryFieldLineText(record));
    else
        lines[lineNumber - 1] = QueryFieldLineText(record);
    memo = TextOfLines(lines);
    return true;
}

bool IsStorableSelector(const QString& selector)
{
    // Carriage returns are refused as well as line feeds.
    return !selector.contains(u'~') && !selector.contains(u'\r') && !selector.contains(u'\n');
}

} // namespace hv::reports
