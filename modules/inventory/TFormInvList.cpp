/*
 * The inventory list window: three linked grids showing the items, the receipts of the current
 * item, and the bills that use the current receipt. Reading a level rereads every level under it,
 * and remembered keys put the cursor back on the same rows; while a level is being read, its
 * reading flag makes the row-change handlers ignore the moves this causes. Commands hand the
 * current item, receipt and bill to inner screens through the fields of rec_, run them by entry
 * name, and then reread the levels. The receipt pop-up menu also holds up to ten recent bills,
 * which GetLastBOLs refills.
 */
#include "TFormInvList.h"

#include "DataGrid.h"
#include "FileBytes.h"
#include "InvBOLList.h"
#include "InventoryScreens.h"
#include "LookupCombo.h"
#include "Messages.h"
#include "ModuleRunner.h"
#include "RunReportForm.h"
#include "StatusPanel.h"
#include "StockMovements.h"
#include "UserLines.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace hv::inventory {

namespace {

using ui::ColumnKind;
using ui::GridColumn;

// Bill dates at or before this day are "no date" (a usage row whose bill is gone has none).
const QDateTime kZeroDate(QDate(1899, 12, 30), QTime(0, 0));

// Builds one grid column. A non-empty group puts the column under a shared title, as Location and
// Supplier are in the receipt grid.
GridColumn column(const char* key, const QString& title, int width, ColumnKind kind = ColumnKind::Text, const QString& group = {})
{
    GridColumn c;
    c.key = QString::fromLatin1(key);
    c.title = title;
    c.widthChars = width;
    c.kind = kind;
    c.group = group;
    return c;
}

// The custom context-menu policy makes the grid send customContextMenuRequested, which the pop-up
// menus at the end of the constructor listen for.
ui::DataGrid* grid(QWidget* parent, const char* name, const QString& hint, const QList<GridColumn>& columns, const QString& key)
{
    auto* g = new ui::DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setColumns(columns);
    g->setKeyColumn(key);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::setHint(g, hint);
    return g;
}

} // namespace

