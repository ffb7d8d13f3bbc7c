// A backup of every table restored "Full" gives the same rows, on one backend and across them;
// other zip tools open the archive; BKUPDEST, BKUPWORK and the last-backup date.
#include "BackupFixtures.h"
#include "CreateTables.h"
#include "DbTest.h"
#include "SchemaSupport.h"
#include "TestSupport.h"
#include "TextRoutines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace hv;
using namespace hv::backup;
using hv::db::Backend;

namespace {

// A print-queue table as the query run makes it: a table that no description of ours holds.
db::TableDef printQueueTable()
{
    using db::ColumnType;
    // Its columns cover one of each of many column kinds (money, decimal, image, bit, float, long
    // text) so that each kind's values travel through the XML entries and back. RCtr is the key,
    // and its entry sets more fields than the others.
    db::TableDef def;
    def.name = QStringLiteral("PrintQ7");
    def.columns = {{"RCtr", ColumnType::Int, 0, 0, false, std::nullopt, true},
                   {"Name", ColumnType::VarChar, 40},
                   {"Notes", ColumnType::NText},
                   {"Amount", ColumnType::Money},
                   {"Rate", ColumnType::Decimal, 9, 3},
                   {"At", ColumnType::DateTime},
                   {"Big", ColumnType::BigInt},
                   {"Pic", ColumnType::Image},
                   {"Flag", ColumnType::Bit},
                   {"F", ColumnType::Float}};
    def.key = {"RCtr"};
    return def;
}

// Each test starts with every described table created and filled, BackupControl only seeded, and
// PrintQ7 made by CreateTable from a definition that schema::allTables() does not hold. The backup
// must therefore pick it up from the database itself.
class BackupRoundTrip : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        // The restore targets below call createAllTables without the extra argument and are said
        // to lack BOL. The 26 rows the tests count here include BOL.
        hvtest::createAllTables(conn(), true);
        hvtest::seedBackupControl(conn());
        // BackupControl is skipped so fillTable adds nothing to the control rows that
        // seedBackupControl wrote and the backup list is read from.
        for (const db::TableDef* def : schema::allTables())
            if (def->name != QLatin1String("BackupControl"))
                hvtest::fillTable(conn(), *def, def->name);
        // The same name is used for the create, the fill and every later query, so it must match
        // printQueueTable().name.
        QString name = QStringLiteral("PrintQ7");
        ASSERT_TRUE(CreateTable(printQueueTable(), name, false, false, conn())) << qPrintable(conn().lastError());
        hvtest::fillTable(conn(), printQueueTable(), name);
    }

    // Keys are upper-cased, and every lookup upper-cases too. A table is then found whether its
    // name comes back as written or folded by the server.
    QMap<QString, QStringList> dumpAll(db::Connection& c, const QStringList& tables)
    {
        QMap<QString, QStringList> all;
        for (const QString& t : tables)
            all[t.toUpper()] = hvtest::typedDump(c, t);
        return all;
    }

    // The archive is written here, and the folder is removed with the fixture after each test.
    QTemporaryDir work;
};

