/*
 * Turns a user's rights record into two sets of control object names, one to hide and one to
 * disable. Two fixed lists, each built once on first use, carry the bills letter: 'V' disables the
 * editing controls of the bill pages and tool bar, 'S' disables the notebook and the commands that
 * reach bills. Each other right hides its own menu items and speed buttons. AllRightsControls
 * gathers every name EffectOfRights can put in either set, and the two remaining functions return
 * fixed lists kept apart from that effect.
 */
#include "RightsMap.h"

namespace hv::mainprog {

namespace {

// Controls disabled when the bills letter is 'V'.
const QStringList& viewOnlyDisabled()
{
    // A function-local static: built on the first call and the same list object returned by every
    // later call, so callers get a reference, not a copy.
    static const QStringList list = {
        // tool bar and bill list
        QStringLiteral("BtnBillAdd"), QStringLiteral("BtnLadLUAdd"), QStringLiteral("BtnLadLUCopy"), QStringLiteral("BtnLadLUDel"),
        // page "Bill"
        QStringLiteral("EFLaDate"), QStringLiteral("LULaOrNo"), QStringLiteral("LULaCaNo"), QStringLiteral("LULaCoNo"),
        QStringLiteral("LULaRemitToOrNo"), QStringLiteral("BtnBillOrNoDel"), QStringLiteral("BtnBillCaNoDel"),
        QStringLiteral("BtnBillCoNoDel"), QStringLiteral("BtnBillRemitToOrNoDel"), QStringLiteral("EFLaOrSID"),
        QStringLiteral("EFLaCoCID"), QStringLiteral("EFLaCaTrailer"), QStringLiteral("EFLaCaSealNos"), QStringLiteral("EFLaCaSCAC"),
        QStringLiteral("EFLaCaProNo"), QStringLiteral("CkLaMasterBOL"), QStringLiteral("CkLaUseCoRefAsRemitTo"),
        QStringLiteral("CkLaOrFOB"), QStringLiteral("CkLaCoFOB"), QStringLiteral("CkLaCaNMFC"), QStringLiteral("RGLaPrepaid"),
        QStringLiteral("RGLaHistory"),
        // page "Bill 2"
        QStringLiteral("MmoLaOrHazmatStmt"), QStringLiteral("BtnLaOrHazmatStmtDel"), QStringLiteral("EFLaDecVal1"),
        QStringLiteral("EFLaDecVal2"), QStringLiteral("MmoLaSpclInst"), QStringLiteral("BtnLaSpclInstAdd"),
        QStringLiteral("BtnLaSpclInstDel"),
        // page "C.O.D."
        QStringLiteral("CkLaCODEnabled"), QStringLiteral("EFLaCODAmt"), QStringLiteral("EFLaCODFee"), QStringLiteral("RGLaCODPrepaid"),
        QStringLiteral("CkLaCoAcceptCheck"),
        // page "Customer"
        QStringLiteral("SBCINew"), QStringLiteral("SBCICopy"), QStringLiteral("SBCIEdit"), QStringLiteral("SBCIDel"),
        QStringLiteral("SBCIMoveUp"), QStringLiteral("SBCIMoveDown"),
        // page "Carrier Info."
        QStringLiteral("SBCFNew"), QStringLiteral("SBCFCopy"), QStringLiteral("SBCFEdit"), QStringLiteral("SBCFDel"),
        QStringLiteral("SBCFMoveUp"), QStringLiteral("SBCFMoveDown"),
        // page "Print"
        QStringLiteral("SBBOLPortrait"),
        // page "Track"
        QStringLiteral("RGLaTrackStatus"), QStringLiteral("MmoLaTrackNotes"),
    };
    return list;
}

// With the bills letter 'S' the notebook is disabled, and so is every command that creates,
// copies, opens, deletes or moves bills.
const QStringList& noAccessDisabled()
{
    // The ten LastBOLs entries are listed one by one, so a change to their count must be made here
    // by hand.
    static const QStringList list = {
        QStringLiteral("NBBill"), QStringLiteral("BtnBillAdd"), QStringLiteral("BtnBillEdit"), QStringLiteral("BtnBillPost"),
        QStringLiteral("BtnLadLUAdd"), QStringLiteral("BtnLadLUCopy"), QStringLiteral("BtnLadLUDel"),
        QStringLiteral("BtnLadLUSelect"), QStringLiteral("BtnLadLUHistory"),
        QStringLiteral("LastBOLs01"), QStringLiteral("LastBOLs02"), QStringLiteral("LastBOLs03"), QStringLiteral("LastBOLs04"),
        QStringLiteral("LastBOLs05"), QStringLiteral("LastBOLs06"), QStringLiteral("LastBOLs07"), QStringLiteral("LastBOLs08"),
        QStringLiteral("LastBOLs09"), QStringLiteral("LastBOLs10"),
    };
    return list;
}

} // namespace

// Bill holds one letter, so at most one of the two lists applies; any letter other than 'V' or 'S'
// disables nothing.
RightsEffect EffectOfRights(const UserRights& r)
{
    RightsEffect e;
    if (r.Bill == 'V')
        for (const QString& c : viewOnlyDisabled())
            e.disabled.insert(c);
    if (r.Bill == 'S')
        for (const QString& c : noAccessDisabled())
            e.disabled.insert(c);
    // A name hidden by more than one right lands in the QSet once; the names are plain ASCII, so
    // Latin-1 conversion keeps them as written.
    auto hide = [&](bool condition, std::initializer_list<const char*> names) {
        if (condition)
            for (const char* n : names)
                e.hidden.insert(QString::fromLatin1(n));
    };
    // The three boolean rights hide their items when false; the letter rights below hide only on
    // 'S', and any other letter leaves the item shown.
    hide(!r.ImportExport, {"Import1", "ImportOrders1", "ExportFreightforAccrual1", "SBImport", "SBImportOrders"});
    hide(!r.Reports, {"Reports1", "SBReports"});
    hide(!r.Inventory, {"Inventory1", "SBInventory", "SBPrintPickList"});
    // For example, Origins 'S' hides only SBOrigins, while Origins 'V' hides nothing here.
    hide(r.Origins == 'S', {"SBOrigins"});
    hide(r.Carriers == 'S', {"SBCarriers"});
    hide(r.Cons == 'S', {"SBCons"});
    hide(r.CarInfoPD == 'S', {"SBCarInfoPD", "PredefinedCarrierInformation1"});
    hide(r.Defaults == 'S', {"SBDefaults", "Defaults1"});
    hide(r.SecurityPage == 'S', {"Security1"});
    hide(r.LookUps == 'S', {"LookUpMaintenance1"});
    return e;
}

QStringList AllRightsControls()
{
    // BtnBillAdd, BtnLadLUAdd, BtnLadLUCopy and BtnLadLUDel are in both lists, so the sum holds
    // them twice.
    QStringList all = viewOnlyDisabled() + noAccessDisabled();
    // These must match the names passed to hide() in EffectOfRights, or a hidden control would be
    // missing from the full list.
    all << QStringLiteral("Import1") << QStringLiteral("ImportOrders1") << QStringLiteral("ExportFreightforAccrual1")
        << QStringLiteral("SBImport") << QStringLiteral("SBImportOrders") << QStringLiteral("Reports1") << QStringLiteral("SBReports")
        << QStringLiteral("Inventory1") << QStringLiteral("SBInventory") << QStringLiteral("SBPrintPickList")
        << QStringLiteral("SBOrigins") << QStringLiteral("SBCarriers") << QStringLiteral("SBCons") << QStringLiteral("SBCarInfoPD")
        << QStringLiteral("PredefinedCarrierInformation1") << QStringLiteral("SBDefaults") << QStringLiteral("Defaults1")
        << QStringLiteral("Security1") << QStringLiteral("LookUpMaintenance1");
    // Keeps the first of each repeated name, so the order of the view-only list comes first.
    all.removeDuplicates();
    return all;
}

QStringList ControlsKeptByViewRight()
{
    // A fixed list, not derived from the two letter lists; a fresh QStringList is built on every
    // call.
    return {QStringLiteral("BtnBillPost"), QStringLiteral("BtnBillEdit"), QStringLiteral("BtnBillClose"),
            QStringLiteral("BtnLadLUSelect"), QStringLiteral("BtnLadLUHistory"), QStringLiteral("BtnLadLUClose"),
            QStringLiteral("EFLaCoLocNo"), QStringLiteral("EFLaFreightCharges"), QStringLiteral("CkLaShipped"),
            QStringLiteral("CkLaExported"), QStringLiteral("EFLaRating"), QStringLiteral("EFLaDiv"), QStringLiteral("EFLaDept"),
            QStringLiteral("RGLaPrintStyle"), QStringLiteral("BtnLaSpclInstUse"), QStringLiteral("BtnSpclInstDel"),
            QStringLiteral("BtnLaSpclInstLoadFromCons"), QStringLiteral("BtnLaOrHazmatStmtLoadFromCons"),
            QStringLiteral("BtnLaOrHazmatStmtLoadFromOrigin"), QStringLiteral("SBPrintBarCodeOnly"), QStringLiteral("SBPalletLabel"),
            QStringLiteral("SBPrintPickList")};
}

QStringList PrintWindowControlsDisabledByViewRight()
{
    // Names of controls in the print control window, not of the main window, matching what the
    // header says.
    return {QStringLiteral("EFLaCopies"), QStringLiteral("SpnLaCopies"), QStringLiteral("CkConsignee"),
            QStringLiteral("CkCarrier"), QStringLiteral("CkOrigin")};
}

} // namespace hv::mainprog
