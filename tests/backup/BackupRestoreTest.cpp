// "Replace Only", unknown tables, wrong passwords, hostile entry names, archives that are not
// backups, damaged table files, an unzip that does not fit its folder, a restore killed part-way,
// a failed backup, and a backup taken while stock moves.
#include "Archive.h"
#include "RecordSet.h"
#include "BackupFixtures.h"
#include "ChildRuns.h"
#include "CreateTables.h"
#include "DbTest.h"
#include "SchemaSupport.h"
#include "../stock/StockInvariants.h"
#include "StockMovements.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

using namespace hv;
using namespace hv::backup;
using hv::db::Backend;

namespace {

// The backup password as a QString. Tests open real backups with it, and they also use it to build
// hostile archives that pass the password check, so that a later check is what must refuse them.
const QString kPassword = QString::fromLatin1(kArchivePassword);

// Returns the file's whole content, or an empty array when it cannot be opened. A missing archive
// therefore compares as empty in the byte-for-byte checks instead of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder, relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // QDir::Hidden makes dot-folders such as the .halvern-backup-* leftovers count. Only files are
    // listed, so an empty folder tree gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // Sorted so that comparisons with expected lists do not depend on the order in which the
    // iterator walks the folders.
    files.sort();
    return files;
}

// Each test gets every table created, the backup control rows seeded, a work folder for archives
// and a restoreDir for unzips. Both temporary folders are deleted when the test ends, and the
// fixture runs once per backend.
class BackupRestore : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the two helpers below work through conn().
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // The seeded control rows are what markedBackupList and ReadBackupControl read in backupOf
        // and unzip.
        hvtest::seedBackupControl(conn());
    }
    void run(const QString& sql, const QVariantList& params = {})
    {
        // An ASSERT inside a void helper only returns from the helper. The calling test still
        // fails, and the message carries the SQL and the connection's last error.
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    void addBill(const QString& no, const QString& notes)
    {
        // Every bill gets the same cash-on-delivery amount of -12.5, so bills() compares only LaNo
        // and LaNotes.
        run("INSERT INTO Lading (LaNo, LaNotes, LaCODAmt) VALUES (?, ?, ?)", {no, notes, QVariant::fromValue(*Money::parse(u"-12.5"))});
    }
    QStringList bills()
    {
        QStringList b;
        // Yields "LaNo=LaNotes" strings in key order, for example "O'Brien 1=archived". The list
        // is empty when the table is empty or the query fails.
        if (const auto rows = conn().query("SELECT LaNo, LaNotes FROM Lading ORDER BY LaNo"))
            for (const db::Row r : *rows)
                b << r.text(u"LaNo") + "=" + r.text(u"LaNotes");
        return b;
    }
    ResultOf<BackupOutcome> backupOf(const QStringList& tables)
    {
        // Starts from the seeded control list and checks only the named tables, matching them
        // case-insensitively. For {"Lading", "Defaults"} those two rows are checked and every
        // other row is cleared. The archive goes into work.
        ControlList list = hvtest::markedBackupList(conn());
        for (auto& r : list)
            r.Bkup_Check = tables.contains(r.Bkup_File, Qt::CaseInsensitive);
        return RunBackup(conn(), list, work.path());
    }
    ResultOf<Unzipped> unzip(const QString& archive, bool* wrong = nullptr)
    {
        // The control rows are read again on each call, and .value is used without checking ok.
        // The backup list is built from them and from the tables the connection reports.
        const ControlList control = ReadBackupControl(conn()).value;
        // Extracts into restoreDir. When wrong is given, it receives whether the failure was a
        // wrong password.
        return UnzipArchive(archive, restoreDir.path(), BuildBackupList(control, conn().userTables()), control, wrong);
    }
    ControlRow restoreRow(const Unzipped& u, const QString& table)
    {
        // Returns the first restore row whose file name matches exactly. If none matches, it
        // records a non-fatal failure and returns a default row, so the caller's EXPECT compares
        // against default values.
        for (const auto& r : u.restoreList)
            if (r.Bkup_File == table)
                return r;
        ADD_FAILURE() << "no restore row " << qPrintable(table);
        return {};
    }
    // Writes an archive with python's zipfile (which takes any entry name), unencrypted.
    QString pythonArchive(const QStringList& entries)
    {
        // Every call writes the same work/hostile.zip, so each call replaces the previous archive.
        const QString path = work.filePath("hostile.zip");
        // The script stores each name exactly as given, with the content '<xml/>', and without
        // encryption.
        QStringList args{"-c",
                         "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                         "for n in sys.argv[2:]: z.writestr(n, '<xml/>')\n"
                         "z.close()\n",
                         path};
        QProcess py;
        py.start("python3", args + entries);
        // EXPECT rather than ASSERT, so the path is returned even when python fails and the
        // caller's own checks report the outcome.
        EXPECT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return path;
    }

    QTemporaryDir work;
    QTemporaryDir restoreDir;
};

