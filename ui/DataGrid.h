#pragma once
// A read-only grid over a RowsModel: titles that are buttons, group titles spanning several
// columns above their own titles, a highlighted sort column, row colours chosen by the caller,
// and a current row that stays on its key when the rows are reloaded.
#include "RowsModel.h"

#include <QColor>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <functional>

namespace hv::db { class Rows; }

namespace hv::ui {

// Title bar of a DataGrid. Columns with a group get a band with the group title over their own
// titles; a click on the band reports the group, a click below it the column.
class GroupHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupHeaderView(QWidget* parent = nullptr);

    // Lines of the title bar when no column has a group (grouped titles always take two).
    void setTitleLines(int lines);
    int titleLines() const;
    void setTitleColors(const QColor& background, const QColor& text);
    void setSortTitleColors(const QColor& background, const QColor& text);
    QColor titleBackground() const { return titleBackground_; }
    QColor sortTitleBackground() const { return sortBackground_; }

    // The column whose title is highlighted, by key (case-insensitive); empty: none.
    void setSortKey(const QString& key);
    QString sortKey() const { return sortKey_; }
    bool isSortSection(int logicalIndex) const;

    bool hasGroups() const;
    QString groupKey(int logicalIndex) const;
    // Viewport rectangles: the band of the section's group (spanning the group's sections),
    // and the section's own title (below the band, or the whole height without a group).
    QRect groupRect(int logicalIndex) const;
    QRect titleRect(int logicalIndex) const;
    int bandHeight() const;

    QSize sizeHint() const override;

signals:
    void titleClicked(int logicalIndex);
    void groupClicked(int logicalIndex);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onSectionClicked(int logicalIndex);
    QString headerText(int logicalIndex, int role) const;
    // First and last visual index of the run of sections sharing the section's group.
    std::pair<int, int> groupSpan(int logicalIndex) const;

    int titleLines_ = 1;
    QColor titleBackground_;
    QColor titleText_;
    QColor sortBackground_ = QColor(0, 255, 255);   // aqua
    QColor sortText_ = Qt::black;
    QString sortKey_;
    QPoint pressPos_;
};

struct RowColors {
    QColor background;   // invalid: the grid's own
    QColor text;         // invalid: the grid's own
};
using RowColorFunction = std::function<RowColors(const RowsModel& model, int row)>;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The grid owns a model; another model can be shown instead (not owned), e.g. a look-up
    // list that a combo box shares.
    RowsModel* rowsModel() const { return model_; }
    void setRowsModel(RowsModel* model);

    // Columns and rows of the grid's model. Setting columns sizes them from `widthChars`.
    void setColumns(QList<GridColumn> columns);
    void setRows(const hv::db::Rows& rows);
    void setRows(std::vector<QVariantList> rows);
    // Sizes the columns from the model's `widthChars`; done by setColumns and setRowsModel.
    void applyColumnWidths();

    // The column whose value identifies a row; after a reload the grid stands on the row with
    // the key it stood on before (on the first row when that key is gone).
    void setKeyColumn(const QString& key) { keyColumn_ = key; }
    QString keyColumn() const { return keyColumn_; }
    QString currentKey() const;
    bool locateKey(const QString& key);
    // Stands on the first row whose `column` equals `value` (text without regard to case).
    bool locate(const QString& column, const QVariant& value);

    // The sort column: its title is highlighted, and searches in it may use a binary search.
    void setSortColumn(const QString& key);
    QString sortColumn() const;
    bool isTitleHighlighted(const QString& key) const;

    void setTitleLines(int lines);
    void setTitleColors(const QColor& background, const QColor& text);
    void setSortTitleColors(const QColor& background, const QColor& text);
    GroupHeaderView* titleBar() const { return header_; }

    void setRowColors(RowColorFunction function);
    RowColors rowColors(int row) const;

    int currentRow() const;
    // Moves to the row, keeping the current column; -1 clears the current row.
    void setCurrentRow(int row);
    void goFirst();
    void goLast();
    QVariant currentValue(const QString& column) const;
    // Makes the column the current column (of the current row).
    void setCurrentColumn(const QString& key);
    QString currentColumnKey() const;
    // Rows of the selection, ascending; without a selection the current row alone.
    QList<int> selectedRows() const;
    // Selections of several rows (shift and control); a single row by default.
    void setMultiSelect(bool on);

signals:
    void titleClicked(const QString& columnKey);
    void groupTitleClicked(const QString& groupKey);
    void currentRowChanged(int row);
    // Double click or Enter on a row.
    void rowActivated(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void attachModel(RowsModel* model);
    void rememberPosition();
    void restorePosition();

    RowsModel* ownModel_ = nullptr;
    RowsModel* model_ = nullptr;
    GroupHeaderView* header_ = nullptr;
    QString keyColumn_;
    RowColorFunction rowColors_;
    QVariant savedKey_;
    int savedRow_ = -1;
    QString savedColumn_;
    QList<QMetaObject::Connection> modelConnections_;
};

} // namespace hv::ui
