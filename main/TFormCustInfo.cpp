/*
 * Builds the customer order line dialog and runs it through EditCustInfo. The constructor lays out
 * the order number, package count, weight, pallet flag and extra info. The first show, or a save
 * made before any show, runs FormActivate, which titles the window, copies the current line into
 * the fields for Edit and Clone, and turns Clone into Add. Saving reads the fields through
 * fieldValues and either updates the current line or adds a new one; on failure the dialog stays
 * open with the message.
 */
#include "TFormCustInfo.h"

#include "LinePages.h"
#include "MainSession.h"
#include "Messages.h"
#include "StatusPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace hv::mainprog {

std::function<int(TFormCustInfo&)> RunCustInfoDialog;

TFormCustInfo::TFormCustInfo(MainSession& session, const QString& bill, const QString& mode, const std::optional<OrderLine>& current,
                             QWidget* parent)
    : QDialog(parent), s_(session), bill_(bill), mode_(mode), current_(current)
{
    setObjectName(QStringLiteral("TFormCustInfo"));
    setModal(true);

    heading_ = lines::heading(this, QStringLiteral("Customer Order Information"));
    EFCIOrderNo = lines::textField(this, "EFCIOrderNo", 20);
    EFCIPkgs = lines::numberField(this, "EFCIPkgs", 0, 32767, 7);
    // The weight accepts any qint32, negatives included, while the package count is limited to 0
    // through 32767.
    EFCIWeight = lines::numberField(this, "EFCIWeight", std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(), 12);
    CkCIPallet = new QCheckBox(QStringLiteral("Pallet/Slip?"), this);
    CkCIPallet->setObjectName(QStringLiteral("CkCIPallet"));
    EFCIInfo = lines::textField(this, "EFCIInfo", 30);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(10);
    form->addWidget(lines::fieldCaption(this, QStringLiteral("Order Number"), EFCIOrderNo), 0, 0);
    form->addWidget(EFCIOrderNo, 0, 1, Qt::AlignLeft);
    form->addWidget(lines::fieldCaption(this, QStringLiteral("# Pkgs"), EFCIPkgs), 1, 0);
    form->addWidget(EFCIPkgs, 1, 1, Qt::AlignLeft);
    form->addWidget(lines::fieldCaption(this, QStringLiteral("Weight"), EFCIWeight), 2, 0);
    form->addWidget(EFCIWeight, 2, 1, Qt::AlignLeft);
    form->addWidget(CkCIPallet, 3, 1, Qt::AlignLeft);
    form->addWidget(lines::fieldCaption(this, QStringLiteral("Additional Shipper Info."), EFCIInfo), 4, 0);
    form->addWidget(EFCIInfo, 4, 1, Qt::AlignLeft);
    form->setColumnStretch(2, 1);

    SBSave = lines::saveButton(this);
    BitBtn1 = lines::cancelButton(this);
    connect(SBSave, &QPushButton::clicked, this, &TFormCustInfo::SBSaveClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBSave);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setTabOrder(EFCIOrderNo, EFCIPkgs);
    setTabOrder(EFCIPkgs, EFCIWeight);
    setTabOrder(EFCIWeight, CkCIPallet);
    setTabOrder(CkCIPallet, EFCIInfo);
    setTabOrder(EFCIInfo, SBSave);
    setTabOrder(SBSave, BitBtn1);
}

// Guarded by activated_, so FormActivate fills the fields only once and a later show keeps the
// user's edits.
void TFormCustInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_)
        FormActivate();
}

void TFormCustInfo::FormActivate()
{
    activated_ = true;
    if (mode_ == u"Add")
        setWindowTitle(QStringLiteral("Add Customer Order Information"));
    else if (mode_ == u"Clone")
        setWindowTitle(QStringLiteral("Copy Customer Order Information & Add New"));
    else
        setWindowTitle(QStringLiteral("Edit Customer Order Information"));
    // Edit or Clone without a current line leaves every field blank. An absent package count or
    // weight shows as an empty field, not 0.
    if ((mode_ == u"Edit" || mode_ == u"Clone") && current_) {
        EFCIOrderNo->setText(current_->orderNo);
        EFCIPkgs->setText(current_->packages ? QString::number(*current_->packages) : QString());
        EFCIWeight->setText(current_->weight ? QString::number(*current_->weight) : QString());
        CkCIPallet->setChecked(current_->pallet);
        EFCIInfo->setText(current_->info);
    }
    // A clone is saved as a new line.
    if (mode_ == u"Clone")
        mode_ = QStringLiteral("Add");
    // Focus starts on the order number, the first stop of the tab chain.
    EFCIOrderNo->setFocus();
}

OrderLineValues TFormCustInfo::fieldValues() const
{
    OrderLineValues v;
    v.orderNo = EFCIOrderNo->text();
    v.packages = lines::optionalNumber(EFCIPkgs);
    v.weight = lines::optionalNumber(EFCIWeight);
    v.pallet = CkCIPallet->isChecked();
    v.info = EFCIInfo->text();
    return v;
}

void TFormCustInfo::SBSaveClick()
{
    // Needed when Save is reached without a show, so that Clone has already become Add and the
    // fields are filled.
    if (!activated_)
        FormActivate();
    OrderLines lines(s_.main);
    ui::BusyCursor busy;
    // Only Edit with a current line updates in place by sub number; Add, a former Clone and an
    // Edit with no current line all add a new line.
    const LineResult r = mode_ == u"Edit" && current_ ? lines.update(bill_, current_->subNo, fieldValues()) : lines.add(bill_, fieldValues());
    busy.release();
    if (!r) {
        showError(r.message);
        return;
    }
    // Kept for EditCustInfo, which hands it back through `line`.
    savedLine_ = r.line;
    accept();
}

bool EditCustInfo(MainSession& session, const QString& bill, const QString& mode, const std::optional<OrderLine>& current,
                  QWidget* parent, int* line)
{
    TFormCustInfo dialog(session, bill, mode, current, parent);
    const int result = RunCustInfoDialog ? RunCustInfoDialog(dialog) : dialog.exec();
    // Set even after a cancel, when savedLine() is still 0; unlike the carrier dialog, no lookup
    // lists are reloaded first.
    if (line)
        *line = dialog.savedLine();
    return result == QDialog::Accepted;
}

} // namespace hv::mainprog
