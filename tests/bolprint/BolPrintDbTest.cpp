// "Create BOL Print Files" against a real database (a SQLite file and a PostgreSQL database):
// the page tables, their rows in key order, clean-up on every way out, and the printed PDF read
// back with pdftotext, pdftoppm and zbarimg.
#include "BolFixture.h"
#include "DbTest.h"
#include "SchemaSupport.h"
#include "../report/PdfTools.h"

#include "Barcode.h"
#include "BolPrint.h"
#include "ConnectionSettings.h"
#include "PalletLabels.h"
#include "PathRows.h"
#include "Render.h"
#include "ReportRunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Each test gets all tables, plus a second connection to the same database. The job creates the
// page tables on the main connection and fills them on the second, so both connections must see
// the same tables.
class BolPrintDb : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        second = connect(QStringLiteral("ADOConn2"));
        // With HV_TEST_KEEP set the output folder survives the run, and its path is printed so the
        // PDFs and pictures can be inspected.
        if (qEnvironmentVariableIsSet("HV_TEST_KEEP")) {
            out.setAutoRemove(false);
            std::printf("output in %s\n", qPrintable(out.path()));
        }
    }
    void TearDown() override
    {
        // The second connection is closed before the base fixture tears the database down.
        second.reset();
        hvtest::DbTest::TearDown();
    }

    // The "WORK" tables in the database, as any connection sees them.
    QStringList workTables()
    {
        QStringList found;
        for (const QString& t : conn().userTables())
            if (t.startsWith(QLatin1String("WORK"), Qt::CaseInsensitive))
                found << t;
        return found;
    }

    // A failing ASSERT here only leaves store; the test itself goes on, with the failure recorded.
    void store(const hvtest::BillShape& shape, bool masters = true)
    {
        QString err;
        ASSERT_TRUE(hvtest::storeBill(conn(), shape, &err, masters)) << qPrintable(err);
    }

    // Bill, settings and bar codes of a stored bill.
    struct Ready {
        BolBill bill;
        BolSettings settings;
        BolBarcodes codes;
    };
    // Reads the bill, its settings and its bar codes in the order the command does. A failed read
    // gives an empty Ready, and failed bar codes leave codes empty; either way the failure is
    // recorded.
    Ready ready(const QString& laNo)
    {
        Ready r;
        QString err;
        auto bill = ReadBolBill(conn(), laNo, &err);
        EXPECT_TRUE(bill) << qPrintable(err);
        if (!bill)
            return r;
        r.bill = *bill;
        r.settings = ReadBolSettings(conn());
        auto codes = MakeBolBarcodes(r.bill, &err);
        EXPECT_TRUE(codes) << qPrintable(err);
        if (codes)
            r.codes = *codes;
        return r;
    }

    QString reportFolder() const { return hvtest::programDir() + QStringLiteral("/reports"); }

    std::unique_ptr<db::Connection> second;
    QTemporaryDir out;
    hvtest::ScriptedMessages msgs;
};

TEST_P(BolPrintDb, ReadsTheStoredBillWithItsLinesInLineOrder)
{
    // storeBill writes both lists last line first, so the order checked below comes from the
    // reader.
    store({.customerLines = 4, .carrierLines = 7});
    const Ready r = ready(hvtest::billNumber(17));
    const BolBill& b = r.bill;
    EXPECT_EQ(b.laDate, QDateTime(QDate(2024, 6, 14), QTime(0, 0)));
    ASSERT_TRUE(b.consignee);
    EXPECT_EQ(b.consignee->name, hvtest::kConsignee);
    ASSERT_TRUE(b.origin);
    EXPECT_EQ(b.origin->name, hvtest::kOrigin);
    ASSERT_TRUE(b.remitTo);
    EXPECT_EQ(b.remitTo->name, hvtest::kRemitTo);
    EXPECT_EQ(b.caName, hvtest::kCarrier);
    // The values are exactly those storeBill wrote, Money raw values included.
    EXPECT_EQ(b.prepaid, 2);
    EXPECT_TRUE(b.codEnabled);
    EXPECT_EQ(b.codAmt, Money::fromRaw(12500000));
    EXPECT_EQ(b.freightCharges, Money::fromRaw(8455000));
    EXPECT_TRUE(b.printBolBarcode);
    EXPECT_TRUE(b.makeProBarcode);
    ASSERT_EQ(b.customerLines.size(), 4u);
    ASSERT_EQ(b.carrierLines.size(), 7u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(b.customerLines[size_t(i - 1)].orderNo, hvtest::orderNo(i));   // stored in reverse, read in order
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(b.carrierLines[size_t(i - 1)].desc, hvtest::carrierDesc(i));
    EXPECT_EQ(b.carrierLines[2].hazmat, true);
    EXPECT_EQ(b.carrierLines[2].handQty, 0);

    QString err;
    // A number with no stored bill gives no bill and an error naming the cause.
    EXPECT_FALSE(ReadBolBill(conn(), hvtest::billNumber(18), &err));
    EXPECT_TRUE(err.contains(QStringLiteral("no such bill"))) << qPrintable(err);
}

TEST_P(BolPrintDb, SettingsAreAddedWithZeroAndReadAsLabels)
{
    // On a fresh database each of the three settings is added with the value "0", which reads as
    // the default labels.
    const BolSettings s = ReadBolSettings(conn());
    EXPECT_EQ(s.weightLabel, QStringLiteral("(lbs)"));
    EXPECT_EQ(s.checkWord, QStringLiteral("check"));
    EXPECT_EQ(s.liability, BolLiabilityNote());
    for (const char* key : {"WEIGHTLBL", "CHECK", "LIABILITY"})
        EXPECT_EQ(SystemSetting(conn(), QLatin1String(key), false), std::optional<QString>(QStringLiteral("0"))) << key;
    // Setting the "$SYS" WEIGHTLBL row to '1' switches the weight label from "(lbs)" to "(kg)".
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Path SET Path_Path = '1' WHERE Path_UserID = ? AND Path_ReportLink = ?"),
                            {QStringLiteral("$SYS"), QStringLiteral("WEIGHTLBL")}));
    EXPECT_EQ(ReadBolSettings(conn()).weightLabel, QStringLiteral("(kg)"));
}

