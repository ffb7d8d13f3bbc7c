/*
 * Builds the carrier line dialog and runs it through EditCarInfo. The constructor only lays out
 * the widgets. The first show, or a save made before any show, runs FormActivate: it sets the
 * title, fills the fields from the current line in Edit and Clone, and then turns Clone into Add.
 * Retrieve opens the shared pick window, and applyPick copies that window's values, further
 * descriptions and any inventory pull into the fields and pull_. Saving reads the fields back
 * through fieldValues and either updates the current line or adds a new one that carries the
 * pending pull and descriptions.
 */
#include "TFormCarInfo.h"

#include "FieldEdits.h"
#include "LinePages.h"
#include "LookupSource.h"
#include "MainSession.h"
#include "Messages.h"
#include "RowsModel.h"
#include "StatusPanel.h"
#include "TFormCFPDGet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

std::function<int(TFormCarInfo&)> RunCarInfoDialog;

namespace {

using ui::carrierLookupCombo;

// An absent count shows as an empty field rather than 0: nullopt gives "" and 12 gives "12".
QString numberText(const std::optional<int>& v)
{
    return v ? QString::number(*v) : QString();
}

QGroupBox* box(QWidget* parent, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    return g;
}

} // namespace

// Only creates and arranges the widgets; no field is filled here. The mode and the current line
// are read later by FormActivate, so the constructor behaves the same in every mode.
TFormCarInfo::TFormCarInfo(MainSession& session, CarrierLookupLists& lookups, const QString& bill, const QString& mode,
                           const std::optional<CarrierLine>& current, QWidget* parent)
    : QDialog(parent), s_(session), bill_(bill), mode_(mode), current_(current)
{
    setObjectName(QStringLiteral("TFormCarInfo"));
    setModal(true);

    auto* heading = lines::heading(this, QStringLiteral("Carrier Information"));

    auto* hand = box(this, QStringLiteral("Handling Unit"));
    // Both unit counts are limited to 0 through 32767, the same bounds the package count below
    // uses.
    EFCFHandQty = lines::numberField(hand, "EFCFHandQty", 0, 32767, 6);
    LUCFHandType = carrierLookupCombo(hand, "LUCFHandType", lookups.types(), 5, true);
    auto* hg = new QGridLayout(hand);
    hg->addWidget(lines::fieldCaption(hand, QStringLiteral("Qty"), EFCFHandQty), 0, 0);
    hg->addWidget(EFCFHandQty, 0, 1);
    hg->addWidget(lines::fieldCaption(hand, QStringLiteral("Type"), LUCFHandType), 0, 2);
    hg->addWidget(LUCFHandType, 0, 3);

    auto* pkg = box(this, QStringLiteral("Package"));
    EFCFPkgQty = lines::numberField(pkg, "EFCFPkgQty", 0, 32767, 6);
    LUCFPkgType = carrierLookupCombo(pkg, "LUCFPkgType", lookups.types(), 5, true);
    auto* pg = new QGridLayout(pkg);
    pg->addWidget(lines::fieldCaption(pkg, QStringLiteral("Qty"), EFCFPkgQty), 0, 0);
    pg->addWidget(EFCFPkgQty, 0, 1);
    pg->addWidget(lines::fieldCaption(pkg, QStringLiteral("Type"), LUCFPkgType), 0, 2);
    pg->addWidget(LUCFPkgType, 0, 3);

    // The weight editor shows no decimals, and whole numbers move in and out of it through Money:
    // fromWhole when filling, and raw() / Scale in fieldValues.
    EFCFWeight = new ui::CalcEdit(this);
    EFCFWeight->setObjectName(QStringLiteral("EFCFWeight"));
    EFCFWeight->setDecimals(0);
    EFCFWeight->setGrouping(true);
    EFCFWeight->setMaxLength(20);
    ui::setHint(EFCFWeight, QStringLiteral("Weight. Calculator available."));
    lines::fitChars(EFCFWeight, 14);
    CkCFHazmat = new QCheckBox(QStringLiteral("Haz. Mat.?"), this);
    CkCFHazmat->setObjectName(QStringLiteral("CkCFHazmat"));
    ui::setHint(CkCFHazmat, QStringLiteral("Hazardous Materials?"));
    LUCFDesc = carrierLookupCombo(this, "LUCFDesc", lookups.descriptions(), 40, true);

    auto* ltl = box(this, QStringLiteral("LTL ONLY"));
    LUCFLTLNMFC = carrierLookupCombo(ltl, "LUCFLTLNMFC", lookups.nmfc(), 10, false);
    ui::setHint(LUCFLTLNMFC, QStringLiteral("NMFC Number"));
    LUCFLTLClass = carrierLookupCombo(ltl, "LUCFLTLClass", lookups.classes(), 6, false);
    auto* lg = new QGridLayout(ltl);
    lg->addWidget(lines::fieldCaption(ltl, QStringLiteral("NMFC #"), LUCFLTLNMFC), 0, 0);
    lg->addWidget(LUCFLTLNMFC, 0, 1);
    lg->addWidget(lines::fieldCaption(ltl, QStringLiteral("Class"), LUCFLTLClass), 0, 2);
    lg->addWidget(LUCFLTLClass, 0, 3);

    // Predefined carrier information (new lines only) and the inventory a line takes.
    LblCFPD = new QLabel(QStringLiteral("Predefined Carrier Information"), this);
    LblCFPD->setObjectName(QStringLiteral("LblCFPD"));
    SBCFPDGet = new QToolButton(this);
    SBCFPDGet->setObjectName(QStringLiteral("SBCFPDGet"));
    SBCFPDGet->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    SBCFPDGet->setText(QStringLiteral("Retrieve"));
    SBCFPDGet->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui::setHint(SBCFPDGet, QStringLiteral("Retrieve from file"));
    // Together with the hidden, read-only memo, this label carries the further description lines a
    // pick hands over. The memo is never shown; only this label announces that there are more
    // lines, and moreDescriptions reads the memo back when a new line is saved.
    LblCFPDMultiLine = new QLabel(this);
    LblCFPDMultiLine->setObjectName(QStringLiteral("LblCFPDMultiLine"));
    LblCFPDMultiLine->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    MmoCFPDMultiLine = new QPlainTextEdit(this);
    MmoCFPDMultiLine->setObjectName(QStringLiteral("MmoCFPDMultiLine"));
    MmoCFPDMultiLine->setReadOnly(true);
    MmoCFPDMultiLine->hide();
    LblCFInvLbl = new QLabel(QStringLiteral("From Inventory:"), this);
    LblCFInvLbl->setObjectName(QStringLiteral("LblCFInvLbl"));
    LblCFInvQty = new QLabel(this);
    LblCFInvQty->setObjectName(QStringLiteral("LblCFInvQty"));
    LblCFInvQty->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The item and receipt labels are created hidden and nothing here shows them; showPull only
    // writes the pull's item and receipt into their texts.
    LblCFInvItemNo = new QLabel(this);
    LblCFInvItemNo->setObjectName(QStringLiteral("LblCFInvItemNo"));
    LblCFInvItemNo->hide();
    LblCFInvNo = new QLabel(this);
    LblCFInvNo->setObjectName(QStringLiteral("LblCFInvNo"));
    LblCFInvNo->hide();
    // The warning is shown only when an edited line already has an inventory link, because Edit
    // never changes stock.
    LblCFInvWarning = new QLabel(QStringLiteral("Inventory can only be changed by deleting record and adding new."), this);
    LblCFInvWarning->setObjectName(QStringLiteral("LblCFInvWarning"));
    LblCFInvWarning->setStyleSheet(QStringLiteral("color: #a00000;"));
    LblCFInvLbl->hide();
    LblCFInvQty->hide();
    LblCFInvWarning->hide();

    SBSave = lines::saveButton(this);
    BitBtn1 = lines::cancelButton(this);
    connect(SBSave, &QPushButton::clicked, this, &TFormCarInfo::SBSaveClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBCFPDGet, &QToolButton::clicked, this, &TFormCarInfo::SBCFPDGetClick);

    auto* units = new QHBoxLayout;
    units->addWidget(hand);
    units->addWidget(pkg);
    units->addStretch(1);
    auto* weight = new QHBoxLayout;
    weight->addWidget(lines::fieldCaption(this, QStringLiteral("Weight"), EFCFWeight));
    weight->addWidget(EFCFWeight);
    weight->addSpacing(24);
    weight->addWidget(CkCFHazmat);
    weight->addStretch(1);
    auto* desc = new QHBoxLayout;
    desc->addWidget(lines::fieldCaption(this, QStringLiteral("Description"), LUCFDesc));
    desc->addWidget(LUCFDesc, 1);
    auto* ltlRow = new QHBoxLayout;
    ltlRow->addWidget(ltl);
    ltlRow->addStretch(1);
    auto* pd = new QHBoxLayout;
    pd->addWidget(LblCFPD);
    pd->addWidget(SBCFPDGet);
    pd->addSpacing(12);
    pd->addWidget(LblCFPDMultiLine);
    pd->addStretch(1);
    auto* inv = new QHBoxLayout;
    inv->addWidget(LblCFInvLbl);
    inv->addWidget(LblCFInvQty);
    inv->addWidget(LblCFInvItemNo);
    inv->addWidget(LblCFInvNo);
    inv->addSpacing(12);
    inv->addWidget(LblCFInvWarning);
    inv->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBSave);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(units);
    layout->addLayout(weight);
    layout->addLayout(desc);
    layout->addLayout(ltlRow);
    layout->addLayout(pd);
    layout->addWidget(MmoCFPDMultiLine);
    layout->addLayout(inv);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(EFCFHandQty, LUCFHandType);
    setTabOrder(LUCFHandType, EFCFPkgQty);
    setTabOrder(EFCFPkgQty, LUCFPkgType);
    setTabOrder(LUCFPkgType, EFCFWeight);
    setTabOrder(EFCFWeight, CkCFHazmat);
    setTabOrder(CkCFHazmat, LUCFDesc);
    setTabOrder(LUCFDesc, LUCFLTLNMFC);
    setTabOrder(LUCFLTLNMFC, LUCFLTLClass);
    setTabOrder(LUCFLTLClass, SBCFPDGet);
    setTabOrder(SBCFPDGet, SBSave);
    setTabOrder(SBSave, BitBtn1);
}

