// The report runner over a real work table on both backends: key order, the template named
// after the report, "PRINT" against a preview, the drop flag on every way out, and the mail
// export's subject, lines and "$SYS" sender settings.
#include "DbTest.h"
#include "SchemaSupport.h"
#include "../report/PdfTools.h"

#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "PathRows.h"
#include "PreviewDialog.h"
#include "RunReportForm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::report;

namespace {

// Written to WorkList.fr3 in SetUp, so the report link "WorkList" finds it. Each detail row prints
// "Row N", the name and the money-formatted amount from dataset frxDBWork, which is the dataset
// name run() passes to RunReportForm.
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Work list" units="in">
  <page size="letter" margin="0.5"/>
  <data dataset="frxDBWork">
    <detail height="0.2">
      <text x="0" y="0" w="1" h="0.2">Row [frxDBWork.RowNo]</text>
      <text x="1" y="0" w="3" h="0.2">[frxDBWork.RowName]</text>
      <text x="4" y="0" w="2" h="0.2" align="right">[frxDBWork.RowAmount : money]</text>
    </detail>
  </data>
</report>
)";

// Three columns keyed on RowNo. The first test expects the printed rows to follow this key, not
// the order the rows were inserted in.
db::TableDef workDef()
{
    db::TableDef t;
    t.name = QStringLiteral("WorkList");
    t.columns = {db::ColumnDef{.name = QStringLiteral("RowNo"), .type = db::ColumnType::Int, .nullable = false},
                 db::ColumnDef{.name = QStringLiteral("RowName"), .type = db::ColumnType::VarChar, .size = 30},
                 db::ColumnDef{.name = QStringLiteral("RowAmount"), .type = db::ColumnType::Money}};
    t.key = {QStringLiteral("RowNo")};
    return t;
}

// Closes the modal preview that is about to open, by its Close button.
void closePreviewSoon(int* seenPages)
{
    // A zero-delay single shot only runs once the event loop spins inside the preview's modal
    // exec, so the preview is then the active modal widget. Call this before run(), never after
    // it.
    QTimer::singleShot(0, [seenPages] {
        auto* dlg = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        *seenPages = dlg->pageCount();
        // Closing through the button ends the modal loop, so RunReportForm can return and the test
        // can go on.
        dlg->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
}

class ReportRunner : public hvtest::DbTest {
protected:
    // The template and the output path must be in place before any run. ReportFolder points the
    // runner at the temporary folder, and printing goes to a file the tests can read back.
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        QFile f(folder.filePath(QStringLiteral("WorkList.fr3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTemplate);
        f.close();
        rec.ReportFolder = folder.path();
        component.print.outputFile = folder.filePath(QStringLiteral("printed.pdf"));
    }

    // A work table with rows stored out of key order.
    QString makeTable()
    {
        QString name;
        // CreateTable returns the name it built in `name`, and that name is the one later handed
        // to run().
        EXPECT_TRUE(CreateTable(workDef(), name, true, false, conn(), false)) << qPrintable(conn().lastError());
        // Inserting 3, 1, 2 makes the stored order differ from the key order, so a sorted printout
        // proves the runner sorts.
        for (int n : {3, 1, 2})
            EXPECT_TRUE(conn().exec(QStringLiteral("INSERT INTO ") + db::Dialect::tableRef(name)
                                        + QStringLiteral(" (RowNo, RowName, RowAmount) VALUES (?, ?, ?)"),
                                    {n, QStringLiteral("Name %1").arg(n), QVariant::fromValue(Money::fromRaw(12345000LL * n))}));
        return name;
    }

    QString run(const QString& action, const QString& link, const QString& table, bool drop, const QString& title)
    {
        ReportRecord rr;
        rr.ReportLink = link;
        rr.WorkTable = table;
        // The preview flag is true for every action except exactly "PRINT". The compare is
        // case-sensitive, so "Print" previews. An empty return string means success.
        return RunReportForm(nullptr, action, conn(), mail, pdf, action != u"PRINT", conn(), rec, component, rr,
                             QStringLiteral("frxDBWork"), drop, title);
    }

    // A fresh temporary folder for each test, removed with the fixture, so templates and PDFs
    // never carry over.
    QTemporaryDir folder;
    SystemRecord rec;
    MailExport mail;
    PdfExport pdf;
    ReportComponent component;
    // Records shown messages and file requests instead of showing dialogs, so tests can check what
    // would have been asked.
    hvtest::ScriptedMessages msgs;
};

TEST_P(ReportRunner, PrintsTheRowsInKeyOrderAndKeepsTheTableWithoutTheDropFlag)
{
    const QString table = makeTable();
    ASSERT_EQ(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), table, false, QStringLiteral("Rows")), QString());
    const QString text = hvtest::pdfText(component.print.outputFile, false);
    const int r1 = text.indexOf(QStringLiteral("Row 1")), r2 = text.indexOf(QStringLiteral("Row 2")),
              r3 = text.indexOf(QStringLiteral("Row 3"));
    ASSERT_GE(r1, 0);
    EXPECT_LT(r1, r2);
    EXPECT_LT(r2, r3);
    // Row 3 stores the raw value 12345000 × 3 = 37035000, which must print as 3,703.50. So the
    // money format reads raw values as ten-thousandths.
    EXPECT_TRUE(text.contains(QStringLiteral("3,703.50"))) << qPrintable(text);
    EXPECT_TRUE(TableExists(conn(), table));
    // A straight print never asks where to save a PDF, and no message may appear on success.
    EXPECT_TRUE(pdf.showDialog == false);
    EXPECT_TRUE(msgs.shown.empty());

    // The same table is run again, now with the drop flag, so its removal comes from this run
    // alone.
    ASSERT_EQ(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), table, true, QStringLiteral("Rows")), QString());
    EXPECT_FALSE(TableExists(conn(), table));
}

