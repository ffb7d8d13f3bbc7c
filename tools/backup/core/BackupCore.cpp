/*
 * Backs up and restores the database's tables. The BackupControl rows, expanded against the
 * database's tables, give the ControlList that the window marks and RunBackup reads. RunBackup
 * exports each marked table, inside one read snapshot, into a record-set file in a private work
 * folder, then zips those files into one archive. UnzipArchive checks such an archive entry by
 * entry before it writes anything, unzips it into another private folder and returns an Unzipped
 * record (folder, handle, entry prefix, restore list) that RunRestore reads. Progress goes out
 * through optional callbacks; failures come back as Result values with a message and a detail,
 * except in RunRestore, which shows its own messages and returns a bool.
 */
#include "BackupCore.h"

#include "Archive.h"
#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "ListBoxContains.h"
#include "Messages.h"
#include "RecordSetRows.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace hv::backup {

namespace {

// Every table and column name that ReadBackupControl puts into SQL is spelled as this description
// spells it, not as a literal.
const db::TableDef& backupControlDef()
{
    return schema::requireTable(u"BackupControl");
}

QString columnName(const char* column)
{
    return backupControlDef().requireColumn(QString::fromLatin1(column)).name;
}

// Truncates toward zero: 2 of 3 gives 66. A whole of zero or less gives 0, so an empty list never
// divides by zero.
int percentOf(double part, double whole)
{
    return whole > 0 ? static_cast<int>(std::trunc(part / whole * 100.0)) : 0;
}

// Calls the callback only when one is set, so callers may leave any progress callback empty.
void tell(const std::function<void(const QString&)>& f, const QString& text)
{
    if (f)
        f(text);
}

void tell(const std::function<void(int)>& f, int value)
{
    if (f)
        f(value);
}

// A failure about a file of a private folder, which is reached through the folder's handle, names
// the folder by its path.
Result namedByPath(Result r, const QString& through, const QString& path)
{
    // A path that runs through the folder's handle is rewritten to the folder's own path, so a
    // message names a place the user can find.
    r.message.replace(through + u'/', path + u'/');
    r.detail.replace(through + u'/', path + u'/');
    return r;
}

// The table's key columns, else its first column: every table is read in a fixed order.
QString orderBy(const db::TableDef& def)
{
    // For key columns A and B this gives "A, B"; a table with no key is ordered by its first
    // column, so every export has a repeatable row order.
    return def.key.isEmpty() ? def.columns.front().name : def.key.join(QStringLiteral(", "));
}

} // namespace

// ---- Lists ------------------------------------------------------------------------------------

ResultOf<ControlList> ReadBackupControl(db::Connection& conn)
{
    // The SELECT lists five columns in a fixed order, and the loop below reads them by position 0
    // to 4. A change to the column list needs the same change to the push_back.
    const QString file = columnName("Bkup_File");
    const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %1")
                            .arg(file, columnName("Bkup_StartsWith"), columnName("Bkup_Orig"), columnName("Bkup_Check"),
                                 columnName("Bkup_Keys"), backupControlDef().name);
    const auto rows = conn.query(sql);
    // A failed query gives a failure that carries the connection's error text.
    if (!rows)
        return ResultOf<ControlList>::failure(QStringLiteral("Cannot read the BackupControl table."), conn.lastError());
    ControlList list;
    for (int i = 0; i < rows->size(); ++i) {
        const QVariantList& r = rows->raw(i);
        list.push_back({r.value(0).toString(), db::variantToFlag(r.value(1)), r.value(2).toString(), db::variantToFlag(r.value(3)),
                        r.value(4).toInt()});
    }
    return ResultOf<ControlList>::success(std::move(list));
}

// A row with Bkup_StartsWith is a prefix: it stands for every table whose name begins with it,
// ignoring case, and each copy takes that table's name. Any other row is kept only when its table
// exists. Names are kept once, ignoring case, and the first row to reach a table wins, so a prefix
// row earlier in the control order decides the flags of a table that a later exact row also names.
ControlList BuildBackupList(const ControlList& backupControl, const QStringList& tableNames)
{
    ControlList list;
    QSet<QString> listed;   // upper-case names
    auto add = [&](ControlRow row) {
        if (listed.contains(row.Bkup_File.toUpper()))
            return;
        listed.insert(row.Bkup_File.toUpper());
        list.push_back(std::move(row));
    };
    for (const ControlRow& c : backupControl) {
        if (c.Bkup_StartsWith) {
            for (const QString& table : tableNames) {
                // An empty prefix would match every table, so it matches none.
                if (!c.Bkup_File.isEmpty() && table.startsWith(c.Bkup_File, Qt::CaseInsensitive)) {
                    ControlRow row = c;
                    row.Bkup_File = table;
                    add(std::move(row));
                }
            }
        } else if (ListBoxContains(tableNames, c.Bkup_File)) {
            add(c);
        }
    }
    return list;
}

