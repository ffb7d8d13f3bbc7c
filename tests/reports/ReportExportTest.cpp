// The report data export on both backends: files read back by other programs' readers (Python's
// csv module, openpyxl, our record-set reader), the file dialog's rules and the Path row.
#include "DbTest.h"
#include "ExtractFixture.h"
#include "PathRows.h"
#include "RecordSet.h"
#include "ReportExport.h"
#include "SchemaSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace hv;
using namespace hv::reports;

namespace {

using hvtest::columnDef;

// An extract table as a query run makes it.
db::TableDef extractTable(const QString& name)
{
    // The nine columns cover each type the export formats differently: varchar, decimal with scale
    // 5, money, int, bigint, bit, datetime and ntext. insertRow passes values in exactly this
    // order. smallTable and the expected rows show that the returned columns start with an RCtr
    // counter ahead of these nine.
    return hvtest::extractTableDef(name, {columnDef("LadingBOLNo", db::ColumnType::VarChar, 30),
                                          columnDef("ConsName", db::ColumnType::VarChar, 30),
                                          columnDef("LadingWeight", db::ColumnType::Decimal, 17, 5),
                                          columnDef("CarrierCharges", db::ColumnType::Money),
                                          columnDef("LadingPieces", db::ColumnType::Int),
                                          columnDef("InvNo", db::ColumnType::BigInt),
                                          columnDef("LadingShipped", db::ColumnType::Bit),
                                          columnDef("LadingDate", db::ColumnType::DateTime),
                                          columnDef("LadingNotes", db::ColumnType::NText)});
}

// Column names as every export writes them: the RCtr counter first, then extractTable's nine
// columns in order. insertRow skips the first entry, so the database numbers RCtr itself, and the
// tests expect 1, 2, 3 for the rows.
const QStringList kHeader{"RCtr", "LadingBOLNo", "ConsName", "LadingWeight", "CarrierCharges",
                          "LadingPieces", "InvNo", "LadingShipped", "LadingDate", "LadingNotes"};

// Under a comma locale for this process (Qt and C) and for the readers run from it.
class CommaLocale {
public:
    // Qt's default locale switches to German, which uses a decimal comma. The C library only
    // follows if localedef can compile de_DE into dir_. QProcess::execute returns a nonzero code
    // when the tool is missing as well as when it fails. In either case only the Qt locale
    // changes, and cLocale() stays false.
    CommaLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The C library's locale, compiled into a folder of our own.
        const QString out = dir_.filePath(QStringLiteral("de_DE.UTF-8"));
        if (QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                            QStringLiteral("UTF-8"), out}) == 0) {
            // LOCPATH must be set before setlocale so the C library looks for de_DE.UTF-8 in the
            // freshly compiled folder.
            qputenv("LOCPATH", QFile::encodeName(dir_.path()));
            env_ = true;
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        }
    }
    // The reset runs whether or not the C locale was compiled. It puts the C library, the
    // environment and Qt's default back to "C" so that later tests format numbers with a point.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        QLocale::setDefault(QLocale::c());
    }
    // True only when the compiled C locale is active. The CSV test uses it to decide whether the
    // reader's reported decimal point can be checked.
    bool cLocale() const { return env_; }
    // Builds the environment for reader processes. It is the system environment, plus LOCPATH and
    // LC_ALL only when compilation succeeded. LC_ALL overrides every other LC_ variable the child
    // inherits.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (env_) {
            e.insert(QStringLiteral("LOCPATH"), dir_.path());
            e.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        }
        return e;
    }
private:
    // Holds the compiled locale. Members are destroyed after the destructor body runs, so the
    // folder still exists while setlocale switches back to "C".
    QTemporaryDir dir_;
    bool env_ = false;
};

// Runs the Python reader script with a mode ("csv" or "xlsx") and a file, and parses its standard
// output as one JSON object. It allows up to 300000 ms because the 70000-row spreadsheet is slow
// to load. On a timeout or a nonzero exit it records a non-fatal failure with the reader's stderr
// and returns an empty object. Callers then read empty values, and their own expectations fail as
// well.
QJsonObject readBack(const char* mode, const QString& file, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HV_PYTHON3), {QStringLiteral(HV_READ_EXPORT_SCRIPT), QString::fromLatin1(mode), file});
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Turns one JSON row into strings for comparison. JSON null becomes "<null>" so that a missing
// cell can be told apart from an empty string, and numbers go through QVariant's text form.
QStringList texts(const QJsonValue& row)
{
    QStringList l;
    for (const auto& v : row.toArray())
        l << (v.isNull() ? QStringLiteral("<null>") : v.toVariant().toString());
    return l;
}

// A progress sink that records every text and meter value it receives. It answers a stop request
// on the n-th question. With n = 1 << 30 it never stops in practice and only counts how often it
// was asked.
struct StopAfter : ExportProgress {
    explicit StopAfter(int n) : n(n) {}
    // The counter increments before the comparison. With n = 3, the first two calls return false
    // and the third returns true. The stopped-CSV test expects three rows to be written by then.
    bool stopRequested() override { return ++asked >= n; }
    void showText(const QString& t) override { shownTexts << t; }
    void setMeter(int p) override { meter << p; }
    int n;
    int asked = 0;
    QStringList shownTexts;
    QList<int> meter;
};

