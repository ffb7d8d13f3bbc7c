/*
 * Builds the carriers screen. It starts with MasterScreen's shared General page, using the "Ca"
 * columns and the carriers' mail, web and notes buttons. It then adds an Other page with the COD
 * fee, hazmat registration number, SCAC and the NMFC LTL flag in a label-and-field grid.
 */
#include "TFormCarriers.h"
#include "MasterTables.h"

#include "FieldBinder.h"
#include "FieldEdits.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace hv::maint {

TFormCarriers::TFormCarriers(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : MasterScreen(CarriersDescription(), main, second, rec, QStringLiteral("DBGCarriers"), parent)
{
    setObjectName(QStringLiteral("TFormCarriers"));
    // The two false values leave out the County row and the "(Not Printed)" notes.
    buildGeneralPage({QStringLiteral("Ca"), false, false, QStringLiteral("BtnCarriersEMail"), QStringLiteral("BtnCarriersWeb"),
                      QStringLiteral("BtnCaNotes")});
    QWidget* other = addPage(QStringLiteral("Other"), QStringLiteral("PgOther"));
    auto* v = new QVBoxLayout(other);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    v->addLayout(g);
    auto label = [other](const QString& text, QWidget* field) {
        auto* l = new QLabel(text, other);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(field);
        return l;
    };
    // "$##,###.##"
    auto* fee = new ui::MoneyEdit(other);
    fee->setObjectName(QStringLiteral("EFCaCODFee"));
    fee->setDecimals(2);
    fee->setGrouping(true);
    fee->setPrefix(QStringLiteral("$"));
    fee->setRange(Money(), Money::fromRaw(999999900));
    fee->setFixedWidth(charWidth(11));
    fee->setAlignment(Qt::AlignRight);
    fields().money(fee, u"CaCODFee");
    g->addWidget(label(QStringLiteral("COD Fee"), fee), 0, 0);
    g->addWidget(fee, 0, 1, Qt::AlignLeft);
    QLineEdit* hazmat = textField(other, QStringLiteral("CaHazmatRegNo"), 16);
    g->addWidget(label(QStringLiteral("Hazmat Reg. #"), hazmat), 1, 0);
    g->addWidget(hazmat, 1, 1, Qt::AlignLeft);
    // true makes the SCAC field upper-case; it is five characters wide.
    QLineEdit* scac = textField(other, QStringLiteral("CaSCAC"), 5, true);
    g->addWidget(label(QStringLiteral("SCAC"), scac), 2, 0);
    g->addWidget(scac, 2, 1, Qt::AlignLeft);
    auto* nmfc = new QCheckBox(QStringLiteral("NMFC LTL Carrier?"), other);
    nmfc->setObjectName(QStringLiteral("CBxCaNMFC"));
    fields().flag(nmfc, u"CaNMFC");
    g->addWidget(nmfc, 3, 1);
    // Column 2 stays empty and takes the spare width, so the labels and fields keep their size on
    // the left.
    g->setColumnStretch(2, 1);
    v->addStretch(1);
}

} // namespace hv::maint
