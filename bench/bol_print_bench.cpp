// Times "Create BOL Print Files" up to the PDF for bills with 5, 100 and 1,000 carrier lines on
// an embedded (SQLite) database: read the bill, make the bar codes, plan the pages, create and
// fill the page tables, read them back, lay out the pages with the BOL templates and write the
// PDF. The floor is the same text drawn directly with QPdfWriter (no tables, no templates, no
// pictures, no frames), measured in the same run.
#include "../tests/bolprint/BolFixture.h"

#include "BenchPostgres.h"
#include "BolPrint.h"
#include "CreateTables.h"
#include "Render.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace hv;
using namespace hv::mainprog;

namespace {

struct Phases {
    double read = 0, codes = 0, tables = 0, layout = 0, pdf = 0;
    double total() const { return read + codes + tables + layout + pdf; }
    int pages = 0;
    qint64 pdfBytes = 0;
    QByteArray pdfFile;   // the PDF as written
    qint64 imageBytes = 0;   // both bar codes, as every row stores them
    qint64 tableBytes = 0;   // every value written into the page tables
    report::Document doc;
};

double ms(QElapsedTimer& t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

// The bytes of the values of a row as they travel to the database: bytes and texts (UTF-8) at
// their length, numbers, dates and money as 8 bytes, nulls as nothing.
qint64 valueBytes(const QVariantList& values)
{
    qint64 n = 0;
    for (const QVariant& v : values) {
        if (v.isNull())
            continue;
        if (v.typeId() == QMetaType::QByteArray)
            n += v.toByteArray().size();
        else if (v.typeId() == QMetaType::QString)
            n += v.toString().toUtf8().size();
        else
            n += 8;
    }
    return n;
}

Phases printOnce(db::Connection& main, db::Connection& second, const QString& laNo, const QString& reportFolder)
{
    Phases p;
    QElapsedTimer t;
    t.start();
    QString err;
    const BolSettings settings = ReadBolSettings(main);
    const auto bill = ReadBolBill(main, laNo, &err);
    if (!bill)
        qFatal("read: %s", qPrintable(err));
    p.read = ms(t);
    const auto codes = MakeBolBarcodes(*bill, &err);
    if (!codes)
        qFatal("codes: %s", qPrintable(err));
    p.codes = ms(t);
    p.imageBytes = codes->shipment.size() + codes->pro.size();
    BolPrintJob job(main, second);
    if (!job.create(*bill, settings, *codes, &err))
        qFatal("tables: %s", qPrintable(err));
    p.tables = ms(t);
    if (const QString e = BuildBolDocument(second, reportFolder, job.pages(), p.doc); !e.isEmpty())
        qFatal("layout: %s", qPrintable(e));
    p.layout = ms(t);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (const QString e = report::writePdf(p.doc, &buf); !e.isEmpty())
        qFatal("pdf: %s", qPrintable(e));
    p.pdfBytes = bytes.size();
    p.pdf = ms(t);
    p.pdfFile = std::move(bytes);
    job.cleanUp();
    p.tables += ms(t);   // dropping belongs to the tables
    p.pages = p.doc.pageCount();
    // The rows the tables received, built again outside the timing.
    const BolPagePlan plan = PlanBolPages(bill->printStyle, int(bill->customerLines.size()), int(bill->carrierLines.size()));
    for (int page = 1; page <= plan.pageCount(); ++page)
        for (const BolRow& row : BuildBolPageRows(*bill, settings, *codes, plan, page))
            p.tableBytes += valueBytes(row.values());
    return p;
}

// The floor: every text of the laid-out pages drawn directly on a QPdfWriter, nothing else.
double floorOnce(const report::Document& doc, qint64* bytesOut)
{
    QElapsedTimer t;
    t.start();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buf);
        w.setPageSize(QPageSize(QPageSize::Letter));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setResolution(72);
        QPainter painter(&w);
        bool first = true;
        for (const report::Page& page : doc.pages) {
            if (!first)
                w.newPage();
            first = false;
            for (const report::DrawItem& it : page.items) {
                if (it.kind != report::DrawItem::Kind::Text || it.text.isEmpty())
                    continue;
                QFont f(it.font.family);
                f.setPointSizeF(it.font.size);
                f.setBold(it.font.bold);
                painter.setFont(f);
                painter.drawText(it.rect, it.align, it.text);
            }
        }
    }
    *bytesOut = bytes.size();
    return ms(t);
}

