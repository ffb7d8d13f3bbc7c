/*
 * Defines a modal picker over predefined carrier information records: a sortable grid with
 * incremental search, a handling-unit count times the stored weight giving an extended weight, and
 * an optional pull from inventory receipts. One window is shared through theWindow: ensure returns
 * it or makes one, and the destructor clears it. The first show runs FormActivate. Each
 * ShowCFPDGetForm re-reads the list in the last sort order, runs the dialog, and returns the
 * PickUse that SBCFPDAddClick built, or nothing when the dialog is cancelled. CarrierPick does the
 * reads, the weight product and the checks, and the form shows their results and messages.
 */
#include "TFormCFPDGet.h"

#include "DataGrid.h"
#include "IncrementalSearch.h"
#include "LinePages.h"
#include "LookupCombo.h"
#include "MainSession.h"
#include "Messages.h"
#include "RowsModel.h"
#include "StatusPanel.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

namespace {

// A QPointer turns null when its dialog is destroyed, so instance() cannot hand out a deleted
// window.
QPointer<TFormCFPDGet> theWindow;

ui::GridColumn column(const QString& key, const QString& title, int width, ui::ColumnKind kind = ui::ColumnKind::Text)
{
    ui::GridColumn c;
    c.key = key;
    c.title = title;
    c.widthChars = width;
    c.kind = kind;
    return c;
}

// The weights are shown, not typed, and NoFocus makes tabbing pass over them.
QLineEdit* readOnlyNumber(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    e->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
    lines::fitChars(e, 12);
    return e;
}

// A caption over its field.
QLabel* small(QWidget* parent, const QString& text, QWidget* field)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    l->setBuddy(field);
    return l;
}

// The receipt chooser: a search dialog over the offered receipts (a search box on the receipt
// number, their order); OK, Enter or a double click chooses.
std::optional<qint64> runReceiptChooser(const db::Rows& receipts, QWidget* parent)
{
    // Returns the InvNo of the current row when the chooser is accepted; it returns nothing on
    // cancel or when no row is current, as with an empty list.
    ui::RowsModel list;
    list.setColumns({column(QStringLiteral("InvItemNo"), QStringLiteral("Item No."), 20),
                     column(QStringLiteral("InvRemQty"), QStringLiteral("Rem. Qty."), 8, ui::ColumnKind::Integer),
                     column(QStringLiteral("InvDateRecd"), QStringLiteral("Date Rec'd"), 12, ui::ColumnKind::Date),
                     column(QStringLiteral("InvLocNo"), QStringLiteral("Location"), 20),
                     column(QStringLiteral("InvSuppNo"), QStringLiteral("Supplier"), 10),
                     column(QStringLiteral("InvNo"), QStringLiteral("Inven. No."), 10, ui::ColumnKind::Integer)});   // wide enough for its highlighted title
    list.setRows(receipts);
    ui::LookupDialog d(&list, QStringLiteral("InvNo"), QStringLiteral("InvNo"), {}, parent);
    d.setObjectName(QStringLiteral("SDInventory"));
    d.setWindowTitle(QStringLiteral("Select One Inventory Record From Which To Pull"));
    d.grid()->setObjectName(QStringLiteral("SDInventoryGrid"));
    d.locateKey({});
    if (d.exec() != QDialog::Accepted || d.grid()->currentRow() < 0)
        return std::nullopt;
    return d.grid()->currentValue(QStringLiteral("InvNo")).toLongLong();
}

} // namespace

