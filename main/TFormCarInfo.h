#pragma once
// The carrier line dialog: adds a line (optionally filled from predefined carrier information,
// with a quantity pulled from inventory), adds a copy of the current line ("Clone", without its
// inventory link) or edits the current line (never its stock). Saving writes the line at once
// (CarrierLines); when that is refused or fails the dialog says why and stays open, and nothing
// was written.
#include "CarrierLines.h"
#include "CarrierLookupLists.h"

#include <QDialog>
#include <QObject>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hv::ui {
class CalcEdit;
class RowsModel;
}

namespace hv::mainprog {

struct MainSession;

using ui::CarrierLookupLists;

class TFormCarInfo : public QDialog {
    Q_OBJECT
public:
    TFormCarInfo(MainSession& session, CarrierLookupLists& lookups, const QString& bill, const QString& mode,
                 const std::optional<CarrierLine>& current, QWidget* parent = nullptr);

    // "Add", "Clone" (until the first activation, which makes it "Add") or "Edit".
    QString CarInfoMode() const { return mode_; }
    int savedLine() const { return savedLine_; }
    CarrierLineValues fieldValues() const;
    // The pull that saving the new line will make (item, receipt, quantity); none in mode "Edit".
    std::optional<InventoryLink> pendingPull() const { return mode_ == u"Add" ? pull_ : std::nullopt; }
    // The further description lines ("Multiple Lines").
    QStringList moreDescriptions() const;
    // Fills the fields from a use of the pick window (TFormCFPDGet).
    void applyPick(const PickUse& use);

public slots:
    void SBSaveClick();
    void SBCFPDGetClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void showPull();

    MainSession& s_;
    QString bill_;
    QString mode_;
    std::optional<CarrierLine> current_;
    std::optional<InventoryLink> pull_;
    bool activated_ = false;
    int savedLine_ = 0;

    QLineEdit* EFCFHandQty = nullptr;
    QComboBox* LUCFHandType = nullptr;
    QLineEdit* EFCFPkgQty = nullptr;
    QComboBox* LUCFPkgType = nullptr;
    ui::CalcEdit* EFCFWeight = nullptr;
    QCheckBox* CkCFHazmat = nullptr;
    QComboBox* LUCFDesc = nullptr;
    QComboBox* LUCFLTLNMFC = nullptr;
    QComboBox* LUCFLTLClass = nullptr;
    QLabel* LblCFPD = nullptr;
    QToolButton* SBCFPDGet = nullptr;
    QLabel* LblCFPDMultiLine = nullptr;
    QPlainTextEdit* MmoCFPDMultiLine = nullptr;
    QLabel* LblCFInvLbl = nullptr;
    QLabel* LblCFInvQty = nullptr;
    QLabel* LblCFInvItemNo = nullptr;
    QLabel* LblCFInvNo = nullptr;
    QLabel* LblCFInvWarning = nullptr;
    QPushButton* SBSave = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// Shows the dialog modally (tests may replace how it is run); true when a line was saved, with
// the line to stand on in `line`.
bool EditCarInfo(MainSession& session, CarrierLookupLists& lookups, const QString& bill, const QString& mode,
                 const std::optional<CarrierLine>& current, QWidget* parent, int* line = nullptr);
// How EditCarInfo runs the dialog (exec() when not set).
extern std::function<int(TFormCarInfo&)> RunCarInfoDialog;

} // namespace hv::mainprog
