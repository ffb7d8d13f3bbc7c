// The "C.O.D." page: cash on delivery, usable with the bills letter 'E' only while "Enabled" is
// ticked.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include "BillController.h"
#include "FieldBinder.h"
#include "FieldEdits.h"
#include "MainSession.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace hv::mainprog {

using namespace billpages;

// Builds the C.O.D. tab. The Enabled checkbox is bound to LaCODEnabled, and the amount, fee,
// prepaid choice and check acceptance are bound to their own columns.
void BillNotebook::buildCODPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageCOD"));
    addTab(page, QStringLiteral("C.O.D."));
    auto* cod = group(page, QStringLiteral("Cash on Delivery"));
    auto* g = new QGridLayout(cod);
    CkLaCODEnabled = new QCheckBox(QStringLiteral("Enabled"), cod);
    CkLaCODEnabled->setObjectName(QStringLiteral("CkLaCODEnabled"));
    // The binder does not write the flag itself. It hands the value to setCODEnabled and gets back
    // that call's bool, so the rights check also applies to stored values.
    fields_->flag(CkLaCODEnabled, u"LaCODEnabled").storeWith([this](const QVariant& v) { return setCODEnabled(v.toBool()); });
    g->addWidget(CkLaCODEnabled, 0, 1);
    EFLaCODAmt = moneyField(cod, "EFLaCODAmt", "LaCODAmt");
    EFLaCODFee = moneyField(cod, "EFLaCODFee", "LaCODFee");
    auto* amount = caption(cod, QStringLiteral("Amount"));
    amount->setBuddy(EFLaCODAmt);
    auto* fee = caption(cod, QStringLiteral("Fee"));
    fee->setBuddy(EFLaCODFee);
    g->addWidget(amount, 1, 0);
    g->addWidget(EFLaCODAmt, 1, 1, Qt::AlignLeft);
    g->addWidget(fee, 2, 0);
    g->addWidget(EFLaCODFee, 2, 1, Qt::AlignLeft);
    RGLaCODPrepaid = radioField(cod, "RGLaCODPrepaid", "LaCODPrepaid", QStringLiteral("COD Fee"),
                                {{QStringLiteral("Prepaid"), 1}, {QStringLiteral("Collect"), 0}}, 2);
    g->addWidget(RGLaCODPrepaid, 3, 1);
    g->addWidget(flagField(cod, "CkLaCoAcceptCheck", "LaCoAcceptCheck", QStringLiteral("Accept Checks?")), 4, 1);
    g->setColumnStretch(2, 1);
    auto* layout = new QGridLayout(page);
    layout->addWidget(cod, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
}

// Makes the amount, fee and prepaid fields follow the checkbox. This happens only with a bill open
// and the bills rights letter 'E'. In every other case the widgets keep whatever enabled state
// they had.
void BillNotebook::applyCODState()
{
    if (!bills_.isOpen() || s_.rec.Rights.Bill != 'E')
        return;
    const bool on = CkLaCODEnabled->isChecked();
    EFLaCODAmt->setEnabled(on);
    EFLaCODFee->setEnabled(on);
    RGLaCODPrepaid->setEnabled(on);
}

// Ignored while the binder is loading, since loading sets the checkbox itself, and ignored when no
// bill is open. The bill is marked edited only when setCODEnabled accepts the change.
void BillNotebook::CkLaCODEnabledClick(bool checked)
{
    if (!fields_->isLoading() && bills_.isOpen() && setCODEnabled(checked))
        edited();
}

// Refuses with false unless the rights letter is 'E'. Otherwise it writes the flag into the bill
// and then refreshes the enabled state of the fields.
bool BillNotebook::setCODEnabled(bool checked)
{
    if (s_.rec.Rights.Bill != 'E')
        return false;
    bills_.setCODEnabled(checked);
    applyCODState();
    return true;
}

} // namespace hv::mainprog
