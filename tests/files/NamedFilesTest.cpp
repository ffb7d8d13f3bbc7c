// Every reader and writer of a file that a user, a setting or a folder names, over every kind of
// thing a name may stand for: a FIFO, a device, a folder, nothing, a plain file and a link to a
// plain file. What is no plain file is refused, naming the file, unopened and without waiting (a
// reader or a writer that opens it is let go by the FIFO unblocker, so that it fails rather than
// hangs, and every row has a deadline); a table whose file is refused keeps its rows, and a name
// an output refuses keeps what stood there. What a user's own files are (a plain file, a link to
// one, a new output file) is read and written as it always was.
#include "Archive.h"
#include "Barcode.h"
#include "BolPrint.h"
#include "CreateTables.h"
#include "DbTest.h"
#include "FileBytes.h"
#include "FreightExport.h"
#include "HelpWindow.h"
#include "IniFile.h"
#include "RecordSet.h"
#include "Render.h"
#include "Report.h"
#include "ReportExport.h"
#include "SetupCore.h"
#include "TableDefs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace hv;

namespace {

// What a reader or a writer answered: whether it did its work, and what the user was told (the
// message of its failure, or what a window shows).
struct Outcome {
    bool ok = false;
    QString told;
};

// What a writer does with a link to a plain file at its name.
enum class AtALink {
    WritesThrough,   // the link stays and the file it leads to is written
    Replaces,        // the link is replaced by the new file; the file it led to stays as it was
};

struct Member {
    const char* name;
    QString file;                                   // the name in the row's folder
    std::function<Outcome(const QString& path)> run;
    // Readers: what a plain file at the name holds, and what the reader answers (or, with
    // `state`, what its table holds) once it was read; empty: not looked at.
    QByteArray content;
    QString loaded;
    std::function<QString()> state;
    // Writers: what they do with a link.
    std::optional<AtALink> writer;
    // Tells the user nothing when it refuses (the file is passed over as a missing one is).
    bool quiet = false;
};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class NamedFilesTest : public hvtest::DbTest {
protected:
    hvtest::ScriptedMessages messages;
    reports::ExportProgress quiet;

    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        QString name;
        ASSERT_TRUE(CreateLookCarTypeTable(name, false, false, conn()));
    }
    void putTypes(const QStringList& types)
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM LookCarType")));
        for (const QString& t : types)
            ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO LookCarType (LUCarType) VALUES (?)"), {t}));
    }
    QString types()
    {
        return hvtest::tableSnapshot(conn(), {"SELECT LUCarType FROM LookCarType ORDER BY LUCarType"});
    }
    QString told() const { return messages.shown.empty() ? QString() : messages.shown.back().text; }
};

