#include "LookupCombo.h"

#include "DataGrid.h"
#include "IncrementalSearch.h"
#include "RowsModel.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace hv::ui {

// The combo's entries: an optional empty entry, then the shown column of the list.
class LookupCombo::ListModel : public QAbstractListModel {
public:
    explicit ListModel(QObject* parent) : QAbstractListModel(parent) {}

    void reset(RowsModel* list, int column, bool empty)
    {
        beginResetModel();
        list_ = list;
        column_ = column;
        empty_ = empty;
        endResetModel();
    }
    // The list is being destroyed: forget it before anybody asks for its rows.
    void detach()
    {
        list_ = nullptr;
        beginResetModel();
        endResetModel();
    }
    int offset() const { return empty_ ? 1 : 0; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.isValid())
            return 0;
        return (list_ ? list_->size() : 0) + offset();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const int row = index.row() - offset();
        if (row < 0 || !list_)
            return QString();
        return list_->displayText(row, column_);
    }

private:
    RowsModel* list_ = nullptr;
    int column_ = -1;
    bool empty_ = true;
};

namespace {

// The combo box itself: the wheel goes to the window around it (a closed combo is never changed
// by it), and closing the list tells the look-up combo once the chosen entry is current.
class ChoiceBox : public QComboBox {
public:
    explicit ChoiceBox(LookupCombo* owner) : QComboBox(owner), owner_(owner) {}

    void hidePopup() override
    {
        QComboBox::hidePopup();
        // The list sets the chosen entry after it closed itself.
        QTimer::singleShot(0, owner_, [owner = owner_] { owner->commitChoice(); });
    }

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

private:
    LookupCombo* owner_;
};

} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QWidget(parent)
{
    combo_ = new ChoiceBox(this);
    combo_->setObjectName(QStringLiteral("combo"));
    combo_->setMaxVisibleItems(12);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(12);
    combo_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("searchButton"));
    button_->setText(QStringLiteral("..."));
    button_->setToolTip(tr("Search the list (F2)"));
    button_->setFocusPolicy(Qt::NoFocus);
    items_ = new ListModel(this);
    combo_->setModel(items_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(combo_, 1);
    layout->addWidget(button_);
    setFocusProxy(combo_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(button_, &QToolButton::clicked, this, [this] { openSearch(); });
}

LookupCombo::~LookupCombo() = default;

void LookupCombo::setList(RowsModel* list, const QString& keyColumn, const QString& displayColumn)
{
    disconnect(listConnection_);
    disconnect(listGone_);
    list_ = list;
    keyColumn_ = keyColumn;
    displayColumn_ = displayColumn;
    if (list) {
        listConnection_ = connect(list, &QAbstractItemModel::modelReset, this, &LookupCombo::listReset);
        listGone_ = connect(list, &QObject::destroyed, this, [this] { items_->detach(); });
    }
    items_->reset(list, list ? list->columnOf(displayColumn) : -1, allowEmpty_);
    showKey();
}

void LookupCombo::setAllowEmpty(bool allow)
{
    allowEmpty_ = allow;
    items_->reset(list_, list_ ? list_->columnOf(displayColumn_) : -1, allowEmpty_);
    showKey();
}

void LookupCombo::listReset()
{
    // The list was read again: the held key stays and is shown again where it now stands.
    items_->reset(list_, list_ ? list_->columnOf(displayColumn_) : -1, allowEmpty_);
    showKey();
}

void LookupCombo::setKey(const QString& key)
{
    key_ = key;
    showKey();
}

int LookupCombo::currentListRow() const
{
    if (key_.isEmpty() || !list_)
        return -1;
    return list_->findRow(list_->columnOf(keyColumn_), key_);
}

QString LookupCombo::displayText() const
{
    const int row = currentListRow();
    return row >= 0 ? list_->displayText(row, list_->columnOf(displayColumn_)) : QString();
}

void LookupCombo::showKey()
{
    const int row = currentListRow();
    int index = -1;
    if (row >= 0)
        index = row + items_->offset();
    else if (key_.isEmpty() && allowEmpty_)
        index = 0;
    const QSignalBlocker block(combo_);
    combo_->setCurrentIndex(index);
}

QString LookupCombo::keyAt(int index) const
{
    const int row = index - items_->offset();
    return row >= 0 && list_ && row < list_->size() ? list_->text(row, keyColumn_) : QString();
}

void LookupCombo::commitChoice()
{
    // No entry shown (a key the list lacks): nothing was passed over.
    if (combo_->currentIndex() >= 0)
        userChose(keyAt(combo_->currentIndex()));
}

void LookupCombo::userChose(const QString& key)
{
    const bool same = key.compare(key_, Qt::CaseInsensitive) == 0;
    key_ = key;
    showKey();
    if (!same)
        emit keyPicked(key_);
}

bool LookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == combo_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F2 || (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier))) {
            openSearch();
            return true;
        }
        // Enter takes the row shown and goes on to the window.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            commitChoice();
    } else if (watched == combo_ && event->type() == QEvent::FocusOut) {
        // Leaving the field takes the row shown; the open list and another window do not leave it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            commitChoice();
    }
    return QWidget::eventFilter(watched, event);
}

bool LookupCombo::openSearch()
{
    if (!list_ || !isEnabled())
        return false;
    LookupDialog dialog(list_, keyColumn_, displayColumn_, dialogColumns_, this);
    dialog.setWindowTitle(dialogCaption_);
    // The dialog opens on the row the combo shows (one passed over, else the held key's).
    dialog.locateKey(combo_->currentIndex() >= 0 ? keyAt(combo_->currentIndex()) : key_);
    if (dialog.exec() != QDialog::Accepted || list_->size() == 0)
        return false;
    userChose(dialog.chosenKey());
    combo_->setFocus();
    return true;
}

LookupDialog::LookupDialog(RowsModel* list, const QString& keyColumn, const QString& searchColumn,
                           const QStringList& columns, QWidget* parent)
    : QDialog(parent), keyColumn_(keyColumn)
{
    setObjectName(QStringLiteral("LookupDialog"));
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setRowsModel(list);
    grid_->setKeyColumn(keyColumn);
    grid_->setSortColumn(searchColumn);
    int width = 0;
    for (int c = 0; c < list->columnCount(); ++c) {
        const bool shown = columns.isEmpty()
            || columns.contains(list->column(c).key, Qt::CaseInsensitive);
        grid_->setColumnHidden(c, !shown);
        if (shown)
            width += grid_->columnWidth(c);
    }

    search_ = new IncrementalSearch(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setGrid(grid_);
    search_->setSearchColumn(searchColumn);
    auto* label = new QLabel(tr("Search"), this);
    label->setBuddy(search_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter takes the row, in the search box as on the grid (OK is no default button).
    connect(search_, &QLineEdit::returnPressed, this, &QDialog::accept);
    connect(grid_, &DataGrid::rowActivated, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addWidget(buttons);
    // As wide as the shown columns need (with the grid's frame and scroll bar and the dialog's
    // margins), at most the screen's width; no narrower than the search row and buttons.
    const QMargins margins = layout->contentsMargins();
    width += 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() : width;
    resize(std::min(std::max({width, 360, minimumSizeHint().width()}), widest), 420);
    search_->setFocus();
}

void LookupDialog::locateKey(const QString& key)
{
    if (key.isEmpty() || !grid_->locateKey(key))
        grid_->goFirst();
}

QString LookupDialog::chosenKey() const
{
    return grid_->currentKey();
}

} // namespace hv::ui
