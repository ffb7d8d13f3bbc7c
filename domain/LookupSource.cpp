#include "LookupSource.h"
#include "CarrierLines.h"

namespace hv {

namespace {

enum class Shape {
    Values,     // one column of values, in value order
    Parties,    // number, name and address columns with a prefix, by name (NULLs first) then number
    Numbered,   // SINo, SIText by number
    Pair,       // two columns, ordered by the first (NULLs first) and then by the key
};

struct ListDef {
    const char* table;
    const char* column;   // Values: the column; Parties: the prefix; Pair: the first column
    Shape shape;
    const char* second = nullptr;   // Pair: the second column
    const char* key = nullptr;      // Pair: the key column
};

// The carrier value lists are the ones look-up learning writes (CarrierLookup).
ListDef values(const CarrierLookup& l)
{
    return {l.table, l.column, Shape::Values};
}

ListDef definition(LookupList list)
{
    switch (list) {
    case LookupList::CarrierTypes:
        return values(CarrierLookup::types());
    case LookupList::CarrierDescriptions:
        return values(CarrierLookup::descriptions());
    case LookupList::CarrierNMFC:
        return values(CarrierLookup::nmfc());
    case LookupList::CarrierClasses:
        return values(CarrierLookup::classes());
    case LookupList::Origins:
        return {"Origins", "Or", Shape::Parties};
    case LookupList::Consignees:
        return {"Cons", "Co", Shape::Parties};
    case LookupList::Carriers:
        return {"Carriers", "Ca", Shape::Parties};
    case LookupList::Suppliers:
        return {"InvenSupp", "InvSName", Shape::Pair, "InvSNo", "InvSNo"};
    case LookupList::Locations:
        return {"InvenLoc", "InvLNo", Shape::Pair, "InvLDesc", "InvLNo"};
    case LookupList::SavedInstructions:
        break;
    }
    return {"SpclInst", "SINo", Shape::Numbered};
}

} // namespace

QString LookupSource::table(LookupList list)
{
    return QString::fromLatin1(definition(list).table);
}

QStringList LookupSource::columns(LookupList list)
{
    const ListDef d = definition(list);
    const QString c = QString::fromLatin1(d.column);
    switch (d.shape) {
    case Shape::Values:
        return {c};
    case Shape::Parties: {
        QStringList l;
        for (const char* suffix : {"Name", "No", "Addr1", "City", "State", "Country", "Phone"})
            l << c + QLatin1String(suffix);
        return l;
    }
    case Shape::Pair:
        return {c, QString::fromLatin1(d.second)};
    case Shape::Numbered:
        break;
    }
    return {c, QStringLiteral("SIText")};
}

QString LookupSource::selectSql(LookupList list, const db::Dialect& dialect)
{
    const ListDef d = definition(list);
    const QStringList c = columns(list);
    QString order = c.first();
    if (d.shape == Shape::Parties) {
        const QString p = QString::fromLatin1(d.column);
        order = dialect.orderTerm(QString(p + QStringLiteral("Name"))) + QStringLiteral(", ") + p + QStringLiteral("No");
    } else if (d.shape == Shape::Pair) {
        const QString key = QString::fromLatin1(d.key);
        order = dialect.orderTerm(c.first());
        if (key != c.first())
            order += QStringLiteral(", ") + key;
    }
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(c.join(QStringLiteral(", ")), table(list), order);
}

std::optional<db::Rows> LookupSource::read(LookupList list)
{
    error_.clear();
    if (!conn_.isOpen())
        return std::nullopt;
    auto rows = conn_.query(selectSql(list, conn_.dialect()));
    if (!rows)
        error_ = conn_.lastError();
    return rows;
}

} // namespace hv
