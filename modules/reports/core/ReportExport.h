#pragma once
// The export of an extract table (a print-queue entry's "PrintQ" table or a query run's "#Work"
// table) to a file the user chooses: comma-separated values, a spreadsheet (XLSX), the record-set
// XML format, or, for three report links, a text file. The folder and name of each user's last
// export of a report link are remembered in the user's Path row.
//
// Files are written under a temporary name in the chosen folder and renamed over the target only
// when complete: a failure leaves an existing file as it was and remembers nothing.
#include "Result.h"
#include "ReportRecord.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace hv::reports {

// The file types in the order of the save dialog's type box (the type index, from 1).
enum class ExportFileType { None = 0, Txt = 1, Csv = 2, Xml = 3, Xlsx = 4 };

// The save dialog's type box, in type-index order.
QStringList ExportFilters();
// The type of a type-box entry; None for any other text.
ExportFileType ExportTypeOfFilter(const QString& filter);
// The type-box entry of a type; empty for None.
QString ExportFilterOf(ExportFileType type);
// ".TXT", ".CSV", ".XML", ".XLSX"; empty for None.
QString ExportExtension(ExportFileType type);
// The type a stored file name picks by its extension, upper-cased: ".TXT", ".CSV", ".XML", and
// ".XLS" or ".XLSX" for the spreadsheet; None for any other.
ExportFileType ExportTypeOfName(const QString& fileName);
// The name with its extension (from the last "." of the file's own name) replaced by the type's
// extension; the name as it is for None.
QString WithExportExtension(const QString& fileName, ExportFileType type);
// The extension of a file name as typed, with its "." ("" when it has none).
QString FileExtension(const QString& fileName);
// Whether a text file export is defined for the report link (DailyStatusInterface, DealExport,
// InsuranceExport; compared exactly).
bool TextExportDefined(const QString& reportLink);

// Data rows a spreadsheet export takes at most (a sheet's rows less the header row).
inline constexpr qint64 kMaxSpreadsheetRows = 1048575;

// The text of a value in a CSV line or a spreadsheet cell, by the column's type in the extract
// table: text with double quotes and commas as blanks; whole numbers in digits (NULL 0); bits
// "Y"/"N" (NULL "N"); money and decimals with two decimals and "." whatever the locale (NULL
// "0.00"); date-times "mm/dd/yyyy" (NULL empty). A column the description does not hold
// (`column` nullptr) gives its value's text with quotes and commas as blanks.
QString ExportValueText(const db::ColumnDef* column, const QVariant& value);
// The same for a CSV line: line feeds and carriage returns become blanks too.
QString CsvValueText(const db::ColumnDef* column, const QVariant& value);
// The same for a spreadsheet cell: a line break (CR LF, CR or LF) becomes one line feed, which
// spreadsheet programs show as a line break in the cell.
QString SheetValueText(const db::ColumnDef* column, const QVariant& value);

// Where the export shows its progress and asks whether to stop: the report progress panel of
// the reports window. The default shows nothing and never stops.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void showText(const QString& text) { (void)text; }
    virtual void setMeter(int percent) { (void)percent; }
    // Serves a pending stop request: true when the user asked to stop and confirmed it.
    virtual bool stopRequested() { return false; }
};

// The table to export. `description` is the extract table's description when the caller has
// it: its columns give the types and the spelling of the names (the server returns them in
// lower case); a column it does not hold keeps the name the database returns.
struct ExportSource {
    QString table;
    const db::TableDef* description = nullptr;
};

struct ExportOutcome {
    qint64 rows = 0;       // rows written
    bool stopped = false;  // the user stopped a CSV or text export part-way
};

// 'Cannot read the table "<table>".': the failure of every read of the table to export or show.
QString CannotReadTable(const QString& table);

// The columns of the table in table order, each with its description where there is one.
struct ExportColumn {
    QString name;                          // as shown in headers
    QString returnedName;                  // as the database returns it
    const db::ColumnDef* column = nullptr; // nullptr: not described
};
ResultOf<QList<ExportColumn>> ExportColumns(db::Connection& conn, const ExportSource& source);
// The number of rows of the table.
ResultOf<qint64> ExportRowCount(db::Connection& conn, const ExportSource& source);

// Writes the table to `fileName` as `type` (not None), with the progress texts and the meter;
// CSV and text exports serve stop requests after each row and keep the rows written so far.
// A spreadsheet of more rows than kMaxSpreadsheetRows is refused before anything is written.
// `sheetName` names the spreadsheet's sheet (cut to 31 characters; "Sheet1" when empty).
ResultOf<ExportOutcome> WriteExportFile(db::Connection& conn, const ExportSource& source, ExportFileType type,
                                        const QString& fileName, ExportProgress& progress,
                                        const QString& sheetName = {});

// The export command: the save dialog (through the message service), the user's Path row of
// the report link (created on first use with the Documents folder and "<link>.xlsx"), the
// extension rules and their messages, the write, and the Path row updated with the folder, the
// name, the run time and the report's dates. The Path row belongs to `userId`
// (SystemRecord.UserID: "$SYS" with security off). Shows its own messages.
void ExportReportData(db::Connection& conn, const QString& userId, const ReportRecord& report,
                      const ExportSource& source, ExportProgress& progress);

} // namespace hv::reports