TEST_P(BackupRestore, ReplaceOnlyReplacesArchivedKeysAddsTheOthersAndKeepsTheRest)
{
    // The quote mark in the key must survive matching by key during Replace Only.
    addBill("O'Brien 1", "archived");
    addBill("B2", "archived");
    run("INSERT INTO Defaults (DefNoPrefix) VALUES (?)", {QStringLiteral("ARCH")});
    const auto backup = backupOf({"Lading", "Defaults"});
    ASSERT_TRUE(backup.ok) << qPrintable(backup.message + backup.detail);
    // After the backup, one archived bill is changed, one is deleted and one new bill is added.
    // Replace Only must restore the first two and keep the third.
    run("UPDATE Lading SET LaNotes = ? WHERE LaNo = ?", {QStringLiteral("changed"), QStringLiteral("O'Brien 1")});
    run("DELETE FROM Lading WHERE LaNo = ?", {QStringLiteral("B2")});
    addBill("C3", "only here");
    run("INSERT INTO Defaults (DefNoPrefix) VALUES (?)", {QStringLiteral("NEW")});

    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok) << qPrintable(u.message + u.detail);
    // Lading is restored by one key field. Defaults has none, so it is emptied and loaded whole.
    EXPECT_EQ(restoreRow(u.value, "Lading").Bkup_Keys, 1);
    EXPECT_EQ(restoreRow(u.value, "Defaults").Bkup_Keys, 0);
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(RunRestore(conn(), u.value.restoreList, RestoreType::ReplaceOnly, u.value)) << qPrintable(msgs.texts().join("\n"));
    // The warning is the only message shown; its default answer lets the restore go on.
    EXPECT_EQ(msgs.texts(), QStringList{"WARNING! You are about to replace existing in the files that are marked. ARE YOU SURE?"});
    EXPECT_EQ(bills(), (QStringList{"B2=archived", "C3=only here", "O'Brien 1=archived"}));
    // Keys 0: emptied first, as "Full".
    EXPECT_EQ(conn().scalar("SELECT count(*) FROM Defaults").toInt(), 1);
    EXPECT_EQ(conn().scalar("SELECT DefNoPrefix FROM Defaults").toString(), "ARCH");
    // A second run changes nothing.
    const QStringList once = bills();
    ASSERT_TRUE(RunRestore(conn(), u.value.restoreList, RestoreType::ReplaceOnly, u.value));
    EXPECT_EQ(bills(), once);
    // Anything but Yes to the warning changes nothing.
    run("DELETE FROM Lading");
    // Answering No to the warning makes even a Full restore return false. Lading, emptied just
    // before, stays empty.
    msgs.answer(MsgAnswer::No);
    EXPECT_FALSE(RunRestore(conn(), u.value.restoreList, RestoreType::Full, u.value));
    EXPECT_TRUE(bills().isEmpty());
}

TEST_P(BackupRestore, ReplaceOnlyPairsKeyFieldsByNameWhateverTheFileOrder)
{
    using recordset::Field;
    using recordset::FieldType;
    // The third row holds the same two key values in swapped columns. Pairing fields by position
    // would match it to the archived ($SYS, A) row and overwrite it.
    run("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)", {QStringLiteral("$SYS"), QStringLiteral("A"), QStringLiteral("/old/a")});
    run("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)", {QStringLiteral("$SYS"), QStringLiteral("B"), QStringLiteral("/kept/b")});
    run("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path) VALUES (?, ?, ?)", {QStringLiteral("A"), QStringLiteral("$SYS"), QStringLiteral("/kept/swapped")});
    // The key's fields last and swapped, a field the table lacks, lower-case names.
    recordset::RecordSet file;
    // The file's columns come in a different order and case from the table's. "Unknown" has no
    // column in Path, so its values ("x" and null) must be dropped.
    file.fields = {Field{"path_path", FieldType::Text, 100}, Field{"Unknown", FieldType::Text, 5}, Field{"Path_ReportLink", FieldType::Text, 30},
                   Field{"PATH_USERID", FieldType::Text, 30}};
    // The first row matches the stored ($SYS, A) row by key and replaces /old/a. The second row,
    // (O'Neil, C), matches nothing and is added.
    file.rows = {{QStringLiteral("/new/a"), QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("$SYS")},
                 {QStringLiteral("/new/c"), QVariant(), QStringLiteral("C"), QStringLiteral("O'Neil")}};
    // A hand-built unzip result: the folder, the archive prefix, and a table file named prefix +
    // "Path.xml". Its one restore row covers only Path, with two key fields.
    Unzipped u;
    u.folder = restoreDir.path();
    u.prefix = "Bkup01022026101112123_";
    ASSERT_TRUE(recordset::writeRecordSetFile(file, QDir(u.folder).filePath(u.prefix + "Path.xml")));
    u.restoreList = {{"Path", false, "F", true, 2}};
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(RunRestore(conn(), u.restoreList, RestoreType::ReplaceOnly, u)) << qPrintable(msgs.texts().join("\n"));
    QStringList rows;
    const auto stored = conn().query("SELECT Path_UserID, Path_ReportLink, Path_Path FROM Path ORDER BY Path_UserID, Path_ReportLink");
    ASSERT_TRUE(stored);
    for (const db::Row r : *stored)
        rows << r.text(u"Path_UserID") + "/" + r.text(u"Path_ReportLink") + "=" + r.text(u"Path_Path");
    // The rows in order: ($SYS, A) replaced, ($SYS, B) untouched, the swapped (A, $SYS) row
    // untouched because its key differs, and (O'Neil, C) added.
    EXPECT_EQ(rows, (QStringList{"$SYS/A=/new/a", "$SYS/B=/kept/b", "A/$SYS=/kept/swapped", "O'Neil/C=/new/c"}));
}

