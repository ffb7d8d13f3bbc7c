#pragma once
// The bill notebook (NBBill): the open bill's fields on seven pages ("Bill", "Bill 2", "C.O.D.",
// "Customer", "Carrier Info.", "Print", "Track"), the look-ups of origin, consignee, carrier and
// third party bill-to, the hazardous-material statement, the special instructions with the file
// of saved instructions, and the close button. Every field is bound to its Lading column by one
// field binder (ui::FieldBinder) over the open bill; every edit goes to the bill controller's
// edit buffer and is told by fieldChanged (the changed marker). Each page is built in a file of
// its own (BillNotebook<Page>.cpp); the look-up lists come from hv::LookupSource.
#include <QList>
#include <QTabWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hv::ui {
class DataGrid;
class DateEdit;
class FieldBinder;
class LookupCombo;
class MoneyEdit;
class RowsModel;
class UpperCaseEdit;
}

namespace hv::mainprog {

class BillController;
class CarrierLinesPage;
class OrderLinesPage;
struct MainSession;
enum class BillParty;

class BillNotebook : public QTabWidget {
    Q_OBJECT
public:
    BillNotebook(MainSession& session, BillController& bills, QWidget* parent = nullptr);
    ~BillNotebook() override;

    // The look-up lists of origins, consignees and carriers (ordered by name), read again on the
    // main connection.
    void refreshLookupLists();
    // The file of saved special instructions, read again; stands on `standOn` when given.
    void refreshSavedInstructions(int standOn = 0);

    // Shows the open bill (or empty pages when none is open): every field, the number, the last
    // export time, and the state of the COD fields.
    void showBill();
    // Shows the fields again from the edit buffer (after copies from a master row, a load, a
    // save that read the row again). Controls that already show the value are left alone.
    void refreshFields();
    // The control being edited hands its value to the bill (the save button does this first).
    void commitPendingEdit();
    // With the bills letter 'E' and a bill open: the COD amount, fee and terms are usable only
    // while "Enabled" is ticked.
    void applyCODState();

    // The customer and carrier lines of the open bill with their totals, read again (the line
    // pages in customerLinesFrame() and carrierLinesFrame()).
    void CalcCIWeight();
    void CalcCFTotals();

    QLabel* numberLabel() const { return LblLaNo; }
    QPushButton* closeButton() const { return BtnBillClose; }
    // Where the line pages and the print commands place their controls.
    QFrame* customerLinesFrame() const { return customerLines_; }
    QFrame* carrierLinesFrame() const { return carrierLines_; }
    QFrame* printCommandsFrame() const { return printCommands_; }
    ui::RowsModel* originsList() const { return OriginsLU; }
    ui::RowsModel* consigneesList() const { return ConsLU; }
    ui::RowsModel* carriersList() const { return CarriersLU; }
    ui::DataGrid* savedInstructionsGrid() const { return DBGSpclInst; }

public slots:
    void CkLaCODEnabledClick(bool checked);
    void BtnLaSpclInstAddClick();
    void BtnLaSpclInstUseClick();
    void BtnSpclInstDelClick();

signals:
    // A field of the open bill changed (LadingFieldChanged).
    void fieldChanged();
    // BtnBillClose.
    void closeRequested();
    // The bill must be saved as the save button does (before instructions go to the file).
    void saveRequested();

private:
    class BillRow;
    void buildBillPage();
    void buildBill2Page();
    void buildCODPage();
    void buildCustomerPage();
    void buildCarrierPage();
    void buildPrintPage();
    void buildTrackPage();

    QLineEdit* textField(QWidget* parent, const char* name, const char* column, const QString& hint = {});
    ui::MoneyEdit* moneyField(QWidget* parent, const char* name, const char* column);
    QCheckBox* flagField(QWidget* parent, const char* name, const char* column, const QString& caption,
                         const QString& hint = {});
    QGroupBox* radioField(QWidget* parent, const char* name, const char* column, const QString& caption,
                          const QList<std::pair<QString, int>>& items, int columns);
    QPlainTextEdit* memoField(QWidget* parent, const char* name, const char* column);
    ui::LookupCombo* lookupField(QWidget* parent, const char* name, BillParty party, ui::RowsModel* list,
                                 const QString& keyColumn, const QString& nameColumn, const QString& caption);
    QToolButton* removeButton(QWidget* parent, const char* name, BillParty party, const QString& hint);
    QPushButton* pageButton(QWidget* parent, const char* name, const QString& caption, const QString& hint);

    // A look-up and its remove button are bound together once both are made.
    void bindParty(BillParty party);
    // The COD box was clicked (with the bills letter 'E'): false when nothing changed.
    bool setCODEnabled(bool checked);
    void edited();

    MainSession& s_;
    BillController& bills_;
    std::unique_ptr<BillRow> row_;
    ui::FieldBinder* fields_ = nullptr;
    struct PartyControls {
        ui::LookupCombo* lookup = nullptr;
        QToolButton* remove = nullptr;
    };
    PartyControls parties_[4];

    ui::RowsModel* OriginsLU = nullptr;
    ui::RowsModel* ConsLU = nullptr;
    ui::RowsModel* CarriersLU = nullptr;

    QLabel* LblLaNo = nullptr;
    QLabel* LblLaExportDate = nullptr;
    QPushButton* BtnBillClose = nullptr;
    ui::DateEdit* EFLaDate = nullptr;
    QCheckBox* CkLaCODEnabled = nullptr;
    ui::MoneyEdit* EFLaCODAmt = nullptr;
    ui::MoneyEdit* EFLaCODFee = nullptr;
    QGroupBox* RGLaCODPrepaid = nullptr;
    ui::DataGrid* DBGSpclInst = nullptr;
    QFrame* customerLines_ = nullptr;
    QFrame* carrierLines_ = nullptr;
    QFrame* printCommands_ = nullptr;
    OrderLinesPage* orderPage_ = nullptr;
    CarrierLinesPage* carrierPage_ = nullptr;
};

} // namespace hv::mainprog
