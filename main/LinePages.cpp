/*
 * Builds the bill notebook's two line pages and the small widget helpers that the pages and their
 * line dialogs share. LinesPageBase lays out the page: a heading, the grid, six command buttons
 * named from kButtons under the page's prefix, a context menu, and a row for totals. Each subclass
 * sets its columns and totals and connects the buttons to its slots. Each slot checks that a bill
 * is open, acts through OrderLines or CarrierLines on the main connection, shows any message, and
 * then calls refresh(line) to read the rows and totals again and select the affected line.
 * InstallLineWindows gives the module commands two hooks that reach the carrier page and the pick
 * window.
 */
#include "LinePages.h"

#include "BillController.h"
#include "BillNotebook.h"
#include "CarrierLines.h"
#include "DataGrid.h"
#include "FieldEdits.h"
#include "MainSession.h"
#include "Messages.h"
#include "ModuleCommands.h"
#include "OrderLines.h"
#include "RowsModel.h"
#include "StatusPanel.h"
#include "TFormCFPDGet.h"
#include "TFormCarInfo.h"
#include "TFormCustInfo.h"
#include "TFormLading.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

// ---- shared pieces ----------------------------------------------------------------------------

namespace lines {

QLabel* heading(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    // The heading is 1.3 times the widget's default size, so a 10 pt font becomes 13 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #1f5f1f;"));
    return l;
}

QLabel* fieldCaption(QWidget* parent, const QString& text, QWidget* buddy)
{
    // Right alignment puts the caption flush against the field to its right; the buddy sends the
    // caption's mnemonic to that field.
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

void fitChars(QWidget* w, int chars)
{
    const QFontMetrics fm = w->fontMetrics();
    // One character is the wider of the average character and a '0'. The width holds chars + 1 of
    // them plus 16 px of padding; at 7 px and 3 chars that is 7 * 4 + 16 = 44.
    const int width = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))) * (chars + 1) + 16;
    w->setMinimumWidth(width);
    // The maximum is never below 60, so in the 44 px example the field can grow to 60. For 12
    // chars, 7 * 13 + 16 = 107 is both the minimum and the maximum, which fixes the width.
    w->setMaximumWidth(std::max(width, 60));
}

QLineEdit* textField(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The same maxLength both caps the input and sizes the field.
    e->setMaxLength(maxLength);
    fitChars(e, maxLength);
    return e;
}

QLineEdit* numberField(QWidget* parent, const char* name, qint64 minimum, qint64 maximum, int chars)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // The validator is a child of the edit and goes away with it.
    e->setValidator(new ui::WholeNumberValidator(minimum, maximum, e));
    e->setAlignment(Qt::AlignRight);
    fitChars(e, chars);
    return e;
}

std::optional<int> optionalNumber(const QLineEdit* field)
{
    bool ok = false;
    // toInt fails on empty text, on a bare sign, on any other non-number and on a value outside
    // int's range; each of those gives nullopt, not 0.
    const int n = field->text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

QPushButton* saveButton(QWidget* parent)
{
    // The icon and the "+" caption appear together; the object name SBSave is how the button is
    // found.
    auto* b = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("+"), parent);
    b->setObjectName(QStringLiteral("SBSave"));
    b->setMinimumWidth(72);
    ui::setHint(b, QStringLiteral("Save & Return"));
    return b;
}

QPushButton* cancelButton(QWidget* parent)
{
    auto* b = new QPushButton(parent->style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("X"), parent);
    b->setObjectName(QStringLiteral("BitBtn1"));
    b->setMinimumWidth(72);
    ui::setHint(b, QStringLiteral("Cancel"));
    return b;
}

QLineEdit* totalField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    // With no focus the field is skipped by Tab; the grey background marks it as not editable.
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignRight);
    e->setStyleSheet(QStringLiteral("background: #f0f0f0;"));
    fitChars(e, 12);
    return e;
}

} // namespace lines