// Each test runs once per backend and starts with the schema tables and an empty PrintQ5 extract.
// Exported files go into out_, a fresh temporary folder that is removed with the fixture.
class ReportExportTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // The schema tables are created before the extract, so both the Path rows and PrintQ5 live
        // on this connection.
        hvtest::createAllTables(conn());
        def_ = extractTable(QStringLiteral("PrintQ5"));
        createExtract(def_);
        // QTemporaryDir can fail to create its folder. The assertion stops the test before any
        // export would write to an invalid path.
        ASSERT_TRUE(out_.isValid());
    }

    void createExtract(const db::TableDef& def)
    {
        // The dialect builds backend-specific DDL from the description. A failure aborts the
        // calling test with the server's error text.
        ASSERT_TRUE(conn().exec(conn().dialect().createTableSql(def, def.name))) << qPrintable(conn().lastError());
    }

    // Takes nine values in kHeader order without RCtr. The insert statement is built from def_, so
    // it only fits tables shaped like PrintQ5.
    void insertRow(const QVariantList& values)
    {
        QStringList cols = kHeader.mid(1);
        ASSERT_TRUE(conn().exec(db::Dialect::insertSql(def_, cols), values)) << qPrintable(conn().lastError());
    }

    // Rows of every type: a full one, one of NULLs, and texts that CSV readers trip over.
    void insertTypedRows()
    {
        // This full row exercises the CSV rules. The comma in the name becomes a space, 1234.125
        // rounds to "1234.13", money 1234.5 prints as "1234.50", true prints as "Y", and the
        // quotes and CR LF in the notes become spaces.
        insertRow({QStringLiteral("B-1001"), QStringLiteral("Smith, Inc"), QStringLiteral("1234.125"), 1234.5, 12,
                   QVariant(qint64(9007199254740993LL)), true, QDateTime(QDate(2011, 3, 7), QTime(15, 30)),
                   QStringLiteral("He said \"ship it\"\r\nthen left")});
        // All nine columns are NULL. Each export shows how it writes a missing value of each type,
        // for example "0.00", "0", "N" or an empty field in CSV.
        insertRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        // The negative values round away from zero: -0.005 becomes "-0.01" and -12.3456 becomes
        // "-12.35". The lone LF in "a\nb" turns into one space, and the apostrophe in the name is
        // kept.
        insertRow({QStringLiteral("B-1003"), QStringLiteral("O'Hara \"Bros\""), QStringLiteral("-0.005"), -12.3456, -1,
                   QVariant(qint64(-5)), false, QDateTime(QDate(2011, 12, 31), QTime(0, 0)), QStringLiteral("a\nb")});
    }

    // Fills a table of three columns with `n` rows inside the database.
    void fillMany(const QString& table, qint64 n)
    {
        // A recursive CTE generates 1..n on the server, so 70000 or more rows cost one statement
        // instead of one insert each. Row i gets ConsName "Consignee i" and CarrierCharges i, and
        // the expected last row is "Consignee 70000" with "70000.00".
        const QString sql = QStringLiteral(
            "INSERT INTO %1 (ConsName, CarrierCharges) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
            "SELECT 'Consignee ' || CAST(i AS VARCHAR(12)), i FROM n").arg(table).arg(n);
        ASSERT_TRUE(conn().exec(sql)) << qPrintable(conn().lastError());
    }

    // Indices 0, 2 and 4 of the description keep RCtr, ConsName and CarrierCharges. These are the
    // two columns fillMany writes, plus the counter, matching the three-value rows the spreadsheet
    // test expects.
    db::TableDef smallTable(const QString& name)
    {
        db::TableDef d = extractTable(name);
        d.columns = {d.columns[0], d.columns[2], d.columns[4]};
        return d;
    }

    // Pairs the table name with its description. The pointer refers to def_, so the source must
    // not outlive the fixture.
    ExportSource source() { return {def_.name, &def_}; }
    QString file(const QString& name) { return QDir(out_.path()).filePath(name); }
    // A failed lookup counts as a non-fatal failure. The returned optional is empty when no row
    // exists for this user and link. Several tests dereference it directly, relying on the row
    // being there.
    std::optional<PathRow> pathRow(const QString& user, const QString& link)
    {
        auto r = PathRowExists(conn(), user, link);
        EXPECT_TRUE(r.ok) << qPrintable(r.detail);
        return r.value;
    }
    // Hidden files are listed too, so a leftover temporary file beginning with a dot would still
    // show up in the "only the target" checks.
    QStringList folderEntries() { return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden); }

    db::TableDef def_;
    QTemporaryDir out_;
    // A plain ExportProgress, handed to exports whose progress a test does not inspect.
    ExportProgress quiet_;
};

