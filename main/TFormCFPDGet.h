#pragma once
// The predefined carrier information pick window ("Get Predefined Carrier Information"): lists
// the records, computes the extended weight from a handling-unit count, lets the user choose one
// inventory receipt that holds the whole quantity to take, and hands all that to the carrier
// line dialog. No stock moves here: the pull is made when the new line is saved.
//
// One window lives for the whole run beside the main window, so its sort order, position and
// inventory fields carry over from one use to the next. A chosen receipt is kept until a use
// hands it to the carrier line dialog (moving in the list or cancelling keeps it); a use on
// another record than the receipt's says that the receipt is not one of that record.
#include "CarrierLines.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace hv::ui {
class DataGrid;
class IncrementalSearch;
}

namespace hv::mainprog {

struct MainSession;

class TFormCFPDGet : public QDialog {
    Q_OBJECT
public:
    TFormCFPDGet(MainSession& session, QWidget* parent = nullptr);
    ~TFormCFPDGet() override;

    // The window of the run; nullptr before one was made.
    static TFormCFPDGet* instance();
    // The window of the run, made beside `near`'s window when there is none yet.
    static TFormCFPDGet* ensure(MainSession& session, QWidget* near);

    // Shows the window modally. What the carrier line dialog is to be filled with; nothing when
    // the window was cancelled or its list is empty.
    std::optional<PickUse> ShowCFPDGetForm();

    QString PickSortField() const { return sortField_; }
    QString PickCurrentNo() const { return currentNo_; }
    // The chosen receipt, when there is one (LblInvNo).
    std::optional<qint64> chosenReceipt() const { return receipt_; }
    // The use that ended the last showing (for tests that drive the window without exec()).
    std::optional<PickUse> lastUse() const { return lastUse_; }

    // How a showing is run (exec() when not set) and how a receipt is chosen from the offered
    // ones (the search dialog "Select One Inventory Record From Which To Pull" when not set):
    // tests replace them.
    std::function<int(TFormCFPDGet&)> run;
    std::function<std::optional<qint64>(const db::Rows& receipts)> chooseReceipt;

public slots:
    // Re-sorts the list by the field (a title click, or the main window after it reloaded its
    // tables, with itself as sender: the search box then does not take the focus).
    void DBGCarInfoPDTitleButtonClick(QObject* sender, const QString& field);
    void SBCFPDAddClick();
    void SBInvenPullClick();
    void EFCFPDHandQtyChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void DBGCarInfoPDRowChanged();
    void IncSchCarInfoPDAfterSearch();
    std::optional<PickRecord> currentRecord() const;
    qint64 handlingUnits() const;
    qint64 inventoryQuantity() const;
    void setReceipt(std::optional<qint64> receipt);
    std::optional<qint64> chooseFrom(const db::Rows& receipts);

    MainSession& s_;
    bool firstActivation_ = true;
    QString sortField_ = QStringLiteral("CFPDDesc");
    QString currentNo_;
    bool sorting_ = false;
    bool focusSearch_ = true;
    db::Rows rows_;
    std::optional<qint64> receipt_;
    std::optional<PickUse> lastUse_;

    ui::IncrementalSearch* IncSchCarInfoPD = nullptr;
    ui::DataGrid* DBGCarInfoPD = nullptr;
    QLineEdit* EFCFPDHandQty = nullptr;
    QLineEdit* EFCFPDWeight = nullptr;
    QLineEdit* EFCFPDExtWeight = nullptr;
    QToolButton* SBCFPDAdd = nullptr;
    QLabel* LblInvQty = nullptr;
    QLineEdit* EFInvQty = nullptr;
    QPushButton* SBInvenPull = nullptr;
    QLabel* LblInvNo = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

} // namespace hv::mainprog