// With StartsWith or Check as the column, rows whose flag is false come first; ties, and every
// pair under File, go by name ignoring case. The sort is stable, so names that differ only in case
// keep their order.
void SortList(ControlList& list, SortColumn column)
{
    auto byName = [](const ControlRow& a, const ControlRow& b) { return a.Bkup_File.compare(b.Bkup_File, Qt::CaseInsensitive) < 0; };
    std::stable_sort(list.begin(), list.end(), [&](const ControlRow& a, const ControlRow& b) {
        if (column == SortColumn::StartsWith && a.Bkup_StartsWith != b.Bkup_StartsWith)
            return !a.Bkup_StartsWith;
        if (column == SortColumn::Check && a.Bkup_Check != b.Bkup_Check)
            return !a.Bkup_Check;
        return byName(a, b);
    });
}

void MarkAll(ControlList& list, bool mark)
{
    for (ControlRow& r : list)
        r.Bkup_Check = mark;
}

// Trailing slashes are cut down to one: "a//" gives "a/", "/" stays "/", and an empty folder gives
// "/".
QString WithSlash(const QString& folder)
{
    QString f = folder;
    while (f.endsWith(u'/') && f.size() > 1)
        f.chop(1);
    return f.endsWith(u'/') ? f : f + u'/';
}

QString DefaultFolder()
{
    return WithSlash(DocumentsFolder());
}

// Both path rows are read with the documents folder as their default. RemoveLeftovers runs before
// the control table is read, so folders left by a killed backup or unzip are cleared at each
// start-up.
ResultOf<Startup> LoadStartup(db::Connection& conn, const std::function<void(const QString&)>& status)
{
    Startup s;
    s.defaultFolder = DefaultFolder();
    tell(status, QStringLiteral("Creating backup control ..."));
    const auto dest = FindPathRow(conn, QString::fromLatin1(kSystemUser), QString::fromLatin1(kBackupDestKey), s.defaultFolder, {}, {}, true);
    const auto work = FindPathRow(conn, QString::fromLatin1(kSystemUser), QString::fromLatin1(kBackupWorkKey), s.defaultFolder, {}, {}, true);
    if (!dest || !work)
        return ResultOf<Startup>::failure(QStringLiteral("Cannot read the Path table."), conn.lastError());
    s.backupDest = *dest;
    s.backupWork = *work;
    RemoveLeftovers();
    auto control = ReadBackupControl(conn);
    if (!control.ok)
        return ResultOf<Startup>::from(control);
    s.backupControl = control.value;
    tell(status, QStringLiteral("Loading backup control ..."));
    const QStringList tables = conn.userTables();
    // The status steps count the control rows; the list itself is built afterwards in the single
    // call below.
    const int n = static_cast<int>(s.backupControl.size());
    for (int i = 0; i < n; ++i)
        tell(status, QStringLiteral("Loading backup control %1%...").arg(percentOf(i + 1, n)));
    s.backupList = BuildBackupList(s.backupControl, tables);
    return ResultOf<Startup>::success(std::move(s));
}

// Saved under the same user and key that LoadStartup reads back as backupWork.
void SaveWorkFolder(db::Connection& conn, const QString& folder)
{
    SavePathRow(conn, QString::fromLatin1(kSystemUser), QString::fromLatin1(kBackupWorkKey), folder, {}, QDateTime::currentDateTime());
}

// ---- Backup -----------------------------------------------------------------------------------

ResultOf<db::TableDef> BackupTableDef(db::Connection& conn, const QString& table)
{
    // The schema description is copied and takes the asked name, so the export uses the spelling
    // the list holds. The live database description is the fallback, and a table described by
    // neither fails.
    if (const db::TableDef* def = schema::findTable(table)) {
        db::TableDef copy = *def;
        copy.name = table;
        return ResultOf<db::TableDef>::success(std::move(copy));
    }
    if (auto def = conn.describeTable(table))
        return ResultOf<db::TableDef>::success(std::move(*def));
    return ResultOf<db::TableDef>::failure(QStringLiteral("Could not query file \"%1\".").arg(table), conn.lastError());
}

