#pragma once
// The report runner without windows: the exports and the report component a window keeps, the
// "$SYS" e-mail settings, and reading a work table into a laid-out report. Every printed or
// previewed report that reads its rows from a work table goes through RunReportForm
// (RunReportForm.h, the window layer), which code without windows reaches through ReportShow.
#include "DataSet.h"
#include "PreviewOptions.h"
#include "Render.h"
#include "Report.h"
#include "ReportRecord.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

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
    QString folder;           // where the export's save dialog starts (empty: the Documents folder)
    QString fileName;         // the name it proposes (empty: the title + ".pdf"); see exportFileName
};

// The PDF file name a bill's report proposes, so that one bill's file does not replace another's:
// "<report>-<bill>.pdf" ("BOLBoth-06141410000000012.pdf"); "<report>.pdf" without a bill.
QString exportFileName(const QString& reportLink, const QString& billNo);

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
// The same with the template `report` already holds (loaded by the call above), for the next
// work table of a run that uses the same template: reads the table and lays out its pages.
QString prepareWorkTableReport(db::Connection& connection, const QString& workTable, const QString& dataSetName,
                               const QString& title, Report& report, Document& out);

// Runs one report whose rows are in a work table, as RunReportForm (RunReportForm.h) does, with
// the same arguments but the window: code without windows (the label and pick-list commands)
// calls this interface, and the window layer implements it with RunReportForm and the window
// that is the preview's parent. Answers an error text, empty on success.
class ReportShow {
public:
    virtual ~ReportShow() = default;
    virtual QString show(const QString& action, db::Connection& connection, MailExport& mail, PdfExport& pdf,
                         bool showExportDialog, db::Connection& pathConnection, const SystemRecord& rec,
                         ReportComponent& component, ReportRecord reportRecord, const QString& dataSetName,
                         bool dropTable, const QString& title) = 0;
};

// Fills a work table in one bulk transaction of `conn` (plain statements: a failure ends the run
// anyway): each row's values, after the test hook `before` (when set) has seen the row, bound to the
// one prepared `insert`. On failure the level is rolled back, `error` holds the database's text and
// the answer is false.
template <class Row>
bool WriteWorkRows(db::Connection& conn, const QString& insert, std::vector<Row>& rows,
                   const std::function<void(int, Row&)>& before, QString& error)
{
    const auto failed = [&] {
        error = conn.lastError();
        conn.rollbackIfOpen();
        return false;
    };
    if (!conn.begin(db::TxMode::Bulk))
        return failed();
    std::vector<QVariantList> values;
    values.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (before)
            before(static_cast<int>(i), rows[i]);
        values.push_back(rows[i].values());
    }
    if (!conn.execBatch(insert, values) || !conn.commit())
        return failed();
    return true;
}

} // namespace hv::report