TFormCFPDGet::TFormCFPDGet(MainSession& session, QWidget* parent)
    : QDialog(parent), s_(session)
{
    setObjectName(QStringLiteral("TFormCFPDGet"));
    setWindowTitle(QStringLiteral("Get Predefined Carrier Information"));
    setModal(true);
    // The first dialog created claims the shared pointer, and a later one leaves it as it is.
    if (!theWindow)
        theWindow = this;

    auto* searchLabel = new QLabel(QStringLiteral("Search"), this);
    IncSchCarInfoPD = new ui::IncrementalSearch(this);
    IncSchCarInfoPD->setObjectName(QStringLiteral("IncSchCarInfoPD"));
    searchLabel->setBuddy(IncSchCarInfoPD);
    lines::fitChars(IncSchCarInfoPD, 30);

    DBGCarInfoPD = new ui::DataGrid(this);
    DBGCarInfoPD->setObjectName(QStringLiteral("DBGCarInfoPD"));
    QList<ui::GridColumn> cols{column(QStringLiteral("CFPDNo"), QStringLiteral("Number"), 22),
                               column(QStringLiteral("CFPDDesc"), QStringLiteral("Commodity Description"), 43)};
    for (int i = 2; i <= 6; ++i)
        cols << column(QStringLiteral("CFPDDesc%1").arg(i), QStringLiteral("Description Line %1").arg(i), 43);
    DBGCarInfoPD->setColumns(cols);
    DBGCarInfoPD->setKeyColumn(QStringLiteral("CFPDNo"));
    DBGCarInfoPD->setTitleColors(QColor(0, 0, 160), Qt::white);
    DBGCarInfoPD->setSortTitleColors(QColor(0, 255, 255), Qt::black);
    IncSchCarInfoPD->setGrid(DBGCarInfoPD);

    // Accepts 0 to 99999, at most five characters.
    EFCFPDHandQty = lines::numberField(this, "EFCFPDHandQty", 0, 99999, 8);
    EFCFPDHandQty->setMaxLength(5);
    EFCFPDHandQty->setMaximumWidth(QWIDGETSIZE_MAX);   // as wide as its caption
    EFCFPDWeight = readOnlyNumber(this, "EFCFPDWeight");
    EFCFPDExtWeight = readOnlyNumber(this, "EFCFPDExtWeight");
    SBCFPDAdd = new QToolButton(this);
    SBCFPDAdd->setObjectName(QStringLiteral("SBCFPDAdd"));
    SBCFPDAdd->setText(QStringLiteral("+"));
    SBCFPDAdd->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    SBCFPDAdd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SBCFPDAdd->setMinimumHeight(30);
    ui::setHint(SBCFPDAdd, QStringLiteral("Use this record & extended weight"));

    LblInvQty = new QLabel(QStringLiteral("Inventory Quantity"), this);
    LblInvQty->setObjectName(QStringLiteral("LblInvQty"));
    EFInvQty = lines::numberField(this, "EFInvQty", -9999999, 9999999, 10);
    LblInvQty->setBuddy(EFInvQty);
    SBInvenPull = new QPushButton(QStringLiteral("Pull From Inventory"), this);
    SBInvenPull->setObjectName(QStringLiteral("SBInvenPull"));
    SBInvenPull->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui::setHint(SBInvenPull, QStringLiteral("Pull items from inventory"));
    LblInvNo = new QLabel(this);
    LblInvNo->setObjectName(QStringLiteral("LblInvNo"));
    LblInvNo->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f3f8f;"));
    LblInvNo->setMinimumWidth(60);
    BitBtn1 = lines::cancelButton(this);

    auto* top = new QHBoxLayout;
    top->addWidget(searchLabel);
    top->addWidget(IncSchCarInfoPD);
    top->addStretch(1);

    auto* weights = new QGridLayout;
    weights->setHorizontalSpacing(8);
    weights->addWidget(small(this, QStringLiteral("Handling Unit Quantity"), EFCFPDHandQty), 0, 0);
    weights->addWidget(small(this, QStringLiteral("Weight"), EFCFPDWeight), 0, 2);
    weights->addWidget(small(this, QStringLiteral("Extended Weight"), EFCFPDExtWeight), 0, 4);
    weights->addWidget(EFCFPDHandQty, 1, 0);
    weights->addWidget(new QLabel(QStringLiteral("x"), this), 1, 1);
    weights->addWidget(EFCFPDWeight, 1, 2);
    weights->addWidget(new QLabel(QStringLiteral("="), this), 1, 3);
    weights->addWidget(EFCFPDExtWeight, 1, 4);
    weights->addWidget(SBCFPDAdd, 1, 5);
    weights->setColumnStretch(6, 1);

    auto* inventory = new QHBoxLayout;
    inventory->addWidget(LblInvQty);
    inventory->addWidget(EFInvQty);
    inventory->addWidget(SBInvenPull);
    inventory->addWidget(LblInvNo);
    inventory->addStretch(1);
    inventory->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGCarInfoPD, 1);
    layout->addLayout(weights);
    layout->addLayout(inventory);
    resize(1000, 560);

    // Title clicks pass the grid as sender, which counts as inside the form, so focus goes back to
    // the search box afterwards.
    connect(DBGCarInfoPD, &ui::DataGrid::titleClicked, this,
            [this](const QString& key) { DBGCarInfoPDTitleButtonClick(DBGCarInfoPD, key); });
    connect(DBGCarInfoPD, &ui::DataGrid::currentRowChanged, this, &TFormCFPDGet::DBGCarInfoPDRowChanged);
    // Enter or a double click on a row uses it just as the add button does.
    connect(DBGCarInfoPD, &ui::DataGrid::rowActivated, this, &TFormCFPDGet::SBCFPDAddClick);
    connect(IncSchCarInfoPD, &ui::IncrementalSearch::searched, this, &TFormCFPDGet::IncSchCarInfoPDAfterSearch);
    connect(EFCFPDHandQty, &QLineEdit::textChanged, this, &TFormCFPDGet::EFCFPDHandQtyChange);
    // The inventory quantity also triggers the recalculation, although the product shown depends
    // only on the handling units and the weight.
    connect(EFInvQty, &QLineEdit::textChanged, this, &TFormCFPDGet::EFCFPDHandQtyChange);
    connect(SBCFPDAdd, &QToolButton::clicked, this, &TFormCFPDGet::SBCFPDAddClick);
    connect(SBInvenPull, &QPushButton::clicked, this, &TFormCFPDGet::SBInvenPullClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TFormCFPDGet::~TFormCFPDGet()
{
    // Clears the shared pointer only when it holds this dialog.
    if (theWindow == this)
        theWindow = nullptr;
}

TFormCFPDGet* TFormCFPDGet::instance()
{
    return theWindow;
}

TFormCFPDGet* TFormCFPDGet::ensure(MainSession& session, QWidget* near)
{
    if (theWindow)
        return theWindow;
    // The new dialog is parented to the top-level window of near, or has no parent when near is
    // null; it is not freed on close, so later calls reuse it.
    return new TFormCFPDGet(session, near ? near->window() : nullptr);
}

void TFormCFPDGet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show resets the form; later shows keep the search, the sort and the current
    // record.
    if (firstActivation_)
        FormActivate();
}