namespace {

// The message for a value that no table file can hold: the table, the row by its key (by its
// first column when it has none) and the column.
QString unwritableValue(const QString& table, const db::TableDef& def, const QStringList& columns, const QVariantList& values,
                        const QString& column)
{
    // Each key column becomes "name = value", with text in quotes and NULL for a null. A column
    // missing from the list gives index -1, and the out-of-range QVariant then prints as NULL.
    QStringList key;
    // A table without a described key is read in the order of its first column: that names the row.
    for (const QString& k : def.key.isEmpty() ? QStringList{columns.value(0)} : def.key) {
        const QVariant v = values.value(static_cast<int>(columns.indexOf(k)));
        key << QStringLiteral("%1 = %2").arg(k, v.isNull() ? QStringLiteral("NULL")
                                                 : v.typeId() == QMetaType::QString ? u'"' + v.toString() + u'"'
                                                                                    : v.toString());
    }
    const QString row = QStringLiteral("row %1").arg(key.join(QStringLiteral(", ")));
    return QStringLiteral("The table \"%1\" cannot be backed up: the %2 holds in the column \"%3\" a value that a backup file cannot hold.")
        .arg(table, row, column);
}

// Writes one table into its record-set file, row by row, inside the open snapshot.
Result exportTable(db::Connection& conn, const QString& table, const QString& path, const std::function<void(double)>& within)
{
    const QString failed = QStringLiteral("Could not query file \"%1\".").arg(table);
    // Unsafe or temporary names are refused before any SQL is built from the name.
    if (!db::Dialect::isSafeName(table) || db::Dialect::isTemporaryName(table))
        return Result::failure(failed, QStringLiteral("The table name is not one the system builds."));
    const auto def = BackupTableDef(conn, table);
    if (!def.ok)
        return def;
    QList<recordset::Field> fields;
    QStringList columns;
    for (const db::ColumnDef& c : def.value.columns) {
        fields << recordset::fieldOf(c);
        columns << c.name;
    }
    const QString from = db::Dialect::tableRef(table);
    // The count only scales the progress; a failed count still stops the export.
    const qint64 total = conn.scalar(QStringLiteral("SELECT count(*) FROM ") + from).toLongLong();
    if (!conn.lastError().isEmpty())
        return Result::failure(failed, conn.lastError());

    QFile file(path);
    // NewOnly never overwrites a file that is already there, and only the owner may read or write
    // the new file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Result::failure(QStringLiteral("Cannot write the file \"%1\".").arg(path), file.errorString());
    recordset::RecordSetWriter writer(file);
    QString why;
    if (!writer.begin(fields, &why))
        return Result::failure(failed, why);
    qint64 done = 0;
    bool written = true;
    QString refused;   // the message for a value that cannot be written
    // The callback returns false to stop the read at the first row the writer refuses. When the
    // writer names the field, the message names the row and the column.
    const bool read = conn.forEachRow(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QStringLiteral(", ")), from, orderBy(def.value)),
                                      {}, [&](const QVariantList& values) {
                                          if (!writer.writeRow(values, &why)) {
                                              written = false;
                                              if (writer.failedField() >= 0)
                                                  refused = unwritableValue(table, def.value, columns, values, columns.value(writer.failedField()));
                                              return false;
                                          }
                                          // Progress is reported every 1000 rows and never passes
                                          // 1.0: at row 2000 of 10000 it reports 0.2.
                                          if (within && ++done % 1000 == 0 && total > 0)
                                              within(std::min(1.0, double(done) / double(total)));
                                          return true;
                                      });
    // The refused-value message is checked first, so it is not replaced by the general read
    // failure.
    if (!refused.isEmpty())
        return Result::failure(refused, why);
    if (!read)
        return Result::failure(failed, conn.lastError());
    if (!written || !writer.finish(&why))
        return Result::failure(failed, why);
    // Flushing and checking the error before close makes a late write failure a failure of the
    // export.
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return Result::failure(QStringLiteral("Cannot write the file \"%1\".").arg(path), file.errorString());
    file.close();
    return Result::success();
}

} // namespace