TEST_P(BackupRestore, AnUnknownTableAsksAndYesPassesOverIt)
{
    addBill("B1", "archived");
    run("CREATE TABLE Foreign1 (Id INT)");
    const auto backup = backupOf({"Lading"});
    ASSERT_TRUE(backup.ok);
    auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok);
    // A table of another installation: not in this one's lists.
    u.value.restoreList.insert(u.value.restoreList.begin(), {"Foreign1", false, "F", true, -1});
    run("DELETE FROM Lading");
    const QString question = "Halvern does not know how to restore file \"Foreign1\". Press Yes if you want to continue restoring the remaining files.";
    {
        hvtest::ScriptedMessages msgs;
        // The first answer goes to the warning and the second to the question about Foreign1. No
        // to the question aborts the whole restore and leaves Lading empty.
        msgs.answer(MsgAnswer::Yes);
        msgs.answer(MsgAnswer::No);
        EXPECT_FALSE(RunRestore(conn(), u.value.restoreList, RestoreType::Full, u.value));
        EXPECT_EQ(msgs.texts().value(1), question);
        // The question about the unknown table is shown as an error message.
        EXPECT_EQ(msgs.shown.at(1).kind, MsgKind::Error);
        EXPECT_TRUE(bills().isEmpty());
    }
    hvtest::ScriptedMessages msgs;
    // No answers are scripted here, yet the restore passes both the warning and the question.
    // Unscripted messages therefore count as Yes, and Lading is restored.
    ASSERT_TRUE(RunRestore(conn(), u.value.restoreList, RestoreType::Full, u.value));
    EXPECT_EQ(msgs.texts().value(1), question);
    EXPECT_EQ(bills(), QStringList{"B1=archived"});
}

TEST_P(BackupRestore, AWrongPasswordIsToldAndNothingIsExtracted)
{
    // A backup made under another password.
    const QString file = work.filePath("Bkup01022026101112123_Lading.xml");
    {
        // A table file whose only content is a stub is enough for this check, which fails before
        // extraction.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xml/>");
    }
    archive::ZipWriter w;
    ASSERT_TRUE(w.open(work.filePath("other.zip"), "not the backup password").ok);
    ASSERT_TRUE(w.addFile("Bkup01022026101112123_Lading.xml", file).ok);
    ASSERT_TRUE(w.close().ok);
    bool wrong = false;
    // The archive fails the password check at once. The wrong flag is set, and restoreDir stays
    // empty.
    const auto u = unzip(work.filePath("other.zip"), &wrong);
    ASSERT_FALSE(u.ok);
    EXPECT_TRUE(wrong);
    EXPECT_EQ(u.message, "The password for this backup is not correct.");
    EXPECT_TRUE(filesBelow(restoreDir.path()).isEmpty());

    // One wrong password in 256 passes the encryption's check byte: it is caught at extraction.
    {
        // The file is refilled with 2000 rows, so the entry is much longer than the stub.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 2000; ++i)
            f.write("<z:row LaNo=\"B1\"/>\n");
    }
    bool passedCheck = false;
    // Tries the passwords "wrong 0", "wrong 1" and so on until an archive made under one of them
    // passes checkEntry under the real password. At about one pass in 256 tries, 5000 tries make a
    // miss very unlikely.
    for (int i = 0; i < 5000 && !passedCheck; ++i) {
        archive::ZipWriter z;
        ASSERT_TRUE(z.open(work.filePath("other.zip"), QStringLiteral("wrong %1").arg(i)).ok);
        ASSERT_TRUE(z.addFile("Bkup01022026101112123_Lading.xml", file).ok);
        ASSERT_TRUE(z.close().ok);
        archive::ZipReader r;
        ASSERT_TRUE(r.open(work.filePath("other.zip"), kPassword).ok);
        passedCheck = r.checkEntry(0).ok;
    }
    ASSERT_TRUE(passedCheck);
    // This archive passes the quick check, so the unzip must find the wrong password while
    // extracting. It must still report the password and leave restoreDir empty.
    const auto late = unzip(work.filePath("other.zip"), &wrong);
    EXPECT_FALSE(late.ok);
    EXPECT_TRUE(wrong);
    EXPECT_EQ(late.message, "The password for this backup is not correct.") << qPrintable(late.detail);
    EXPECT_TRUE(filesBelow(restoreDir.path()).isEmpty());
}

TEST_P(BackupRestore, HostileEntryNamesStopTheUnzipBeforeAnythingIsWritten)
{
    const QString good = "Bkup01022026101112123_Lading.xml";
    // These names reach outside the folder, go into a sub-folder, or carry characters not allowed
    // in a table name. Others have a prefix one digit short, a second prefix different from the
    // good entry's, or no prefix at all.
    const QStringList hostile{"../evil.xml",
                              "/tmp/hv-evil-absolute.xml",
                              "Bkup01022026101112123_../../Lading.xml",
                              "sub/Bkup01022026101112123_Lading.xml",
                              "Bkup01022026101112123_#WORK.xml",
                              "Bkup01022026101112123_La ding.xml",
                              "Bkup0102202610111212_Lading.xml",
                              "Bkup01022026101112999_Path.xml",   // a second prefix
                              "Bkup.xml"};
    addBill("B1", "kept");
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        // Each archive holds the valid entry first and the hostile one second. The unzip must
        // check every name before writing anything, including the valid entry.
        const QString archive = pythonArchive({good, name});
        const auto u = unzip(archive);
        ASSERT_FALSE(u.ok);
        EXPECT_TRUE(u.message.contains("\"" + name + "\"")) << qPrintable(u.message);
        EXPECT_TRUE(filesBelow(restoreDir.path()).isEmpty());
        // Only the archive itself lies in work; the absolute-path entry created nothing in /tmp
        // either.
        EXPECT_EQ(filesBelow(work.path()), QStringList{"hostile.zip"});
        EXPECT_FALSE(QFile::exists("/tmp/hv-evil-absolute.xml"));
        QFile::remove(archive);
    }
    EXPECT_EQ(bills(), QStringList{"B1=kept"});
}

