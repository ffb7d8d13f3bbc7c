#pragma once
// The report runner with its windows: every printed or previewed report that reads its rows from
// a work table goes through RunReportForm. The caller fills the work table and describes the run
// in a ReportRecord; the runner reads the table on the given connection, loads the template named
// after the report from the report folder, hands the e-mail settings to the mail export, prints
// or previews, and drops the work table when asked.
#include "ReportRunner.h"

class QWidget;

namespace hv::report {

// Runs one report, the arguments in the runner's order:
//  window      the calling window (parent of the preview);
//  action      "PRINT" (exactly) prints without a dialog on component.print.printerName (empty:
//              the default printer); any other text shows the preview modally, whose print
//              command shows the print dialog;
//  connection  where the work table is read (and dropped);
//  mail, pdf   the exports: mail gets the title as subject, the four lines and the "$SYS"
//              sender settings; pdf.showDialog gets `showExportDialog`; unless the component's
//              preview has an e-mail command of its own, the preview's e-mail command sends the
//              report with these settings (MailExportDialog.h);
//  pathConnection where the "$SYS" rows are read;
//  rec         the report folder (rec.ReportFolder);
//  component   the engine; it is loaded with this run's template only;
//  reportRecord by value: ReportLink names the template, WorkTable the rows;
//  dataSetName the data set the template reads ("frxDBBOL");
//  dropTable   drop the work table afterwards, whatever happened (a failed drop is not reported);
//  title       document title and e-mail subject.
// Answers an error text, empty on success (a missing template, a field the table lacks, a
// printer that is not there). The runner shows no message itself.
QString RunReportForm(QWidget* window, const QString& action, db::Connection& connection, MailExport& mail,
                      PdfExport& pdf, bool showExportDialog, db::Connection& pathConnection, const SystemRecord& rec,
                      ReportComponent& component, ReportRecord reportRecord, const QString& dataSetName,
                      bool dropTable, const QString& title);

// ReportShow for code without windows: RunReportForm with `window` as the preview's parent.
class WindowReportShow final : public ReportShow {
public:
    explicit WindowReportShow(QWidget* window = nullptr) : window_(window) {}
    QString show(const QString& action, db::Connection& connection, MailExport& mail, PdfExport& pdf,
                 bool showExportDialog, db::Connection& pathConnection, const SystemRecord& rec,
                 ReportComponent& component, ReportRecord reportRecord, const QString& dataSetName, bool dropTable,
                 const QString& title) override;

private:
    QWidget* window_;
};

} // namespace hv::report
