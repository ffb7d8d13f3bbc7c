/*
 * Sets up the suppliers' maintenance screen: the base screen gets the suppliers' description and
 * grid name, and buildGeneralPage gets "InvS", two false flags and three button names.
 */
#include "TFormSupp.h"
#include "SuppLocTables.h"

namespace hv::inv {

TFormSupp::TFormSupp(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(SuppliersDescription(), main, second, rec, QStringLiteral("DBGSuppliers"), parent)
{
    setObjectName(QStringLiteral("TFormSupp"));
    buildGeneralPage({QStringLiteral("InvS"), false, false, QStringLiteral("BtnSuppEMail"), QStringLiteral("BtnSuppWeb"),
                      QStringLiteral("BtnSuppNotes")});
}

} // namespace hv::inv
