// Pallet labels, the bar-code file and the inventory pick list against a real database (a SQLite
// file and a PostgreSQL database): the rows written, the printed sheets read back with pdftotext
// (word positions) and zbarimg, the settings, and the work tables gone on every way out.
#include "LabelFixture.h"
#include "../report/PdfTools.h"

#include "PalletLabels.h"
#include "PathRows.h"
#include "PickList.h"
#include "RunReportForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtMath>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Decoded bar codes of an image file, one per line. zbarimg ends with 4 when it finds none.
QStringList decode(const QString& image)
{
    QProcess p;
    // With --quiet and --raw, zbarimg prints only the decoded data, one code per line.
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), image});
    EXPECT_TRUE(p.waitForFinished(120000));
    // Exit code 0 means codes were found and 4 means none were. Anything else fails the test and
    // shows stderr.
    EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 4) << p.exitCode() << p.readAllStandardError().toStdString();
    QStringList codes;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        codes << line.trimmed();
    return codes;
}

// Copies a picture into HV_SCREENSHOT_DIR when it is set (once, from the SQLite run).
void keepScreenshot(const QString& png, const QString& name, db::Backend backend)
{
    // Pictures are copied only when the variable is set and only from the SQLite run, so each
    // picture is written once.
    const QString target = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (target.isEmpty() || backend != db::Backend::SQLite)
        return;
    // QFile::copy will not overwrite an existing file, so any earlier picture is removed first.
    QFile::remove(QDir(target).filePath(name));
    EXPECT_TRUE(QFile::copy(png, QDir(target).filePath(name)));
}

// No two words of a page overlap (a text cut or squeezed into its neighbour would).
void expectNoOverlap(const std::vector<hvtest::PdfWord>& words)
{
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            if (words[i].page != words[j].page)
                continue;
            // Both boxes shrink by half a point on every side, so words that only touch at their
            // edges do not count as overlapping.
            const QRectF both = words[i].box.adjusted(0.5, 0.5, -0.5, -0.5).intersected(words[j].box.adjusted(0.5, 0.5, -0.5, -0.5));
            EXPECT_TRUE(both.isEmpty()) << qPrintable(words[i].text) << " / " << qPrintable(words[j].text) << " on page "
                                        << words[i].page;
        }
}

class Labels : public hvtest::LabelDbTest {
protected:
    void SetUp() override
    {
        hvtest::LabelDbTest::SetUp();
        // With HV_TEST_KEEP set, the output folder stays after the test and its path is printed.
        if (qEnvironmentVariableIsSet("HV_TEST_KEEP")) {
            out.setAutoRemove(false);
            std::printf("output in %s\n", qPrintable(out.path()));
        }
    }

    LabelRunContext context(const QString& pdfName)
    {
        // The output file is set on the fixture's component before the context is built, so the
        // printed PDF lands in `out` under the given name.
        component.print.outputFile = out.filePath(pdfName);
        LabelRunContext ctx{conn(), *second, rec, component, mail, pdf, reports};
        // PRINT writes the sheet to the output file instead of opening a preview.
        ctx.action = QStringLiteral("PRINT");
        return ctx;
    }

    // These values match the bill the fixture stores: bill 17, its shipper reference SID-778812
    // and its customer ID CUST-4411.
    LabelBillValues values() const
    {
        return {hvtest::billNumber(17), QStringLiteral("OR01"), QStringLiteral("SID-778812"), QStringLiteral("NW001"),
                QStringLiteral("CUST-4411"), QStringLiteral("GPMF01")};
    }

    void setting(const char* key, const QString& value)
    {
        // The setting is stored as a system-user Path row with no file name.
        ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), QLatin1String(key), value, QString()));
    }

    // Handling units 5 + 4 + 3 = 12 on three carrier lines, the carrier printed on the labels.
    void twelveHandlingUnits()
    {
        carrierLine(1, 5, 20, QStringLiteral("Canned corn"));
        carrierLine(2, 4, 16, QStringLiteral("Canned peas"));
        carrierLine(3, 3, 12, QStringLiteral("Canned beans"));
        exec(QStringLiteral("UPDATE Defaults SET DefLabelPrintCarrier = ?"), {1});
    }

    QTemporaryDir out;
    report::ReportComponent component;
    report::MailExport mail;
    report::PdfExport pdf;
    report::WindowReportShow reports;   // prints without a window (the action is "PRINT")
};

// The 5164 grid: 2 across, 3 down, cells 4.188" apart across and 3.333" down from (0.156", 0.5").
int cell5164(const hvtest::PdfWord& w)
{
    // PDF points are divided by 72 to get inches. For example, x = 5.0" gives col floor(4.844 /
    // 4.188) = 1, and y = 4.0" gives row floor(3.5 / 3.333) = 1. On page 2 that is cell 6 + 2 + 1
    // + 1 = 10.
    const double x = w.box.center().x() / 72, y = w.box.center().y() / 72;
    const int col = qFloor((x - 0.156) / 4.188);
    const int row = qFloor((y - 0.5) / 3.333);
    // A word outside the 2 by 3 grid is reported with its position.
    EXPECT_TRUE(col >= 0 && col < 2 && row >= 0 && row < 3) << qPrintable(w.text) << " at " << x << "," << y;
    return (w.page - 1) * 6 + row * 2 + col + 1;
}