TEST_P(ReportRunner, AMissingTemplateIsAnErrorAndTheEarlierTemplateIsNeverUsed)
{
    const QString table = makeTable();
    ASSERT_EQ(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), table, false, QStringLiteral("Rows")), QString());
    // The first run leaves WorkList loaded, which is the state the failing run must not reuse.
    ASSERT_TRUE(component.report.isLoaded());
    // The output is removed so the check below proves the failing run wrote nothing.
    QFile::remove(component.print.outputFile);

    // The error names the full path of the missing template. The report is unloaded and the
    // document emptied, so the earlier WorkList pages cannot be printed in its place.
    const QString err = run(QStringLiteral("PRINT"), QStringLiteral("BOLNope"), table, true, QStringLiteral("Rows"));
    EXPECT_TRUE(err.contains(folder.filePath(QStringLiteral("BOLNope.fr3")))) << qPrintable(err);
    EXPECT_FALSE(component.report.isLoaded());
    EXPECT_EQ(component.document.pageCount(), 0);
    EXPECT_FALSE(QFile::exists(component.print.outputFile));
    // Dropped on the failing way out too.
    EXPECT_FALSE(TableExists(conn(), table));

    // A table that is not there (or a name the system does not build) is an error as well.
    EXPECT_FALSE(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), table, true, QStringLiteral("Rows")).isEmpty());
    // A name holding a semicolon and a second statement is rejected with a message. The Path table
    // still existing shows the text never ran as SQL.
    EXPECT_TRUE(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), QStringLiteral("Lading; DROP TABLE Path"), true,
                    QStringLiteral("Rows"))
                    .contains(QStringLiteral("is not the name of a work table")));
    EXPECT_TRUE(TableExists(conn(), QStringLiteral("Path")));
}

TEST_P(ReportRunner, AnyOtherActionPreviews)
{
    const QString table = makeTable();
    int pages = 0;
    closePreviewSoon(&pages);
    // Mixed-case "Print" is not "PRINT", so it previews, and closePreviewSoon records the page
    // count.
    ASSERT_EQ(run(QStringLiteral("Print"), QStringLiteral("WorkList"), table, true, QStringLiteral("Rows")), QString());
    // All three rows fit on one letter page.
    EXPECT_EQ(pages, 1);
    // Previewing writes no print file, but it turns on the export's save dialog.
    EXPECT_FALSE(QFile::exists(component.print.outputFile));
    EXPECT_TRUE(pdf.showDialog);
    EXPECT_FALSE(TableExists(conn(), table));
}