TEST_P(BolPrintDb, ThreePageBillGivesThreeTablesInKeyOrderAndNoneAfterCleanUp)
{
    // 6 customer order lines and 30 carrier lines: pages of 5, 21 and 21 rows.
    store({.customerLines = 6, .carrierLines = 30});
    const Ready r = ready(hvtest::billNumber(17));
    std::vector<int> meter;
    QStringList tables;
    {
        BolPrintJob job(conn(), *second);
        // Every progress value is kept, to check below that the meter only moves forward.
        job.progress = [&](int p) { meter.push_back(p); };
        QString err;
        ASSERT_TRUE(job.create(r.bill, r.settings, r.codes, &err)) << qPrintable(err);
        ASSERT_EQ(job.pages().size(), 3u);
        const int expectRows[] = {5, 21, 21};
        for (const BolPrintPage& p : job.pages()) {
            SCOPED_TRACE(p.page);
            tables << p.table;
            EXPECT_TRUE(p.table.startsWith(QLatin1String("WORK")));
            EXPECT_EQ(p.caption, BolPageCaption(p.page));
            // The first page uses the main template and every later page the supplement template.
            EXPECT_EQ(p.reportLink, p.page == 1 ? QStringLiteral("BOLBoth") : QStringLiteral("BOLSupp"));
            // Created on the main connection, filled on the second: both see the rows.
            EXPECT_TRUE(TableExists(*second, p.table));
            const auto rows = conn().query(QStringLiteral("SELECT BOLNo, BOLPage, BOLCIOrderNo, BOLCFDesc, BOLCaSCAC, BOLLaBarcode, "
                                                          "BOLCaProNoBarcode, BOLCFHandQty FROM ")
                                           + db::Dialect::tableRef(p.table) + QStringLiteral(" ORDER BY BOLNo"));
            ASSERT_TRUE(rows) << qPrintable(conn().lastError());
            ASSERT_EQ(rows->size(), expectRows[p.page - 1]);
            // Page 1 holds run rows 1 to 5, and page n from 2 on starts at 6 + (n - 2) * 21. For
            // example page 3 starts at 27 and ends at 47.
            const int firstRow = p.page == 1 ? 1 : 6 + (p.page - 2) * 21;
            for (int i = 0; i < rows->size(); ++i) {
                const db::Row row = (*rows)[i];
                EXPECT_EQ(row.int32(u"BOLNo"), i + 1);
                EXPECT_EQ(row.int32(u"BOLPage"), p.page);
                EXPECT_EQ(row.text(u"BOLCaSCAC"), QStringLiteral("GP--"));
                EXPECT_EQ(row.bytes(u"BOLLaBarcode"), r.codes.shipment);
                EXPECT_EQ(row.bytes(u"BOLCaProNoBarcode"), r.codes.pro);
                const int run = firstRow + i;   // row of the whole run
                const int cf = run - 5;         // both lists start on page 2
                if (cf >= 1 && cf <= 30) {
                    EXPECT_EQ(row.text(u"BOLCFDesc"), hvtest::carrierDesc(cf)) << "run row " << run;
                    // A stored hand quantity of 0 (every third line) is written as NULL.
                    EXPECT_EQ(row.isNull(u"BOLCFHandQty"), cf % 3 == 0);
                } else if (run == 2 || run == 3) {
                    EXPECT_EQ(row.text(u"BOLCFDesc"), run == 2 ? QStringLiteral("SEE ATTACHED") : QStringLiteral("SUPPLEMENT PAGE"));
                    EXPECT_EQ(row.text(u"BOLCIOrderNo"), row.text(u"BOLCFDesc"));
                } else {
                    EXPECT_TRUE(row.isNull(u"BOLCFDesc")) << "run row " << run;
                }
                if (cf >= 1 && cf <= 6) {
                    EXPECT_EQ(row.text(u"BOLCIOrderNo"), hvtest::orderNo(cf));
                }
            }
        }
        // The report runner reads a page back in the same order.
        report::DataSet ds;
        ASSERT_EQ(report::readWorkTable(*second, tables[1], QStringLiteral("frxDBBOL"), ds), QString());
        ASSERT_EQ(ds.rowCount(), 21);
        EXPECT_EQ(ds.value(0, ds.columnIndex(QStringLiteral("BOLCFDesc"))).toString(), hvtest::carrierDesc(1));
        EXPECT_EQ(ds.value(20, ds.columnIndex(QStringLiteral("BOLCFDesc"))).toString(), hvtest::carrierDesc(21));
        EXPECT_EQ(workTables().size(), 3);
        // cleanUp drops every page table and empties the page list; the scope then ends with the
        // job.
        job.cleanUp();
        EXPECT_TRUE(job.pages().empty());
        EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));
    }
    // The meter ran from 0 to 100 without going back.
    ASSERT_FALSE(meter.empty());
    EXPECT_EQ(meter.front(), 0);
    EXPECT_EQ(meter.back(), 100);
    EXPECT_TRUE(std::is_sorted(meter.begin(), meter.end()));
    // Names are never reused.
    EXPECT_EQ(QSet<QString>(tables.begin(), tables.end()).size(), 3);
}