namespace {

// Builds one grid column; by default it is text and has no group header above it.
ui::GridColumn column(const char* key, const QString& title, int width, ui::ColumnKind kind = ui::ColumnKind::Text,
                      const QString& group = {})
{
    ui::GridColumn c;
    c.key = QString::fromLatin1(key);
    c.title = title;
    c.widthChars = width;
    c.kind = kind;
    c.group = group;
    return c;
}

QVariant number(const std::optional<int>& v)
{
    // An absent value becomes a null QVariant, so the grid shows an empty cell rather than 0.
    return v ? QVariant(qint64(*v)) : QVariant();
}

QString totalText(qint64 v, bool grouped)
{
    const QString s = QString::number(v);
    // Only the weight totals use grouping in this file; package and handling counts are shown
    // plain.
    return grouped ? ui::groupThousands(s) : s;
}

// One command button. Its objectName is the page prefix plus suffix, so "SBCI" + "Del" gives
// "SBCIDel", which button() looks up.
struct ButtonSpec {
    const char* suffix;
    const char* caption;
    const char* hint;
    QStyle::StandardPixmap icon;
};

// The array's order is the buttons' order from top to bottom.
const ButtonSpec kButtons[] = {
    {"New", "Add", "Add new record", QStyle::SP_FileIcon},
    {"Copy", "Copy", "Copy selected record", QStyle::SP_FileDialogNewFolder},
    {"Edit", "Edit", "Edit selected record", QStyle::SP_FileDialogDetailedView},
    {"Del", "Delete", "Delete selected record", QStyle::SP_TrashIcon},
    {"MoveUp", "Up", "Move selected record up", QStyle::SP_ArrowUp},
    {"MoveDown", "Down", "Move selected record down", QStyle::SP_ArrowDown},
};

} // namespace

// ---- the page frame -------------------------------------------------------------------------------

LinesPageBase::LinesPageBase(MainSession& session, BillController& bills, const char* prefix, const QString& title, QWidget* parent)
    : QWidget(parent), s_(session), bills_(bills), prefix_(QString::fromLatin1(prefix))
{
    grid_ = new ui::DataGrid(this);
    grid_->setTitleColors(QColor(0, 128, 0), Qt::white);
    // A custom menu policy makes the grid emit customContextMenuRequested, which opens menu_
    // below.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    for (const ButtonSpec& b : kButtons) {
        // Each button is a direct child of the page, because button() searches direct children
        // only.
        auto* t = new QToolButton(this);
        t->setObjectName(prefix_ + QString::fromLatin1(b.suffix));
        t->setIcon(style()->standardIcon(b.icon));
        t->setText(QString::fromLatin1(b.caption));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setMinimumSize(56, 48);
        t->setAutoRaise(false);
        ui::setHint(t, QString::fromLatin1(b.hint));
        buttons->addWidget(t);
    }
    buttons->addStretch(1);

    // The context menu runs the buttons, so that what the rights disable stays disabled.
    menu_ = new QMenu(this);
    // The menu holds four of the six commands; the move commands are offered only as buttons.
    const std::pair<const char*, const char*> items[] = {
        {"Add New Record", "New"}, {"Edit Selected Record", "Edit"}, {"Clone Selected Record", "Copy"}, {"Delete Selected Record", "Del"}};
    for (const auto& [caption, suffix] : items) {
        QAction* a = menu_->addAction(QString::fromLatin1(caption));
        // The action's name is prefix + suffix + "Item", for example "SBCIEditItem"; aboutToShow
        // below parses it back.
        a->setObjectName(prefix_ + QString::fromLatin1(suffix) + QStringLiteral("Item"));
        QToolButton* b = button(suffix);
        // QAbstractButton::click does nothing on a disabled button, and a click goes through
        // clicked to whatever slot the subclass connected.
        connect(a, &QAction::triggered, b, &QToolButton::click);
    }
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : menu_->actions()) {
            // Strips the prefix and the four letters "Item": "SBCIEditItem" gives "EditItem" and
            // then "Edit".
            const QString suffix = a->objectName().mid(prefix_.size()).chopped(4);
            // Enablement is recomputed each time the menu opens, from the button's current state
            // and whether a bill is open.
            a->setEnabled(button(suffix.toLatin1().constData())->isEnabled() && bills_.isOpen());
        }
    });
    // The request's position is in viewport coordinates, so it is mapped from the viewport to
    // place the popup.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { menu_->popup(grid_->viewport()->mapToGlobal(pos)); });
    // A double click or Enter acts like the Edit button, so it does nothing while that button is
    // disabled.
    connect(grid_, &ui::DataGrid::rowActivated, this, [this] { button("Edit")->click(); });

    totals_ = new QWidget(this);
    auto* tl = new QHBoxLayout(totals_);
    tl->setContentsMargins(0, 0, 0, 0);
    // The leading stretch pushes the totals that addTotal appends to the right-hand end.
    tl->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 1);
    // The buttons stand to the right of the grid, and only the grid takes the spare width.
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lines::heading(this, title));
    // The grid row takes the spare height; the heading and the totals keep their natural size.
    layout->addLayout(body, 1);
    layout->addWidget(totals_);
}

