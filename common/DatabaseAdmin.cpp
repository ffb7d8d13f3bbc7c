#include "DatabaseAdmin.h"
#include "ConnectionSettings.h"
#include "Messages.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace hv {

namespace {

// Numbers the temporary QSqlDatabase connections that dropFile opens, so each one gets its own
// name. The counter is atomic, so concurrent calls cannot draw the same number.
QAtomicInteger<quint64> g_probeCounter;

// Writes only when the caller passed a target, so passing nullptr silences a routine's messages.
void say(QString* message, const QString& text)
{
    if (message)
        *message = text;
}

QString nameOf(const SystemRecord& rec) { return rec.DatabaseName.str(); }

bool checkName(const SystemRecord& rec, QString* message)
{
    if (IsSafeDatabaseName(nameOf(rec)))
        return true;
    say(message, UnsafeDatabaseNameText(nameOf(rec)));
    return false;
}

QString inUse(const QString& name)
{
    return QStringLiteral("The database \"%1\" is in use by another program. Close every program that uses it "
                          "and try again.").arg(name);
}

// The server name alone decides the backend, the same way as in ConnectParamsFor.
const db::Dialect& dialectOf(const SystemRecord& rec)
{
    return db::dialectFor(IsEmbeddedServer(rec.ServerName) ? db::Backend::SQLite : db::Backend::PostgreSQL);
}

// A connection to the server's maintenance database.
bool openServer(const SystemRecord& rec, db::Connection& c, QString* message)
{
    // Connects to the dialect's maintenance database rather than the program's own, which may not
    // exist yet or may be about to be dropped.
    if (c.open(ConnectParamsFor(rec, dialectOf(rec).maintenanceDatabase())))
        return true;
    say(message, QStringLiteral("Cannot connect to the database server %1: %2").arg(rec.ServerName.str(), c.lastError()));
    return false;
}

// Opens the new database under its own short-lived connection and runs each preparation statement
// in order. The first failure stops the loop, and the message names the database.
bool prepare(const SystemRecord& rec, const db::ConnectParams& params, QString* message)
{
    db::Connection c(QStringLiteral("setup"));
    if (!c.open(params)) {
        say(message, QStringLiteral("Cannot connect to the new database \"%1\": %2").arg(nameOf(rec), c.lastError()));
        return false;
    }
    for (const QString& s : c.dialect().prepareDatabaseStatements()) {
        if (!c.exec(s)) {
            say(message, QStringLiteral("The new database \"%1\" cannot be made ready: %2").arg(nameOf(rec), c.lastError()));
            return false;
        }
    }
    return true;
}

// SQLite keeps its write-ahead log and shared-memory index beside the database under these
// suffixes. Removing one that does not exist only returns false.
void removeSideFiles(const QString& file)
{
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

// Creates the empty database file `file` (the database's own file or its partial file).
bool createFile(const SystemRecord& rec, const QString& file, QString* message)
{
    if (file.isEmpty()) {
        say(message, QStringLiteral("The folder of the settings file is not known."));
        return false;
    }
    if (QFileInfo::exists(file)) {
        say(message, QStringLiteral("The database \"%1\" already exists.").arg(nameOf(rec)));
        return false;
    }
    // Log files left behind without their database would be read as part of the new one.
    removeSideFiles(file);
    QFile f(file);
    // An empty file is an empty database; NewOnly never takes over a file made meanwhile.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        say(message, QStringLiteral("The database file %1 cannot be created: %2").arg(file, f.errorString()));
        return false;
    }
    f.close();
    db::ConnectParams params = ConnectParamsFor(rec, nameOf(rec));
    params.sqliteFile = file;
    // A file that cannot be prepared is deleted together with its side files, so a failed creation
    // leaves nothing behind.
    if (!prepare(rec, params, message)) {
        QFile::remove(file);
        removeSideFiles(file);
        return false;
    }
    return true;
}

// Deletes the database file `file` (the database's own file or its partial file).
bool dropFile(const SystemRecord& rec, const QString& file, QString* message)
{
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        say(message, QStringLiteral("The database \"%1\" does not exist.").arg(nameOf(rec)));
        return false;
    }
    const QString connName = QStringLiteral("hv-drop-%1").arg(++g_probeCounter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        db.setDatabaseName(QFileInfo(file).absoluteFilePath());
        // If another program holds a lock, the exclusive-use statements give up after waiting
        // about 300 ms.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (!db.open()) {
            say(message, QStringLiteral("The database file %1 cannot be opened: %2").arg(file, db.lastError().text()));
        } else {
            bool exclusive = true;
            QSqlError error;
            {
                // The query is scoped so it is gone before the connection closes. Each statement's
                // results are drained and finished before the next statement runs, and the first
                // failure keeps its error for the message.
                QSqlQuery q(db);
                for (const QString& s : dialectOf(rec).exclusiveUseStatements()) {
                    if (!q.exec(s)) {
                        exclusive = false;
                        error = q.lastError();
                        break;
                    }
                    while (q.next()) {
                    }
                    q.finish();
                }
            }
            if (!exclusive) {
                // SQLITE_BUSY (5) and SQLITE_LOCKED (6): another connection has the file open.
                const QString code = error.nativeErrorCode();
                if (code == u"5" || code == u"6")
                    say(message, inUse(nameOf(rec)));
                else
                    say(message, QStringLiteral("The database file %1 cannot be used: %2").arg(file, error.text()));
            } else {
                // Deleted while the lock is held: nobody can open the database in between.
                removeSideFiles(file);
                ok = QFile::remove(file);
                if (!ok)
                    say(message, QStringLiteral("The database file %1 cannot be deleted.").arg(file));
                // Ends the transaction that holds the lock. The file is already removed by then.
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    // The connection name is removed only after the QSqlDatabase handle has left its scope.
    QSqlDatabase::removeDatabase(connName);
    if (ok)
        removeSideFiles(file);
    return ok;
}

} // namespace

// Allows 1 to 63 characters, each an ASCII letter, digit or underscore. For example, "lading_2"
// passes, "../x" fails on its dots, and a 64-character name fails on length.
bool IsSafeDatabaseName(const QString& name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (const QChar c : name) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

QString UnsafeDatabaseNameText(const QString& name)
{
    return QStringLiteral("The database name \"%1\" may hold only letters, digits and underscores.").arg(name);
}

// Returns empty for a server database, or when the folder or the name is unknown. Callers treat
// empty as an unknown settings folder.
QString DatabaseFileOf(const SystemRecord& rec)
{
    if (!IsEmbeddedServer(rec.ServerName) || rec.SettingsFolder.isEmpty() || rec.DatabaseName.isEmpty())
        return {};
    return EmbeddedDatabaseFile(rec.SettingsFolder, rec.DatabaseName);
}

// For the embedded database, reachable means the settings folder exists and is writable, because
// the database file is created there. For a server, it means a connection to the maintenance
// database succeeds.
bool ServerReachable(const SystemRecord& rec, QString* message)
{
    if (IsEmbeddedServer(rec.ServerName)) {
        const QFileInfo folder(rec.SettingsFolder);
        if (!rec.SettingsFolder.isEmpty() && folder.isDir() && folder.isWritable())
            return true;
        say(message, QStringLiteral("The folder \"%1\" cannot be written.").arg(rec.SettingsFolder));
        return false;
    }
    db::Connection c(QStringLiteral("setup"));
    return openServer(rec, c, message);
}

// nullopt means no answer could be given (bad name, unknown folder, no server, or a failed query),
// and the message says why. Otherwise the result is the file check or the server's answer.
std::optional<bool> DatabaseExists(const SystemRecord& rec, QString* message)
{
    if (!checkName(rec, message))
        return std::nullopt;
    const db::Dialect& d = dialectOf(rec);
    if (d.databaseIsFile()) {
        const QString file = DatabaseFileOf(rec);
        if (file.isEmpty()) {
            say(message, QStringLiteral("The folder of the settings file is not known."));
            return std::nullopt;
        }
        return QFileInfo(file).isFile();
    }
    db::Connection c(QStringLiteral("setup"));
    if (!openServer(rec, c, message))
        return std::nullopt;
    // The name is passed as a parameter. Any row in the answer means the database exists.
    const auto rows = c.query(d.databaseExistsSql(), {nameOf(rec)});
    if (!rows) {
        say(message, c.lastError());
        return std::nullopt;
    }
    return !rows->empty();
}

bool CreateDatabase(const SystemRecord& rec, QString* message)
{
    if (!checkName(rec, message))
        return false;
    const db::Dialect& d = dialectOf(rec);
    if (d.databaseIsFile())
        return createFile(rec, DatabaseFileOf(rec), message);
    {
        db::Connection c(QStringLiteral("setup"));
        if (!openServer(rec, c, message))
            return false;
        const auto rows = c.query(d.databaseExistsSql(), {nameOf(rec)});
        if (!rows) {
            say(message, c.lastError());
            return false;
        }
        if (!rows->empty()) {
            say(message, QStringLiteral("The database \"%1\" already exists.").arg(nameOf(rec)));
            return false;
        }
        if (!c.exec(d.createDatabaseSql(nameOf(rec)))) {
            say(message, c.lastError());
            return false;
        }
    }
    // When prepare fails, the drop runs without a message and its result is ignored. The message
    // from prepare stays the one reported.
    if (prepare(rec, ConnectParamsFor(rec, nameOf(rec)), message))
        return true;
    // A database that cannot take the tables is of no use: remove it again.
    db::Connection c(QStringLiteral("setup"));
    if (openServer(rec, c, nullptr))
        c.exec(d.dropDatabaseSql(nameOf(rec)));
    return false;
}

bool DropDatabase(const SystemRecord& rec, QString* message)
{
    if (!checkName(rec, message))
        return false;
    const db::Dialect& d = dialectOf(rec);
    if (d.databaseIsFile())
        return dropFile(rec, DatabaseFileOf(rec), message);
    db::Connection c(QStringLiteral("setup"));
    if (!openServer(rec, c, message))
        return false;
    const auto rows = c.query(d.databaseExistsSql(), {nameOf(rec)});
    if (!rows) {
        say(message, c.lastError());
        return false;
    }
    if (rows->empty()) {
        say(message, QStringLiteral("The database \"%1\" does not exist.").arg(nameOf(rec)));
        return false;
    }
    // The server itself refuses (after waiting a few seconds); asking first answers at once.
    if (c.scalar(d.otherSessionsSql(), {nameOf(rec)}).toLongLong() > 0) {
        say(message, inUse(nameOf(rec)));
        return false;
    }
    if (c.exec(d.dropDatabaseSql(nameOf(rec))))
        return true;
    // The error is saved before the second query runs. Sessions that appeared in the meantime turn
    // the answer into the in-use message.
    const QString error = c.lastError();
    const QVariant others = c.scalar(d.otherSessionsSql(), {nameOf(rec)});
    say(message, others.toLongLong() > 0 ? inUse(nameOf(rec)) : error);
    return false;
}

QString PartialDatabaseFileOf(const SystemRecord& rec)
{
    const QString file = DatabaseFileOf(rec);
    // The partial file is the final file's path plus ".partial". It is empty when the final path
    // is unknown.
    return file.isEmpty() ? QString() : file + QStringLiteral(".partial");
}

db::ConnectParams PartialDatabaseParams(const SystemRecord& rec)
{
    db::ConnectParams params = ConnectParamsFor(rec, nameOf(rec));
    params.sqliteFile = PartialDatabaseFileOf(rec);
    return params;
}

Result CreatePartialDatabase(const SystemRecord& rec)
{
    QString message;
    if (!checkName(rec, &message))
        return Result::failure(message);
    const QString partial = PartialDatabaseFileOf(rec);
    if (partial.isEmpty())
        return Result::failure(QStringLiteral("The folder of the settings file is not known."));
    // An existing final database stops the build before any partial file is touched.
    if (QFileInfo::exists(DatabaseFileOf(rec)))
        return Result::failure(QStringLiteral("The database \"%1\" already exists.").arg(nameOf(rec)));
    // What an interrupted build left is of no use; a build still running keeps its file.
    if (QFileInfo::exists(partial) && !dropFile(rec, partial, &message))
        return Result::failure(message);
    // Also removes side files left behind when no partial file was present.
    removeSideFiles(partial);
    if (!createFile(rec, partial, &message))
        return Result::failure(message);
    return Result::success();
}

Result FinishPartialDatabase(const SystemRecord& rec)
{
    const QString file = DatabaseFileOf(rec);
    const QString partial = PartialDatabaseFileOf(rec);
    // Needs an existing partial file. A -wal file that is not empty means a connection may still
    // be open on it, so the rename is refused. The final name's stray side files are removed only
    // when no final file exists.
    if (partial.isEmpty() || !QFileInfo(partial).isFile())
        return Result::failure(QStringLiteral("The new database file %1 is missing.").arg(partial));
    // Closing its last connection writes the log into the file and removes it; a log that is
    // still there belongs to a connection still open.
    if (QFileInfo(partial + QStringLiteral("-wal")).size() > 0)
        return Result::failure(inUse(nameOf(rec)));
    removeSideFiles(partial);
    // Log files left behind without their database would be read as part of this one.
    if (!QFileInfo::exists(file))
        removeSideFiles(file);
    // Never replaces a database made meanwhile.
    QFile f(partial);
    // QFile::rename does not overwrite an existing file, so a database made in the meantime makes
    // this step fail rather than be replaced.
    if (!f.rename(file))
        return Result::failure(QStringLiteral("The new database file %1 cannot be renamed to %2: %3").arg(partial, file, f.errorString()));
    return Result::success();
}

void DiscardPartialDatabase(const SystemRecord& rec)
{
    const QString partial = PartialDatabaseFileOf(rec);
    // Any failure is silent. dropFile still refuses to delete a file that is in use.
    if (!partial.isEmpty() && QFileInfo::exists(partial))
        dropFile(rec, partial, nullptr);
}

bool DisconnectDatabase(SystemRecord& rec, db::Connection& connection)
{
    connection.close();
    // Success is judged by isOpen after the close, not by the close call itself.
    if (connection.isOpen()) {
        showError(QStringLiteral("Disonnect from Halvern failed."));
        return false;
    }
    rec.Connected = false;
    return true;
}

} // namespace hv
