/*
 * Holds the setup programs' shared work: editing the settings file's password, loading a
 * minimum-data XML file into its table, rebuilding an existing table to a definition through a
 * work table, connecting or creating the database for the dataset build, and the Initializer that
 * drops, creates and fills the whole database. Most routines tell the user through showError,
 * showInfo or ask and return only a flag or enum; the rebuild routines instead write their reason
 * into an optional `why`. Initializer::run reports to an InitObserver with stepStarted, then
 * status texts, then stepDone, for Database, Tables and Load in that order, and keeps its
 * connection in conn_, closed at the start of each run.
 */
#include "SetupCore.h"

#include "ConnectionSettings.h"
#include "CreateTables.h"
#include "DatabaseAdmin.h"
#include "IniFile.h"
#include "Messages.h"
#include "RecordSet.h"
#include "Result.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QDir>
#include <QThread>
#include <algorithm>

namespace hv::setup {

namespace {

// The system's message, followed by the reason when there is one.
QString withReason(const QString& text, const QString& why)
{
    // For example, "Cannot connect" with the reason "timeout" gives "Cannot connect\n\ntimeout";
    // an empty reason gives the text alone.
    return why.isEmpty() ? text : text + QStringLiteral("\n\n") + why;
}

// Callers that do not want the reason pass a null `why`.
void setWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

// The file's fields that name a column of the table must include each key column that the
// database does not fill itself (numbered, or with a default).
Result fileFitsTable(const db::TableDef& def, const QStringList& columns)
{
    // `columns` holds the table's names for the file's fields; an empty list means the file
    // matches no column at all.
    if (columns.isEmpty())
        return Result::failure(QStringLiteral("none of its fields is a column of the table %1.").arg(def.name));
    for (const QString& key : def.key) {
        const db::ColumnDef& c = def.requireColumn(key);
        // A key column may be absent from the file only when it is an identity column or has a
        // default value; the first other missing key column decides the message.
        if (!c.identity && !c.defaultValue && !columns.contains(c.name))
            return Result::failure(QStringLiteral("it has no field %1, the key of the table %2.").arg(c.name, def.name));
    }
    return Result::success();
}

} // namespace

QStringList BuildTableList()
{
    // Sorted ignoring case, so "Control" sorts before "defaults" and "Users" after "look…".
    QStringList names = schema::permanentTableNames();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QStringList MinimumDataTables()
{
    // The ten tables in the order the initialization loads them; each has its own file named after
    // it.
    return {QStringLiteral("BackupControl"), QStringLiteral("Control"),         QStringLiteral("Defaults"),
            QStringLiteral("LookCarDesc"),   QStringLiteral("LookCarLTLClass"), QStringLiteral("LookCarLTLNMFC"),
            QStringLiteral("LookCarType"),   QStringLiteral("QueryControl"),    QStringLiteral("QueryMaster"),
            QStringLiteral("Users")};
}

QString MinimumDataFile(const QString& folder, const QString& table)
{
    // For example, folder "data" and table "Users" give "data/Users.xml".
    return QDir(folder).filePath(table + QStringLiteral(".xml"));
}

// ---- Password ---------------------------------------------------------------------------------

PasswordResult UpdateSettingsPassword(const QString& programFolder, PasswordAction action, const QString& password,
                                      const QString& retype, const QString& successMessage)
{
    // Stays empty when the key is being removed.
    QString scrambled;
    if (action == PasswordAction::Update) {
        // Surrounding blanks are dropped from both entries before any check, so "abc " and "abc"
        // match and a password of blanks counts as empty.
        const QString first = password.trimmed();
        const QString second = retype.trimmed();
        if (first.isEmpty()) {
            showError(QStringLiteral("Please enter the password."));
            return PasswordResult::EmptyPassword;
        }
        if (second.isEmpty()) {
            showError(QStringLiteral("Please re-enter the password."));
            return PasswordResult::EmptyRetype;
        }
        if (first != second) {
            showError(QStringLiteral("You entered 2 different passwords. Please try again."));
            return PasswordResult::Mismatch;
        }
        // The connection keeps this many characters: a longer password would be stored and never work.
        if (first.size() > kMaxSettingsPasswordLength) {
            showError(QStringLiteral("The password may have at most %1 characters.").arg(kMaxSettingsPasswordLength));
            return PasswordResult::TooLong;
        }
        // Scrambled text carries single-byte characters only.
        if (!IsSingleByteText(first)) {
            showError(SingleByteOnlyMessage(QStringLiteral("The password")));
            return PasswordResult::NotSingleByte;
        }
        scrambled = ScrambleText(first);
    }
    bool written = false;
    // No settings file, one that cannot be loaded and a failed save all end in the same NotFound
    // result and message.
    if (const auto path = FindSettingsFile(programFolder)) {
        IniFile ini;
        if (ini.load(*path)) {
            // Update writes the scrambled text to Connect/Password; Remove deletes that key.
            if (action == PasswordAction::Update)
                ini.setValue(QStringLiteral("Connect"), QStringLiteral("Password"), scrambled);
            else
                ini.removeKey(QStringLiteral("Connect"), QStringLiteral("Password"));
            written = ini.save(*path);
        }
    }
    if (written) {
        showInfo(successMessage);
        return PasswordResult::Written;
    }
    showInfo(QStringLiteral("The HalvernConnect.ini file update was NOT successful. You may wish to contact support "
                            "for assistance."));
    return PasswordResult::NotFound;
}

// ---- Table load -------------------------------------------------------------------------------

bool StartNewTab(const QString& table, db::Connection& connection, bool* replaceRows)
{
    // Cleared first, so every early return leaves it false.
    if (replaceRows)
        *replaceRows = false;
    if (!TableExists(connection, table)) {
        showError(table + QStringLiteral(" table not found"));
        return false;
    }
    const db::TableDef* def = schema::findTable(table);
    // A table without a definition in the schema leaves the count null and gets the same "cannot
    // be selected" error.
    const QVariant count = def ? connection.scalar(QStringLiteral("SELECT count(*) FROM ") + db::Dialect::tableRef(def->name))
                               : QVariant();
    if (count.isNull()) {
        showError(table + QStringLiteral(" table cannot be selected"));
        return false;
    }
    const qint64 n = count.toLongLong();
    // Existing rows need a Yes; No and Cancel both stop. A Yes only sets replaceRows: LoadTable
    // deletes the rows later, inside its transaction.
    if (n > 0) {
        if (ask(QStringLiteral("%1 table already has %2 records. Delete them?").arg(table).arg(n), MsgButtons::YesNoCancel)
            != MsgAnswer::Yes)
            return false;
        if (replaceRows)
            *replaceRows = true;
    }
    return true;
}

bool LoadTable(const QString& table, const QString& dataFolder, db::Connection& connection, FileCheck check)
{
    const QString file = MinimumDataFile(dataFolder, table);
    // The whole file is read and checked before the table is touched; anything at its name but a
    // plain file (a FIFO, a device, a folder) is refused unopened, never waited for.
    std::optional<recordset::RecordSet> rs;
    QString error;
    bool missing = false;
    // A missing file in BeforeStart mode fails silently, so the initialization reports it as a
    // failed load; any other read failure is shown here.
    const auto read = [&] {
        rs = recordset::readRecordSetFile(file, &error, &missing);
        if (!rs && !(missing && check == FileCheck::BeforeStart))
            showError(QStringLiteral("The file %1 cannot be loaded: %2").arg(file, error));
        return rs.has_value();
    };
    // The initialization reads the file first: a missing one leaves the table alone, unasked.
    if (check == FileCheck::BeforeStart && !read())
        return false;
    bool replace = false;
    if (!StartNewTab(table, connection, &replace))
        return false;
    // Cannot be null here: StartNewTab returns false when the table has no definition.
    const db::TableDef* def = schema::findTable(table);
    // AtRead reads only after StartNewTab has checked the table and asked about its rows.
    if (check == FileCheck::AtRead && !read())
        return false;
    QList<int> fieldIndexes;
    QStringList columns;
    // Each file field is mapped to the table's column name; when two fields name the same column
    // only the first is used, and fieldIndexes keeps the file position for each entry of columns.
    for (int i = 0; i < rs->fields.size(); ++i) {
        const QString column = def->canonicalColumnName(rs->fields[i].name);
        if (column.isEmpty() || columns.contains(column))
            continue;   // a field the table lacks is ignored
        fieldIndexes << i;
        columns << column;
    }
    // A file of another table would empty this one and put nothing in its place.
    if (const Result fits = fileFitsTable(*def, columns); !fits) {
        showError(QStringLiteral("The file %1 cannot be loaded: %2").arg(file, fits.message));
        return false;
    }
    QList<bool> trimmed;   // key text is stored without trailing blanks
    for (const QString& column : columns)
        trimmed << (def->isKeyColumn(column) && def->requireColumn(column).isText());

    const QString tableRef = db::Dialect::tableRef(def->name);
    // The delete and all inserts commit together; every early return after this point leaves the
    // transaction uncommitted.
    db::Transaction tx(connection);
    if (!tx.ok()) {
        showError(QStringLiteral("The table %1 cannot be loaded: %2").arg(table, connection.lastError()));
        return false;
    }
    // Rows are deleted only when the user answered Yes in StartNewTab.
    if (replace && !connection.exec(QStringLiteral("DELETE FROM ") + tableRef)) {
        showError(QStringLiteral("Could not empty the table."));
        return false;
    }
    if (!columns.isEmpty()) {
        const QString insert = db::Dialect::insertSql(*def, columns);
        // Each row's values follow the order of columns; a null value stays null even in a trimmed
        // column.
        for (size_t r = 0; r < rs->rows.size(); ++r) {
            QVariantList values;
            for (int k = 0; k < fieldIndexes.size(); ++k) {
                const QVariant v = rs->rows[r].value(fieldIndexes[k]);
                values << (trimmed[k] && !v.isNull() ? QVariant(TrimTrailingBlanks(v.toString())) : v);
            }
            if (!connection.exec(insert, values)) {
                // Rows are counted from 1, so the third row of the file (r = 2) is reported as row
                // 3.
                showError(QStringLiteral("The table %1 was not loaded: row %2 of %3 cannot be stored: %4")
                              .arg(table).arg(r + 1).arg(file, connection.lastError()));
                return false;
            }
        }
    }
    if (!tx.commit()) {
        showError(QStringLiteral("The table %1 was not loaded: %2").arg(table, connection.lastError()));
        return false;
    }
    return true;
}

// ---- Rebuild ----------------------------------------------------------------------------------

namespace {

// Renames the table to a work table, creates it again under its own name from `create`, copies the
// columns both versions share, resyncs identity numbering, drops the work table and commits, all
// inside one transaction.
bool rebuild(const db::TableDef& def, const std::function<bool(QString&)>& create, db::Connection& connection,
             const ProgressFn& progress, QString* why)
{
    const QString table = def.name;
    // The name is checked before it is put into any SQL text.
    if (!db::Dialect::isSafeName(table)) {
        setWhy(why, QStringLiteral("\"%1\" is not a table name the system builds.").arg(table));
        return false;
    }
    const db::Dialect& dialect = connection.dialect();

    // The columns the stored table has now, whatever definition made it.
    const auto stored = connection.query(dialect.tableColumnsSql(), {table});
    // A table whose column query returns no rows is treated as unreadable.
    if (!stored || stored->empty()) {
        setWhy(why, QStringLiteral("The columns of %1 cannot be read: %2").arg(table, connection.lastError()));
        return false;
    }
    QStringList storedColumns;
    // Names are upper-cased so that matching against the definition ignores case.
    for (const db::Row r : *stored)
        storedColumns << r.text(u"name").toUpper();
    QStringList copied;   // the new definition's columns that the stored table has, in the new order
    for (const db::ColumnDef& c : def.columns)
        if (storedColumns.contains(c.name.toUpper()))
            copied << c.name;

    // The work table name comes from TimeStampName; an existing table of that name stops the
    // rebuild rather than being overwritten.
    const QString work = TimeStampName(QStringLiteral("WORK"));
    if (TableExists(connection, work)) {
        setWhy(why, QStringLiteral("A table %1 exists already.").arg(work));
        return false;
    }

    bool ok = false;
    {
        db::Transaction tx(connection);
        // Records the reason and returns false, so each step can end the lambda with `return
        // failed(...)`.
        auto failed = [&](const QString& text) {
            setWhy(why, text);
            return false;
        };
        ok = [&] {
            if (!tx.ok())
                return failed(connection.lastError());
            if (!RenameTable(table, work, connection))
                return failed(QStringLiteral("%1 cannot be renamed: %2").arg(table, connection.lastError()));
            QString created = table;
            if (!create(created))
                return failed(QStringLiteral("%1 cannot be created: %2").arg(table, connection.lastError()));
            if (!copied.isEmpty()) {
                const QString list = copied.join(QStringLiteral(", "));
                QString select = QStringLiteral("SELECT %1 FROM %2").arg(list, work);
                // Rows are ordered by the key only when the key is non-empty and every key column
                // was copied: with key {A, B} and only A copied, no ORDER BY is added.
                bool keyCopied = !def.key.isEmpty();
                for (const QString& k : def.key)
                    keyCopied = keyCopied && copied.contains(k);
                if (keyCopied)
                    select += QStringLiteral(" ORDER BY ") + def.key.join(QStringLiteral(", "));
                const auto rows = connection.query(select);
                if (!rows)
                    return failed(QStringLiteral("%1 cannot be read: %2").arg(work, connection.lastError()));
                const QString insert = db::Dialect::insertSql(def, table, copied);
                const int n = rows->size();
                // Progress is 0 before the first row, then (i + 1) * 100 / n after each: with n =
                // 3 it reports 33, 66, 100. The 100LL keeps the product in 64 bits.
                if (n > 0 && progress)
                    progress(0);
                for (int i = 0; i < n; ++i) {
                    if (!connection.exec(insert, rows->raw(i)))
                        return failed(QStringLiteral("Row %1 of %2 cannot be copied: %3").arg(i + 1).arg(n).arg(connection.lastError()));
                    if (progress)
                        progress(static_cast<int>((i + 1) * 100LL / n));
                }
            }
            // Runs after the copy, so the numbering is set with the copied rows in place.
            if (!ResyncIdentity(def, table, connection))
                return failed(QStringLiteral("The numbering of %1 cannot be set: %2").arg(table, connection.lastError()));
            // A work table that cannot be dropped stays; the weekly housekeeping removes it.
            DropTable(work, connection);
            if (!tx.commit())
                return failed(connection.lastError());
            return true;
        }();
    }
    // The warning is shown only when, after a failure, the original name is gone and the work
    // table remains.
    if (!ok && !TableExists(connection, table) && TableExists(connection, work))
        showError(QStringLiteral("WARNING!! The production table \"%1\" has been renamed to \"%2\" and cannot be renamed back.")
                      .arg(table, work));
    return ok;
}

} // namespace

// Requires an open connection, an existing table, a schema definition, a creation routine and a
// permanent table name before rebuilding.
bool RebuildTable(const QString& tableName, db::Connection& connection, const ProgressFn& progress, QString* why)
{
    if (!connection.isOpen()) {
        setWhy(why, QStringLiteral("Not connected."));
        return false;
    }
    if (!TableExists(connection, tableName)) {
        setWhy(why, QStringLiteral("The table %1 does not exist.").arg(tableName));
        return false;
    }
    // Only the permanent tables have a creation routine here; any other table keeps its name.
    const db::TableDef* def = schema::findTable(tableName);
    const CreateTableRoutine create = FindTableRoutine(tableName);
    if (!def || !create || !schema::permanentTableNames().contains(def->name)) {
        setWhy(why, QStringLiteral("The table %1 has no creation routine.").arg(tableName));
        return false;
    }
    return rebuild(*def, [&](QString& name) { return create(name, false, false, connection); }, connection, progress, why);
}

bool RebuildTable(const db::TableDef& definition, db::Connection& connection, const ProgressFn& progress, QString* why)
{
    // A closed connection gets the same "does not exist" reason as a missing table.
    if (!connection.isOpen() || !TableExists(connection, definition.name)) {
        setWhy(why, QStringLiteral("The table %1 does not exist.").arg(definition.name));
        return false;
    }
    return rebuild(definition, [&](QString& name) { return CreateTable(definition, name, false, false, connection); },
                   connection, progress, why);
}

// ---- Dataset build connection -------------------------------------------------------------------

bool ConnectForBuild(SystemRecord& rec, db::Connection& connection)
{
    // An already open connection is used as it is.
    if (connection.isOpen())
        return true;
    ConnectDatabase(rec, connection);
    if (connection.isOpen())
        return true;
    // When the settings name no database, "Lading" is used in the question only.
    const QString name = rec.DatabaseName.isEmpty() ? QStringLiteral("Lading") : rec.DatabaseName.str();
    if (askWarning(QStringLiteral("Connection to Halvern failed. Would you like the %1 database to be created? (If you "
                                  "need to provide a password, reply NO.)").arg(name),
                   MsgButtons::YesNoCancel)
        != MsgAnswer::Yes)
        return false;
    QString why;
    bool created = false;
    // An empty server name or an unreachable server ends in "Cannot connect", with the reason when
    // one was given.
    if (rec.ServerName.isEmpty() || !ServerReachable(rec, &why))
        showInfo(withReason(QStringLiteral("Cannot connect"), why));
    else if (!CreateDatabase(rec, &why))
        showInfo(withReason(QStringLiteral("Failed!"), why));
    else
        created = true;
    if (!created) {
        showError(QStringLiteral("Database creation NOT successful. Please contact support."));
        return false;
    }
    showInfo(QStringLiteral("Database successfully created."));
    showInfo(QStringLiteral("The next message will state that the Control file cannot be found. This is OK at this point."));
    // The result is whether this second connect opened the connection.
    ConnectDatabase(rec, connection);
    return connection.isOpen();
}

// ---- Initialization ---------------------------------------------------------------------------

QString StepCaption(InitStep step)
{
    switch (step) {
    case InitStep::Database: return QStringLiteral("Delete/Create Database");
    case InitStep::Tables: return QStringLiteral("Create Files");
    case InitStep::Load: return QStringLiteral("Load Files");
    }
    // Reached only for a value outside the three steps.
    return {};
}

Initializer::Initializer(QString programFolder, QString dataFolder)
    : programFolder_(std::move(programFolder)), dataFolder_(std::move(dataFolder))
{
}

InitOutcome Initializer::run(InitMode mode, InitObserver* observer)
{
    // A local InitObserver takes the calls when none is given, so the run never checks for null.
    InitObserver none;
    InitObserver& obs = observer ? *observer : none;
    // This program's own connection of an earlier run would keep the database in use.
    close();

    obs.stepStarted(InitStep::Database);
    obs.status(InitStep::Database, QStringLiteral("Locating HalvernConnect.ini"));
    // Server name and password are cleared so that values from an earlier run do not survive when
    // no settings file is found.
    rec_.ProgramFolder = programFolder_;
    rec_.ServerName.clear();
    rec_.Password.clear();
    const auto path = FindSettingsFile(programFolder_);
    QString problem;
    if (path) {
        const ConnectSettings s = ReadConnectSettings(*path);
        problem = s.problem;
        rec_.ServerName = s.serverName;
        rec_.DatabaseName = s.databaseName;
        rec_.SqlUserID = s.userId;
        rec_.Password = s.password;
        rec_.SettingsFolder = s.folder;
    }
    // Both a missing settings file and one without a server name end here; problem is empty when
    // no file was found.
    if (rec_.ServerName.isEmpty()) {
        showError(withReason(SettingsNotFoundText(), problem));
        return InitOutcome::Failed;
    }

    QString why;
    obs.status(InitStep::Database, QStringLiteral("Connecting to SQL"));
    if (!ServerReachable(rec_, &why)) {
        showError(withReason(QStringLiteral("Initial Connection to SQL Server failed."), why));
        return InitOutcome::Failed;
    }
    const QString name = rec_.DatabaseName.str();
    obs.status(InitStep::Database, QStringLiteral("Looking for ") + name);
    // The name is checked before anything is dropped or created under it.
    if (!IsSafeDatabaseName(name)) {
        showError(UnsafeDatabaseNameText(name));
        return InitOutcome::Failed;
    }
    // An empty optional means the query failed, as distinct from false, the database being absent.
    const auto exists = DatabaseExists(rec_, &why);
    if (!exists) {
        showError(withReason(QStringLiteral("SQL Server \"sys.databases\" query failed."), why));
        return InitOutcome::Failed;
    }
    if (*exists) {
        // CreateMissingOnly never drops an existing database; it only checks it.
        if (mode == InitMode::CreateMissingOnly) {
            // Taken as it is only when it holds what every program needs to start on it.
            const Result complete = checkExistingDatabase();
            if (!complete) {
                showError(QStringLiteral("The database \"%1\" exists but is not complete: %2 It was left as it is; "
                                         "drop it, or create it again with HalvernInitialize.")
                              .arg(name, complete.message));
                return InitOutcome::Failed;
            }
            return InitOutcome::AlreadyExists;
        }
        obs.status(InitStep::Database, QStringLiteral("Deleting ") + name);
        if (!DropDatabase(rec_, &why)) {
            showError(withReason(name + QStringLiteral(" database delete failed."), why));
            return InitOutcome::Failed;
        }
        obs.status(InitStep::Database, name + QStringLiteral(" deleted"));
    }
    obs.status(InitStep::Database, QStringLiteral("Creating ") + name);
    // The embedded database is built in its partial file and takes its name when complete.
    const bool embedded = IsEmbeddedServer(rec_.ServerName);
    bool created = false;
    if (embedded) {
        const Result partial = CreatePartialDatabase(rec_);
        created = partial.ok;
        why = partial.message;
    } else {
        created = CreateDatabase(rec_, &why);
    }
    if (!created) {
        showError(withReason(name + QStringLiteral(" database create failed."), why));
        return InitOutcome::Failed;
    }
    obs.status(InitStep::Database, name + QStringLiteral(" Created"));
    // From here on, a run that stops leaves no database that passes for finished.
    auto failed = [&](const QString& text) {
        showError(text);
        abandonBuild(mode);
        return InitOutcome::Failed;
    };
    if (!conn_.open(embedded ? PartialDatabaseParams(rec_) : ConnectParamsFor(rec_, name)))
        return failed(withReason(QStringLiteral("After creation, connection to Halvern failed."), conn_.lastError()));
    rec_.Connected = true;
    obs.status(InitStep::Database, QStringLiteral("Step Complete"));
    obs.stepDone(InitStep::Database);

    obs.stepStarted(InitStep::Tables);
    obs.status(InitStep::Tables, QStringLiteral("Creating Files"));
    // Every permanent table is created; a table without a creation routine fails the run.
    for (const QString& table : schema::permanentTableNames()) {
        QString created = table;
        const CreateTableRoutine create = FindTableRoutine(table);
        if (!create || !create(created, false, true, conn_))
            return failed(QStringLiteral("Table \"%1\" create failed.").arg(table));
    }
    obs.status(InitStep::Tables, QStringLiteral("Step Complete"));
    obs.stepDone(InitStep::Tables);

    obs.stepStarted(InitStep::Load);
    obs.status(InitStep::Load, QStringLiteral("Loading Files"));
    // Tables are loaded in MinimumDataTables order, each file read before its table is touched.
    for (const QString& table : MinimumDataTables()) {
        if (!LoadTable(table, dataFolder_, conn_, FileCheck::BeforeStart))
            return failed(QStringLiteral("Table \"%1\" load failed.").arg(table));
    }
    obs.status(InitStep::Load, QStringLiteral("Step Complete"));
    obs.stepDone(InitStep::Load);
    // The embedded database is closed, finished under its own name and reopened there; a failed
    // reopen after finishing returns without abandonBuild.
    if (embedded) {
        close();
        if (const Result finished = FinishPartialDatabase(rec_); !finished)
            return failed(withReason(name + QStringLiteral(" database create failed."), finished.message));
        if (!conn_.open(ConnectParamsFor(rec_, name))) {
            showError(withReason(QStringLiteral("After creation, connection to Halvern failed."), conn_.lastError()));
            return InitOutcome::Failed;
        }
        rec_.Connected = true;
    }
    showInfo(QStringLiteral("Successful. Please close this program. The Halvern is ready to go."));
    return InitOutcome::Done;
}

void Initializer::abandonBuild(InitMode mode)
{
    const bool embedded = IsEmbeddedServer(rec_.ServerName);
    // Recreate keeps the partial work: an embedded database is finished under its name and
    // reconnected when possible.
    if (mode == InitMode::Recreate) {
        // The window leaves the database as far as it got, under its own name, and stays on it.
        if (embedded) {
            close();
            if (FinishPartialDatabase(rec_) && conn_.open(ConnectParamsFor(rec_, rec_.DatabaseName)))
                rec_.Connected = true;
        }
        return;
    }
    // For CreateMissingOnly the connection is closed first, then the unfinished database is
    // discarded or dropped.
    close();
    if (embedded) {
        DiscardPartialDatabase(rec_);
        return;
    }
    // The server may still count this program's closed session for a moment.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (DropDatabase(rec_))
            return;
        const auto exists = DatabaseExists(rec_);
        if (!exists || !*exists)
            return;
        QThread::msleep(250);
    }
}

Result Initializer::checkExistingDatabase()
{
    // A separate connection named "check", so conn_ is left untouched.
    db::Connection c(QStringLiteral("check"));
    if (!c.open(ConnectParamsFor(rec_, rec_.DatabaseName)))
        return Result::failure(QStringLiteral("it cannot be opened."), c.lastError());
    return CheckMinimumData(c);
}

Result CheckMinimumData(db::Connection& connection)
{
    // The first Control row in key order must hold a data version in Ctrl_Junk03 that is not blank
    // once unscrambled.
    const QString version = schema::requireColumn(u"Control", u"Ctrl_Junk03").name;
    const auto control = connection.query(QStringLiteral("SELECT %1 FROM Control ORDER BY %2")
                                              .arg(version, schema::requireColumn(u"Control", u"Ctrl_Key").name));
    if (!control || control->empty() || UnscrambleText(control->first().text(version)).trimmed().isEmpty())
        return Result::failure(QStringLiteral("the Control row with the data version is missing."), connection.lastError());
    const auto defaults = connection.scalar(QStringLiteral("SELECT count(*) FROM Defaults"));
    if (defaults.isNull() || defaults.toLongLong() == 0)
        return Result::failure(QStringLiteral("the Defaults row is missing."), connection.lastError());
    const QString userId = schema::requireColumn(u"Users", u"User_ID").name;
    // Both "$SYS" and "$NOUSERID" must be present in Users; the first one missing decides the
    // message.
    for (const QString& user : {QStringLiteral("$SYS"), QStringLiteral("$NOUSERID")}) {
        const auto found = connection.scalar(QStringLiteral("SELECT count(*) FROM Users WHERE %1 = ?").arg(userId), {user});
        if (found.isNull() || found.toLongLong() == 0)
            return Result::failure(QStringLiteral("the user \"%1\" is missing.").arg(user), connection.lastError());
    }
    return Result::success();
}

} // namespace hv::setup