TEST_P(BackupRestore, ADamagedTableFileLeavesItsTableAsItWas)
{
    // Keys run B0000 to B0599, so B0300 is the 301st row in key order.
    for (int i = 0; i < 600; ++i)
        addBill(QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0')), "archived");
    const auto backup = backupOf({"Lading"});
    ASSERT_TRUE(backup.ok);
    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok);
    const QString path = QDir(u.value.folder).filePath(u.value.prefix + "Lading.xml");
    const QByteArray good = readAll(path);
    // All notes become "current" after the unzip. A restore that wrote any archived row would show
    // as a change in bills().
    run("UPDATE Lading SET LaNotes = ?", {QStringLiteral("current")});
    const QStringList current = bills();

    // The cases are: the file cut to two thirds; a stray '<' in the B0300 row's tag; a
    // 31-character key in that row, refused at record 301 counting from one; an unknown data type;
    // and zip bytes instead of XML.
    struct Case {
        const char* what;
        QByteArray content;
        QString message;
    } cases[] = {
        {"cut", good.left(good.size() * 2 / 3), "Cannot open file \"Lading\" for restore. Aborting."},
        {"not well-formed", QByteArray(good).replace("<z:row LaNo=\"B0300\"", "<z:row LaNo=\"B0300\" <"), "Cannot open file \"Lading\" for restore. Aborting."},
        {"too wide", QByteArray(good).replace("LaNo=\"B0300\"", "LaNo=\"" + QByteArray(31, 'W') + "\""),
         "Cannot write to target file \"Lading\" for record number 301. Aborting."},
        {"unknown type", QByteArray(good).replace("dt:type=\"string\"", "dt:type=\"uuid-x\""), "Cannot open file \"Lading\" for restore. Aborting."},
        {"not xml", "PK\x03\x04 not a table file", "Cannot open file \"Lading\" for restore. Aborting."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards against a replace() that found no match, which would leave the good file and make
        // the case test nothing.
        ASSERT_NE(c.content, good);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.content);
        }
        // Both restore types must fail with an error message and leave Lading entirely "current".
        // For "too wide" this means rows 1 to 300, written before the failure, are not kept
        // either.
        for (const RestoreType type : {RestoreType::Full, RestoreType::ReplaceOnly}) {
            hvtest::ScriptedMessages msgs;
            EXPECT_FALSE(RunRestore(conn(), u.value.restoreList, type, u.value));
            EXPECT_TRUE(msgs.last().startsWith(c.message)) << qPrintable(msgs.last());
            EXPECT_EQ(msgs.shown.back().kind, MsgKind::Error);
            EXPECT_EQ(bills(), current);
        }
    }
}

TEST_P(BackupRestore, EveryCharacterATextOrMemoColumnHoldsComesBackExactly)
{
    // Every control character, DEL, the two non-characters and U+FEFF, in a key, a text column and
    // a memo; U+FEFF and U+FFFE also first, where they are no byte-order marks either.
    QList<char16_t> units;
    // The range starts at 1 on the server, whose text columns hold no NUL. SQLite also tries
    // U+0000.
    for (char16_t u = backend() == Backend::SQLite ? 0 : 1; u < 0x20; ++u)   // the server's text holds no NUL
        units << u;
    units << 0x7F << 0xFEFF << 0xFFFE << 0xFFFF;
    QStringList want;
    for (const char16_t u : units) {
        const QString c(1, QChar(u));
        // The key is "B" plus the code zero-padded to five digits, so 0x1F gives "B00031",
        // followed by the character itself.
        const QString no = QStringLiteral("B%1").arg(int(u), 5, 10, QLatin1Char('0'));
        run("INSERT INTO Lading (LaNo, LaCaTrailer, LaNotes) VALUES (?, ?, ?)",
            {no + c, "A" + c + "\\u0041" + c, "m" + c + QStringLiteral("memo\\") + c + c});
        want << (no + c + "|" + "A" + c + "\\u0041" + c + "|" + "m" + c + "memo\\" + c + c);
    }
    for (const char16_t u : {char16_t(0xFEFF), char16_t(0xFFFE)}) {
        const QString c(1, QChar(u));
        const QString no = QStringLiteral("C%1").arg(int(u), 5, 10, QLatin1Char('0'));
        // Rows keyed C65279 and C65534 put U+FEFF or U+FFFE at the very start of the trailer and
        // make it the whole memo.
        run("INSERT INTO Lading (LaNo, LaCaTrailer, LaNotes) VALUES (?, ?, ?)", {no, c + "A", c});
        want << (no + "|" + c + "A" + "|" + c);
    }
    const auto stored = [&] {
        QStringList got;
        if (const auto rows = conn().query("SELECT LaNo, LaCaTrailer, LaNotes FROM Lading ORDER BY LaNo"))
            for (const db::Row r : *rows)
                got << r.text(u"LaNo") + "|" + r.text(u"LaCaTrailer") + "|" + r.text(u"LaNotes");
        return got;
    };
    // Checks that the database itself stores every value and sorts the rows as want lists them,
    // before the backup is judged.
    ASSERT_EQ(stored(), want);   // the database holds them
    const auto backup = backupOf({"Lading"});
    ASSERT_TRUE(backup.ok) << qPrintable(backup.message + " " + backup.detail);
    run("DELETE FROM Lading");
    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok) << qPrintable(u.message + " " + u.detail);
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(RunRestore(conn(), u.value.restoreList, RestoreType::Full, u.value)) << qPrintable(msgs.last());
    EXPECT_EQ(stored(), want);
}