TEST_P(Labels, PerUnitLabelsSkipCellsOfThePartlyUsedSheet)
{
    twelveHandlingUnits();
    setting("PALLETLABELQTY", QStringLiteral("1"));
    LabelRunContext ctx = context(QStringLiteral("labels-5164.pdf"));
    QStringList tablesSeen;
    LabelRunHooks hooks;
    int written = 0;
    // The hook counts every row written, blank rows included.
    hooks.beforeWriteLabel = [&](int, BolRow&) { ++written; };
    // Style 0 with skip 2 leaves 2 blank cells before 12 labels, 14 cells in all.
    ASSERT_EQ(PrintPalletLabels(ctx, values(), 0, 2, hooks), LabelRunResult::Shown);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(written, 14);   // two blank rows, twelve labels
    EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));

    const QString file = component.print.outputFile;
    // 14 cells over 6 cells per sheet needs 3 pages. The last page holds 2 labels.
    EXPECT_EQ(hvtest::pdfPageCount(file), 3);
    // 612 x 792 points is a portrait letter page.
    EXPECT_EQ(hvtest::pdfPageSize(file), QStringLiteral("612 x 792"));
    // Label k ("k of 12") lies in grid cell k + 2 (counted over the sheets); cells 1 and 2 stay empty.
    const auto words = hvtest::pdfWords(file);
    QList<int> seen;
    for (size_t i = 0; i < words.size(); ++i) {
        // Cells 1 and 2 are the skipped cells, so every word must sit in cell 3 or later.
        EXPECT_GE(cell5164(words[i]), 3) << qPrintable(words[i].text);
        // Each "of" anchors a "k of 12" group: the word before it is k and the word after is the
        // total. An "of" at either end of the list has no neighbours to read.
        if (words[i].text != u"of" || i == 0 || i + 1 >= words.size())
            continue;
        const hvtest::PdfWord& number = words[i - 1];
        const hvtest::PdfWord& total = words[i + 1];
        EXPECT_EQ(total.text, QStringLiteral("12"));
        // The number must sit on the same line as "of", within 2 points.
        EXPECT_NEAR(number.box.center().y(), words[i].box.center().y(), 2);
        const int k = number.text.toInt();
        // Label k lands in cell k + 2. For example, label 5 is cell 7, the first cell of page 2.
        EXPECT_EQ(cell5164(words[i]), k + 2) << k;
        seen << k;
    }
    expectNoOverlap(words);
    std::sort(seen.begin(), seen.end());
    QList<int> all;
    for (int k = 1; k <= 12; ++k)
        all << k;
    // After sorting, the labels seen must be exactly 1..12, each once.
    EXPECT_EQ(seen, all);

    // What each label carries.
    const QString first = hvtest::pdfPageText(file, 1).simplified();
    for (const QString& s : {hvtest::kConsignee, QStringLiteral("88 Harbor Road"), QStringLiteral("Suite 210"),
                             QStringLiteral("Tacoma, WA 98421"), hvtest::kOrigin, QStringLiteral("Columbus, OH 43215"),
                             QStringLiteral("SID-778812"), hvtest::kCarrier, QStringLiteral("SHIP TO"), QStringLiteral("REF #")})
        EXPECT_TRUE(first.contains(s)) << qPrintable(s);
    // Page 1 holds cells 3 to 6, so four labels and four consignee names.
    EXPECT_EQ(first.count(hvtest::kConsignee), 4);

    // The second sheet is full: the picture of a label sheet.
    keepScreenshot(hvtest::pdfToPng(file, 2, 80, out.filePath(QStringLiteral("labels-5164"))), QStringLiteral("labels-5164.png"),
                   backend());
}

