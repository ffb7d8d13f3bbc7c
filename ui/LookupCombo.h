#pragma once
// A look-up combo: shows one column of a look-up list (e.g. the name) and holds another (e.g.
// the number). A button, F2 or Ctrl+Space opens a search dialog listing the rows in a grid
// with an incremental search; the choice there becomes the combo's key.
//
// Moving through the closed combo (arrow keys, typing the start of a name) only shows the rows
// passed over; the row shown becomes the choice, once, when the user leaves the field, presses
// Enter or calls commitChoice(). A row chosen in the open list is chosen when the list closes.
// The mouse wheel does not change a closed combo.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QToolButton;

namespace hv::ui {

class DataGrid;
class IncrementalSearch;
class RowsModel;

class LookupCombo : public QWidget {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    ~LookupCombo() override;

    // The look-up list (not owned; several combos may share one list), the column that holds
    // the key and the one shown. The list is expected in the order of the shown column.
    void setList(RowsModel* list, const QString& keyColumn, const QString& displayColumn);
    RowsModel* list() const { return list_; }
    QString keyColumn() const { return keyColumn_; }
    QString displayColumn() const { return displayColumn_; }
    // Columns of the search dialog's grid (all columns of the list when empty) and its caption.
    void setDialogColumns(const QStringList& keys) { dialogColumns_ = keys; }
    void setDialogCaption(const QString& caption) { dialogCaption_ = caption; }
    QString dialogCaption() const { return dialogCaption_; }
    // An empty first entry that the user can choose (on by default).
    void setAllowEmpty(bool allow);
    bool allowEmpty() const { return allowEmpty_; }

    // The key held. A key that the list lacks is kept (and nothing is shown), so a reference to
    // a missing row is not lost by showing it.
    QString key() const { return key_; }
    // Sets the key without emitting keyPicked.
    void setKey(const QString& key);
    void clearKey() { setKey(QString()); }
    // The list row of the key, -1 when none.
    int currentListRow() const;
    QString displayText() const;

    QComboBox* comboBox() const { return combo_; }
    QToolButton* searchButton() const { return button_; }

    // The row the closed combo shows after the user passed over rows becomes the choice
    // (keyPicked when that changed the key); nothing happens when it shows the held key.
    void commitChoice();

    // Opens the search dialog; answers true when the user chose a row (keyPicked is emitted
    // when that changed the key).
    bool openSearch();

signals:
    // The user chose a different key, in the combo or in the search dialog.
    void keyPicked(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listReset();
    void showKey();
    void userChose(const QString& key);
    QString keyAt(int index) const;

    QComboBox* combo_ = nullptr;
    QToolButton* button_ = nullptr;
    class ListModel;
    ListModel* items_ = nullptr;
    QPointer<RowsModel> list_;
    QString keyColumn_;
    QString displayColumn_;
    QStringList dialogColumns_;
    QString dialogCaption_;
    QString key_;
    bool allowEmpty_ = true;
    QMetaObject::Connection listConnection_;
    QMetaObject::Connection listGone_;
};

// The search dialog of a look-up combo: the list in a grid ordered by the shown column, a search
// box that moves the grid as the user types, OK and Cancel. Double click or Enter chooses.
class LookupDialog : public QDialog {
    Q_OBJECT
public:
    LookupDialog(RowsModel* list, const QString& keyColumn, const QString& searchColumn,
                 const QStringList& columns, QWidget* parent = nullptr);

    // Stands on the row with that key (on the first row when there is none).
    void locateKey(const QString& key);
    // The key of the current row; empty when the list is empty.
    QString chosenKey() const;
    DataGrid* grid() const { return grid_; }
    IncrementalSearch* searchBox() const { return search_; }

private:
    DataGrid* grid_ = nullptr;
    IncrementalSearch* search_ = nullptr;
    QString keyColumn_;
};

} // namespace hv::ui