ResultOf<BackupOutcome> RunBackup(db::Connection& conn, const ControlList& list, const QString& workFolder, const BackupProgress& progress)
{
    using Answer = ResultOf<BackupOutcome>;
    // The work folder must exist and at least one row must be marked; this also makes list.front()
    // below valid.
    if (workFolder.trimmed().isEmpty() || !QFileInfo(workFolder).isDir())
        return Answer::failure(QStringLiteral("Folder destination does not exist."));
    if (std::none_of(list.begin(), list.end(), [](const ControlRow& r) { return r.Bkup_Check; }))
        return Answer::failure(QStringLiteral("No tables are marked for backup."));

    BackupOutcome out;
    const QString folder = WithSlash(workFolder);
    // The archive sits in the work folder itself, outside the private folder, so it survives the
    // folder's removal.
    out.archivePath = folder + QString::fromLatin1(kArchiveName);
    out.prefix = TimeStampName(QStringLiteral("Bkup")) + u'_';
    tell(progress.exportMeter, 0);

    // The table files live in a private folder of their own, removed on every way out; a killed
    // backup leaves it to the next start-up (RemoveLeftovers).
    auto made = MakePrivateFolder(workFolder, kBackupFolderPattern);
    if (!made.ok)
        return Answer::from(made);
    PrivateFolder& files = made.value;
    // Runs on every return, success included; the archive has been fully written by then.
    const auto removeFiles = qScopeGuard([&] { RemovePrivateFolder(files); });
    out.note = files.unlisted;
    const QDir filesDir(FilesPath(files.path, files.held));
    const auto named = [&](const Result& r) { return Answer::from(namedByPath(r, filesDir.path(), files.path)); };

    tell(progress.status, QStringLiteral("Exporting files ..."));
    // All the tables are read in one snapshot, so the backup holds them as of one moment.
    if (!conn.beginReadSnapshot())
        return Answer::failure(QStringLiteral("Could not query file \"%1\".").arg(list.front().Bkup_File), conn.lastError());
    const int n = static_cast<int>(list.size());
    QStringList paths;
    for (int i = 0; i < n; ++i) {
        const ControlRow& row = list[static_cast<size_t>(i)];
        // The meter counts the list's rows and moves on within a table as its rows are written.
        if (!row.Bkup_Check) {
            // Unmarked rows still move the meter, so it reaches 100 at the list's end.
            tell(progress.exportMeter, percentOf(i + 1, n));
            continue;
        }
        tell(progress.exportMeter, percentOf(i, n));
        tell(progress.table, row.Bkup_File);
        const QString entry = out.prefix + row.Bkup_File + QStringLiteral(".xml");
        const QString path = filesDir.filePath(entry);
        // The meter moves between i and i+1 inside a table: with 4 rows, i = 1 and half the rows
        // written gives percentOf(1.5, 4) = 37.
        const Result r = exportTable(conn, row.Bkup_File, path, [&](double within) {
            tell(progress.exportMeter, percentOf(i + within, n));
        });
        if (!r.ok) {
            // The snapshot is closed before the failure goes back.
            conn.rollbackIfOpen();
            return named(r);
        }
        out.tables << row.Bkup_File;
        paths << path;
        tell(progress.exportMeter, percentOf(i + 1, n));
    }
    conn.commit();
    tell(progress.table, QStringLiteral("Data exported."));
    tell(progress.status, QStringLiteral("Zipping files ..."));

    archive::ZipWriter zip;
    Result r = zip.open(out.archivePath, QString::fromLatin1(kArchivePassword));
    // Cumulative sizes: files of 100 and 300 bytes give {100, 400}.
    std::vector<qint64> ends;   // where each entry's bytes end, for the label
    qint64 total = 0;
    // Adding stops at the first failure, and that failure is returned below.
    for (int i = 0; r.ok && i < paths.size(); ++i) {
        r = zip.addFile(QFileInfo(paths[i]).fileName(), paths[i]);
        total += QFileInfo(paths[i]).size();
        ends.push_back(total);
    }
    if (!r.ok)
        return named(r);
    int shown = -1;
    r = zip.close([&](double done) {
        const qint64 at = static_cast<qint64>(done * double(total));
        // upper_bound finds the file being zipped: with ends {100, 400}, 250 bytes done gives
        // entry 1. At 400 it gives 2, which is past the last file, so the label is left as it is.
        const int entry = static_cast<int>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
        if (entry != shown && entry < paths.size()) {
            shown = entry;
            tell(progress.zipLabel, QFileInfo(paths[entry]).fileName());
        }
    });
    if (!r.ok)
        return named(r);
    out.size = QFileInfo(out.archivePath).size();
    out.completeText = QStringLiteral("Backup Complete. %1 bytes.").arg(out.size);
    tell(progress.zipLabel, out.completeText);

    // The last backup's date; a failure is passed over.
    {
        db::Transaction tx(conn);
        const auto& control = schema::requireTable(u"Control");
        // The date is stored scrambled in the Control table, in its own transaction, committed
        // only when the update succeeds.
        if (tx.ok()
            && conn.exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(control.name, control.requireColumn(u"Ctrl_Junk01").name),
                         {ScrambleText(FormatDateText(QStringLiteral("mm/dd/yyyy"), QDateTime::currentDateTime()))}))
            tx.commit();
    }
    tell(progress.status, QStringLiteral("Deleting temporary files ..."));
    // The archive's path becomes the saved backup destination.
    SavePathRow(conn, QString::fromLatin1(kSystemUser), QString::fromLatin1(kBackupDestKey), out.archivePath, {},
                QDateTime::currentDateTime());
    return Answer::success(std::move(out));
}

// ---- Unzip ------------------------------------------------------------------------------------

std::optional<QString> TableOfEntry(const QString& entryName)
{
    // An entry must be "Bkup", seventeen digits, an underscore, the table and ".xml", the shape
    // RunBackup writes. The table name must also be safe and not temporary.
    static const QRegularExpression pattern(QStringLiteral("^Bkup[0-9]{17}_(.+)\\.xml$"));
    const auto m = pattern.match(entryName);
    if (!m.hasMatch())
        return std::nullopt;
    const QString table = m.captured(1);
    if (!db::Dialect::isSafeName(table) || db::Dialect::isTemporaryName(table))
        return std::nullopt;
    return table;
}

// First the backup list's row with that name, ignoring case, then an exact control row, then the
// first prefix row the table starts with. With no match it gives -1, which RunRestore treats as a
// table it cannot restore.
int KeyCountFor(const QString& table, const ControlList& backupList, const ControlList& backupControl)
{
    for (const ControlRow& r : backupList)
        if (r.Bkup_File.compare(table, Qt::CaseInsensitive) == 0)
            return r.Bkup_Keys;
    for (const ControlRow& r : backupControl)
        if (!r.Bkup_StartsWith && r.Bkup_File.compare(table, Qt::CaseInsensitive) == 0)
            return r.Bkup_Keys;
    for (const ControlRow& r : backupControl)
        if (r.Bkup_StartsWith && !r.Bkup_File.isEmpty() && table.startsWith(r.Bkup_File, Qt::CaseInsensitive))
            return r.Bkup_Keys;
    return -1;
}