TEST_P(ReportExportTest, CsvReadBackByPythonUnderACommaLocale)
{
    insertTypedRows();
    // The locale switches after the rows are inserted, so only the export and the reader run under
    // the comma. The expected numbers still use a point ("1234.13"), which shows the CSV writer
    // does not follow the locale.
    CommaLocale comma;
    const auto r = WriteExportFile(conn(), source(), ExportFileType::Csv, file(QStringLiteral("report.CSV")), quiet_);
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    EXPECT_EQ(r.value.rows, 3);
    EXPECT_FALSE(r.value.stopped);

    QFile raw(file(QStringLiteral("report.CSV")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Four CR LF sequences means the header plus three rows. The notes' own CR LF therefore did
    // not survive as a line end.
    EXPECT_EQ(bytes.count("\r\n"), 4);   // every line, the header included, ends in CR LF
    EXPECT_EQ(bytes.count('\n'), 4);     // and no value holds a line break

    const QJsonObject back = readBack("csv", raw.fileName(), comma.environment());
    // The Python reader reports the decimal point of the locale it ran under. This is only
    // meaningful when the C locale could be compiled.
    if (comma.cLocale())
        EXPECT_EQ(back[u"locale"].toString(), QStringLiteral(","));
    const QJsonArray rows = back[u"rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(texts(rows[0]), kHeader);   // the description's spelling on both backends
    // A worked example of the CSV replacements. In `He said "ship it"\r\nthen left`, each quote
    // becomes one space and CR LF becomes two, giving three spaces after "it". The datetime keeps
    // only the date, as MM/dd/yyyy.
    EXPECT_EQ(texts(rows[1]), (QStringList{"1", "B-1001", "Smith  Inc", "1234.13", "1234.50", "12", "9007199254740993", "Y",
                                          "03/07/2011", "He said  ship it   then left"}));
    // The NULL row keeps its counter, 2. Text and date columns come out empty, while decimal,
    // money, int, bigint and bit are written as zero or "N".
    EXPECT_EQ(texts(rows[2]), (QStringList{"2", "", "", "0.00", "0.00", "0", "0", "N", "", ""}));
    // `O'Hara "Bros"` becomes `O'Hara  Bros ` because each quote becomes a space, and the
    // apostrophe stays.
    EXPECT_EQ(texts(rows[3]), (QStringList{"3", "B-1003", "O'Hara  Bros ", "-0.01", "-12.35", "-1", "-5", "N", "12/31/2011", "a b"}));
}

TEST_P(ReportExportTest, EmptyTableGivesTheHeaderInCsvAndSpreadsheet)
{
    ASSERT_TRUE(WriteExportFile(conn(), source(), ExportFileType::Csv, file(QStringLiteral("e.CSV")), quiet_).ok);
    QFile csv(file(QStringLiteral("e.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The header is compared byte for byte with a plain comma join. No header name needs quoting,
    // and an empty table still gets its CR LF line end.
    EXPECT_EQ(csv.readAll(), kHeader.join(u',').toUtf8() + "\r\n");

    ASSERT_TRUE(WriteExportFile(conn(), source(), ExportFileType::Xlsx, file(QStringLiteral("e.XLSX")), quiet_).ok);
    const QJsonObject back = readBack("xlsx", file(QStringLiteral("e.XLSX")));
    // The reader counts one row, the header alone. So an empty table still yields a spreadsheet
    // with headings.
    EXPECT_EQ(back[u"rows"].toInt(), 1);
    EXPECT_EQ(texts(back[u"head"].toArray()[0]), kHeader);
}

TEST_P(ReportExportTest, SpreadsheetReadBackByOpenpyxlAllTextCells)
{
    insertTypedRows();
    // The extra argument names the worksheet. The reader's first sheet name confirms it.
    const auto r = WriteExportFile(conn(), source(), ExportFileType::Xlsx, file(QStringLiteral("r.XLSX")), quiet_,
                                   QStringLiteral("CarrierReport"));
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    const QJsonObject back = readBack("xlsx", file(QStringLiteral("r.XLSX")));
    EXPECT_EQ(back[u"sheets"].toArray().first().toString(), QStringLiteral("CarrierReport"));
    EXPECT_EQ(back[u"types"].toArray(), QJsonArray{QStringLiteral("s")});   // every cell is text
    const QJsonArray head = back[u"head"].toArray();
    EXPECT_EQ(texts(head[0]), kHeader);
    // The spreadsheet applies the same comma and quote replacement as CSV but keeps a single LF.
    // `"ship it"\r\n` becomes "ship it " followed by "\n", so cells can still show line breaks.
    EXPECT_EQ(texts(head[1]), (QStringList{"1", "B-1001", "Smith  Inc", "1234.13", "1234.50", "12", "9007199254740993", "Y",
                                          "03/07/2011", "He said  ship it \nthen left"}));
    // Empty texts leave the cell empty; NULL numbers, bits and money are written.
    EXPECT_EQ(texts(head[2]), (QStringList{"2", "<null>", "<null>", "0.00", "0.00", "0", "0", "N", "<null>", "<null>"}));
}

TEST_P(ReportExportTest, SpreadsheetOfSeventyThousandRows)
{
    const db::TableDef big = smallTable(QStringLiteral("PrintQ70"));
    createExtract(big);
    fillMany(big.name, 70000);
    // Because the stop answer never comes, the asked counter measures whether the spreadsheet path
    // ever polls for a stop.
    StopAfter progress(1 << 30);
    const auto r = WriteExportFile(conn(), {big.name, &big}, ExportFileType::Xlsx, file(QStringLiteral("big.XLSX")), progress);
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    EXPECT_EQ(r.value.rows, 70000);
    EXPECT_EQ(progress.asked, 0);   // the spreadsheet export has no stop
    EXPECT_EQ(progress.meter.first(), 0);
    EXPECT_EQ(progress.meter.last(), 100);
    // More than 50 meter values over 70000 rows shows the meter advances during the row loop, not
    // only at its start and end.
    EXPECT_GT(progress.meter.size(), 50);   // the meter moves while rows are written
    EXPECT_EQ(progress.shownTexts, (QStringList{"Extracting export records ...", "Creating spreadsheet ...", "Inserting Excel data ...",
                                                "Saving file ...", "Closing Excel ..."}));
    const QJsonObject back = readBack("xlsx", file(QStringLiteral("big.XLSX")));
    // The count of 70001 is the header plus 70000 data rows. Nothing is truncated at this size.
    EXPECT_EQ(back[u"rows"].toInt(), 70001);
    EXPECT_EQ(texts(back[u"head"].toArray()[1]), (QStringList{"1", "Consignee 1", "1.00"}));
    EXPECT_EQ(texts(back[u"last"]), (QStringList{"70000", "Consignee 70000", "70000.00"}));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("big.XLSX")});   // no temporary file left
}

TEST_P(ReportExportTest, SpreadsheetOverItsRowsIsRefusedBeforeWriting)
{
    const db::TableDef big = smallTable(QStringLiteral("PrintQ71"));
    createExtract(big);
    // The table gets one row more than kMaxSpreadsheetRows. The expected message gives both
    // numbers with thousands separators: the row count, then the limit.
    fillMany(big.name, kMaxSpreadsheetRows + 1);
    const auto r = WriteExportFile(conn(), {big.name, &big}, ExportFileType::Xlsx, file(QStringLiteral("huge.XLSX")), quiet_);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("This table holds 1,048,576 rows, more than a spreadsheet can take (1,048,575). "
                                        "Please export it as comma separated values (CSV)."));
    // The check runs before anything is written, so not even a temporary file appears in the
    // folder.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_P(ReportExportTest, XmlReadBackByTheRecordSetReader)
{
    insertTypedRows();
    const auto r = WriteExportFile(conn(), source(), ExportFileType::Xml, file(QStringLiteral("r.XML")), quiet_);
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    QString why;
    // The record-set reader returns an empty result on failure and fills `why` with the reason,
    // which the assertion prints.
    const auto rs = recordset::readRecordSetFile(file(QStringLiteral("r.XML")), &why);
    ASSERT_TRUE(rs) << qPrintable(why);
    QStringList names;
    for (const auto& f : rs->fields)
        names << f.name;
    EXPECT_EQ(names, kHeader);
    // Index 6 is InvNo and index 3 is LadingWeight. The XML keeps each column's type and RCtr's
    // auto-increment flag, which CSV and spreadsheet files lose.
    EXPECT_EQ(rs->fields[6].type, recordset::FieldType::BigInt);
    EXPECT_EQ(rs->fields[3].type, recordset::FieldType::Decimal);
    EXPECT_TRUE(rs->fields[0].autoIncrement);
    ASSERT_EQ(rs->rows.size(), 3u);
    const QVariantList& first = rs->rows[0];
    EXPECT_EQ(first[1].toString(), QStringLiteral("B-1001"));
    EXPECT_EQ(first[2].toString(), QStringLiteral("Smith, Inc"));   // the XML keeps values as they are
    EXPECT_EQ(first[3].toString(), QStringLiteral("1234.125"));
    EXPECT_EQ(first[6].toLongLong(), 9007199254740993LL);
    EXPECT_EQ(first[8].toDateTime(), QDateTime(QDate(2011, 3, 7), QTime(15, 30)));
    EXPECT_EQ(first[9].toString(), QStringLiteral("He said \"ship it\"\r\nthen left"));
    // Starting at 1 skips RCtr, which the database numbers even in the all-NULL row. Every other
    // field must read back as null rather than as zero or empty text.
    for (int i = 1; i < rs->fields.size(); ++i)
        EXPECT_TRUE(rs->rows[1][i].isNull()) << i;
}

TEST_P(ReportExportTest, ColumnsTheDescriptionLacksKeepTheReturnedName)
{
    // The column is added after the extract was created, so def_ does not describe it.
    ASSERT_TRUE(conn().exec(QStringLiteral("ALTER TABLE PrintQ5 ADD OldAlias VARCHAR(10)")));
    insertTypedRows();
    const auto cols = ExportColumns(conn(), source());
    ASSERT_TRUE(cols.ok) << qPrintable(cols.detail);
    ASSERT_EQ(cols.value.size(), kHeader.size() + 1);
    EXPECT_EQ(cols.value[1].name, QStringLiteral("LadingBOLNo"));
    // The server returns unquoted names in lower case; a name no description holds stays so.
    EXPECT_EQ(cols.value.last().name, backend() == db::Backend::PostgreSQL ? QStringLiteral("oldalias") : QStringLiteral("OldAlias"));
    // A null column pointer marks a returned column that has no entry in the description.
    EXPECT_EQ(cols.value.last().column, nullptr);
    // Without any description every name is as returned.
    const auto bare = ExportColumns(conn(), {def_.name, nullptr});
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(bare.value[1].name, backend() == db::Backend::PostgreSQL ? QStringLiteral("ladingbolno") : QStringLiteral("LadingBOLNo"));
}

TEST_P(ReportExportTest, QueryRunTableOfTheConnectionExportsLikeAQueueTable)
{
    // A query run's "#Work" table lives on the connection that made it.
    const db::TableDef work = extractTable(QStringLiteral("#Work20110307153000123"));
    createExtract(work);
    ASSERT_TRUE(conn().exec(db::Dialect::insertSql(work, {QStringLiteral("ConsName")}),
                            {QStringLiteral("Smith, Inc")}))
        << qPrintable(conn().lastError());
    const auto r = WriteExportFile(conn(), {work.name, &work}, ExportFileType::Csv, file(QStringLiteral("w.CSV")), quiet_);
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    QFile csv(file(QStringLiteral("w.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Only ConsName was set. The rest of the row follows the described NULL rules: empty text,
    // "0.00", "0" and "N".
    EXPECT_EQ(csv.readAll(), kHeader.join(u',').toUtf8() + "\r\n1,,Smith  Inc,0.00,0.00,0,0,N,,\r\n");
    // A name that is not one the system builds never reaches a statement.
    const auto bad = WriteExportFile(conn(), {QStringLiteral("PrintQ5; DROP TABLE Path"), &def_}, ExportFileType::Csv,
                                     file(QStringLiteral("x.CSV")), quiet_);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(folderEntries().contains(QStringLiteral("w.CSV")));
    EXPECT_FALSE(folderEntries().contains(QStringLiteral("x.CSV")));
}

// A table with no RCtr and no description. Without a description the CSV shows that this export is
// ordered by its first column.
TEST_P(ReportExportTest, TableWithoutRCtrOrDescriptionIsReadInItsFirstColumnsOrder)
{
    ASSERT_TRUE(conn().exec(QStringLiteral("CREATE TABLE PrintQ9 (code VARCHAR(10), amount INT)")));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO PrintQ9 (code, amount) VALUES (?, ?)"), {QStringLiteral("b,2"), 2}));
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO PrintQ9 (code, amount) VALUES (?, ?)"), {QStringLiteral("a"), QVariant()}));
    const auto r = WriteExportFile(conn(), {QStringLiteral("PrintQ9"), nullptr}, ExportFileType::Csv, file(QStringLiteral("o.CSV")), quiet_);
    ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
    QFile csv(file(QStringLiteral("o.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // "a" is listed before "b,2" because rows sort by the first column. Its NULL amount is empty
    // here, unlike the "0" a described int gets, and the comma in "b,2" becomes a space.
    EXPECT_EQ(csv.readAll(), QByteArray("code,amount\r\na,\r\nb 2,2\r\n"));
}

// Looks at the export's files (the target and any file named after it) at every step the
// export shows, and keeps the widest permissions they had.
struct ModeWatch : ExportProgress {
    // Holds the folder to scan and the target's file name, which look() also uses to spot files
    // named after it.
    ModeWatch(QString folder, QString name) : folder(std::move(folder)), name(std::move(name)) {}
    void showText(const QString&) override { look(); }
    void setMeter(int) override { look(); }
    // Called at every text and meter update, so it samples file modes while the export is in
    // progress, not only at the end.
    void look()
    {
        for (const QString& e : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            // Files are kept when they are the target itself, start with the target's name and a
            // dot, or start with a dot, the name and a dot. The last two patterns are the shapes a
            // file written beside the target can take.
            if (e != name && !e.startsWith(name + u'.') && !e.startsWith(u'.' + name + u'.'))
                continue;
            struct stat st {};
            // A failed stat is skipped, since a temporary file can vanish between listing and
            // stat. Permission bits from every sighting are ORed together.
            if (::stat(QFile::encodeName(QDir(folder).filePath(e)).constData(), &st) == 0)
                widest |= st.st_mode & 0777;
        }
    }
    QString folder;
    QString name;
    mode_t widest = 0;
};

// Exports land in shared folders: every type gets the permissions a new file gets under the
// user's umask, and a file written over keeps its own, also while it is being written (a
// private file never becomes readable by others part-way).
TEST_P(ReportExportTest, ExportedFilesTakeTheUmaskOrKeepTheOldFilesPermissions)
{
    insertTypedRows();
    struct Case {
        const char* what;
        mode_t umask;
        int existing;   // -1: no file there yet
        mode_t expected;
    };
    // For new files the mode is 0666 minus the umask, so 022 gives 0644 and 027 gives 0640. For
    // files written over, the old mode wins regardless of the umask, for example 0600 under umask
    // 002.
    const Case cases[] = {
        {"new, umask 022", 022, -1, 0644},
        {"new, umask 027", 027, -1, 0640},
        {"new, umask 002", 002, -1, 0664},
        {"over a 0664 file, umask 077", 077, 0664, 0664},
        {"over a 0600 file, umask 002", 002, 0600, 0600},
        {"over a 0604 file, umask 022", 022, 0604, 0604},
    };
    const ExportFileType types[] = {ExportFileType::Csv, ExportFileType::Txt, ExportFileType::Xml, ExportFileType::Xlsx};
    int n = 0;
    for (const Case& k : cases) {
        for (const ExportFileType type : types) {
            // The counter gives every case and type its own name, perm1 to perm24, so no run finds
            // an earlier run's file.
            const QString target = file(QStringLiteral("perm%1").arg(++n) + ExportExtension(type));
            SCOPED_TRACE(std::string(k.what) + " " + ExportExtension(type).toStdString());
            if (k.existing >= 0) {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old contents\r\n");
                old.close();
                // chmod does not apply the umask, so the old file gets exactly the mode the case
                // names.
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), static_cast<mode_t>(k.existing)), 0);
            }
            ModeWatch watch(out_.path(), QFileInfo(target).fileName());
            // The umask changes only around the export call and is restored before any assertion
            // can leave the test early with it altered.
            const mode_t before = ::umask(k.umask);
            const auto r = WriteExportFile(conn(), source(), type, target, watch, QStringLiteral("CarrierReport"));
            ::umask(before);
            ASSERT_TRUE(r.ok) << qPrintable(r.message) << qPrintable(r.detail);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
            // Both sides are printed in octal, so a mismatch shows up as readable permission
            // digits.
            EXPECT_EQ(QString::number(st.st_mode & 07777, 8), QString::number(k.expected, 8));
            // This keeps the group and other bits that were seen at some point but are absent from
            // the final mode. If expected is 0600 and the watch saw 0644, 044 remains and the
            // check fails.
            EXPECT_EQ(QString::number(watch.widest & 077 & ~k.expected, 8), QStringLiteral("0"))
                << "group or others had more than the final permissions while the file was written";
        }
    }
    // One file per case and type, 6 × 4 = 24, so anything beyond n is a leftover.
    EXPECT_EQ(folderEntries().size(), n) << "no temporary file is left";
}

TEST_P(ReportExportTest, StoppedCsvKeepsTheRowsWrittenSoFar)
{
    for (int i = 0; i < 10; ++i)
        insertRow({QStringLiteral("B-%1").arg(i), QVariant(), QVariant(), QVariant(), i, QVariant(), QVariant(), QVariant(), QVariant()});
    StopAfter progress(3);
    const auto r = WriteExportFile(conn(), source(), ExportFileType::Csv, file(QStringLiteral("s.CSV")), progress);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.value.stopped);
    EXPECT_EQ(r.value.rows, 3);
    QFile csv(file(QStringLiteral("s.CSV")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Four CR LF sequences are the header plus the three rows written before the stop. The partial
    // file is kept rather than removed.
    EXPECT_EQ(csv.readAll().count("\r\n"), 4);
    // The meter reports percent of ten rows. It starts at 0 and rises by 10 per row until the stop
    // after the third row.
    EXPECT_EQ(progress.meter, (QList<int>{0, 10, 20, 30}));
}

// ---- The command: dialog, rules, Path row -------------------------------------------------

class ExportCommandTest : public ReportExportTest {
protected:
    // A report whose dates the command stores as the Path row's report start and end after a
    // successful export.
    ReportRecord report(const char* link)
    {
        ReportRecord r;
        r.ReportLink = QString::fromUtf8(link);
        r.StartDate = QDateTime(QDate(2011, 3, 1), QTime(0, 0));
        r.EndDate = QDateTime(QDate(2011, 3, 31), QTime(0, 0));
        return r;
    }
    // Path rows store folders with a trailing slash, so the documents folder is compared in that
    // form.
    QString documents() { return QDir(DocumentsFolder()).absolutePath() + u'/'; }
    static QString filter(ExportFileType t) { return ExportFilterOf(t); }
};

TEST_P(ExportCommandTest, FirstExportOpensOnTheDefaultRowAndRemembersTheChoice)
{
    insertTypedRows();
    hvtest::ScriptedMessages msgs;
    // The scripted answer returns this file and type filter to the first file dialog. Any later
    // dialog without an answer is treated as cancelled.
    msgs.chooseFileAnswer(file(QStringLiteral("carriers.csv")), filter(ExportFileType::Csv));
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'|'));
    ASSERT_EQ(msgs.fileRequests.size(), 1u);
    const FileDialogRequest& first = msgs.fileRequests[0];
    EXPECT_EQ(first.caption, QStringLiteral("Export File for CarrierReport"));
    EXPECT_EQ(first.folder, documents());
    // With no remembered choice, the dialog offers the link name with ".xlsx" and selects the
    // spreadsheet type.
    EXPECT_EQ(first.fileName, QStringLiteral("CarrierReport.xlsx"));
    EXPECT_EQ(first.selectedFilter, filter(ExportFileType::Xlsx));
    EXPECT_FALSE(first.confirmOverwrite);
    EXPECT_EQ(first.filter, QStringLiteral("Halvern Defined Text Files (*.TXT);;Comma Separated Values (*.CSV);;"
                                           "XML Data Files (*.XML);;Excel Data (*.XLSX)"));
    // The extension is upper-cased when the file is written, so carriers.csv is saved as
    // carriers.CSV.
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("carriers.CSV"))));

    const auto row = pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, QDir(out_.path()).absolutePath() + u'/');   // as chosen, not upper-cased
    EXPECT_EQ(row->fileName, QStringLiteral("carriers.CSV"));
    EXPECT_TRUE(row->runDate.isValid());
    EXPECT_EQ(row->rptStartDate, QDateTime(QDate(2011, 3, 1), QTime(0, 0)));
    EXPECT_EQ(row->rptEndDate, QDateTime(QDate(2011, 3, 31), QTime(0, 0)));

    // The next export opens where this one went, with its type.
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    ASSERT_EQ(msgs.fileRequests.size(), 2u);
    EXPECT_EQ(msgs.fileRequests[1].folder, row->path);
    EXPECT_EQ(msgs.fileRequests[1].fileName, QStringLiteral("carriers.CSV"));
    EXPECT_EQ(msgs.fileRequests[1].selectedFilter, filter(ExportFileType::Csv));
}

TEST_P(ExportCommandTest, TypedExtensionGivesWayToTheChosenType)
{
    insertTypedRows();
    hvtest::ScriptedMessages msgs;
    // report.csv typed while the type box shows the spreadsheet (left as opened).
    msgs.chooseFileAnswer(file(QStringLiteral("report.csv")));
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("report.XLSX")});
    EXPECT_EQ(readBack("xlsx", file(QStringLiteral("report.XLSX")))[u"rows"].toInt(), 4);
    EXPECT_EQ(pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"))->fileName, QStringLiteral("report.XLSX"));
}

TEST_P(ExportCommandTest, RefusedNamesOpenTheDialogAgain)
{
    insertTypedRows();
    hvtest::ScriptedMessages msgs;
    msgs.chooseFileAnswer(file(QStringLiteral("x.txt")), filter(ExportFileType::Txt));
    // CarrierReport has no predefined text file, so x.txt is refused first. Then ".pdf" is refused
    // as an extension. The third dialog has no answer and counts as Cancel.
    msgs.chooseFileAnswer(file(QStringLiteral("x.pdf")), QStringLiteral("All files (*)"));
    // then Cancel
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    EXPECT_EQ(msgs.texts(), (QStringList{"A Halvern text file has not been predefined for this report. Please try again.",
                                         "Invalid file extension \".pdf\". Please try again."}));
    ASSERT_EQ(msgs.fileRequests.size(), 3u);
    // A refused name goes back into the next dialog with its extension upper-cased.
    EXPECT_EQ(msgs.fileRequests[1].fileName, QStringLiteral("x.TXT"));   // the name put back into the dialog
    EXPECT_TRUE(folderEntries().isEmpty());
    // Nothing remembered: the row is still the first-use default.
    EXPECT_EQ(pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"))->fileName, QStringLiteral("CarrierReport.xlsx"));

    // The three links with a text export write one (an empty file) and remember it.
    msgs.clear();
    // DealExport is one of the links that accept a text export. It writes an empty deal.TXT and
    // stores that name in its Path row.
    msgs.chooseFileAnswer(file(QStringLiteral("deal.txt")), filter(ExportFileType::Txt));
    ExportReportData(conn(), QStringLiteral("CLERK"), report("DealExport"), source(), quiet_);
    EXPECT_TRUE(msgs.texts().isEmpty());
    EXPECT_EQ(QFileInfo(file(QStringLiteral("deal.TXT"))).size(), 0);
    EXPECT_EQ(pathRow(QStringLiteral("CLERK"), QStringLiteral("DealExport"))->fileName, QStringLiteral("deal.TXT"));
}

TEST_P(ExportCommandTest, MissingTableIsReportedBeforeAnyFileIsChosen)
{
    hvtest::ScriptedMessages msgs;
    msgs.chooseFileAnswer(file(QStringLiteral("r.csv")), filter(ExportFileType::Csv));
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), {QStringLiteral("PrintQ404"), nullptr}, quiet_);
    ASSERT_EQ(msgs.texts().size(), 1);
    // The table is read before any dialog, so a missing table produces this message and never a
    // file request.
    EXPECT_TRUE(msgs.texts()[0].startsWith(QStringLiteral("Cannot read the table \"PrintQ404\".\n"))) << qPrintable(msgs.texts()[0]);
    EXPECT_TRUE(msgs.fileRequests.empty());
    // Unlike a cancelled dialog, this failure creates no Path row at all.
    EXPECT_FALSE(pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport")).has_value());
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_P(ExportCommandTest, CancelRemembersNothingBeyondTheFirstUseRow)
{
    hvtest::ScriptedMessages msgs;
    // No answer is scripted, so the dialog is cancelled. What remains is the first-use row: the
    // documents folder, the link name with ".xlsx", and no run or report dates.
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    const auto row = pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->path, documents());
    EXPECT_EQ(row->fileName, QStringLiteral("CarrierReport.xlsx"));
    EXPECT_FALSE(row->runDate.isValid());
    EXPECT_FALSE(row->rptStartDate.isValid());
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_P(ExportCommandTest, WithSecurityOffTheRowsBelongToSys)
{
    insertTypedRows();
    hvtest::ScriptedMessages msgs;
    msgs.chooseFileAnswer(file(QStringLiteral("r.xml")), filter(ExportFileType::Xml));
    const QString before = QDir::currentPath();
    // "$SYS" is passed as the user. The row is stored under "$SYS", and the check on "$NOUSERID"
    // shows no row appears under that other name.
    ExportReportData(conn(), QStringLiteral("$SYS"), report("CarrierReport"), source(), quiet_);
    EXPECT_EQ(QDir::currentPath(), before);   // the current folder never changes
    EXPECT_TRUE(pathRow(QStringLiteral("$SYS"), QStringLiteral("CarrierReport")).has_value());
    EXPECT_FALSE(pathRow(QStringLiteral("$NOUSERID"), QStringLiteral("CarrierReport")).has_value());
    EXPECT_EQ(pathRow(QStringLiteral("$SYS"), QStringLiteral("CarrierReport"))->fileName, QStringLiteral("r.XML"));
}

TEST_P(ExportCommandTest, StoredWindowsFolderAndOldSpreadsheetName)
{
    // The stored folder is a drive-letter path, and the name has the older ".XLS" extension.
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("CarrierReport"), QStringLiteral("C:\\EXPORTS\\"),
                            QStringLiteral("CARRIERREPORT.XLS")));
    hvtest::ScriptedMessages msgs;
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    ASSERT_EQ(msgs.fileRequests.size(), 1u);
    // The stored drive-letter folder is not used and the documents folder opens instead. The
    // stored name is kept, and ".XLS" selects the spreadsheet type.
    EXPECT_EQ(msgs.fileRequests[0].folder, DocumentsFolder());
    EXPECT_EQ(msgs.fileRequests[0].fileName, QStringLiteral("CARRIERREPORT.XLS"));
    EXPECT_EQ(msgs.fileRequests[0].selectedFilter, filter(ExportFileType::Xlsx));
}

