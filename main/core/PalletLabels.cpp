/*
 * Prints pallet labels for one bill and writes its bar-code image file. PrintPalletLabels reads
 * the quantity setting; ReadPalletLabelBill gathers the addresses, carrier and handling-unit
 * total; PlanPalletLabels turns the stock and skip into blank cells and a label count;
 * BuildPalletLabelRows lays these out as work-table rows. Those rows go to a fresh work table that
 * the report runner then takes over. The stock index is stored as text in the PALLETLABEL setting,
 * and CreateBarcodeFile keeps the last folder chosen in BOLBARCODE.
 */
#include "PalletLabels.h"

#include "Barcode.h"
#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "FileBytes.h"
#include "Messages.h"
#include "PathRows.h"
#include "TableDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <limits>

namespace hv::mainprog {

namespace {

// Empty text is stored as NULL rather than as an empty string.
QVariant textOrNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

} // namespace

// ---- Label stock --------------------------------------------------------------------------------

PalletLabelStyle PalletLabelStyleOf(int index)
{
    switch (index) {
    case 0: return {6, 6, QStringLiteral("PalletLabel5164")};
    case 1: return {1, 1, QStringLiteral("PalletLabel5165")};
    case 2: return {4, 4, QStringLiteral("PalletLabel5168")};
    // Any index other than 0 to 2 keeps the first stock's report but with its own pair of counts.
    default: return {1, 6, QStringLiteral("PalletLabel5164")};
    }
}

QStringList PalletLabelStyleCaptions()
{
    return {QStringLiteral("Avery 5164 (6 per page)"), QStringLiteral("Avery 5165 (1 per page)"),
            QStringLiteral("Avery 5168 (4 per page)")};
}

int PalletLabelStyleIndex(const QString& setting)
{
    bool ok = false;
    const int i = setting.trimmed().toInt(&ok);
    // Text that is not a whole number selects the first stock; a number outside 0 to 2 passes
    // through and falls to the default of PalletLabelStyleOf.
    return ok ? i : 0;
}

PalletLabelPlan PlanPalletLabels(const QString& qtySetting, int styleIndex, int skip, qint64 handlingUnits)
{
    const PalletLabelStyle style = PalletLabelStyleOf(styleIndex);
    PalletLabelPlan p;
    // A quantity setting of 0 prints the stock's fixed number of labels, and the skip is not
    // applied.
    p.fixed = qtySetting.trimmed() == u"0";
    if (p.fixed) {
        p.labels = style.fixedLabels;
        return p;
    }
    const int s = std::clamp(skip, 0, kMaxPalletLabelSkip);
    // Skipped cells wrap within one sheet: with 6 cells a sheet, a skip of 8 leaves 2 blank cells.
    p.blankRows = s % style.cellsPerSheet;
    // The total is a 32-bit column of the work table.
    p.labels = static_cast<int>(std::clamp<qint64>(handlingUnits, 0, std::numeric_limits<qint32>::max()));
    return p;
}

// ---- What a label prints ------------------------------------------------------------------------

std::optional<PalletLabelBill> ReadPalletLabelBill(db::Connection& conn, const LabelBillValues& values, QString* error)
{
    PalletLabelBill b;
    b.values = values;
    QString err;
    bool ok = true;
    // Both address reads report through the same err and ok, checked once after the second.
    b.origin = ReadBolAddress(conn, BolAddressOf::Origin, values.orNo, &err, &ok);
    b.consignee = ReadBolAddress(conn, BolAddressOf::Consignee, values.coNo, &err, &ok);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("The pallet labels of the bill %1 could not be read: %2").arg(values.laNo, why);
        return std::nullopt;
    };
    if (!ok)
        return fail(err);
    // The carrier is looked up only when the bill names one; no matching row leaves the name
    // empty.
    if (!values.caNo.isEmpty()) {
        const auto rows = conn.query(QStringLiteral("SELECT CaName FROM Carriers WHERE CaNo = ?"), {values.caNo});
        if (!rows)
            return fail(conn.lastError());
        if (!rows->empty())
            b.carrierName = rows->first().text(u"CaName");
    }
    const auto total = conn.query(QStringLiteral("SELECT SUM(CFHandQty) AS Total FROM CarInfo WHERE CFLaNo = ?"),
                                  {values.laNo});
    if (!total)
        return fail(conn.lastError());
    // This sum of the bill's CarInfo handling quantities becomes the label count when the quantity
    // setting is not 0.
    if (!total->empty())
        b.handlingUnits = total->first().int64(u"Total");
    const auto defaults = conn.query(QStringLiteral("SELECT DefLabelPrintCarrier FROM Defaults"));
    if (!defaults)
        return fail(conn.lastError());
    if (!defaults->empty())
        b.printCarrier = defaults->first().flag(u"DefLabelPrintCarrier");
    return b;
}

