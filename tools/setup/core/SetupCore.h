#pragma once
// What the three database setup programs do, without their windows: the dataset build program
// (HalvernDatasetBuild), the initialization (HalvernInitialize) and the table load
// (HalvernLoadFiles). The windows render and forward; tests drive these routines directly.
//
// Messages, questions and answers go through hv::messages() (common/Messages.h).
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"
#include "db/Dialect.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace hv::setup {

inline constexpr const char* kCopyright = "Copyright (c) 2026 Halvern. All rights reserved.";

// The 24 permanent tables sorted by name, as the dataset build program lists them.
QStringList BuildTableList();
// The ten tables that come with minimum data, in the order the initialization loads them.
QStringList MinimumDataTables();
// The minimum-data file of a table: <folder>/<table>.xml.
QString MinimumDataFile(const QString& folder, const QString& table);

// ---- The password in the settings file ------------------------------------------------------

enum class PasswordAction { Update, Remove };
enum class PasswordResult { Written, NotFound, EmptyPassword, EmptyRetype, Mismatch, NotSingleByte, TooLong };
// The longest password a connection keeps.
inline constexpr int kMaxSettingsPasswordLength = 25;

// "Update INI File" and "Remove Password From INI File": checks the two entries (Update only;
// blanks around them are trimmed), then finds HalvernConnect.ini from `programFolder` upwards
// (the current folder is left where the search stopped) and writes the scrambled password as
// Connect/Password, or removes that key; every other line of the file stays as it was. Shows
// the messages: `successMessage` when written, else the not-successful message.
PasswordResult UpdateSettingsPassword(const QString& programFolder, PasswordAction action, const QString& password,
                                      const QString& retype, const QString& successMessage);

// ---- Loading a table from its minimum-data file ----------------------------------------------

// Initialization: the file is read first, and a missing one answers false before anything is asked
// (one that cannot be read says why). Table load program: the file is read after the table was
// checked (and the user agreed to replace its rows).
enum class FileCheck { BeforeStart, AtRead };

// Checks that `table` can take the rows of its file: the table exists ("<table> table not
// found"), it can be read ("<table> table cannot be selected"), and when it holds rows the user
// agreed to replace them ("<table> table already has <n> records. Delete them?"). Deletes
// nothing; `replaceRows` tells whether the load must empty the table first.
bool StartNewTab(const QString& table, db::Connection& connection, bool* replaceRows);

// Loads `table` from <dataFolder>/<table>.xml. The file is read and checked before anything is
// deleted: only a plain file is opened, and anything else at its name (a FIFO, a device, a folder)
// is refused unopened ('Cannot open file "<file>": it is not a file.'). Emptying the table (when
// agreed) and every insert run in one transaction. File fields are matched to columns without
// regard to case; fields the table lacks are ignored, columns the file lacks take their defaults.
// Any failure leaves the table as it was, shows why (an unreadable file, a row the table refuses)
// and answers false.
bool LoadTable(const QString& table, const QString& dataFolder, db::Connection& connection, FileCheck check);

// ---- Rebuilding a table under its current definition -----------------------------------------

// Called with the percentage of rows copied so far (0 before the first row, 100 after the last);
// only when the table has rows.
using ProgressFn = std::function<void(int percent)>;

// Gives an existing permanent table the definition its creation routine holds now, keeping its
// rows, in one transaction: the table is renamed to TimeStampName("WORK"), created again, the
// rows are copied by column name (columns the new definition lacks are dropped, new columns take
// their defaults), the identity numbering is moved on, and the work table is dropped. Any
// failure rolls everything back and leaves the table intact under its own name; a table
// without a creation routine is never renamed. `why` gets the reason of a failure.
bool RebuildTable(const QString& table, db::Connection& connection, const ProgressFn& progress = {},
                  QString* why = nullptr);
// The same for any described table, created again by hv::CreateTable from `definition`.
bool RebuildTable(const db::TableDef& definition, db::Connection& connection, const ProgressFn& progress = {},
                  QString* why = nullptr);

// ---- The dataset build program's connection --------------------------------------------------

// "Connect": ConnectDatabase; when no connection opens, offers to create the database that the
// settings file names and then connects to it (the Control table is then missing, which the
// connection routine reports; the connection stays open). True when `connection` is open.
bool ConnectForBuild(SystemRecord& rec, db::Connection& connection);

// ---- The initialization ----------------------------------------------------------------------

// Whether a database holds what every program needs to start on it: the Control row with the
// data version, the Defaults row, and the users "$SYS" and "$NOUSERID". The failure's message
// says what is missing.
Result CheckMinimumData(db::Connection& connection);

enum class InitStep { Database, Tables, Load };

// The step captions of the initialization window.
QString StepCaption(InitStep step);

class InitObserver {
public:
    virtual ~InitObserver() = default;
    virtual void stepStarted(InitStep) {}
    virtual void status(InitStep, const QString&) {}
    virtual void stepDone(InitStep) {}
};

enum class InitMode {
    Recreate,           // the window: an existing database is dropped and created again
    CreateMissingOnly,  // unattended: an existing database is never touched, and taken only when it
                        // holds the minimum data; a database the run cannot finish is removed again
};
enum class InitOutcome { Done, AlreadyExists, Failed };

class Initializer {
public:
    // `programFolder`: where the settings file search starts. `dataFolder`: where the minimum-data
    // files lie (the program folder, for the programs).
    Initializer(QString programFolder, QString dataFolder);

    // Runs every step from the settings file on. The connection of an earlier run is closed
    // first; after a run it stays open on the database (when it got that far).
    InitOutcome run(InitMode mode, InitObserver* observer = nullptr);

    SystemRecord& record() { return rec_; }
    db::Connection& connection() { return conn_; }
    void close() { conn_.close(); rec_.Connected = false; }

private:
    // After a failure past the database's creation: the window leaves the database as far as it
    // got; the unattended run leaves none (the embedded partial file is deleted, the server's
    // database that this run created is dropped).
    void abandonBuild(InitMode mode);
    // An existing database that the unattended run would take as it is must hold the minimum data.
    Result checkExistingDatabase();

    QString programFolder_;
    QString dataFolder_;
    SystemRecord rec_;
    db::Connection conn_{QStringLiteral("main")};
};

} // namespace hv::setup
