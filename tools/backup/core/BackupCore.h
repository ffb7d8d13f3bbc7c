#pragma once
// What the backup and restore program does, without its window: the start-up settings, the
// backup list and the restore list, the backup into the password zip archive, the unzip and the
// restore. The window (TFormBackup) renders and forwards; tests drive these routines directly.
//
// Messages and questions go through hv::messages() (common/Messages.h).
#include "PathRows.h"
#include "PrivateFolder.h"
#include "RecordSet.h"
#include "Result.h"
#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace hv::backup {

// The one password of every backup archive.
inline constexpr const char* kArchivePassword = "coral3cedar5walnut2reef7moss4dune6sapphire1";
inline constexpr const char* kArchiveName = "lading.zip";
inline constexpr const char* kBackupDestKey = "BKUPDEST";
inline constexpr const char* kBackupWorkKey = "BKUPWORK";
// "Bkup" + 17-digit stamp + "_": the part every entry name of one archive shares.
inline constexpr int kPrefixLength = 22;

// A row of BackupControl, of the backup list or of the restore list.
struct ControlRow {
    QString Bkup_File;
    bool Bkup_StartsWith = false;
    QString Bkup_Orig;
    bool Bkup_Check = false;
    int Bkup_Keys = 0;
    bool operator==(const ControlRow&) const = default;
};
using ControlList = std::vector<ControlRow>;

// Reads BackupControl in its stored order (by Bkup_File).
ResultOf<ControlList> ReadBackupControl(db::Connection& conn);

// The backup list: each prefix row (Bkup_StartsWith) stands for every table whose name begins
// with it, compared without case, and is not listed itself; a plain row is listed when its table
// exists (without case; the table's own spelling is kept from the row). A table that a row
// listed already is not listed again: the first row wins.
ControlList BuildBackupList(const ControlList& backupControl, const QStringList& tableNames);

// The grid orders: by name; by the wildcard flag then name; by the mark then name (false first).
enum class SortColumn { File, StartsWith, Check };
void SortList(ControlList& list, SortColumn column);
void MarkAll(ControlList& list, bool mark);

// The folder the settings start from: the Documents folder, or home, with a trailing "/".
QString DefaultFolder();
// The folder with exactly one trailing "/".
QString WithSlash(const QString& folder);

// Start-up on the program's connection: BKUPDEST and BKUPWORK (created with the default folder
// when missing), the leftovers of backups and unzips that were killed (RemoveLeftovers,
// PrivateFolder.h), the database's tables and the backup list. `status` gets the loading texts.
struct Startup {
    QString defaultFolder;
    PathRow backupDest;
    PathRow backupWork;
    ControlList backupControl;
    ControlList backupList;
};
ResultOf<Startup> LoadStartup(db::Connection& conn, const std::function<void(const QString&)>& status = {});

// Writes a chosen folder into BKUPWORK (with the run date); a failure is passed over silently.
void SaveWorkFolder(db::Connection& conn, const QString& folder);

// ---- Backup ----------------------------------------------------------------------------------

struct BackupProgress {
    std::function<void(const QString& table)> table;   // LblBackupProgress
    std::function<void(int percent)> exportMeter;       // MtrBackupProgress
    std::function<void(const QString& text)> zipLabel;   // LblFile
    std::function<void(const QString& text)> status;     // PnlMessage (busy)
};

struct BackupOutcome {
    QString archivePath;
    qint64 size = 0;
    QString prefix;
    QStringList tables;
    QString completeText;   // "Backup Complete. <n> bytes."
    QString note;           // PrivateFolder::unlisted of the backup's folder
};

// Backs up every marked table of `list` into <workFolder>/lading.zip: all tables read in one
// read-only snapshot, each written as a record-set file into a temporary folder (removed on every
// way out), then zipped; the old archive is replaced only when the new one is complete. After
// that Ctrl_Junk01 gets today's date scrambled and BKUPDEST the archive's path (failures of
// these two are passed over). Messages are the answer's; nothing is shown.
ResultOf<BackupOutcome> RunBackup(db::Connection& conn, const ControlList& list, const QString& workFolder,
                                  const BackupProgress& progress = {});

