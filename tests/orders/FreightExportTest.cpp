// The freight accrual export without its window: the selection, the file's exact bytes, the
// file name rule, and the marking, which happens only with a complete file.
#include "DbTest.h"
#include "FailureInjection.h"
#include "FreightExport.h"
#include "MasterRows.h"
#include "PlainUser.h"
#include "SchemaSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

using namespace hv;
using hvtest::ColumnValues;
using hvtest::seedRow;

namespace {

// Bills 17 and 24 are the two shipped, unexported bills. Bill 17 has three lines and bill 24 has
// none.
const QString kBill1 = QStringLiteral("00614141000000017");
const QString kBill2 = QStringLiteral("00614141000000024");
// Passed as the export time, so the stored LaExportDate can be compared exactly.
const QDateTime kExportTime(QDate(2026, 4, 2), QTime(9, 15, 30));

// A file that cannot be opened reads as "<missing>". A comparison with the expected bytes then
// fails instead of quietly matching an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate, so a longer file already there leaves no tail behind the new bytes.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class FreightExportTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        ASSERT_TRUE(folder_.isValid());
    }

    void seed(const QList<hvtest::SeedRow>& rows)
    {
        QString error;
        ASSERT_TRUE(hvtest::insertRows(conn(), rows, &error)) << qPrintable(error);
    }

    // Builds a Lading row with the bill number first, then any further columns in the order given.
    static hvtest::SeedRow bill(const QString& no, ColumnValues more)
    {
        return seedRow(QStringLiteral("Lading"), ColumnValues{{QStringLiteral("LaNo"), no}} + more);
    }
    // Builds a CarInfo row tied to its bill by CFLaNo and numbered within it by CFSubNo.
    static hvtest::SeedRow line(const QString& no, int sub, ColumnValues more)
    {
        return seedRow(QStringLiteral("CarInfo"),
                       ColumnValues{{QStringLiteral("CFLaNo"), no}, {QStringLiteral("CFSubNo"), sub}} + more);
    }

    // Two shipped bills (three lines, and none), one not shipped, one already exported.
    void seedBills()
    {
        seed({hvtest::carrierRow(QStringLiteral("FAST"), {{QStringLiteral("CaName"), QStringLiteral("Fast, \"Freight\"")}}),
              hvtest::consigneeRow(QStringLiteral("C1"), {{QStringLiteral("CoName"), QStringLiteral("O'Neil \"Big\" Co, Inc")},
                                                          {QStringLiteral("CoAddr1"), QStringLiteral("12 Main St")},
                                                          {QStringLiteral("CoCity"), QStringLiteral("Akron")},
                                                          {QStringLiteral("CoState"), QStringLiteral("OH")},
                                                          {QStringLiteral("CoPostal"), QStringLiteral("44301")}}),
              hvtest::originRow(QStringLiteral("HOME"), {{QStringLiteral("OrName"), QStringLiteral("Plant")},
                                                         {QStringLiteral("OrPostal"), QStringLiteral("43004")}}),
              bill(kBill1, {{QStringLiteral("LaDate"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))},
                            {QStringLiteral("LaCaNo"), QStringLiteral("FAST")},
                            {QStringLiteral("LaCoNo"), QStringLiteral("C1")},
                            {QStringLiteral("LaOrNo"), QStringLiteral("HOME")},
                            {QStringLiteral("LaFreightCharges"), QVariant::fromValue(Money::fromRaw(1255000))},
                            {QStringLiteral("LaRating"), QVariant::fromValue(Money::fromRaw(12345671250))},
                            {QStringLiteral("LaCaSCAC"), QStringLiteral("FSTF")},
                            {QStringLiteral("LaDiv"), QStringLiteral("D1")},
                            {QStringLiteral("LaDept"), QStringLiteral("Shipping")},
                            {QStringLiteral("LaShipped"), true}}),
              line(kBill1, 1, {{QStringLiteral("CFHandQty"), 3}, {QStringLiteral("CFHandType"), QStringLiteral("PLT")},
                               {QStringLiteral("CFPkgQty"), 12}, {QStringLiteral("CFPkgType"), QStringLiteral("BOX")},
                               {QStringLiteral("CFWeight"), 1250}, {QStringLiteral("CFHazmat"), true},
                               {QStringLiteral("CFDesc"), QStringLiteral("Paint, 5 gal \"red\"")},
                               {QStringLiteral("CFLTLNMFC"), QStringLiteral("149980")},
                               {QStringLiteral("CFLTLClass"), QStringLiteral("55")}}),
              line(kBill1, 2, {{QStringLiteral("CFDesc"), QStringLiteral("UN1263")}}),
              line(kBill1, 3, {{QStringLiteral("CFWeight"), 40}, {QStringLiteral("CFDesc"), QStringLiteral("Caf\u00e9 brushes")}}),
              bill(kBill2, {{QStringLiteral("LaFreightCharges"), QVariant::fromValue(Money())},
                            {QStringLiteral("LaRating"), QVariant::fromValue(Money::fromWhole(100))},
                            {QStringLiteral("LaShipped"), true}}),
              bill(QStringLiteral("00614141000000031"), {{QStringLiteral("LaShipped"), false}}),
              bill(QStringLiteral("00614141000000048"), {{QStringLiteral("LaShipped"), true}, {QStringLiteral("LaExported"), true}}),
              line(QStringLiteral("00614141000000048"), 1, {{QStringLiteral("CFDesc"), QStringLiteral("old")}})});
    }

    // Double quotes inside values are written as spaces, so "Fast, \"Freight\"" becomes Fast,
    // Freight. Texts are quoted; numbers and the date are not. Raw money 1255000 is written 125.5
    // and 12345671250 is written 1234567.125. Hazmat is "Y" or "N". 5 March is written 03/05/2026,
    // month first. Lines end in CR LF. The accented character is one byte. The lineless bill
    // leaves its date as an empty unquoted field.
    QByteArray expectedFile() const
    {
        return QByteArray("\"44301\",\"43004\",1250,\"55\",\"Fast,  Freight \",\"00614141000000017\",3,\"PLT\",12,\"BOX\","
                          "\"Paint, 5 gal  red \",03/05/2026,\"O'Neil  Big  Co, Inc\",\"12 Main St\",\"Akron\",\"OH\",125.5,"
                          "\"Y\",\"149980\",1234567.125,\"FSTF\",\"D1\",\"Shipping\"\r\n"
                          "\"44301\",\"43004\",0,\"\",\"Fast,  Freight \",\"00614141000000017\",0,\"\",0,\"\",\"UN1263\","
                          "03/05/2026,\"O'Neil  Big  Co, Inc\",\"12 Main St\",\"Akron\",\"OH\",0,\"N\",\"\",0,\"FSTF\",\"D1\","
                          "\"Shipping\"\r\n"
                          "\"44301\",\"43004\",40,\"\",\"Fast,  Freight \",\"00614141000000017\",0,\"\",0,\"\",\"Caf\xe9 brushes\","
                          "03/05/2026,\"O'Neil  Big  Co, Inc\",\"12 Main St\",\"Akron\",\"OH\",0,\"N\",\"\",0,\"FSTF\",\"D1\","
                          "\"Shipping\"\r\n"
                          "\"\",\"\",0,\"\",\"\",\"00614141000000024\",0,\"\",0,\"\",\"\",,\"\",\"\",\"\",\"\",0,\"N\",\"\",100,"
                          "\"\",\"\",\"\"\r\n");
    }

    // A failed read is recorded without stopping the test. The rows, possibly empty, are still
    // returned.
    db::Rows selection()
    {
        auto rows = import::ReadFreightSelection(conn());
        EXPECT_TRUE(rows.ok) << qPrintable(rows.message);
        return rows.value;
    }

    // Bill -> (exported, export time) as stored.
    QString marks()
    {
        // Returned as one string, so a whole before and after state compares in a single
        // expectation.
        return hvtest::tableSnapshot(conn(), {"SELECT LaNo, LaExported, LaExportDate FROM Lading ORDER BY LaNo"});
    }

    QTemporaryDir folder_;
};

