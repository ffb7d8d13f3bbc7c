/*
 * A read-only, row-selecting table view over a RowsModel, whose header can stack a group title
 * band above the column titles and highlight the sort column. GroupHeaderView reads titles, group
 * names and keys from the model's header data roles. It finds a group's span from neighbouring
 * sections that share a key, and it turns each click into a title click or a group click by the
 * height of the press. GridDelegate asks the grid for row colours and draws check states as one
 * centred indicator. DataGrid keeps a fallback model, rewires its signal connections whenever a
 * model is attached, and after a model reset finds the current row again by its key column.
 */
#include "DataGrid.h"

#include "db/Rows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace hv::ui {

// ---------------------------------------------------------------------------------------------
// GroupHeaderView

GroupHeaderView::GroupHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // Sections stay in place, but clicks are still reported so that onSectionClicked can split
    // them into title and group clicks.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignCenter);
    setMinimumSectionSize(12);
    connect(this, &QHeaderView::sectionClicked, this, &GroupHeaderView::onSectionClicked);
    // A group's title is centred over all its sections: resizing one moves it in the others.
    connect(this, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
}

void GroupHeaderView::setTitleLines(int lines)
{
    // Clamped to at least one line, so 0 or a negative count gives 1. updateGeometry makes the
    // view ask sizeHint again, which uses this count.
    titleLines_ = std::max(1, lines);
    updateGeometry();
    viewport()->update();
}

int GroupHeaderView::titleLines() const
{
    // When any section has a group, the header is two lines high (band plus titles), whatever
    // count was set.
    return hasGroups() ? 2 : titleLines_;
}

void GroupHeaderView::setTitleColors(const QColor& background, const QColor& text)
{
    titleBackground_ = background;
    titleText_ = text;
    viewport()->update();
}

void GroupHeaderView::setSortTitleColors(const QColor& background, const QColor& text)
{
    sortBackground_ = background;
    sortText_ = text;
    viewport()->update();
}

void GroupHeaderView::setSortKey(const QString& key)
{
    sortKey_ = key;
    viewport()->update();
}

QString GroupHeaderView::headerText(int logicalIndex, int role) const
{
    if (!model())
        return {};
    return model()->headerData(logicalIndex, Qt::Horizontal, role).toString();
}

bool GroupHeaderView::isSortSection(int logicalIndex) const
{
    // An empty sort key matches nothing. The comparison ignores case, so a key "name" highlights a
    // column keyed "Name".
    return !sortKey_.isEmpty()
        && headerText(logicalIndex, RowsModel::ColumnKeyRole).compare(sortKey_, Qt::CaseInsensitive) == 0;
}

bool GroupHeaderView::hasGroups() const
{
    // Scans the header data of every section on each call. sizeHint, bandHeight and titleLines all
    // rely on it.
    for (int i = 0; i < count(); ++i)
        if (!headerText(i, RowsModel::GroupRole).isEmpty())
            return true;
    return false;
}

QString GroupHeaderView::groupKey(int logicalIndex) const
{
    // A section that has a group key but no group title counts as ungrouped.
    if (headerText(logicalIndex, RowsModel::GroupRole).isEmpty())
        return {};
    return headerText(logicalIndex, RowsModel::GroupKeyRole);
}

std::pair<int, int> GroupHeaderView::groupSpan(int logicalIndex) const
{
    // Works in visual positions and walks left and right while the neighbours share the group key.
    // For example, with visual sections 2 to 4 keyed "A", asking for section 3 gives {2, 4}. An
    // ungrouped section spans only itself.
    const int visual = visualIndex(logicalIndex);
    const QString key = groupKey(logicalIndex);
    int first = visual;
    int last = visual;
    if (key.isEmpty())
        return {first, last};
    const auto sameGroup = [&](int v) { return groupKey(this->logicalIndex(v)) == key; };
    while (first > 0 && sameGroup(first - 1))
        --first;
    while (last + 1 < count() && sameGroup(last + 1))
        ++last;
    return {first, last};
}

int GroupHeaderView::bandHeight() const
{
    // The band is one text line plus 6 pixels high, or 0 when there are no groups.
    return hasGroups() ? fontMetrics().height() + 6 : 0;
}

