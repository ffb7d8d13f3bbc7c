/*
 * Builds and drives the two-page push window. FormActivate reads the target bill's text and the
 * receipt named by ScreenKey1 and ScreenNumber; if either read fails, it shows the error and
 * closes the window. Next sends the typed quantities to NextPage, keeps the PushPage it answers in
 * page_, fills the carrier page from it and switches pages, and Back switches again. "+" builds a
 * PushRequest from source_, page_ and the carrier boxes as edited, then calls PushToBill. Only one
 * page is enabled at a time, and sourceRead_ keeps Next and "+" inert until a source has been
 * read.
 */
#include "TFormPush.h"

#include "CarrierLookupLists.h"
#include "FieldEdits.h"
#include "Messages.h"
#include "RowsModel.h"
#include "StatusPanel.h"
#include "UserLines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <limits>

namespace hv::inventory {

namespace {

// Sizes a box for a given count of digits, using whichever is wider, the font's average character
// or its '0'. For example, with 7 pixels per character and 6 characters the width is 7 × 7 + 16 =
// 65.
void fitChars(QWidget* w, int chars)
{
    const QFontMetrics fm = w->fontMetrics();
    const int width = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))) * (chars + 1) + 16;
    w->setMinimumWidth(width);
    // The maximum equals the minimum unless that is under 60 pixels, so boxes stay at a fixed
    // width with a 60-pixel floor on the maximum.
    w->setMaximumWidth(std::max(width, 60));
}

// A right-aligned whole-number box whose validator is given the range 0 to maximum; the validator
// is parented to the box, so Qt deletes it with the box.
QLineEdit* numberField(QWidget* parent, const char* name, qint64 maximum, int chars)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new ui::WholeNumberValidator(0, maximum, e));
    e->setAlignment(Qt::AlignRight);
    fitChars(e, chars);
    return e;
}

