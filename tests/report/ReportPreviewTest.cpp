// The preview window, printing through the printer path, and running a report by name.
#include "PdfTools.h"
#include "ReportFixtures.h"
#include "TestSupport.h"

#include "PreviewDialog.h"
#include "PrintDialog.h"
#include "Report.h"
#include "ReportRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace hv::report;

namespace {

// Loads the shared template under the name Register, attaches 120 rows and prepares them into a
// Document; an empty QString from loadXml or prepare means success. EXPECT is used rather than
// ASSERT because gtest's ASSERT macros can only return from a void function.
Document registerDocument()
{
    Report r;
    EXPECT_EQ(r.loadXml(hvtest::registerTemplate, QStringLiteral("Register")), QString());
    r.setDataSet(hvtest::registerRows());
    Document doc;
    EXPECT_EQ(r.prepare(doc), QString());
    return doc;
}

// Looks up a child widget by object name and records a failure naming it when none is found;
// nullptr is then returned to the caller.
template <class T>
T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Closes the modal preview that is about to open, by its Close button.
void closePreviewSoon(int* seenPages = nullptr)
{
    // singleShot with 0 fires once control reaches an event loop, and that loop is the modal
    // preview's own, so the active modal widget is the dialog just opened. WholePage is set before
    // closing so that the zoom a caller reads back shows it came from here; ASSERT_NE only leaves
    // the lambda.
    QTimer::singleShot(0, [seenPages] {
        auto* dlg = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (seenPages)
            *seenPages = dlg->pageCount();
        dlg->setZoomMode(static_cast<int>(ZoomMode::WholePage));
        dlg->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
}

} // namespace

// At 100% the factor is 1.0, and the page view is 24 pixels wider than a letter page's 612 points
// (8.5 inches times 72) drawn at the dialog's scale.
TEST(ReportPreview, ZoomModesChangeTheScale)
{
    const Document doc = registerDocument();
    PreviewOptions opts;
    opts.zoomMode = static_cast<int>(ZoomMode::Percent100);
    PreviewDialog dlg(doc, opts);
    dlg.resize(800, 600);
    dlg.show();
    QApplication::processEvents();

    auto* zoom = child<QComboBox>(dlg, "CBZoom");
    auto* scroll = child<QScrollArea>(dlg, "ScrollPage");
    auto* view = child<QWidget>(dlg, "PageView");
    // The combo box lists the four modes in the order whose index the dialog reports as zoomMode.
    ASSERT_EQ(zoom->count(), 4);
    EXPECT_EQ(zoom->itemText(0), QStringLiteral("100% Magnification"));
    EXPECT_EQ(zoom->itemText(1), QStringLiteral("Page Width"));
    EXPECT_EQ(zoom->itemText(2), QStringLiteral("Whole Page"));
    EXPECT_EQ(zoom->itemText(3), QStringLiteral("Report Default"));

    EXPECT_DOUBLE_EQ(dlg.zoomFactor(), 1.0);
    EXPECT_NEAR(view->width() - 24, 612 * dlg.scale(), 1.5);

    // Page Width sizes the page view to the scroll viewport: at most one pixel wider and less than
    // 40 pixels narrower.
    zoom->setCurrentIndex(1);
    EXPECT_EQ(dlg.zoomMode(), 1);
    const double width = dlg.scale();
    EXPECT_LE(view->width(), scroll->viewport()->width() + 1);
    EXPECT_GT(view->width(), scroll->viewport()->width() - 40);

    // Whole Page must fit both the height and the width of the largest viewport, so for this
    // portrait page its scale is below the Page Width scale.
    zoom->setCurrentIndex(2);
    const double whole = dlg.scale();
    EXPECT_LT(whole, width);
    EXPECT_LE(view->height(), scroll->maximumViewportSize().height());
    EXPECT_LE(view->width(), scroll->maximumViewportSize().width());

    // The report's own zoom is 75% of the physical size.
    zoom->setCurrentIndex(3);
    EXPECT_NEAR(dlg.zoomFactor(), 0.75, 1e-9);

    // Page width follows the window's size.
    zoom->setCurrentIndex(1);
    // processEvents delivers the resize, after which the Page Width scale is computed again from
    // the wider viewport.
    dlg.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_GT(dlg.scale(), width);
}

// The register prepares into three pages ("of 3"). First and Prior are disabled on page 1, and
// Next and Last on page 3. The spin box follows each move, and setting the spin box moves the
// page; a page past the end (99) is clamped to 3.
TEST(ReportPreview, PageNavigation)
{
    const Document doc = registerDocument();
    PreviewDialog dlg(doc, PreviewOptions{});
    dlg.show();
    QApplication::processEvents();
    auto* next = child<QToolButton>(dlg, "BtnNext");
    auto* prior = child<QToolButton>(dlg, "BtnPrior");
    auto* first = child<QToolButton>(dlg, "BtnFirst");
    auto* last = child<QToolButton>(dlg, "BtnLast");
    auto* page = child<QSpinBox>(dlg, "EFPage");
    EXPECT_EQ(child<QLabel>(dlg, "LblPages")->text(), QStringLiteral("of 3"));

    EXPECT_EQ(dlg.currentPage(), 1);
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_FALSE(first->isEnabled());
    next->click();
    EXPECT_EQ(dlg.currentPage(), 2);
    EXPECT_EQ(page->value(), 2);
    last->click();
    EXPECT_EQ(dlg.currentPage(), 3);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(last->isEnabled());
    prior->click();
    EXPECT_EQ(dlg.currentPage(), 2);
    first->click();
    EXPECT_EQ(dlg.currentPage(), 1);
    page->setValue(3);
    EXPECT_EQ(dlg.currentPage(), 3);
    dlg.setCurrentPage(99);
    EXPECT_EQ(dlg.currentPage(), 3);
}

// The print dialog hook sets printed.pdf as the output and returns true as if the user had
// accepted, so no real dialog opens.
TEST(ReportPreview, ExportPrintAndEmailCommands)
{
    QTemporaryDir dir;
    hvtest::ScriptedMessages msgs;
    const Document doc = registerDocument();

    int mailed = 0;
    int mailedPages = 0;
    PreviewOptions opts;
    opts.exportFolder = dir.path();
    opts.copies = 2;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    opts.printDialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFileName(printed);
        return true;
    };
    {
        // A dialog built with default options has no e-mail hook, so its e-mail button stays
        // hidden.
        PreviewDialog plain(doc, PreviewOptions{});
        plain.show();
        EXPECT_FALSE(child<QToolButton>(plain, "BtnEmail")->isVisible()) << "no e-mail command without a hook";
    }
    // The hook receives the whole prepared document and the dialog as its parent; the counters
    // show that it ran once and saw all three pages.
    opts.email = [&](const Document& d, QWidget* parent) {
        ++mailed;
        mailedPages = d.pageCount();
        EXPECT_NE(parent, nullptr);
    };
    PreviewDialog dlg(doc, opts);
    dlg.show();
    QApplication::processEvents();

    auto* email = child<QToolButton>(dlg, "BtnEmail");
    EXPECT_TRUE(email->isVisible());
    email->click();
    EXPECT_EQ(mailed, 1);
    EXPECT_EQ(mailedPages, 3);

    const QString exported = dir.filePath(QStringLiteral("out.pdf"));
    // ScriptedMessages answers the next save dialog with this path. The dialog proposes the report
    // title plus ".pdf" in the export folder.
    msgs.chooseFileAnswer(exported);
    child<QToolButton>(dlg, "BtnExportPdf")->click();
    ASSERT_EQ(msgs.fileRequests.size(), 1u);
    EXPECT_EQ(msgs.fileRequests[0].mode, hv::FileDialogRequest::Mode::Save);
    EXPECT_EQ(msgs.fileRequests[0].fileName, QStringLiteral("Shipments.pdf"));
    EXPECT_EQ(msgs.fileRequests[0].folder, dir.path());
    EXPECT_EQ(hvtest::pdfPageCount(exported), 3);
    EXPECT_TRUE(hvtest::pdfText(exported).contains(QStringLiteral("Page 3 of 3")));

    // Cancelled save dialog: nothing written, nothing shown.
    child<QToolButton>(dlg, "BtnExportPdf")->click();
    EXPECT_TRUE(msgs.shown.empty());

    // A proposed name replaces the title's; characters a file name cannot hold become "_".
    const struct {
        // The first name is valid and is proposed unchanged; in the second, both "/" and ":"
        // become "_".
        QString given, proposed;
    } names[] = {{QStringLiteral("BOLBoth-06141410000000012.pdf"), QStringLiteral("BOLBoth-06141410000000012.pdf")},
                 {QStringLiteral("Labels-A/B:7.pdf"), QStringLiteral("Labels-A_B_7.pdf")}};
    for (const auto& n : names) {
        PreviewOptions named;
        named.exportFolder = dir.path();
        named.exportFileName = n.given;
        PreviewDialog other(doc, named);
        // Requests from earlier clicks are cleared, so index 0 is this dialog's own request.
        msgs.fileRequests.clear();
        child<QToolButton>(other, "BtnExportPdf")->click();
        ASSERT_EQ(msgs.fileRequests.size(), 1u);
        EXPECT_EQ(msgs.fileRequests[0].fileName, n.proposed);
        EXPECT_EQ(msgs.fileRequests[0].folder, dir.path());
    }

    // Printing through the printer path: a PDF printer cannot make copies, so the pages repeat.
    child<QToolButton>(dlg, "BtnPrint")->click();
    // Two copies of three pages give six pages in the file.
    EXPECT_EQ(hvtest::pdfPageCount(printed), 6);
    EXPECT_TRUE(msgs.shown.empty()) << msgs.last().toStdString();
}

// printDocument prints without a dialog. With outputFile set it writes a PDF, and two copies
// repeat all pages, so "Page 1 of 3" appears twice among six pages. Failures come back as a
// message text: for a printer name that is not available, or a folder that does not exist;
// writePdf reports such errors the same way.
TEST(ReportPreview, PrintWithoutDialogAndPrinterErrors)
{
    QTemporaryDir dir;
    const Document doc = registerDocument();
    PrintOptions p;
    p.outputFile = dir.filePath(QStringLiteral("copies.pdf"));
    p.copies = 2;
    EXPECT_EQ(printDocument(doc, p), QString());
    EXPECT_EQ(hvtest::pdfPageCount(p.outputFile), 6);
    const QString text = hvtest::pdfText(p.outputFile);
    EXPECT_EQ(text.count(QStringLiteral("Page 1 of 3")), 2);

    PrintOptions missing;
    missing.printerName = QStringLiteral("No Such Printer 42");
    EXPECT_EQ(printDocument(doc, missing), QStringLiteral("The printer \"No Such Printer 42\" is not available."));

    PrintOptions unwritable;
    unwritable.outputFile = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
    EXPECT_FALSE(printDocument(doc, unwritable).isEmpty());
    EXPECT_FALSE(writePdf(doc, dir.filePath(QStringLiteral("no/such/folder/y.pdf"))).isEmpty());
}

// Qt's print dialog opens the output file it is given ("Print to File") to see whether it may be
// written: a name that stands for no plain file is refused before that, naming the file, and the
// dialog stays open, with nothing at the name touched; a new file is taken as it always was, and an
// existing one (also through a link) goes on to Qt's own question whether to replace it.
TEST(ReportPreview, ThePrintDialogRefusesAnOutputFileThatIsNoPlainFile)
{
    QTemporaryDir dir;
    const hvtest::FifoUnblocker unblocker(dir.path());
    QString asked;   // the question Qt's dialog asked, answered No
    // Every 20 ms the timer looks for a modal message box, such as Qt's question whether to
    // replace a file. It stores the box's text in asked and answers No, or rejects the box if it
    // has no No button. The refusals under test come through ScriptedMessages, not through a
    // message box.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
            else
                box->reject();
        }
    });
    answer.start(20);
    for (const hvtest::FileKind kind : hvtest::kEveryFileKind) {
        const std::string row = std::string("the print dialog, at a name that stands for ") + hvtest::kindName(kind);
        SCOPED_TRACE(row);
        const hvtest::Deadline deadline(row, 20000);
        // The kind's number makes the name unique for each row, and describeFile records what is
        // at the path so that the end of the row can check that nothing there changed.
        const QString path = dir.filePath(QStringLiteral("printed-%1.pdf").arg(int(kind)));
        ASSERT_TRUE(hvtest::makeFileOfKind(path, kind));
        const QString there = hvtest::describeFile(path);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer starts with a different file name, which the test clears and replaces by
        // typing the path into the dialog's filename field.
        printer.setOutputFileName(dir.filePath(QStringLiteral("proposed.pdf")));
        hvtest::ScriptedMessages msgs;
        asked.clear();
        PrintDialog dlg(&printer);
        dlg.show();
        // Typed in and printed, as a user does.
        auto* field = dlg.findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = dlg.findChild<QDialogButtonBox*>();
        ASSERT_NE(field, nullptr);
        ASSERT_NE(buttons, nullptr);
        field->clear();
        QTest::keyClicks(field, path);
        buttons->button(QDialogButtonBox::Ok)->click();
        // A FIFO, a device or a folder is refused with a message naming the path; Qt's question
        // never appears, and the dialog stays open without accepting. A missing file is accepted
        // silently. Any other kind reaches Qt's question, which the timer answers No, so the
        // dialog is not accepted.
        const bool refused = kind == hvtest::FileKind::Fifo || kind == hvtest::FileKind::Device || kind == hvtest::FileKind::Folder;
        if (refused) {
            EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Cannot open file \"%1\": it is not a file.").arg(path)});
            EXPECT_TRUE(asked.isEmpty()) << qPrintable(asked);
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        } else if (kind == hvtest::FileKind::Missing) {
            EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.last());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        } else {
            // Qt's own question whether to replace it, answered No.
            EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.last());
            EXPECT_TRUE(asked.contains(QStringLiteral("already exists"))) << qPrintable(asked);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        }
        EXPECT_EQ(hvtest::describeFile(path), there);
    }
}

