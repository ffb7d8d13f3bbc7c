#pragma once
// The connection settings file HalvernConnect.ini and the routines that open a program's
// database connections from it.
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <optional>

namespace hv {

inline constexpr const char* kSettingsFileName = "HalvernConnect.ini";
inline constexpr const char* kDefaultDatabaseName = "lading";
// The server name that selects the embedded database.
inline constexpr const char* kLocalServer = "(local)";

struct ConnectSettings {
    QString serverName;
    QString network;
    QString databaseName;
    QString userId;
    QString password;     // plain
    QString folder;       // where the file was found
    // Empty when the file was read and has its Connect section; otherwise why it cannot be used
    // (the other fields are then empty).
    QString problem;
};

// The message shown when no usable settings file is found.
QString SettingsNotFoundText();

// Looks for the settings file in `startFolder` and each folder above it up to "/". The process's
// current folder is left where the search ended (the file's folder, or "/"). Answers the file's
// full path.
std::optional<QString> FindSettingsFile(const QString& startFolder);
// Reads the Connect section with the defaults of a missing key. A file that cannot be read or
// has no Connect section answers `problem`, never the defaults.
ConnectSettings ReadConnectSettings(const QString& iniPath);
// Where the embedded database of these settings lies: <folder>/<DatabaseName>.db.
QString EmbeddedDatabaseFile(const QString& folder, const QString& databaseName);
bool IsEmbeddedServer(const QString& serverName);
// The parameters for opening the database named by the record's connection fields.
// `settingsFolder` is the folder of the settings file (for the embedded database).
db::ConnectParams ConnectParamsFor(const SystemRecord& rec, const QString& database);

// Searches and reads the settings file, opens `connection` and reads the data version from
// the Control table. The outcome is rec.Connected; failures are shown as messages.
void ConnectDatabase(SystemRecord& rec, db::Connection& connection);
// True when a user table of that name exists (names compare without regard to case;
// connection-local temporary tables are not user tables).
bool TableExists(db::Connection& connection, const QString& tableName);
// Drops a table; false, without a message, when the statement failed or the name is not one
// the system builds.
bool DropTable(const QString& tableName, db::Connection& connection);

} // namespace hv