// The buddy is set only when one is given, so the caption's mnemonic can move focus to that
// widget.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A read-only value label whose text can be selected and copied with the mouse; an empty style
// leaves the label's default look.
QLabel* value(QWidget* parent, const char* name, const QString& style = {})
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// Blank, non-numeric or out-of-int text gives no value rather than 0; surrounding spaces are
// trimmed first, so " 12 " gives 12.
std::optional<int> optionalNumber(const QLineEdit* field)
{
    bool ok = false;
    const int n = field->text().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TFormPush::TFormPush(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Push Inventory to BOL"), 280, 0, parent, modules::ScreenFrame::CentredDialog),
      main_(main), second_(second), rec_(rec), lookups_(new ui::CarrierLookupLists(this))
{
    setObjectName(QStringLiteral("TFormPush"));
    // The item number, the bill and the receipt number all come from the shared system record when
    // the window is built.
    item_ = rec.ScreenKey1.str();
    bill_ = rec.ScreenKey2.str();
    receipt_ = static_cast<qint64>(rec.ScreenNumber);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(6, 0, 6, 6);
    // The tool bar: Exit, Help and the target panel.
    auto* tools = new QToolBar(body());
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->setIconSize(QSize(22, 22));
    tools->addAction(exitCommand());
    tools->addAction(helpCommand());
    tools->addSeparator();
    PnlTarget = new QLabel(tools);
    PnlTarget->setObjectName(QStringLiteral("PnlTarget"));
    PnlTarget->setFrameShape(QFrame::StyledPanel);
    PnlTarget->setFrameShadow(QFrame::Sunken);
    PnlTarget->setMinimumWidth(360);
    PnlTarget->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; }"));
    tools->addWidget(PnlTarget);
    layout->addWidget(tools);

    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TSQuantity = makeQuantityPage();
    TSCarrier = makeCarrierPage();
    PageControl1->addTab(TSQuantity, QStringLiteral("Specify Quantity"));
    PageControl1->addTab(TSCarrier, QStringLiteral("Carrier Information"));
    // The carrier page stays unreachable until Next has produced a page of values.
    PageControl1->setTabEnabled(1, false);
    layout->addWidget(PageControl1, 1);
}

// A six-column grid: captions sit in column 0, values in column 1, and descriptions span columns 2
// to 5.
QWidget* TFormPush::makeQuantityPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TSQuantity"));
    auto* g = new QGridLayout(page);
    g->setHorizontalSpacing(8);
    LblItemNo = value(page, "LblItemNo", QStringLiteral("color: blue;"));
    LblItemDesc = value(page, "LblItemDesc", QStringLiteral("color: green; font-weight: bold;"));
    LblLocNo = value(page, "LblLocNo");
    LblLocDesc = value(page, "LblLocDesc");
    LblSuppNo = value(page, "LblSuppNo");
    LblSuppName = value(page, "LblSuppName");
    LblRemQty = value(page, "LblRemQty", QStringLiteral("font-weight: bold;"));
    LblOrigQty = value(page, "LblOrigQty");
    LblDateRecd = value(page, "LblDateRecd");
    LblInvNo = value(page, "LblInvNo");
    int row = 0;
    g->addWidget(caption(page, QStringLiteral("Item "), LblItemNo), row, 0);
    g->addWidget(LblItemNo, row, 1);
    g->addWidget(LblItemDesc, row, 2, 1, 4);
    ++row;
    g->addWidget(caption(page, QStringLiteral("Location"), LblLocNo), row, 0);
    g->addWidget(LblLocNo, row, 1);
    g->addWidget(LblLocDesc, row, 2, 1, 4);
    ++row;
    g->addWidget(caption(page, QStringLiteral("Supplier"), LblSuppNo), row, 0);
    g->addWidget(LblSuppNo, row, 1);
    g->addWidget(LblSuppName, row, 2, 1, 4);
    ++row;
    g->addWidget(caption(page, QStringLiteral("Remaining Quantity"), LblRemQty), row, 0);
    g->addWidget(LblRemQty, row, 1);
    g->addWidget(caption(page, QStringLiteral("Date Rec'd"), LblDateRecd), row, 2);
    g->addWidget(LblDateRecd, row, 3);
    ++row;
    g->addWidget(caption(page, QStringLiteral("Original Quantity"), LblOrigQty), row, 0);
    g->addWidget(LblOrigQty, row, 1);
    g->addWidget(caption(page, QStringLiteral("Inven. #"), LblInvNo), row, 2);
    g->addWidget(LblInvNo, row, 3);
    ++row;
    // An empty row 10 pixels high separates the receipt's details from the boxes the user edits.
    g->setRowMinimumHeight(row++, 10);

    EFCFPDHandQty = numberField(page, "EFCFPDHandQty", 99999, 6);
    EFCFPDWeight = new QLineEdit(page);
    EFCFPDWeight->setObjectName(QStringLiteral("EFCFPDWeight"));
    // The item's weight is only shown here; FormActivate fills it from the receipt's item.
    EFCFPDWeight->setReadOnly(true);
    EFCFPDWeight->setAlignment(Qt::AlignRight);
    fitChars(EFCFPDWeight, 8);
    EFCFPDExtWeight = new QLineEdit(page);
    EFCFPDExtWeight->setObjectName(QStringLiteral("EFCFPDExtWeight"));
    EFCFPDExtWeight->setReadOnly(true);
    EFCFPDExtWeight->setAlignment(Qt::AlignRight);
    fitChars(EFCFPDExtWeight, 10);
    auto* weights = new QHBoxLayout;
    weights->setSpacing(6);
    weights->addWidget(EFCFPDHandQty);
    weights->addSpacing(10);
    weights->addWidget(new QLabel(QStringLiteral("x"), page));
    weights->addSpacing(10);
    weights->addWidget(caption(page, QStringLiteral("Weight"), EFCFPDWeight));
    weights->addWidget(EFCFPDWeight);
    weights->addSpacing(10);
    weights->addWidget(new QLabel(QStringLiteral("="), page));
    weights->addSpacing(10);
    weights->addWidget(caption(page, QStringLiteral("Extended Weight"), EFCFPDExtWeight));
    weights->addWidget(EFCFPDExtWeight);
    weights->addStretch(1);
    g->addWidget(caption(page, QStringLiteral("Handling Unit Quantity"), EFCFPDHandQty), row, 0);
    g->addLayout(weights, row, 1, 1, 5);
    ++row;

    // Whole numbers of 32 bits; the remaining quantity is checked by Next.
    EFInvQty = numberField(page, "EFInvQty", std::numeric_limits<qint32>::max(), 8);
    // The caption is completed with the remaining quantity in FormActivate, once the receipt has
    // been read.
    BtnMax = new QPushButton(QStringLiteral("Use "), page);
    BtnMax->setObjectName(QStringLiteral("BtnMax"));
    auto* qty = new QHBoxLayout;
    qty->addWidget(EFInvQty);
    qty->addWidget(BtnMax);
    qty->addStretch(1);
    g->addWidget(caption(page, QStringLiteral("Inventory Quantity"), EFInvQty), row, 0);
    g->addLayout(qty, row, 1, 1, 5);
    ++row;
    g->setRowStretch(row++, 1);

    SBNext = new QPushButton(QStringLiteral("Next"), page);
    SBNext->setObjectName(QStringLiteral("SBNext"));
    ui::setHint(SBNext, QStringLiteral("Next page"));
    g->addWidget(SBNext, row, 5, Qt::AlignRight);
    g->setColumnStretch(4, 1);

    // The extended weight is recomputed whenever either quantity box changes, so it follows typing
    // without a separate button.
    connect(EFCFPDHandQty, &QLineEdit::textChanged, this, &TFormPush::showExtendedWeight);
    connect(EFInvQty, &QLineEdit::textChanged, this, &TFormPush::showExtendedWeight);
    connect(BtnMax, &QPushButton::clicked, this, &TFormPush::BtnMaxClick);
    connect(SBNext, &QPushButton::clicked, this, &TFormPush::SBNextClick);
    return page;
}