QToolButton* LinesPageBase::button(const char* suffix) const
{
    // Returns null for a suffix that no button has.
    return findChild<QToolButton*>(prefix_ + QString::fromLatin1(suffix), Qt::FindDirectChildrenOnly);
}

void LinesPageBase::addTotal(const QString& caption, QLineEdit* field)
{
    // The cast depends on the constructor having given totals_ a QHBoxLayout.
    auto* l = static_cast<QHBoxLayout*>(totals_->layout());
    l->addSpacing(12);
    l->addWidget(lines::fieldCaption(totals_, caption, field));
    // The field is created with the page as parent and is reparented here into the totals row.
    field->setParent(totals_);
    l->addWidget(field);
}

int LinesPageBase::currentLine() const
{
    // With no current row the result is 0, which every command reads as "no line"; a key that is
    // not a number also gives 0.
    if (grid_->currentRow() < 0)
        return 0;
    return grid_->currentValue(grid_->keyColumn()).toInt();
}

void LinesPageBase::tell(const QString& message)
{
    // An empty message means the command succeeded, so nothing is shown.
    if (!message.isEmpty())
        showError(message);
}

// ---- customer order lines ---------------------------------------------------------------------------

OrderLinesPage::OrderLinesPage(MainSession& session, BillController& bills, QWidget* parent)
    : LinesPageBase(session, bills, "SBCI", QStringLiteral("Customer Order Information"), parent)
{
    setObjectName(QStringLiteral("CustomerLinesPage"));
    grid_->setObjectName(QStringLiteral("DBGCustOrderInfo"));
    menu_->setObjectName(QStringLiteral("PUCustinfo"));
    // The key column is what currentLine reads and what locateKey searches in refresh.
    grid_->setKeyColumn(QStringLiteral("CISubNo"));
    grid_->setColumns({column("CISubNo", QStringLiteral("#"), 3, ui::ColumnKind::Integer),
                       column("CIOrderNo", QStringLiteral("Order Number"), 20),
                       column("CIPkgs", QStringLiteral("# Pkgs"), 7, ui::ColumnKind::Integer),
                       column("CIWeight", QStringLiteral("Weight"), 8, ui::ColumnKind::Integer),
                       column("CIPallet", QStringLiteral("Pallet/Slip"), 8, ui::ColumnKind::Flag),
                       column("CIInfo", QStringLiteral("Additional Shipper Info."), 33)});
    EFCITotPkgs = lines::totalField(this, "EFCITotPkgs");
    EFCITotWeight = lines::totalField(this, "EFCITotWeight");
    addTotal(QStringLiteral("Total Packages"), EFCITotPkgs);
    addTotal(QStringLiteral("Total Weight"), EFCITotWeight);

    connect(button("New"), &QToolButton::clicked, this, &OrderLinesPage::SBCINewClick);
    connect(button("Copy"), &QToolButton::clicked, this, &OrderLinesPage::SBCICopyClick);
    connect(button("Edit"), &QToolButton::clicked, this, &OrderLinesPage::SBCIEditClick);
    connect(button("Del"), &QToolButton::clicked, this, &OrderLinesPage::SBCIDelClick);
    connect(button("MoveUp"), &QToolButton::clicked, this, &OrderLinesPage::SBCIMoveUpClick);
    connect(button("MoveDown"), &QToolButton::clicked, this, &OrderLinesPage::SBCIMoveDownClick);
}