// The preview's PDF export proposes the name and folder the caller's export gives, else the
// title in the Documents folder.
TEST_P(ReportRunner, ThePreviewsExportProposesTheCallersNameAndFolder)
{
    // With no file name, the proposal is the title plus ".pdf". With no folder, it is the
    // Documents folder. When given, both pass through unchanged.
    const struct Case {
        QString fileName, folder;
        QString proposed, proposedFolder;
    } cases[] = {
        {QString(), QString(), QStringLiteral("Rows.pdf"), DocumentsFolder()},
        {QStringLiteral("WorkList-06141410000000012.pdf"), QString(), QStringLiteral("WorkList-06141410000000012.pdf"),
         DocumentsFolder()},
        {QStringLiteral("WorkList-06141410000000012.pdf"), folder.path(), QStringLiteral("WorkList-06141410000000012.pdf"),
         folder.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString() + " in " + c.folder.toStdString());
        // These are cleared for each case so a request or proposal from the case before cannot
        // satisfy this one.
        msgs.fileRequests.clear();
        component.preview.exportFolder.clear();
        component.preview.exportFileName.clear();
        pdf.fileName = c.fileName;
        pdf.folder = c.folder;
        // The export click raises exactly one file request, which the scripted messages answer as
        // cancelled, and then the preview is closed.
        QTimer::singleShot(0, [] {
            auto* dlg = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<QToolButton*>(QStringLiteral("BtnExportPdf"))->click();   // cancelled
            dlg->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
        });
        // A fresh table is made each pass because the drop flag removes it.
        ASSERT_EQ(run(QStringLiteral("VIEW"), QStringLiteral("WorkList"), makeTable(), true, QStringLiteral("Rows")), QString());
        ASSERT_EQ(msgs.fileRequests.size(), 1u);
        EXPECT_EQ(msgs.fileRequests[0].fileName, c.proposed);
        EXPECT_EQ(msgs.fileRequests[0].folder, c.proposedFolder);
    }
    // A non-empty suffix is joined to the name with a hyphen. An empty one gives just the name
    // plus ".pdf".
    EXPECT_EQ(exportFileName(QStringLiteral("BOLBoth"), QStringLiteral("06141410000000012")),
              QStringLiteral("BOLBoth-06141410000000012.pdf"));
    EXPECT_EQ(exportFileName(QStringLiteral("InvPickList"), QString()), QStringLiteral("InvPickList.pdf"));
}

TEST_P(ReportRunner, MailExportGetsTitleLinesAndTheSenderSettingsThatExist)
{
    // Preset values show which fields the "$SYS" settings overwrite and which they leave alone.
    mail.fromName = QStringLiteral("Kept");
    mail.port = 2525;
    // No "$SYS" e-mail rows: the export keeps its own values.
    ASSERT_EQ(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), makeTable(), true, QStringLiteral("First report")), QString());
    EXPECT_EQ(mail.subject, QStringLiteral("First report"));
    EXPECT_EQ(mail.lines, reportMailLines(QStringLiteral("First report")));
    EXPECT_EQ(mail.fromName, QStringLiteral("Kept"));
    EXPECT_EQ(mail.port, 2525);
    // Passing false reads the setting without creating it, so the runner left no row behind.
    EXPECT_FALSE(SystemSetting(conn(), QStringLiteral("EMAIL_ADDRESS"), false));   // never created

    // Sender settings are Path rows owned by user "$SYS", keyed by setting name in
    // Path_ReportLink, with the value in Path_Path.
    for (const auto& [key, value] : std::vector<std::pair<QString, QString>>{{"EMAIL_ADDRESS", "ship@example.com"},
                                                                             {"EMAIL_SMTP", "smtp.example.com"},
                                                                             {"EMAIL_SMTP_PORT", "587"},
                                                                             {"EMAIL_AUTH_NAME", "shipper"}})
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)"),
                                {QStringLiteral("$SYS"), key, value}));
    ASSERT_EQ(run(QStringLiteral("PRINT"), QStringLiteral("WorkList"), makeTable(), true, QStringLiteral("Second report")), QString());
    // The mail body is four lines: the sentence naming the title, two blank lines and the
    // bracketed software notice.
    ASSERT_EQ(mail.lines.size(), 4);
    EXPECT_EQ(mail.lines[0], QStringLiteral("Attached is the report, \"Second report\"."));
    EXPECT_EQ(mail.lines[1], QString());
    EXPECT_EQ(mail.lines[2], QString());
    EXPECT_TRUE(mail.lines[3].startsWith(QStringLiteral("(This report was produced from Halvern software. ")));
    EXPECT_TRUE(mail.lines[3].endsWith(QStringLiteral(")")));
    EXPECT_EQ(mail.subject, QStringLiteral("Second report"));
    EXPECT_EQ(mail.fromAddress, QStringLiteral("ship@example.com"));
    EXPECT_EQ(mail.server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(mail.userName, QStringLiteral("shipper"));
    EXPECT_EQ(mail.port, 587);
    // No setting row exists for the sender name, so the preset value survives.
    EXPECT_EQ(mail.fromName, QStringLiteral("Kept"));

    // A port that is not a number leaves the port as it was.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Path SET Path_Path = 'abc' WHERE Path_UserID = ? AND Path_ReportLink = ?"),
                            {QStringLiteral("$SYS"), QStringLiteral("EMAIL_SMTP_PORT")}));
    // Calling the reader directly checks the bad-port case without running a whole report.
    readMailSettings(conn(), mail);
    EXPECT_EQ(mail.port, 587);
}

// Runs every test of this fixture once per database backend.
HV_BOTH_BACKENDS(ReportRunner);

} // namespace