// The carrier page mirrors one carrier line: handling-unit and package groups, each with a
// quantity of at most 32767 and a type picked from the lookup list's types, a whole-number weight
// with digit grouping, a hazmat box, a description and the LTL-only NMFC and class.
QWidget* TFormPush::makeCarrierPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TSCarrier"));
    auto* v = new QVBoxLayout(page);
    auto* heading = new QLabel(QStringLiteral("Carrier Information"), page);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    v->addWidget(heading);

    auto* top = new QHBoxLayout;
    auto* hand = new QGroupBox(QStringLiteral("Handling Unit"), page);
    EFCFHandQty = numberField(hand, "EFCFHandQty", 32767, 6);
    LUCFHandType = ui::carrierLookupCombo(hand, "LUCFHandType", lookups_->types(), 5, true);
    auto* hg = new QGridLayout(hand);
    hg->addWidget(caption(hand, QStringLiteral("Qty"), EFCFHandQty), 0, 0);
    hg->addWidget(EFCFHandQty, 0, 1);
    hg->addWidget(caption(hand, QStringLiteral("Type"), LUCFHandType), 0, 2);
    hg->addWidget(LUCFHandType, 0, 3);
    auto* pkg = new QGroupBox(QStringLiteral("Package"), page);
    EFCFPkgQty = numberField(pkg, "EFCFPkgQty", 32767, 6);
    LUCFPkgType = ui::carrierLookupCombo(pkg, "LUCFPkgType", lookups_->types(), 5, true);
    auto* pg = new QGridLayout(pkg);
    pg->addWidget(caption(pkg, QStringLiteral("Qty"), EFCFPkgQty), 0, 0);
    pg->addWidget(EFCFPkgQty, 0, 1);
    pg->addWidget(caption(pkg, QStringLiteral("Type"), LUCFPkgType), 0, 2);
    pg->addWidget(LUCFPkgType, 0, 3);
    EFCFWeight = new ui::CalcEdit(page);
    EFCFWeight->setObjectName(QStringLiteral("EFCFWeight"));
    EFCFWeight->setDecimals(0);
    EFCFWeight->setGrouping(true);
    EFCFWeight->setMaxLength(20);
    fitChars(EFCFWeight, 14);
    CkCFHazmat = new QCheckBox(QStringLiteral("Mat.?"), page);
    CkCFHazmat->setObjectName(QStringLiteral("CkCFHazmat"));
    top->addWidget(hand);
    top->addWidget(pkg);
    auto* weight = new QVBoxLayout;
    auto* weightCaption = new QLabel(QStringLiteral("Weight"), page);
    weightCaption->setBuddy(EFCFWeight);
    weight->addWidget(weightCaption);
    weight->addWidget(EFCFWeight);
    top->addLayout(weight);
    auto* haz = new QVBoxLayout;
    auto* hazCaption = new QLabel(QStringLiteral("Haz."), page);
    hazCaption->setBuddy(CkCFHazmat);
    haz->addWidget(hazCaption);
    haz->addWidget(CkCFHazmat);
    top->addLayout(haz);
    top->addStretch(1);
    v->addLayout(top);

    auto* mid = new QHBoxLayout;
    LUCFDesc = ui::carrierLookupCombo(page, "LUCFDesc", lookups_->descriptions(), 40, true);
    mid->addWidget(caption(page, QStringLiteral("Description"), LUCFDesc));
    mid->addWidget(LUCFDesc, 1);
    auto* ltl = new QGroupBox(QStringLiteral("LTL ONLY"), page);
    LUCFLTLNMFC = ui::carrierLookupCombo(ltl, "LUCFLTLNMFC", lookups_->nmfc(), 10, false);
    LUCFLTLClass = ui::carrierLookupCombo(ltl, "LUCFLTLClass", lookups_->classes(), 6, false);
    auto* lg = new QGridLayout(ltl);
    lg->addWidget(caption(ltl, QStringLiteral("NMFC #"), LUCFLTLNMFC), 0, 0);
    lg->addWidget(LUCFLTLNMFC, 0, 1);
    lg->addWidget(caption(ltl, QStringLiteral("Class"), LUCFLTLClass), 0, 2);
    lg->addWidget(LUCFLTLClass, 0, 3);
    mid->addWidget(ltl);
    v->addLayout(mid);

    // The "Multiple Lines" warning starts hidden; SBNextClick shows it only when the page it
    // receives has more descriptions.
    LblCFPDMultiLine = new QLabel(QStringLiteral("Multiple Lines"), page);
    LblCFPDMultiLine->setObjectName(QStringLiteral("LblCFPDMultiLine"));
    LblCFPDMultiLine->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LblCFPDMultiLine->hide();
    MmoCFPDMultiLine = new QPlainTextEdit(page);
    MmoCFPDMultiLine->setObjectName(QStringLiteral("MmoCFPDMultiLine"));
    MmoCFPDMultiLine->setAccessibleName(QStringLiteral("Multiple Lines"));
    MmoCFPDMultiLine->hide();

    auto* from = new QHBoxLayout;
    LblCFInvQty = value(page, "LblCFInvQty", QStringLiteral("font-weight: bold;"));
    LblCFInvItemNo = value(page, "LblCFInvItemNo", QStringLiteral("color: blue;"));
    LblCFInvNo = value(page, "LblCFInvNo");
    auto* fromCaption = new QLabel(QStringLiteral("From Inventory:"), page);
    fromCaption->setBuddy(LblCFInvQty);
    from->addWidget(fromCaption);
    from->addWidget(LblCFInvQty);
    from->addWidget(LblCFInvItemNo);
    from->addWidget(LblCFInvNo);
    from->addSpacing(20);
    from->addWidget(LblCFPDMultiLine);
    from->addStretch(1);
    v->addLayout(from);
    v->addStretch(1);

    auto* buttons = new QHBoxLayout;
    SBBack = new QPushButton(QStringLiteral("Back"), page);
    SBBack->setObjectName(QStringLiteral("SBBack"));
    ui::setHint(SBBack, QStringLiteral("Go back a page"));
    SBCFAdd = new QPushButton(QStringLiteral("+"), page);
    SBCFAdd->setObjectName(QStringLiteral("SBCFAdd"));
    ui::setHint(SBCFAdd, QStringLiteral("Add to BOL"));
    fitChars(SBCFAdd, 3);
    buttons->addWidget(SBBack);
    buttons->addStretch(1);
    buttons->addWidget(SBCFAdd);
    v->addLayout(buttons);

    connect(SBBack, &QPushButton::clicked, this, &TFormPush::SBBackClick);
    // Connected through a lambda that discards SBCFAddClick's bool answer.
    connect(SBCFAdd, &QPushButton::clicked, this, [this] { SBCFAddClick(); });
    return page;
}

