/*
 * Builds the panel that lists bills and runs the list's commands. The panel has a row of command
 * buttons, a search box tied to the grid's sort column, a three-way history filter and a
 * multi-select grid. The grid's columns come from BillListColumns, plus a hidden shipped flag that
 * is used only for row colours. Select, add, copy and close are passed on as the panel's own
 * signals. Delete and move-to-history go through the bill controller, and a rebuild is asked for
 * only when the user confirms. The sort field and the bill to stand on live in the session, so
 * title clicks store them there first and the next rebuild() reads them back.
 */
#include "BillListPanel.h"

#include "BillController.h"
#include "DataGrid.h"
#include "IncrementalSearch.h"
#include "MainSession.h"
#include "Messages.h"
#include "StatusPanel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace hv::mainprog {

namespace {

// Every call here passes the same text as caption and hint. TabFocus means a mouse click on the
// button leaves the keyboard focus where it was, for example in the grid or the search box.
QPushButton* listButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* b = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::TabFocus);
    ui::setHint(b, hint);
    return b;
}

// Date and Flag map to the grid's matching kinds. Text, and any other value, falls through to the
// Text column kind.
ui::ColumnKind gridKind(BillListKind kind)
{
    switch (kind) {
    case BillListKind::Date:
        return ui::ColumnKind::Date;
    case BillListKind::Flag:
        return ui::ColumnKind::Flag;
    case BillListKind::Text:
        break;
    }
    return ui::ColumnKind::Text;
}

} // namespace