TEST_P(BackupRestore, AValueNoBackupFileCanHoldIsNamedByTableRowKeyAndColumn)
{
    // SQLite: a table of a print queue (no description of ours) whose whole-number column holds
    // text; the server: a date beyond the year 9999.
    if (backend() == Backend::SQLite) {
        // SQLite keeps the text 'many' in an INT column, which no whole-number field of a backup
        // file can hold.
        run("CREATE TABLE PrintQ9 (RCtr INT NOT NULL PRIMARY KEY, Qty INT)");
        run("INSERT INTO PrintQ9 (RCtr, Qty) VALUES (1, 5), (2, 'many')");
    } else {
        // On the server the column is a timestamp, and row 2 holds a year past 9999.
        run("CREATE TABLE PrintQ9 (RCtr INT NOT NULL PRIMARY KEY, Qty TIMESTAMP)");
        run("INSERT INTO PrintQ9 (RCtr, Qty) VALUES (1, '2024-01-01'), (2, '10000-01-01')");
    }
    ControlList list{{"PrintQ9", false, "", true, 1}};
    const auto failed = RunBackup(conn(), list, work.path());
    ASSERT_FALSE(failed.ok);
    // Compared in lower case, so the message matches whatever letter case the backend reports the
    // table and column names in.
    EXPECT_EQ(failed.message.toLower(),
              QStringLiteral("The table \"PrintQ9\" cannot be backed up: the row RCtr = 2 holds in the column \"Qty\" a value that a backup file cannot hold.").toLower());
    // The failed backup leaves no archive and no table file in work.
    EXPECT_EQ(filesBelow(work.path()), QStringList{});
}

