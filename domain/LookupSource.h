#pragma once
// The look-up lists that windows offer to choose from, read without any window: the carrier line
// values (LookCarType, LookCarDesc, LookCarLTLNMFC, LookCarLTLClass) in value order, the
// origins, consignees and carriers by name (rows without a name first) then number, the
// saved special instructions by number, the inventory's suppliers by name then number and its
// locations by number. Every list is one statement of fixed identifiers with
// an explicit order; nothing of it comes from user text.
#include "db/Connection.h"
#include "db/Rows.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

enum class LookupList {
    CarrierTypes,          // LookCarType (LUCarType): handling and package types
    CarrierDescriptions,   // LookCarDesc (LUCarDesc)
    CarrierNMFC,           // LookCarLTLNMFC (LUCarLTLNMFC)
    CarrierClasses,        // LookCarLTLClass (LUCarLTLClass)
    Origins,               // Origins: OrName, OrNo, OrAddr1, OrCity, OrState, OrCountry, OrPhone
    Consignees,            // Cons: the same columns with "Co"
    Carriers,              // Carriers: the same columns with "Ca"
    SavedInstructions,     // SpclInst: SINo, SIText
    Suppliers,             // InvenSupp: InvSName, InvSNo, by name (NULLs first) then number
    Locations,             // InvenLoc: InvLNo, InvLDesc, by number
};

class LookupSource {
public:
    explicit LookupSource(db::Connection& conn) : conn_(conn) {}

    // The list's rows in its order; nothing when it could not be read (lastError() says why)
    // or the connection is closed.
    std::optional<db::Rows> read(LookupList list);
    const QString& lastError() const { return error_; }

    // The table a list is read from and its columns in the order they are selected.
    static QString table(LookupList list);
    static QStringList columns(LookupList list);
    // The statement that reads the list on `dialect`.
    static QString selectSql(LookupList list, const db::Dialect& dialect);

private:
    db::Connection& conn_;
    QString error_;
};

} // namespace hv
