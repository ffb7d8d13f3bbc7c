/*
 * Holds the fixed table of look-up lists and builds the list-and-edit description for one of them.
 * It also provides the field-width helper and the length check that the description's keyRule
 * applies. FindLookUpList picks an entry only on an exact, case-sensitive ScreenKey1 match. For an
 * unknown key, callers get nothing back and can show UnknownLookUpListMessage.
 */
#include "LookUpLists.h"

#include "TableDefs.h"

namespace hv::maint {

const QList<LookUpList>& LookUpLists()
{
    // Built once, on the first call. Each entry's last number is the column width used for both
    // keyWidth and the length check.
    static const QList<LookUpList> lists = {
        {"CarrierDescriptions1", "LookCarDesc", "LUCarDesc", "Carrier Description Look Up", "Description",
         "Carrier Description Look Ups", 40},
        {"CarrierLTLClass1", "LookCarLTLClass", "LUCarLTLClass", "Carrier LTL Class Look Up", "LTL Class",
         "Carrier LTL Class Look Ups", 6},
        {"CarrierLTLNMFC1", "LookCarLTLNMFC", "LUCarLTLNMFC", "Carrier LTL NMFC Look Up", "LTL NMFC",
         "Carrier LTL NMFC Look Ups", 10},
        {"CarrierTypeCodes1", "LookCarType", "LUCarType", "Carrier Type Code Look Up", "Type", "Carrier Type Look Ups", 5},
    };
    return lists;
}

std::optional<LookUpList> FindLookUpList(const QString& screenKey)
{
    for (const LookUpList& l : LookUpLists())
        if (screenKey == QLatin1String(l.screenKey))
            return l;
    return std::nullopt;
}

int LookUpFieldWidth(int length)
{
    // Integer arithmetic truncates: length 40 gives 304, and length 6 gives 45 (from 45.6).
    return length * 76 / 10;
}

QString LookUpKeyRefusal(const QString& key, int length)
{
    // A key as long as the column is accepted. With length 5, "ABCDE" passes and "ABCDEF" is
    // refused.
    if (key.size() <= length)
        return {};
    return QStringLiteral("\"%1\" does not fit this list (at most %2 characters).").arg(key).arg(length);
}

QString UnknownLookUpListMessage(const QString& screenKey)
{
    return QStringLiteral("Unknown look-up list \"%1\".").arg(screenKey);
}

modules::ListEditDescription LookUpDescription(const LookUpList& list)
{
    modules::ListEditDescription d;
    d.table = QLatin1String(list.table);
    d.keyColumn = QLatin1String(list.column);
    d.keyWidth = list.length;
    d.titleClickSorts = false;
    d.screenKeyPositions = false;
    d.quotesMessage = QStringLiteral("Field cannot contain quotes.");
    d.blankMessage = QStringLiteral("Field cannot be blank.");
    // The lambda captures the length by value, so the description does not depend on `list` after
    // it returns.
    const int length = list.length;
    d.keyRule = [length](const QString& key) { return LookUpKeyRefusal(key, length); };
    d.rightsLetter = [](const UserRights& r) { return r.LookUps; };
    d.caption = QLatin1String(list.caption);
    d.helpTopic = 90;
    d.keyTitle = QLatin1String(list.label);
    d.keyTitleChars = 47;
    // The key column is the only field, so there is no name title.
    d.nameTitle.clear();
    d.keyControl = QStringLiteral("EFLookUpField");
    d.focusTargets = {QStringLiteral("EFLookUpField")};
    d.listHint = QLatin1String(list.hint);
    d.addHint = QStringLiteral("Add new look up");
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

} // namespace hv::maint