std::vector<BolRow> BuildPalletLabelRows(const PalletLabelBill& bill, const PalletLabelPlan& plan, const QString& labelOrder)
{
    std::vector<BolRow> rows;
    // Blank cells come first, then one row per label: 2 blank cells and 3 labels give 5 rows, the
    // labels numbered 1 to 3 in BOLLaPrepaid.
    rows.reserve(static_cast<size_t>(plan.blankRows + plan.labels));
    for (int i = 0; i < plan.blankRows; ++i) {
        BolRow blank;
        // A blank row carries only an empty BOLCopyright, taking the place of a skipped cell ahead
        // of the labels.
        blank.set(u"BOLCopyright", QStringLiteral(""));
        rows.push_back(std::move(blank));
    }
    const LabelBillValues& v = bill.values;
    BolRow label;
    label.set(u"BOLOrNo", textOrNull(v.orNo));
    if (!v.orNo.isEmpty())
        SetBolAddress(label, QStringLiteral("BOLSh"), bill.origin);
    // A label-order setting of 0 puts the origin's SID here; any other value puts the consignee's
    // CID.
    label.set(u"BOLShSID", textOrNull(labelOrder.trimmed() == u"0" ? v.orSID : v.coCID));
    label.set(u"BOLCoNo", textOrNull(v.coNo));
    if (!v.coNo.isEmpty())
        SetBolAddress(label, QStringLiteral("BOLTo"), bill.consignee);
    label.set(u"BOLToCID", textOrNull(v.coCID));
    if (bill.printCarrier) {
        if (!v.caNo.isEmpty())
            label.set(u"BOLCaName", textOrNull(bill.carrierName));
        // With a fixed stock the total is the bill's own handling-unit sum, set only when the
        // carrier is printed.
        if (plan.fixed)
            label.set(u"BOLCFTotHandQty", bill.handlingUnits);
    }
    // One label per handling unit: "n of N" always knows N, the number of labels.
    if (!plan.fixed)
        label.set(u"BOLCFTotHandQty", plan.labels);
    label.set(u"BOLShFOB", plan.fixed ? 1 : 0);
    for (int i = 1; i <= plan.labels; ++i) {
        // Each label copies the shared template and differs only in its number.
        BolRow row = label;
        row.set(u"BOLLaPrepaid", i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Running the commands -----------------------------------------------------------------------

LabelRunResult PrintPalletLabels(LabelRunContext& ctx, const LabelBillValues& values, int styleIndex, int skip,
                                 const LabelRunHooks& hooks)
{
    // Without a bill number nothing is read or created.
    if (values.laNo.isEmpty())
        return LabelRunResult::NoBill;
    // failed hands its message to end, and end.done is called once the rows are written.
    RunEnd end(hooks.workDone);
    const auto failed = [&](const QString& message) {
        end.fail(message);
        return LabelRunResult::Failed;
    };

    // A missing quantity setting counts as 0, the fixed-stock mode.
    const QString qty = SystemSetting(ctx.main, QStringLiteral("PALLETLABELQTY"), true, ctx.rec.ProgramFolder)
                            .value_or(QStringLiteral("0"));
    QString error;
    const auto bill = ReadPalletLabelBill(ctx.main, values, &error);
    if (!bill)
        return failed(error);
    const PalletLabelPlan plan = PlanPalletLabels(qty, styleIndex, skip, bill->handlingUnits);
    std::vector<BolRow> rows = BuildPalletLabelRows(*bill, plan, ctx.palletLabelOrder);

    QString table;
    // CreateBOLTable chooses the table's name and stores it in table.
    if (!CreateBOLTable(table, true, false, ctx.main, false))
        return failed(QStringLiteral("The pallet label file could not be created.\n\n%1").arg(ctx.main.lastError()));
    // Until dismissed, any return rolls back the second connection's open transaction and drops
    // the work table, so a failed write leaves neither behind.
    auto drop = qScopeGuard([&] {
        ctx.second.rollbackIfOpen();
        DropTable(table, ctx.main);
    });

    // Every row in one transaction: a sheet is printed whole or not at all.
    const QString insert = db::Dialect::insertSql(schema::bolTable(), table, BolRow::columns());
    QString why;
    // The table is made through main but its rows are written through second.
    if (!report::WriteWorkRows(ctx.second, insert, rows, hooks.beforeWriteLabel, why))
        return failed(QStringLiteral("The pallet labels could not be written, so nothing is printed.\n\n%1").arg(why));
    end.done();

    // From here the runner owns the table and drops it on every way out.
    drop.dismiss();
    ReportRecord rr;
    rr.ReportLink = PalletLabelStyleOf(styleIndex).reportLink;
    rr.Title = QLatin1String(kPalletLabelTitle);
    rr.WorkTable = table;
    // The export file name is built from the stock's report link and the bill number.
    ctx.pdf.fileName = report::exportFileName(rr.ReportLink.str(), values.laNo);
    const QString err = ctx.reports.show(ctx.action, ctx.second, ctx.mail, ctx.pdf, true, ctx.main, ctx.rec,
                                         ctx.component, rr, QStringLiteral("frxDBBOL"), true, QLatin1String(kPalletLabelTitle));
    // The runner answers its error as text, empty when the report was shown.
    if (!err.isEmpty()) {
        showError(err);
        return LabelRunResult::Failed;
    }
    return LabelRunResult::Shown;
}

bool SavePalletLabelStyle(db::Connection& main, int styleIndex)
{
    // The index is saved as decimal text, the form PalletLabelStyleIndex parses back.
    return SavePathRow(main, QLatin1String(kSystemUser), QStringLiteral("PALLETLABEL"), QString::number(styleIndex), QString());
}

// ---- The bar-code file --------------------------------------------------------------------------

BarcodeFileResult CreateBarcodeFile(db::Connection& main, const QString& laNo, const QString& programFolder,
                                    QString* written)
{
    if (laNo.isEmpty())
        return BarcodeFileResult::NoBill;
    // The folder that the last successful choice below stored.
    QString folder = SystemSetting(main, QStringLiteral("BOLBARCODE"), true, programFolder).value_or(QString());
    // A stored folder that does not exist here (a Windows folder of an old database) starts the
    // dialog in the Documents folder instead.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = DocumentsFolder();
    QString fileName = laNo + QStringLiteral(".bmp");

    QString path;
    // Loops until a path is accepted: declining to replace an existing file reopens the dialog in
    // that file's folder with its name.
    for (;;) {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Save;
        request.caption = QStringLiteral("Choose Folder");
        request.folder = folder;
        request.fileName = fileName;
        request.filter = QStringLiteral("Bitmap Files (*.BMP);;All Files (*.*)");
        request.confirmOverwrite = false;   // asked below, after ".bmp" was added
        path = messages().chooseFile(request);
        if (path.isEmpty())
            return BarcodeFileResult::Cancelled;
        QFileInfo info(path);
        // A name typed without a suffix gets .bmp; a name with another suffix is kept as typed.
        if (info.suffix().isEmpty()) {
            path += QStringLiteral(".bmp");
            info = QFileInfo(path);
        }
        // Only a plain file is replaced: anything else at the name (a FIFO, a device, a folder)
        // is refused and left as it is.
        const auto there = OpenNamedFile(path, FileUse::Look);
        if (there.value.notAFile) {
            showError(there.message);
            return BarcodeFileResult::Failed;
        }
        if (!there.ok || there.value.missing)
            break;   // nothing to replace (or what cannot be looked at): the write says why it fails
        if (ask(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                MsgButtons::YesNo)
            == MsgAnswer::Yes)
            break;
        folder = info.absolutePath();
        fileName = info.fileName();
    }

    const QFileInfo chosen(path);
    QString chosenFolder = QDir::toNativeSeparators(chosen.absolutePath());
    // The stored folder ends with a separator, in native form.
    if (!chosenFolder.endsWith(QDir::separator()))
        chosenFolder += QDir::separator();
    // Saved before the image is made, so the folder is kept even when the image fails.
    SavePathRow(main, QLatin1String(kSystemUser), QStringLiteral("BOLBARCODE"), chosenFolder, QString(),
                QDateTime::currentDateTime());

    QString why;
    int code = 0;
    // Render and save failures each show their return code and answer Failed; written is set only
    // on success.
    const auto image = barcode::render(barcode::shipmentBarcode(laNo), &why, &code);
    if (!image) {
        showError(QStringLiteral("Cannot create barcode. Return code = %1").arg(code));
        return BarcodeFileResult::Failed;
    }
    if (!barcode::saveBmp(*image, path, &why, &code)) {
        showError(QStringLiteral("Cannot create bitmap for barcode. Return code = %1").arg(code));
        return BarcodeFileResult::Failed;
    }
    if (written)
        *written = path;
    return BarcodeFileResult::Written;
}

} // namespace hv::mainprog