// The backup runs once on this test's backend, and its archive is restored into fresh SQLite and
// PostgreSQL databases. The same source rows must come back in both, whichever backend made the
// archive.
TEST_P(BackupRoundTrip, EveryTableAndTypeComesBackFullOnBothBackends)
{
    const ControlList list = hvtest::markedBackupList(conn());
    QStringList tables;
    for (const auto& r : list)
        tables << r.Bkup_File;
    // The failure message lists the names so a missing or extra table is seen at once.
    ASSERT_EQ(tables.size(), 26) << qPrintable(tables.join(u' '));   // 24 tables, BOL and PrintQ7
    const auto before = dumpAll(conn(), tables);
    ASSERT_EQ(before.value("PRINTQ7").size(), 4);

    // The meter starts at -1 so the first report always counts. The flag records any report that
    // is lower than the one before it, and the last report must be 100.
    int lastMeter = -1;
    bool meterWentBack = false;
    const auto backup = RunBackup(conn(), list, work.path(), {.exportMeter = [&](int p) {
                                      meterWentBack |= p < lastMeter;
                                      lastMeter = p;
                                  }});
    ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
    EXPECT_FALSE(meterWentBack);
    EXPECT_EQ(lastMeter, 100);
    EXPECT_EQ(backup.value.archivePath, work.filePath("lading.zip"));
    // The completion text carries the archive's size on disk, read back from the written file.
    EXPECT_EQ(backup.value.completeText, QStringLiteral("Backup Complete. %1 bytes.").arg(QFileInfo(backup.value.archivePath).size()));
    // Only the archive is left in the work folder.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"lading.zip"});
    // The last backup's date and the archive's path are kept.
    EXPECT_EQ(UnscrambleText(conn().scalar("SELECT Ctrl_Junk01 FROM Control WHERE Ctrl_Key = ?", {100}).toString()),
              QDate::currentDate().toString("MM/dd/yyyy"));
    EXPECT_EQ(SystemSettingOr(conn(), kBackupDestKey, {}), backup.value.archivePath);

    // SCOPED_TRACE names the target backend in any failure inside the loop, since each target runs
    // the same checks.
    for (const Backend target : {Backend::SQLite, Backend::PostgreSQL}) {
        SCOPED_TRACE(db::backendName(target).toStdString());
        hvtest::TestDatabase other(target);
        auto c = other.connect();
        hvtest::createAllTables(*c);   // no BOL, no PrintQ7: both are created by the restore
        hvtest::seedBackupControl(*c);
        const ControlList targetList = hvtest::markedBackupList(*c);
        QTemporaryDir restoreDir;
        // It starts true, so the EXPECT_FALSE below passes only if UnzipArchive writes false into
        // it.
        bool wrong = true;
        const auto unzipped = UnzipArchive(backup.value.archivePath, restoreDir.path(), targetList, ReadBackupControl(*c).value, &wrong);
        ASSERT_TRUE(unzipped.ok) << qPrintable(unzipped.message + " " + unzipped.detail);
        EXPECT_FALSE(wrong);
        EXPECT_EQ(unzipped.value.prefix, backup.value.prefix);
        // Every backed-up table is listed for restore. Each row is checked as marked, with
        // original "F" and a key count that is not negative.
        ASSERT_EQ(unzipped.value.restoreList.size(), 26u);
        for (const auto& r : unzipped.value.restoreList) {
            EXPECT_GE(r.Bkup_Keys, 0) << qPrintable(r.Bkup_File);
            EXPECT_EQ(r.Bkup_Orig, "F");
            EXPECT_TRUE(r.Bkup_Check);
        }
        // It captures each message box the restore shows. The full-replace warning is the only one
        // allowed.
        hvtest::ScriptedMessages msgs;
        int overall = -1;
        ASSERT_TRUE(RunRestore(*c, unzipped.value.restoreList, RestoreType::Full, unzipped.value, {.overallMeter = [&](int p) { overall = p; }}))
            << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(overall, 100);
        EXPECT_EQ(msgs.texts(), QStringList{"WARNING! You are about to completely replace all of the files that are marked. ARE YOU SURE?"});
        // The target's typed dumps of all 26 tables must equal the source's, including BOL and
        // PrintQ7, which the restore itself created.
        const auto after = dumpAll(*c, tables);
        for (const QString& t : tables)
            EXPECT_EQ(after.value(t.toUpper()), before.value(t.toUpper())) << qPrintable(t);
        // The identity numbering goes on above the restored numbers.
        ASSERT_TRUE(c->exec("INSERT INTO PrintQ7 (Name) VALUES (?)", {QStringLiteral("next")}));
        // The new row takes the next number after the restored RCtr values rather than restarting
        // at 1.
        EXPECT_EQ(c->scalar("SELECT RCtr FROM PrintQ7 WHERE Name = ?", {QStringLiteral("next")}).toInt(), 41);
        // The table made from its file has its key.
        EXPECT_FALSE(c->exec("INSERT INTO PrintQ7 (RCtr, Name) VALUES (?, ?)", {10, QStringLiteral("twice")}));
        // It is copied because unzipped is const and RemoveUnzipFolder is given a modifiable
        // Unzipped.
        Unzipped done = unzipped.value;
        RemoveUnzipFolder(done);
        EXPECT_TRUE(QDir(restoreDir.path()).isEmpty());
    }
}

