#pragma once
// Pallet labels and the bar-code file of the open bill, without any window.
//
// "Print Pallet Labels": one row per label (after the blank rows that skip used cells of a
// partly used sheet) is written into a print work table of the BOL layout ("WORK" + time stamp,
// made by CreateBOLTable), and the report runner shows it with the template of the chosen label
// stock ("PalletLabel5164", "PalletLabel5165", "PalletLabel5168") and drops the table afterwards.
// "Create Bar Code BMP File Only": the shipment-number bar code as a BMP file the user names.
//
// The window-side commands (LabelCommands.h) supply the bill's current values, the printer and
// the report runner with the preview's parent (report::ReportShow, done by RunReportForm).
#include "BolPrint.h"
#include "ReportRunner.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace hv::mainprog {

// ---- Label stock --------------------------------------------------------------------------------

// The label stock of the style group RGPalletLabelStyle (stored as its item index in PALLETLABEL).
struct PalletLabelStyle {
    int fixedLabels = 1;     // labels of a fixed-number print ("Qty: nn"): one sheet
    int cellsPerSheet = 6;   // labels on one sheet of the template
    QString reportLink;      // the template
};

inline constexpr int kPalletLabelStyleCount = 3;
inline constexpr int kMaxPalletLabelSkip = 999;

// 0 "Avery 5164 (6 per page)", 1 "Avery 5165 (1 per page)", 2 "Avery 5168 (4 per page)". Any
// other index prints one label with "PalletLabel5164".
PalletLabelStyle PalletLabelStyleOf(int index);
// The captions of the style group, in item order.
QStringList PalletLabelStyleCaptions();
// The item index of a stored PALLETLABEL value (text that is not a whole number gives 0).
int PalletLabelStyleIndex(const QString& setting);

// How many blank rows and labels a print writes.
struct PalletLabelPlan {
    bool fixed = true;   // PALLETLABELQTY "0": one sheet with "Qty: nn"; else one label per handling unit
    int blankRows = 0;   // cells of a partly used sheet left empty (one label per handling unit only)
    int labels = 0;      // labels numbered 1..labels
};

// The plan for the PALLETLABELQTY value, the style, the skip field (0..999) and the bill's
// handling-unit total. A fixed number of labels ignores the skip field. One label per handling
// unit skips `skip` cells of the first sheet; whole sheets are never skipped (the count is taken
// modulo the cells of a sheet), so no blank sheets are printed.
PalletLabelPlan PlanPalletLabels(const QString& qtySetting, int styleIndex, int skip, qint64 handlingUnits);

// ---- What a label prints ------------------------------------------------------------------------

// The bill's current values as the bill window holds them (the bill is not saved first).
struct LabelBillValues {
    QString laNo;
    QString orNo, orSID;   // LaOrNo, LaOrSID
    QString coNo, coCID;   // LaCoNo, LaCoCID
    QString caNo;          // LaCaNo
};

struct PalletLabelBill {
    LabelBillValues values;
    std::optional<BolAddress> origin;      // when LaOrNo names a stored origin
    std::optional<BolAddress> consignee;   // when LaCoNo names a stored consignee
    QString carrierName;                   // when LaCaNo names a stored carrier
    qint64 handlingUnits = 0;              // the handling-unit total of the bill's carrier lines
    bool printCarrier = false;             // DefLabelPrintCarrier
};

// Reads the origin, consignee and carrier the values name, the handling-unit total of the bill's
// stored carrier lines and DefLabelPrintCarrier. Nothing, with `error` set, on a database error.
std::optional<PalletLabelBill> ReadPalletLabelBill(db::Connection& conn, const LabelBillValues& values,
                                                   QString* error = nullptr);

// The rows of a label print, blank rows first. Each label row carries:
//  BOLOrNo and the ship-from block, BOLShSID (LaOrSID, or LaCoCID when `labelOrder` is not "0"),
//  BOLCoNo, the ship-to block and BOLToCID, BOLCaName (with DefLabelPrintCarrier), BOLShFOB
//  (true for a fixed number of labels), BOLLaPrepaid (the label's number 1..n) and
//  BOLCFTotHandQty: on one label per handling unit always the number of labels ("3 of 12"),
//  on a fixed number of labels the bill's total when DefLabelPrintCarrier is set ("Qty: 12").
// A blank row has an empty BOLCopyright and nothing else.
std::vector<BolRow> BuildPalletLabelRows(const PalletLabelBill& bill, const PalletLabelPlan& plan,
                                         const QString& labelOrder);

// ---- Running the commands -----------------------------------------------------------------------

// What the label and pick-list commands run with.
struct LabelRunContext {
    db::Connection& main;                 // ADOConn: settings, the bill's master rows, CreateBOLTable
    db::Connection& second;               // ADOConn2: the rows are written, read and dropped here
    const SystemRecord& rec;              // program folder, report folder
    report::ReportComponent& component;   // the engine, preview and print options
    report::MailExport& mail;
    report::PdfExport& pdf;
    report::ReportShow& reports;          // prints or previews the work table (RunReportForm)
    QString action = QStringLiteral("VIEW");   // the runner's action ("PRINT" prints without a dialog)
    QString palletLabelOrder = QStringLiteral("0");   // the window's PalletLabelOrder
};

struct LabelRunHooks {
    // Saves the open bill as the save button does; false stops (the pick list only).
    std::function<bool()> saveBill;
    // The meter, 0..100 (the pick list only).
    std::function<void(int percent)> progress;
    // The rows are written (or it failed): before any message and before the preview.
    std::function<void()> workDone;
    // A last look at each row before it is written (0-based row number), for tests.
    std::function<void(int row, BolRow& values)> beforeWriteLabel;
};

enum class LabelRunResult { Shown, NoBill, NotSaved, Failed };

inline constexpr const char* kPalletLabelTitle = "Pallet Labels";

// "Print Pallet Labels" for the bill's current values. Reads PALLETLABELQTY (adding it with "0"),
// writes the rows in one transaction and runs the report runner with the style's template; the
// runner drops the table. A table that cannot be created or filled is dropped and the user is
// told; a report error is shown. NoBill when `values.laNo` is empty.
LabelRunResult PrintPalletLabels(LabelRunContext& ctx, const LabelBillValues& values, int styleIndex, int skip,
                                 const LabelRunHooks& hooks = {});

// Stores a chosen label style under PALLETLABEL (no file name, no run date).
bool SavePalletLabelStyle(db::Connection& main, int styleIndex);

// ---- The bar-code file --------------------------------------------------------------------------

enum class BarcodeFileResult { Written, NoBill, Cancelled, Failed };

// "Create Bar Code BMP File Only": finds BOLBARCODE (adding it with the Documents folder), asks
// for the file through the message service (save mode, starting in that folder with the bill
// number + ".bmp"; ".bmp" is added to a name without a suffix), asks before replacing an existing
// file (No asks for another name), stores the chosen folder with its trailing "/" under BOLBARCODE
// with the run date, and writes the shipment-number bar code ("402" + number, readable text
// "(402) " + number) as a 1-bit BMP file. Failures: "Cannot create barcode. Return code = n",
// "Cannot create bitmap for barcode. Return code = n" (with the reason), in error boxes.
// `written` receives the file's path.
BarcodeFileResult CreateBarcodeFile(db::Connection& main, const QString& laNo, const QString& programFolder = {},
                                    QString* written = nullptr);

} // namespace hv::mainprog