void OrderLinesPage::refresh(int standOn)
{
    // An explicit standOn wins. Otherwise the current line is captured before setRows replaces the
    // rows.
    const int keep = standOn > 0 ? standOn : currentLine();
    std::vector<QVariantList> rows;
    OrderTotals totals;
    // With no open bill or a closed main connection the grid is emptied and the totals stay at
    // their defaults.
    if (bills_.isOpen() && s_.main.isOpen()) {
        OrderLines store(s_.main);
        // An empty optional means the read failed; the grid is then emptied and the store's error
        // is shown.
        if (const auto lines = store.read(bills_.billNo())) {
            for (const OrderLine& l : *lines)
                rows.push_back({qint64(l.subNo), l.orderNo, number(l.packages), number(l.weight), l.pallet, l.info});
            totals = OrderLines::totals(*lines);
        } else {
            showError(QStringLiteral("The customer order lines could not be read: %1").arg(store.lastError()));
        }
    }
    grid_->setRows(std::move(rows));
    // When the kept line no longer exists, for example after the last line is deleted, the
    // selection goes to the last row; keep 0 moves nothing.
    if (keep > 0 && !grid_->locateKey(QString::number(keep)))
        grid_->goLast();
    const bool open = bills_.isOpen();
    // With no bill open the totals are blanked rather than showing zeros.
    EFCITotPkgs->setText(open ? totalText(totals.packages, false) : QString());
    EFCITotWeight->setText(open ? totalText(totals.weight, true) : QString());
}

bool OrderLinesPage::openDialog(const QString& mode)
{
    const QString bill = bills_.billNo();
    std::optional<OrderLine> current;
    // Edit and Clone read the stored line again, so a line removed since the grid was filled is
    // caught here.
    if (mode != u"Add") {
        const int n = currentLine();
        current = OrderLines(s_.main).line(bill, n);
        if (!current) {
            tell(linetext::lineGone(n));
            // The refresh drops the missing line from the grid, and no dialog opens.
            refresh();
            return false;
        }
    }
    int line = 0;
    // A false result ends the command with no refresh; on success `line` receives the saved line's
    // number.
    if (!EditCustInfo(s_, bill, mode, current, this, &line))
        return false;
    // Line numbers are refreshed through the controller before the grid is read again and selects
    // the saved line.
    bills_.refreshLineNumbers();
    refresh(line);
    return true;
}

void OrderLinesPage::SBCINewClick()
{
    // Add needs only an open bill, whereas Edit and Clone also need a current line.
    if (bills_.isOpen())
        openDialog(QStringLiteral("Add"));
}

void OrderLinesPage::SBCIEditClick()
{
    if (bills_.isOpen() && currentLine() > 0)
        openDialog(QStringLiteral("Edit"));
}

void OrderLinesPage::SBCICopyClick()
{
    if (bills_.isOpen() && currentLine() > 0)
        openDialog(QStringLiteral("Clone"));
}

void OrderLinesPage::SBCIDelClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    ui::BusyCursor busy;
    const LineResult r = OrderLines(s_.main).remove(bills_.billNo(), n);
    // The busy cursor is released before tell, so a message box does not show it.
    busy.release();
    tell(r.message);
    bills_.refreshLineNumbers();
    // On success the grid selects the line the store returned; on failure it stays on the line it
    // tried to delete.
    refresh(r.ok ? r.line : n);
}

void OrderLinesPage::SBCIMoveUpClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    const LineResult r = OrderLines(s_.main).moveUp(bills_.billNo(), n);
    tell(r.message);
    // On success r.line is the line's new number, so the selection follows the moved line.
    refresh(r.ok ? r.line : n);
}

void OrderLinesPage::SBCIMoveDownClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    const LineResult r = OrderLines(s_.main).moveDown(bills_.billNo(), n);
    tell(r.message);
    refresh(r.ok ? r.line : n);
}

// ---- carrier lines ------------------------------------------------------------------------------------