QString BackupMomentText(const QString& prefix)
{
    // Slices the prefix after its four letters: digits d0 to d16 become "d0d1/d2d3/d4d5d6d7
    // d8d9:d10d11:d12d13".
    return prefix.mid(4, 2) + u'/' + prefix.mid(6, 2) + u'/' + prefix.mid(8, 4) + u' ' + prefix.mid(12, 2) + u':'
        + prefix.mid(14, 2) + u':' + prefix.mid(16, 2);
}

void RemoveUnzipFolder(Unzipped& unzipped)
{
    // The folder is rebuilt from the saved path and handle, and the record is cleared afterwards
    // so it cannot point at a removed folder.
    PrivateFolder folder{unzipped.folder, unzipped.held, {}};
    RemovePrivateFolder(folder);
    unzipped = {};
}

ResultOf<Unzipped> UnzipArchive(const QString& archivePath, const QString& restoreFolder, const ControlList& backupList,
                                const ControlList& backupControl, bool* wrongPassword,
                                const std::function<void(const QString&)>& table)
{
    using Answer = ResultOf<Unzipped>;
    // Cleared first, so the caller sees only this call's answer.
    if (wrongPassword)
        *wrongPassword = false;
    if (restoreFolder.trimmed().isEmpty() || !QFileInfo(restoreFolder).isDir())
        return Answer::failure(QStringLiteral("The folder destination does not exist."));
    archive::ZipReader zip;
    if (const Result r = zip.open(archivePath, QString::fromLatin1(kArchivePassword)); !r.ok)
        return Answer::from(r);
    const QStringList entries = zip.entryNames();
    if (entries.isEmpty())
        return Answer::failure(QStringLiteral("The backup file \"%1\" holds no tables.").arg(archivePath));
    auto notABackup = [&](const QString& entry, const QString& what) {
        return Answer::failure(
            QStringLiteral("The file \"%1\" is not a Halvern backup: its entry \"%2\" %3.").arg(QFileInfo(archivePath).fileName(), entry, what));
    };
    Unzipped out;
    QStringList tables;
    // Only the first entry of each table name, ignoring case, is extracted; later duplicates are
    // still checked below.
    QList<int> extracted;   // the first entry of each table
    QSet<QString> seen;
    for (int i = 0; i < entries.size(); ++i) {
        const auto t = TableOfEntry(entries[i]);
        const QString prefix = entries[i].left(kPrefixLength);
        // Every entry must name a table and share the first entry's prefix, or the whole archive
        // is refused.
        if (!t || (!out.prefix.isEmpty() && prefix != out.prefix))
            return notABackup(entries[i], QStringLiteral("is not a table file of a backup"));
        out.prefix = prefix;
        tables << *t;
        if (!seen.contains(t->toUpper()))
            extracted << i;
        seen.insert(t->toUpper());
    }
    auto damaged = [&](const QString& entry, const QString& detail) {
        return Answer::failure(QStringLiteral("The backup file is damaged: \"%1\" cannot be unzipped.").arg(entry), detail);
    };
    auto noRoom = [&](qint64 needed, qint64 free) {
        return Answer::failure(QStringLiteral("The backup file needs %1 bytes to unzip, but the folder \"%2\" has only %3 bytes free.")
                                   .arg(needed)
                                   .arg(restoreFolder)
                                   .arg(free));
    };
    auto wrong = [&](const QString& detail) {
        if (wrongPassword)
            *wrongPassword = true;
        return Answer::failure(QStringLiteral("The password for this backup is not correct."), detail);
    };
    qint64 needed = 0;   // the declared sizes of the entries to extract
    // Each entry is checked before any file is written, so a bad entry anywhere leaves nothing
    // behind.
    for (int i = 0; i < entries.size(); ++i) {
        // Only entries made as the backup makes them: files, encrypted under the backup's password.
        if (zip.isLink(i))
            return notABackup(entries[i], QStringLiteral("is a link"));
        if (!zip.isEncryptedAsWritten(i))
            return notABackup(entries[i], QStringLiteral("is not encrypted as the entries of a backup are"));
        bool wrongOne = false;
        if (const Result r = zip.checkEntry(i, &wrongOne); !r.ok)
            return wrongOne ? wrong(r.detail) : damaged(entries[i], r.detail);
        // The encryption checks one byte of the password: a wrong one that passes it decrypts to
        // bytes that do not unzip. An entry that unzips whole under the password holds something
        // else than a table file.
        const auto head = zip.head(i, 4);
        if (!head || *head != QByteArrayLiteral("<xml")) {
            if (!head || !zip.checkContent(i).ok)
                return wrong(entries[i]);
            return notABackup(entries[i], head->startsWith("PK\x03\x04") ? QStringLiteral("holds a zip archive")
                                                                          : QStringLiteral("does not hold a table file"));
        }
        const qint64 size = zip.entrySize(i);
        if (size < 0)
            return damaged(entries[i], QStringLiteral("The entry does not declare its size."));
        if (extracted.contains(i))
            needed = size > std::numeric_limits<qint64>::max() - needed ? std::numeric_limits<qint64>::max() : needed + size;
    }
    // All of them must fit before the first is written.
    if (const qint64 free = QStorageInfo(restoreFolder).bytesAvailable(); free >= 0 && needed > free)
        return noRoom(needed, free);
    // A killed unzip leaves its folder to the next start-up (RemoveLeftovers).
    auto made = MakePrivateFolder(restoreFolder, kUnzipFolderPattern);
    if (!made.ok)
        return Answer::from(made);
    out.folder = made.value.path;
    out.held = made.value.held;
    out.note = made.value.unlisted;
    const QDir files(FilesPath(out.folder, out.held));
    for (const int i : extracted) {
        tell(table, tables[i]);
        // The folder's free space may have gone to others meanwhile.
        if (const qint64 free = QStorageInfo(files.path()).bytesAvailable(); free >= 0 && needed > free) {
            RemoveUnzipFolder(out);
            return noRoom(needed, free);
        }
        bool unreadable = false;
        if (Result r = zip.extract(i, files.filePath(entries[i]), {}, &unreadable); !r.ok) {
            r = namedByPath(r, files.path(), out.folder);
            RemoveUnzipFolder(out);
            // An unreadable entry is reported as damage to the archive; any other failure, such as
            // a failed write, comes back as extract gave it.
            return unreadable ? damaged(entries[i], r.message + u' ' + r.detail) : Answer::from(r);
        }
        needed -= zip.entrySize(i);
        // Restore rows start marked, with the original flag "F" and the key count that KeyCountFor
        // finds.
        out.restoreList.push_back({tables[i], false, QStringLiteral("F"), true, KeyCountFor(tables[i], backupList, backupControl)});
    }
    return Answer::success(std::move(out));
}

