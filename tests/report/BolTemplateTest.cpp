// The four BOL page templates over work-table rows shaped like the print work table: every
// template renders, shows its values, keeps its words apart and its bar codes readable.
#include "PdfTools.h"
#include "TestSupport.h"

#include "Barcode.h"
#include "Render.h"
#include "Report.h"
#include "db/Money.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hv::report;

namespace {

// The columns of the BOL print work table, in order.
const QStringList bolColumns = {
    "BOLNo", "BOLPage", "BOLLaNo", "BOLLaBarcode", "BOLLaDate", "BOLShName", "BOLShAddr1", "BOLShAddr2",
    "BOLShCity", "BOLShState", "BOLShPostal", "BOLShSID", "BOLShFOB", "BOLShPhone", "BOLToName", "BOLToAddr1",
    "BOLToAddr2", "BOLToCity", "BOLToState", "BOLToPostal", "BOLToCID", "BOLToFOB", "BOLToPhone", "BOLToLocNo",
    "BOLRemName", "BOLRemAddr1", "BOLRemAddr2", "BOLRemCity", "BOLRemState", "BOLRemPostal", "BOLRemPhone",
    "BOLCaName", "BOLCaTrailer", "BOLCaSealNos", "BOLCaSCAC", "BOLCaProNo", "BOLCaProNoBarcode", "BOLLaPrepaid",
    "BOLLaPrepaidPre", "BOLLaPrepaidCol", "BOLLaPrepaid3rd", "BOLLaMasterBOL", "BOLLaSpclInst", "BOLCIOrderNo",
    "BOLCIPkgs", "BOLCIWeight", "BOLCIWeightLbl", "BOLCIPallet", "BOLCIPalletTxt", "BOLCIInfo", "BOLCITotPkgs",
    "BOLCITotWeight", "BOLCFHandQty", "BOLCFHandType", "BOLCFPkgQty", "BOLCFPkgType", "BOLCFWeight",
    "BOLCFWeightLbl", "BOLCFHazmat", "BOLCFDesc", "BOLCFLTLNMFC", "BOLCFLTLClass", "BOLCFTotHandQty",
    "BOLCFTotPkgQty", "BOLCFTotWeight", "BOLLaDecVal1", "BOLLaDecVal2", "BOLLaCODAmt", "BOLLaCODPrepaid",
    "BOLLaCODPrepaidPre", "BOLLaCODPrepaidCol", "BOLLaCoAcceptCheck", "BOLLaCoAcceptCheckLbl", "BOLLaCaNMFC",
    "BOLLaOrHazmatStmt", "BOLCaNo", "BOLCoNo", "BOLOrNo", "BOLRemOrNo", "BOLRemUseCoRef", "BOLFreightCharges",
    "BOLLiabilityLbl", "BOLCopyright", "BOLNMFCMsg1", "BOLNMFCMsg2", "BOLNMFCMsg3"};

// The bill number shared by every row's header, the page text checks and the bar code read-back in
// MainPageWithCustomerSection.
const QString billNo = QStringLiteral("00012345600000018");
// The text holds "[]" where MainPageWithCustomerSection expects a section sign in the rendered
// PDF, so the page shows something other than these raw characters.
const QString liability = QStringLiteral(
    "NOTE  Liability Limitation for loss or damage in this shipment may be applicable.  See 49 U.S.C. [] 14706(c)(1)(A) and (B).");

// A bar code as the print work table holds it: the bars at one pixel a module, as BMP bytes.
QByteArray barcodeBytes(const hv::barcode::BarcodeRequest& request)
{
    // On a render failure the EXPECT records the error text but the test goes on, and the row gets
    // an empty byte array in place of the image.
    QString error;
    const auto image = hv::barcode::renderBars(request, &error);
    EXPECT_TRUE(image) << error.toStdString();
    return image ? hv::barcode::toBmp(*image) : QByteArray();
}

// One customer order line, with fields matching the BOLCI columns that page() fills from it.
struct CiLine {
    QString order;
    int pkgs, weight;
    bool pallet;
    QString info;
};
// One carrier line, with fields matching the BOLCF columns that page() fills from it.
struct CfLine {
    int handQty;
    QString handType;
    int pkgQty;
    QString pkgType;
    int weight;
    bool hazmat;
    QString desc, nmfc, cls;
};

// Builds the header values that page() copies into every row, with BOLPage set to the given page
// number; columns not listed here, such as BOLRemAddr2, stay unset.
QVariantMap header(int page)
{
    // Function-local statics are built once, on the first call, so both bar codes are rendered and
    // checked only once per test run and every later row reuses the same bytes.
    static const QByteArray bolBarcode = barcodeBytes(hv::barcode::shipmentBarcode(billNo));
    static const QByteArray proBarcode = barcodeBytes(hv::barcode::proBarcode(QStringLiteral("GPMF"), QStringLiteral("PRO778899001")));
    return {
        {"BOLPage", page}, {"BOLLaNo", billNo}, {"BOLLaBarcode", bolBarcode},
        {"BOLLaDate", QDateTime(QDate(2024, 6, 14), QTime(0, 0))},
        {"BOLShName", "Halvern Test Warehouse"}, {"BOLShAddr1", "1200 Industrial Parkway"}, {"BOLShAddr2", "Dock 4"},
        {"BOLShCity", "Columbus"}, {"BOLShState", "OH"}, {"BOLShPostal", "43215"}, {"BOLShSID", "SID-778812"},
        {"BOLShFOB", 1}, {"BOLShPhone", "(614) 555-0100"},
        {"BOLToName", "Northwind Retail Distribution"}, {"BOLToAddr1", "88 Harbor Road"}, {"BOLToAddr2", "Suite 210"},
        {"BOLToCity", "Tacoma"}, {"BOLToState", "WA"}, {"BOLToPostal", "98421"}, {"BOLToCID", "CUST-4411"},
        {"BOLToFOB", 0}, {"BOLToPhone", "(253) 555-0142"}, {"BOLToLocNo", "LOC-17"},
        {"BOLRemName", "Acme Freight Audit Services"}, {"BOLRemAddr1", "PO Box 4410"}, {"BOLRemCity", "Memphis"},
        {"BOLRemState", "TN"}, {"BOLRemPostal", "38101"}, {"BOLRemPhone", "(901) 555-0199"},
        {"BOLCaName", "Great Plains Motor Freight"}, {"BOLCaTrailer", "TRL-55012"},
        {"BOLCaSealNos", "SL-100234, SL-100235"}, {"BOLCaSCAC", "GPMF"}, {"BOLCaProNo", "PRO778899001"},
        {"BOLCaProNoBarcode", proBarcode}, {"BOLLaPrepaid", 2}, {"BOLLaPrepaid3rd", "X"}, {"BOLLaMasterBOL", 0},
        {"BOLLaSpclInst", "Deliver between 8 am and 3 pm. Call the consignee one hour before arrival. "
                          "Lift gate required; no forklift on site. Keep frozen goods separate from dry goods."},
        {"BOLCIWeightLbl", "(lbs)"}, {"BOLCFWeightLbl", "(lbs)"},
        {"BOLLaDecVal1", "2,500.00"}, {"BOLLaDecVal2", "shipment"},
        {"BOLLaCODAmt", QVariant::fromValue(hv::Money::fromRaw(12500000))}, {"BOLLaCODPrepaid", 0},
        {"BOLLaCODPrepaidPre", ""}, {"BOLLaCODPrepaidCol", "X"}, {"BOLLaCoAcceptCheck", 1},
        {"BOLLaCoAcceptCheckLbl", "Customer check acceptable:"}, {"BOLLaCaNMFC", 1},
        {"BOLLaOrHazmatStmt", "Emergency contact: CHEMTREC 1-800-424-9300. Hazardous materials are marked X in the carrier information."},
        {"BOLCaNo", "GPMF01"}, {"BOLCoNo", "NW001"}, {"BOLOrNo", "OR01"}, {"BOLRemOrNo", "AC01"}, {"BOLRemUseCoRef", 0},
        {"BOLFreightCharges", QVariant::fromValue(hv::Money::fromRaw(8455000))}, {"BOLLiabilityLbl", liability},
        {"BOLCopyright", "Copyright 2024 Halvern shipping software. All rights reserved."},
        {"BOLNMFCMsg1", "RECEIVED, subject to individually determined rates or contracts that have been agreed upon in writing between the carrier"},
        {"BOLNMFCMsg2", "and shipper, if applicable, otherwise to the rates, classifications and rules that have been established by the carrier and are"},
        {"BOLNMFCMsg3", "available to the shipper, on request; and all the terms and conditions of the NMFC Uniform Straight Bill of Lading."},
    };
}

// Makes n lines numbered from `from`; for i = 1, 2, 3 this gives 3, 4, 5 packages and 185, 335,
// 485 pounds, the 12 and 1,005 the main page test expects as grand totals.
std::vector<CiLine> ciLines(int n, int from = 1)
{
    std::vector<CiLine> v;
    // Pallet is set for even i, and the info for i = 1 is "Dept 11, aisle 2", which the main page
    // test looks for.
    for (int i = from; i < from + n; ++i)
        v.push_back({QStringLiteral("PO-4410-%1").arg(i, 3, 10, QLatin1Char('0')), 2 + i % 5, 150 * i + 35, i % 2 == 0,
                     QStringLiteral("Dept %1, aisle %2").arg(10 + i).arg(i % 7 + 1)});
    return v;
}

// Makes n lines numbered from `from`; for i = 1 and 2 this gives 2 and 3 handling units, 10 and 20
// packages and 435 and 855 pounds, which sum to the 5, 30 and 1,290 the main page test expects.
std::vector<CfLine> cfLines(int n, int from = 1)
{
    static const char* descs[] = {"Canned vegetables, 24 count cases", "Paper towels, shrink wrapped",
                                  "Cleaning solution, corrosive, UN1760, 8, PG III", "Frozen pizza, keep at -10 F",
                                  "Plastic storage bins, nested"};
    std::vector<CfLine> v;
    for (int i = from; i < from + n; ++i)
        v.push_back({1 + i % 3, QStringLiteral("PLT"), 10 * i, QStringLiteral("CTN"), 420 * i + 15, i % 5 == 3,
                     QStringLiteral("%1 (%2)").arg(QLatin1String(descs[i % 5])).arg(i), QStringLiteral("%1-02").arg(100000 + i),
                     i % 2 ? QStringLiteral("70") : QStringLiteral("92.5")});
    return v;
}

// One page of the work table: `rows` rows, the lines from row `ciStart` and `cfStart` on, page
// sums or the bill's totals in the total columns, the marks of lists continued elsewhere.
DataSet page(int pageNo, int rows, const std::vector<CiLine>& ci, int ciStart, const std::vector<CfLine>& cf, int cfStart,
             bool ciMarks = false)
{
    // Rows are added as maps keyed by these column names; columns a row does not set keep no
    // value.
    DataSet d(QStringLiteral("frxDBBOL"), bolColumns);
    const QVariantMap h = header(pageNo);
    // The totals add up every line in the vectors passed in, not only the lines that land on a
    // row, so a caller chooses between page sums and bill totals by what it passes.
    qint64 ciPkgs = 0, ciWeight = 0, cfHand = 0, cfPkgs = 0, cfWeight = 0;
    for (const auto& c : ci)
        ciPkgs += c.pkgs, ciWeight += c.weight;
    for (const auto& c : cf)
        cfHand += c.handQty, cfPkgs += c.pkgQty, cfWeight += c.weight;
    for (int r = 0; r < rows; ++r) {
        QVariantMap row = h;
        // BOLNo counts the rows from 1.
        row["BOLNo"] = r + 1;
        // A line lands on row r when r - ciStart indexes the vector; with ciStart 0 and 3 lines
        // over 5 rows, rows 0 to 2 carry lines and rows 3 and 4 are blank.
        const int ciIdx = r - ciStart;
        if (ciIdx >= 0 && ciIdx < static_cast<int>(ci.size())) {
            const CiLine& c = ci[static_cast<size_t>(ciIdx)];
            row["BOLCIOrderNo"] = c.order;
            row["BOLCIPkgs"] = c.pkgs;
            row["BOLCIWeight"] = c.weight;
            row["BOLCIPallet"] = c.pallet ? 1 : 0;
            row["BOLCIPalletTxt"] = c.pallet ? "Yes" : "No";
            row["BOLCIInfo"] = c.info;
        } else {
            // Blank customer rows carry pallet value 2 and the "Y | N" text; SupplementPages
            // counts these markers, one per blank row.
            row["BOLCIPallet"] = 2;
            row["BOLCIPalletTxt"] = "Y     |     N";
        }
        // The marks go into the second and third rows and overwrite any order number a line
        // already put there.
        if (ciMarks && r == 1)
            row["BOLCIOrderNo"] = "SEE ATTACHED";
        if (ciMarks && r == 2)
            row["BOLCIOrderNo"] = "SUPPLEMENT PAGE";
        const int cfIdx = r - cfStart;
        if (cfIdx >= 0 && cfIdx < static_cast<int>(cf.size())) {
            const CfLine& c = cf[static_cast<size_t>(cfIdx)];
            row["BOLCFHandQty"] = c.handQty;
            row["BOLCFHandType"] = c.handType;
            row["BOLCFPkgQty"] = c.pkgQty;
            row["BOLCFPkgType"] = c.pkgType;
            row["BOLCFWeight"] = c.weight;
            row["BOLCFHazmat"] = c.hazmat ? 1 : 0;
            row["BOLCFDesc"] = c.desc;
            row["BOLCFLTLNMFC"] = c.nmfc;
            row["BOLCFLTLClass"] = c.cls;
        }
        // A zero sum becomes an empty QVariant, so a page without lines of that kind has no value
        // rather than a 0 in its total columns.
        row["BOLCITotPkgs"] = ciPkgs ? QVariant(ciPkgs) : QVariant();
        row["BOLCITotWeight"] = ciWeight ? QVariant(ciWeight) : QVariant();
        row["BOLCFTotHandQty"] = cfHand ? QVariant(cfHand) : QVariant();
        row["BOLCFTotPkgQty"] = cfPkgs ? QVariant(cfPkgs) : QVariant();
        row["BOLCFTotWeight"] = cfWeight ? QVariant(cfWeight) : QVariant();
        d.addRow(row);
    }
    return d;
}

// The prepared document is kept next to the PDF path so tests can count draw items such as checked
// boxes and images directly.
struct Rendered {
    Document doc;
    QString pdf;
};

class BolTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Setting HV_TEST_KEEP keeps the temporary directory after the test and prints its path,
        // so the PDFs and PNGs can be looked at.
        if (qEnvironmentVariableIsSet("HV_TEST_KEEP")) {
            dir.setAutoRemove(false);
            std::printf("output in %s\n", qPrintable(dir.path()));
        }
    }

    // Loads the named template from the program's reports folder, feeds it the rows, prepares the
    // document and writes it as a PDF named after the template; every step must return an empty
    // error string.
    Rendered render(const QString& name, const DataSet& rows)
    {
        Rendered out;
        Report r;
        const QString file = templateFile(hvtest::programDir() + QStringLiteral("/reports"), name);
        // EXPECT rather than ASSERT, so a failed step is reported and the later steps still run
        // and return whatever was produced.
        EXPECT_EQ(r.loadFile(file), QString());
        r.setDataSet(rows);
        EXPECT_EQ(r.prepare(out.doc), QString());
        out.pdf = dir.filePath(name + QStringLiteral(".pdf"));
        EXPECT_EQ(writePdf(out.doc, out.pdf), QString());
        return out;
    }

    // No two words of a page overlap, and every word lies inside the margins.
    static void expectTidy(const QString& pdf)
    {
        // Word boxes are in PDF points, 72 to the inch.
        const auto words = hvtest::pdfWords(pdf);
        // Guards against a blank or unreadable PDF passing the test with no words to compare; the
        // ASSERT leaves only this helper.
        ASSERT_GT(words.size(), 100u);
        // The printable area runs from 0.4 in to 8.1 in across and from 0.4 in to 10.6 in down,
        // that is x 28.8 to 583.2 pt and y 28.8 to 763.2 pt, widened by 1 pt on each side as
        // tolerance.
        const QRectF printable(0.4 * 72 - 1, 0.4 * 72 - 1, 7.7 * 72 + 2, 10.2 * 72 + 2);
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_TRUE(printable.contains(words[i].box)) << words[i].text.toStdString();
            // Every pair on the same page is compared once, so the cost grows with the square of
            // the word count.
            for (size_t j = i + 1; j < words.size(); ++j) {
                if (words[i].page != words[j].page)
                    continue;
                // Each box is shrunk by 0.3 pt across and 0.6 pt up and down, so boxes that only
                // touch, such as lines set tight, do not count as overlaps.
                const QRectF a = words[i].box.adjusted(0.3, 0.6, -0.3, -0.6);
                const QRectF b = words[j].box.adjusted(0.3, 0.6, -0.3, -0.6);
                EXPECT_FALSE(a.intersects(b)) << words[i].text.toStdString() << " overlaps " << words[j].text.toStdString();
            }
        }
    }

    void screenshot(const QString& pdf, const QString& name)
    {
        // Renders page 1 at 100 dpi into the temporary directory.
        const QString png = hvtest::pdfToPng(pdf, 1, 100, dir.filePath(name));
        ASSERT_TRUE(QFile::exists(png));
        const QString target = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (!target.isEmpty()) {
            // The old copy is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(target + QLatin1Char('/') + name + QStringLiteral(".png"));
            QFile::copy(png, target + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // Holds every PDF and PNG of a test; it is removed with the fixture unless HV_TEST_KEEP is
    // set.
    QTemporaryDir dir;
};

} // namespace

// All four templates must be installed next to the program, where render() loads them.
TEST_F(BolTemplates, TemplatesAreInstalledInTheProgramFolder)
{
    for (const char* name : {"BOLBoth", "BOLNoCust", "BOLSupp", "BOLSuppNoCust"})
        EXPECT_TRUE(QFile::exists(templateFile(hvtest::programDir() + QStringLiteral("/reports"), QLatin1String(name)))) << name;
}

TEST_F(BolTemplates, MainPageWithCustomerSection)
{
    // 3 customer order lines and 2 carrier lines: one page of 5 rows.
    const auto ci = ciLines(3);
    const auto cf = cfLines(2);
    // Five rows, with customer lines in rows 0 to 2 and carrier lines in rows 0 and 1; rows 3 and
    // 4 show the blank pallet marker.
    const Rendered r = render(QStringLiteral("BOLBoth"), page(1, 5, ci, 0, cf, 0));
    ASSERT_EQ(hvtest::pdfPageCount(r.pdf), 1);
    // 612 by 792 points is 8.5 by 11 inches.
    EXPECT_EQ(hvtest::pdfPageSize(r.pdf), QStringLiteral("612 x 792"));
    // The layout text keeps the column spacing for the total regexes; the flat text is read
    // without layout and with whitespace collapsed, so phrases split across lines or columns still
    // match.
    const QString text = hvtest::pdfText(r.pdf);
    const QString flat = hvtest::pdfText(r.pdf, false).simplified();
    // The expected 1,250.00 and 845.50 are the header's COD amount and freight charges as the page
    // prints them.
    for (const char* s : {"BILL OF LADING", "SHIP FROM", "SHIP TO", "THIRD PARTY FREIGHT CHARGES BILL TO",
                          "SPECIAL INSTRUCTIONS", "CUSTOMER ORDER INFORMATION", "CARRIER INFORMATION",
                          "Northwind Retail Distribution", "Great Plains Motor Freight", "Halvern Test Warehouse",
                          "Acme Freight Audit Services", "Tacoma, WA 98421", "TRL-55012", "SL-100234, SL-100235", "GPMF",
                          "PRO778899001", "00012345600000018", "06/14/2024", "SID-778812", "CUST-4411", "LOC-17",
                          "Liability Limitation for loss or damage", "49 U.S.C. \u00a7 14706(c)(1)(A)", "WEIGHT (lbs)", "GRAND TOTAL",
                          "PO-4410-001", "PO-4410-003", "Dept 11, aisle 2", "Y | N", "1,250.00", "845.50",
                          "CHEMTREC", "SHIPPER SIGNATURE / DATE", "CARRIER SIGNATURE / PICKUP DATE",
                          "Copyright 2024 Halvern", "NMFC Uniform Straight Bill of Lading", "not exceeding 2,500.00 per shipment",
                          "Freight Charge Terms:", "Master Bill of Lading"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s;
    // The special instructions wrap inside their box.
    EXPECT_TRUE(flat.contains(QStringLiteral("Lift gate required")));
    // Grand totals of the customer order lines: 3+4+5 packages, 185+335+485 pounds.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("GRAND TOTAL\\s+12\\s+1,005"))));
    // Carrier lines: 1+10... handling units 2+3, packages 10+20, weight 435+855.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b5\\s+30\\s+1,290\\s+GRAND TOTAL"))));
    // Freight charge terms: only "3rd Party" is checked; ship-from FOB checked, ship-to not.
    int checked = 0;
    // Counts the checked boxes drawn on the first page.
    for (const DrawItem& it : r.doc.pages.front().items)
        if (it.kind == DrawItem::Kind::CheckBox && it.checked)
            ++checked;
    EXPECT_EQ(checked, 4);   // 3rd Party, FOB at ship-from, COD collect, customer check acceptable
    expectTidy(r.pdf);
    screenshot(r.pdf, QStringLiteral("bol-main"));

    // Both bar codes are printed at their own size and read back.
    const QString png = hvtest::pdfToPng(r.pdf, 1, 300, dir.filePath(QStringLiteral("scan")));
    const QString codes = hvtest::runTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    // The shipment code must read back as 402 followed by the bill number, and the PRO code as 12K
    // followed by the SCAC and the PRO number.
    EXPECT_TRUE(codes.contains(QStringLiteral("402") + billNo)) << codes.toStdString();
    EXPECT_TRUE(codes.contains(QStringLiteral("12KGPMFPRO778899001"))) << codes.toStdString();
}

TEST_F(BolTemplates, MainPageWithoutCustomerSectionAndSupplementMarks)
{
    // No customer section: 13 carrier rows on the main page.
    const auto cf = cfLines(13);
    // Thirteen rows, each holding a carrier line; the template has no customer section, so no
    // customer lines are passed.
    const Rendered r = render(QStringLiteral("BOLNoCust"), page(1, 13, {}, 0, cf, 0));
    ASSERT_EQ(hvtest::pdfPageCount(r.pdf), 1);
    const QString flat = hvtest::pdfText(r.pdf, false).simplified();
    EXPECT_FALSE(flat.contains(QStringLiteral("CUSTOMER ORDER INFORMATION")));
    for (const char* s : {"CARRIER INFORMATION", "Northwind Retail Distribution", "Great Plains Motor Freight",
                          "Liability Limitation for loss or damage", "WEIGHT (lbs)", "GRAND TOTAL", "(13)"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s;
    // Every line's NMFC number is unique, so this shows that all 13 rows were printed.
    for (const auto& l : cf)
        EXPECT_TRUE(flat.contains(l.nmfc)) << l.nmfc.toStdString();
    expectTidy(r.pdf);
}

TEST_F(BolTemplates, SupplementPages)
{
    // Page 2 of a bill whose 7 customer order lines and 4 carrier lines went to the supplement;
    // the page sums stand in the total columns.
    const auto ci = ciLines(7);
    // Twelve carrier lines numbered 6 to 17, all passed to page(), so the totals printed are the
    // sums of these lines.
    const auto cf = cfLines(12, 6);
    // Twenty-one rows: customer lines in rows 0 to 6, carrier lines in rows 0 to 11.
    const Rendered r = render(QStringLiteral("BOLSupp"), page(2, 21, ci, 0, cf, 0));
    ASSERT_EQ(hvtest::pdfPageCount(r.pdf), 1);
    const QString text = hvtest::pdfText(r.pdf);
    const QString flat = hvtest::pdfText(r.pdf, false).simplified();
    for (const char* s : {"SUPPLEMENT TO THE BILL OF LADING", "00012345600000018", "Page 2", "06/14/2024",
                          "CUSTOMER ORDER INFORMATION", "CARRIER INFORMATION", "Northwind Retail Distribution",
                          "Great Plains Motor Freight", "Liability Limitation for loss or damage", "WEIGHT (lbs)",
                          "PAGE TOTAL", "PO-4410-007", "Copyright 2024 Halvern"})
        EXPECT_TRUE(flat.contains(QString::fromUtf8(s))) << s;
    // A supplement page shows page totals in place of grand totals.
    EXPECT_FALSE(flat.contains(QStringLiteral("GRAND TOTAL")));
    // 21 rows, 7 lines: 14 blank rows with the pallet marker.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Y\\s+\\|\\s+N"))), 14);
    expectTidy(r.pdf);
    screenshot(r.pdf, QStringLiteral("bol-supplement"));

    // Without the customer section: 46 carrier rows.
    const auto many = cfLines(30, 14);
    const Rendered n = render(QStringLiteral("BOLSuppNoCust"), page(2, 46, {}, 0, many, 0));
    ASSERT_EQ(hvtest::pdfPageCount(n.pdf), 1);
    const QString nflat = hvtest::pdfText(n.pdf, false).simplified();
    EXPECT_FALSE(nflat.contains(QStringLiteral("CUSTOMER ORDER INFORMATION")));
    for (const auto& l : many)
        EXPECT_TRUE(nflat.contains(l.desc)) << l.desc.toStdString();
    for (const char* s : {"SUPPLEMENT TO THE BILL OF LADING", "Northwind Retail Distribution", "Great Plains Motor Freight",
                          "Liability Limitation", "WEIGHT (lbs)", "PAGE TOTAL"})
        EXPECT_TRUE(nflat.contains(QString::fromUtf8(s))) << s;
    expectTidy(n.pdf);
}

// A bill without a declared value prints blank lines to fill in by hand, not "not exceeding  per .".
TEST_F(BolTemplates, EmptyDeclaredValuePrintsFillInLines)
{
    // Each main page template gets rows built the way its own test builds them.
    for (const char* name : {"BOLBoth", "BOLNoCust"}) {
        const DataSet full = QLatin1String(name) == QLatin1String("BOLBoth") ? page(1, 5, ciLines(2), 0, cfLines(2), 0)
                                                                             : page(1, 13, {}, 0, cfLines(2), 0);
        // The rows are copied column by column, so only the two declared-value cells change: the
        // amount becomes an empty QVariant and the unit becomes two spaces.
        DataSet rows(full.name(), full.columns());
        const int v1 = full.columnIndex(QStringLiteral("BOLLaDecVal1"));
        const int v2 = full.columnIndex(QStringLiteral("BOLLaDecVal2"));
        for (int r = 0; r < full.rowCount(); ++r) {
            QVariantList values;
            for (int c = 0; c < full.columnCount(); ++c)
                values << (c == v1 ? QVariant() : c == v2 ? QVariant(QStringLiteral("  ")) : full.value(r, c));
            rows.addRow(values);
        }
        const Rendered r = render(QString::fromLatin1(name), rows);
        const QString flat = hvtest::pdfText(r.pdf, false).simplified();
        // Both a missing value and a value of only spaces must print as fill-in lines.
        EXPECT_TRUE(flat.contains(QStringLiteral("not exceeding ______________ per ______________."))) << name << qPrintable(flat);
        EXPECT_FALSE(flat.contains(QStringLiteral("not exceeding per"))) << name;
    }
}

TEST_F(BolTemplates, MainPageMarksAndBlankRows)
{
    // A bill whose customer order lines moved to the supplement: the marks in rows 2 and 3,
    // blank rows carry the pallet marker; a bill without PRO bar code prints none.
    DataSet rows = page(1, 5, {}, 0, cfLines(4), 0, true);
    // Copies every value except the PRO bar code, which becomes an empty QVariant.
    DataSet noPro(rows.name(), rows.columns());
    const int pro = rows.columnIndex(QStringLiteral("BOLCaProNoBarcode"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList values;
        for (int c = 0; c < rows.columnCount(); ++c)
            values << (c == pro ? QVariant() : rows.value(r, c));
        noPro.addRow(values);
    }
    const Rendered r = render(QStringLiteral("BOLBoth"), noPro);
    const QString text = hvtest::pdfText(r.pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("SEE ATTACHED")));
    EXPECT_TRUE(text.contains(QStringLiteral("SUPPLEMENT PAGE")));
    int images = 0;
    // Counts image items on the first page; with the PRO bar code gone, the one left is the bill
    // bar code.
    for (const DrawItem& it : r.doc.pages.front().items)
        images += it.kind == DrawItem::Kind::Image;
    EXPECT_EQ(images, 1);
    expectTidy(r.pdf);
}