// A template is looked up as <name>.fr3 in the given folder. Only the exact command "PRINT"
// prints, here to run.pdf with three pages. The output is then deleted so the preview run can show
// that nothing is written again.
TEST(ReportRun, PrintExactlyPrintsAnythingElsePreviews)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("Register.fr3")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hvtest::registerTemplate);
    }
    const std::vector<DataSet> data{hvtest::registerRows()};
    RunOptions opts;
    opts.print.outputFile = dir.filePath(QStringLiteral("run.pdf"));
    opts.title = QStringLiteral("Register of the day");

    EXPECT_EQ(runReport(QStringLiteral("PRINT"), dir.path(), QStringLiteral("Register"), data, opts), QString());
    EXPECT_EQ(hvtest::pdfPageCount(opts.print.outputFile), 3);
    QFile::remove(opts.print.outputFile);

    // "Print" in other capitals previews: nothing is printed and the zoom left is reported.
    int pages = 0;
    int zoom = -1;
    // closePreviewSoon is armed before runReport opens the modal preview. It records the three
    // pages and leaves WholePage selected, which runReport hands back through zoom.
    closePreviewSoon(&pages);
    EXPECT_EQ(runReport(QStringLiteral("Print"), dir.path(), QStringLiteral("Register"), data, opts, &zoom), QString());
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(zoom, static_cast<int>(ZoomMode::WholePage));
    EXPECT_FALSE(QFile::exists(opts.print.outputFile));

    // A missing template is reported, and no preview opens.
    const QString err = runReport(QStringLiteral("VIEW"), dir.path(), QStringLiteral("Nope"), data, opts);
    // The error for a missing template includes the full path that was looked up.
    EXPECT_TRUE(err.contains(dir.filePath(QStringLiteral("Nope.fr3")))) << err.toStdString();
    // A template with an unknown field is reported with the field.
    const std::vector<DataSet> wrong{DataSet(QStringLiteral("d"), {QStringLiteral("OrderNo"), QStringLiteral("Qty"), QStringLiteral("Amount"),
                                                                    QStringLiteral("Rush"), QStringLiteral("Note"), QStringLiteral("Logo")})};
    // This data set has no Region column, so the run fails and the message names "d.Region".
    EXPECT_TRUE(runReport(QStringLiteral("PRINT"), dir.path(), QStringLiteral("Register"), wrong, opts)
                    .contains(QStringLiteral("unknown field \"d.Region\"")));
}
