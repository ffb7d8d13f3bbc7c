#pragma once
// The label and pick-list commands of the bill notebook's Print page, as one panel the page
// embeds: the style group "Pallet Label Print Style" (RGPalletLabelStyle), the skip field with
// its spinner (EFPalletLabelSkip, SpnPalletLabelSkip), "Print Pallet Labels" (SBPalletLabel),
// "Create Bar Code BMP File Only" (SBPrintBarCodeOnly) and "Create Inventory Pick List"
// (SBPrintPickList). The work is done by PalletLabels.h and PickList.h; the panel supplies the
// open bill's current values, saving, the meter, the printer and the preview.
#include "PalletLabels.h"
#include "PickList.h"
#include "RunReportForm.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace hv::mainprog {

class TFormLading;

// The skip field's spinner: an up and a down arrow (SpnPalletLabelSkipUp, SpnPalletLabelSkipDown).
// Up adds 1 while the field is below 999, down subtracts 1 while it is above 0.
class LabelSkipSpinner : public QWidget {
    Q_OBJECT
public:
    LabelSkipSpinner(QSpinBox* field, QWidget* parent = nullptr);
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

public slots:
    void stepUp();
    void stepDown();

private:
    QSpinBox* field_;
    QToolButton* up_;
    QToolButton* down_;
};

class LabelPrintPanel : public QWidget {
    Q_OBJECT
public:
    // The panel works on `form`'s session and open bill (form.bills()).
    explicit LabelPrintPanel(TFormLading& form, QWidget* parent = nullptr);
    ~LabelPrintPanel() override;

    // The checked item of RGPalletLabelStyle; -1 when the stored PALLETLABEL names none of them
    // (such an index prints one label on the 5164 template).
    int labelStyle() const;
    int labelSkip() const;    // EFPalletLabelSkip, 0..999
    void setLabelSkip(int skip);
    // Shows the session's PALLETLABEL (read at start-up) in the style group; runs on every show.
    void showSettings();

    // The report engine of the panel's previews; tests may set its print options.
    report::ReportComponent& component() { return component_; }
    // The runner's action, "VIEW" (a preview); tests print with "PRINT".
    void setAction(const QString& action) { action_ = action; }

public slots:
    // A style was chosen: stored under PALLETLABEL and kept in the session.
    void RGPalletLabelStyleClick(int index);
    LabelRunResult SBPalletLabelClick();
    BarcodeFileResult SBPrintBarCodeOnlyClick();
    LabelRunResult SBPrintPickListClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    LabelRunContext context();
    LabelBillValues billValues() const;
    void afterRun();

    TFormLading& form_;
    report::ReportComponent component_;
    report::MailExport mail_;
    report::PdfExport pdf_;
    report::WindowReportShow reports_;   // RunReportForm with the main window as the preview's parent
    QString action_ = QStringLiteral("VIEW");
    bool running_ = false;

    QGroupBox* RGPalletLabelStyle = nullptr;
    QButtonGroup* styleButtons_ = nullptr;
    QSpinBox* EFPalletLabelSkip = nullptr;
    LabelSkipSpinner* SpnPalletLabelSkip = nullptr;
    QPushButton* SBPalletLabel = nullptr;
    QPushButton* SBPrintBarCodeOnly = nullptr;
    QPushButton* SBPrintPickList = nullptr;
};

} // namespace hv::mainprog