CarrierLinesPage::CarrierLinesPage(MainSession& session, BillController& bills, QWidget* parent)
    : LinesPageBase(session, bills, "SBCF", QStringLiteral("Carrier Information"), parent)
{
    setObjectName(QStringLiteral("CarrierLinesPage"));
    // The look-up lists are children of the page; openDialog passes them to the dialog and reloads
    // them after a save.
    lookups_ = new CarrierLookupLists(this);
    grid_->setObjectName(QStringLiteral("DBGCarInfo"));
    menu_->setObjectName(QStringLiteral("PUCarInfo"));
    grid_->setKeyColumn(QStringLiteral("CFSubNo"));
    // A shared group title puts one header above adjacent columns, such as the two Handling Unit
    // columns.
    const QString hand = QStringLiteral("Handling Unit");
    const QString pkg = QStringLiteral("Package");
    const QString ltl = QStringLiteral("LTL ONLY");
    const QString inv = QStringLiteral("Inventory");
    grid_->setColumns({column("CFSubNo", QStringLiteral("#"), 4, ui::ColumnKind::Integer),
                       column("CFHandQty", QStringLiteral("Qty"), 5, ui::ColumnKind::Integer, hand),
                       column("CFHandType", QStringLiteral("Type"), 5, ui::ColumnKind::Text, hand),
                       column("CFPkgQty", QStringLiteral("Qty"), 5, ui::ColumnKind::Integer, pkg),
                       column("CFPkgType", QStringLiteral("Type"), 5, ui::ColumnKind::Text, pkg),
                       column("CFWeight", QStringLiteral("Weight"), 6, ui::ColumnKind::Integer),
                       column("CFHazmat", QStringLiteral("Haz.\nMat."), 5, ui::ColumnKind::Flag),
                       column("CFDesc", QStringLiteral("Description"), 41),
                       column("CFLTLNMFC", QStringLiteral("NMFC #"), 11, ui::ColumnKind::Text, ltl),
                       column("CFLTLClass", QStringLiteral("Class"), 7, ui::ColumnKind::Text, ltl),
                       column("CFInvItemNo", QStringLiteral("Item No."), 20, ui::ColumnKind::Text, inv),
                       column("CFInvNo", QStringLiteral("No."), 5, ui::ColumnKind::Integer, inv),
                       column("CFInvQty", QStringLiteral("Qty."), 7, ui::ColumnKind::Integer, inv)});
    // The description takes the room the page has to spare.
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->horizontalHeader()->setSectionResizeMode(grid_->rowsModel()->columnOf(u"CFDesc"), QHeaderView::Stretch);
    EFCFTotHandQty = lines::totalField(this, "EFCFTotHandQty");
    EFCFTotPkgQty = lines::totalField(this, "EFCFTotPkgQty");
    EFCFTotWeight = lines::totalField(this, "EFCFTotWeight");
    addTotal(QStringLiteral("Total Handling Qty"), EFCFTotHandQty);
    addTotal(QStringLiteral("Total Package Qty"), EFCFTotPkgQty);
    addTotal(QStringLiteral("Total Weight"), EFCFTotWeight);

    connect(button("New"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFNewClick);
    connect(button("Copy"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFCopyClick);
    connect(button("Edit"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFEditClick);
    connect(button("Del"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFDelClick);
    connect(button("MoveUp"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFMoveUpClick);
    connect(button("MoveDown"), &QToolButton::clicked, this, &CarrierLinesPage::SBCFMoveDownClick);
}

void CarrierLinesPage::refresh(int standOn)
{
    const int keep = standOn > 0 ? standOn : currentLine();
    std::vector<QVariantList> rows;
    CarrierTotals totals;
    if (bills_.isOpen() && s_.main.isOpen()) {
        CarrierLines store(s_.main);
        if (const auto lines = store.read(bills_.billNo())) {
            for (const CarrierLine& l : *lines) {
                // A missing weight becomes a null cell instead of 0.
                const QVariant weight = l.weight ? QVariant(*l.weight) : QVariant();
                // When the line has no inventory link, the three Inventory cells stay null.
                rows.push_back({qint64(l.subNo), number(l.handQty), l.handType, number(l.pkgQty), l.pkgType, weight, l.hazmat, l.desc,
                                l.nmfc, l.ltlClass, l.link ? QVariant(l.link->item) : QVariant(),
                                l.link ? QVariant(l.link->receipt) : QVariant(), l.link ? QVariant(qint64(l.link->quantity)) : QVariant()});
            }
            totals = CarrierLines::totals(*lines);
        } else {
            showError(QStringLiteral("The carrier lines could not be read: %1").arg(store.lastError()));
        }
    }
    grid_->setRows(std::move(rows));
    if (keep > 0 && !grid_->locateKey(QString::number(keep)))
        grid_->goLast();
    const bool open = bills_.isOpen();
    EFCFTotHandQty->setText(open ? totalText(totals.handling, false) : QString());
    EFCFTotPkgQty->setText(open ? totalText(totals.packages, false) : QString());
    EFCFTotWeight->setText(open ? totalText(totals.weight, true) : QString());
}

bool CarrierLinesPage::openDialog(const QString& mode)
{
    const QString bill = bills_.billNo();
    std::optional<CarrierLine> current;
    if (mode != u"Add") {
        const int n = currentLine();
        current = CarrierLines(s_.main).line(bill, n);
        if (!current) {
            tell(linetext::lineGone(n));
            refresh();
            return false;
        }
    }
    int line = 0;
    if (!EditCarInfo(s_, *lookups_, bill, mode, current, this, &line))
        return false;
    // The lists are reloaded after each successful save, so new values from that save are offered
    // the next time.
    lookups_->reload(s_.main);   // the values the save learned
    bills_.refreshLineNumbers();
    refresh(line);
    return true;
}

void CarrierLinesPage::SBCFNewClick()
{
    if (bills_.isOpen())
        openDialog(QStringLiteral("Add"));
}

void CarrierLinesPage::SBCFEditClick()
{
    if (bills_.isOpen() && currentLine() > 0)
        openDialog(QStringLiteral("Edit"));
}

void CarrierLinesPage::SBCFCopyClick()
{
    if (bills_.isOpen() && currentLine() > 0)
        openDialog(QStringLiteral("Clone"));
}

void CarrierLinesPage::SBCFDelClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    ui::BusyCursor busy;
    const LineResult r = CarrierLines(s_.main).remove(bills_.billNo(), n);
    busy.release();
    tell(r.message);
    bills_.refreshLineNumbers();
    refresh(r.ok ? r.line : n);
}

void CarrierLinesPage::SBCFMoveUpClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    const LineResult r = CarrierLines(s_.main).moveUp(bills_.billNo(), n);
    tell(r.message);
    refresh(r.ok ? r.line : n);
}

void CarrierLinesPage::SBCFMoveDownClick()
{
    const int n = currentLine();
    if (!bills_.isOpen() || n <= 0)
        return;
    const LineResult r = CarrierLines(s_.main).moveDown(bills_.billNo(), n);
    tell(r.message);
    refresh(r.ok ? r.line : n);
}

// ---- the main window's part ------------------------------------------------------------------------------

void InstallLineWindows(TFormLading* window)
{
    MainSession& session = window->session();
    // A QPointer, because the hook below may run after the pick window is gone; it then checks
    // pick before use.
    QPointer<TFormCFPDGet> pick = TFormCFPDGet::ensure(session, window);
    ModuleCommands* commands = ModuleCommands::of(window);
    // Without module commands the pick window is still ensured, but neither hook is installed.
    if (!commands)
        return;
    commands->hooks().reopenLookups = [window] {
        // Each step from notebook to carrier page is checked; if any is missing, the hook does
        // nothing.
        if (BillNotebook* book = window->notebook())
            if (auto* page = book->carrierLinesFrame()->findChild<CarrierLinesPage*>())
                page->lookups()->reload(window->session().main);
    };
    commands->hooks().refreshCarInfoPDPick = [window, pick] {
        // The list is only re-sorted on the pick window's current sort field while the window
        // exists and the main connection is open.
        if (pick && window->session().main.isOpen())
            pick->DBGCarInfoPDTitleButtonClick(window, pick->PickSortField());
    };
}

} // namespace hv::mainprog