// Runs each time the window is activated: it returns to the quantity page, rereads the target and
// the receipt, and clears the carrier choices.
void TFormPush::FormActivate()
{
    DisplayMessage(QStringLiteral("Initializing..."), true);
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabEnabled(1, false);
    // The queued call runs reject from the event loop after this method has returned, not in the
    // middle of activation.
    const auto closeLater = [this] { QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection); };

    const ResultOf<QString> target = PushTargetText(main_, second_, bill_);
    if (!target) {
        DisplayMessage(QString(), false);
        showError(target.message);
        closeLater();
        return;
    }
    PnlTarget->setText(target.value);

    const ResultOf<PushSource> source = ReadPushSource(main_, item_, receipt_);
    if (!source) {
        DisplayMessage(QString(), false);
        showError(source.message);
        closeLater();
        return;
    }
    source_ = source.value;
    // Set only after a successful read; Next and "+" do nothing while it is false.
    sourceRead_ = true;
    LblItemNo->setText(source_.item.number);
    LblItemDesc->setText(source_.item.desc);
    LblLocNo->setText(source_.locNo);
    LblLocDesc->setText(source_.locDesc);
    LblSuppNo->setText(source_.suppNo);
    LblSuppName->setText(source_.suppName);
    LblRemQty->setText(QString::number(source_.remQty));
    LblOrigQty->setText(QString::number(source_.origQty));
    LblDateRecd->setText(source_.received.toString(QStringLiteral("MM/dd/yyyy")));
    LblInvNo->setText(QString::number(source_.receipt));
    EFCFPDHandQty->setText(QString::number(source_.item.handQty));
    EFCFPDWeight->setText(QString::number(source_.item.weight));
    BtnMax->setText(QStringLiteral("Use ") + QString::number(source_.remQty));
    ui::setHint(BtnMax, QStringLiteral("Use remaining quantity of ") + QString::number(source_.remQty));
    showExtendedWeight();

    lookups_->reload(main_);
    // Clears both the selection and the typed text, so no choice from an earlier activation shows
    // after the lookup lists are reloaded.
    for (QComboBox* c : {LUCFHandType, LUCFPkgType, LUCFDesc, LUCFLTLNMFC, LUCFLTLClass}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    EFInvQty->setFocus();
    DisplayMessage(QString(), false);
}

