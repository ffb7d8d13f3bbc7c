#pragma once
// Running a report: print without a dialog, or preview.
#include "DataSet.h"
#include "PreviewDialog.h"
#include "Render.h"

#include <QVariantMap>

namespace hv::report {

struct RunOptions {
    QWidget* parent = nullptr;
    QString title;                 // document title; the template's when empty
    QVariantMap parameters;        // report parameters ("SkipCells", ...)
    PreviewOptions preview;        // zoom, e-mail command, print dialog, export folder
    PrintOptions print;            // printer and copies for "PRINT"
};

// "PRINT" (exactly, as written) prints without a dialog; any other action shows the preview
// modally. Answers an error text, empty on success. `zoomOut` receives the zoom mode the
// preview was left in.
QString runDocument(const QString& action, const Document& doc, const RunOptions& options, int* zoomOut = nullptr);

// Loads the template named after the report from the report folder, binds it to the data sets,
// lays it out and runs it as runDocument does. Answers an error text (missing or malformed
// template, unknown field, printing failure), empty on success.
QString runReport(const QString& action, const QString& reportFolder, const QString& reportLink,
                  const std::vector<DataSet>& dataSets, const RunOptions& options, int* zoomOut = nullptr);

} // namespace hv::report
