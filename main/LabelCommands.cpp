/*
 * Provides the pallet-label, bar-code file and pick-list commands for the bill's Print page.
 * LabelSkipSpinner is a pair of arrow buttons that steps a QSpinBox between 0 and
 * kMaxPalletLabelSkip. LabelPrintPanel mirrors the session's pallet-label style and saves each new
 * choice to the database. Pallet labels and the pick list build a LabelRunContext from the session
 * and the panel's own component, mail, pdf and report members, then copy the report zoom back
 * afterwards. running_ stops those two commands from starting while one of them is running.
 */
#include "LabelCommands.h"

#include "BillNotebook.h"
#include "PrinterChoice.h"
#include "StatusPanel.h"
#include "TFormLading.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace hv::mainprog {

// ---- The skip spinner -----------------------------------------------------------------------

LabelSkipSpinner::LabelSkipSpinner(QSpinBox* field, QWidget* parent) : QWidget(parent), field_(field)
{
    // Auto-repeat steps repeatedly while a button is held. NoFocus keeps the keyboard focus in the
    // number field.
    const auto arrow = [this](const char* name, Qt::ArrowType type) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(type);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        return b;
    };
    up_ = arrow("SpnPalletLabelSkipUp", Qt::UpArrow);
    down_ = arrow("SpnPalletLabelSkipDown", Qt::DownArrow);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(up_);
    l->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, &LabelSkipSpinner::stepUp);
    connect(down_, &QToolButton::clicked, this, &LabelSkipSpinner::stepDown);
}

// The step stops at kMaxPalletLabelSkip, the top of the field's range.
void LabelSkipSpinner::stepUp()
{
    if (field_->value() < kMaxPalletLabelSkip)
        field_->setValue(field_->value() + 1);
}

// The step stops at 0, so the count never goes negative.
void LabelSkipSpinner::stepDown()
{
    if (field_->value() > 0)
        field_->setValue(field_->value() - 1);
}

// ---- The panel ------------------------------------------------------------------------------

namespace {

// Makes a named push button with a caption and a hover hint.
QPushButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    ui::setHint(b, hint);
    return b;
}

} // namespace