// The activated_ guard makes FormActivate run on the first show only, so showing the dialog again
// keeps what the user typed.
void TFormCarInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_)
        FormActivate();
}

void TFormCarInfo::FormActivate()
{
    activated_ = true;
    // Clears the texts a previous pick may have left; in Edit they are set again below when the
    // line has a link.
    LblCFInvQty->clear();
    LblCFPDMultiLine->clear();
    MmoCFPDMultiLine->clear();
    if (mode_ == u"Add")
        setWindowTitle(QStringLiteral("Add Carrier Information"));
    else if (mode_ == u"Clone")
        setWindowTitle(QStringLiteral("Copy Carrier Information & Add New"));
    else
        setWindowTitle(QStringLiteral("Edit Carrier Information"));
    // In Edit or Clone without a current line, the fields stay empty. The predefined row is hidden
    // for Clone too, so a copied line can never receive a pull.
    if ((mode_ == u"Edit" || mode_ == u"Clone") && current_) {
        // Predefined information is offered for new lines only.
        LblCFPD->hide();
        SBCFPDGet->hide();
        LblCFPDMultiLine->hide();
        EFCFHandQty->setText(numberText(current_->handQty));
        LUCFHandType->setEditText(current_->handType);
        EFCFPkgQty->setText(numberText(current_->pkgQty));
        LUCFPkgType->setEditText(current_->pkgType);
        EFCFWeight->setValue(current_->weight ? std::optional<Money>(Money::fromWhole(*current_->weight)) : std::nullopt);
        CkCFHazmat->setChecked(current_->hazmat);
        LUCFDesc->setEditText(current_->desc);
        LUCFLTLNMFC->setEditText(current_->nmfc);
        LUCFLTLClass->setEditText(current_->ltlClass);
        // Only Edit shows the existing stock link. A clone gets no link because it becomes a new
        // line with no pull.
        if (mode_ == u"Edit" && current_->link) {
            LblCFInvQty->setText(QString::number(current_->link->quantity));
            LblCFInvLbl->show();
            LblCFInvQty->show();
            LblCFInvWarning->show();
        }
    }
    // A clone is saved as a new line, without the inventory link.
    if (mode_ == u"Clone")
        mode_ = QStringLiteral("Add");
    // Focus starts on the handling-unit quantity, the first stop of the tab chain set in the
    // constructor.
    EFCFHandQty->setFocus();
}