TEST_P(FreightExportTest, SelectionIsEveryLineOfTheShippedBillsNotYetExported)
{
    seedBills();
    const db::Rows rows = selection();
    ASSERT_EQ(rows.size(), 4);   // three lines, and one row for the bill without lines
    EXPECT_EQ(rows[0].text(u"LaNo"), kBill1);
    EXPECT_EQ(rows[2].text(u"CFDesc"), QStringLiteral("Caf\u00e9 brushes"));
    EXPECT_EQ(rows[3].text(u"LaNo"), kBill2);
    // The bill without lines still gives one row, with its line columns null.
    EXPECT_TRUE(rows[3].isNull(u"CFSubNo"));
}

TEST_P(FreightExportTest, FileHoldsTheExactBytesAndMarksItsBills)
{
    seedBills();
    const db::Rows rows = selection();
    // The bytes built from the rows alone match the expected file. This checks the format apart
    // from writing to disk and marking bills.
    EXPECT_EQ(import::FreightFileBytes(rows), expectedFile());
    const QString before = marks();

    std::vector<int> percents;
    // The callback receives each progress percent the export reports.
    const auto done = import::ExportFreight(conn(), rows, folder_.path(), QStringLiteral("accrual.csv"), kExportTime,
                                         [&](int p) { percents.push_back(p); });
    ASSERT_TRUE(done.ok) << qPrintable(done.message);
    EXPECT_EQ(done.value.fullName, QDir(folder_.path()).filePath(QStringLiteral("accrual.csv")));
    EXPECT_EQ(done.value.lines, 4);
    // lines counts rows; bills counts distinct bill numbers. Here that is four rows over two
    // bills.
    EXPECT_EQ(done.value.bills, 2);
    EXPECT_EQ(readFile(done.value.fullName), expectedFile());
    // One report per row: with four rows, 1/4 to 4/4 gives 25, 50, 75 and 100.
    EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("accrual.csv")});

    const auto stored = conn().query(QStringLiteral("SELECT LaNo, LaExported, LaExportDate FROM Lading ORDER BY LaNo"));
    ASSERT_TRUE(stored);
    // Ordered by number: bills 17 and 24 are now exported, bill 31 was never shipped, and bill 48
    // was seeded as exported with no date.
    ASSERT_EQ(stored->size(), 4);
    EXPECT_TRUE((*stored)[0].flag(u"LaExported"));
    EXPECT_EQ((*stored)[0].dateTime(u"LaExportDate"), kExportTime);
    EXPECT_TRUE((*stored)[1].flag(u"LaExported"));
    EXPECT_EQ((*stored)[1].dateTime(u"LaExportDate"), kExportTime);
    EXPECT_FALSE((*stored)[2].flag(u"LaExported"));               // not shipped
    EXPECT_TRUE((*stored)[3].isNull(u"LaExportDate"));            // exported before, left alone
    // The marking changed the stored state, so the later comparisons with an unchanged snapshot
    // mean something.
    EXPECT_NE(marks(), before);

    // A second export finds nothing to write; the stale rows of the first are refused whole.
    EXPECT_EQ(selection().size(), 0);
    const QString after = marks();
    // The rows of the first export are passed again, now stale. The export checks the bills before
    // writing, refuses the whole set and names the first bill already exported.
    const auto again = import::ExportFreight(conn(), rows, folder_.path(), QStringLiteral("again.csv"), kExportTime.addDays(1));
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("Bill \"00614141000000017\" has been exported or removed meanwhile. No file was "
                                            "created and no bill was marked as exported."));
    // No file appears for a refused export.
    EXPECT_FALSE(QFile::exists(QDir(folder_.path()).filePath(QStringLiteral("again.csv"))));
    // No bill is marked again and no new date is stored.
    EXPECT_EQ(marks(), after);
}