// Runs the three sizes on one database whose tables exist.
// With HV_BENCH_PDF_DIR naming a folder, the PDF of each size's best run is written there as
// bol-<lines>-<tag>.pdf (outside the timing), to compare the printed pages between builds.
void runSizes(db::Connection& main, db::Connection& second, const QString& reportFolder, const char* title, const char* tag)
{
    const QString pdfDir = qEnvironmentVariable("HV_BENCH_PDF_DIR");
    const int sizes[] = {5, 100, 1000};
    std::printf("BOL print to PDF, %s, best of %d runs per size\n\n", title, 3);
    std::printf("%6s %6s | %9s %9s %9s %9s %9s | %10s %9s | %9s %9s | %6s\n", "lines", "pages", "read ms", "codes ms",
                "tables ms", "layout ms", "pdf ms", "total ms", "pages/s", "floor ms", "pages/s", "ratio");
    bool masters = true;
    qint64 counter = 500;
    for (const int n : sizes) {
        hvtest::BillShape shape;
        shape.laNo = hvtest::billNumber(counter++);
        shape.customerLines = 3;
        shape.carrierLines = n;
        QString err;
        if (!hvtest::storeBill(main, shape, &err, masters))
            qFatal("store: %s", qPrintable(err));
        masters = false;
        Phases best;
        double bestFloor = 0;
        qint64 floorBytes = 0;
        for (int run = 0; run < 3; ++run) {
            Phases p = printOnce(main, second, shape.laNo, reportFolder);
            const double f = floorOnce(p.doc, &floorBytes);
            if (run == 0 || p.total() < best.total())
                best = std::move(p);
            if (run == 0 || f < bestFloor)
                bestFloor = f;
        }
        const double pps = best.pages / (best.total() / 1000);
        const double floorPps = best.pages / (bestFloor / 1000);
        std::printf("%6d %6d | %9.1f %9.1f %9.1f %9.1f %9.1f | %10.1f %9.1f | %9.1f %9.1f | %6.1f\n", n, best.pages, best.read,
                    best.codes, best.tables, best.layout, best.pdf, best.total(), pps, bestFloor, floorPps,
                    best.total() / bestFloor);
        std::printf("%6s %6s   PDF %lld bytes (floor %lld bytes); bar-code images %lld bytes a row; page tables %lld bytes "
                    "a page\n", "", "", static_cast<long long>(best.pdfBytes), static_cast<long long>(floorBytes),
                    static_cast<long long>(best.imageBytes), static_cast<long long>(best.tableBytes / std::max(1, best.pages)));
        if (!pdfDir.isEmpty()) {
            QFile out(QDir(pdfDir).filePath(QStringLiteral("bol-%1-%2.pdf").arg(n).arg(QLatin1String(tag))));
            if (!out.open(QIODevice::WriteOnly) || out.write(best.pdfFile) != best.pdfFile.size())
                qFatal("cannot write %s", qPrintable(out.fileName()));
        }
    }
    std::printf("\n");
}

void createTables(db::Connection& main)
{
    for (const TableRoutine& r : TableRoutines()) {
        if (r.table == u"BOL")
            continue;
        QString name;
        if (!r.create(name, false, false, main))
            qFatal("create %s: %s", qPrintable(r.table), qPrintable(main.lastError()));
    }
}

} // namespace

// With HV_BENCH_PG_DIR naming the state folder of a running test cluster
// (scripts/test-postgres.sh start DIR), the same run follows on a PostgreSQL database.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString reportFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/reports"));
    if (!QFile::exists(QDir(reportFolder).filePath(QStringLiteral("BOLBoth.fr3"))))
        qFatal("no BOL templates in %s", qPrintable(reportFolder));

    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QFile(file).open(QIODevice::WriteOnly);
        db::ConnectParams params;
        params.sqliteFile = file;
        db::Connection main(QStringLiteral("ADOConn")), second(QStringLiteral("ADOConn2"));
        if (!main.open(params) || !second.open(params))
            qFatal("open: %s", qPrintable(main.lastError()));
        createTables(main);
        runSizes(main, second, reportFolder, "embedded database (SQLite)", "sqlite");
    }

    const QString pgDir = qEnvironmentVariable("HV_BENCH_PG_DIR");
    if (!pgDir.isEmpty()) {
        const hvbench::PostgresBenchDatabase scratch(pgDir, "bolbench");
        {
            const db::ConnectParams params = scratch.params();
            db::Connection main(QStringLiteral("ADOConn")), second(QStringLiteral("ADOConn2"));
            if (!main.open(params) || !second.open(params) || !PrepareDatabase(main))
                qFatal("open: %s", qPrintable(main.lastError()));
            createTables(main);
            runSizes(main, second, reportFolder, "PostgreSQL on loopback", "postgresql");
        }
    }
    std::printf("ratio = total time / floor time for the same pages (lower is better).\n");
    return 0;
}
