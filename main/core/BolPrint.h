#pragma once
// "Create BOL Print Files": the open bill turned into printable pages. The bill's customer order
// lines and carrier lines are split into pages, each page is written into a print work table of
// its own (one row per printed line, every value of the page flattened into each row, the bar
// codes as BMP bytes), the pages are laid out with the BOL templates, and every table of the run
// is dropped again. Everything here runs without a window; the window-side command
// (BolPrintCommand.h) supplies saving, the meter and the preview.
#include "Document.h"
#include "db/Connection.h"
#include "db/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace hv::mainprog {

// ---- Page plan --------------------------------------------------------------------------------

// Print styles of a bill (LaPrintStyle).
inline constexpr int kPrintStyleNormal = 0;       // "Normal": with the customer order section
inline constexpr int kPrintStyleNoCustomer = 1;   // "No Customer Section"

// How the lines of a bill fall on pages. Rows are numbered 1..totalRows over the whole run;
// page 1 holds firstRows rows, every later page laterRows.
struct BolPagePlan {
    int firstRows = 5;       // F
    int laterRows = 21;      // L
    int ciOffset = 0;        // the customer order list starts after this many rows (0 or F)
    int cfOffset = 0;        // the same for the carrier lines
    int ciLines = 0;         // customer order lines printed (0 without the customer section)
    int cfLines = 0;
    int totalRows = 5;       // R

    int pageCount() const { return 1 + (totalRows - firstRows) / laterRows; }
    // The page of run row r (1-based) and its first row.
    int pageOfRow(int r) const { return r <= firstRows ? 1 : 2 + (r - firstRows - 1) / laterRows; }
    int firstRowOfPage(int page) const { return page == 1 ? 1 : firstRows + (page - 2) * laterRows + 1; }
    int rowsOnPage(int page) const { return page == 1 ? firstRows : laterRows; }
    // The customer order line (0-based) or carrier line printed in run row r, or -1.
    int ciLineOfRow(int r) const { return r > ciOffset && r - ciOffset <= ciLines ? r - ciOffset - 1 : -1; }
    int cfLineOfRow(int r) const { return r > cfOffset && r - cfOffset <= cfLines ? r - cfOffset - 1 : -1; }
    // Whether the list starts on page 2: rows 2 and 3 of page 1 carry "SEE ATTACHED" and
    // "SUPPLEMENT PAGE" in its column.
    bool ciMarks() const { return ciOffset > 0; }
    bool cfMarks() const { return cfOffset > 0; }
};

// The plan for a print style and the numbers of lines. Style 1 ("No Customer Section") does not
// count the customer order lines; any style but 1 prints like style 0.
BolPagePlan PlanBolPages(int printStyle, int customerLines, int carrierLines);

// "BOL Main Page (1)", "BOL Supplementary Page (n)".
QString BolPageCaption(int page);
// The template of a page: "BOLBoth"/"BOLSupp" with the customer section, "BOLNoCust"/
// "BOLSuppNoCust" without.
QString BolPageReport(int printStyle, int page);

// ---- What a bill prints -------------------------------------------------------------------

struct BolAddress {
    QString name, addr1, addr2, city, state, postal, phone;
};

// The columns of a work-table row (identity columns left out, since the table numbers them),
// with their positions; names match without regard to case. The map is built once from the work
// table's description, whose names must be safe in a statement (db::Dialect::isSafeName).
class WorkRowColumns {
public:
    explicit WorkRowColumns(const db::TableDef& table);
    const db::TableDef& table() const { return table_; }
    const QStringList& names() const { return names_; }
    // The position of a column of the table; any other name throws db::UnknownColumn in every
    // build type.
    int indexOf(QStringView column) const;

private:
    db::TableDef table_;
    QStringList names_;
    std::vector<std::pair<QString, int>> sorted_;   // name -> position, sorted
};

// Whose address a bill, label or pick-list row prints: an origin (the ship-from or the bill-to
// origin) or a consignee.
enum class BolAddressOf { Origin, Consignee };

// The one reader of the addresses those rows print: Name, Addr1, Addr2, City, State, Postal and
// Phone of the origin (Origins.Or...) or consignee (Cons.Co...) with the key `key`. Nothing for an
// empty key or a missing row; `ok` goes false (and `error` gets the database's text) on a database
// error, and a false `ok` reads nothing more.
std::optional<BolAddress> ReadBolAddress(db::Connection& conn, BolAddressOf whose, const QString& key, QString* error,
                                         bool* ok);