TEST_P(BackupRestore, AKilledBackupAndAKilledUnzipLeaveNoPlainTableAfterTheNextStart)
{
    for (int i = 0; i < 50; ++i)
        addBill(QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), "archived");
    const auto backup = backupOf({"Lading"});
    ASSERT_TRUE(backup.ok);
    // Each child stops for good once it has written plain table files; then it is killed.
    const QStringList db = hvtest::childDatabase(database().params());
    // The child is given a byte limit large enough not to matter. It is killed once it prints
    // "table Users"; the unzip child is killed once it prints "unzipped".
    hvtest::runChildAndKill(QStringList{"backup", work.path(), "1000000000"} + db + QStringList{"Lading", "Users", "Path"}, "table Users");
    hvtest::runChildAndKill({"unzip", backup.value.archivePath, work.path()}, "unzipped");

    // Both left a private folder with plain table files.
    QStringList leftovers = QDir(work.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // The last six characters of each folder name are replaced by "*", so the names compare
    // without their varying suffix.
    leftovers.replaceInStrings(QRegularExpression("-......$"), "-*");
    leftovers.sort();
    ASSERT_EQ(leftovers, (QStringList{".halvern-backup-*", "HalvernRestore-*"}));
    for (const QFileInfo& f : QDir(work.path()).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        EXPECT_EQ(int(f.permissions() & 0x0777), int(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) << qPrintable(f.fileName());   // 0700: user only
    EXPECT_EQ(filesBelow(work.path()).filter(QRegularExpression("\\.xml$")).size(), 2);

    // A folder that a running unzip holds stays.
    const auto running = unzip(backup.value.archivePath);
    ASSERT_TRUE(running.ok);

    // Startup with work as the work folder removes both leftover folders and their plain files.
    // Only the archive from backupOf stays.
    SaveWorkFolder(conn(), work.path() + "/");
    ASSERT_TRUE(LoadStartup(conn()).ok);
    EXPECT_EQ(filesBelow(work.path()), QStringList{"lading.zip"});
    EXPECT_TRUE(QFileInfo(running.value.folder).isDir());
    // With restoreDir as the work folder, startup must still keep the folder of the unzip that is
    // running.
    SaveWorkFolder(conn(), restoreDir.path() + "/");
    ASSERT_TRUE(LoadStartup(conn()).ok);
    EXPECT_TRUE(QFileInfo(running.value.folder).isDir());
}

// Rewrites the uncompressed size that the archive declares for its only entry, in the entry's
// header and in the central directory alike.
void declareSize(const QString& archive, qint64 size)
{
    // Offset 22 of a local file header and offset 24 of a central directory record both hold the
    // 32-bit little-endian uncompressed size.
    QProcess py;
    // The script asserts that the archive starts with a local header. It then patches that header
    // and the first central directory record, so only a one-entry archive is fully covered.
    py.start("python3", {"-c",
                         "import sys, struct\n"
                         "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                         "n = int(sys.argv[2])\n"
                         "assert b[0:4] == b'PK\\x03\\x04'\n"
                         "struct.pack_into('<I', b, 22, n)\n"
                         "c = b.find(b'PK\\x01\\x02')\n"
                         "struct.pack_into('<I', b, c + 24, n)\n"
                         "open(sys.argv[1], 'wb').write(b)\n",
                         archive, QString::number(size)});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
}

TEST_P(BackupRestore, HostileArchivesAreRefusedEntryByEntryAndNothingIsLeft)
{
    for (int i = 0; i < 2000; ++i)
        addBill(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), "a note that makes the table file a few hundred kilobytes long");
    const auto backup = backupOf({"Lading"});
    ASSERT_TRUE(backup.ok);
    const QString entry = backup.value.prefix + "Lading.xml";
    const QByteArray good = readAll(backup.value.archivePath);
    archive::ZipReader reader;
    ASSERT_TRUE(reader.open(backup.value.archivePath, kPassword).ok);
    // The real entry's declared size; one case later declares a tenth of it.
    const qint64 size = reader.entrySize(0);
    reader.close();
    const QString hostile = work.filePath("hostile.zip");
    // Writes raw bytes as hostile.zip. An ASSERT inside this lambda only returns from the lambda.
    auto rewrite = [&](const QByteArray& bytes) {
        QFile f(hostile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The table file itself, and other content under the entry's name, for the zip tool.
    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok);
    QDir files(work.filePath("files"));
    ASSERT_TRUE(files.mkpath("table") && files.mkpath("link") && files.mkpath("other"));
    ASSERT_TRUE(QFile::copy(QDir(u.value.folder).filePath(entry), files.filePath("table/" + entry)));
    Unzipped done = u.value;
    RemoveUnzipFolder(done);
    // A symbolic link under the entry's name; zip -y stores the link itself rather than the file
    // it points to.
    ASSERT_TRUE(QFile::link("/etc/passwd", files.filePath("link/" + entry)));
    {
        QFile other(files.filePath("other/" + entry));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("%PDF-1.4 a bill of lading\n");
    }
    // Runs zip inside the chosen folder, so the entry is stored under its bare name. The old
    // archive is removed first, because zip would otherwise add to it.
    auto zipTool = [&](const QString& folder, const QStringList& options) {
        QFile::remove(hostile);
        QProcess zip;
        zip.setWorkingDirectory(files.filePath(folder));
        zip.start("zip", QStringList{"-q"} + options + QStringList{hostile, entry});
        ASSERT_TRUE(zip.waitForFinished(30000));
        ASSERT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    };
    const QString notABackup = "The file \"hostile.zip\" is not a Halvern backup: its entry \"" + entry + "\" ";
    // Each case writes hostile.zip in its own way; the expected message must start the unzip's
    // message.
    struct Case {
        const char* what;
        std::function<void()> make;
        QString message;
    } cases[] = {
        {"an entry that is not encrypted", [&] { QFile::remove(hostile); QFile::rename(pythonArchive({entry}), hostile); },
         notABackup + "is not encrypted as the entries of a backup are."},
        {"a table file zipped without a password", [&] { zipTool("table", {}); }, notABackup + "is not encrypted as the entries of a backup are."},
        {"a link under the password", [&] { zipTool("link", {"-y", "-P", kPassword}); }, notABackup + "is a link."},
        {"another file under the password", [&] { zipTool("other", {"-P", kPassword}); }, notABackup + "does not hold a table file."},
        {"a backup in a backup",
         [&] {
             // A real, password-protected backup archive stored as the entry of another archive
             // made under the same password.
             archive::ZipWriter z;
             ASSERT_TRUE(z.open(hostile, kPassword).ok);
             ASSERT_TRUE(z.addFile(entry, backup.value.archivePath).ok);
             ASSERT_TRUE(z.close().ok);
         },
         notABackup + "holds a zip archive."},
        {"an entry that holds more than it declares", [&] { rewrite(good); declareSize(hostile, size / 10); },
         "The backup file is damaged: \"" + entry + "\" cannot be unzipped."},
        {"an entry damaged in its middle", [&] { QByteArray b = good; b[b.size() / 2] = char(b[b.size() / 2] ^ 0x55); rewrite(b); },
         "The backup file is damaged: \"" + entry + "\" cannot be unzipped."},
    };
    // The last two cases keep the real archive's encryption and structure. Only the declared size
    // changes, or one byte in the middle is flipped with XOR 0x55.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Starts true, so the check below shows the unzip cleared the flag: none of these faults
        // is a wrong password.
        bool wrong = true;
        const auto u = unzip(hostile, &wrong);
        ASSERT_FALSE(u.ok);
        EXPECT_TRUE(u.message.startsWith(c.message)) << qPrintable(u.message + " / " + u.detail);
        EXPECT_FALSE(wrong);
        EXPECT_TRUE(filesBelow(restoreDir.path()).isEmpty());
    }
}

TEST_P(BackupRestore, AnUnzipThatDoesNotFitWritesNothingAndOneThatFitsIsWhole)
{
    // Table files of 300 KB each, unzipped by the child into a folder of 2 MB of its own (a file
    // system in a mount name space of the child's), which takes six of them but not twelve.
    QStringList entries;
    // Each file is "<xml" followed by 307196 x's, 307200 bytes in all. Twelve need 3686400 bytes,
    // more than the 2 MB folder; six need 1843200, which fits.
    for (int i = 1; i <= 12; ++i) {
        entries << QStringLiteral("Bkup01022026101112123_PrintQ%1.xml").arg(i, 2, 10, QLatin1Char('0'));
        QFile f(work.filePath(entries.back()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<xml");
        f.write(QByteArray(300 * 1024 - 4, 'x'));
    }
    struct Case {
        int tables;
        QString output;   // a regular expression
    } cases[] = {
        {12, "The backup file needs 3686400 bytes to unzip, but the folder \"[^\"]+\" has only [0-9]+ bytes free\\.\n"},
        {6, "(table PrintQ0[1-6]\n){6}unzipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables);
        const QString archive = work.filePath(QStringLiteral("%1.zip").arg(c.tables));
        archive::ZipWriter z;
        ASSERT_TRUE(z.open(archive, kPassword).ok);
        for (const QString& e : entries.mid(0, c.tables))
            ASSERT_TRUE(z.addFile(e, work.filePath(e)).ok);
        ASSERT_TRUE(z.close().ok);
        QTemporaryDir small;
        QProcess child;
        // A user namespace with root mapped lets the child mount a 2 MB tmpfs over small.path()
        // without privileges. "$1" is that folder, because the first "sh" after the script becomes
        // $0. After shift, exec runs the child binary with the rest.
        child.start("unshare", {"--user", "--map-root-user", "--mount", "sh", "-c", "mount -t tmpfs -o size=2m tmpfs \"$1\" && shift && exec \"$@\"",
                                "sh", small.path(), HV_RESTORE_CHILD, "unzip", archive, small.path()});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        // The output is anchored at both ends: either only the free-space message, or six "table"
        // lines followed by "unzipped".
        EXPECT_TRUE(QRegularExpression("^" + c.output + "$").match(output).hasMatch()) << qPrintable(output) << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitCode(), c.tables == 12 ? 1 : 0);
    }
}

TEST_P(BackupRestore, ARestoreKilledPartWayLeavesEveryTableOldOrArchived)
{
    // 5000 bills make Lading long enough for the child to be killed while its rows are being
    // written.
    for (int i = 0; i < 5000; ++i)
        addBill(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), "archived");
    run("INSERT INTO Origins (OrNo, OrName) VALUES (?, ?)", {QStringLiteral("O1"), QStringLiteral("archived")});
    const auto backup = backupOf({"Lading", "Origins"});
    ASSERT_TRUE(backup.ok);
    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok);
    const QStringList archived = bills();
    const QString origin = "SELECT OrName FROM Origins";

    // The child restores Origins and then Lading, from the folder and prefix of the unzip made
    // above.
    const QStringList args = QStringList{u.value.folder, u.value.prefix} + hvtest::childDatabase(database().params())
        + QStringList{"Origins:1", "Lading:1"};

    // Killed at several moments: when a table begins, and after some of its rows. A table that
    // began after another has the other one restored; the table being filled keeps its old rows.
    struct Moment {
        const char* table;   // killed once this table began ...
        int rows;            // ... and this many meter lines later
        bool originsDone;    // Origins is surely restored by then
        bool ladingOld;      // Lading surely still holds its old rows
    } moments[] = {{"Origins", 0, false, true}, {"Lading", 0, true, true}, {"Lading", 3, true, true}, {"Lading", 6, true, true}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.table) + " +" + std::to_string(m.rows));
        // Each moment starts from the same old state: Origins named "old" and fifty OLD bills.
        run("DELETE FROM Lading");
        run("UPDATE Origins SET OrName = ?", {QStringLiteral("old")});
        for (int i = 0; i < 50; ++i)
            addBill(QStringLiteral("OLD%1").arg(i), "old");
        const QStringList old = bills();
        QProcess child;
        child.start(HV_RESTORE_CHILD, args);
        ASSERT_TRUE(child.waitForStarted());
        bool began = false;
        int seen = 0;
        // Reads lines until the table has begun and enough "row" lines have followed, or the child
        // ends. With rows at 0, the child is killed as soon as "table X" appears. A 10-second wait
        // with no output loops back and checks the child's state again.
        while (!(began && seen >= m.rows) && child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(10000))
                continue;
            while (child.canReadLine() && !(began && seen >= m.rows)) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "table " + QByteArray(m.table))
                    began = true;
                else if (began && line == "row")
                    ++seen;
            }
        }
        child.kill();   // SIGKILL
        child.waitForFinished();
        // If the child ended before reaching the moment, nothing was tested.
        ASSERT_TRUE(began) << child.readAllStandardOutput().toStdString();
        const QStringList now = bills();
        // Lading is never half restored: it holds either all old rows or all archived rows.
        EXPECT_TRUE(now == old || now == archived) << now.size() << " rows";
        if (m.ladingOld)
            EXPECT_EQ(now, old);
        const QString name = conn().scalar(origin).toString();
        EXPECT_TRUE(name == "old" || name == "archived") << qPrintable(name);
        if (m.originsDone)
            EXPECT_EQ(name, "archived");
    }
}