TEST_P(FreightExportTest, ReplacesAnExistingFileOnlyWhenTheExportSucceeds)
{
    seedBills();
    const QString target = QDir(folder_.path()).filePath(QStringLiteral("accrual.csv"));
    writeFile(target, "old contents\r\n");
    const db::Rows rows = selection();
    const auto done = import::ExportFreight(conn(), rows, folder_.path(), QStringLiteral("accrual.csv"), kExportTime);
    ASSERT_TRUE(done.ok) << qPrintable(done.message);
    EXPECT_EQ(readFile(target), expectedFile());
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("accrual.csv")});
}

TEST_P(FreightExportTest, AnyFailureMarksNothingAndKeepsTheOldFile)
{
    seedBills();
    const QString target = QDir(folder_.path()).filePath(QStringLiteral("accrual.csv"));
    const QByteArray old = "old contents\r\n";
    const db::Rows rows = selection();
    const QString before = marks();

    // Each case sets up one failure, runs the export into its folder, then undoes the setup before
    // the checks.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        QString folder;
        const char* message;   // start of the message
    };
    // A plain file, so that a path below it can never be created as a folder.
    QFile plainFile(QDir(folder_.path()).filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    const QString missing = QDir(folder_.path()).filePath(QStringLiteral("missing"));
    const QString underFile = plainFile.fileName() + QStringLiteral("/sub");
    // The current file-size limit, kept so the undo can restore it.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // A separate connection, standing for another session that marks bill 24 between selection and
    // export.
    auto otherBill = connect(QStringLiteral("other"));

    std::vector<Case> cases = {
        {"missing folder", [] {}, [] {}, missing, "Cannot create file \""},
        {"folder under a file", [] {}, [] {}, underFile, "Cannot create file \""},
        {"disk full halfway",
         [&] {
             // Going past the file-size limit would otherwise end the test process. With the
             // signal ignored, the write fails and returns an error instead.
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = saved;
             small.rlim_cur = 300;   // the first line fits, the second does not
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }, folder_.path(), "Cannot write file \""},
        {"second bill exported meanwhile",
         [&] {
             // Bill 24 is the second selected bill, so the check must reach bills beyond the first
             // one.
             ASSERT_TRUE(otherBill->exec(QStringLiteral("UPDATE Lading SET LaExported = 1 WHERE LaNo = ?"), {kBill2}));
         },
         [&] { ASSERT_TRUE(otherBill->exec(QStringLiteral("UPDATE Lading SET LaExported = 0 WHERE LaNo = ?"), {kBill2})); },
         folder_.path(), "Bill \"00614141000000024\" has been exported or removed meanwhile."},
        {"marking refused",
         [&] { hvtest::injectFailure(conn(), QStringLiteral("no_mark"), QStringLiteral("UPDATE"), QStringLiteral("Lading")); },
         [&] { hvtest::removeFailure(conn(), QStringLiteral("no_mark"), QStringLiteral("Lading")); }, folder_.path(),
         "The bills could not be marked as exported: "},
    };
    // A folder without write permission for anyone, met as a plain user (the superuser writes anyway).
    std::optional<hvtest::PlainUser> plainUser;
    // This case exists only when the process can switch to a plain user. Without that switch, the
    // superuser would write into the folder anyway.
    if (hvtest::PlainUser::possible()) {
        cases.push_back({"read-only folder",
                         [&] {
                             // Owner, group and others may read and enter the folder; none may
                             // write.
                             const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
                             ASSERT_TRUE(QFile::setPermissions(folder_.path(), readOnly));
                             // The plain user is taken on only after the permissions are set.
                             plainUser.emplace();
                         },
                         [&] {
                             // The plain user is dropped first, so restoring the owner's write
                             // permission happens as the original user. That lets the temporary
                             // folder be removed later.
                             plainUser.reset();
                             QFile::setPermissions(folder_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                         },
                         folder_.path(), "Cannot create file \""});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old contents are written again before each case, so every case checks that the old
        // file survives its own failure.
        writeFile(target, old);
        c.arrange();
        const auto r = import::ExportFreight(conn(), rows, c.folder, QStringLiteral("accrual.csv"), kExportTime);
        // Undone right after the call, so a size limit, a permission or a changed bill never
        // reaches the checks or the next case.
        c.undo();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << qPrintable(r.message);
        // Not one bill was marked, whatever step failed.
        EXPECT_EQ(marks(), before);
        EXPECT_EQ(readFile(target), old);
        QStringList left = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        // Only the old file and the plain file remain: no partial or working file is left behind.
        EXPECT_EQ(left, (QStringList{QStringLiteral("accrual.csv"), QStringLiteral("not-a-folder")}));
        // The failed export left no transaction open on the connection.
        EXPECT_EQ(conn().transactionDepth(), 0);
    }
    // After every failure, all four rows are still selectable, since nothing was marked.
    EXPECT_EQ(import::ReadFreightSelection(conn()).value.size(), 4);
}

TEST_P(FreightExportTest, CreateMessageNamesTheFullName)
{
    seedBills();
    const QString missing = QDir(folder_.path()).filePath(QStringLiteral("missing"));
    const auto r = import::ExportFreight(conn(), selection(), missing, QStringLiteral("x.csv"), kExportTime);
    // The message joins the folder and the file name, with the closing period inside the quotes.
    EXPECT_EQ(r.message, QStringLiteral("Cannot create file \"%1/x.csv.\" Make sure path is not write protected.").arg(missing));
    // A folder of the chosen name is never replaced: refused as no file, by its name.
    QDir(folder_.path()).mkdir(QStringLiteral("taken.csv"));
    const QString before = marks();
    // A folder already has the target's name, so the export must stop before writing anything.
    const auto taken = import::ExportFreight(conn(), selection(), folder_.path(), QStringLiteral("taken.csv"), kExportTime);
    EXPECT_EQ(taken.message, QStringLiteral("Cannot open file \"%1/taken.csv\": it is not a file.").arg(folder_.path()));
    EXPECT_TRUE(QFileInfo(QDir(folder_.path()).filePath(QStringLiteral("taken.csv"))).isDir());
    EXPECT_EQ(marks(), before);
}

TEST_P(FreightExportTest, AmountsUseAPointUnderAnyLocale)
{
    seedBills();
    // Qt's default locale, saved so it can be set back after the bytes are built.
    const QLocale saved;
    // Both Qt's default locale and the C library's are switched, since either one could turn the
    // decimal point into a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // setlocale returns null when the German locale is not installed. Then only Qt's switch is
    // tested, as the failure message tells.
    const char* c = std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QByteArray bytes = import::FreightFileBytes(selection());
    // Both locales are set back before the expectation, so a failure cannot leave later tests
    // under German settings.
    QLocale::setDefault(saved);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(bytes, expectedFile()) << (c ? "with the C library's German locale" : "Qt's German locale only");
}

HV_BOTH_BACKENDS(FreightExportTest);

TEST(FreightFileName, ExtensionRule)
{
    // Any extension other than csv, whatever its case, becomes ".csv"; a name without one gets
    // ".csv" added; any folder part is dropped. In "a.b.txt" only the last extension is replaced.
    // In "o.d/noext" the dot in the folder is not taken as an extension.
    const struct {
        const char* chosen;
        const char* name;
    } cases[] = {
        {"x", "x.csv"},           {"x.txt", "x.csv"},          {"x.CSV", "x.CSV"},
        {"x.csv", "x.csv"},       {"/tmp/out/x.Csv", "x.Csv"}, {"/tmp/out/a.b.txt", "a.b.csv"},
        {"/tmp/o.d/noext", "noext.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(import::FreightFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.name)) << c.chosen;
}

TEST(FreightGeneralNumber, AsTheGeneralFormatWritesThem)
{
    // Raw amounts count ten-thousandths, so 1000000 is 100 and -5 is -0.0005. At most 15
    // significant digits are kept: raw 1234567890123456 is 123456789012.3456, written
    // 123456789012.346. Raw 123456789012345678 is written 12345678901234.6. Trailing zeros and a
    // bare decimal point are dropped.
    const struct {
        qint64 raw;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1000000, "100"},
        {1255000, "125.5"},
        {12345671250, "1234567.125"},
        {-5, "-0.0005"},
        {123456789012345 * 10000LL, "123456789012345"},
        {1234567890123456LL, "123456789012.346"},
        {123456789012345678LL, "12345678901234.6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(import::GeneralNumber(Money::fromRaw(c.raw)), QString::fromUtf8(c.text)) << c.raw;
}

} // namespace