QRect GroupHeaderView::groupRect(int logicalIndex) const
{
    if (groupKey(logicalIndex).isEmpty())
        return {};
    const auto [first, last] = groupSpan(logicalIndex);
    // The band runs from the left edge of the group's first section to the right edge of its last.
    // These are viewport positions, so while scrolling the band can start left of 0.
    const int left = sectionViewportPosition(this->logicalIndex(first));
    const int lastLogical = this->logicalIndex(last);
    const int right = sectionViewportPosition(lastLogical) + sectionSize(lastLogical);
    return QRect(left, 0, right - left, bandHeight());
}

QRect GroupHeaderView::titleRect(int logicalIndex) const
{
    // Ungrouped titles use the full header height; grouped titles start under the band.
    const int top = groupKey(logicalIndex).isEmpty() ? 0 : bandHeight();
    return QRect(sectionViewportPosition(logicalIndex), top, sectionSize(logicalIndex), height() - top);
}

QSize GroupHeaderView::sizeHint() const
{
    const int line = fontMetrics().height();
    // With groups, two rows of line + 6; otherwise titleLines_ lines plus 8. For example, a line
    // height of 15 gives 42 with groups, and 38 for two title lines without groups.
    const int h = hasGroups() ? 2 * (line + 6) : titleLines_ * line + 8;
    return QSize(length(), h);
}

void GroupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    // Each grouped section paints the whole band of its group, but the clip keeps the drawing
    // inside this section's own rect.
    painter->setClipRect(rect);
    const QPalette& pal = palette();
    // Colours that were never set fall back to the palette's button colours.
    const QColor background = titleBackground_.isValid() ? titleBackground_ : pal.color(QPalette::Button);
    const QColor text = titleText_.isValid() ? titleText_ : pal.color(QPalette::ButtonText);
    const QColor line = pal.color(QPalette::Mid);

    QRect title = rect;
    if (!groupKey(logicalIndex).isEmpty()) {
        QRect band = groupRect(logicalIndex);
        // groupRect has its top at 0, so it is moved to the top of the rect being painted.
        band.moveTop(rect.top());
        painter->fillRect(band, background);
        painter->setPen(text);
        const QString group = headerText(logicalIndex, RowsModel::GroupRole);
        // The group title is centred over the part of the band that can be seen, so that it
        // stays readable while the group's columns are partly scrolled out of view.
        const QRect seen = band.intersected(QRect(0, band.top(), viewport()->width(), band.height()));
        painter->drawText(seen.adjusted(3, 0, -3, 0), Qt::AlignCenter,
                          fontMetrics().elidedText(group, Qt::ElideRight, seen.width() - 6));
        painter->setPen(line);
        painter->drawLine(band.left(), band.bottom(), band.right(), band.bottom());
        painter->drawLine(band.right(), band.top(), band.right(), band.bottom());
        title.setTop(band.bottom() + 1);
    }

    const bool sorted = isSortSection(logicalIndex);
    // The sort column is drawn with the sort colours and a bold font; every other title uses the
    // title colours.
    painter->fillRect(title, sorted ? sortBackground_ : background);
    QFont f = font();
    if (sorted)
        f.setBold(true);
    painter->setFont(f);
    painter->setPen(sorted ? sortText_ : text);
    painter->drawText(title.adjusted(3, 1, -3, -1), Qt::AlignCenter | Qt::TextWordWrap,
                      headerText(logicalIndex, Qt::DisplayRole));
    painter->setPen(line);
    painter->drawLine(title.right(), title.top(), title.right(), title.bottom());
    // One line along the bottom of the whole section closes both the band and the title.
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter->restore();
}

void GroupHeaderView::mousePressEvent(QMouseEvent* event)
{
    // Kept because sectionClicked only passes the index, while onSectionClicked needs to know how
    // high the press was.
    pressPos_ = event->position().toPoint();
    QHeaderView::mousePressEvent(event);
}

void GroupHeaderView::onSectionClicked(int logicalIndex)
{
    // A press inside the band of a grouped section is a group click; any other press is a title
    // click.
    if (!groupKey(logicalIndex).isEmpty() && pressPos_.y() < bandHeight())
        emit groupClicked(logicalIndex);
    else
        emit titleClicked(logicalIndex);
}

// ---------------------------------------------------------------------------------------------
// Cell painting: row colours from the grid, flags as a centred check mark.

