// The "Bill" page: number and date, origin, consignee, third party bill-to and carrier with their
// look-ups, freight terms and charges, history, shipping and export.
#include "BillNotebook.h"
#include "BillNotebookParts.h"

#include "BillController.h"
#include "FieldBinder.h"
#include "FieldEdits.h"
#include "LinePages.h"
#include "LookupCombo.h"
#include "RowsModel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

using namespace billpages;

// Builds the first tab. It sets LblLaNo, EFLaDate and LblLaExportDate, which showBill fills, and
// registers all four party look-ups in parties_.
void BillNotebook::buildBillPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PageBill"));
    addTab(page, QStringLiteral("Bill"));

    auto* header = new QLabel(QStringLiteral("Bill of Lading"), page);
    QFont hf = header->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.5);
    hf.setBold(true);
    header->setFont(hf);
    header->setStyleSheet(QStringLiteral("color: #1f5f1f;"));
    LblLaNo = new QLabel(page);
    LblLaNo->setObjectName(QStringLiteral("LblLaNo"));
    LblLaNo->setFont(hf);
    LblLaNo->setStyleSheet(QStringLiteral("color: #1f3f8f;"));
    // The number can be selected with the mouse for copying but cannot be edited.
    LblLaNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    EFLaDate = new ui::DateEdit(page);
    EFLaDate->setObjectName(QStringLiteral("EFLaDate"));
    // The date may be left empty, and it is bound to LaDate like the other fields.
    EFLaDate->setAllowEmpty(true);
    lines::fitChars(EFLaDate, 12);
    fields_->date(EFLaDate, u"LaDate");
    auto* dateLabel = new QLabel(QStringLiteral("Date"), page);
    dateLabel->setBuddy(EFLaDate);
    auto* top = new QHBoxLayout;
    top->addWidget(header);
    top->addSpacing(16);
    top->addWidget(LblLaNo);
    top->addStretch(1);
    top->addWidget(dateLabel);
    top->addWidget(EFLaDate);

    // A look-up with its remove button on one row of a grid.
    auto lookupRow = [](QGridLayout* g, int row, QWidget* lookup, QWidget* remove) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        h->addWidget(lookup, 1);
        h->addWidget(remove);
        g->addLayout(h, row, 0, 1, 3);
    };
    // Puts the caption in column 0 as the field's buddy, the field in column 1, and an optional
    // extra control such as a FOB flag in column 2.
    auto fieldRow = [](QGridLayout* g, int row, QWidget* parent, const QString& text, QWidget* field, QWidget* extra = nullptr) {
        auto* l = caption(parent, text);
        l->setBuddy(field);
        g->addWidget(l, row, 0);
        g->addWidget(field, row, 1, Qt::AlignLeft);
        if (extra)
            g->addWidget(extra, row, 2, Qt::AlignLeft);
    };

    // Ship from.
    auto* origin = group(page, QStringLiteral("Ship From (Origin) *"));
    auto* og = new QGridLayout(origin);
    // lookupField and removeButton are both call arguments, and their evaluation order is
    // unspecified. bindParty waits for both halves, so either order binds the pair.
    lookupRow(og, 0, lookupField(origin, "LULaOrNo", BillParty::Origin, OriginsLU, QStringLiteral("OrNo"), QStringLiteral("OrName"),
                                 QStringLiteral("Lookup Origin")),
              removeButton(origin, "BtnBillOrNoDel", BillParty::Origin, QStringLiteral("Removes origin from this bill")));
    fieldRow(og, 1, origin, QStringLiteral("SID#"), textField(origin, "EFLaOrSID", "LaOrSID"),
             flagField(origin, "CkLaOrFOB", "LaOrFOB", QStringLiteral("FOB?"), QStringLiteral("FOB is based on the Ship From address")));
    // Column 2 takes the spare width, which keeps captions and fields at their natural widths.
    og->setColumnStretch(2, 1);

    // Ship to.
    auto* cons = group(page, QStringLiteral("Ship To (Consignee) *"));
    auto* cg = new QGridLayout(cons);
    lookupRow(cg, 0, lookupField(cons, "LULaCoNo", BillParty::Consignee, ConsLU, QStringLiteral("CoNo"), QStringLiteral("CoName"),
                                 QStringLiteral("Lookup Consignee")),
              removeButton(cons, "BtnBillCoNoDel", BillParty::Consignee, QStringLiteral("Removes consignee from this bill")));
    fieldRow(cg, 1, cons, QStringLiteral("CID#"), textField(cons, "EFLaCoCID", "LaCoCID"),
             flagField(cons, "CkLaCoFOB", "LaCoFOB", QStringLiteral("FOB?"), QStringLiteral("FOB is based on the Ship To address")));
    fieldRow(cg, 2, cons, QStringLiteral("Location #"), textField(cons, "EFLaCoLocNo", "LaCoLocNo"));
    cg->setColumnStretch(2, 1);

    // Third party bill-to.
    auto* remit = group(page, QStringLiteral("Third Party Freight Charges Bill To *"));
    auto* rg = new QGridLayout(remit);
    // The third party bill-to picks from the origins list with the origin key and name columns,
    // but is stored as the RemitTo party.
    lookupRow(rg, 0, lookupField(remit, "LULaRemitToOrNo", BillParty::RemitTo, OriginsLU, QStringLiteral("OrNo"), QStringLiteral("OrName"),
                                 QStringLiteral("Lookup Origin")),
              removeButton(remit, "BtnBillRemitToOrNoDel", BillParty::RemitTo, QStringLiteral("Removes from this bill")));
    // This flag is stored as "Y"/"N" through flagField's special case, unlike the other flags.
    rg->addWidget(flagField(remit, "CkLaUseCoRefAsRemitTo", "LaUseCoRefAsRemitTo", QStringLiteral("-or- Use Ship To (Consignee)")), 1, 0, 1, 3);

    // Carrier.
    auto* carrier = group(page, QStringLiteral("Carrier *"));
    auto* kg = new QGridLayout(carrier);
    lookupRow(kg, 0, lookupField(carrier, "LULaCaNo", BillParty::Carrier, CarriersLU, QStringLiteral("CaNo"), QStringLiteral("CaName"),
                                 QStringLiteral("Lookup Carrier")),
              removeButton(carrier, "BtnBillCaNoDel", BillParty::Carrier, QStringLiteral("Removes carrier from this bill")));
    fieldRow(kg, 1, carrier, QStringLiteral("Trailer #"), textField(carrier, "EFLaCaTrailer", "LaCaTrailer"));
    fieldRow(kg, 2, carrier, QStringLiteral("Seal #(s)"), textField(carrier, "EFLaCaSealNos", "LaCaSealNos"));
    // The SCAC column gets the upper-case edit chosen in textField.
    fieldRow(kg, 3, carrier, QStringLiteral("SCAC"), textField(carrier, "EFLaCaSCAC", "LaCaSCAC", QStringLiteral("Carrier code assigned by NMFTA")),
             flagField(carrier, "CkLaCaNMFC", "LaCaNMFC", QStringLiteral("NMFC LTL Carrier?")));
    fieldRow(kg, 4, carrier, QStringLiteral("Pro Number"), textField(carrier, "EFLaCaProNo", "LaCaProNo"));
    kg->setColumnStretch(2, 1);

    // Freight terms and charges.
    auto* freight = group(page, QStringLiteral("Freight"));
    auto* fg = new QGridLayout(freight);
    // The display order is Prepaid, Collect, 3rd Party, but the stored values are 1, 0 and 2. With
    // three items in three columns, they sit on one row.
    fg->addWidget(radioField(freight, "RGLaPrepaid", "LaPrepaid", QStringLiteral("Freight Charges"),
                             {{QStringLiteral("Prepaid"), 1}, {QStringLiteral("Collect"), 0}, {QStringLiteral("3rd Party"), 2}}, 3),
                  0, 0, 1, 3);
    fieldRow(fg, 1, freight, QStringLiteral("Amount"), moneyField(freight, "EFLaFreightCharges", "LaFreightCharges"));
    fg->addWidget(flagField(freight, "CkLaMasterBOL", "LaMasterBOL", QStringLiteral("Master BOL?")), 2, 1);
    fg->setColumnStretch(2, 1);

    // History, shipping and export.
    auto* status = group(page, QStringLiteral("Status"));
    auto* sg = new QGridLayout(status);
    // Two items in two columns put "No" (0) and "Yes" (1) side by side.
    sg->addWidget(radioField(status, "RGLaHistory", "LaHistory", QStringLiteral("In History?"),
                             {{QStringLiteral("No"), 0}, {QStringLiteral("Yes"), 1}}, 2),
                  0, 0, 1, 3);
    sg->addWidget(flagField(status, "CkLaShipped", "LaShipped", QStringLiteral("Shipped?")), 1, 1);
    sg->addWidget(flagField(status, "CkLaExported", "LaExported", QStringLiteral("Exported?")), 2, 1);
    // This label is not bound to a column; showBill writes the formatted export time into it.
    LblLaExportDate = new QLabel(status);
    LblLaExportDate->setObjectName(QStringLiteral("LblLaExportDate"));
    sg->addWidget(caption(status, QStringLiteral("Last Exported: ")), 3, 0);
    sg->addWidget(LblLaExportDate, 3, 1, 1, 2);
    fieldRow(sg, 4, status, QStringLiteral("Rating Amount"), moneyField(status, "EFLaRating", "LaRating"));
    fieldRow(sg, 5, status, QStringLiteral("Division"), textField(status, "EFLaDiv", "LaDiv", QStringLiteral("Division (for export)")));
    fieldRow(sg, 6, status, QStringLiteral("Department"), textField(status, "EFLaDept", "LaDept", QStringLiteral("Department (for export)")));
    sg->setColumnStretch(2, 1);
    // Row 7 takes the extra height so rows 0 to 6 stay together at the top.
    sg->setRowStretch(7, 1);

    auto* note = new QLabel(QStringLiteral("* New origins, carriers and consignees must be defined before they can be used."), page);
    note->setStyleSheet(QStringLiteral("color: #505050;"));

    auto* left = new QVBoxLayout;
    left->addWidget(origin);
    left->addWidget(cons);
    left->addWidget(remit);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(carrier);
    middle->addWidget(freight);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(status);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    // The three columns share the width in a 4:4:3 ratio, with status getting the narrowest share.
    columns->addLayout(left, 4);
    columns->addLayout(middle, 4);
    columns->addLayout(right, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(columns, 1);
    layout->addWidget(note);
}

} // namespace hv::mainprog