// The command itself has no window: it hands the filled and committed work table to the report
// runner it is given, which owns the table from then on, and shows the runner's error.
TEST_P(Labels, TheCommittedWorkTableGoesToTheReportRunnerItIsGiven)
{
    // A ReportShow that records what it is handed, counts the table's rows through the connection
    // it is given, and returns `answer` as its error text.
    struct Recorder final : report::ReportShow {
        QString answer;
        QString action, link, table, dataSet, title, pdfName;
        bool dropTable = false, inTransaction = true;
        int rows = -1;
        QString show(const QString& act, db::Connection& connection, report::MailExport&, report::PdfExport& pdfExport, bool,
                     db::Connection&, const SystemRecord&, report::ReportComponent&, ReportRecord rr,
                     const QString& dataSetName, bool drop, const QString& runTitle) override
        {
            action = act;
            pdfName = pdfExport.fileName;
            link = rr.ReportLink.str();
            table = rr.WorkTable;
            dataSet = dataSetName;
            dropTable = drop;
            title = runTitle;
            // Capturing inTransaction shows the rows were committed before the runner got the
            // table.
            inTransaction = connection.inTransaction();
            // tableRef quotes the generated table name for the query.
            if (const auto n = connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + db::Dialect::tableRef(table)))
                rows = n->first().int32(u"n");
            // An empty answer means the run succeeded. Any other text is the runner's error, which
            // the command shows.
            return answer;
        }
    };
    twelveHandlingUnits();
    setting("PALLETLABELQTY", QStringLiteral("1"));
    const struct {
        const char* name;
        QString answer;
        LabelRunResult result;
    } cases[] = {
        {"shown", QString(), LabelRunResult::Shown},
        {"runner error", QStringLiteral("The printer \"Dock 4\" is not there."), LabelRunResult::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        msgs.shown.clear();
        Recorder recorder;
        recorder.answer = c.answer;
        // No action is set on this context, and the recorder sees VIEW.
        LabelRunContext ctx{conn(), *second, rec, component, mail, pdf, recorder};
        // Style 1 with PALLETLABELQTY "1" prints per unit, so the table holds 12 rows.
        EXPECT_EQ(PrintPalletLabels(ctx, values(), 1, 0), c.result);
        EXPECT_EQ(recorder.action, QStringLiteral("VIEW"));
        EXPECT_EQ(recorder.link, QStringLiteral("PalletLabel5165"));
        // The proposed PDF name is the template link, a dash, the bill number and ".pdf".
        EXPECT_EQ(recorder.pdfName, QStringLiteral("PalletLabel5165-") + hvtest::billNumber(17) + QStringLiteral(".pdf"));
        EXPECT_EQ(recorder.dataSet, QStringLiteral("frxDBBOL"));
        EXPECT_EQ(recorder.title, QStringLiteral("Pallet Labels"));
        // dropTable true hands the dropping of the table to the runner.
        EXPECT_TRUE(recorder.dropTable);
        EXPECT_FALSE(recorder.inTransaction);
        EXPECT_EQ(recorder.rows, 12);   // one label per handling unit, committed before the run
        // The runner owns the table: the command did not drop it behind the runner's back.
        const QStringList left = workTables();
        // Exactly one work table is left, and it is the one the recorder was given.
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.front().compare(recorder.table, Qt::CaseInsensitive), 0) << qPrintable(left.front());
        if (c.answer.isEmpty())
            EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
        else
            EXPECT_EQ(msgs.texts(), QStringList{c.answer});
        // The test drops the table itself, as the runner would, before the next case.
        DropTable(recorder.table, conn());
    }
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(Labels, FixedSheetsOfEachStockIgnoreTheSkipField)
{
    twelveHandlingUnits();
    struct Case {
        int style;
        int labels;
    };
    // Each style prints one sheet whose label count is fixed whatever the skip of 3. Style 5 is
    // outside the group and prints one label.
    for (const Case c : {Case{0, 6}, Case{1, 1}, Case{2, 4}, Case{5, 1}}) {
        LabelRunContext ctx = context(QStringLiteral("fixed-%1.pdf").arg(c.style));
        ASSERT_EQ(PrintPalletLabels(ctx, values(), c.style, 3), LabelRunResult::Shown) << c.style;
        const QString file = component.print.outputFile;
        EXPECT_EQ(hvtest::pdfPageCount(file), 1) << c.style;
        const QString text = hvtest::pdfText(file, false);
        // With the carrier printed, each fixed label shows "Qty: 12", the total of 5 + 4 + 3. No
        // label shows a " of " number.
        EXPECT_EQ(text.count(QStringLiteral("Qty: 12")), c.labels) << c.style << qPrintable(text);
        EXPECT_EQ(text.count(hvtest::kConsignee), c.labels) << c.style;
        EXPECT_FALSE(text.contains(QStringLiteral(" of "))) << c.style;
        expectNoOverlap(hvtest::pdfWords(file));
    }
    // A missing PALLETLABELQTY was added with "0".
    EXPECT_EQ(SystemSettingOr(conn(), QStringLiteral("PALLETLABELQTY"), QStringLiteral("missing")), QStringLiteral("0"));
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));

    // Without DefLabelPrintCarrier neither the carrier nor the quantity is printed on a fixed sheet.
    exec(QStringLiteral("UPDATE Defaults SET DefLabelPrintCarrier = ?"), {0});
    LabelRunContext ctx = context(QStringLiteral("fixed-plain.pdf"));
    // Style 2 still gives four labels, now without the carrier or quantity.
    ASSERT_EQ(PrintPalletLabels(ctx, values(), 2, 0), LabelRunResult::Shown);
    const QString text = hvtest::pdfText(component.print.outputFile, false);
    EXPECT_FALSE(text.contains(QStringLiteral("Qty:")));
    EXPECT_FALSE(text.contains(hvtest::kCarrier));
    EXPECT_EQ(text.count(hvtest::kConsignee), 4);
}

TEST_P(Labels, ThePalletLabelOrderChoosesTheReference)
{
    twelveHandlingUnits();
    // Each case prints one label and checks, through the row hook and through the PDF, that its
    // order shows one reference and hides the other.
    for (const auto& [order, shown, hidden] : {std::tuple{"0", "SID-778812", "CUST-4411"}, std::tuple{"1", "CUST-4411", "SID-778812"}}) {
        LabelRunContext ctx = context(QStringLiteral("order-%1.pdf").arg(QLatin1String(order)));
        // The context's palletLabelOrder decides the reference here, not a stored setting.
        ctx.palletLabelOrder = QLatin1String(order);
        QStringList references;
        LabelRunHooks hooks;
        hooks.beforeWriteLabel = [&](int, BolRow& r) { references << r.value(u"BOLShSID").toString(); };
        ASSERT_EQ(PrintPalletLabels(ctx, values(), 1, 0, hooks), LabelRunResult::Shown);
        EXPECT_EQ(references, QStringList{QLatin1String(shown)});
        const QString text = hvtest::pdfText(component.print.outputFile, false);
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << order;
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << order;
    }
}

