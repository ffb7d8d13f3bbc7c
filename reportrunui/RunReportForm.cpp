/*
 * Runs one work-table report: prepares the engine from the table and the template, fills in the
 * mail and PDF export settings, builds RunOptions and hands the document to runDocument. A scope
 * guard drops the work table when dropTable is set and a table is named, on the early error return
 * as well as after the run. WindowReportShow only forwards to RunReportForm with its stored
 * window.
 */
#include "RunReportForm.h"

#include "ConnectionSettings.h"
#include "MailExportDialog.h"
#include "PathRows.h"
#include "ReportRun.h"

#include <QScopeGuard>

namespace hv::report {

// mail and pdf are changed in place, so after the call the caller holds the subject, the lines,
// the mail settings and the dialog flag set here.
QString RunReportForm(QWidget* window, const QString& action, db::Connection& connection, MailExport& mail,
                      PdfExport& pdf, bool showExportDialog, db::Connection& pathConnection, const SystemRecord& rec,
                      ReportComponent& component, ReportRecord reportRecord, const QString& dataSetName,
                      bool dropTable, const QString& title)
{
    // The work table goes on every way out of the run.
    auto drop = qScopeGuard([&] {
        // An empty WorkTable name skips the drop even when dropTable is set.
        if (dropTable && !reportRecord.WorkTable.isEmpty())
            DropTable(reportRecord.WorkTable, connection);
    });

    // An error here returns before the exports or the options are touched, and the guard still
    // runs.
    const QString err = prepareWorkTableReport(connection, rec.ReportFolder, reportRecord.ReportLink.str(),
                                               reportRecord.WorkTable, dataSetName, title, component.report,
                                               component.document);
    if (!err.isEmpty())
        return err;

    pdf.showDialog = showExportDialog;
    mail.subject = title;
    mail.lines = reportMailLines(title);
    readMailSettings(pathConnection, mail);

    RunOptions options;
    options.parent = window;
    options.title = title;
    options.preview = component.preview;
    // The preview's own folder wins. Otherwise pdf.folder is used, and DocumentsFolder() when that
    // is empty too. The file name falls back to pdf.fileName the same way.
    if (options.preview.exportFolder.isEmpty())
        options.preview.exportFolder = pdf.folder.isEmpty() ? DocumentsFolder() : pdf.folder;
    if (options.preview.exportFileName.isEmpty())
        options.preview.exportFileName = pdf.fileName;
    options.print = component.print;
    // A command set on the component is kept. Otherwise the mail settings, already filled in
    // above, are copied into the lambda, so later changes to the caller's MailExport do not reach
    // the preview's e-mail command.
    if (!options.preview.email) {
        const MailExport settings = mail;
        options.preview.email = [settings](const Document& doc, QWidget* parent) { runMailExport(settings, doc, parent); };
    }
    return runDocument(action, component.document, options, &component.zoomLeft);
}

QString WindowReportShow::show(const QString& action, db::Connection& connection, MailExport& mail, PdfExport& pdf,
                               bool showExportDialog, db::Connection& pathConnection, const SystemRecord& rec,
                               ReportComponent& component, ReportRecord reportRecord, const QString& dataSetName,
                               bool dropTable, const QString& title)
{
    // reportRecord was taken by value, so it is moved on rather than copied again.
    return RunReportForm(window_, action, connection, mail, pdf, showExportDialog, pathConnection, rec, component,
                         std::move(reportRecord), dataSetName, dropTable, title);
}

} // namespace hv::report
