/*
 * Holds the query field catalogue read from QueryControl and the rules a row must pass before its
 * names may reach a statement. ReadQueryCatalogue selects every row, sorted by table, display name
 * and field name, and hands them to QueryCatalogue. The constructor builds upper-case indexes by
 * field name and by alias, and counts how many rows share each alias. check relies on those
 * counts, on the fixed list of query table names, on IsPlainAlias, and on the schema's column
 * descriptions through TypeLetterFits. Lookups ignore case because every key is stored upper case
 * and every probe is upper-cased.
 */
#include "QueryCatalogue.h"
#include "TableDefs.h"

#include <array>

namespace hv::reports {

namespace {

// Indexed by the QueryTable value, so the order must match the enum: CarInfo is 0 and Origins is
// 9. Both queryTableName and queryTableOf rely on this order.
constexpr std::array<const char16_t*, kQueryTableCount> kTableNames = {
    u"CarInfo", u"CarInfoPD", u"Carriers", u"Cons", u"CustOrderInfo", u"Inventory", u"InvenLoc", u"InvenSupp", u"Lading", u"Origins"};

} // namespace

QString queryTableName(QueryTable table)
{
    // There is no range check, so the cast value must be one of the ten enumerators.
    return QString::fromUtf16(kTableNames[static_cast<size_t>(table)]);
}

std::optional<QueryTable> queryTableOf(QStringView name)
{
    // A linear scan over the ten names turns the index of the first case-insensitive match into
    // the enum value. For example, "lading" matches index 8 and gives QueryTable::Lading.
    for (int i = 0; i < kQueryTableCount; ++i)
        if (name.compare(QStringView(kTableNames[static_cast<size_t>(i)]), Qt::CaseInsensitive) == 0)
            return static_cast<QueryTable>(i);
    return std::nullopt;
}

bool IsPlainAlias(QStringView alias)
{
    // The dialect's name test runs first, and the loop below narrows the alias further to ASCII
    // letters, digits and underscore.
    if (alias.isEmpty() || !db::Dialect::isSafeName(alias))
        return false;
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    // A leading digit or underscore is refused: "_Total" and "2nd" fail, while "Total_2" passes.
    if (!letter(alias.front()))
        return false;
    for (QChar c : alias)
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'_')
            return false;
    return true;
}

bool TypeLetterFits(QStringView letter, const db::ColumnDef& column)
{
    using db::ColumnType;
    // Each column type accepts exactly one letter, though several types share one (VarChar and
    // Char both take "A"). A type not listed accepts no letter.
    switch (column.type) {
    case ColumnType::VarChar:
    case ColumnType::Char: return letter == u"A";
    case ColumnType::Text:
    case ColumnType::NText: return letter == u"M";
    case ColumnType::DateTime: return letter == u"D";
    case ColumnType::Int:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::BigInt: return letter == u"I";
    case ColumnType::Bit: return letter == u"L";
    case ColumnType::Money: return letter == u"$";
    case ColumnType::Decimal: return letter == u"N";
    default: return false;
    }
}

// The indexes store row positions, so rows_ must keep its order after construction.
QueryCatalogue::QueryCatalogue(std::vector<QueryControlRow> rows)
    : rows_(std::move(rows))
{
    for (int i = 0; i < int(rows_.size()); ++i) {
        const QueryControlRow& r = rows_[size_t(i)];
        // A repeated field name overwrites the earlier entry, so byFieldName finds the last row
        // with that name.
        byField_.insert(r.QyCtl_FName.toUpper(), i);
        const QString alias = r.QyCtl_QName.toUpper();
        // For aliases the first row wins instead. Duplicates are still counted below so that check
        // can refuse them.
        if (!byAlias_.contains(alias))
            byAlias_.insert(alias, i);
        aliasCount_[alias] += 1;
    }
}

const QueryControlRow* QueryCatalogue::byFieldName(QStringView fieldName) const
{
    const auto it = byField_.constFind(fieldName.toString().toUpper());
    // The pointer refers into rows_ and is valid only while this catalogue lives unchanged.
    return it == byField_.cend() ? nullptr : &rows_[size_t(*it)];
}