// With no carrier lines the total is 0. Skip 2 then writes the 2 blank rows only, and none of them
// has a label number.
TEST_P(Labels, AHandlingUnitTotalOfZeroPrintsNoLabels)
{
    setting("PALLETLABELQTY", QStringLiteral("1"));
    LabelRunContext ctx = context(QStringLiteral("none.pdf"));
    int written = 0;
    LabelRunHooks hooks;
    hooks.beforeWriteLabel = [&](int, BolRow& r) {
        ++written;
        EXPECT_TRUE(r.value(u"BOLLaPrepaid").isNull());
    };
    ASSERT_EQ(PrintPalletLabels(ctx, values(), 0, 2, hooks), LabelRunResult::Shown);
    EXPECT_EQ(written, 2);   // the skipped cells only
    // Blank rows print no text, so the PDF text is empty.
    EXPECT_TRUE(hvtest::pdfText(component.print.outputFile, false).trimmed().isEmpty());
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(Labels, AFailedInsertLeavesNoTableAndNothingPrinted)
{
    twelveHandlingUnits();
    setting("PALLETLABELQTY", QStringLiteral("1"));
    LabelRunContext ctx = context(QStringLiteral("failed.pdf"));
    LabelRunHooks hooks;
    bool doneBeforeMessage = false;
    // workDone records whether it ran before any message was shown.
    hooks.workDone = [&] { doneBeforeMessage = msgs.shown.empty(); };
    // The seventh row breaks the width of its column: the whole sheet is rolled back.
    hooks.beforeWriteLabel = [&](int row, BolRow& r) {
        // The hook's row index counts from 0, so 6 is the seventh row written.
        if (row == 6)
            r.set(u"BOLShState", QStringLiteral("WASHINGTON"));
    };
    // The failure shows one error, runs workDone before that message, leaves no table and no PDF,
    // and leaves the second connection outside any transaction.
    EXPECT_EQ(PrintPalletLabels(ctx, values(), 0, 0, hooks), LabelRunResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("The pallet labels could not be written, so nothing is printed."))) << qPrintable(msgs.last());
    EXPECT_TRUE(doneBeforeMessage);
    EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));
    EXPECT_FALSE(QFile::exists(component.print.outputFile));
    EXPECT_FALSE(second->inTransaction());

    // Nothing happens without a bill.
    msgs.clear();
    LabelBillValues none;
    // Empty bill values return NoBill with no message.
    EXPECT_EQ(PrintPalletLabels(ctx, none, 0, 0), LabelRunResult::NoBill);
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(Labels, AMissingTemplateIsToldAndTheTableStillGoes)
{
    twelveHandlingUnits();
    // A report folder that does not exist leaves the 5168 template unreadable.
    rec.ReportFolder = out.filePath(QStringLiteral("no-reports"));
    LabelRunContext ctx = context(QStringLiteral("missing.pdf"));
    // The message names the template file. The work table is dropped even on this failure.
    EXPECT_EQ(PrintPalletLabels(ctx, values(), 2, 0), LabelRunResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("PalletLabel5168.fr3"))) << qPrintable(msgs.last());
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(Labels, TheStyleIsStoredUnderPalletLabel)
{
    // A second save replaces the PALLETLABEL row rather than adding one. The row keeps only its
    // path, "1", with no file name and no run date.
    EXPECT_TRUE(SavePalletLabelStyle(conn(), 2));
    EXPECT_EQ(SystemSettingOr(conn(), QStringLiteral("PALLETLABEL"), QString()), QStringLiteral("2"));
    EXPECT_TRUE(SavePalletLabelStyle(conn(), 1));
    const auto row = FindPathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("PALLETLABEL"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, QStringLiteral("1"));
    EXPECT_TRUE(row->fileName.isEmpty());
    EXPECT_FALSE(row->runDate.isValid());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path WHERE Path_ReportLink = ?"), {QStringLiteral("PALLETLABEL")}).toInt(), 1);
}

// ---- The bar-code file ----------------------------------------------------------------------