TFormInvList::TFormInvList(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern Inventory"), 280, 0, parent), main_(main), second_(second), rec_(rec), levels_(main)
{
    setObjectName(QStringLiteral("TFormInvList"));
    // The window owns its report display; reports_ points at it and goes into the context of the
    // bill-list print.
    windowReports_ = std::make_unique<report::WindowReportShow>(this);
    reports_ = windowReports_.get();

    SBCarInfoPD = toolCommand("SBCarInfoPD", QStringLiteral("Items"),
                              QStringLiteral("Predefined Carrier Information Data (used to define inventory items)"), QStyle::SP_FileDialogDetailedView);
    SBNew = toolCommand("SBNew", QStringLiteral("Receive"), QStringLiteral("Add (Receive) New Inventory"), QStyle::SP_FileIcon);
    SBPurge = toolCommand("SBPurge", QStringLiteral("Purge"), QStringLiteral("Purge old inventory records"), QStyle::SP_TrashIcon);
    SBRecalc = toolCommand("SBRecalc", QStringLiteral("Recalc"), QStringLiteral("Recalculate Remaining Quantities"), QStyle::SP_BrowserReload);
    // Each command was inserted before help, so the bar reads the four commands, this separator,
    // then help.
    if (QToolBar* bar = toolBar())
        bar->insertSeparator(helpCommand());
    connect(SBCarInfoPD, &QAction::triggered, this, &TFormInvList::SBCarInfoPDClick);
    connect(SBNew, &QAction::triggered, this, [this] { SBNewClick(false); });
    connect(SBPurge, &QAction::triggered, this, &TFormInvList::SBPurgeClick);
    connect(SBRecalc, &QAction::triggered, this, &TFormInvList::SBRecalcClick);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(4, 4, 4, 4);
    Splitter1 = new QSplitter(Qt::Vertical, body());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    layout->addWidget(Splitter1);

    DBGADOQyCarInfoPD = grid(Splitter1, "DBGADOQyCarInfoPD", QStringLiteral("Inventory List"),
                             {column("CFPDDesc2", QString(), 2), column("CFPDNo", QStringLiteral("Item Number"), 20),
                              column("CFPDDesc", QStringLiteral("Description"), 40),
                              column("CFPDInvRemQty", QStringLiteral("Rem. Qty"), 10, ColumnKind::Integer)},
                             QStringLiteral("CFPDNo"));
    DBGADOQyCarInfoPD->setTitleColors(Qt::blue, Qt::white);

    DBGADOQyInven = grid(Splitter1, "DBGADOQyInven", QStringLiteral("Inventory Detail"),
                         {column("InvLaNo", QStringLiteral("BOLs"), 4), column("InvRemQty", QStringLiteral("Rem. Qty."), 7, ColumnKind::Integer),
                          column("InvOrigQty", QStringLiteral("Orig. Qty."), 7, ColumnKind::Integer),
                          column("InvDateRecd", QStringLiteral("Date Received"), 13, ColumnKind::Date),
                          column("InvLocNo", QStringLiteral("Code"), 10, ColumnKind::Text, QStringLiteral("Location")),
                          column("InvLDesc", QStringLiteral("Description"), 30, ColumnKind::Text, QStringLiteral("Location")),
                          column("InvSuppNo", QStringLiteral("Code"), 10, ColumnKind::Text, QStringLiteral("Supplier")),
                          column("InvSName", QStringLiteral("Name"), 27, ColumnKind::Text, QStringLiteral("Supplier")),
                          column("InvNo", QStringLiteral("Inven. No."), 5, ColumnKind::Integer)},
                         QStringLiteral("InvNo"));
    DBGADOQyInven->setTitleLines(2);
    DBGADOQyInven->setTitleColors(QColor(240, 202, 166), Qt::black);

    DBGADOQyInvenBOL = grid(Splitter1, "DBGADOQyInvenBOL", QStringLiteral("Bills using this inventory"),
                            {column("InvLaNo", QStringLiteral("BOL Number"), 21), column("LaDate", QStringLiteral("Date"), 12, ColumnKind::Date),
                             column("InvBOLQty", QStringLiteral("Qty"), 8, ColumnKind::Integer),
                             column("CoName", QStringLiteral("Consignee"), 30), column("CaName", QStringLiteral("Carrier"), 30),
                             column("LaShipped", QStringLiteral("Shipped?"), 7, ColumnKind::Flag)},
                            QStringLiteral("InvLaNo"));
    DBGADOQyInvenBOL->setTitleColors(Qt::darkGreen, Qt::white);
    // A shipped bill on silver; a usage row whose bill has no date (it no longer exists) in red.
    DBGADOQyInvenBOL->setRowColors([](const ui::RowsModel& m, int row) {
        ui::RowColors c;
        const int dateColumn = m.columnOf(u"LaDate");
        const QVariant date = m.data(m.index(row, dateColumn), Qt::EditRole);
        // A plain date becomes midnight, so both date and date-time columns compare with
        // kZeroDate.
        const QDateTime when = date.typeId() == QMetaType::QDate ? QDateTime(date.toDate(), QTime(0, 0)) : date.toDateTime();
        if (when.isValid() && when > kZeroDate) {
            if (m.data(m.index(row, m.columnOf(u"LaShipped")), Qt::EditRole).toBool())
                c.background = QColor(192, 192, 192);
        } else {
            c.text = Qt::red;
        }
        return c;
    });
    // The item grid gets three parts of the height, and the receipt and bill grids two each.
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
    Splitter1->setStretchFactor(2, 2);

    connect(DBGADOQyCarInfoPD, &ui::DataGrid::currentRowChanged, this, &TFormInvList::itemRowChanged);
    connect(DBGADOQyInven, &ui::DataGrid::currentRowChanged, this, &TFormInvList::receiptRowChanged);
    connect(DBGADOQyInvenBOL, &ui::DataGrid::currentRowChanged, this, &TFormInvList::billRowChanged);
    // The expand buttons: a row opened moves on to the level under it.
    connect(DBGADOQyCarInfoPD, &ui::DataGrid::rowActivated, this, [this] { DBGADOQyInven->setFocus(); });
    connect(DBGADOQyInven, &ui::DataGrid::rowActivated, this, [this] { DBGADOQyInvenBOL->setFocus(); });
    // Clicking a title sorts by that column and rereads from this level down.
    connect(DBGADOQyCarInfoPD, &ui::DataGrid::titleClicked, this, [this](const QString& key) {
        itemSort_ = ItemSort(key);
        readItems();
    });
    connect(DBGADOQyInven, &ui::DataGrid::titleClicked, this, [this](const QString& key) {
        receiptSort_ = ReceiptSort(key);
        readReceipts();
    });
    // A group title (Location or Supplier) sorts the receipts by the group's name.
    connect(DBGADOQyInven, &ui::DataGrid::groupTitleClicked, this, [this](const QString& group) {
        receiptSort_ = ReceiptSort(group);
        readReceipts();
    });
    connect(DBGADOQyInvenBOL, &ui::DataGrid::titleClicked, this, [this](const QString& key) {
        billSort_ = BillSort(key);
        readBills();
    });

    // The pop-up menus. The receipt menu's captions carry no accelerators.
    PopupItems = new QMenu(this);
    PopupItems->setObjectName(QStringLiteral("PopupItems"));
    QAction* addItem = menuItem(PopupItems, "AddReceiveNewInventory1", QStringLiteral("Add (Receive) New Inventory"), QStringLiteral("Add inventory"));
    connect(addItem, &QAction::triggered, this, [this] { SBNewClick(false); });
    QAction* printItem = menuItem(PopupItems, "PrintListofBOLs1", QStringLiteral("Print List of BOLs"),
                                  QStringLiteral("Prints a list of bills for the entire item"));
    connect(printItem, &QAction::triggered, this, [this] { PUInvBOLPrintClick(false); });

    PopupInven = new QMenu(this);
    PopupInven->setObjectName(QStringLiteral("PopupInven"));
    QAction* addReceipt = menuItem(PopupInven, "AddReceiveNewInventory2", QStringLiteral("Add (Receive) New Inventory"),
                                   QStringLiteral("Add new inventory to this item"));
    connect(addReceipt, &QAction::triggered, this, [this] { SBNewClick(false); });
    QAction* edit = menuItem(PopupInven, "EditInventoryRecord1", QStringLiteral("Edit Inventory Record"),
                             QStringLiteral("Edit the existing inventory record"));
    connect(edit, &QAction::triggered, this, [this] { SBNewClick(true); });
    PopupInven->addSeparator();
    QAction* newBill = menuItem(PopupInven, "CreateNewBOLandAddFromInventory1", QStringLiteral("Create New BOL and Add From Inventory"),
                                QStringLiteral("Push inventory to new BOL"));
    connect(newBill, &QAction::triggered, this, [this] { CreateNewBOLandAddFromInventory1Click(PushWay::NewBill); });
    QAction* nonShipped = menuItem(PopupInven, "ViewNonShippedBOLsandAddFromInventory1", QStringLiteral("View Non-Shipped BOLs and Add From Inventory"),
                                   QStringLiteral("Push inventory onto BOL(s) that have not yet shipped"));
    connect(nonShipped, &QAction::triggered, this, [this] { CreateNewBOLandAddFromInventory1Click(PushWay::NonShipped); });
    PUInvLastBOLsSep = PopupInven->addSeparator();
    PUInvLastBOLsSep->setObjectName(QStringLiteral("PUInvLastBOLsSep"));
    // Ten hidden slots for recent bills; GetLastBOLs shows, captions and fills the ones it has
    // entries for.
    for (int i = 0; i < 10; ++i) {
        QAction* a = menuItem(PopupInven, "", QString(), QStringLiteral("Push inventory onto this BOL"));
        // Named PUInvLastBOL01 to PUInvLastBOL10.
        a->setObjectName(QStringLiteral("PUInvLastBOL%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        a->setVisible(false);
        // The bill travels in the action's data, never read back from the caption.
        connect(a, &QAction::triggered, this, [this, a] { CreateNewBOLandAddFromInventory1Click(PushWay::Recent, a->data().toString()); });
        PUInvLastBOL[i] = a;
    }
    PUInvLastBOLsSep->setVisible(false);

    PopupInvenBOL = new QMenu(this);
    PopupInvenBOL->setObjectName(QStringLiteral("PopupInvenBOL"));
    QAction* printBills = menuItem(PopupInvenBOL, "PUInvBOLPrint", QStringLiteral("Print List of BOLs"),
                                   QStringLiteral("Print a list of BOLs for this inventory record only"));
    connect(printBills, &QAction::triggered, this, [this] { PUInvBOLPrintClick(true); });

    // A right-click first makes the row under the pointer current, so the command acts on that
    // row; on empty space the current row stays as it was.
    const auto popup = [](ui::DataGrid* g, QMenu* m) {
        connect(g, &QWidget::customContextMenuRequested, m, [g, m](const QPoint& at) {
            const QModelIndex index = g->indexAt(at);
            if (index.isValid())
                g->setCurrentRow(index.row());
            m->popup(g->viewport()->mapToGlobal(at));
        });
    };
    popup(DBGADOQyCarInfoPD, PopupItems);
    popup(DBGADOQyInven, PopupInven);
    popup(DBGADOQyInvenBOL, PopupInvenBOL);
}

TFormInvList::~TFormInvList() = default;

// The icon number is taken as a QStyle standard pixmap. Each action goes in before help so that
// help stays last. Without a tool bar the action is still made and returned, just not shown.
QAction* TFormInvList::toolCommand(const char* name, const QString& caption, const QString& hint, int icon)
{
    auto* a = new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (QToolBar* bar = toolBar()) {
        bar->insertAction(helpCommand(), a);
        if (QWidget* w = bar->widgetForAction(a)) {
            w->setObjectName(QString::fromLatin1(name) + QStringLiteral("Button"));
            w->setMinimumWidth(48);
        }
    }
    return a;
}

QAction* TFormInvList::menuItem(QMenu* menu, const char* name, const QString& caption, const QString& hint)
{
    auto* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

// Each activation puts the three sorts back to their key columns, rereads all levels, and refills
// the recent-bill slots.
void TFormInvList::FormActivate()
{
    itemSort_ = QStringLiteral("CFPDNo");
    receiptSort_ = QStringLiteral("InvNo");
    billSort_ = QStringLiteral("InvLaNo");
    readItems();
    GetLastBOLs();
}

// ---- the levels ---------------------------------------------------------------------------------

QString TFormInvList::currentItem() const
{
    // Empty when no item row is current; every lower level treats that as nothing to show.
    return DBGADOQyCarInfoPD->currentRow() < 0 ? QString() : DBGADOQyCarInfoPD->currentValue(QStringLiteral("CFPDNo")).toString();
}

std::optional<qint64> TFormInvList::currentReceipt() const
{
    if (DBGADOQyInven->currentRow() < 0)
        return std::nullopt;
    return DBGADOQyInven->currentValue(QStringLiteral("InvNo")).toLongLong();
}

void TFormInvList::readItems()
{
    // The flag makes itemRowChanged ignore the row moves that setRows and locateKey cause; this
    // method rereads the levels below itself.
    readingItems_ = true;
    const auto rows = levels_.items(itemSort_);
    if (rows)
        DBGADOQyCarInfoPD->setRows(*rows);
    else
        showError(levels_.lastError());
    DBGADOQyCarInfoPD->setSortColumn(itemSort_);
    // The remembered item is looked for first. Only if there is none, it is not found, no row is
    // current and rows exist does the cursor go to the first row.
    if ((rememberedItem_.isEmpty() || !DBGADOQyCarInfoPD->locateKey(rememberedItem_)) && DBGADOQyCarInfoPD->currentRow() < 0
        && DBGADOQyCarInfoPD->rowsModel()->rowCount() > 0)
        DBGADOQyCarInfoPD->goFirst();
    readingItems_ = false;
    // A newly read item starts its receipts and bills from their first rows; the item now current
    // becomes the one remembered.
    rememberedReceipt_.reset();
    rememberedBill_.clear();
    rememberedItem_ = currentItem();
    readReceipts();
}

void TFormInvList::readReceipts()
{
    readingReceipts_ = true;
    const QString item = currentItem();
    if (item.isEmpty()) {
        // With no item the grid is emptied, and so is it when the read fails, after the error is
        // shown.
        DBGADOQyInven->rowsModel()->clear();
    } else if (const auto rows = levels_.receipts(item, receiptSort_)) {
        DBGADOQyInven->setRows(*rows);
    } else {
        DBGADOQyInven->rowsModel()->clear();
        showError(levels_.lastError());
    }
    DBGADOQyInven->setSortColumn(receiptSort_);
    // Receipts are located by their number as text; when it is not found, the first row is taken.
    if ((!rememberedReceipt_ || !DBGADOQyInven->locateKey(QString::number(*rememberedReceipt_))) && DBGADOQyInven->rowsModel()->rowCount() > 0)
        DBGADOQyInven->goFirst();
    readingReceipts_ = false;
    // Forgetting the bill makes the bills of this receipt start at their first row.
    rememberedBill_.clear();
    rememberedReceipt_ = currentReceipt();
    readBills();
}

void TFormInvList::readBills()
{
    readingBills_ = true;
    const QString item = currentItem();
    const std::optional<qint64> receipt = currentReceipt();
    // Bills need both an item and a receipt; without either the grid is emptied.
    if (item.isEmpty() || !receipt) {
        DBGADOQyInvenBOL->rowsModel()->clear();
    } else if (const auto rows = levels_.bills(item, *receipt, billSort_)) {
        DBGADOQyInvenBOL->setRows(*rows);
    } else {
        DBGADOQyInvenBOL->rowsModel()->clear();
        showError(levels_.lastError());
    }
    DBGADOQyInvenBOL->setSortColumn(billSort_);
    if ((rememberedBill_.isEmpty() || !DBGADOQyInvenBOL->locateKey(rememberedBill_)) && DBGADOQyInvenBOL->rowsModel()->rowCount() > 0)
        DBGADOQyInvenBOL->goFirst();
    readingBills_ = false;
    // The bill now current is remembered, or an empty key when the grid has no current row.
    rememberedBill_ = DBGADOQyInvenBOL->currentRow() < 0 ? QString() : DBGADOQyInvenBOL->currentValue(QStringLiteral("InvLaNo")).toString();
}

void TFormInvList::itemRowChanged()
{
    // A move made by the user, not by a reread, selects a new item and starts its lower levels
    // afresh.
    if (readingItems_)
        return;
    rememberedItem_ = currentItem();
    rememberedReceipt_.reset();
    rememberedBill_.clear();
    readReceipts();
}

void TFormInvList::receiptRowChanged()
{
    // During an item reread, readItems calls readReceipts itself, so the move is ignored here too.
    if (readingReceipts_ || readingItems_)
        return;
    rememberedReceipt_ = currentReceipt();
    rememberedBill_.clear();
    readBills();
}

void TFormInvList::billRowChanged()
{
    // Only the remembered bill changes; nothing lies under this level.
    if (readingBills_ || readingReceipts_ || readingItems_)
        return;
    rememberedBill_ = DBGADOQyInvenBOL->currentRow() < 0 ? QString() : DBGADOQyInvenBOL->currentValue(QStringLiteral("InvLaNo")).toString();
}

// ---- commands -----------------------------------------------------------------------------------

void TFormInvList::SBNewClick(bool edit)
{
    // With no items there is nothing to receive. Only Yes opens the item maintenance; after it,
    // the count is checked again.
    if (DBGADOQyCarInfoPD->rowsModel()->rowCount() == 0) {
        const MsgAnswer a = messages().show(MsgKind::Error,
                                            QStringLiteral("There are no items defined. You must first define items using the Predefined "
                                                           "Carrier Information Data maintenance. Click YES to go there now."),
                                            MsgButtons::YesNoCancel, QString());
        if (a != MsgAnswer::Yes)
            return;
        SBCarInfoPDClick();
        // Still no item: there is nothing to receive.
        if (DBGADOQyCarInfoPD->rowsModel()->rowCount() == 0)
            return;
    }
    const QString item = currentItem();
    // The Add Inventory screen gets the item, its description cut to 30 characters, and the
    // receipt number when editing; otherwise the number is 0.
    rec_.ScreenKey1 = item;
    rec_.ScreenKey2 = DBGADOQyCarInfoPD->currentValue(QStringLiteral("CFPDDesc")).toString().left(30);
    const std::optional<qint64> receipt = currentReceipt();
    rec_.ScreenNumber = edit && receipt ? static_cast<long double>(*receipt) : 0;
    // False when the manifest has no such screen; then nothing is reread.
    if (!RunInventoryScreen(QStringLiteral("AddInventoryScreen"), main_, second_, rec_))
        return;
    // An edit rereads from the receipts down; a new receipt rereads from the items, which also
    // rereads receipts and bills.
    if (edit)
        readReceipts();
    else
        readItems();
}

void TFormInvList::SBCarInfoPDClick()
{
    // The maintenance screen starts on the current item. Whatever key it leaves in ScreenKey1
    // becomes the remembered item, so readItems selects it.
    rec_.ScreenKey1 = currentItem();
    modules::RunModule(modules::ModuleKind::Maintenance, QStringLiteral("PredefinedCarrierInfoScreen"), main_, second_, rec_);
    rememberedItem_ = rec_.ScreenKey1.str();
    readItems();
}

void TFormInvList::SBPurgeClick()
{
    // Nothing is reread when the purge screen is not in the manifest.
    if (!RunInventoryScreen(QStringLiteral("PurgeInventoryScreen"), main_, second_, rec_))
        return;
    readItems();
}

void TFormInvList::SBRecalcClick()
{
    // Without items there is nothing to recalculate, and no question is asked.
    if (DBGADOQyCarInfoPD->rowsModel()->rowCount() == 0)
        return;
    const MsgAnswer a = messages().show(MsgKind::Warning,
                                        QStringLiteral("This will recalculate overall remaining quantities, based on inventory received "
                                                       "records. Do this only if you think the item-level remaining quantities are "
                                                       "incorrect. Proceed with recalculation?"),
                                        MsgButtons::YesNoCancel, QString());
    if (a != MsgAnswer::Yes)
        return;
    DisplayMessage(QString(), true);
    // The items are reread before the result is shown, so the grids reflect whatever the
    // recalculation left, including after a failure.
    const StockResult r = StockMovements(main_).recalculate();
    readItems();
    DisplayMessage(QString(), false);
    if (!ShowStockResult(r))
        return;
    showInfo(QStringLiteral("Recalculation complete."));
}

void TFormInvList::CreateNewBOLandAddFromInventory1Click(PushWay way, const QString& recentBill)
{
    // A push needs a current receipt that still has a remaining quantity above zero.
    if (DBGADOQyInven->rowsModel()->rowCount() == 0 || !currentReceipt())
        return;
    if (DBGADOQyInven->currentValue(QStringLiteral("InvRemQty")).toLongLong() <= 0) {
        showError(QStringLiteral("There are no items remaining for this inventory entry."));
        return;
    }
    QString bill;
    switch (way) {
    // A new bill leaves the bill empty; the push screen makes the bill.
    case PushWay::NewBill:
        break;
    case PushWay::NonShipped: {
        const auto rows = levels_.nonShippedBills();
        if (!rows) {
            showError(levels_.lastError());
            return;
        }
        if (rows->empty()) {
            showError(QStringLiteral("There are no non-shipped BOLs at this time."));
            return;
        }
        ui::RowsModel list;
        list.setColumns({column("LaNo", QStringLiteral("BOL #"), 19), column("LaDate", QStringLiteral("Date"), 12, ColumnKind::Date),
                         column("LaCoNo", QStringLiteral("Cons. #"), 10), column("CoName", QStringLiteral("Consignee"), 30),
                         column("LaCaNo", QStringLiteral("Carrier #"), 10), column("CaName", QStringLiteral("Carrier"), 30)});
        list.setRows(*rows);
        // The user picks one non-shipped bill by LaNo; a cancel or an empty choice ends the
        // command.
        ui::LookupDialog dialog(&list, QStringLiteral("LaNo"), QStringLiteral("LaNo"), {}, this);
        dialog.setWindowTitle(QStringLiteral("Non-Shipped Bills of Lading"));
        if (dialog.exec() != QDialog::Accepted || dialog.chosenKey().isEmpty())
            return;
        bill = dialog.chosenKey();
        break;
    }
    case PushWay::Recent: {
        bill = recentBill;
        if (bill.isEmpty())
            return;
        // A recent bill is checked with the stock service first; its refusal message is shown and
        // nothing is pushed.
        const StockResult target = StockMovements(main_).pushTarget(bill);
        if (!target) {
            showError(target.message);
            return;
        }
        break;
    }
    }
    // The push screen gets the item, the receipt number and the target bill; it leaves the bill it
    // used in ScreenKey2.
    rec_.ScreenKey1 = currentItem();
    rec_.ScreenNumber = static_cast<long double>(*currentReceipt());
    rec_.ScreenKey2 = bill;
    RunInventoryScreen(QStringLiteral("PushToBOLScreen"), main_, second_, rec_);
    // An empty number (no bill was made) never enters the recent list.
    if (!rec_.ScreenKey2.str().isEmpty())
        AddRecentBOL(rec_.ScreenKey2.str(), rec_);
    // After the push, the recent slots and all levels are reread, since quantities and bills may
    // have changed.
    GetLastBOLs();
    readItems();
}

void TFormInvList::GetLastBOLs()
{
    // Entries beyond the ten slots are not shown; slots without an entry, or with a hidden entry,
    // stay hidden.
    const std::vector<RecentEntry> entries = RecentBOLEntries(second_, rec_);
    // Named by the program folder, so read as any file a folder names (a FIFO or a device put in
    // its place is passed over as a missing picture is); the picture holds some hundred bytes.
    const auto picture = ReadFileBytes(QDir(rec_.ProgramFolder).filePath(QStringLiteral("DoNotUse.bmp")), 1 << 20);
    QPixmap shipped;
    // A picture that is missing or cannot be loaded leaves an empty icon.
    const QIcon shippedIcon = picture.ok && shipped.loadFromData(picture.value) ? QIcon(shipped) : QIcon();
    bool any = false;
    for (size_t i = 0; i < PUInvLastBOL.size(); ++i) {
        QAction* a = PUInvLastBOL[i];
        // Each slot is first hidden and loses its icon, so nothing is left over from the previous
        // fill.
        a->setVisible(false);
        a->setIcon(QIcon());
        const RecentEntry* e = i < entries.size() ? &entries[i] : nullptr;
        if (!e || !e->visible)
            continue;
        // A menu would take "&" as an accelerator mark: doubled, it shows as written.
        a->setText(QString(e->caption).replace(u'&', QStringLiteral("&&")));
        a->setData(e->bill);
        a->setToolTip(e->hint);
        a->setStatusTip(e->hint);
        // A shipped bill is listed but cannot be chosen.
        a->setEnabled(!e->shipped);
        if (e->shipped)
            a->setIcon(shippedIcon);   // a missing picture only drops the picture
        a->setVisible(true);
        any = true;
    }
    // The separator shows only when at least one slot does.
    PUInvLastBOLsSep->setVisible(any);
}

void TFormInvList::PUInvBOLPrintClick(bool receiptOnly)
{
    const QString item = currentItem();
    if (item.isEmpty())
        return;
    std::optional<qint64> receipt;
    // Printing for one receipt needs a current receipt. Otherwise receipt stays empty and the list
    // covers the whole item.
    if (receiptOnly) {
        receipt = currentReceipt();
        if (!receipt)
            return;
    }
    InvBOLListContext ctx{main_, second_, rec_, component_, mail_, pdf_, *reports_};
    DisplayMessage(QString(), true);
    InvBOLListHooks hooks;
    // The hook switches the display off once the work is done; the call after RunInvBOLList
    // switches it off again in case the hook never ran.
    hooks.workDone = [this] { DisplayMessage(QString(), false); };
    RunInvBOLList(ctx, item, DBGADOQyCarInfoPD->currentValue(QStringLiteral("CFPDDesc")).toString(), receipt, hooks);
    DisplayMessage(QString(), false);
}

} // namespace hv::inventory