// The name of the carrier `caNo` (Carriers.CaName): empty for an empty key or a missing row; `ok`
// goes false (and `error` gets the database's text) on a database error, as for the addresses.
QString ReadCarrierName(db::Connection& conn, const QString& caNo, QString* error, bool* ok);

// Puts an address into the <prefix>Name ... <prefix>Phone columns of a row; nothing for no address.
template <class Row>
void SetBolAddress(Row& row, const QString& prefix, const std::optional<BolAddress>& a)
{
    if (!a)
        return;
    const auto put = [&](const char* part, const QString& value) {
        row.set(prefix + QLatin1String(part), value.isEmpty() ? QVariant() : QVariant(value));
    };
    put("Name", a->name);
    put("Addr1", a->addr1);
    put("Addr2", a->addr2);
    put("City", a->city);
    put("State", a->state);
    put("Postal", a->postal);
    put("Phone", a->phone);
}

struct BolCustomerLine {
    QString orderNo;
    qint64 pkgs = 0;
    qint64 weight = 0;
    bool pallet = false;
    QString info;
};

struct BolCarrierLine {
    qint64 handQty = 0;
    QString handType;
    qint64 pkgQty = 0;
    QString pkgType;
    qint64 weight = 0;
    std::optional<bool> hazmat;
    QString desc, nmfc, ltlClass;
};

// The bill as the print reads it: the stored Lading row with its origin, consignee, carrier and
// bill-to origin, its lines in line-number order, and the two bar-code defaults.
struct BolBill {
    QString laNo;
    QDateTime laDate;
    int printStyle = kPrintStyleNormal;

    QString orNo, orSID;
    std::optional<bool> orFOB;
    std::optional<BolAddress> origin;        // when LaOrNo names a stored origin
    QString coNo, coCID, coLocNo;
    std::optional<bool> coFOB;
    std::optional<BolAddress> consignee;     // when LaCoNo names a stored consignee
    QString useCoRefAsRemitTo;               // "Y": the consignee is billed for third party freight
    QString remitToOrNo;
    std::optional<BolAddress> remitTo;       // when LaRemitToOrNo names a stored origin
    QString caNo, caName, caTrailer, caSealNos, caSCAC, caProNo;
    std::optional<int> prepaid;              // 0 collect, 1 prepaid, 2 third party
    std::optional<bool> masterBOL;
    QString spclInst;
    QString decVal1, decVal2;
    bool codEnabled = false;
    std::optional<Money> codAmt;
    std::optional<bool> codPrepaid;
    std::optional<bool> coAcceptCheck;
    std::optional<bool> caNMFC;
    QString orHazmatStmt;
    std::optional<Money> freightCharges;

    std::vector<BolCustomerLine> customerLines;
    std::vector<BolCarrierLine> carrierLines;

    bool printBolBarcode = false;   // DefBOLBarcode
    bool makeProBarcode = false;    // DefProBarcode
};

// Reads the bill `laNo` as stored. Nothing, with `error` set, when it cannot be read or does not
// exist.
std::optional<BolBill> ReadBolBill(db::Connection& conn, const QString& laNo, QString* error = nullptr);

// The three "$SYS" settings of the print, as printed.
struct BolSettings {
    QString weightLabel = QStringLiteral("(lbs)");   // WEIGHTLBL "0": "(lbs)", else "(kg)"
    QString checkWord = QStringLiteral("check");     // CHECK "0": "check", else "cheque"
    QString liability;                               // LIABILITY "0": the liability note, else the terms sentence
};

QString BolLiabilityNote();
QString BolTermsSentence();
// The settings from their values ("0" or other).
BolSettings BolSettingsFrom(const QString& weightLbl, const QString& check, const QString& liability);
// Reads WEIGHTLBL, CHECK and LIABILITY, adding a missing row with "0".
BolSettings ReadBolSettings(db::Connection& conn, const QString& programFolder = {});

// ---- Bar codes ----------------------------------------------------------------------------

// The bar codes of a bill as BMP bytes: the bars alone at one pixel a module
// (barcode::renderBars); the templates draw the readable lines under them. The shipment-number
// code is always made (a failure stops the print, also when DefBOLBarcode is off); the PRO code
// only when the bill has a SCAC and a
// PRO number and DefProBarcode is set.
struct BolBarcodes {
    QByteArray shipment;
    QByteArray pro;     // empty when no PRO code was made
    QByteArray blank;   // the program folder's blank bar-code picture, printed where a code is
                        // not; empty when the folder has none (the column stays NULL)
};