TEST_P(Labels, TheBarcodeFileDecodesToTheShipmentNumberAndItsFolderIsRemembered)
{
    const QString laNo = hvtest::billNumber(17);
    QTemporaryDir folder;

    // Cancelled: no file, but the setting exists with the Documents folder.
    EXPECT_EQ(CreateBarcodeFile(conn(), laNo), BarcodeFileResult::Cancelled);
    // With no file answer queued, the run reports Cancelled, yet the BOLBARCODE setting is still
    // created with the Documents folder.
    ASSERT_EQ(msgs.fileRequests.size(), 1u);
    const FileDialogRequest& r0 = msgs.fileRequests[0];
    EXPECT_EQ(r0.mode, FileDialogRequest::Mode::Save);
    EXPECT_EQ(r0.folder, DocumentsFolder());
    // The proposed folder uses forward slashes only.
    EXPECT_FALSE(r0.folder.contains(u'\\'));
    EXPECT_EQ(r0.fileName, laNo + QStringLiteral(".bmp"));
    EXPECT_EQ(r0.caption, QStringLiteral("Choose Folder"));
    EXPECT_EQ(r0.filter, QStringLiteral("Bitmap Files (*.BMP);;All Files (*.*)"));
    EXPECT_EQ(SystemSettingOr(conn(), QStringLiteral("BOLBARCODE"), QString()), DocumentsFolder());

    // A name without a suffix gets ".bmp"; the folder is stored with its trailing "/".
    msgs.chooseFileAnswer(folder.filePath(QStringLiteral("shipment")));
    QString written;
    // `written` receives the full path, with ".bmp" added to the bare name.
    ASSERT_EQ(CreateBarcodeFile(conn(), laNo, {}, &written), BarcodeFileResult::Written) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(written, folder.filePath(QStringLiteral("shipment.bmp")));
    QFile bmp(written);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
    // A bitmap file starts with the two bytes "BM".
    EXPECT_TRUE(bmp.read(2) == "BM");
    bmp.close();
    // The decoded bar code is "402" followed by the bill number.
    EXPECT_EQ(decode(written), QStringList{QStringLiteral("402") + laNo});
    const auto row = FindPathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("BOLBARCODE"));
    ASSERT_TRUE(row);
    // The stored folder is absolute with a trailing "/", and the run date is set on a successful
    // write.
    EXPECT_EQ(row->path, QDir(folder.path()).absolutePath() + u'/');
    EXPECT_TRUE(row->runDate.isValid());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));

    // The next dialog starts in that folder. An existing file is only replaced after a Yes:
    // No asks for another name (which is written), Yes replaces.
    QFile old(folder.filePath(QStringLiteral("old.bmp")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not a bitmap");
    old.close();
    // The first answer names the existing old.bmp. No is given to the replace question, and the
    // next dialog's answer other.bmp is written.
    msgs.chooseFileAnswer(old.fileName());
    msgs.answer(MsgAnswer::No);
    msgs.chooseFileAnswer(folder.filePath(QStringLiteral("other.bmp")));
    ASSERT_EQ(CreateBarcodeFile(conn(), laNo, {}, &written), BarcodeFileResult::Written);
    // Four requests in all: the cancelled one, the shipment one, this call's first dialog in the
    // stored folder, and the re-ask after No in the refused file's folder without a trailing "/",
    // proposing old.bmp.
    ASSERT_EQ(msgs.fileRequests.size(), 4u);
    EXPECT_EQ(msgs.fileRequests[2].folder, row->path);
    EXPECT_EQ(msgs.fileRequests[3].folder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(msgs.fileRequests[3].fileName, QStringLiteral("old.bmp"));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("old.bmp already exists."))) << qPrintable(msgs.last());
    EXPECT_EQ(written, folder.filePath(QStringLiteral("other.bmp")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // After No the old file keeps its contents.
    EXPECT_EQ(old.readAll(), QByteArray("not a bitmap"));
    old.close();

    msgs.chooseFileAnswer(old.fileName());
    msgs.answer(MsgAnswer::Yes);
    // Yes replaces old.bmp with a real bitmap that decodes like the others.
    ASSERT_EQ(CreateBarcodeFile(conn(), laNo, {}, &written), BarcodeFileResult::Written);
    EXPECT_EQ(written, old.fileName());
    EXPECT_EQ(decode(written), QStringList{QStringLiteral("402") + laNo});
}

TEST_P(Labels, BarcodeFailuresAreToldInTheirOwnWords)
{
    QTemporaryDir folder;
    // Not a shipment number: the encoder refuses it, and no file is made.
    msgs.chooseFileAnswer(folder.filePath(QStringLiteral("bad.bmp")));
    // "12345" is refused by the encoder. The error keeps the encoder's return-code wording, and no
    // file is made.
    EXPECT_EQ(CreateBarcodeFile(conn(), QStringLiteral("12345")), BarcodeFileResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("Cannot create barcode. Return code = "))) << qPrintable(msgs.last());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("bad.bmp"))));

    // A folder that cannot be written.
    msgs.clear();
    // A folder that does not exist makes the bitmap step fail with its own return code.
    msgs.chooseFileAnswer(folder.filePath(QStringLiteral("no-such-folder/code.bmp")));
    EXPECT_EQ(CreateBarcodeFile(conn(), hvtest::billNumber(17)), BarcodeFileResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.last(), QStringLiteral("Cannot create bitmap for barcode. Return code = 10"));

    // An empty bill number returns NoBill.
    EXPECT_EQ(CreateBarcodeFile(conn(), QString()), BarcodeFileResult::NoBill);
}

// ---- The pick list --------------------------------------------------------------------------

class PickList : public Labels {
protected:
    // Lines stored last first (readers must order): a line entered by hand, two pulls of kItem
    // from two receipts, and a pull of an item whose receipt is gone.
    void pickLines()
    {
        stockInventory();
        // kPlainItem has no receipt in Inventory, so its location and supplier are empty. Its
        // package quantity of 0 gives no per-package value.
        carrierLine(4, 1, 0, QStringLiteral("Plain widgets"), hvtest::kPlainItem, 5, 6);
        // Receipt 2 is at B-07, which has no InvenLoc row, so its location description is empty.
        carrierLine(3, 2, 4, QStringLiteral("Brass fittings, receipt 2"), hvtest::kItem, 2, 8);
        // 10 pulled over 4 packages gives 3 per package.
        carrierLine(2, 3, 4, QStringLiteral("Brass fittings, receipt 1"), hvtest::kItem, 1, 10);
        // A line entered by hand has no item and is left off the pick list.
        carrierLine(1, 1, 2, QStringLiteral("Loose pallets"));
    }
};

