/*
 * Checks a field's selectors for the selector dialog. CheckSelectors keeps each non-empty entry
 * with its trailing blanks removed, refuses entries IsStorableSelector rejects, checks the count
 * against the type through countRefusal, and, except for types "I" and "J", checks each value with
 * SelectorValueFits. It then answers the record to store.
 */
#include "QuerySelectors.h"
#include "DateParts.h"

#include <QDate>
#include <QRegularExpression>

namespace hv::reports {

namespace {

// Only spaces are removed, and only at the end: "  abc \t" keeps its tab, and "  abc " becomes "
// abc".
QString withoutTrailingBlanks(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

// The message when `count` selectors do not fit `type`, else empty.
QString countRefusal(QChar type, int count)
{
    const QString t(type);
    switch (type.unicode()) {
    case u'A':
        return {};
    case u'B':
        return count >= 1 ? QString() : QStringLiteral("There must be at least one selector for type \"%1\".").arg(t);
    case u'C':
    case u'D':
        return count == 2 ? QString() : QStringLiteral("There must be two selectors for type \"%1\"").arg(t);
    case u'E':
    case u'F':
    case u'I':
    case u'J':
        return count == 1 ? QString() : QStringLiteral("There must be only one selector for type \"%1\"").arg(t);
    case u'G':
    case u'H':
        return count == 0 ? QString() : QStringLiteral("There can be no selectors for type \"%1\"").arg(t);
    // Any letter outside "A" to "J" is refused here, whatever the count; "A" takes any count, none
    // included.
    default:
        return QStringLiteral("Unknown selector type \"%1\".").arg(t);
    }
}

} // namespace

bool SelectorValueFits(const QString& value, const QString& fieldType)
{
    // The patterns are built once. "whole" takes an optional minus and digits only, so "+5" and
    // "1,000" fail. "decimal" also takes "5.", ".5" and "-0.25", but not "." alone.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (fieldType == u"A" || fieldType == u"M")
        return true;
    if (fieldType == u"I")
        return whole.match(value).hasMatch();
    if (fieldType == u"N" || fieldType == u"$")
        return decimal.match(value).hasMatch();
    if (fieldType == u"L")
        return value == u"0" || value == u"1";
    if (fieldType == u"D") {
        // A year left at zero counts as unparsed. QDate then rejects impossible days, such as a
        // thirty-first in a thirty-day month.
        std::uint16_t y = 0, m = 0, d = 0;
        ParseDateText(value, y, m, d);
        return y != 0 && QDate(y, m, d).isValid();
    }
    // Any other type letter, an empty one included, fits no value.
    return false;
}

ResultOf<QueryFieldRecord> CheckSelectors(const std::array<QString, 5>& entries, const QString& selectorType,
                                          const QString& fieldType, const QString& displayName, const QString& fieldName)
{
    using R = ResultOf<QueryFieldRecord>;
    QStringList given;
    // Empties are dropped, so later entries move up: {"x", "", "y  ", "", ""} gives ["x", "y"].
    // Each kept value is cut to 20 characters.
    for (const QString& e : entries) {
        const QString s = withoutTrailingBlanks(e);
        if (!s.isEmpty())
            given << s.left(20);
    }
    for (const QString& s : given)
        if (!IsStorableSelector(s))
            return R::failure(QStringLiteral("A selector of \"%1\" may not hold \"~\" or a line break.").arg(displayName));
    const QChar type = selectorType.isEmpty() ? QChar(u'A') : selectorType.at(0);
    // An empty type already stands for "A" above. Here a type of two or more characters is refused
    // before its selectors are counted.
    if (selectorType.size() > 1)
        return R::failure(QStringLiteral("Unknown selector type \"%1\".").arg(selectorType));
    if (const QString refusal = countRefusal(type, int(given.size())); !refusal.isEmpty())
        return R::failure(refusal);
    // Pattern selectors of types "I" and "J" are not matched against the field's type letter, only
    // counted.
    if (type != u'I' && type != u'J')
        for (const QString& s : given)
            if (!SelectorValueFits(s, fieldType))
                return R::failure(QStringLiteral("The selector \"%1\" does not fit the field \"%2\".").arg(s, displayName));
    QueryFieldRecord r;
    r.FieldName = fieldName;
    // given holds at most five values, one per entry, in the order the entries had.
    for (int i = 0; i < given.size(); ++i)
        r.Selectors[i] = given[i];
    r.SelectorType = QString(type);
    return R::success(r);
}

} // namespace hv::reports
