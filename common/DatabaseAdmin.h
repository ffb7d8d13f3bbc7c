#pragma once
// Whole databases, for the setup programs: look for, create and drop the database that the
// settings file names (SystemRecord.DatabaseName on SystemRecord.ServerName), never another one.
//
// Embedded database ("(local)"): the database is the file <settings folder>/<DatabaseName>.db;
// creating it creates the file, dropping it deletes the file with its -wal and -shm files, and
// only while no other connection has it open.
// PostgreSQL server: the statements run on the server's maintenance database; the server refuses
// to drop a database that others are connected to, and so do we.
//
// The routines show nothing: they answer false (or nothing) with a message for the user in
// `message`, and the setup programs show it with their own texts.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QString>
#include <optional>

namespace hv {

// Letters, digits and "_" only, 1 to 63 characters: the only database names the setup programs
// create, drop or look for.
bool IsSafeDatabaseName(const QString& name);
// The message for a name IsSafeDatabaseName refuses; every program shows this one.
QString UnsafeDatabaseNameText(const QString& name);

// The embedded database's file of the record (empty when the record names a server or no
// settings folder is known).
QString DatabaseFileOf(const SystemRecord& rec);

// Whether the database can be created or looked for at all: the server answers (PostgreSQL), or
// the settings folder exists and can be written (embedded database).
bool ServerReachable(const SystemRecord& rec, QString* message = nullptr);

// True or false when the question could be answered; nothing (with the reason) otherwise.
std::optional<bool> DatabaseExists(const SystemRecord& rec, QString* message = nullptr);

// Creates the database and makes it ready for the tables (the same statements as
// hv::PrepareDatabase: on PostgreSQL the citext extension). Refuses a database that exists.
bool CreateDatabase(const SystemRecord& rec, QString* message = nullptr);

// Drops the database. Refused while another connection (of this or any other program) has it
// open; the database then stays as it was.
bool DropDatabase(const SystemRecord& rec, QString* message = nullptr);

// ---- A new embedded database ----------------------------------------------------------------
// A new embedded database is built in a file of its own beside the database's file
// (<file>.partial) and takes the database's name only when it is complete, so that an
// interrupted build never leaves a file that passes for a finished database.

// The partial file of the record's embedded database (empty as DatabaseFileOf is).
QString PartialDatabaseFileOf(const SystemRecord& rec);
// The connection parameters of the partial file.
db::ConnectParams PartialDatabaseParams(const SystemRecord& rec);
// Deletes a partial file that an interrupted build left (refused while a program has it open)
// and creates an empty one, made ready for the tables. Refused when the database exists.
Result CreatePartialDatabase(const SystemRecord& rec);
// Gives the partial file the database's name. Every connection to it must be closed; refused
// when a database of that name exists meanwhile (it is never replaced).
Result FinishPartialDatabase(const SystemRecord& rec);
// Deletes the partial file, unless a program has it open.
void DiscardPartialDatabase(const SystemRecord& rec);

// Closes the connection and clears rec.Connected. When the connection does not close, shows
// "Disonnect from Halvern failed." and leaves the flag as it was.
bool DisconnectDatabase(SystemRecord& rec, db::Connection& connection);

} // namespace hv