TEST_P(PickList, RowsCarryTheReceiptsLocationAndSupplier)
{
    pickLines();
    QString err;
    // The bill is read through the main connection. The rows are built through the second one.
    const auto bill = ReadPickListBill(conn(), hvtest::billNumber(17), &err);
    ASSERT_TRUE(bill) << qPrintable(err);
    // Four lines are read but only three rows are built, because the hand line is dropped.
    ASSERT_EQ(bill->lines.size(), 4u);
    std::vector<PickListRow> rows;
    QList<int> meter;
    // The meter callback reports progress from 0 to 100.
    ASSERT_TRUE(BuildPickListRows(*second, *bill, rows, &err, [&](int p) { meter << p; })) << qPrintable(err);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(meter.front(), 0);
    EXPECT_EQ(meter.back(), 100);

    struct Expect {
        const char* desc;
        QString item;
        qint64 invNo;
        int qty;
        std::optional<qint64> perPkg;
        const char* loc;
        const char* locDesc;
        const char* supp;
        const char* suppName;
    };
    // Rows come in sub number order 2, 3, 4 although the lines were stored last first. Locations
    // come from the "*" receipts, never from the bill's usage rows at Z-99.
    const Expect expected[] = {
        {"Brass fittings, receipt 1", hvtest::kItem, 1, 10, 3, "A-01-03", "Aisle A, bay 1, level 3", "SUP1", "Northern Mills"},
        {"Brass fittings, receipt 2", hvtest::kItem, 2, 8, 2, "B-07", "", "SUP2", "Prairie Packaging"},
        {"Plain widgets", hvtest::kPlainItem, 5, 6, std::nullopt, "", "", "", ""},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const PickListRow& r = rows[i];
        const Expect& e = expected[i];
        EXPECT_EQ(r.value(u"BOLCFDesc").toString(), QLatin1String(e.desc));
        EXPECT_EQ(r.value(u"CFInvItemNo").toString(), e.item);
        EXPECT_EQ(r.value(u"CFInvNo").toLongLong(), e.invNo);
        EXPECT_EQ(r.value(u"CFInvQty").toInt(), e.qty);
        const QVariant perPkg = r.value(u"CFInvQtyPerPkg");
        EXPECT_EQ(perPkg.isNull() ? std::nullopt : std::optional<qint64>(perPkg.toLongLong()), e.perPkg) << i;
        EXPECT_EQ(r.value(u"InvLocNo").toString(), QLatin1String(e.loc));
        EXPECT_EQ(r.value(u"InvLDesc").toString(), QLatin1String(e.locDesc));
        EXPECT_EQ(r.value(u"InvSuppNo").toString(), QLatin1String(e.supp));
        EXPECT_EQ(r.value(u"InvSName").toString(), QLatin1String(e.suppName));
        EXPECT_EQ(r.value(u"BOLLaNo").toString(), hvtest::billNumber(17));
        EXPECT_EQ(r.value(u"BOLLaDate").toDateTime(), QDateTime(QDate(2024, 6, 14), QTime(0, 0)));
        EXPECT_EQ(r.value(u"BOLShName").toString(), hvtest::kOrigin);
        EXPECT_EQ(r.value(u"BOLShSID").toString(), QStringLiteral("SID-778812"));
        EXPECT_EQ(r.value(u"BOLToName").toString(), hvtest::kConsignee);
        EXPECT_EQ(r.value(u"BOLToCID").toString(), QStringLiteral("CUST-4411"));
        EXPECT_EQ(r.value(u"BOLCaName").toString(), hvtest::kCarrier);
        EXPECT_EQ(r.value(u"BOLCaTrailer").toString(), QStringLiteral("TRL-55012"));
        EXPECT_EQ(r.value(u"BOLCopyright").toString(), BolCopyrightLine());
    }
    EXPECT_EQ(rows[1].value(u"BOLCFHazmat").toInt(), 1);
    EXPECT_EQ(rows[0].value(u"BOLCFHandQty").toInt(), 3);
    EXPECT_EQ(rows[0].value(u"BOLCFPkgType").toString(), QStringLiteral("CTN"));
    EXPECT_EQ(rows[2].value(u"BOLCFPkgQty").toInt(), 0);   // a quantity of 0 is written as 0
}

TEST_P(PickList, BillsWithoutPullsGiveTheHeaderRowOnly)
{
    QString err;
    // No carrier lines at all.
    auto bill = ReadPickListBill(conn(), hvtest::billNumber(17), &err);
    ASSERT_TRUE(bill) << qPrintable(err);
    std::vector<PickListRow> rows;
    ASSERT_TRUE(BuildPickListRows(*second, *bill, rows, &err));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(u"BOLLaNo").toString(), hvtest::billNumber(17));
    EXPECT_TRUE(rows[0].value(u"CFInvItemNo").isNull());
    EXPECT_TRUE(rows[0].value(u"BOLCFHandQty").isNull());

    // Only lines entered by hand.
    carrierLine(1, 2, 2, QStringLiteral("By hand"));
    bill = ReadPickListBill(conn(), hvtest::billNumber(17), &err);
    ASSERT_TRUE(BuildPickListRows(*second, *bill, rows, &err));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].value(u"CFInvItemNo").isNull());
    EXPECT_TRUE(rows[0].value(u"BOLCFDesc").isNull());
}

