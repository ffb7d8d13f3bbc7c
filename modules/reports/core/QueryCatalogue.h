#pragma once
// The field catalogue of queries (table QueryControl), read once, and the check that keeps its
// names out of a statement unless the table descriptions know them.
#include "Result.h"
#include "db/Connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace hv::reports {

// The ten tables a query may read, in the order of ReportRecord.TableFlags and of the statement's
// "From" list.
enum class QueryTable { CarInfo, CarInfoPD, Carriers, Cons, CustOrderInfo, Inventory, InvenLoc, InvenSupp, Lading, Origins };
constexpr int kQueryTableCount = 10;

// The table's own name ("CarInfo", ...).
QString queryTableName(QueryTable table);
// The query table of that name, whatever its case; nothing for any other name ("BOL").
std::optional<QueryTable> queryTableOf(QStringView name);

// One catalogue row.
struct QueryControlRow {
    QString QyCtl_FName;    // the column (or the code of a special row)
    QString QyCtl_FType;    // "$", "A", "D", "I", "L", "M" or "N"
    QString QyCtl_TName;    // the table of the column
    QString QyCtl_HName0;   // display name
    QString QyCtl_HName1;
    QString QyCtl_QName;    // output alias
    bool QyCtl_Spcl = false;
    bool QyCtl_Show = false;
};

// Whether an alias is plain: letters, digits and "_", beginning with a letter, safe to write into
// a statement unquoted.
bool IsPlainAlias(QStringView alias);

// Whether a type letter suits a described column: "A"/"M" text, "D" date, "I" whole number,
// "L" bit, "$" money, "N" decimal.
bool TypeLetterFits(QStringView letter, const db::ColumnDef& column);

class QueryCatalogue {
public:
    QueryCatalogue() = default;
    explicit QueryCatalogue(std::vector<QueryControlRow> rows);

    // In the order read (table, display name, field name).
    const std::vector<QueryControlRow>& rows() const { return rows_; }
    // The row of a field name or of an alias, whatever its case; nullptr when none.
    const QueryControlRow* byFieldName(QStringView fieldName) const;
    const QueryControlRow* byAlias(QStringView alias) const;

    // Whether a row may go into a statement: its table is a query table; its type letter is
    // known; its alias is plain and no other row's alias (without regard to case); a row that is
    // not special names a column of its table with a type the letter suits. The failure's message
    // is the reason.
    Result check(const QueryControlRow& row) const;

private:
    std::vector<QueryControlRow> rows_;
    QHash<QString, int> byField_;   // upper-case field name -> row
    QHash<QString, int> byAlias_;   // upper-case alias -> row
    QHash<QString, int> aliasCount_;
};

// Reads the whole catalogue on the connection, ordered by table, display name and field name.
ResultOf<QueryCatalogue> ReadQueryCatalogue(db::Connection& conn);

} // namespace hv::reports
