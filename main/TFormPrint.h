#pragma once
// "Halvern Print Control": the pages of the current print run, viewed, printed (with the bill's
// copies) and e-mailed as PDF files to the bill's consignee, carrier and origin. The window is
// made at the first print of a run of the program and kept by the main window, so that the
// e-mail subject, message and the ticks carry over from one print to the next. Its decisions
// live in PrintControl (core/PrintControl.h).
#include "MainSession.h"
#include "PrintControl.h"
#include "ReportRunner.h"
#include "StatusPanel.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace hv::mainprog {

class TFormLading;

// The open bill as the print window sees it.
struct PrintBillAccess {
    QString laNo;
    QString coNo, caNo, orNo;            // LaCoNo, LaCaNo, LaOrNo as saved before the print
    // The open bill's LaCopies (the copies field shows it)...
    std::function<int()> copies;
    // ...and how the field changes it: set the value in the bill's edit buffer and mark the bill
    // changed, so that it is saved with the bill. Without it the field is read-only.
    std::function<void(int)> setCopies;
};

class TFormPrint : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrint(MainSession& session, QWidget* parent = nullptr);
    ~TFormPrint() override;

    PrintControl& control() { return control_; }

    // A new print run: the page list is filled (the first page selected) and the PDF list
    // emptied; PDF files of an earlier run are deleted.
    void setPages(const QString& laNo, const std::vector<BolPrintPage>& pages);
    // Arms the one-time activation for the bill and shows the window modally until the user
    // closes it.
    int ShowPrintForm(const PrintBillAccess& bill);
    // Arms the activation without showing (it runs when the window is shown next).
    void arm(const PrintBillAccess& bill);
    // The run is over: its PDF files are deleted and the lists emptied.
    void endRun();

    // Where a page goes for "VIEW" and "PRINT" (one copy per call). Answers an error text, empty
    // on success. The default runs the report runner on the page's table and template.
    using PageSink = std::function<QString(const BolPrintPage& page, const QString& action)>;
    void setPageSink(PageSink sink) { sink_ = std::move(sink); }
    // Test hooks of the e-mail command (the mail transfer, the PDF export).
    BolMailHooks& mailHooks() { return mailHooks_; }
    void setPdfExporter(BolPdfExporter exporter) { exporter_ = std::move(exporter); }

    bool isSending() const { return sending_; }
    int selectedPage() const;

public slots:
    // The one-time activation: first page, copies, the recipients and their boxes, the rights.
    void FormActivate();
    void BtnViewClick();
    void BtnPrintClick();
    void BtnPrintAllClick();
    void BtnSendEMailClick();
    void SpnLaCopiesUpClick();
    void SpnLaCopiesDownClick();
    void Help1Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void printPages(const QList<int>& order, const QString& action);
    QString runPage(const BolPrintPage& page, const QString& action);
    // Takes a typed copies value into the bill; false (with a message) when it is refused.
    bool commitCopies();
    void showCopies();
    void setStatus(const QString& text);
    void applyEnabled();
    void syncLists();

    MainSession& s_;
    PrintControl control_;
    PrintBillAccess bill_;
    bool armed_ = false;
    bool sending_ = false;
    bool viewOnly_ = false;
    std::array<bool, 3> boxEnabled_{};
    PageSink sink_;
    BolMailHooks mailHooks_;
    BolPdfExporter exporter_;
    std::optional<ui::BusyCursor> busy_;

    report::ReportComponent component_;
    report::MailExport mail_;
    report::PdfExport pdf_;

    QListWidget* LBPrintFiles = nullptr;
    QListWidget* LBPrintFileNames = nullptr;
    QListWidget* LBPDFFileNames = nullptr;
    QLineEdit* EFLaCopies = nullptr;
    QWidget* SpnLaCopies = nullptr;
    QPushButton* BtnView = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnPrintAll = nullptr;
    QCheckBox* CkConsignee = nullptr;
    QCheckBox* CkCarrier = nullptr;
    QCheckBox* CkOrigin = nullptr;
    QLabel* LblCoName = nullptr;
    QLabel* LblCoEmail = nullptr;
    QLabel* LblCaName = nullptr;
    QLabel* LblCaEmail = nullptr;
    QLabel* LblOrName = nullptr;
    QLabel* LblOrEmail = nullptr;
    QLineEdit* EFEmailSubject = nullptr;
    QPlainTextEdit* MmoPrintEMailBody = nullptr;
    QPushButton* BtnSendEMail = nullptr;
    QLabel* LblEMailStatus = nullptr;
    QToolButton* BtnClose = nullptr;
    QToolButton* BtnHelp = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Help1 = nullptr;
};

// The main window's print control window, made on first use (a child of the main window named
// "FormPrint") and kept for the rest of the run.
TFormPrint& PrintWindowOf(TFormLading& form);

} // namespace hv::mainprog