// The save hook runs once. While rows are written, a WorkRpt table is visible through the main
// connection, and it is gone afterwards.
TEST_P(PickList, PrintsTheLinesToPickAndDropsTheTable)
{
    pickLines();
    LabelRunContext ctx = context(QStringLiteral("pick-list.pdf"));
    int saves = 0;
    QString tableWhileWriting;
    PickListHooks hooks;
    // The comma expression counts the save and returns true.
    hooks.saveBill = [&] { return ++saves, true; };
    hooks.beforeWrite = [&](int, PickListRow&) {
        if (tableWhileWriting.isEmpty() && !workTables().isEmpty())
            tableWhileWriting = workTables().front();
    };
    ASSERT_EQ(RunPickList(ctx, hvtest::billNumber(17), hooks), LabelRunResult::Shown);
    EXPECT_EQ(saves, 1);
    // The preview's export proposes "InvPickList-" plus the bill number as the PDF name.
    EXPECT_EQ(pdf.fileName, QStringLiteral("InvPickList-") + hvtest::billNumber(17) + QStringLiteral(".pdf"));   // proposed by the preview's export
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(tableWhileWriting.startsWith(QLatin1String("WorkRpt"), Qt::CaseInsensitive)) << qPrintable(tableWhileWriting);
    EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));

    const QString file = component.print.outputFile;
    // 792 x 612 points is a landscape letter page.
    EXPECT_EQ(hvtest::pdfPageSize(file), QStringLiteral("792 x 612"));
    const QString text = hvtest::pdfText(file).simplified();
    for (const QString& s : {QStringLiteral("INVENTORY PICK LIST"), hvtest::billNumber(17), QStringLiteral("06/14/2024"),
                             hvtest::kOrigin, hvtest::kConsignee, hvtest::kCarrier, QStringLiteral("TRL-55012"), hvtest::kItem,
                             hvtest::kPlainItem, QStringLiteral("A-01-03"), QStringLiteral("Aisle A, bay 1, level 3"),
                             QStringLiteral("B-07"), QStringLiteral("Northern Mills"), QStringLiteral("Prairie Packaging"),
                             QStringLiteral("Brass fittings, receipt 1"), QStringLiteral("3 line(s) to pick"),
                             QStringLiteral("Deliver between 8 am and 3 pm.")})
        EXPECT_TRUE(text.contains(s)) << qPrintable(s);
    // The hand line and the Z-99 usage rows are not printed, and neither is the empty-list
    // message.
    EXPECT_FALSE(text.contains(QStringLiteral("Loose pallets")));
    EXPECT_FALSE(text.contains(QStringLiteral("no inventory lines")));
    EXPECT_FALSE(text.contains(QStringLiteral("Z-99")));
    // The receipt-1 row reads across: its location, then its supplier, on one line.
    const auto words = hvtest::pdfWords(file);
    const hvtest::PdfWord loc = hvtest::findWord(words, QStringLiteral("A-01-03"));
    const hvtest::PdfWord supp = hvtest::findWord(words, QStringLiteral("SUP1"));
    ASSERT_FALSE(loc.text.isEmpty());
    ASSERT_FALSE(supp.text.isEmpty());
    // The location ends before the supplier starts, on the same line within 2 points.
    EXPECT_LT(loc.box.right(), supp.box.left());
    EXPECT_NEAR(loc.box.center().y(), supp.box.center().y(), 2);
    expectNoOverlap(words);

    keepScreenshot(hvtest::pdfToPng(file, 1, 90, out.filePath(QStringLiteral("pick-list"))), QStringLiteral("pick-list.png"), backend());
}