// The engines that lay out the pages outlive a print; each print reads its templates again, so
// that a template changed between two prints (even to a text of the same length), or removed,
// is what the next print uses.
TEST_P(BolPrintDb, EveryPrintReadsItsTemplatesAgain)
{
    store({.customerLines = 2, .carrierLines = 30});   // a main page and two supplementary pages
    const Ready r = ready(hvtest::billNumber(17));
    // Private copies of the two templates, so the test can edit them without touching the program
    // folder.
    QTemporaryDir reports;
    for (const char* name : {"BOLBoth", "BOLSupp"})
        ASSERT_TRUE(QFile::copy(QDir(reportFolder()).filePath(QLatin1String(name) + QStringLiteral(".fr3")),
                                reports.filePath(QLatin1String(name) + QStringLiteral(".fr3"))));
    // Replaces a title in one copy. The replacements keep the title's length, so only the content
    // changes between prints.
    const auto retitle = [&](const char* name, const QString& from, const QString& to) {
        QFile f(reports.filePath(QLatin1String(name) + QStringLiteral(".fr3")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        f.close();
        ASSERT_TRUE(xml.contains(from));
        xml.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
    };
    // The title each page shows, or the error of the print.
    const auto titles = [&] {
        BolPrintJob job(conn(), *second);
        QString err;
        EXPECT_TRUE(job.create(r.bill, r.settings, r.codes, &err)) << qPrintable(err);
        report::Document doc;
        if (const QString e = BuildBolDocument(*second, reports.path(), job.pages(), doc); !e.isEmpty())
            return e.contains(QStringLiteral("does not exist")) ? QStringLiteral("missing") : e;
        QStringList found;
        for (const report::Page& page : doc.pages)
            for (const report::DrawItem& it : page.items)
                if (it.text.contains(QLatin1String("BILL OF ")))
                    found << it.text;
        return found.join(u'|');
    };
    const QString supplement = QStringLiteral("SUPPLEMENT TO THE BILL OF LADING");
    EXPECT_EQ(titles(), QStringLiteral("BILL OF LADING|") + supplement + u'|' + supplement);
    retitle("BOLBoth", QStringLiteral("BILL OF LADING"), QStringLiteral("BILL OF RIDING"));
    EXPECT_EQ(titles(), QStringLiteral("BILL OF RIDING|") + supplement + u'|' + supplement);
    // The same result twice in a row, so the change is not seen by just one print.
    EXPECT_EQ(titles(), QStringLiteral("BILL OF RIDING|") + supplement + u'|' + supplement);
    retitle("BOLSupp", QStringLiteral("BILL OF LADING"), QStringLiteral("BILL OF HIDING"));
    EXPECT_EQ(titles(), QStringLiteral("BILL OF RIDING|SUPPLEMENT TO THE BILL OF HIDING|SUPPLEMENT TO THE BILL OF HIDING"));
    // With the supplement template gone, the next print fails instead of using what an earlier
    // print read.
    ASSERT_TRUE(QFile::remove(reports.filePath(QStringLiteral("BOLSupp.fr3"))));
    EXPECT_EQ(titles(), QStringLiteral("missing"));
}

TEST_P(BolPrintDb, TheJobDropsItsTablesWhenItGoes)
{
    // No customer lines and 30 carrier lines still give three pages, because the carrier lines
    // start on page 2.
    store({.customerLines = 0, .carrierLines = 30});
    const Ready r = ready(hvtest::billNumber(17));
    {
        BolPrintJob job(conn(), *second);
        QString err;
        ASSERT_TRUE(job.create(r.bill, r.settings, r.codes, &err)) << qPrintable(err);
        EXPECT_EQ(workTables().size(), 3);
    }
    // The job's destructor dropped all three tables without cleanUp being called.
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(BolPrintDb, ARowThatCannotBeWrittenStopsTheRunAndLeavesNoTable)
{
    store({.customerLines = 6, .carrierLines = 30});
    const Ready r = ready(hvtest::billNumber(17));
    BolPrintJob job(conn(), *second);
    // Row 4 of page 3 gets a consignee name longer than its column: the database refuses it.
    job.beforeWrite = [](int page, int row, BolRow& values) {
        if (page == 3 && row == 4)
            values.set(u"BOLToName", QString(40, u'N'));
    };
    QString err;
    // The failure on page 3 also undoes pages 1 and 2. No pages remain, the second connection has
    // no open transaction, and no work table is left.
    EXPECT_FALSE(job.create(r.bill, r.settings, r.codes, &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Page 3 of the bill of lading could not be written, so nothing is printed.")))
        << qPrintable(err);
    EXPECT_TRUE(job.pages().empty());
    EXPECT_FALSE(second->inTransaction());
    EXPECT_TRUE(workTables().isEmpty()) << qPrintable(workTables().join(u' '));

    // The same through the command: the message is shown and nothing is.
    BolPrintContext ctx{conn(), *second, hvtest::programDir(), reportFolder()};
    BolPrintHooks hooks;
    bool shown = false;
    hooks.showPages = [&](const std::vector<BolPrintPage>&) { shown = true; };
    // The same write failure is injected into the full command.
    hooks.beforeWrite = job.beforeWrite;
    EXPECT_EQ(RunBolPrint(ctx, hvtest::billNumber(17), hooks), BolPrintResult::Failed);
    EXPECT_FALSE(shown);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("Page 3 of the bill"))) << qPrintable(msgs.last());
    EXPECT_TRUE(workTables().isEmpty());
    // The running flag is cleared on this error path too, so a later print can start.
    EXPECT_FALSE(BolPrintRunning());
}

TEST_P(BolPrintDb, ATableThatCannotBeCreatedStopsTheRun)
{
    store({});
    const Ready r = ready(hvtest::billNumber(17));
    // This connection was never opened, so creating the first page table fails.
    db::Connection closed(QStringLiteral("ADOConn"));
    BolPrintJob job(closed, *second);
    QString err;
    EXPECT_FALSE(job.create(r.bill, r.settings, r.codes, &err));
    EXPECT_TRUE(err.startsWith(QStringLiteral("The print file of page 1 could not be created."))) << qPrintable(err);
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(BolPrintDb, NothingHappensWithoutABillOrWhenTheSaveFails)
{
    store({});
    BolPrintContext ctx{conn(), *second, hvtest::programDir(), reportFolder()};
    BolPrintHooks hooks;
    int saves = 0, shows = 0;
    hooks.saveBill = [&] { return ++saves, false; };
    hooks.showPages = [&](const std::vector<BolPrintPage>&) { ++shows; };
    // An empty bill number stops before the save; a failing save then stops before anything is
    // shown or any table is made.
    EXPECT_EQ(RunBolPrint(ctx, QString(), hooks), BolPrintResult::NoBill);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(RunBolPrint(ctx, hvtest::billNumber(17), hooks), BolPrintResult::NotSaved);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(shows, 0);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_TRUE(workTables().isEmpty());
}

TEST_P(BolPrintDb, ABillNumberThatIsNoShipmentNumberPrintsNothing)
{
    store({});
    const QString bad = QStringLiteral("12345");
    // A bill whose number is not a 17-digit shipment number cannot get a shipment bar code.
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Lading (LaNo) VALUES (?)"), {bad}));
    BolPrintContext ctx{conn(), *second, hvtest::programDir(), reportFolder()};
    BolPrintHooks hooks;
    bool shown = false;
    hooks.showPages = [&](const std::vector<BolPrintPage>&) { shown = true; };
    EXPECT_EQ(RunBolPrint(ctx, bad, hooks), BolPrintResult::Failed);
    EXPECT_FALSE(shown);
    ASSERT_EQ(msgs.shown.size(), 1u);
    // The message carries the bar-code library's nonzero return code.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Cannot create barcode\\. Return code = [1-9]\\d*$")).match(msgs.last()).hasMatch())
        << qPrintable(msgs.last());
    EXPECT_TRUE(workTables().isEmpty());
}

// Decoded bar codes of a PNG, one per line, sorted. zbarimg ends with 4 when it finds none.
QStringList decode(const QString& png)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_TRUE(p.exitCode() == 0 || p.exitCode() == 4) << p.exitCode() << p.readAllStandardError().toStdString();
    QStringList codes;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        codes << line.trimmed();
    codes.sort();
    return codes;
}

TEST_P(BolPrintDb, ThePrintedBillReadsBackFromThePdf)
{
    store({.customerLines = 6, .carrierLines = 30});
    const QString laNo = hvtest::billNumber(17);
    BolPrintContext ctx{conn(), *second, hvtest::programDir(), reportFolder()};
    BolPrintHooks hooks;
    bool saved = false;
    const QString pdf = out.filePath(QStringLiteral("bill-%1.pdf").arg(db::backendName(backend())));
    QStringList tables;
    hooks.saveBill = [&] { return saved = true; };
    // The document must be built inside this hook, because the page tables exist only while it
    // runs and are gone once RunBolPrint returns.
    hooks.showPages = [&](const std::vector<BolPrintPage>& pages) {
        for (const BolPrintPage& p : pages)
            tables << p.table;
        // The command cannot start a second time meanwhile.
        EXPECT_TRUE(BolPrintRunning());
        // The nested call is refused while the outer one still holds the running flag.
        EXPECT_EQ(RunBolPrint(ctx, laNo, hooks), BolPrintResult::AlreadyRunning);
        report::Document doc;
        ASSERT_EQ(BuildBolDocument(*second, reportFolder(), pages, doc), QString());
        EXPECT_EQ(doc.pageCount(), 3);
        ASSERT_EQ(report::writePdf(doc, pdf), QString());
    };
    ASSERT_EQ(RunBolPrint(ctx, laNo, hooks), BolPrintResult::Shown);
    EXPECT_TRUE(saved);
    EXPECT_EQ(tables.size(), 3);
    EXPECT_TRUE(workTables().isEmpty());
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));

    ASSERT_EQ(hvtest::pdfPageCount(pdf), 3);
    const QString first = hvtest::pdfPageText(pdf, 1).simplified();
    // The page-1 values come from the stored bill: the date from LaDate, 1,250.00 and 845.50 from
    // the Money raw values, and "(lbs)" from the default weight label.
    for (const QString& s : {hvtest::kConsignee, hvtest::kCarrier, hvtest::kOrigin, hvtest::kRemitTo,
                             QStringLiteral("Liability Limitation for loss or damage in this shipment may be applicable."),
                             QStringLiteral("49 U.S.C. \u00a7 14706(c)(1)(A) and (B)."), QStringLiteral("WEIGHT (lbs)"),
                             QStringLiteral("SEE ATTACHED"), QStringLiteral("SUPPLEMENT PAGE"), QStringLiteral("GP--"),
                             QStringLiteral("PRO778899001"), laNo, QStringLiteral("06/14/2024"), QStringLiteral("Customer check acceptable:"),
                             QStringLiteral("1,250.00"), QStringLiteral("845.50")})
        EXPECT_TRUE(first.contains(s)) << qPrintable(s);
    const QString supplement = hvtest::pdfPageText(pdf, 2).simplified();
    for (const QString& s : {hvtest::kConsignee, hvtest::kCarrier, QStringLiteral("SUPPLEMENT TO THE BILL OF LADING"),
                             QStringLiteral("Page 2"), hvtest::carrierDesc(1), hvtest::carrierDesc(21), hvtest::orderNo(6),
                             QStringLiteral("PAGE TOTAL"), QStringLiteral("WEIGHT (lbs)")})
        EXPECT_TRUE(supplement.contains(s)) << qPrintable(s);
    const QString third = hvtest::pdfPageText(pdf, 3).simplified();
    EXPECT_TRUE(third.contains(hvtest::carrierDesc(30)));
    EXPECT_FALSE(third.contains(hvtest::carrierDesc(21)));
    // Page 3's carrier weight sum: lines 22..30 weigh 420 i + 15.
    qint64 sum = 0;
    for (int i = 22; i <= 30; ++i)
        sum += 420 * i + 15;
    EXPECT_TRUE(third.contains(QLocale(QLocale::English).toString(sum))) << sum;

    // Both bar codes scan from the printed page at 600 dpi: exactly the shipment number and the PRO code.
    const QString png = hvtest::pdfToPng(pdf, 1, 600, out.filePath(QStringLiteral("scan")));
    // Sorted, the shipment code "402…" comes before the PRO code "9012K…".
    EXPECT_EQ(decode(png), (QStringList{QStringLiteral("402") + laNo, QStringLiteral("9012KGP--") + hvtest::kPro}));

    // Pictures of the first page and a supplement page, to look at.
    const QString target = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    // Pictures at 110 dpi. They are copied to HV_SCREENSHOT_DIR only on the SQLite run, so the two
    // backends do not write the same files.
    for (const auto& [page, name] : {std::pair{1, QStringLiteral("bol-run-main")}, std::pair{2, QStringLiteral("bol-run-supplement")}}) {
        const QString shot = hvtest::pdfToPng(pdf, page, 110, out.filePath(name));
        EXPECT_TRUE(QFile::exists(shot));
        if (!target.isEmpty() && backend() == db::Backend::SQLite) {
            QFile::remove(QDir(target).filePath(name + QStringLiteral(".png")));
            QFile::copy(shot, QDir(target).filePath(name + QStringLiteral(".png")));
        }
    }
}

namespace {

// The picture items of a page, each with the caption item laid out right after it (or null).
struct PlacedCode {
    QRectF bars;
    QRectF caption;
    QString text;
};
// A text item counts as an image's caption only when it comes directly after the image in the
// page's item list.
std::vector<PlacedCode> placedCodes(const report::Page& page)
{
    std::vector<PlacedCode> out;
    for (size_t i = 0; i < page.items.size(); ++i) {
        const report::DrawItem& it = page.items[i];
        if (it.kind != report::DrawItem::Kind::Image)
            continue;
        PlacedCode c{it.rect, {}, {}};
        if (i + 1 < page.items.size() && page.items[i + 1].kind == report::DrawItem::Kind::Text) {
            c.caption = page.items[i + 1].rect;
            c.text = page.items[i + 1].text;
        }
        out.push_back(c);
    }
    return out;
}

// True when all four edges differ by at most tolerance.
bool near(const QRectF& a, const QRectF& b, double tolerance)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance
        && std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// Formats a rectangle for the failure messages.
std::string rectText(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// The bar codes with the widest SCAC and PRO the columns hold (4 and 20 characters; as GS1 and,
// with a blank, as plain Code 128): both scan from the printed page at 300 dpi, their readable
// lines are those of the bar-code library, and bars and line take exactly the place the full-size
// picture with its text took (laid out by the same templates without captions). The bar-code
// file of the same bill keeps its 600 dpi size and scans too.
TEST_P(BolPrintDb, WidestCodesScanAtTheirFormerPlaceAndTheBarcodeFileKeepsItsSize)
{
    store({.customerLines = 2, .carrierLines = 3});
    const QString laNo = hvtest::billNumber(17);
    // Templates as they were: the same files without the captions, for the former bitmaps.
    QTemporaryDir oldReports;
    // Removing every caption attribute reproduces the templates that drew the full-size picture
    // with its text and no separate caption.
    for (const char* name : {"BOLBoth", "BOLNoCust", "BOLSupp", "BOLSuppNoCust"}) {
        QFile f(QDir(reportFolder()).filePath(QLatin1String(name) + QStringLiteral(".fr3")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        xml.remove(QRegularExpression(QStringLiteral("\\s+caption=\"[^\"]*\"")));
        QFile o(oldReports.filePath(QLatin1String(name) + QStringLiteral(".fr3")));
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(xml.toUtf8());
    }
    struct Case { const char* scac; const char* pro; bool gs1; };
    // The first PRO is 20 letters and is encoded as GS1; the blanks in the second make it plain
    // Code 128.
    const Case cases[] = {{"WXYZ", "MWMWMWMWMWMWMWMWMWMW", true}, {"QRST", "PRO 4455-6677 #89 WW", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pro);
        const QString scac = QString::fromLatin1(c.scac), pro = QString::fromLatin1(c.pro);
        ASSERT_EQ(pro.size(), 20);
        // Changes the stored bill, so ready() builds the bar codes from the new SCAC and PRO.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaCaSCAC = ?, LaCaProNo = ? WHERE LaNo = ?"), {scac, pro, laNo}));
        const Ready r = ready(laNo);
        const barcode::BarcodeRequest proRequest = barcode::proBarcode(scac, pro);
        ASSERT_EQ(proRequest.symbology == barcode::Symbology::Gs1_128, c.gs1);
        BolPrintJob job(conn(), *second);
        QString err;
        ASSERT_TRUE(job.create(r.bill, r.settings, r.codes, &err)) << qPrintable(err);
        report::Document doc;
        ASSERT_EQ(BuildBolDocument(*second, reportFolder(), job.pages(), doc), QString());
        const QString pdf = out.filePath(QStringLiteral("widest-%1.pdf").arg(&c - cases));
        ASSERT_EQ(report::writePdf(doc, pdf), QString());

        const QString png = hvtest::pdfToPng(pdf, 1, 300, out.filePath(QStringLiteral("widest-%1").arg(&c - cases)));
        QStringList expected{QStringLiteral("402") + laNo, QStringLiteral("9012K") + scac + pro};
        expected.sort();
        EXPECT_EQ(decode(png), expected);
        const QString text = hvtest::pdfPageText(pdf, 1).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("(402) ") + laNo)) << qPrintable(text);
        EXPECT_TRUE(text.contains(proRequest.text)) << qPrintable(proRequest.text);

        // The former page: full-size pictures with their text, no captions.
        const auto fullShipment = barcode::render(barcode::shipmentBarcode(laNo));
        const auto fullPro = barcode::render(proRequest);
        ASSERT_TRUE(fullShipment && fullPro);
        // Putting the full-size bitmaps into every page table recreates the former rows, which are
        // then laid out with the former templates.
        for (const BolPrintPage& p : job.pages())
            ASSERT_TRUE(second->exec(QStringLiteral("UPDATE ") + db::Dialect::tableRef(p.table)
                                         + QStringLiteral(" SET BOLLaBarcode = ?, BOLCaProNoBarcode = ?"),
                                     {barcode::toBmp(*fullShipment), barcode::toBmp(*fullPro)}))
                << qPrintable(second->lastError());
        report::Document before;
        ASSERT_EQ(BuildBolDocument(*second, oldReports.path(), job.pages(), before), QString());

        const auto now = placedCodes(doc.pages.front());
        const auto then = placedCodes(before.pages.front());
        ASSERT_EQ(now.size(), 2u);
        ASSERT_EQ(then.size(), 2u);
        const QImage* full[] = {&*fullShipment, &*fullPro};
        const QString captions[] = {QStringLiteral("(402) ") + laNo, proRequest.text};
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k == 0 ? "shipment number" : "PRO number");
            EXPECT_EQ(now[k].text, captions[k]);
            EXPECT_TRUE(then[k].text.isEmpty());
            // Bars and line together cover the former picture; the bars its bar part.
            const QRectF block = now[k].bars.united(now[k].caption);
            // The current bars and caption together must cover the former picture to within 0.75
            // points.
            EXPECT_TRUE(near(block, then[k].bars, 0.75)) << rectText(block) << " was " << rectText(then[k].bars);
            const double scale = then[k].bars.height() / full[k]->height();   // points a former pixel
            // A bar height of 12.7 mm at 600 dpi is half an inch, so 300 pixels.
            const double barPixels = std::lround(12.7 / 25.4 * 600);
            EXPECT_NEAR(now[k].bars.top(), then[k].bars.top(), 0.1);   // under a 600 dpi printer dot
            EXPECT_NEAR(now[k].bars.height(), barPixels * scale, 0.05);
            // The row's bitmap has one pixel a module (quiet zones included); each was 8 pixels.
            const QImage row = QImage::fromData(k == 0 ? r.codes.shipment : r.codes.pro, "BMP");
            ASSERT_EQ(row.height(), barcode::BarRows);
            EXPECT_NEAR(now[k].bars.width() / scale, row.width() * 8.0, 0.5);
            // The full picture may be wider than its bars when its text is wider than they are.
            EXPECT_GE(full[k]->width() + 0.5, row.width() * 8.0);
            EXPECT_NEAR(now[k].bars.center().x(), then[k].bars.center().x(), 0.1);
        }

        // "Create Bar Code BMP File Only": the user's file at 600 dpi, 8 pixels a module, as before.
        msgs.chooseFileAnswer(out.filePath(QStringLiteral("file-%1.bmp").arg(&c - cases)));
        QString written;
        ASSERT_EQ(CreateBarcodeFile(conn(), laNo, {}, &written), BarcodeFileResult::Written) << qPrintable(msgs.texts().join(u'\n'));
        QImage file(written);
        ASSERT_FALSE(file.isNull());
        // The written file matches the 600 dpi picture pixel for pixel, resolution included.
        EXPECT_EQ(file.size(), fullShipment->size());
        EXPECT_EQ(qRound(file.dotsPerMeterX() * 0.0254), 600);
        EXPECT_EQ(file.convertToFormat(QImage::Format_RGB32), fullShipment->convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(decode(written), QStringList{QStringLiteral("402") + laNo});
        // The PRO bitmap as the library writes a file: the same size rule, and it scans.
        const QString proFile = out.filePath(QStringLiteral("pro-%1.bmp").arg(&c - cases));
        ASSERT_TRUE(barcode::saveBmp(*fullPro, proFile));
        EXPECT_EQ(decode(proFile), QStringList{QStringLiteral("9012K") + scac + pro});
    }
}

TEST_P(BolPrintDb, WithoutTheCustomerSectionAndWithoutBarcodeDefaults)
{
    // Print style 1 selects the layouts without the customer section, and both bar-code defaults
    // are off.
    store({.printStyle = 1, .customerLines = 8, .carrierLines = 14, .bolBarcode = false, .proBarcode = false});
    const QString laNo = hvtest::billNumber(17);

    // The program folder holds the blank bar-code picture the build made: a white 1-bit bitmap.
    const QByteArray shipped = ReadBlankBarcode(hvtest::programDir());
    ASSERT_FALSE(shipped.isEmpty()) << "no " << kBlankBarcodeFile << " in " << qPrintable(hvtest::programDir());
    const QImage blankImage = QImage::fromData(shipped, "BMP");
    ASSERT_FALSE(blankImage.isNull());
    EXPECT_EQ(blankImage.depth(), 1);
    for (int y = 0; y < blankImage.height(); ++y)
        for (int x = 0; x < blankImage.width(); ++x)
            ASSERT_EQ(blankImage.pixel(x, y) | 0xff000000, 0xffffffffu) << x << "," << y;

    // Both bar codes not printed: the rows carry the program folder's blank picture, or NULL when
    // the folder has none.
    const QTemporaryDir bare;
    const struct Case {
        const char* name;
        QString programFolder;
        QByteArray blank;
    } cases[] = {{"without BlankBarcode.bmp", bare.path(), {}}, {"with BlankBarcode.bmp", hvtest::programDir(), shipped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BolPrintContext ctx{conn(), *second, c.programFolder, reportFolder()};
        BolPrintHooks hooks;
        const QString pdf = out.filePath(QStringLiteral("nocust-%1.pdf").arg(c.blank.isEmpty() ? 0 : 1));
        hooks.showPages = [&](const std::vector<BolPrintPage>& pages) {
            ASSERT_EQ(pages.size(), 2u);
            EXPECT_EQ(pages[0].reportLink, QStringLiteral("BOLNoCust"));
            EXPECT_EQ(pages[0].rows, 13);
            EXPECT_EQ(pages[1].reportLink, QStringLiteral("BOLSuppNoCust"));
            EXPECT_EQ(pages[1].rows, 46);
            if (c.blank.isEmpty()) {
                // Only the first page is checked for NULL bar-code columns.
                const auto images = conn().query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + db::Dialect::tableRef(pages[0].table)
                                                 + QStringLiteral(" WHERE BOLLaBarcode IS NOT NULL OR BOLCaProNoBarcode IS NOT NULL"));
                ASSERT_TRUE(images);
                EXPECT_EQ(images->first().int32(u"n"), 0);
            } else {
                for (const BolPrintPage& page : pages) {
                    const auto rows = conn().query(QStringLiteral("SELECT BOLNo, BOLLaBarcode, BOLCaProNoBarcode FROM ")
                                                   + db::Dialect::tableRef(page.table) + QStringLiteral(" ORDER BY BOLNo"));
                    ASSERT_TRUE(rows);
                    EXPECT_EQ(rows->size(), page.rows);
                    for (const db::Row row : *rows) {
                        EXPECT_EQ(row.bytes(u"BOLLaBarcode"), c.blank);
                        EXPECT_EQ(row.bytes(u"BOLCaProNoBarcode"), c.blank);
                    }
                }
            }
            report::Document doc;
            ASSERT_EQ(BuildBolDocument(*second, reportFolder(), pages, doc), QString());
            ASSERT_EQ(report::writePdf(doc, pdf), QString());
        };
        ASSERT_EQ(RunBolPrint(ctx, laNo, hooks), BolPrintResult::Shown);
        ASSERT_EQ(hvtest::pdfPageCount(pdf), 2);
        const QString text = hvtest::pdfText(pdf, false).simplified();
        EXPECT_FALSE(text.contains(QStringLiteral("CUSTOMER ORDER INFORMATION")));
        EXPECT_FALSE(text.contains(hvtest::orderNo(1)));
        EXPECT_TRUE(text.contains(hvtest::carrierDesc(14)));
        EXPECT_TRUE(text.contains(QStringLiteral("SEE ATTACHED")));
        // With both bar codes off, nothing on the printed page scans.
        EXPECT_TRUE(decode(hvtest::pdfToPng(pdf, 1, 300, out.filePath(QStringLiteral("nocust")))).isEmpty());
        EXPECT_TRUE(workTables().isEmpty());
    }
}

// A PRO code that is not made (no PRO number) prints the blank picture, and the shipment code
// beside it still scans.
TEST_P(BolPrintDb, AProCodeNotMadePrintsTheBlankPicture)
{
    store({});
    // With no PRO number the PRO code is not made, while the shipment code still is.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaCaProNo = NULL WHERE LaNo = ?"), {hvtest::billNumber(17)}));
    const QByteArray shipped = ReadBlankBarcode(hvtest::programDir());
    ASSERT_FALSE(shipped.isEmpty());
    BolPrintContext ctx{conn(), *second, hvtest::programDir(), reportFolder()};
    BolPrintHooks hooks;
    const QString pdf = out.filePath(QStringLiteral("no-pro.pdf"));
    hooks.showPages = [&](const std::vector<BolPrintPage>& pages) {
        ASSERT_EQ(pages.size(), 1u);
        const auto rows = conn().query(QStringLiteral("SELECT BOLNo, BOLLaBarcode, BOLCaProNoBarcode FROM ")
                                       + db::Dialect::tableRef(pages[0].table) + QStringLiteral(" ORDER BY BOLNo"));
        ASSERT_TRUE(rows);
        // The default shape of three customer lines and two carrier lines fits on one page of 5
        // rows.
        ASSERT_EQ(rows->size(), 5);
        for (const db::Row row : *rows) {
            // The shipment column holds a real BMP, not the blank picture.
            EXPECT_NE(row.bytes(u"BOLLaBarcode"), shipped);
            EXPECT_TRUE(row.bytes(u"BOLLaBarcode").startsWith("BM"));
            EXPECT_EQ(row.bytes(u"BOLCaProNoBarcode"), shipped);
        }
        report::Document doc;
        ASSERT_EQ(BuildBolDocument(*second, reportFolder(), pages, doc), QString());
        ASSERT_EQ(report::writePdf(doc, pdf), QString());
    };
    ASSERT_EQ(RunBolPrint(ctx, hvtest::billNumber(17), hooks), BolPrintResult::Shown);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
    // Only the shipment code scans; the blank picture in the PRO place adds nothing.
    EXPECT_EQ(decode(hvtest::pdfToPng(pdf, 1, 600, out.filePath(QStringLiteral("no-pro")))),
              QStringList{QStringLiteral("402") + hvtest::billNumber(17)});
}

// Runs every test of the fixture once per database backend.
HV_BOTH_BACKENDS(BolPrintDb);

} // namespace
