/*
 * Builds the list-and-edit descriptions of the origins, carriers and consignees tables from one
 * shared base. Each then adds the tables whose rows name its key, the rights letter that governs
 * its screen and the controls that focus may move to. Consignees also get the values a new row
 * starts with. Each description ends by resolving its columns against the schema with
 * schema::requireTable, so every column named here has to exist there.
 */
#include "MasterTables.h"

#include "PathRows.h"
#include "TableDefs.h"

namespace hv::maint {

using modules::KeyReference;
using modules::ListEditDescription;

namespace {

// Origins and carriers refuse a delete with this text. Consignees use kReferencedOnBill instead,
// which calls the referencing row a bill.
const QString kReferencedBy = QStringLiteral("Delete Not Allowed. \"%1\" is referenced by \"%2\".");
const QString kReferencedOnBill = QStringLiteral("Delete Not Allowed. \"%1\" is referenced on bill \"%2\".");
// This text has no placeholders, so it reads the same whichever key is refused. Only the Origins
// entry for the Defaults table uses it.
const QString kDefaultsRefusal = QStringLiteral(
    "Delete not allowed. This is referenced by the default third party freight charges field. This is changed in "
    "Defaults maintenance.");

// What the three tables share; `p` is the column prefix ("Or", "Ca", "Co").
ListEditDescription master(const QString& table, const QString& p, const QString& caption, int helpTopic,
                           const QString& newName)
{
    // Every column name is the prefix plus a fixed suffix. With p = "Ca" the key is CaNo, the name
    // is CaName, the e-mail column is CaEMail and the key control is EFCaNo. keyWidth is 10 for
    // all three tables.
    ListEditDescription d;
    d.table = table;
    d.keyColumn = p + QStringLiteral("No");
    d.nameColumn = p + QStringLiteral("Name");
    d.keyWidth = 10;
    d.newName = newName;
    d.caption = caption;
    d.helpTopic = helpTopic;
    d.emailColumn = p + QStringLiteral("EMail");
    d.webColumn = p + QStringLiteral("Web");
    d.notesColumn = p + QStringLiteral("Notes");
    d.keyControl = QStringLiteral("EF") + p + QStringLiteral("No");
    return d;
}

} // namespace

ListEditDescription OriginsDescription()
{
    ListEditDescription d = master(QStringLiteral("Origins"), QStringLiteral("Or"), QStringLiteral("Origins"), 65,
                                   QStringLiteral("New Origin"));
    // Each entry gives the referencing table, its column holding this key, that table's own key
    // column, a flag, the delete rule and the refusal text. The two entries that have a key column
    // carry true. The Defaults entry has an empty key column and false.
    d.references = {
        {QStringLiteral("Lading"), QStringLiteral("LaOrNo"), QStringLiteral("LaNo"), true, KeyReference::OnDelete::Refuse, kReferencedBy},
        {QStringLiteral("CarInfoPD"), QStringLiteral("CFPDInvDefOrNo"), QStringLiteral("CFPDNo"), true,
         KeyReference::OnDelete::Refuse, kReferencedBy},
        // The default third party freight origin refuses a delete but does not follow a rename,
        // and neither does a bill's remit-to origin.
        {QStringLiteral("Defaults"), QStringLiteral("DefLaRemitToOrNo"), QString(), false, KeyReference::OnDelete::Refuse,
         kDefaultsRefusal},
    };
    // The screen's rights come from the Origins letter of the user's rights; carriers and
    // consignees pick their own letter the same way.
    d.rightsLetter = [](const UserRights& r) { return r.Origins; };
    d.focusTargets = {QStringLiteral("EFOrName"), QStringLiteral("MmoOrHazmatStmt")};
    // Resolving runs last, so the description it receives already holds the references, rights and
    // focus targets set above.
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

ListEditDescription CarriersDescription()
{
    ListEditDescription d = master(QStringLiteral("Carriers"), QStringLiteral("Ca"), QStringLiteral("Carriers"), 70,
                                   QStringLiteral("New Carriers"));
    d.references = {
        {QStringLiteral("Lading"), QStringLiteral("LaCaNo"), QStringLiteral("LaNo"), true, KeyReference::OnDelete::Refuse, kReferencedBy},
        {QStringLiteral("CarInfoPD"), QStringLiteral("CFPDInvDefCaNo"), QStringLiteral("CFPDNo"), true,
         KeyReference::OnDelete::Refuse, kReferencedBy},
    };
    d.rightsLetter = [](const UserRights& r) { return r.Carriers; };
    d.focusTargets = {QStringLiteral("EFCaName"), QStringLiteral("EFCaCODFee")};
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

ListEditDescription ConsDescription()
{
    ListEditDescription d = master(QStringLiteral("Cons"), QStringLiteral("Co"), QStringLiteral("Consignees"), 80,
                                   QStringLiteral("New Consignee"));
    d.references = {
        {QStringLiteral("Lading"), QStringLiteral("LaCoNo"), QStringLiteral("LaNo"), true, KeyReference::OnDelete::Refuse,
         kReferencedOnBill},
        {QStringLiteral("CarInfoPD"), QStringLiteral("CFPDInvDefCoNo"), QStringLiteral("CFPDNo"), true,
         KeyReference::OnDelete::Refuse, kReferencedOnBill},
    };
    // Runs for a new consignee row. The freight terms follow the CONS_FREIGHT system setting read
    // on the second connection, and the COD-prepaid and accept-check columns start at 0.
    d.newRowValues = [](db::Connection& second) {
        // The setting is created with "1" when it is missing.
        const QString setting = SystemSetting(second, QStringLiteral("CONS_FREIGHT"), true).value_or(QStringLiteral("1"));
        return QList<QPair<QString, QVariant>>{{QStringLiteral("CoFreightPrepaid"), ConsFreightTerms(setting)},
                                               {QStringLiteral("CoCODPrepaid"), 0},
                                               {QStringLiteral("CoAcceptCheck"), 0}};
    };
    d.rightsLetter = [](const UserRights& r) { return r.Cons; };
    d.focusTargets = {QStringLiteral("EFCoName"), QStringLiteral("RGCoCODPrepaid")};
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

} // namespace hv::maint