// ---- Restore ----------------------------------------------------------------------------------

std::optional<db::ColumnDef> ColumnForField(const recordset::Field& f)
{
    using recordset::FieldType;
    db::ColumnDef c;
    c.name = f.name;
    c.nullable = f.nullable;
    // Integer, SmallInt and TinyInt all become Int; Text without a size and LongText become NText;
    // both binary kinds become Image.
    switch (f.type) {
    case FieldType::Text:
        if (f.size <= 0)
            c.type = db::ColumnType::NText;
        else
            c.type = db::ColumnType::VarChar, c.size = f.size;
        break;
    case FieldType::LongText: c.type = db::ColumnType::NText; break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::TinyInt: c.type = db::ColumnType::Int; break;
    case FieldType::BigInt: c.type = db::ColumnType::BigInt; break;
    case FieldType::Bit: c.type = db::ColumnType::Bit; break;
    case FieldType::Money: c.type = db::ColumnType::Money; break;
    case FieldType::Decimal:
        // A Decimal needs a precision from 1 to 38 and a scale from 0 up to the precision, or the
        // field is not understood.
        if (f.precision <= 0 || f.precision > 38 || f.scale < 0 || f.scale > f.precision)
            return std::nullopt;
        c.type = db::ColumnType::Decimal, c.size = f.precision, c.scale = f.scale;
        break;
    case FieldType::Float: c.type = db::ColumnType::Float; break;
    case FieldType::DateTime: c.type = db::ColumnType::DateTime; break;
    case FieldType::Binary:
    case FieldType::LongBinary: c.type = db::ColumnType::Image; break;
    }
    // Auto-increment is allowed only on Int or BigInt and makes the column an identity that cannot
    // be null.
    if (f.autoIncrement) {
        if (c.type != db::ColumnType::Int && c.type != db::ColumnType::BigInt)
            return std::nullopt;
        c.identity = true;
        c.nullable = false;
    }
    return c;
}

std::optional<db::TableDef> TableDefFromFile(const QString& table, const QList<recordset::Field>& fields, int keys)
{
    auto safe = [](const QString& name) { return db::Dialect::isSafeName(name) && !db::Dialect::isTemporaryName(name); };
    // Refuses an unsafe or temporary table name, a file with no fields, and a key count outside 0
    // to the number of fields.
    if (!safe(table) || fields.isEmpty() || keys < 0 || keys > fields.size())
        return std::nullopt;
    db::TableDef def;
    def.name = table;
    QSet<QString> names;
    for (const recordset::Field& f : fields) {
        // A duplicate field name, ignoring case, makes the whole definition fail.
        if (!safe(f.name) || names.contains(f.name.toUpper()))
            return std::nullopt;
        names.insert(f.name.toUpper());
        auto c = ColumnForField(f);
        if (!c)
            return std::nullopt;
        def.columns.push_back(*c);
    }
    // The first keys columns form the key and cannot be null: with keys = 2, the first two fields.
    for (int i = 0; i < keys; ++i) {
        def.key << def.columns[static_cast<size_t>(i)].name;
        def.columns[static_cast<size_t>(i)].nullable = false;
    }
    return def;
}