TEST_P(ExportCommandTest, TooLongANameIsWrittenButNotRemembered)
{
    insertTypedRows();
    hvtest::ScriptedMessages msgs;
    // A 60-character base name. The file is still written, but the Path row refuses to store it.
    const QString longName = QString(60, u'n') + QStringLiteral(".csv");
    msgs.chooseFileAnswer(file(longName), filter(ExportFileType::Csv));
    ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
    EXPECT_TRUE(QFile::exists(file(QString(60, u'n') + QStringLiteral(".CSV"))));
    ASSERT_EQ(msgs.texts().size(), 1);
    EXPECT_TRUE(msgs.texts()[0].contains(QStringLiteral("is too long to be remembered"))) << qPrintable(msgs.texts()[0]);
    // After the "too long" message, the row keeps its first-use default name.
    EXPECT_EQ(pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"))->fileName, QStringLiteral("CarrierReport.xlsx"));
}

// Files may not grow past `bytes` while it lives: every write beyond fails as on a full disk.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. Only the soft limit changes, and old_ keeps the previous limits for the destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    // The previous limits are restored when the object leaves scope, so later file writes in the
    // test are not cut short.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
private:
    rlimit old_{};
};

TEST_P(ExportCommandTest, AWriteFailureKeepsTheOldFileAndThePathRow)
{
    // 400 rows with 40-character notes make both the CSV and the spreadsheet larger than the
    // 8192-byte limit used below.
    for (int i = 0; i < 400; ++i)
        insertRow({QStringLiteral("B-%1").arg(i), QStringLiteral("Consignee %1").arg(i), QStringLiteral("1.5"), 2.25, i,
                   QVariant(qint64(i)), true, QDateTime(QDate(2011, 3, 7), QTime(0, 0)), QString(40, u'x')});
    const QDateTime earlier(QDate(2010, 1, 2), QTime(3, 4, 5));
    // A remembered row with its own run date. It must survive the failed export untouched.
    ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("CLERK"), QStringLiteral("CarrierReport"), QStringLiteral("/old/"),
                            QStringLiteral("old.CSV"), earlier));
    for (const auto type : {ExportFileType::Csv, ExportFileType::Xlsx}) {
        const QString target = file(QStringLiteral("report") + ExportExtension(type));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old contents\r\n");
        }
        hvtest::ScriptedMessages msgs;
        msgs.chooseFileAnswer(target, filter(type));
        {
            // The limit covers only the export. The reads below and the next loop's old-file write
            // can grow freely.
            FileSizeLimit limit(8192);
            ExportReportData(conn(), QStringLiteral("CLERK"), report("CarrierReport"), source(), quiet_);
        }
        ASSERT_EQ(msgs.texts().size(), 1) << ExportExtension(type).toStdString();
        // The message quotes the target path followed by a period inside the quotes.
        EXPECT_EQ(msgs.texts()[0], QStringLiteral("Cannot create file \"%1.\" Make sure path is not write protected.").arg(target));
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // The old contents are intact, so the failed export never wrote into the target itself.
        EXPECT_EQ(old.readAll(), QByteArray("old contents\r\n"));
        EXPECT_EQ(folderEntries(), QStringList{QFileInfo(target).fileName()}) << "no temporary file is left";
        // The target is removed so the next type's folder check sees only its own file.
        QFile::remove(target);
        const auto row = pathRow(QStringLiteral("CLERK"), QStringLiteral("CarrierReport"));
        // The failure leaves the row exactly as stored before: folder, name and run date
        // unchanged, and still no report start date.
        EXPECT_EQ(row->path, QStringLiteral("/old/"));
        EXPECT_EQ(row->fileName, QStringLiteral("old.CSV"));
        EXPECT_EQ(row->runDate, earlier);
        EXPECT_FALSE(row->rptStartDate.isValid());
    }
}

// Registers each fixture's tests once per backend. The PostgreSQL checks above depend on backend()
// telling the runs apart.
HV_BOTH_BACKENDS(ReportExportTest);
HV_BOTH_BACKENDS(ExportCommandTest);

} // namespace