// Only three tables are marked. PrintQ7 is matched without case because PostgreSQL returns the
// name folded.
TEST_P(BackupRoundTrip, OtherZipToolsOpenTheArchiveAndItsEntriesHoldEveryRow)
{
    ControlList list = hvtest::markedBackupList(conn());
    for (auto& r : list)
        r.Bkup_Check = r.Bkup_File == QLatin1String("Lading") || r.Bkup_File == QLatin1String("Path")
            || r.Bkup_File.compare(QLatin1String("PrintQ7"), Qt::CaseInsensitive) == 0;
    const int paths = conn().scalar("SELECT count(*) FROM Path").toInt();
    const auto backup = RunBackup(conn(), list, work.path());
    ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
    // The Python script asserts that each entry is encrypted (flag bit 0) and deflated, opens it
    // with the password, and counts the row elements of the rowset XML. It prints one "name count"
    // line per entry.
    const QString script = QStringLiteral(
        "import sys, zipfile, xml.etree.ElementTree as ET\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    assert i.flag_bits & 1 and i.compress_type == zipfile.ZIP_DEFLATED\n"
        "    root = ET.fromstring(z.read(i, pwd=sys.argv[2].encode()))\n"
        "    rows = root.findall('{urn:schemas-microsoft-com:rowset}data/{#RowsetSchema}row')\n"
        "    print(i.filename, len(rows))\n");
    QProcess py;
    py.start("python3", {"-c", script, backup.value.archivePath, QString::fromLatin1(kArchivePassword)});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Sorting without case makes the comparison independent of the entries' order in the archive
    // and of PostgreSQL's lower-case name.
    lines.sort(Qt::CaseInsensitive);
    const QString p = backup.value.prefix;
    // PostgreSQL folds unquoted identifiers to lower case, so the entry carries the folded table
    // name.
    const QString printq = backend() == Backend::SQLite ? "PrintQ7" : "printq7";   // the server folds names
    EXPECT_EQ(lines, (QStringList{p + "Lading.xml 4", p + "Path.xml " + QString::number(paths), p + printq + ".xml 4"}));
    // No folder parts, one prefix: "Bkup" + 17 digits + "_".
    EXPECT_TRUE(QRegularExpression("^Bkup[0-9]{17}_$").match(p).hasMatch()) << qPrintable(p);

    QTemporaryDir out;
    QProcess unzip;
    // The unzip tool, given the password, must extract exactly the three entries as plain files.
    unzip.start("unzip", {"-P", QString::fromLatin1(kArchivePassword), "-d", out.path(), backup.value.archivePath});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
}

// Path is emptied so LoadStartup must write its two $SYS folder rows itself. Both folders default
// to the default folder, which ends in '/'.
TEST_P(BackupRoundTrip, StartUpCreatesTheFolderSettingsAndListsTheTables)
{
    ASSERT_TRUE(conn().exec("DELETE FROM Path"));
    const auto s = LoadStartup(conn());
    ASSERT_TRUE(s.ok) << qPrintable(s.message + s.detail);
    EXPECT_TRUE(s.value.defaultFolder.endsWith(u'/'));
    EXPECT_EQ(s.value.backupDest.path, s.value.defaultFolder);
    EXPECT_EQ(s.value.backupWork.path, s.value.defaultFolder);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM Path WHERE Path_UserID = ?", {QStringLiteral("$SYS")}).toInt(), 2);
    EXPECT_EQ(s.value.backupList.size(), 26u);
    EXPECT_EQ(s.value.backupControl.size(), 26u);
    // The saved work folder is read back under kBackupWorkKey exactly as given, trailing '/'
    // included.
    SaveWorkFolder(conn(), work.path() + "/");
    EXPECT_EQ(SystemSettingOr(conn(), kBackupWorkKey, {}), work.path() + "/");
}