TEST_P(BackupRestore, TheMetersMoveWithinOneLargeTable)
{
    for (int i = 0; i < 4000; ++i)
        addBill(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), "archived");
    ControlList list{{"Lading", false, "", true, 1}};
    QList<int> exportMeter;
    // The export meter is the only callback supplied; each value it reports is recorded.
    const auto backup = RunBackup(conn(), list, work.path(), {.exportMeter = [&](int p) { exportMeter << p; }});
    ASSERT_TRUE(backup.ok);
    // At least three values strictly between 0 and 100 show the meter moving within the one table,
    // not only jumping from 0 to 100. The values must also never go down.
    EXPECT_GE(std::count_if(exportMeter.begin(), exportMeter.end(), [](int p) { return p > 0 && p < 100; }), 3) << exportMeter.size();
    EXPECT_TRUE(std::is_sorted(exportMeter.begin(), exportMeter.end()));
    const auto u = unzip(backup.value.archivePath);
    ASSERT_TRUE(u.ok);
    QList<int> fileMeter, overall;
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(RunRestore(conn(), u.value.restoreList, RestoreType::Full, u.value,
                           {.fileMeter = [&](int p) { fileMeter << p; }, .overallMeter = [&](int p) { overall << p; }}));
    EXPECT_GE(std::count_if(fileMeter.begin(), fileMeter.end(), [](int p) { return p > 0 && p < 100; }), 3);
    EXPECT_TRUE(std::is_sorted(fileMeter.begin(), fileMeter.end()));
    EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
    // The overall meter ends at 100 once the only table is done.
    EXPECT_EQ(overall.back(), 100);
}