// The fields a table's file carries: from the table's description, else from the catalogue.
ResultOf<db::TableDef> BackupTableDef(db::Connection& conn, const QString& table);

// ---- Unzip -----------------------------------------------------------------------------------

// Whether an entry name is a table file of a backup: "Bkup" + 17 digits + "_" + a table name
// (Dialect::isSafeName, no "#") + ".xml". Answers the table name, or nothing.
std::optional<QString> TableOfEntry(const QString& entryName);

// The key count of an archived table: the backup list's row of that name, else BackupControl's
// plain row of that name, else the first prefix row of BackupControl that begins the name (all
// without case); -1 when none.
int KeyCountFor(const QString& table, const ControlList& backupList, const ControlList& backupControl);

// "MM/DD/YYYY HH:MM:SS" from an entry prefix.
QString BackupMomentText(const QString& prefix);

struct Unzipped {
    QString folder;          // private folder inside the chosen one that holds the table files (canonical; FilesPath reaches them)
    QString prefix;          // the entries' 22-character prefix
    ControlList restoreList; // one row a table, marked, Bkup_Orig "F", with its key count
    std::shared_ptr<HeldFolder> held;   // the open folder and its lock, while in use (MakePrivateFolder)
    QString note;                       // PrivateFolder::unlisted of the folder
};

// Checks the archive's entries before extracting anything: their names, that none is a link, that
// each is encrypted as a backup's entries are, the password, that each holds a table file, and
// that all of them together fit the folder's free space by their declared sizes. Then extracts
// every entry into a new private folder inside `restoreFolder`, each no further than its declared
// size. `wrongPassword` is set when the password failed; an entry that opens under the password
// but holds something else says that the file is not a backup; an entry that does not unzip (CRC
// or inflate error) says the backup file is damaged. Every refusal of an entry names it. `table`
// is told each table's name.
ResultOf<Unzipped> UnzipArchive(const QString& archivePath, const QString& restoreFolder, const ControlList& backupList,
                                const ControlList& backupControl, bool* wrongPassword = nullptr,
                                const std::function<void(const QString& table)>& table = {});

// Removes the unzip's folder (RemovePrivateFolder); `unzipped` is emptied.
void RemoveUnzipFolder(Unzipped& unzipped);

// ---- Restore ---------------------------------------------------------------------------------

enum class RestoreType { Full, ReplaceOnly };

struct RestoreProgress {
    std::function<void(const QString& table)> table;   // LblRestFileProgress
    std::function<void(int percent)> fileMeter;         // MtrRestFileProgress
    std::function<void(int percent)> overallMeter;      // MtrRestProgress
};

// The restore: asks the warning of the type, then restores the marked tables one by one, each in
// one transaction (creation, emptying or key deletes, inserts, identity numbering). Shows every
// message of the restore and answers true when it ran to its end.
bool RunRestore(db::Connection& conn, const ControlList& restoreList, RestoreType type, const Unzipped& unzipped,
                const RestoreProgress& progress = {});

// The column a table created from its file gets for a file field, by the field's type (text with
// its width, long text, whole numbers, 64-bit numbers, bit, money, decimal, date and time, bytes,
// floating point, identity); nothing for a field the restore does not understand.
std::optional<db::ColumnDef> ColumnForField(const recordset::Field& field);
// The description of a table created from its file: every name safe (Dialect::isSafeName, no
// "#"), no name twice, every type understood, the key the first `keys` fields. Checked before
// any statement is built; nothing for a file the restore does not understand.
std::optional<db::TableDef> TableDefFromFile(const QString& table, const QList<recordset::Field>& fields, int keys);

} // namespace hv::backup
