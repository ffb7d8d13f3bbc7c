#pragma once
// "Push Inventory to BOL": puts a quantity of one receipt onto a bill as a new carrier line,
// making the bill first when none is given. Page "Specify Quantity" takes the quantity, page
// "Carrier Information" shows the line it makes; "+" writes everything in one transaction
// (InventoryPush.h) and closes the window with the bill's number in ScreenKey2. A refused or
// failed push is shown, writes nothing and leaves the window open.
#include "InventoryPush.h"
#include "ModuleScreen.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace hv::ui {
class CalcEdit;
class CarrierLookupLists;
}

namespace hv::inventory {

class TFormPush : public modules::ModuleScreen {
    Q_OBJECT
public:
    TFormPush(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent = nullptr);

    // The commands, for the buttons and for tests.
    void BtnMaxClick();
    void SBNextClick();
    void SBBackClick();
    // Answers whether the push was written (the window then closes).
    bool SBCFAddClick();

protected:
    void FormActivate() override;

private:
    QWidget* makeQuantityPage();
    QWidget* makeCarrierPage();
    void showExtendedWeight();
    CarrierLineValues carrierValues() const;
    void refuse(const Result& r, QWidget* focus);

    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& rec_;
    QString item_;
    qint64 receipt_ = 0;
    QString bill_;
    PushSource source_;
    PushPage page_;
    bool sourceRead_ = false;
    ui::CarrierLookupLists* lookups_;

    QLabel* PnlTarget = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TSQuantity = nullptr;
    QWidget* TSCarrier = nullptr;
    // page "Specify Quantity"
    QLabel* LblItemNo = nullptr;
    QLabel* LblItemDesc = nullptr;
    QLabel* LblLocNo = nullptr;
    QLabel* LblLocDesc = nullptr;
    QLabel* LblSuppNo = nullptr;
    QLabel* LblSuppName = nullptr;
    QLabel* LblRemQty = nullptr;
    QLabel* LblOrigQty = nullptr;
    QLabel* LblDateRecd = nullptr;
    QLabel* LblInvNo = nullptr;
    QLineEdit* EFCFPDHandQty = nullptr;
    QLineEdit* EFCFPDWeight = nullptr;
    QLineEdit* EFCFPDExtWeight = nullptr;
    QLineEdit* EFInvQty = nullptr;
    QPushButton* BtnMax = nullptr;
    QPushButton* SBNext = nullptr;
    // page "Carrier Information"
    QLineEdit* EFCFHandQty = nullptr;
    QComboBox* LUCFHandType = nullptr;
    QLineEdit* EFCFPkgQty = nullptr;
    QComboBox* LUCFPkgType = nullptr;
    ui::CalcEdit* EFCFWeight = nullptr;
    QCheckBox* CkCFHazmat = nullptr;
    QComboBox* LUCFDesc = nullptr;
    QComboBox* LUCFLTLNMFC = nullptr;
    QComboBox* LUCFLTLClass = nullptr;
    QLabel* LblCFPDMultiLine = nullptr;
    QPlainTextEdit* MmoCFPDMultiLine = nullptr;
    QLabel* LblCFInvQty = nullptr;
    QLabel* LblCFInvItemNo = nullptr;
    QLabel* LblCFInvNo = nullptr;
    QPushButton* SBCFAdd = nullptr;
    QPushButton* SBBack = nullptr;
};

} // namespace hv::inventory