TEST_P(BackupRestore, AFailedBackupLeavesTheOldArchiveByteForByte)
{
    addBill("B1", "archived");
    const auto first = backupOf({"Lading"});
    ASSERT_TRUE(first.ok);
    const QByteArray before = readAll(first.value.archivePath);
    // Read before the failing runs, to show below that they leave the backup destination setting
    // unchanged.
    const QString dest = SystemSettingOr(conn(), kBackupDestKey, {});

    // The second table does not exist, so the backup fails after Lading has been read.
    ControlList list{{"Lading", false, "", true, 1}, {"Missing", false, "", true, 1}};
    const auto failed = RunBackup(conn(), list, work.path());
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.message, "Could not query file \"Missing\".");
    // The failure leaves the earlier archive intact and adds no file to work.
    EXPECT_EQ(readAll(first.value.archivePath), before);
    EXPECT_EQ(filesBelow(work.path()), QStringList{"lading.zip"});

    for (auto& r : list)
        r.Bkup_Check = false;
    const auto nothing = RunBackup(conn(), list, work.path());
    EXPECT_EQ(nothing.message, "No tables are marked for backup.");
    EXPECT_EQ(readAll(first.value.archivePath), before);
    // A destination folder that does not exist is refused with its own message.
    EXPECT_EQ(RunBackup(conn(), list, work.filePath("no such folder")).message, "Folder destination does not exist.");
    EXPECT_EQ(SystemSettingOr(conn(), kBackupDestKey, {}), dest);
}

TEST_P(BackupRestore, ABackupOntoAFullDiskLeavesTheOldArchiveByteForByte)
{
    for (int i = 0; i < 2000; ++i)
        addBill(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')), "a note long enough to make the table file grow past the limit");
    const auto first = backupOf({"Lading"});
    ASSERT_TRUE(first.ok);
    const QByteArray before = readAll(first.value.archivePath);
    // A new bill after the first backup, so a backup that did finish would differ from the old
    // archive.
    addBill("C1", "after the first backup");

    // The table file needs about 200 KB.
    for (const QString& bytes : {QStringLiteral("4096"), QStringLiteral("102400")}) {
        SCOPED_TRACE(bytes.toStdString());
        const QStringList args = QStringList{"backup", work.path(), bytes} + hvtest::childDatabase(database().params()) + QStringList{"Lading"};
        QProcess child;
        child.start(HV_RESTORE_CHILD, args);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 1) << child.readAllStandardOutput().toStdString() << child.readAllStandardError().toStdString();
        EXPECT_EQ(readAll(first.value.archivePath), before);
        EXPECT_EQ(filesBelow(work.path()), QStringList{"lading.zip"});
    }
}

TEST_P(BackupRestore, ABackupTakenWhileStockMovesRestoresConsistentStock)
{
    run("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)", {QStringLiteral("S1"), QStringLiteral("Supplier")});
    run("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)", {QStringLiteral("L1"), QStringLiteral("Location")});
    run("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc, CFPDHazmat) VALUES (?, ?, ?)", {QStringLiteral("ITEM"), QStringLiteral("Item"), 0});
    run("INSERT INTO Lading (LaNo) VALUES (?)", {QStringLiteral("B1")});
    // The filler bills give the backup more rows to read while the mover is working.
    for (int i = 0; i < 400; ++i)
        addBill(QStringLiteral("X%1").arg(i), "filler");
    std::atomic<bool> stop = false;
    std::atomic<int> moves = 0;
    std::thread mover([&] {
        // The mover uses its own connection, so its transactions run alongside the backup's.
        db::Connection c("mover");
        ASSERT_TRUE(c.open(database().params()));
        StockMovements stock(c);
        // Each pass receives 5 of ITEM, adds line n to bill B1, and pulls 3 of the received stock
        // onto that line. A failed step skips to the next n, and only completed pulls are counted.
        for (int n = 1; !stop; ++n) {
            const auto r = stock.receive({QStringLiteral("ITEM"), QStringLiteral("S1"), QStringLiteral("L1"), 5, QDate(2024, 1, 10)});
            if (!r.ok)
                continue;
            if (!c.exec("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFHandQty, CFDesc) VALUES (?, ?, ?, ?)", {QStringLiteral("B1"), n, 1, QStringLiteral("w")}))
                continue;
            if (stock.pull({QStringLiteral("B1"), n}, QStringLiteral("ITEM"), r.value, 3).ok)
                ++moves;
        }
    });
    // Waits until five moves have completed, so the backup overlaps movement that is still going
    // on.
    while (moves < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto backup = backupOf({"Inventory", "CarInfoPD", "CarInfo", "Lading", "InvenSupp", "InvenLoc"});
    const int during = moves;
    stop = true;
    mover.join();
    ASSERT_TRUE(backup.ok) << qPrintable(backup.message + backup.detail);
    EXPECT_GT(moves.load(), during - 1);

    // Restores into a fresh database of the same backend, with its own tables and control rows, so
    // nothing is left over from the source.
    hvtest::TestDatabase other(backend());
    auto c = other.connect();
    hvtest::createAllTables(*c);
    hvtest::seedBackupControl(*c);
    const ControlList control = ReadBackupControl(*c).value;
    const auto u = UnzipArchive(backup.value.archivePath, restoreDir.path(), BuildBackupList(control, c->userTables()), control);
    ASSERT_TRUE(u.ok);
    hvtest::ScriptedMessages msgs;
    ASSERT_TRUE(RunRestore(*c, u.value.restoreList, RestoreType::Full, u.value));
    EXPECT_GT(c->scalar("SELECT count(*) FROM Inventory").toInt(), 0);
    // The stock invariants must hold across the restored tables, even though stock moved while
    // they were being backed up.
    const QStringList v = hvtest::stockInvariantViolations(*c);
    EXPECT_TRUE(v.isEmpty()) << qPrintable(v.join('\n'));
}

// Runs every test once for each backend; backend() in the tests tells SQLite from the server.
HV_BOTH_BACKENDS(BackupRestore);

} // namespace