// The special instructions and the hazardous-materials statement grow with their text: every word
// prints on the first page, above the lines' titles, and nothing overlaps.
TEST_P(PickList, LongInstructionsAndHazardStatementsPrintWhole)
{
    pickLines();
    // Numbered words "<stem>01" ... written as `lines` lines of `perLine` words, or as one
    // paragraph that wraps (perLine 0).
    const auto words = [](const char* stem, int count, int perLine) {
        QStringList out;
        for (int i = 1; i <= count; ++i) {
            // Words are numbered with two zero-padded digits, as in "Spcl07".
            out << QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i, 2, 10, QLatin1Char('0'));
            // A newline follows every perLine-th word except the last. perLine 0 gives one
            // paragraph.
            if (perLine > 0 && i % perLine == 0 && i < count)
                out.last() += u'\n';
        }
        // Joining adds a space after each newline, and the replace removes it. For example, count
        // 6 and perLine 3 gives "Spcl01 Spcl02 Spcl03\nSpcl04 Spcl05 Spcl06".
        return out.join(u' ').replace(QStringLiteral("\n "), QStringLiteral("\n"));
    };
    const struct Case {
        const char* name;
        int instWords, instPerLine, hazWords, hazPerLine;
    } cases[] = {
        {"short", 3, 0, 2, 0},                  // fits the first lines as before
        {"ten lines", 30, 3, 24, 3},            // 10 and 8 lines of their own
        {"one long paragraph", 90, 0, 70, 0},   // wraps to well over 8 lines
        {"forty lines", 40, 1, 8, 1},           // the title takes half the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE Lading SET LaSpclInst = ?, LaOrHazmatStmt = ? WHERE LaNo = ?"),
             {words("Spcl", c.instWords, c.instPerLine), words("Haz", c.hazWords, c.hazPerLine), hvtest::billNumber(17)});
        LabelRunContext ctx = context(QStringLiteral("pick-list-%1.pdf").arg(QLatin1String(c.name)));
        ASSERT_EQ(RunPickList(ctx, hvtest::billNumber(17)), LabelRunResult::Shown);
        const QString file = component.print.outputFile;
        const auto found = hvtest::pdfWords(file);
        // The word "Picked", found with index 1, marks the top of the lines' titles. Every memo
        // word must end above it.
        const hvtest::PdfWord titles = hvtest::findWord(found, QStringLiteral("Picked"), 1);
        ASSERT_FALSE(titles.text.isEmpty());
        const auto expectAll = [&](const char* stem, int count, double left, double right) {
            for (int i = 1; i <= count; ++i) {
                const QString w = QStringLiteral("%1%2").arg(QLatin1String(stem)).arg(i, 2, 10, QLatin1Char('0'));
                const hvtest::PdfWord at = hvtest::findWord(found, w);
                ASSERT_FALSE(at.text.isEmpty()) << qPrintable(w) << " is missing";
                EXPECT_EQ(at.page, 1) << qPrintable(w);
                EXPECT_LT(at.box.bottom(), titles.box.top()) << qPrintable(w) << " runs into the lines";
                // A point of slack on either side allows for rounding in the word boxes.
                EXPECT_GE(at.box.left(), left - 1) << qPrintable(w);
                EXPECT_LE(at.box.right(), right + 1) << qPrintable(w);
            }
        };
        // The memos stand 0.4" from the left edge: instructions 0"-5.05", statement 5.15"-10.2".
        expectAll("Spcl", c.instWords, 0.4 * 72, (0.4 + 5.05) * 72);
        // The statement's bounds are (0.4 + 5.15) × 72 = 399.6 to (0.4 + 10.2) × 72 = 763.2
        // points.
        expectAll("Haz", c.hazWords, (0.4 + 5.15) * 72, (0.4 + 10.2) * 72);
        EXPECT_TRUE(hvtest::pdfText(file).contains(QStringLiteral("3 line(s) to pick")));
        expectNoOverlap(found);
        if (QLatin1String(c.name) == QLatin1String("ten lines"))
            keepScreenshot(hvtest::pdfToPng(file, 1, 90, out.filePath(QStringLiteral("pick-list-long"))),
                           QStringLiteral("pick-list-long.png"), backend());
    }
}

// With only a hand line there is nothing to pick. The one page says so, still shows the bill and
// consignee, and prints no line count.
TEST_P(PickList, ABillWithoutInventoryLinesSaysSo)
{
    carrierLine(1, 2, 2, QStringLiteral("By hand"));
    LabelRunContext ctx = context(QStringLiteral("empty-pick-list.pdf"));
    ASSERT_EQ(RunPickList(ctx, hvtest::billNumber(17)), LabelRunResult::Shown);
    const QString text = hvtest::pdfText(component.print.outputFile).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("This bill of lading has no inventory lines to pick."))) << qPrintable(text);
    EXPECT_TRUE(text.contains(hvtest::billNumber(17)));
    EXPECT_TRUE(text.contains(hvtest::kConsignee));
    EXPECT_FALSE(text.contains(QStringLiteral("line(s) to pick")));
    EXPECT_EQ(hvtest::pdfPageCount(component.print.outputFile), 1);
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(PickList, FailuresDropTheTableAndAreTold)
{
    pickLines();
    // An insert that fails: the rows are rolled back and the table dropped.
    LabelRunContext ctx = context(QStringLiteral("failed.pdf"));
    PickListHooks hooks;
    // The second row written, at index 1, gets a state value whose insert fails. The rows are
    // rolled back, the table is dropped, and no PDF is written.
    hooks.beforeWrite = [&](int row, PickListRow& r) {
        if (row == 1)
            r.set(u"BOLShState", QStringLiteral("OHIO"));
    };
    EXPECT_EQ(RunPickList(ctx, hvtest::billNumber(17), hooks), LabelRunResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("The inventory pick list could not be written"))) << qPrintable(msgs.last());
    EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));
    EXPECT_FALSE(QFile::exists(component.print.outputFile));

    // A save that fails stops before anything is made.
    msgs.clear();
    // The hooks are reset so only the failing save applies. NotSaved comes with no message, and an
    // empty bill number gives NoBill.
    hooks = {};
    hooks.saveBill = [] { return false; };
    EXPECT_EQ(RunPickList(ctx, hvtest::billNumber(17), hooks), LabelRunResult::NotSaved);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(RunPickList(ctx, QString(), hooks), LabelRunResult::NoBill);

    // A table that cannot be created.
    second->close();
    // With the second connection closed, the work table cannot be created. The run fails with the
    // extract-file message and leaves no table.
    EXPECT_EQ(RunPickList(ctx, hvtest::billNumber(17)), LabelRunResult::Failed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.last(), QStringLiteral("Cannot create extract file."));
    EXPECT_TRUE(workTables().isEmpty());
}

HV_BOTH_BACKENDS(Labels);
HV_BOTH_BACKENDS(PickList);

} // namespace