void TFormCFPDGet::FormActivate()
{
    IncSchCarInfoPD->clear();
    // While firstActivation_ is still true, the title-click routine neither calls the row change
    // nor moves focus, so the row change is called right after to fill the weight fields.
    DBGCarInfoPDTitleButtonClick(this, QStringLiteral("CFPDNo"));
    DBGCarInfoPDRowChanged();
    IncSchCarInfoPD->setFocus();
    EFInvQty->show();
    LblInvQty->show();
    SBInvenPull->show();
    setReceipt(std::nullopt);
    firstActivation_ = false;
}

std::optional<PickUse> TFormCFPDGet::ShowCFPDGetForm()
{
    // Cleared first, so a cancel or a use without a record returns nothing.
    lastUse_.reset();
    // Later uses start where the last one ended, on the records as they are now.
    if (!firstActivation_)
        DBGCarInfoPDTitleButtonClick(this, sortField_);
    // A set run function takes the place of exec.
    const int result = run ? run(*this) : exec();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return lastUse_;
}

void TFormCFPDGet::DBGCarInfoPDTitleButtonClick(QObject* sender, const QString& field)
{
    ui::BusyCursor busy;
    // The requested field passes through checkedSortField before it becomes the sort and search
    // column.
    sortField_ = CarrierPick::checkedSortField(field);
    // sorting_ blocks DBGCarInfoPDRowChanged while setRows and locateKey move the current row, so
    // currentNo_ keeps the record the user was on.
    sorting_ = true;
    // When the list read returns no value, the previous rows stay in the grid.
    if (auto rows = CarrierPick(s_.main).list(sortField_)) {
        rows_ = *rows;
        DBGCarInfoPD->setRows(rows_);
    }
    DBGCarInfoPD->setSortColumn(sortField_);
    if (!currentNo_.isEmpty())
        DBGCarInfoPD->locateKey(currentNo_);
    else if (!rows_.empty())
        DBGCarInfoPD->goFirst();
    sorting_ = false;
    IncSchCarInfoPD->clear();
    IncSchCarInfoPD->setSearchColumn(sortField_);
    // A record that is gone leaves the list on another one; one that stayed shows its weight as
    // it is stored now.
    const QString now = DBGCarInfoPD->currentValue(QStringLiteral("CFPDNo")).toString();
    // Compared without case. A different record loads its own weight and handling units through
    // the row change, except on first activation; the same record refreshes only its weight and
    // keeps the handling units the user typed.
    if (now.compare(currentNo_, Qt::CaseInsensitive) != 0) {
        if (!firstActivation_)
            DBGCarInfoPDRowChanged();
    } else if (const auto rec = currentRecord()) {
        EFCFPDWeight->setText(QString::number(rec->weight));
        EFCFPDHandQtyChange();
    }
    // Any sender other than the grid or the form leaves focus where it is.
    const bool fromOutside = sender != DBGCarInfoPD && sender != this;
    if (!firstActivation_ && !fromOutside)
        IncSchCarInfoPD->setFocus();
}