// The picture printed in place of a bar code that is not printed: the file BlankBarcode.bmp of
// the program folder, shipped with the program.
inline constexpr const char* kBlankBarcodeFile = "BlankBarcode.bmp";
// The most of it that is read: the picture the build makes holds some kilobytes.
inline constexpr qint64 kBlankBarcodeCap = 4 << 20;
// Its bytes; empty when the file does not exist, is no plain file, is larger than its cap or
// cannot be read.
QByteArray ReadBlankBarcode(const QString& programFolder);
// Nothing, with the message in `error` ("Cannot create barcode. Return code = 6", ...), when a
// bar code cannot be made.
std::optional<BolBarcodes> MakeBolBarcodes(const BolBill& bill, QString* error, int dpi = 600);

// ---- Rows ---------------------------------------------------------------------------------

// The copyright line of every page.
QString BolCopyrightLine();

// One row of a page table: every column of the BOL print work table but BOLNo, by name. A name
// the BOL table's description lacks throws db::UnknownColumn in every build type.
class BolRow {
public:
    BolRow();
    // The columns in table order, without BOLNo.
    static const QStringList& columns();
    void set(QStringView column, const QVariant& value);
    QVariant value(QStringView column) const;
    const QVariantList& values() const { return values_; }

private:
    QVariantList values_;
};

// The rows of one page, totals included (page 1: the bill's totals; later pages: the sums of the
// page's own lines, NULL for a sum of 0).
std::vector<BolRow> BuildBolPageRows(const BolBill& bill, const BolSettings& settings, const BolBarcodes& codes,
                                     const BolPagePlan& plan, int page);

// ---- The run ------------------------------------------------------------------------------

struct BolPrintPage {
    int page = 1;
    QString caption;      // "BOL Main Page (1)"
    QString table;        // the page's work table
    QString reportLink;   // its template
    int rows = 0;
};

// The page tables of one print run. Tables are created on the main connection (permanent
// "WORK" + time stamp tables, so that other connections see them), all in one transaction, and
// then filled on the second connection in one bulk transaction (TxMode::Bulk), one prepared insert
// a page with its rows bound in bulk. The destructor drops every table the run made.
class BolPrintJob {
public:
    BolPrintJob(db::Connection& main, db::Connection& second);
    ~BolPrintJob();
    BolPrintJob(const BolPrintJob&) = delete;
    BolPrintJob& operator=(const BolPrintJob&) = delete;

    // Called with the meter's value 0..100 after every row.
    std::function<void(int percent)> progress;
    // A last look at each row before it is written (page, row within the page 1-based, row).
    std::function<void(int page, int row, BolRow& values)> beforeWrite;

    // Makes and fills every page table. On failure (a table that cannot be created, a row that
    // cannot be written) nothing is kept: every table of the run is dropped, `error` tells why,
    // and no page is left.
    bool create(const BolBill& bill, const BolSettings& settings, const BolBarcodes& codes, QString* error);

    const std::vector<BolPrintPage>& pages() const { return pages_; }
    // Drops every table of the run (a failed drop is left to the weekly housekeeping).
    void cleanUp();

private:
    db::Connection& main_;
    db::Connection& second_;
    std::vector<BolPrintPage> pages_;
    QStringList tables_;
};

// Lays out the pages of a run (their tables read on `conn`) into one document, page after page.
// Answers an error text, empty on success.
QString BuildBolDocument(db::Connection& conn, const QString& reportFolder, const std::vector<BolPrintPage>& pages,
                         report::Document& out);

// The whole command without windows: save, read, bar codes, pages, show, clean up.
struct BolPrintContext {
    db::Connection& main;
    db::Connection& second;
    QString programFolder;
    QString reportFolder;
};

struct BolPrintHooks {
    // Saves the open bill as the save button does; false stops the print.
    std::function<bool()> saveBill;
    std::function<void(int percent)> progress;
    // The work is over (before any message and before the pages are shown): meter and
    // hour-glass go.
    std::function<void()> progressDone;
    // Shows the pages (the print window, or a preview). The tables are dropped after it returns.
    std::function<void(const std::vector<BolPrintPage>& pages)> showPages;
    // Test hook, see BolPrintJob::beforeWrite.
    std::function<void(int page, int row, BolRow& values)> beforeWrite;
};

enum class BolPrintResult { Shown, NoBill, AlreadyRunning, NotSaved, Failed };

// Runs the command for the bill `laNo` (empty: no bill is open, nothing happens). Failures are
// shown through the message service. While it runs, a second call answers AlreadyRunning.
BolPrintResult RunBolPrint(BolPrintContext& ctx, const QString& laNo, const BolPrintHooks& hooks);
bool BolPrintRunning();

} // namespace hv::mainprog