// The grid has to exist before IncSchLadLU->setGrid and before the signal connections, so the
// build order below matters.
BillListPanel::BillListPanel(MainSession& session, BillController& bills, QWidget* parent)
    : QWidget(parent), s_(session), bills_(bills)
{
    setObjectName(QStringLiteral("PnlBillLU"));

    LblLadLUHdr = new QLabel(QStringLiteral("Bills of Lading"), this);
    LblLadLUHdr->setObjectName(QStringLiteral("LblLadLUHdr"));
    QFont hf = LblLadLUHdr->font();
    // The header is 1.5 times the default size and bold; for example, a 9 pt default becomes 13.5
    // pt.
    hf.setPointSizeF(hf.pointSizeF() * 1.5);
    hf.setBold(true);
    LblLadLUHdr->setFont(hf);
    LblLadLUHdr->setStyleSheet(QStringLiteral("color: #1f5f1f;"));

    BtnLadLUSelect = listButton(this, "BtnLadLUSelect", QStringLiteral("Select indicated bill"), QStringLiteral("Select indicated bill"),
                                QStyle::SP_DialogOpenButton);
    BtnLadLUAdd = listButton(this, "BtnLadLUAdd", QStringLiteral("Start a new bill"), QStringLiteral("Start a new bill"), QStyle::SP_FileIcon);
    BtnLadLUCopy = listButton(this, "BtnLadLUCopy", QStringLiteral("Copy bill to new bill"), QStringLiteral("Copy bill to new bill"),
                              QStyle::SP_FileLinkIcon);
    BtnLadLUDel = listButton(this, "BtnLadLUDel", QStringLiteral("Delete indicated bill (or bills)"),
                             QStringLiteral("Delete indicated bill (or bills)"), QStyle::SP_TrashIcon);
    BtnLadLUHistory = listButton(this, "BtnLadLUHistory", QStringLiteral("Move bill(s) to history"), QStringLiteral("Move bill(s) to history"),
                                 QStyle::SP_DirClosedIcon);
    BtnLadLUClose = new QPushButton(QStringLiteral("X"), this);
    BtnLadLUClose->setObjectName(QStringLiteral("BtnLadLUClose"));
    BtnLadLUClose->setFocusPolicy(Qt::TabFocus);
    // The width is the button's height hint plus 8, which keeps the "X" button close to square.
    BtnLadLUClose->setFixedWidth(BtnLadLUClose->sizeHint().height() + 8);
    ui::setHint(BtnLadLUClose, QStringLiteral("Close list without selecting a bill"));

    LblLadLUSearch = new QLabel(QStringLiteral("Search"), this);
    LblLadLUSearch->setObjectName(QStringLiteral("LblLadLUSearch"));
    IncSchLadLU = new ui::IncrementalSearch(this);
    IncSchLadLU->setObjectName(QStringLiteral("IncSchLadLU"));
    IncSchLadLU->setMinimumWidth(260);
    ui::setHint(IncSchLadLU, QStringLiteral("Search for data in the current sort column"));
    LblLadLUSearch->setBuddy(IncSchLadLU);

    RGLadLUHistory = new QGroupBox(QStringLiteral("Show History?"), this);
    RGLadLUHistory->setObjectName(QStringLiteral("RGLadLUHistory"));
    historyButtons_ = new QButtonGroup(this);
    auto* hl = new QHBoxLayout(RGLadLUHistory);
    hl->setContentsMargins(8, 2, 8, 4);
    int id = 0;
    // The ids 0, 1 and 2 follow the order No, Both, Only. historyFilter and setHistoryFilter
    // convert straight between these ids and HistoryFilter, so this order has to match that enum's
    // values.
    for (const char* caption : {"No", "Both", "Only"}) {
        auto* r = new QRadioButton(QString::fromLatin1(caption), RGLadLUHistory);
        historyButtons_->addButton(r, id++);
        hl->addWidget(r);
    }
    // The list starts with "No" history. setChecked does not emit idClicked, so no rebuild is
    // requested here.
    historyButtons_->button(0)->setChecked(true);

    DBGLadLU = new ui::DataGrid(this);
    DBGLadLU->setObjectName(QStringLiteral("DBGLadLU"));
    DBGLadLU->setTitleColors(QColor(0, 128, 0), Qt::white);
    DBGLadLU->setSortTitleColors(QColor(0, 255, 255), Qt::black);
    DBGLadLU->setTitleLines(2);
    // Multi-select lets chosenBillNos return several bills for delete and history.
    DBGLadLU->setMultiSelect(true);
    // LaNo is the key that currentKey and locateKey work with, so currentBillNo and the
    // locate-after-rebuild step both rely on it.
    DBGLadLU->setKeyColumn(QStringLiteral("LaNo"));
    QList<ui::GridColumn> columns;
    for (const BillListColumn& c : BillListColumns()) {
        ui::GridColumn g;
        g.key = c.key;
        g.title = c.title;
        g.group = c.group;
        g.widthChars = c.widthChars;
        g.kind = gridKind(c.kind);
        columns << g;
    }
    // Kept for the row colours, not shown.
    ui::GridColumn shipped;
    // This column is appended last and hidden by index columns.size() - 1, so it must stay the
    // final entry.
    shipped.key = QStringLiteral("LaShipped");
    shipped.title = QStringLiteral("Shipped");
    shipped.kind = ui::ColumnKind::Flag;
    columns << shipped;
    DBGLadLU->setColumns(columns);
    DBGLadLU->setColumnHidden(static_cast<int>(columns.size()) - 1, true);
    // A history row gets a grey background. Otherwise a shipped row gets green text. When a row is
    // both, history wins and the text colour stays the default.
    DBGLadLU->setRowColors([](const ui::RowsModel& m, int row) {
        ui::RowColors colors;
        if (m.value(row, u"LaHistory").toBool())
            colors.background = QColor(128, 128, 128);
        else if (m.value(row, u"LaShipped").toBool())
            colors.text = QColor(0, 128, 0);
        return colors;
    });
    // Searches run against this grid, in the column set by applySortTitle.
    IncSchLadLU->setGrid(DBGLadLU);

    auto* top = new QHBoxLayout;
    top->addWidget(LblLadLUHdr);
    top->addSpacing(16);
    top->addWidget(BtnLadLUSelect);
    top->addWidget(BtnLadLUAdd);
    top->addWidget(BtnLadLUCopy);
    top->addWidget(BtnLadLUDel);
    top->addWidget(BtnLadLUHistory);
    top->addStretch(1);
    top->addWidget(BtnLadLUClose);
    auto* second = new QHBoxLayout;
    second->addWidget(LblLadLUSearch);
    second->addWidget(IncSchLadLU);
    second->addStretch(1);
    second->addWidget(RGLadLUHistory);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(DBGLadLU, 1);

    // Select, add, copy and close are only passed on as signals. Delete and history are handled in
    // this class.
    connect(BtnLadLUSelect, &QPushButton::clicked, this, &BillListPanel::selectRequested);
    connect(BtnLadLUAdd, &QPushButton::clicked, this, &BillListPanel::addRequested);
    connect(BtnLadLUCopy, &QPushButton::clicked, this, &BillListPanel::copyRequested);
    connect(BtnLadLUClose, &QPushButton::clicked, this, &BillListPanel::closeRequested);
    connect(BtnLadLUDel, &QPushButton::clicked, this, &BillListPanel::BtnLadLUDelClick);
    connect(BtnLadLUHistory, &QPushButton::clicked, this, &BillListPanel::BtnLadLUHistoryClick);
    // Any click on a history radio asks for a rebuild. The new filter is read back through
    // historyFilter() during rebuild.
    connect(historyButtons_, &QButtonGroup::idClicked, this, [this] { emit rebuildRequested(); });
    connect(DBGLadLU, &ui::DataGrid::titleClicked, this, &BillListPanel::DBGLadLUTitleButtonClick);
    connect(DBGLadLU, &ui::DataGrid::groupTitleClicked, this, &BillListPanel::DBGLadLUTitleButtonClick);
    // Activating a row acts like the select button, but only while that button is enabled.
    connect(DBGLadLU, &ui::DataGrid::rowActivated, this, [this] {
        if (BtnLadLUSelect->isEnabled())
            emit selectRequested();
    });
}

