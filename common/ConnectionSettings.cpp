/*
 * Finds the connection settings file by walking up from a start folder. It reads the file's
 * Connect section into a ConnectSettings, using defaults for missing keys, and turns a
 * SystemRecord's fields into ConnectParams for either the embedded SQLite file or a PostgreSQL
 * host and port. ConnectDatabase runs the steps in order: find, read, check the name, open, read
 * Control. It reports each failure through showError and leaves rec.Connected false. The search
 * changes the process's current folder, and ConnectDatabase first switches to ProgramFolder when
 * that is set, so the search starts there.
 */
#include "ConnectionSettings.h"
#include "DatabaseAdmin.h"
#include "IniFile.h"
#include "Messages.h"
#include "TextRoutines.h"

#include <QDir>
#include <QFileInfo>

namespace hv {

std::optional<QString> FindSettingsFile(const QString& startFolder)
{
    QDir dir(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    dir.makeAbsolute();
    for (;;) {
        QDir::setCurrent(dir.absolutePath());
        const QString candidate = dir.absoluteFilePath(QLatin1String(kSettingsFileName));
        if (QFileInfo(candidate).isFile())
            return candidate;
        const QString before = QDir::cleanPath(dir.absolutePath());
        // Comparing the cleaned paths before and after cdUp stops the loop at the root, even if
        // cdUp reports success without moving.
        if (!dir.cdUp() || QDir::cleanPath(dir.absolutePath()) == before)
            return std::nullopt;
    }
}

QString SettingsNotFoundText()
{
    return QStringLiteral("\"HalvernConnect.ini\" file not found. This file must be present in the Halvern SQL "
                          "folder (or in the folder that this program is running from). Contact Support for "
                          "assistance.");
}

ConnectSettings ReadConnectSettings(const QString& iniPath)
{
    IniFile ini;
    const QString section = QStringLiteral("Connect");
    ConnectSettings s;
    if (!ini.load(iniPath)) {
        s.problem = QStringLiteral("\"%1\" cannot be read.").arg(QDir::toNativeSeparators(iniPath));
        return s;
    }
    if (!ini.hasSection(section)) {
        s.problem = QStringLiteral("\"%1\" has no [Connect] section.").arg(QDir::toNativeSeparators(iniPath));
        return s;
    }
    // The defaults are filled in only after both checks pass, so a result that carries a problem
    // has empty fields.
    s.folder = QFileInfo(iniPath).absolutePath();
    s.serverName = ini.value(section, QStringLiteral("ServerName"), QLatin1String(kLocalServer));
    s.network = ini.value(section, QStringLiteral("Network"), QStringLiteral("No"));
    // Any value starting with Y or y counts as network. That flag picks the default user id and
    // the default for a missing password.
    const bool network = s.network.startsWith(u'Y', Qt::CaseInsensitive);
    s.databaseName = ini.value(section, QStringLiteral("DatabaseName"), QLatin1String(kDefaultDatabaseName));
    s.userId = ini.value(section, QStringLiteral("UserID"), network ? QLatin1String(kDefaultDatabaseName) : QStringLiteral("sa"));
    const auto pw = ini.value(section, QStringLiteral("Password"));
    // A Password key that is present but empty means no password. A missing key falls back to the
    // default for the network setting.
    if (pw)
        s.password = pw->isEmpty() ? QString() : UnscrambleText(*pw);
    else
        s.password = network ? QStringLiteral("tundra") : QString();
    return s;
}

QString EmbeddedDatabaseFile(const QString& folder, const QString& databaseName)
{
    return QDir(folder).absoluteFilePath(databaseName + QStringLiteral(".db"));
}

bool IsEmbeddedServer(const QString& serverName)
{
    return serverName.trimmed().compare(QLatin1String(kLocalServer), Qt::CaseInsensitive) == 0;
}

db::ConnectParams ConnectParamsFor(const SystemRecord& rec, const QString& database)
{
    db::ConnectParams p;
    if (IsEmbeddedServer(rec.ServerName)) {
        p.backend = db::Backend::SQLite;
        p.sqliteFile = EmbeddedDatabaseFile(rec.SettingsFolder, database);
        p.database = database;
        return p;
    }
    p.backend = db::Backend::PostgreSQL;
    const QString server = rec.ServerName.str().trimmed();
    // A trailing numeric ":port" is split off, so "srv:5433" gives host srv and port 5433. With no
    // colon, a colon at position 0, or a non-numeric tail, the whole text is the host and the port
    // is 5432.
    const qsizetype colon = server.lastIndexOf(u':');
    bool portOk = false;
    const int port = colon > 0 ? server.mid(colon + 1).toInt(&portOk) : 0;
    p.host = portOk ? server.left(colon) : server;
    p.port = portOk ? port : 5432;
    p.database = database;
    p.user = rec.SqlUserID;
    p.password = rec.Password;
    return p;
}

void ConnectDatabase(SystemRecord& rec, db::Connection& connection)
{
    if (!rec.ProgramFolder.isEmpty())
        QDir::setCurrent(rec.ProgramFolder);
    // Clearing these first means a failed search leaves ServerName empty. The check below turns
    // that into the not-found message.
    rec.ServerName.clear();
    rec.DatabaseName.clear();
    rec.SqlUserID.clear();
    rec.Password.clear();
    rec.Connected = false;

    QString problem;
    if (const auto path = FindSettingsFile(QDir::currentPath())) {
        const ConnectSettings s = ReadConnectSettings(*path);
        problem = s.problem;
        rec.ServerName = s.serverName;
        rec.DatabaseName = s.databaseName;
        rec.SqlUserID = s.userId;
        rec.Password = s.password;
        rec.SettingsFolder = s.folder;
    }
    if (rec.ServerName.isEmpty()) {
        // When a file was found but cannot be used, its problem is added after the standard text.
        showError(problem.isEmpty() ? SettingsNotFoundText() : SettingsNotFoundText() + QStringLiteral("\n\n") + problem);
        return;
    }
    // The same names as the setup programs create: "../x" never opens a file elsewhere.
    if (!IsSafeDatabaseName(rec.DatabaseName.str())) {
        showError(UnsafeDatabaseNameText(rec.DatabaseName.str()));
        return;
    }
    if (!connection.open(ConnectParamsFor(rec, rec.DatabaseName))) {
        showError(QStringLiteral("Connection to Halvern failed."));
        return;
    }
    // Connected is set as soon as the open succeeds. It is withdrawn if Control cannot be read.
    rec.Connected = true;
    const auto control = connection.query(QStringLiteral("SELECT * FROM Control"));
    if (!control) {
        showError(QStringLiteral("Control file not found."));
        rec.Connected = false;
        return;
    }
    // An empty Control table gives an empty version. Otherwise the first row's field is
    // unscrambled.
    rec.DataVersion = control->empty() ? QString() : UnscrambleText(control->first().text(u"Ctrl_Junk03"));
}

bool TableExists(db::Connection& connection, const QString& tableName)
{
    const QString wanted = tableName.toUpper();
    for (const QString& name : connection.userTables())
        if (name.toUpper() == wanted)
            return true;
    return false;
}

bool DropTable(const QString& tableName, db::Connection& connection)
{
    // The name is joined into the statement text, so only names the dialect accepts are used.
    if (!db::Dialect::isSafeName(tableName))
        return false;
    return connection.exec(QStringLiteral("DROP TABLE ") + db::Dialect::tableRef(tableName));
}

} // namespace hv