const QueryControlRow* QueryCatalogue::byAlias(QStringView alias) const
{
    const auto it = byAlias_.constFind(alias.toString().toUpper());
    return it == byAlias_.cend() ? nullptr : &rows_[size_t(*it)];
}

Result QueryCatalogue::check(const QueryControlRow& row) const
{
    // The tests run in order, with the schema lookup last, and the first one that fails supplies
    // the message.
    const std::optional<QueryTable> table = queryTableOf(row.QyCtl_TName);
    if (!table)
        return Result::failure(QStringLiteral("\"%1\" is not a table that queries read.").arg(row.QyCtl_TName));
    // The list is built once and shared by every call. The letter must match exactly, so a
    // lower-case "a" fails.
    static const QStringList letters = {QStringLiteral("$"), QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("I"),
                                        QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("N")};
    if (!letters.contains(row.QyCtl_FType))
        return Result::failure(QStringLiteral("\"%1\" is not a field type.").arg(row.QyCtl_FType));
    if (!IsPlainAlias(row.QyCtl_QName))
        return Result::failure(QStringLiteral("The output name \"%1\" is not made of letters, digits and \"_\" beginning with a letter.")
                                   .arg(row.QyCtl_QName));
    // Aliases are counted without regard to case, so aliases "Qty" and "QTY" on two rows make both
    // rows fail.
    if (aliasCount_.value(row.QyCtl_QName.toUpper()) > 1)
        return Result::failure(QStringLiteral("The output name \"%1\" belongs to more than one field.").arg(row.QyCtl_QName));
    // A special row need not be a described column, so only its table, letter and alias are
    // checked.
    if (row.QyCtl_Spcl)
        return Result::success();
    // The column is looked up under the table's own spelling, so a catalogue entry "lading" still
    // finds the Lading description.
    const db::ColumnDef* column = schema::findColumn(queryTableName(*table), row.QyCtl_FName);
    if (!column)
        return Result::failure(QStringLiteral("\"%1\" is not a column of %2.").arg(row.QyCtl_FName, queryTableName(*table)));
    if (!TypeLetterFits(row.QyCtl_FType, *column))
        return Result::failure(QStringLiteral("The field type \"%1\" does not suit the column %2 (%3).")
                                   .arg(row.QyCtl_FType, column->name, db::columnTypeName(column->type)));
    return Result::success();
}

ResultOf<QueryCatalogue> ReadQueryCatalogue(db::Connection& conn)
{
    const db::Dialect& d = conn.dialect();
    // The dialect's order terms let both backends sort the three keys the same way. This order is
    // what rows() returns and what the field tree shows.
    const auto rows = conn.query(QStringLiteral("SELECT QyCtl_FName, QyCtl_FType, QyCtl_TName, QyCtl_HName0, QyCtl_HName1, QyCtl_QName, "
                                                "QyCtl_Spcl, QyCtl_Show FROM QueryControl ORDER BY ")
                                 + QStringList{d.orderTerm(u"QyCtl_TName"), d.orderTerm(u"QyCtl_HName0"), d.orderTerm(u"QyCtl_FName")}.join(
                                     QStringLiteral(", ")));
    // On failure no catalogue is built, and the connection's last error becomes the detail.
    if (!rows)
        return ResultOf<QueryCatalogue>::failure(QStringLiteral("Cannot read the query fields."), conn.lastError());
    std::vector<QueryControlRow> list;
    list.reserve(size_t(rows->size()));
    for (const db::Row r : *rows) {
        QueryControlRow c;
        c.QyCtl_FName = r.text(u"QyCtl_FName");
        c.QyCtl_FType = r.text(u"QyCtl_FType");
        c.QyCtl_TName = r.text(u"QyCtl_TName");
        c.QyCtl_HName0 = r.text(u"QyCtl_HName0");
        c.QyCtl_HName1 = r.text(u"QyCtl_HName1");
        c.QyCtl_QName = r.text(u"QyCtl_QName");
        // The two flag columns are read as booleans; every other column is read as text.
        c.QyCtl_Spcl = r.flag(u"QyCtl_Spcl");
        c.QyCtl_Show = r.flag(u"QyCtl_Show");
        list.push_back(std::move(c));
    }
    return ResultOf<QueryCatalogue>::success(QueryCatalogue(std::move(list)));
}

} // namespace hv::reports
