#pragma once
// The embedded backend's statements, run on the SQLite handle that the Qt driver opened.
//
// Qt's SQLite driver rebuilds a placeholder name for every bound value, converts each value
// several times and keeps a cached copy of each row; for a loop of inserts or a long read that is
// most of the time spent. The connection therefore runs its statements here, on the same handle
// (and so in the same transactions, under the same busy wait), and hands back the values exactly
// as the driver would: INTEGER as qlonglong, REAL as double, TEXT as QString, BLOB as QByteArray,
// NULL as a null QString value; the column names as the driver gives them.
//
// Private to the database layer: nothing outside db includes it.
#include "Rows.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <list>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace hv::db::detail {

class SqliteStatements {
public:
    SqliteStatements() = default;
    ~SqliteStatements() { clear(); }
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    // The handle the statements run on; clears the kept statements.
    void attach(sqlite3* handle);
    bool attached() const { return handle_ != nullptr; }
    // Whether the handle may write its database: a write transaction begun and rolled back at once,
    // without waiting. No where the database or its write-ahead log is read-only to this connection
    // (opened so, a file or a log file it may not write); yes while another connection holds the
    // write lock (it may, only not now), or inside a transaction of its own.
    bool mayWrite();
    // How long a statement waits for a lock that another connection holds, in milliseconds, and
    // setting it (0: such a statement fails at once with SQLITE_BUSY).
    int busyTimeout() const;
    void setBusyTimeout(int ms);
    // Finalizes every kept statement (before the handle is closed, or after a schema change).
    void clear();

    struct Outcome {
        bool ok = false;
        QString error;         // the database's text of the failure
        qint64 changes = 0;    // rows changed by the statement (or the whole batch)
        bool returnsRows = false;
        Rows rows;             // the rows read (none when they went to `onRow`)
    };

    using RowFn = std::function<bool(const QVariantList& values)>;
    // Runs one statement with its values (already in the form the backend stores) and reads every
    // row into the outcome, or hands each to `onRow` when given (which answers false to stop).
    // `keep` keeps the prepared statement for the next run of the same text.
    Outcome run(const QString& sql, const QVariantList& values, bool keep, const RowFn* onRow = nullptr);
    // Runs one prepared statement for every row; each row's values go through `convert` first.
    // Stops at the first failure.
    template <class Convert>
    Outcome runBatch(const QString& sql, const std::vector<QVariantList>& rows, Convert&& convert)
    {
        Outcome out;
        sqlite3_stmt* stmt = prepared(sql, true, out.error);
        if (!stmt)
            return out;
        QVariantList values;
        for (const QVariantList& row : rows) {
            values.clear();
            for (const QVariant& v : row)
                values << convert(v);
            if (!bindAndStep(stmt, values, false, nullptr, out))
                return out;
            out.changes += changes();
        }
        out.ok = true;
        return out;
    }

private:
    sqlite3_stmt* prepared(const QString& sql, bool keep, QString& error);
    // Binds, steps to the end (reading the rows into `out` when `read`), and resets the statement.
    bool bindAndStep(sqlite3_stmt* stmt, const QVariantList& values, bool read, const RowFn* onRow, Outcome& out);
    qint64 changes() const;
    QString errorText(int code) const;

    static constexpr int Limit = 64;
    sqlite3* handle_ = nullptr;
    std::list<std::pair<QString, sqlite3_stmt*>> kept_;   // most recent first
    sqlite3_stmt* once_ = nullptr;                       // a statement not kept, finalized after use
};

} // namespace hv::db::detail
