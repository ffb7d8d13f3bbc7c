/*
 * Maps each look-up list to its table and columns through one definition table, builds the SELECT
 * from them, and runs it on the held connection. table, columns and selectSql are all derived from
 * definition. read clears error_ on every call and sets it only when the query fails.
 */
#include "LookupSource.h"

namespace hv {

namespace {

struct ListDef {
    const char* table;
    const char* prefix;   // party lists: the column prefix; otherwise the one column
    // A party list's columns are the prefix plus seven name, number and address endings.
    bool party;
};

ListDef definition(LookupList list)
{
    switch (list) {
    case LookupList::CarrierTypes:
        return {"LookCarType", "LUCarType", false};
    case LookupList::CarrierDescriptions:
        return {"LookCarDesc", "LUCarDesc", false};
    case LookupList::CarrierNMFC:
        return {"LookCarLTLNMFC", "LUCarLTLNMFC", false};
    case LookupList::CarrierClasses:
        return {"LookCarLTLClass", "LUCarLTLClass", false};
    case LookupList::Origins:
        return {"Origins", "Or", true};
    case LookupList::Consignees:
        return {"Cons", "Co", true};
    case LookupList::Carriers:
        return {"Carriers", "Ca", true};
    case LookupList::SavedInstructions:
        break;
    }
    // SavedInstructions, and any value the switch does not name, reaches this line: table SpclInst
    // with no prefix.
    return {"SpclInst", nullptr, false};
}

} // namespace

QString LookupSource::table(LookupList list)
{
    return QString::fromLatin1(definition(list).table);
}

QStringList LookupSource::columns(LookupList list)
{
    const ListDef d = definition(list);
    // Checked before the prefix is read, because this list's prefix is null.
    if (list == LookupList::SavedInstructions)
        return {QStringLiteral("SINo"), QStringLiteral("SIText")};
    const QString p = QString::fromLatin1(d.prefix);
    if (!d.party)
        return {p};
    QStringList l;
    for (const char* c : {"Name", "No", "Addr1", "City", "State", "Country", "Phone"})
        l << p + QLatin1String(c);
    return l;
}

QString LookupSource::selectSql(LookupList list, const db::Dialect& dialect)
{
    const ListDef d = definition(list);
    const QStringList c = columns(list);
    QString order;
    if (d.party) {
        const QString p = QString::fromLatin1(d.prefix);
        // Party lists sort by name as the dialect orders it, then by number: Origins gives
        // orderTerm("OrName") + ", OrNo". Other lists sort by their one column.
        order = dialect.orderTerm(QString(p + QStringLiteral("Name"))) + QStringLiteral(", ") + p + QStringLiteral("No");
    } else {
        order = c.first();
    }
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(c.join(QStringLiteral(", ")), table(list), order);
}

std::optional<db::Rows> LookupSource::read(LookupList list)
{
    error_.clear();
    // A closed connection gives nothing, and error_ stays empty.
    if (!conn_.isOpen())
        return std::nullopt;
    auto rows = conn_.query(selectSql(list, conn_.dialect()));
    if (!rows)
        error_ = conn_.lastError();
    return rows;
}

} // namespace hv
