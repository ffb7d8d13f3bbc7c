#pragma once
// The customer order line dialog: adds a line, adds a copy of the current line ("Clone") or
// edits the current line. Saving writes the line at once (OrderLines); when that fails the
// dialog says why and stays open, and nothing was written.
#include "OrderLines.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hv::mainprog {

struct MainSession;

class TFormCustInfo : public QDialog {
    Q_OBJECT
public:
    // `current` is the line of modes "Clone" and "Edit" (as stored when the dialog opens).
    TFormCustInfo(MainSession& session, const QString& bill, const QString& mode, const std::optional<OrderLine>& current,
                  QWidget* parent = nullptr);

    // "Add", "Clone" (until the first activation, which makes it "Add") or "Edit".
    QString CustInfoMode() const { return mode_; }
    // The line written by the last successful save; 0 before.
    int savedLine() const { return savedLine_; }
    // The values the fields hold.
    OrderLineValues fieldValues() const;

public slots:
    void SBSaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();

    MainSession& s_;
    QString bill_;
    QString mode_;
    std::optional<OrderLine> current_;
    bool activated_ = false;
    int savedLine_ = 0;

    QLabel* heading_ = nullptr;
    QLineEdit* EFCIOrderNo = nullptr;
    QLineEdit* EFCIPkgs = nullptr;
    QLineEdit* EFCIWeight = nullptr;
    QCheckBox* CkCIPallet = nullptr;
    QLineEdit* EFCIInfo = nullptr;
    QPushButton* SBSave = nullptr;
    QPushButton* BitBtn1 = nullptr;
};

// Shows the dialog modally (tests may replace how it is run); true when a line was saved, with
// its number in `line`.
bool EditCustInfo(MainSession& session, const QString& bill, const QString& mode, const std::optional<OrderLine>& current,
                  QWidget* parent, int* line = nullptr);
// How EditCustInfo runs the dialog (exec() when not set).
extern std::function<int(TFormCustInfo&)> RunCustInfoDialog;

} // namespace hv::mainprog