// Beside another program's write transaction (SQLite: its write lock; the server: the Path table
// held) the start waits for nothing: the folders' defaults serve the run and are written by a
// later start.
TEST_P(BackupRoundTrip, StartUpBesideAnotherProgramsWriteUsesTheDefaultFoldersWithoutWaiting)
{
    // Path starts empty so any row written by a start-up shows in the counts below.
    ASSERT_TRUE(conn().exec("DELETE FROM Path"));
    auto other = connect(QStringLiteral("other program"));
    ASSERT_TRUE(other->begin());
    // On SQLite any write in an open transaction holds the database write lock. On PostgreSQL,
    // SHARE mode on Path blocks inserts into it. Either way the start-up's Path writes cannot go
    // through.
    ASSERT_TRUE(backend() == Backend::SQLite ? other->exec("INSERT INTO Lading (LaNo) VALUES (?)", {QStringLiteral("9")})
                                             : other->exec("LOCK TABLE Path IN SHARE MODE"))
        << qPrintable(other->lastError());
    QElapsedTimer clock;
    clock.start();
    const auto s = LoadStartup(conn());
    // Three seconds is far below a lock wait, so passing shows that the start did not block on the
    // other transaction.
    EXPECT_LT(clock.elapsed(), 3000) << "the start waited for the other program";
    other->rollback();
    ASSERT_TRUE(s.ok) << qPrintable(s.message + s.detail);
    EXPECT_EQ(s.value.backupDest.path, s.value.defaultFolder);
    EXPECT_EQ(s.value.backupWork.path, s.value.defaultFolder);
    EXPECT_EQ(s.value.backupList.size(), 26u);
    // The blocked start wrote nothing, yet it served the run with default folders. The next start,
    // with no lock held, writes both $SYS rows.
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM Path").toInt(), 0);
    ASSERT_TRUE(LoadStartup(conn()).ok);
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM Path WHERE Path_UserID = ?", {QStringLiteral("$SYS")}).toInt(), 2);
}

// Each table's described columns must match its definition in order, name (without case), kind,
// width, decimal size and scale, identity and nullability.
TEST_P(BackupRoundTrip, TheCatalogueDescribesEveryTableAsItsCreateStatementMadeIt)
{
    using db::ColumnType;
    // Long text is stored alike whatever its described kind.
    auto stored = [](ColumnType t) { return t == ColumnType::Text ? ColumnType::NText : t; };
    std::vector<db::TableDef> defs;
    for (const db::TableDef* def : schema::allTables())
        defs.push_back(*def);
    defs.push_back(printQueueTable());
    for (const db::TableDef& def : defs) {
        SCOPED_TRACE(def.name.toStdString());
        const auto described = conn().describeTable(def.name);
        ASSERT_TRUE(described) << qPrintable(conn().lastError());
        ASSERT_EQ(described->columns.size(), def.columns.size());
        for (size_t i = 0; i < def.columns.size(); ++i) {
            const db::ColumnDef& want = def.columns[i];
            const db::ColumnDef& got = described->columns[i];
            SCOPED_TRACE(want.name.toStdString());
            EXPECT_EQ(got.name.toLower(), want.name.toLower());
            // SQLite stores 32-bit floats as 64-bit ones; the server stores fixed and varying text alike.
            ColumnType wantType = stored(want.type);
            if (backend() == Backend::SQLite && want.type == ColumnType::Real)
                wantType = ColumnType::Float;
            if (backend() == Backend::PostgreSQL && want.type == ColumnType::Char)
                wantType = ColumnType::VarChar;
            EXPECT_EQ(int(got.type), int(wantType));
            if (want.hasWidth()) {
                EXPECT_EQ(got.size, want.size);
            }
            if (want.type == ColumnType::Decimal) {
                EXPECT_EQ(got.size, want.size);
                EXPECT_EQ(got.scale, want.scale);
            }
            EXPECT_EQ(got.identity, want.identity);
            // Key and identity columns are described as not nullable even where their definition
            // says otherwise.
            EXPECT_EQ(got.nullable, want.nullable && !def.isKeyColumn(want.name) && !want.identity);
        }
    }
    // A name with SQL in it must give no description, just as an unknown table does.
    EXPECT_FALSE(conn().describeTable("NoSuchTable"));
    EXPECT_FALSE(conn().describeTable("Lading; DROP TABLE Lading"));
}

// This runs each test of the fixture once per backend, which the backend() checks inside rely on.
HV_BOTH_BACKENDS(BackupRoundTrip);

} // namespace
