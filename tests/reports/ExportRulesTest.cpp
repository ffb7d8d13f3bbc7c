// The export's file-type and value rules, without a database.
#include "ReportExport.h"
#include "ExtractFixture.h"
#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace hv;
using namespace hv::reports;

namespace {

// Only the type, size and scale differ between cases; the name is always "X".
db::ColumnDef col(db::ColumnType type, int size = 0, int scale = 0)
{
    return hvtest::columnDef("X", type, size, scale);
}

TEST(ExportRules, ExtensionOfTheChosenTypeReplacesTheTypedOne)
{
    // The chosen type's extension, in capitals, replaces only the last suffix of the file name, so
    // "report.tar.gz" keeps ".tar". A name with no suffix gains one, a dot in a folder name is not
    // taken as a suffix, and ExportFileType::None leaves the path as typed.
    const struct {
        const char* typed;
        ExportFileType type;
        const char* written;
    } cases[] = {
        {"/tmp/out/report.csv", ExportFileType::Xlsx, "/tmp/out/report.XLSX"},
        {"/tmp/out/report", ExportFileType::Csv, "/tmp/out/report.CSV"},
        {"/tmp/out/report.tar.gz", ExportFileType::Xml, "/tmp/out/report.tar.XML"},
        {"/tmp/out.d/report", ExportFileType::Txt, "/tmp/out.d/report.TXT"},   // a dot of the folder stays
        {"/tmp/out/report.csv", ExportFileType::None, "/tmp/out/report.csv"},  // no type: as typed
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithExportExtension(QString::fromUtf8(c.typed), c.type), QString::fromUtf8(c.written)) << c.typed;
}

TEST(ExportRules, StoredNamesPickTheirTypeAnOldXlsNameTheSpreadsheet)
{
    // Suffixes match regardless of case; an .XLS name maps to the spreadsheet type, and an unknown
    // or missing suffix gives None.
    const struct {
        const char* name;
        ExportFileType type;
    } cases[] = {
        {"CARRIERREPORT.XLS", ExportFileType::Xlsx}, {"CarrierReport.xlsx", ExportFileType::Xlsx},
        {"report.csv", ExportFileType::Csv},         {"report.Xml", ExportFileType::Xml},
        {"daily.txt", ExportFileType::Txt},          {"report.pdf", ExportFileType::None},
        {"report", ExportFileType::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportTypeOfName(QString::fromUtf8(c.name)), c.type) << c.name;
    // The fourth filter is the spreadsheet one. Each of the four types survives a round trip
    // through its filter text, while the old XLS filter text maps to no type.
    EXPECT_EQ(ExportFilters().at(3), QStringLiteral("Excel Data (*.XLSX)"));
    for (auto t : {ExportFileType::Txt, ExportFileType::Csv, ExportFileType::Xml, ExportFileType::Xlsx})
        EXPECT_EQ(ExportTypeOfFilter(ExportFilterOf(t)), t);
    EXPECT_EQ(ExportTypeOfFilter(QStringLiteral("Excel Data (*.XLS)")), ExportFileType::None);
}

TEST(ExportRules, TextExportOnlyForItsThreeLinks)
{
    // Only exact, case-sensitive names pass: lower case, a trailing blank and the empty string are
    // all refused.
    for (const char* link : {"DailyStatusInterface", "DealExport", "InsuranceExport"})
        EXPECT_TRUE(TextExportDefined(QString::fromUtf8(link))) << link;
    for (const char* link : {"CarrierReport", "dealexport", "DealExport ", ""})
        EXPECT_FALSE(TextExportDefined(QString::fromUtf8(link))) << link;
}

TEST(ExportRules, ConversionsByColumnTypeWithNulls)
{
    // Under a comma locale the decimals stay ".".
    const QLocale before;
    // A German default locale writes decimals with commas; the old default is restored at the end
    // so later tests in the process see it again.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QVariant null;
    // Text columns turn each comma or double quote into a blank, so "Smith, Inc" ends with two
    // blanks before Inc. Nulls give "" for text and dates, "0" for integers, "N" for bits, and
    // "0.00" for money and decimals. Money and decimals always show two places and round halves
    // away from zero: 1.0050 gives 1.01, -2.99500 gives -3.00, 999999999999.999 carries to
    // 1000000000000.00, and -0.0040 shows unsigned. The BigInt value is above 2^53, so it only
    // stays exact if never passed through a double.
    const struct {
        db::ColumnDef column;
        QVariant value;
        const char* text;
    } cases[] = {
        {col(db::ColumnType::VarChar, 30), QStringLiteral("Smith, Inc"), "Smith  Inc"},
        {col(db::ColumnType::VarChar, 30), QStringLiteral("12\" pipe"), "12  pipe"},
        {col(db::ColumnType::VarChar, 30), null, ""},
        {col(db::ColumnType::NText), QStringLiteral("a,b"), "a b"},
        {col(db::ColumnType::NText), null, ""},
        {col(db::ColumnType::Int), 42, "42"},
        {col(db::ColumnType::Int), QStringLiteral("-7"), "-7"},
        {col(db::ColumnType::Int), null, "0"},
        {col(db::ColumnType::BigInt), QVariant(qint64(9007199254740993LL)), "9007199254740993"},
        {col(db::ColumnType::BigInt), null, "0"},
        {col(db::ColumnType::Bit), true, "Y"},
        {col(db::ColumnType::Bit), 0, "N"},
        {col(db::ColumnType::Bit), null, "N"},
        {col(db::ColumnType::Money), 1234.5, "1234.50"},
        {col(db::ColumnType::Money), QStringLiteral("1.0050"), "1.01"},
        {col(db::ColumnType::Money), QStringLiteral("-0.0040"), "0.00"},
        {col(db::ColumnType::Money), null, "0.00"},
        {col(db::ColumnType::Decimal, 17, 5), QStringLiteral("1234567.12500"), "1234567.13"},
        {col(db::ColumnType::Decimal, 17, 5), QStringLiteral("0.00495"), "0.00"},
        {col(db::ColumnType::Decimal, 17, 5), QStringLiteral("-2.99500"), "-3.00"},
        {col(db::ColumnType::Decimal, 17, 5), QStringLiteral("999999999999.99900"), "1000000000000.00"},
        {col(db::ColumnType::Decimal, 17, 5), 2.5, "2.50"},
        {col(db::ColumnType::Decimal, 17, 5), null, "0.00"},
        {col(db::ColumnType::DateTime), QDateTime(QDate(2011, 3, 7), QTime(15, 30)), "03/07/2011"},
        {col(db::ColumnType::DateTime), QStringLiteral("2011-03-31 00:00:00.000"), "03/31/2011"},
        {col(db::ColumnType::DateTime), null, ""},
    };
    // The message names the column type and the value's text, since many rows share a type.
    for (const auto& c : cases)
        EXPECT_EQ(ExportValueText(&c.column, c.value), QString::fromUtf8(c.text))
            << db::columnTypeName(c.column.type).toStdString() << " " << c.value.toString().toStdString();
    // Restores the locale saved before the change.
    QLocale::setDefault(before);
}

TEST(ExportRules, CsvTextsLoseLineBreaksSpreadsheetCellsKeepThem)
{
    const db::ColumnDef text = col(db::ColumnType::NText);
    const QString value = QStringLiteral("line one\r\nline two\nthree");
    // For CSV each CR and each LF becomes a blank, so "\r\n" leaves two blanks and "\n" one.
    EXPECT_EQ(CsvValueText(&text, value), QStringLiteral("line one  line two three"));
    // The general export keeps the text untouched, line breaks included.
    EXPECT_EQ(ExportValueText(&text, value), value);
    // Sheet cells turn CRLF and a lone CR into LF, so each line break appears exactly once.
    EXPECT_EQ(SheetValueText(&text, value + QStringLiteral("\rfour")), QStringLiteral("line one\nline two\nthree\nfour"));
    // A column the description does not hold: its value's text, quotes and commas as blanks.
    EXPECT_EQ(CsvValueText(nullptr, QStringLiteral("a,\"b\"\n")), QStringLiteral("a  b  "));
    // With no column and a null value the text is an empty string.
    EXPECT_EQ(ExportValueText(nullptr, QVariant()), QString());
}

} // namespace
