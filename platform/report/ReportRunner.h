#pragma once
// The report runner: every printed or previewed report that reads its rows from a work table
// goes through RunReportForm. The caller fills the work table and describes the run in a
// ReportRecord; the runner reads the table on the given connection, loads the template named
// after the report from the report folder, hands the e-mail settings to the mail export, prints
// or previews, and drops the work table when asked.
#include "DataSet.h"
#include "PreviewDialog.h"
#include "Render.h"
#include "Report.h"
#include "ReportRecord.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace hv::report {

// The maker's web address named in the closing line of a report e-mail.
inline constexpr const char* kMakerWebAddress = "www.halvern.example";

// What the preview's e-mail command sends a report with. The runner sets the subject and the
// lines on every run and copies each sender setting whose "$SYS" row exists; a setting without
// a row keeps the value it had.
struct MailExport {
    QString subject;
    QStringList lines;
    QString fromAddress;    // EMAIL_ADDRESS
    QString fromName;       // EMAIL_NAME
    QString organisation;   // EMAIL_ORG
    QString server;         // EMAIL_SMTP
    QString userName;       // EMAIL_AUTH_NAME
    QString password;       // EMAIL_AUTH_PSWD
    int port = 25;          // EMAIL_SMTP_PORT
    bool authenticate = false;   // EMAIL_AUTH "1": log on with the name and password
};

// The PDF export of the preview.
struct PdfExport {
    bool showDialog = true;   // ask for the file name (the preview's export always asks)
    QString folder;           // where the export's save dialog starts
};

// The report component a window keeps: the engine, how the preview and printing behave, and
// the document of the last run.
struct ReportComponent {
    Report report;            // holds the template of the current run only
    PreviewOptions preview;   // zoom, e-mail command (hidden while empty), print dialog
    PrintOptions print;       // printer (by name; the caller chooses it), copies, output file
    Document document;        // the pages of the last run
    int zoomLeft = 0;         // the zoom mode the user left the last preview in
};

// The four lines of a report e-mail: 'Attached is the report, "<title>".', two empty lines, and
// the closing line naming the system and the maker's web address.
QStringList reportMailLines(const QString& title);

// Copies the sender settings of the "$SYS" rows that exist into `mail` (rows are never
// created). A port that is not a whole number leaves the port as it was.
void readMailSettings(db::Connection& pathConnection, MailExport& mail);

// The rows of a work table, ordered by its first column (the key of every work table the
// system builds: BOLNo, ...), as a data set of that name. Answers an error text, empty on
// success. The table name must be one the system builds (letters, digits, "_", "$", "#").
QString readWorkTable(db::Connection& connection, const QString& workTable, const QString& dataSetName,
                      DataSet& out);

// Reads the work table, loads the template named after the report from the report folder and
// lays out the pages. Answers an error text, empty on success; on failure `report` holds no
// template and `out` no pages, so nothing of an earlier report can be printed.
QString prepareWorkTableReport(db::Connection& connection, const QString& reportFolder, const QString& reportLink,
                               const QString& workTable, const QString& dataSetName, const QString& title,
                               Report& report, Document& out);

// Runs one report, the arguments in the runner's order:
//  window      the calling window (parent of the preview);
//  action      "PRINT" (exactly) prints without a dialog on component.print.printerName (empty:
//              the default printer); any other text shows the preview modally, whose print
//              command shows the print dialog;
//  connection  where the work table is read (and dropped);
//  mail, pdf   the exports: mail gets the title as subject, the four lines and the "$SYS"
//              sender settings; pdf.showDialog gets `showExportDialog`; unless the component's
//              preview has an e-mail command of its own, the preview's e-mail command sends the
//              report with these settings (ReportMail.h);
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

} // namespace hv::report
