#pragma once
// One run of a file import ("Test Import" or "Import the file"): the checks, the file pass into a
// master table or into the bills' work copy, the bill pass, and the messages of the run. No
// windows: the window hands in what it shows during the run (meter, counter, the stop question).
//
// Connections: the catalogue, the matching reads and the message table use the main connection;
// every imported row is written on the second connection. A master line is one transaction; bill
// lines go into the work copy in batches; each bill group is one transaction holding the group's
// reads and writes (the new bill's number, the bill, its parties, lines and look-up values).
#include "ImportCatalogue.h"
#include "ImportMessages.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <functional>

namespace hv::import {

struct ImportDefinition {
    int file = 0;          // ImpDefFile
    int delimiter = 0;     // ImpDefDelimiter
    bool header = false;   // ImpDefHeader
    QStringList fields;    // ImpDefFields: field names or "X", in file order
};

// The most a file to import may hold: some hundreds of thousands of lines of a master list. A run
// holds a file at about twice its size, a file that is one long line at about ten times (some 600 MB
// at the cap).
constexpr qint64 kImportFileCap = 64LL << 20;

// The four checks before a run, in order; on success the file's bytes. A missing file fails with
// "File does not exist."; one that is there but cannot be read, is not a plain file (a FIFO, a
// device, a folder), is larger than kImportFileCap or whose memory cannot be had, fails with
// 'Cannot open file "<file>"' and the reason (see ReadFileBytes).
ResultOf<QByteArray> CheckImport(const ImportDefinition& def, const ImportCatalogue& catalogue, const QString& filePath);

struct RunProgress {
    std::function<void(int percent)> meter;
    std::function<void(const QString&)> meterCaption;   // "Processing Bills"
    std::function<void(int line)> counter;
    // Called after every line: true when the user asked to stop and confirmed it.
    std::function<bool()> stopRequested;
};

struct RunOptions {
    bool test = false;
    QDate activationDate;                    // the window's first activation (bill dates)
    std::function<QDateTime()> now;          // the clock of the start and end messages
};

struct RunOutcome {
    QString messageTable;   // the run's message table (on the main connection)
    QString workTable;      // the bills' work copy (on the second connection), else empty
    int read = 0;
    int added = 0;
    int updated = 0;
    bool stopped = false;
    bool confirmed = true;  // false: the user did not confirm a real run; nothing was read
    // Set when messages could not be stored: the run ended after the line in progress, and
    // `unstored` holds, in order, the messages (the summary included) that follow the stored ones.
    QString messageError;
    std::vector<ImportMessage> unstored;
};

class ImportRun {
public:
    ImportRun(db::Connection& main, db::Connection& second, const ImportCatalogue& catalogue, ImportDefinition def,
              QString filePath, QByteArray fileBytes, RunOptions options, RunProgress progress = {});
    ~ImportRun();

    // Runs it. A failure (the message or work table cannot be made, the bill pass cannot start)
    // answers its message; nothing of the file was written then. Messages that cannot be stored
    // do not make a failure: see RunOutcome::messageError.
    ResultOf<RunOutcome> run();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace hv::import