HistoryFilter BillListPanel::historyFilter() const
{
    // checkedId() returns -1 when no button is checked; the clamp turns that into 0, which is
    // "No".
    return static_cast<HistoryFilter>(std::clamp(historyButtons_->checkedId(), 0, 2));
}

void BillListPanel::setHistoryFilter(HistoryFilter filter)
{
    // This only checks the button. Because idClicked is not emitted, the caller must rebuild
    // itself if it needs to.
    historyButtons_->button(static_cast<int>(filter))->setChecked(true);
}

int BillListPanel::rowCount() const
{
    return DBGLadLU->rowsModel()->size();
}

QString BillListPanel::currentBillNo() const
{
    return DBGLadLU->currentKey();
}

// With more than one selected row, the LaNo of each selected row is returned; for example, three
// selected rows give three numbers. Otherwise the current row's number is returned, and an empty
// list returns nothing.
QStringList BillListPanel::chosenBillNos() const
{
    QStringList numbers;
    const QList<int> rows = DBGLadLU->selectedRows();
    if (rows.size() > 1) {
        for (int r : rows)
            numbers << DBGLadLU->rowsModel()->text(r, u"LaNo");
    } else if (!currentBillNo().isEmpty()) {
        numbers << currentBillNo();
    }
    return numbers;
}

void BillListPanel::applySortTitle()
{
    // An empty or unrecognised session field falls back to LaNo. The grid's sort column and the
    // search column are always set to the same field.
    QString field = BillListSortField(s_.ladLUSortField);
    if (field.isEmpty())
        field = QStringLiteral("LaNo");
    DBGLadLU->setSortColumn(field);
    IncSchLadLU->setSearchColumn(field);
}

bool BillListPanel::rebuild()
{
    // The list's statement is read again (closed and opened). Only the number of bills is read
    // now; the rows are read in pages as the grid shows them. The old rows go with the new
    // pager's reset (a long list's row bookkeeping in the grid is then not dropped and made again
    // for the same number of rows); the current row is let go first so that the grid does not
    // look for it in the new list.
    DBGLadLU->setCurrentRow(-1);
    // The sort title is set before the pager is built, so the highlighted title matches the order
    // the pager reads in.
    applySortTitle();
    // On failure the rows are emptied and the connection's lastError is shown.
    if (!DBGLadLU->rowsModel()->setPager(BillListPager(s_.main, historyFilter(), s_.ladLUSortField))) {
        DBGLadLU->setRows(std::vector<QVariantList>{});
        showError(QStringLiteral("The bills could not be read: %1").arg(s_.main.lastError()));
        return false;
    }
    // With no locate number the grid stands on the last row. With a number that is not in the
    // list, it stands on the first row. ladLULocateNo is not cleared here, so later rebuilds try
    // to return to the same bill.
    if (rowCount() > 0) {
        if (s_.ladLULocateNo.isEmpty())
            DBGLadLU->goLast();
        else if (!DBGLadLU->locateKey(s_.ladLULocateNo))
            DBGLadLU->goFirst();
        // Making the sort column current lines the cursor up with the column that incremental
        // search looks in.
        DBGLadLU->setCurrentColumn(DBGLadLU->sortColumn());
    }
    return true;
}

void BillListPanel::clearList()
{
    // Rows are dropped without installing a pager; a later rebuild() brings them back.
    DBGLadLU->setRows(std::vector<QVariantList>{});
}

void BillListPanel::resetSearch()
{
    // The box is cleared before the search column is reset, so leftover text is never searched in
    // the new column.
    IncSchLadLU->clear();
    applySortTitle();
    IncSchLadLU->setFocus();
}

void BillListPanel::DBGLadLUTitleButtonClick(const QString& titleOrGroup)
{
    // On an empty list, title clicks are ignored.
    if (rowCount() == 0)
        return;
    // A title or group title that maps to no field returns an empty string, and the click changes
    // nothing.
    const QString field = BillListSortField(titleOrGroup);
    if (field.isEmpty())
        return;
    s_.ladLUSortField = field;
    // The current bill is remembered so that the rebuild returns to it in the new order.
    // resetSearch runs before the request, so the search column already matches the new sort.
    s_.ladLULocateNo = currentBillNo();
    resetSearch();
    emit rebuildRequested();
}

void BillListPanel::BtnLadLUDelClick()
{
    if (rowCount() == 0)
        return;
    // deleteBills works on the bills from chosenBillNos; the list is rebuilt only if the user
    // confirmed.
    if (bills_.deleteBills(chosenBillNos()).confirmed)
        emit rebuildRequested();
}

void BillListPanel::BtnLadLUHistoryClick()
{
    if (rowCount() == 0)
        return;
    // This follows the same pattern as delete: the chosen bills go to the controller, and a
    // rebuild happens only on confirmation.
    if (bills_.moveToHistory(chosenBillNos()).confirmed)
        emit rebuildRequested();
}

} // namespace hv::mainprog