namespace {

// Holds references to RunRestore's arguments, so it is valid only during that call. k and m place
// this table in the overall meter.
struct TableRun {
    db::Connection& conn;
    const ControlRow& row;
    RestoreType type;
    const Unzipped& unzipped;
    const RestoreProgress& progress;
    int k;   // 1-based number among the marked tables
    int m;   // marked tables
};

QString cannotWrite(const QString& table, qint64 record)
{
    return QStringLiteral("Cannot write to target file \"%1\" for record number %2. Aborting.").arg(table).arg(record);
}

QString notUnderstood(const QString& table)
{
    return QStringLiteral("File \"%1\" contains a field definition that Halvern does not understand. Aborting.").arg(table);
}

// The table's columns as stored, described where we can (types, identity).
db::TableDef targetDefinition(db::Connection& conn, const QString& table, const QStringList& stored)
{
    // Three sources, in order: the schema description with any stored columns it lacks added as
    // NText, then the live database description, then every stored column as NText.
    if (const db::TableDef* known = schema::findTable(table)) {
        db::TableDef def = *known;
        def.name = table;
        // Stored columns that the description lacks are written in their stored spelling.
        for (const QString& c : stored)
            if (!def.column(c))
                def.columns.push_back({c, db::ColumnType::NText});
        return def;
    }
    if (auto def = conn.describeTable(table))
        return *def;
    db::TableDef def;
    def.name = table;
    for (const QString& c : stored)
        def.columns.push_back({c, db::ColumnType::NText});
    return def;
}

Result restoreTable(const TableRun& t)
{
    const QString& table = t.row.Bkup_File;
    const QString cannotOpen = QStringLiteral("Cannot open file \"%1\" for restore. Aborting.").arg(table);
    if (!db::Dialect::isSafeName(table) || db::Dialect::isTemporaryName(table))
        return Result::failure(cannotOpen);
    // The file name is the archive's prefix, the table and ".xml", the shape RunBackup gives its
    // entries.
    QFile file(QDir(FilesPath(t.unzipped.folder, t.unzipped.held)).filePath(t.unzipped.prefix + table + QStringLiteral(".xml")));
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(cannotOpen, file.errorString());
    recordset::RecordSetReader reader(file);
    if (!reader.open())
        return Result::failure(cannotOpen, reader.error());
    const QList<recordset::Field>& fields = reader.fields();
    db::Connection& conn = t.conn;

    // The whole table loads in one bulk transaction; every return before the commit below leaves
    // it uncommitted.
    db::Transaction tx(conn, db::TxMode::Bulk);
    if (!tx.ok())
        return Result::failure(QStringLiteral("Cannot open target file \"%1\" for restore. Aborting.").arg(table), conn.lastError());
    if (!TableExists(conn, table)) {
        const db::TableDef* known = schema::findTable(table);
        // Only a table whose described name is spelled exactly as the table is created by its own
        // routine; any other table is built from the file's fields and the row's key count.
        if (known && known->name == table) {
            QString name = table;
            if (!FindTableRoutine(table)(name, false, false, conn))
                return Result::failure(QStringLiteral("Cannot create table \"%1\". Restore will abort.").arg(table), conn.lastError());
        } else {
            const auto def = TableDefFromFile(table, fields, t.row.Bkup_Keys);
            if (!def)
                return Result::failure(notUnderstood(table));
            QString name = table;
            if (!CreateTable(*def, name, false, false, conn))
                return Result::failure(QStringLiteral("Halvern cannot properly define File \"%1\". Aborting.").arg(table), conn.lastError());
        }
    }
    QStringList stored;
    // The table's columns as the database holds them; none means the table cannot be used.
    if (const auto rows = conn.query(conn.dialect().tableColumnsSql(), {table}))
        for (int i = 0; i < rows->size(); ++i)
            stored << rows->raw(i).value(0).toString();
    if (stored.isEmpty())
        return Result::failure(QStringLiteral("Cannot open target file \"%1\" for restore. Aborting.").arg(table), conn.lastError());
    const db::TableDef target = targetDefinition(conn, table, stored);

    // Fields matched to the stored columns by name.
    QStringList columns;
    QList<int> positions;
    for (int i = 0; i < fields.size(); ++i) {
        // Fields that are not stored columns, or that repeat a name already taken, are skipped.
        // positions maps each insert column back to its field in the file.
        if (!ListBoxContains(stored, fields[i].name) || ListBoxContains(columns, fields[i].name))
            continue;
        const QString name = target.canonicalColumnName(fields[i].name);
        columns << (name.isEmpty() ? fields[i].name : name);
        positions << i;
    }
    if (columns.isEmpty())
        return Result::failure(notUnderstood(table));
    const QString from = db::Dialect::tableRef(table);
    const QString insert = db::Dialect::insertSql(target, table, columns);

    // ReplaceOnly needs a key; a table without one is emptied and reloaded as in a full restore.
    const bool replace = t.type == RestoreType::ReplaceOnly && t.row.Bkup_Keys > 0;
    QString deleteSql;
    QList<int> keyPositions;
    if (!replace) {
        if (!conn.exec(QStringLiteral("DELETE FROM ") + from))
            return Result::failure(QStringLiteral("Cannot empty table \"%1\". Restore will abort.").arg(table), conn.lastError());
    } else {
        // The key: the table's first Bkup_Keys columns, paired with the file's fields by name.
        if (t.row.Bkup_Keys > stored.size())
            return Result::failure(notUnderstood(table));
        QStringList terms;
        // Each of the first Bkup_Keys stored columns must match a field in the file, ignoring
        // case. The DELETE then removes a row with the same key before each insert, so rows the
        // file lacks stay.
        for (int i = 0; i < t.row.Bkup_Keys; ++i) {
            int at = -1;
            for (int f = 0; f < fields.size() && at < 0; ++f)
                if (fields[f].name.compare(stored[i], Qt::CaseInsensitive) == 0)
                    at = f;
            if (at < 0)
                return Result::failure(notUnderstood(table));
            keyPositions << at;
            const QString name = target.canonicalColumnName(stored[i]);
            terms << (name.isEmpty() ? stored[i] : name) + QStringLiteral(" = ?");
        }
        deleteSql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(from, terms.join(QStringLiteral(" AND ")));
    }

    // At least 1, so an empty file still gives a whole to divide by.
    const qint64 size = std::max<qint64>(1, file.size());
    qint64 record = 0;
    QVariantList values, bound, keyValues;
    while (reader.next(values)) {
        ++record;
        if (record % 256 == 0) {
            const int fileMeter = percentOf(double(file.pos()), double(size));
            tell(t.progress.fileMeter, std::min(fileMeter, 99));
            // The file meter stops at 99 until the table commits. With k = 2, m = 4 and half the
            // file read: 25 + percentOf(0.5, 4) = 25 + 12 = 37.
            tell(t.progress.overallMeter, percentOf(t.k - 1, t.m) + percentOf(std::min(fileMeter, 99) / 100.0, t.m));
        }
        if (replace) {
            keyValues.clear();
            for (const int p : keyPositions)
                keyValues << values.value(p);
            if (!conn.exec(deleteSql, keyValues))
                return Result::failure(cannotWrite(table, record), conn.lastError());
        }
        bound.clear();
        for (const int p : positions)
            bound << values.value(p);
        if (!conn.exec(insert, bound))
            return Result::failure(cannotWrite(table, record), conn.lastError());
    }
    // A file that is not well-formed cannot be read; a value that does not fit stops at its record.
    if (!reader.error().isEmpty())
        return Result::failure(reader.unreadable() ? cannotOpen : cannotWrite(table, record + 1), reader.error());
    // The identity is resynced before the commit, inside the same transaction.
    if (!ResyncIdentity(target, table, conn))
        return Result::failure(cannotWrite(table, record), conn.lastError());
    if (!tx.commit())
        return Result::failure(cannotWrite(table, record), conn.lastError());
    tell(t.progress.fileMeter, 100);
    return Result::success();
}

} // namespace