namespace {

class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Colours come from the grid's row function. Invalid colours leave the style's defaults in
        // place.
        const RowColors colors = grid_->rowColors(index.row());
        if (colors.background.isValid())
            option->backgroundBrush = colors.background;
        if (colors.text.isValid())
            option->palette.setColor(QPalette::Text, colors.text);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant check = index.data(Qt::CheckStateRole);
        if (!check.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The standard indicator and any text are removed, so only the cell background is drawn.
        // Then a single indicator is drawn centred in the cell.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QStyleOptionViewItem box = opt;
        const QSize indicator(style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget),
                              style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget));
        box.rect = QRect(QPoint(0, 0), indicator);
        box.rect.moveCenter(option.rect.center());
        // Focus is dropped from the indicator. Only Qt::Checked shows as on, so a partial state is
        // drawn as off.
        box.state = (box.state & ~QStyle::State_HasFocus)
            | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, opt.widget);
    }

private:
    DataGrid* grid_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// DataGrid

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    header_ = new GroupHeaderView(this);
    setHorizontalHeader(header_);
    // Cells are never edited, and selection takes whole rows one at a time until setMultiSelect
    // says otherwise.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same fixed height: one text line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setItemDelegate(new GridDelegate(this));

    connect(header_, &GroupHeaderView::titleClicked, this, [this](int logical) {
        // The header signals carry section indices; these lambdas turn them into column keys of
        // the model attached at that moment.
        emit titleClicked(model_->column(logical).key);
    });
    connect(header_, &GroupHeaderView::groupClicked, this, [this](int logical) {
        emit groupTitleClicked(model_->column(logical).effectiveGroupKey());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated(index.row());
    });

    // Group titles follow the visible part of their band: repaint the whole title bar on a
    // horizontal scroll instead of letting the header shift what it painted.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_->viewport(), qOverload<>(&QWidget::update));

    // Attached last, so model_ is set before any other method runs.
    ownModel_ = new RowsModel(this);
    attachModel(ownModel_);
}

DataGrid::~DataGrid() = default;

void DataGrid::setRowsModel(RowsModel* model)
{
    attachModel(model ? model : ownModel_);
}

void DataGrid::attachModel(RowsModel* model)
{
    // Cuts the connections to the previous model, so its resets, destruction and selection changes
    // no longer reach this grid.
    for (const auto& c : modelConnections_)
        disconnect(c);
    modelConnections_.clear();
    // setModel may replace the selection model; a replaced one is deleted later, not at once.
    QItemSelectionModel* oldSelection = selectionModel();
    model_ = model;
    setModel(model);
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    modelConnections_ << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::rememberPosition);
    modelConnections_ << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::restorePosition);
    // Bound to the selection model that setModel just installed; reports -1 when there is no
    // current index.
    modelConnections_ << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                 [this](const QModelIndex& current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
    if (model != ownModel_) {
        // A shared list that goes away leaves the grid with its own (empty) model.
        modelConnections_ << connect(model, &QObject::destroyed, this, [this] { attachModel(ownModel_); });
    }
    // The new model's column widths are applied at once.
    applyColumnWidths();
}

void DataGrid::setColumns(QList<GridColumn> columns)
{
    model_->setColumns(std::move(columns));
    applyColumnWidths();
    updateGeometries();
}

void DataGrid::setRows(const hv::db::Rows& rows)
{
    model_->setRows(rows);
}

void DataGrid::setRows(std::vector<QVariantList> rows)
{
    model_->setRows(std::move(rows));
}

void DataGrid::applyColumnWidths()
{
    // Widths are given in characters; digits are the widest common ones, and numbers must fit.
    const QFontMetrics fm = fontMetrics();
    // One character is the wider of the average width and the width of '0'. For example, charWidth
    // 8, a frame margin of 2 and 10 chars give 10*8 + 2*3 + 4 = 90 pixels.
    const int charWidth = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    const int padding = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    for (int i = 0; i < model_->columns().size(); ++i) {
        const int chars = model_->column(i).widthChars;
        // Columns with a width of 0 or less keep the size the header gave them.
        if (chars > 0)
            header_->resizeSection(i, chars * charWidth + padding);
    }
    header_->updateGeometry();
}

void DataGrid::rememberPosition()
{
    // Saves the current row, its column key and, when a key column is set, that row's key value,
    // before the rows go away.
    savedRow_ = currentRow();
    savedColumn_ = currentColumnKey();
    savedKey_ = QVariant();
    if (savedRow_ >= 0 && !keyColumn_.isEmpty())
        savedKey_ = model_->value(savedRow_, keyColumn_);
}

