/*
 * Turns a report template plus data sets into a laid-out document, then either prints it without a
 * dialog or shows it in a modal preview, answering an error text that is empty on success.
 * runReport loads, binds and lays out, stopping at the first error, then hands the document to
 * runDocument.
 */
#include "ReportRun.h"

#include "Report.h"

namespace hv::report {

QString runDocument(const QString& action, const Document& doc, const RunOptions& options, int* zoomOut)
{
    if (action == QLatin1String("PRINT")) {
        if (zoomOut)
            *zoomOut = options.preview.zoomMode;
        return printDocument(doc, options.print);
    }
    // Copies of 0 or 1 and an empty printer name count as unset, so the preview falls back to the
    // print options for them.
    PreviewOptions preview = options.preview;
    if (preview.printerName.isEmpty())
        preview.printerName = options.print.printerName;
    if (preview.copies <= 1)
        preview.copies = options.print.copies;
    const int zoom = showPreview(doc, preview, options.parent);
    if (zoomOut)
        *zoomOut = zoom;
    return {};
}

QString runReport(const QString& action, const QString& reportFolder, const QString& reportLink,
                  const std::vector<DataSet>& dataSets, const RunOptions& options, int* zoomOut)
{
    Report report;
    if (const QString err = report.loadFile(templateFile(reportFolder, reportLink)); !err.isEmpty())
        return err;
    for (const DataSet& d : dataSets)
        report.setDataSet(d);
    for (auto it = options.parameters.begin(); it != options.parameters.end(); ++it)
        report.setParameter(it.key(), it.value());
    if (!options.title.isEmpty())
        report.setTitle(options.title);
    Document doc;
    if (const QString err = report.prepare(doc); !err.isEmpty())
        return err;
    return runDocument(action, doc, options, zoomOut);
}

} // namespace hv::report