bool RunRestore(db::Connection& conn, const ControlList& restoreList, RestoreType type, const Unzipped& unzipped,
                const RestoreProgress& progress)
{
    const QString warning = type == RestoreType::Full
        ? QStringLiteral("WARNING! You are about to completely replace all of the files that are marked. ARE YOU SURE?")
        : QStringLiteral("WARNING! You are about to replace existing in the files that are marked. ARE YOU SURE?");
    // Any answer but Yes stops before anything is written.
    if (messages().show(MsgKind::Warning, warning, MsgButtons::YesNoCancel, {}) != MsgAnswer::Yes)
        return false;
    tell(progress.table, QString());
    tell(progress.fileMeter, 0);
    tell(progress.overallMeter, 0);
    // m counts the marked rows, so the overall meter runs over the marked tables only.
    const int m = static_cast<int>(std::count_if(restoreList.begin(), restoreList.end(), [](const ControlRow& r) { return r.Bkup_Check; }));
    int k = 0;
    for (const ControlRow& row : restoreList) {
        if (!row.Bkup_Check)
            continue;
        ++k;
        tell(progress.table, row.Bkup_File);
        tell(progress.fileMeter, 0);
        if (row.Bkup_Keys < 0) {
            const auto answer = messages().show(
                MsgKind::Error,
                QStringLiteral("Halvern does not know how to restore file \"%1\". Press Yes if you want to continue restoring the remaining files.")
                    .arg(row.Bkup_File),
                MsgButtons::YesNoCancel, {});
            // Yes skips this table and goes on; No or Cancel ends the restore.
            if (answer == MsgAnswer::Yes)
                continue;
            return false;
        }
        // Each table commits on its own, so when a later table fails, the tables restored before
        // it stay restored.
        const Result r = restoreTable({conn, row, type, unzipped, progress, k, m});
        if (!r.ok) {
            showError(r.message);
            return false;
        }
        // After table k of m the meter shows percentOf(k, m): 50 after table 2 of 4.
        tell(progress.overallMeter, percentOf(k, m));
    }
    tell(progress.overallMeter, 100);
    tell(progress.table, QStringLiteral("Restore Complete"));
    return true;
}

} // namespace hv::backup