// Passes the handling-unit quantity, 0 when blank or invalid, and the item's weight to
// ExtendedWeight; when that fails, the box is emptied instead of showing a stale number.
void TFormPush::showExtendedWeight()
{
    const StockResult w = ExtendedWeight(optionalNumber(EFCFPDHandQty).value_or(0), source_.item.weight);
    EFCFPDExtWeight->setText(w ? QString::number(w.value) : QString());
}

void TFormPush::BtnMaxClick()
{
    EFInvQty->setText(QString::number(source_.remQty));
}

// Shows the refusal's message and returns focus to the field that needs correcting, if one is
// given.
void TFormPush::refuse(const Result& r, QWidget* focus)
{
    showError(r.message);
    if (focus)
        focus->setFocus();
}

void TFormPush::SBNextClick()
{
    if (!sourceRead_)
        return;
    // The inventory quantity is read with toLongLong, so blank or invalid text arrives as 0 and
    // NextPage decides whether to refuse it. A blank package quantity is passed as no value.
    const ResultOf<PushPage> page = NextPage(source_, EFInvQty->text().trimmed().toLongLong(),
                                             optionalNumber(EFCFPDHandQty).value_or(0), optionalNumber(EFCFPkgQty));
    if (!page) {
        refuse(page, EFInvQty);
        return;
    }
    // page_ keeps what NextPage answered; SBCFAddClick later sends it with the carrier values
    // replaced by the boxes as edited.
    page_ = page.value;
    const CarrierLineValues& v = page_.values;
    LblCFInvQty->setText(QString::number(page_.quantity));
    LblCFInvItemNo->setText(source_.item.number);
    LblCFInvNo->setText(QString::number(source_.receipt));
    // Quantities and weight that NextPage left unset are shown as blank boxes rather than 0.
    EFCFPkgQty->setText(v.pkgQty ? QString::number(*v.pkgQty) : QString());
    EFCFHandQty->setText(v.handQty ? QString::number(*v.handQty) : QString());
    LUCFHandType->setEditText(v.handType);
    LUCFPkgType->setEditText(v.pkgType);
    EFCFWeight->setValue(v.weight ? std::optional<Money>(Money::fromWhole(*v.weight)) : std::nullopt);
    CkCFHazmat->setChecked(v.hazmat);
    LUCFDesc->setEditText(v.desc);
    LUCFLTLNMFC->setEditText(v.nmfc);
    LUCFLTLClass->setEditText(v.ltlClass);
    MmoCFPDMultiLine->setPlainText(page_.moreDescriptions.join(u'\n'));
    LblCFPDMultiLine->setVisible(!page_.moreDescriptions.isEmpty());
    // The carrier tab is enabled before it is made current and the quantity tab is disabled after,
    // so exactly one page can be reached.
    PageControl1->setTabEnabled(1, true);
    PageControl1->setCurrentIndex(1);
    PageControl1->setTabEnabled(0, false);
    EFCFHandQty->setFocus();
}

