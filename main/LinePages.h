#pragma once
// The contents of the bill notebook's "Customer" and "Carrier Info." pages: the open bill's
// customer order lines and carrier lines in read-only grids, the six line commands of each page
// (also in the grid's context menu; a double click edits), and the totals. The decisions are
// OrderLines and CarrierLines; the line dialogs are TFormCustInfo and TFormCarInfo.
//
// The commands work on the lines as stored, on the main connection, whether or not the bill's
// own fields have unsaved changes. A command that the user's rights disable (its button is
// disabled) is not run from the context menu or by a double click either.
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace hv::ui {
class CarrierLookupLists;
class DataGrid;
}

namespace hv::mainprog {

class BillController;
using ui::CarrierLookupLists;
class TFormLading;
struct MainSession;

// Small pieces the line pages and dialogs share.
namespace lines {
QLabel* heading(QWidget* parent, const QString& text);
// A caption right of which its field stands (the caption is the field's buddy label).
QLabel* fieldCaption(QWidget* parent, const QString& text, QWidget* buddy);
QLineEdit* textField(QWidget* parent, const char* name, int maxLength);
// A whole number field that cannot take anything outside minimum..maximum.
QLineEdit* numberField(QWidget* parent, const char* name, qint64 minimum, qint64 maximum, int chars);
// The value of a number field; nothing when it is empty (or holds only a sign).
std::optional<int> optionalNumber(const QLineEdit* field);
// A width for about `chars` characters.
void fitChars(QWidget* w, int chars);
// The dialogs' "+" (SBSave, "Save & Return") and "X" (BitBtn1, "Cancel").
QPushButton* saveButton(QWidget* parent);
QPushButton* cancelButton(QWidget* parent);
// A read-only total.
QLineEdit* totalField(QWidget* parent, const char* name);
} // namespace lines

// The common frame of both pages: heading, grid, the six buttons, the context menu.
class LinesPageBase : public QWidget {
    Q_OBJECT
public:
    ui::DataGrid* grid() const { return grid_; }
    // The current line's number; 0 when there is none.
    int currentLine() const;
    // Reads the open bill's lines and totals again and stands on line `standOn` (0: stays
    // on the current line when it still exists).
    virtual void refresh(int standOn = 0) = 0;

protected:
    LinesPageBase(MainSession& session, BillController& bills, const char* prefix, const QString& title, QWidget* parent);
    // The page's command buttons, by objectName suffix: "New", "Copy", "Edit", "Del", "MoveUp",
    // "MoveDown".
    QToolButton* button(const char* suffix) const;
    void addTotal(const QString& caption, QLineEdit* field);
    // Shows a failed command's message (nothing for an empty one).
    static void tell(const QString& message);

    MainSession& s_;
    BillController& bills_;
    ui::DataGrid* grid_ = nullptr;
    QMenu* menu_ = nullptr;

private:
    QString prefix_;
    QWidget* totals_ = nullptr;
};

class OrderLinesPage : public LinesPageBase {
    Q_OBJECT
public:
    OrderLinesPage(MainSession& session, BillController& bills, QWidget* parent = nullptr);
    // CalcCIWeight: the lines and the two totals, read again.
    void refresh(int standOn = 0) override;
    QLineEdit* totalPackages() const { return EFCITotPkgs; }
    QLineEdit* totalWeight() const { return EFCITotWeight; }

public slots:
    void SBCINewClick();
    void SBCIEditClick();
    void SBCICopyClick();
    void SBCIDelClick();
    void SBCIMoveUpClick();
    void SBCIMoveDownClick();

private:
    bool openDialog(const QString& mode);
    QLineEdit* EFCITotPkgs = nullptr;
    QLineEdit* EFCITotWeight = nullptr;
};

class CarrierLinesPage : public LinesPageBase {
    Q_OBJECT
public:
    CarrierLinesPage(MainSession& session, BillController& bills, QWidget* parent = nullptr);
    // CalcCFTotals: the lines and the three totals, read again.
    void refresh(int standOn = 0) override;
    // The four look-up lists that the carrier line dialog offers.
    CarrierLookupLists* lookups() const { return lookups_; }
    QLineEdit* totalHandling() const { return EFCFTotHandQty; }
    QLineEdit* totalPackages() const { return EFCFTotPkgQty; }
    QLineEdit* totalWeight() const { return EFCFTotWeight; }

public slots:
    void SBCFNewClick();
    void SBCFEditClick();
    void SBCFCopyClick();
    void SBCFDelClick();
    void SBCFMoveUpClick();
    void SBCFMoveDownClick();

private:
    bool openDialog(const QString& mode);
    CarrierLookupLists* lookups_ = nullptr;
    QLineEdit* EFCFTotHandQty = nullptr;
    QLineEdit* EFCFTotPkgQty = nullptr;
    QLineEdit* EFCFTotWeight = nullptr;
};

// Creates the predefined carrier information pick window beside the main window (it lives as
// long as the window) and lets the module commands reload the look-up lists and the pick list.
void InstallLineWindows(TFormLading* window);

} // namespace hv::mainprog