LabelPrintPanel::LabelPrintPanel(TFormLading& form, QWidget* parent) : QWidget(parent), form_(form)
{
    setObjectName(QStringLiteral("LabelPrintPanel"));

    // Pallet labels: the stock, the cells to skip, the command.
    auto* labels = new QGroupBox(QStringLiteral("Pallet Labels"), this);
    labels->setObjectName(QStringLiteral("GBPalletLabels"));
    RGPalletLabelStyle = new QGroupBox(QStringLiteral("Pallet Label Print Style"), labels);
    RGPalletLabelStyle->setObjectName(QStringLiteral("RGPalletLabelStyle"));
    // Each radio button's id is its caption index, so checkedId() is the style index, or -1 when
    // nothing is checked.
    styleButtons_ = new QButtonGroup(RGPalletLabelStyle);
    auto* styleLayout = new QVBoxLayout(RGPalletLabelStyle);
    styleLayout->setContentsMargins(8, 4, 8, 6);
    const QStringList captions = PalletLabelStyleCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        auto* r = new QRadioButton(captions[i], RGPalletLabelStyle);
        r->setObjectName(QStringLiteral("RGPalletLabelStyle%1").arg(i));
        styleButtons_->addButton(r, i);
        styleLayout->addWidget(r);
    }
    // idClicked fires on clicks, not on setChecked, so showSettings checking a button does not
    // save the style back.
    connect(styleButtons_, &QButtonGroup::idClicked, this, &LabelPrintPanel::RGPalletLabelStyleClick);

    EFPalletLabelSkip = new QSpinBox(labels);
    EFPalletLabelSkip->setObjectName(QStringLiteral("EFPalletLabelSkip"));
    EFPalletLabelSkip->setRange(0, kMaxPalletLabelSkip);
    // The built-in arrows are hidden because SpnPalletLabelSkip supplies its own. The width fits
    // four digits plus 12 px.
    EFPalletLabelSkip->setButtonSymbols(QAbstractSpinBox::NoButtons);
    EFPalletLabelSkip->setAlignment(Qt::AlignRight);
    EFPalletLabelSkip->setFixedWidth(EFPalletLabelSkip->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    SpnPalletLabelSkip = new LabelSkipSpinner(EFPalletLabelSkip, labels);
    SpnPalletLabelSkip->setObjectName(QStringLiteral("SpnPalletLabelSkip"));
    auto* skipLabel = new QLabel(QStringLiteral("Labels to skip"), labels);
    skipLabel->setBuddy(EFPalletLabelSkip);
    auto* skipNote = new QLabel(QStringLiteral("For \"nn\" of \"nn\" style, you may indicate the number of blank labels to skip."),
                                labels);
    skipNote->setObjectName(QStringLiteral("LblPalletLabelSkip"));
    skipNote->setWordWrap(true);

    SBPalletLabel = commandButton(labels, "SBPalletLabel", QStringLiteral("Print Pallet Labels"),
                                  QStringLiteral("Print pallet labels for the current bill of lading"));

    auto* skipRow = new QHBoxLayout;
    skipRow->setSpacing(2);
    skipRow->addWidget(skipLabel);
    skipRow->addSpacing(6);
    skipRow->addWidget(EFPalletLabelSkip);
    skipRow->addWidget(SpnPalletLabelSkip);
    skipRow->addStretch(1);
    auto* lg = new QGridLayout(labels);
    lg->addWidget(RGPalletLabelStyle, 0, 0, 3, 1, Qt::AlignTop);
    lg->addLayout(skipRow, 0, 1);
    lg->addWidget(skipNote, 1, 1, Qt::AlignTop);
    lg->addWidget(SBPalletLabel, 2, 1, Qt::AlignLeft | Qt::AlignBottom);
    lg->setColumnStretch(1, 1);

    SBPrintBarCodeOnly = commandButton(this, "SBPrintBarCodeOnly", QStringLiteral("Create Bar Code BMP File Only"),
                                       QStringLiteral("Creates a bitmap file of the current bill of lading number"));
    SBPrintPickList = commandButton(this, "SBPrintPickList", QStringLiteral("Create Inventory Pick List"),
                                    QStringLiteral("Print BOL Inventory Pick list"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(labels);
    auto* others = new QHBoxLayout;
    others->addWidget(SBPrintBarCodeOnly);
    others->addWidget(SBPrintPickList);
    others->addStretch(1);
    layout->addLayout(others);
    layout->addStretch(1);

    connect(SBPalletLabel, &QPushButton::clicked, this, [this] { SBPalletLabelClick(); });
    connect(SBPrintBarCodeOnly, &QPushButton::clicked, this, [this] { SBPrintBarCodeOnlyClick(); });
    connect(SBPrintPickList, &QPushButton::clicked, this, [this] { SBPrintPickListClick(); });

    // The style starts out as whatever the session holds.
    showSettings();
}

LabelPrintPanel::~LabelPrintPanel() = default;

int LabelPrintPanel::labelStyle() const { return styleButtons_->checkedId(); }

int LabelPrintPanel::labelSkip() const { return EFPalletLabelSkip->value(); }

void LabelPrintPanel::setLabelSkip(int skip) { EFPalletLabelSkip->setValue(skip); }

// Maps the session's palletLabel text to a button index and checks that button. An exclusive group
// will not let its checked button be unchecked, so exclusivity is switched off just long enough to
// clear it.
void LabelPrintPanel::showSettings()
{
    // A stored index outside the group checks nothing (it prints one label, as the print reads it).
    const int index = PalletLabelStyleIndex(form_.session().palletLabel);
    if (QAbstractButton* b = styleButtons_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = styleButtons_->checkedButton()) {
        styleButtons_->setExclusive(false);
        checked->setChecked(false);
        styleButtons_->setExclusive(true);
    }
}

// The style is re-read on every show, so a change made to the session elsewhere appears here.
void LabelPrintPanel::showEvent(QShowEvent* event)
{
    showSettings();
    QWidget::showEvent(event);
}

// Stores the index as text in the session and saves it to the main database.
void LabelPrintPanel::RGPalletLabelStyleClick(int index)
{
    MainSession& s = form_.session();
    s.palletLabel = QString::number(index);
    SavePalletLabelStyle(s.main, index);
}

// Refreshes component_ from the session on every run: the zoom, and one printer for both print and
// preview. reports_ is rebuilt for the form. The returned context refers to the panel's members.
LabelRunContext LabelPrintPanel::context()
{
    MainSession& s = form_.session();
    component_.preview.zoomMode = s.rec.ReportZoom;
    component_.zoomLeft = s.rec.ReportZoom;   // kept when no preview opens
    component_.print.printerName = PrinterToUse(s.rec);
    component_.preview.printerName = component_.print.printerName;
    reports_ = report::WindowReportShow(&form_);
    LabelRunContext ctx{s.main, s.second, s.rec, component_, mail_, pdf_, reports_};
    ctx.action = action_;
    ctx.palletLabelOrder = s.palletLabelOrder;
    return ctx;
}

// Copies back the zoom the preview was left at, so the next run starts from it.
void LabelPrintPanel::afterRun()
{
    form_.session().rec.ReportZoom = component_.zoomLeft;
}

// Reads the bill's columns from its edit buffer, trimmed. The bill number comes from billNo
// untrimmed.
LabelBillValues LabelPrintPanel::billValues() const
{
    BillController& bills = form_.bills();
    const auto text = [&](const char* column) { return bills.value(QLatin1String(column)).toString().trimmed(); };
    LabelBillValues v;
    v.laNo = bills.billNo();
    v.orNo = text("LaOrNo");
    v.orSID = text("LaOrSID");
    v.coNo = text("LaCoNo");
    v.coCID = text("LaCoCID");
    v.caNo = text("LaCaNo");
    return v;
}

// Returns NoBill without an open bill and Failed while another run is going. The scope guard
// clears running_ on every return path.
LabelRunResult LabelPrintPanel::SBPalletLabelClick()
{
    if (!form_.bills().isOpen())
        return LabelRunResult::NoBill;
    if (running_)
        return LabelRunResult::Failed;
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    // The field being edited hands its value to the bill; the bill is not saved.
    if (BillNotebook* nb = form_.notebook())
        nb->commitPendingEdit();
    // The values are read after the edit is committed, so the field being typed in is included.
    const LabelBillValues values = billValues();
    // The cursor is busy from the start. It ends at the workDone hook or when this function
    // returns.
    std::optional<ui::BusyCursor> busy(std::in_place);
    LabelRunHooks hooks;
    hooks.workDone = [&] { busy.reset(); };
    LabelRunContext ctx = context();
    const LabelRunResult r = PrintPalletLabels(ctx, values, labelStyle(), labelSkip(), hooks);
    afterRun();
    return r;
}

// Needs only an open bill. There is no save and no running_ check.
BarcodeFileResult LabelPrintPanel::SBPrintBarCodeOnlyClick()
{
    if (!form_.bills().isOpen())
        return BarcodeFileResult::NoBill;
    MainSession& s = form_.session();
    return CreateBarcodeFile(s.main, form_.bills().billNo(), s.rec.ProgramFolder);
}

// Saves the bill through the form's post button before the run, and a false result stops it. The
// busy cursor starts only after that save. The guards on the bill and on running_ match the
// pallet-label command.
LabelRunResult LabelPrintPanel::SBPrintPickListClick()
{
    if (!form_.bills().isOpen())
        return LabelRunResult::NoBill;
    if (running_)
        return LabelRunResult::Failed;
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });

    // The meter: the window's MtrProgress when it has one, else the status panel.
    QPointer<QProgressBar> meter = form_.findChild<QProgressBar*>(QStringLiteral("MtrProgress"));
    std::optional<ui::BusyCursor> busy;
    int shown = -1;
    PickListHooks hooks;
    hooks.saveBill = [&] {
        if (!form_.BtnBillPostClick())
            return false;
        busy.emplace();
        return true;
    };
    // Skips a repeated percentage and repaints without taking user input.
    hooks.progress = [&](int percent) {
        if (percent == shown)
            return;
        shown = percent;
        if (meter) {
            meter->setValue(percent);
            meter->show();
        } else if (form_.statusPanel()) {
            form_.statusPanel()->displayMessage(QStringLiteral("Creating the inventory pick list ... %1%").arg(percent), true);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.workDone = [&] {
        if (meter)
            meter->hide();
        else if (shown >= 0 && form_.statusPanel())
            form_.statusPanel()->displayMessage(QString(), false);
        shown = -1;
        busy.reset();
    };
    LabelRunContext ctx = context();
    const LabelRunResult r = RunPickList(ctx, form_.bills().billNo(), hooks);
    // Called again after the run, so the meter is off however RunPickList ends. A second call
    // finds shown reset, so it leaves the status panel untouched.
    hooks.workDone();
    afterRun();
    return r;
}

} // namespace hv::mainprog