// Mirrors the page switch in SBNextClick in the other direction; the carrier boxes keep their
// contents until the next Next refills them.
void TFormPush::SBBackClick()
{
    PageControl1->setTabEnabled(0, true);
    PageControl1->setCurrentIndex(0);
    PageControl1->setTabEnabled(1, false);
    EFInvQty->setFocus();
}

// Reads the carrier line back from the boxes: blank quantities and a blank weight stay unset, and
// combo texts are taken as typed even when they are not in the lists.
CarrierLineValues TFormPush::carrierValues() const
{
    CarrierLineValues v;
    v.handQty = optionalNumber(EFCFHandQty);
    v.handType = LUCFHandType->currentText();
    v.pkgQty = optionalNumber(EFCFPkgQty);
    v.pkgType = LUCFPkgType->currentText();
    if (const std::optional<Money> w = EFCFWeight->value())
        v.weight = w->raw() / Money::Scale;
    v.hazmat = CkCFHazmat->isChecked();
    v.desc = LUCFDesc->currentText();
    v.nmfc = LUCFLTLNMFC->currentText();
    v.ltlClass = LUCFLTLClass->currentText();
    return v;
}

// Returns false without a message when no receipt has been read or no quantity has been accepted
// by Next.
bool TFormPush::SBCFAddClick()
{
    if (!sourceRead_ || page_.quantity <= 0)
        return false;
    // The weight box's text is committed first, so carrierValues reads the value the user typed.
    EFCFWeight->commit();
    PushRequest request;
    request.item = source_.item.number;
    request.receipt = source_.receipt;
    request.bill = bill_;
    request.page = page_;
    // Edits made on the carrier page override the values NextPage proposed.
    request.page.values = carrierValues();
    request.defCoNo = source_.defCoNo;
    request.defCaNo = source_.defCaNo;
    request.defOrNo = source_.defOrNo;
    DisplayMessage(QStringLiteral("Adding to BOL..."), true);
    // The push is dated today; the busy message is cleared whether it succeeds or fails.
    const ResultOf<QString> pushed = PushToBill(main_, rec_, request, QDate::currentDate());
    DisplayMessage(QString(), false);
    if (!pushed) {
        showError(pushed.message);
        return false;
    }
    // On success the bill's number is handed back through ScreenKey2, recorded as recent, and the
    // window closes as accepted.
    rec_.ScreenKey2 = pushed.value;
    AddRecentBOL(pushed.value, rec_);
    accept();
    return true;
}

} // namespace hv::inventory
