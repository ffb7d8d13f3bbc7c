#pragma once
// The bill list panel (PnlBillLU): the bills with their origin, consignee and carrier, the
// history filter, sorting by any title, the search box, and the list's commands.
#include "BillList.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace hv::ui {
class DataGrid;
class IncrementalSearch;
}

namespace hv::mainprog {

class BillController;
struct MainSession;

class BillListPanel : public QWidget {
    Q_OBJECT
public:
    BillListPanel(MainSession& session, BillController& bills, QWidget* parent = nullptr);

    // Runs the list's statement with the history filter and the session's sort column, shows
    // the rows, stands on the session's LadLULocateNo (when it is listed) or else on the last row,
    // and makes the sort column the current column. False (with the error shown) when the
    // statement failed; the list is then empty.
    bool rebuild();
    // Empties the list (the query is closed while a bill is shown).
    void clearList();

    HistoryFilter historyFilter() const;
    void setHistoryFilter(HistoryFilter filter);

    // The bill of the current row; empty when the list has no rows.
    QString currentBillNo() const;
    // The bills of the selected rows when more than one is selected, else the current row's.
    QStringList chosenBillNos() const;
    int rowCount() const;

    ui::DataGrid* grid() const { return DBGLadLU; }
    ui::IncrementalSearch* searchBox() const { return IncSchLadLU; }
    // Clears the search box, gives it the focus and makes the sort column its search column.
    void resetSearch();

public slots:
    // A click on a title or group title: sorts by that field (when it is one of the list's),
    // remembers the current bill to stand on, and asks for a rebuild.
    void DBGLadLUTitleButtonClick(const QString& titleOrGroup);
    void BtnLadLUDelClick();
    void BtnLadLUHistoryClick();

signals:
    // The list must be built and shown again (BtnBillEditClick of the window).
    void rebuildRequested();
    void selectRequested();
    void addRequested();
    void copyRequested();
    void closeRequested();

private:
    void applySortTitle();

    MainSession& s_;
    BillController& bills_;
    QLabel* LblLadLUHdr = nullptr;
    QPushButton* BtnLadLUSelect = nullptr;
    QPushButton* BtnLadLUDel = nullptr;
    QPushButton* BtnLadLUCopy = nullptr;
    QPushButton* BtnLadLUAdd = nullptr;
    QPushButton* BtnLadLUClose = nullptr;
    QPushButton* BtnLadLUHistory = nullptr;
    QLabel* LblLadLUSearch = nullptr;
    ui::IncrementalSearch* IncSchLadLU = nullptr;
    QGroupBox* RGLadLUHistory = nullptr;
    QButtonGroup* historyButtons_ = nullptr;
    ui::DataGrid* DBGLadLU = nullptr;
};

} // namespace hv::mainprog