CarrierLineValues TFormCarInfo::fieldValues() const
{
    CarrierLineValues v;
    v.handQty = lines::optionalNumber(EFCFHandQty);
    v.handType = LUCFHandType->currentText();
    v.pkgQty = lines::optionalNumber(EFCFPkgQty);
    v.pkgType = LUCFPkgType->currentText();
    // Integer division drops any fraction, truncating toward zero for negative values as well.
    if (const std::optional<Money> w = EFCFWeight->value())
        v.weight = w->raw() / Money::Scale;   // the whole part
    v.hazmat = CkCFHazmat->isChecked();
    v.desc = LUCFDesc->currentText();
    v.nmfc = LUCFLTLNMFC->currentText();
    v.ltlClass = LUCFLTLClass->currentText();
    return v;
}

// Splitting an empty QString would give one empty element, so empty text is mapped to an empty
// list instead; "A\nB" gives ["A", "B"].
QStringList TFormCarInfo::moreDescriptions() const
{
    const QString text = MmoCFPDMultiLine->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Mirrors pull_ into the labels. With no pull, the texts are cleared and the label and quantity
// are hidden; the warning label is left as it is.
void TFormCarInfo::showPull()
{
    LblCFInvItemNo->setText(pull_ ? pull_->item : QString());
    LblCFInvNo->setText(pull_ ? QString::number(pull_->receipt) : QString());
    LblCFInvQty->setText(pull_ ? QString::number(pull_->quantity) : QString());
    LblCFInvLbl->setVisible(pull_.has_value());
    LblCFInvQty->setVisible(pull_.has_value());
}

void TFormCarInfo::applyPick(const PickUse& use)
{
    // Every use hides the inventory labels (their texts stay); a use with a pull replaces the
    // waiting pull and shows it. A use without one leaves a pull handed over earlier waiting: it
    // is still made when the line is saved.
    LblCFInvLbl->hide();
    LblCFInvQty->hide();
    if (use.pull) {
        pull_ = use.pull;
        showPull();
    }
    // Every field is overwritten from the use, so a value the use leaves empty also blanks the
    // field the user had filled.
    const CarrierLineValues& v = use.values;
    EFCFHandQty->setText(numberText(v.handQty));
    LUCFHandType->setEditText(v.handType);
    EFCFPkgQty->setText(numberText(v.pkgQty));
    LUCFPkgType->setEditText(v.pkgType);
    EFCFWeight->setValue(v.weight ? std::optional<Money>(Money::fromWhole(*v.weight)) : std::nullopt);
    CkCFHazmat->setChecked(v.hazmat);
    LUCFDesc->setEditText(v.desc);
    LUCFLTLNMFC->setEditText(v.nmfc);
    LUCFLTLClass->setEditText(v.ltlClass);
    // Joined with '\n', which moreDescriptions splits again when saving.
    MmoCFPDMultiLine->setPlainText(use.moreDescriptions.join(QLatin1Char('\n')));
    LblCFPDMultiLine->setText(use.moreDescriptions.isEmpty() ? QString() : QStringLiteral("Multiple Lines"));
}

// Checks first that there are predefined records, so an empty table gives a message instead of an
// empty pick window. The window is the one shared for the run and is placed beside the parent,
// normally the main window, or beside this dialog when there is no parent. A cancelled pick
// returns nothing and leaves the fields untouched.
void TFormCarInfo::SBCFPDGetClick()
{
    if (!CarrierPick(s_.main).hasRecords()) {
        showInfo(QStringLiteral("There are no predefined carrier information records."));
        return;
    }
    TFormCFPDGet* pick = TFormCFPDGet::ensure(s_, parentWidget() ? parentWidget() : this);
    if (const std::optional<PickUse> use = pick->ShowCFPDGetForm())
        applyPick(*use);
}

void TFormCarInfo::SBSaveClick()
{
    // A save made without a show, as tests do, still needs FormActivate, so that the fields are
    // filled and Clone has become Add before they are read.
    if (!activated_)
        FormActivate();
    // Commits the weight editor before fieldValues reads its value.
    EFCFWeight->commit();
    CarrierLines lines(s_.main);
    ui::BusyCursor busy;
    LineResult r;
    // Edit rewrites the existing line by its sub number and never passes a pull or descriptions.
    // Every other case, including a former Clone or an Edit with no current line, adds a new line
    // with pendingPull and the memo's lines.
    if (mode_ == u"Edit" && current_) {
        r = lines.update(bill_, current_->subNo, fieldValues());
    } else {
        NewCarrierLine line;
        line.values = fieldValues();
        line.pull = pendingPull();
        line.moreDescriptions = moreDescriptions();
        r = lines.add(bill_, line);
    }
    // The busy cursor is released before any message box, so the error is not shown under a wait
    // cursor.
    busy.release();
    // On failure the dialog stays open and pull_ is kept, so a second Save tries the same pull
    // again.
    if (!r) {
        showError(r.message);
        return;
    }
    // The pull has now been made with the saved line, so it is dropped and its labels are cleared
    // before the dialog closes.
    savedLine_ = r.line;
    pull_.reset();
    showPull();
    accept();
}

bool EditCarInfo(MainSession& session, CarrierLookupLists& lookups, const QString& bill, const QString& mode,
                 const std::optional<CarrierLine>& current, QWidget* parent, int* line)
{
    // Reloads the lists before the dialog is built, because the constructor fills its combos from
    // them.
    lookups.reload(session.main);
    TFormCarInfo dialog(session, lookups, bill, mode, current, parent);
    const int result = RunCarInfoDialog ? RunCarInfoDialog(dialog) : dialog.exec();
    // Written even when the dialog was cancelled; savedLine() is then still 0.
    if (line)
        *line = dialog.savedLine();
    return result == QDialog::Accepted;
}

} // namespace hv::mainprog
