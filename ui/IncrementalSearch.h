#pragma once
// A search box bound to a grid: typing moves the grid to the first row whose value in the
// search column starts with the typed text, without regard to case.
#include <QLineEdit>
#include <QPointer>

namespace hv::ui {

class DataGrid;

class IncrementalSearch : public QLineEdit {
    Q_OBJECT
public:
    explicit IncrementalSearch(QWidget* parent = nullptr);

    void setGrid(DataGrid* grid);
    DataGrid* grid() const { return grid_; }
    // The column searched, by key; the grid's sort column is searched with a binary search.
    void setSearchColumn(const QString& key);
    QString searchColumn() const { return column_; }

    // Searches for `text` now (as typing it would) and answers the row found, -1 when none.
    // With no match the grid stays where it is.
    int search(const QString& text);

signals:
    // After each search: the row the grid moved to, or -1 when nothing matched.
    void searched(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<DataGrid> grid_;
    QString column_;
};

} // namespace hv::ui
