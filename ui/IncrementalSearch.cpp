/*
 * Moves a grid to the first row whose search-column value starts with the typed text. Each user
 * edit calls search, which asks the grid's rows model for a prefix match, makes the found row
 * current and emits searched. Unmodified moving keys go to the grid instead.
 */
#include "IncrementalSearch.h"

#include "DataGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace hv::ui {

IncrementalSearch::IncrementalSearch(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        search(text);
        end(false);   // the caret stays at the end of the text
    });
}

void IncrementalSearch::setGrid(DataGrid* grid)
{
    grid_ = grid;
}

void IncrementalSearch::setSearchColumn(const QString& key)
{
    column_ = key;
}

int IncrementalSearch::search(const QString& text)
{
    // Stays -1 for empty text or no grid, so clearing the box still emits searched(-1) and leaves
    // the grid where it is.
    int row = -1;
    if (grid_ && !text.isEmpty()) {
        const RowsModel* model = grid_->rowsModel();
        const int column = model->columnOf(column_);
        // The model is told the column is sorted only when it is the grid's sort column, compared
        // without case. An empty column key never counts.
        const bool sorted = !column_.isEmpty() && column_.compare(grid_->sortColumn(), Qt::CaseInsensitive) == 0;
        row = model->findPrefix(column, text, sorted);
        if (row >= 0)
            grid_->setCurrentRow(row);
    }
    emit searched(row);
    return row;
}

void IncrementalSearch::keyPressEvent(QKeyEvent* event)
{
    // The moving keys move the grid, so the user can step through near matches while typing.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (grid_ && event->modifiers() == Qt::NoModifier) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers());
            QCoreApplication::sendEvent(grid_.data(), &copy);
            // Returning here means the edit itself does not also handle the key.
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace hv::ui