TEST_P(NamedFilesTest, EveryReaderAndWriterTakesPlainFilesOnlyAndNeverWaits)
{
    QTemporaryDir work;
    // What plain files of each reader hold: made by the program's own writers.
    recordset::RecordSet typesFile;
    {
        recordset::Field f;
        f.name = QStringLiteral("LUCarType");
        f.type = recordset::FieldType::Text;
        f.size = 5;
        typesFile.fields = {f};
        typesFile.rows = {{QStringLiteral("BOX")}, {QStringLiteral("PLT")}};
    }
    const QString xml = QDir(work.path()).filePath(QStringLiteral("types.xml"));
    ASSERT_TRUE(recordset::writeRecordSetFile(typesFile, xml));
    const QString zip = QDir(work.path()).filePath(QStringLiteral("backup.zip"));
    {
        archive::ZipWriter w;
        ASSERT_TRUE(w.open(zip, QStringLiteral("secret")).ok);
        ASSERT_TRUE(w.addFile(QStringLiteral("types.xml"), xml).ok);
        ASSERT_TRUE(w.close().ok);
    }
    putTypes({QStringLiteral("OLD1"), QStringLiteral("OLD2"), QStringLiteral("OLD3")});
    const QString oldTypes = types();
    putTypes({QStringLiteral("BOX"), QStringLiteral("PLT")});
    const QString newTypes = types();

    report::Report engine;
    ASSERT_EQ(engine.loadXml("<report><title height='40'><text x='0' y='0' w='300' h='20'>Named files</text></title></report>"),
              QString());
    report::Document doc;
    ASSERT_EQ(engine.prepare(doc), QString());
    const auto image = barcode::render(barcode::shipmentBarcode(QStringLiteral("06141410000000012")));
    ASSERT_TRUE(image);
    const reports::ExportSource source{QStringLiteral("LookCarType"), &schema::requireTable(u"LookCarType")};
    const auto exported = [&](reports::ExportFileType type) {
        return [&, type](const QString& path) {
            const auto r = reports::WriteExportFile(conn(), source, type, path, quiet);
            return Outcome{r.ok, r.message};
        };
    };
    help::HelpWindow helpWindow;

    const std::vector<Member> members = {
        // ---- readers
        {"the whole-file reader", QStringLiteral("orders.csv"),
         [](const QString& path) {
             const auto r = ReadFileBytes(path, 1 << 20);
             return Outcome{r.ok, r.ok ? QString::fromLatin1(r.value) : r.message};
         },
         "A,B\r\n", QStringLiteral("A,B\r\n")},
        {"a table load of the table load program", QStringLiteral("LookCarType.xml"),
         [&](const QString& path) {
             messages.clear();
             return Outcome{setup::LoadTable(QStringLiteral("LookCarType"), QFileInfo(path).absolutePath(), conn(), setup::FileCheck::AtRead), told()};
         },
         bytesOf(xml), newTypes, [&] { return types(); }},
        {"a table load of the initialization", QStringLiteral("LookCarType.xml"),
         [&](const QString& path) {
             messages.clear();
             return Outcome{setup::LoadTable(QStringLiteral("LookCarType"), QFileInfo(path).absolutePath(), conn(), setup::FileCheck::BeforeStart),
                            told()};
         },
         bytesOf(xml), newTypes, [&] { return types(); }},
        {"the settings file", QStringLiteral("HalvernConnect.ini"),
         [](const QString& path) {
             IniFile ini;
             const bool ok = ini.load(path);
             return Outcome{ok, ini.value(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QString())};
         },
         "[Connect]\r\nDatabaseName=lading\r\n", QStringLiteral("lading"), {}, {}, true},
        {"a backup archive to restore", QStringLiteral("lading.zip"),
         [](const QString& path) {
             archive::ZipReader r;
             const Result opened = r.open(path, QStringLiteral("secret"));
             return Outcome{opened.ok, opened.ok ? r.entryNames().join(u',') : opened.message};
         },
         bytesOf(zip), QStringLiteral("types.xml")},
        {"a help page", QStringLiteral("310.html"),
         [&](const QString& path) {
             helpWindow.browser()->clear();
             helpWindow.showFile(path);
             const QString shown = helpWindow.browser()->toPlainText();
             return Outcome{shown.contains(QStringLiteral("Order files")), shown};
         },
         "<html><head><title>Orders</title></head><body><p>Order files</p></body></html>", QString()},
        {"the blank bar-code picture", QString::fromLatin1(mainprog::kBlankBarcodeFile),
         [](const QString& path) {
             const QByteArray bytes = mainprog::ReadBlankBarcode(QFileInfo(path).absolutePath());
             return Outcome{!bytes.isEmpty(), QString()};
         },
         "BM blank", QString(), {}, {}, true},
        // ---- writers
        {"the PDF export of a report", QStringLiteral("report.pdf"),
         [&](const QString& path) {
             const QString err = report::writePdf(doc, path);
             return Outcome{err.isEmpty(), err};
         },
         {}, {}, {}, AtALink::WritesThrough},
        {"printing into a file", QStringLiteral("printed.pdf"),
         [&](const QString& path) {
             report::PrintOptions p;
             p.outputFile = path;
             const QString err = report::printDocument(doc, p);
             return Outcome{err.isEmpty(), err};
         },
         {}, {}, {}, AtALink::WritesThrough},
        {"a report export as comma-separated values", QStringLiteral("report.CSV"), exported(reports::ExportFileType::Csv), {}, {}, {},
         AtALink::WritesThrough},
        {"a report export as text", QStringLiteral("report.TXT"), exported(reports::ExportFileType::Txt), {}, {}, {}, AtALink::WritesThrough},
        {"a report export as XML", QStringLiteral("report.XML"), exported(reports::ExportFileType::Xml), {}, {}, {}, AtALink::WritesThrough},
        {"a report export as a spreadsheet", QStringLiteral("report.XLSX"), exported(reports::ExportFileType::Xlsx), {}, {}, {},
         AtALink::Replaces},
        {"the freight export", QStringLiteral("accrual.csv"),
         [&](const QString& path) {
             const auto r = import::ExportFreight(conn(), db::Rows(), QFileInfo(path).absolutePath(), QFileInfo(path).fileName(),
                                                  QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
             return Outcome{r.ok, r.message};
         },
         {}, {}, {}, AtALink::Replaces},
        {"the bar-code file", QStringLiteral("06141410000000012.bmp"),
         [&](const QString& path) {
             QString why;
             const bool ok = barcode::saveBmp(*image, path, &why);
             return Outcome{ok, why};
         },
         {}, {}, {}, AtALink::WritesThrough},
        {"the settings file saved", QStringLiteral("HalvernConnect.ini"),
         [](const QString& path) {
             IniFile ini;
             ini.setValue(QStringLiteral("Connect"), QStringLiteral("DatabaseName"), QStringLiteral("lading"));
             return Outcome{ini.save(path), QString()};
         },
         {}, {}, {}, AtALink::WritesThrough, true},
        {"the backup archive", QStringLiteral("lading.zip"),
         [&](const QString& path) {
             archive::ZipWriter w;
             Result r = w.open(path, QStringLiteral("secret"));
             if (r.ok)
                 r = w.addFile(QStringLiteral("types.xml"), xml);
             if (r.ok)
                 r = w.close();
             return Outcome{r.ok, r.message};
         },
         {}, {}, {}, AtALink::Replaces},
    };

    for (const Member& m : members) {
        for (const hvtest::FileKind kind : hvtest::kEveryFileKind) {
            const std::string row = std::string(m.name) + ", at a name that stands for " + hvtest::kindName(kind);
            SCOPED_TRACE(row);
            const hvtest::Deadline deadline(row, 20000);
            putTypes({QStringLiteral("OLD1"), QStringLiteral("OLD2"), QStringLiteral("OLD3")});
            QTemporaryDir folder;
            const QString path = folder.filePath(m.file);
            const QByteArray plain = m.writer ? QByteArray("plain file\n") : m.content;
            ASSERT_TRUE(hvtest::makeFileOfKind(path, kind, plain));
            const QString there = hvtest::describeFile(path);
            const QStringList entries = entriesOf(folder.path());
            const hvtest::FifoUnblocker unblocker(folder.path());
            QElapsedTimer clock;
            clock.start();
            const Outcome out = m.run(path);
            EXPECT_LT(clock.elapsed(), 5000);
            const QString refusal = QStringLiteral("Cannot open file \"%1\": it is not a file.").arg(path);
            const bool refused = kind == hvtest::FileKind::Fifo || kind == hvtest::FileKind::Device || kind == hvtest::FileKind::Folder;
            if (refused) {
                // Refused, named, and what stood at the name left as it was.
                EXPECT_FALSE(out.ok) << qPrintable(out.told);
                if (!m.quiet)
                    EXPECT_TRUE(out.told.contains(refusal)) << qPrintable(out.told);
                EXPECT_EQ(hvtest::describeFile(path), there);
                EXPECT_EQ(entriesOf(folder.path()), entries);
                EXPECT_EQ(types(), oldTypes);
                continue;
            }
            EXPECT_FALSE(out.told.contains(QStringLiteral("it is not a file"))) << qPrintable(out.told);
            if (!m.writer) {
                // A reader: nothing at the name is no file to read; a plain file, also through a
                // link, is read as it always was.
                EXPECT_EQ(out.ok, kind != hvtest::FileKind::Missing) << qPrintable(out.told);
                EXPECT_EQ(hvtest::describeFile(path), there);
                if (out.ok && !m.loaded.isEmpty())
                    EXPECT_EQ(m.state ? m.state() : out.told, m.loaded);
                if (!out.ok)
                    EXPECT_EQ(types(), oldTypes);
                continue;
            }
            // A writer: a new file is made, a plain file written anew, and a link written through
            // or replaced as that writer always did; nothing else is left in the folder.
            EXPECT_TRUE(out.ok) << qPrintable(out.told);
            const QString oldFile = QStringLiteral("file: plain file\n");
            QStringList expected = entries;
            if (kind == hvtest::FileKind::Missing) {
                expected << m.file;
                expected.sort();
            }
            EXPECT_EQ(entriesOf(folder.path()), expected);
            if (kind != hvtest::FileKind::LinkToPlain) {
                EXPECT_TRUE(hvtest::describeFile(path).startsWith(QStringLiteral("file: "))) << qPrintable(hvtest::describeFile(path));
                EXPECT_NE(hvtest::describeFile(path), oldFile);
            } else if (*m.writer == AtALink::WritesThrough) {
                EXPECT_EQ(hvtest::describeFile(path), there);
                EXPECT_NE(hvtest::describeFile(hvtest::linkTarget(path)), oldFile);
            } else {
                EXPECT_TRUE(hvtest::describeFile(path).startsWith(QStringLiteral("file: "))) << qPrintable(hvtest::describeFile(path));
                EXPECT_EQ(hvtest::describeFile(hvtest::linkTarget(path)), oldFile);
            }
        }
    }
}

HV_BOTH_BACKENDS(NamedFilesTest);

} // namespace