std::optional<PickRecord> TFormCFPDGet::currentRecord() const
{
    const int row = DBGCarInfoPD->currentRow();
    // A row of -1 means the grid has no current row, for example when the list is empty.
    if (row < 0 || row >= rows_.size())
        return std::nullopt;
    return CarrierPick::recordOf(rows_[row]);
}

void TFormCFPDGet::DBGCarInfoPDRowChanged()
{
    if (sorting_)
        return;
    const std::optional<PickRecord> rec = currentRecord();
    // A chosen receipt stays until a use hands it over, also while the user moves in the list.
    currentNo_ = rec ? rec->number : QString();
    if (rec) {
        EFCFPDWeight->setText(QString::number(rec->weight));
        EFCFPDHandQty->setText(QString::number(rec->handQty));
        EFCFPDHandQtyChange();
    }
    if (isVisible())
        IncSchCarInfoPD->setFocus();
}

void TFormCFPDGet::IncSchCarInfoPDAfterSearch()
{
    IncSchCarInfoPD->setFocus();
    IncSchCarInfoPD->end(false);
}

qint64 TFormCFPDGet::handlingUnits() const
{
    // Counts as 0 when optionalNumber gives no value, for example for an empty field.
    return lines::optionalNumber(EFCFPDHandQty).value_or(0);
}

qint64 TFormCFPDGet::inventoryQuantity() const
{
    return lines::optionalNumber(EFInvQty).value_or(0);
}

void TFormCFPDGet::EFCFPDHandQtyChange()
{
    // For example, 4 units at a weight of 250 show 1000.
    const StockResult w = CarrierPick::extendedWeight(handlingUnits(), EFCFPDWeight->text().toInt());
    // A product too large for a weight shows nothing; using the record then says why.
    EFCFPDExtWeight->setText(w ? QString::number(w.value) : QString());
}

void TFormCFPDGet::setReceipt(std::optional<qint64> receipt)
{
    receipt_ = receipt;
    // The chosen receipt number appears beside the pull button, and nothing appears when none is
    // chosen.
    LblInvNo->setText(receipt ? QString::number(*receipt) : QString());
}

std::optional<qint64> TFormCFPDGet::chooseFrom(const db::Rows& receipts)
{
    // A set chooseReceipt takes the place of the chooser dialog.
    if (chooseReceipt)
        return chooseReceipt(receipts);
    return runReceiptChooser(receipts, this);
}

void TFormCFPDGet::SBInvenPullClick()
{
    const std::optional<PickRecord> rec = currentRecord();
    if (!rec)
        return;
    // On failure the message is shown and, when asked, focus moves to the inventory quantity; a
    // cancelled chooser keeps the previous receipt.
    const CarrierPick::Receipts offered = CarrierPick(s_.main).receiptsFor(rec->number, inventoryQuantity());
    if (!offered.ok) {
        showError(offered.message);
        if (offered.focusQuantity)
            EFInvQty->setFocus();
        return;
    }
    if (const std::optional<qint64> chosen = chooseFrom(offered.rows))
        setReceipt(chosen);
}

void TFormCFPDGet::SBCFPDAddClick()
{
    const std::optional<PickRecord> rec = currentRecord();
    // With no current record the dialog is still accepted, so ShowCFPDGetForm returns nothing.
    if (!rec) {
        lastUse_.reset();
        accept();
        return;
    }
    // CarrierPick checks the record, the handling units, the inventory quantity and the chosen
    // receipt; a failed use keeps the dialog open.
    PickUse use = CarrierPick(s_.main).use(*rec, handlingUnits(), inventoryQuantity(), receipt_);
    if (!use.ok) {
        showError(use.message);
        if (use.focusQuantity)
            EFInvQty->setFocus();
        return;
    }
    // After a pull, the quantity returns to 0 and the receipt is dropped, so the next use of the
    // shared window does not pull again.
    if (use.pull) {
        EFInvQty->setText(QStringLiteral("0"));
        setReceipt(std::nullopt);
    }
    lastUse_ = use;
    accept();
}

} // namespace hv::mainprog