void DataGrid::restorePosition()
{
    updateGeometries();
    if (model_->size() == 0)
        return;
    int row = -1;
    // After a reset, the row with the saved key is chosen. No saved key, or no match, falls back
    // to the first row.
    if (savedKey_.isValid())
        row = model_->findRow(model_->columnOf(keyColumn_), savedKey_);
    if (row < 0)
        row = 0;
    int column = model_->columnOf(savedColumn_);
    // The saved column is used if it still exists and is visible. Otherwise the first visible
    // column is used, or the last column when all are hidden.
    if (column < 0 || isColumnHidden(column)) {
        column = 0;
        while (column < model_->columnCount() - 1 && isColumnHidden(column))
            ++column;
    }
    // A model that has rows but no columns gets no current index.
    if (model_->columnCount() > 0) {
        const QModelIndex index = model_->index(row, column);
        setCurrentIndex(index);
        scrollTo(index);
    }
}

QString DataGrid::currentKey() const
{
    const int row = currentRow();
    // Empty when there is no current row or no key column has been set.
    if (row < 0 || keyColumn_.isEmpty())
        return {};
    return model_->text(row, keyColumn_);
}

bool DataGrid::locateKey(const QString& key)
{
    return locate(keyColumn_, key);
}

bool DataGrid::locate(const QString& column, const QVariant& value)
{
    const int row = model_->findRow(model_->columnOf(column), value);
    // When no row matches, the current row stays as it was.
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

void DataGrid::setSortColumn(const QString& key)
{
    header_->setSortKey(key);
}

QString DataGrid::sortColumn() const
{
    return header_->sortKey();
}

bool DataGrid::isTitleHighlighted(const QString& key) const
{
    const int column = model_->columnOf(key);
    return column >= 0 && header_->isSortSection(column);
}

void DataGrid::setTitleLines(int lines)
{
    header_->setTitleLines(lines);
    updateGeometries();
}

void DataGrid::setTitleColors(const QColor& background, const QColor& text)
{
    header_->setTitleColors(background, text);
}

void DataGrid::setSortTitleColors(const QColor& background, const QColor& text)
{
    header_->setSortTitleColors(background, text);
}

void DataGrid::setRowColors(RowColorFunction function)
{
    rowColors_ = std::move(function);
    viewport()->update();
}

RowColors DataGrid::rowColors(int row) const
{
    // With no colour function, or a row out of range, the colours stay invalid, which leaves the
    // style's defaults.
    if (!rowColors_ || row < 0 || row >= model_->size())
        return {};
    return rowColors_(*model_, row);
}

int DataGrid::currentRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // An out-of-range row, or a model without columns, clears the selection instead. Otherwise the
    // current column is kept, moving right past hidden ones.
    if (row < 0 || row >= model_->size() || model_->columnCount() == 0) {
        selectionModel()->clear();
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < model_->columnCount() - 1 && isColumnHidden(column))
        ++column;
    const QModelIndex index = model_->index(row, column);
    setCurrentIndex(index);
    scrollTo(index);
}

void DataGrid::goFirst()
{
    setCurrentRow(0);
}

void DataGrid::goLast()
{
    // On an empty model this passes -1, which clears the selection.
    setCurrentRow(model_->size() - 1);
}

QVariant DataGrid::currentValue(const QString& column) const
{
    return model_->value(currentRow(), column);
}

void DataGrid::setCurrentColumn(const QString& key)
{
    const int column = model_->columnOf(key);
    const int row = currentRow();
    if (column < 0 || row < 0)
        return;
    const QModelIndex index = model_->index(row, column);
    // NoUpdate moves the current cell without changing which rows are selected.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

QString DataGrid::currentColumnKey() const
{
    const QModelIndex index = currentIndex();
    // An index past the model's column list gives an empty key.
    if (!index.isValid() || index.column() >= model_->columns().size())
        return {};
    return model_->column(index.column()).key;
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // Returns the selected rows in ascending order. With nothing selected, it returns only the
    // current row, or nothing when there is none.
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter or Return on a current row activates it the way a double click does, and the key is
    // not passed on. Any other key gets the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        emit rowActivated(currentRow());
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace hv::ui
