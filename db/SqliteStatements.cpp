/*
 * Runs SQL straight on a SQLite handle. prepared() compiles a statement and either keeps it (up to
 * Limit of them, most recent first) or holds it as the single throwaway in once_. bindAndStep()
 * binds the values by type, texts as UTF-8, and steps through the results. Rows come back either
 * collected compactly through RowsBuilder or as one value list at a time to a callback. run()
 * joins prepare and step and finalizes a throwaway statement afterwards. attach() must come first:
 * without a handle, prepared() fails and the other calls answer zero or false.
 */
#include "SqliteStatements.h"

#include <cstdlib>

#include <sqlite3.h>

#include <optional>

namespace hv::db::detail {

namespace {

// A value the driver binds as NULL: a null variant, or a null text, bytes or date.
bool isNullValue(const QVariant& v)
{
    // v.isNull() covers an empty variant; the switch also looks inside the held value, so a bound
    // QString() is NULL while QString("") is an empty text.
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(v.constData())->isNull();
    default:
        return false;
    }
}

// Texts are bound as UTF-8, the database's own encoding: SQLite reads a UTF-16 text that begins
// with U+FEFF or U+FFFE as a byte-order mark, dropping the one and swapping every byte of the value
// after the other, so a value beginning with either would not be stored as it was bound.
int bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because `utf8` is freed when
    // this function returns.
    return sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// One value bound as the driver binds it. Bytes are bound without copying: the caller
// keeps `v` alive until the statement has been reset.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    // The NULL check comes first, so a null QByteArray is bound as NULL rather than as an empty
    // blob.
    if (isNullValue(v))
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_STATIC);
    }
    // Bool binds as 0 or 1. UInt goes through int64 because values above INT_MAX would not fit
    // sqlite3_bind_int.
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    // Dates and times are stored as text: a QDateTime in ISO form with milliseconds, a QTime as
    // hours to milliseconds.
    case QMetaType::QDateTime:
        return bindText(stmt, index, v.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(stmt, index, v.toTime().toString(u"hh:mm:ss.zzz"));
    case QMetaType::QString:
        return bindText(stmt, index, *static_cast<const QString*>(v.constData()));
    // Any other type, QDate included, binds as its QVariant::toString text.
    default:
        return bindText(stmt, index, v.toString());
    }
}

// The database holds UTF-8; Qt's decoder is faster than SQLite's conversion to UTF-16.
QString columnText(sqlite3_stmt* stmt, int column)
{
    // The text is fetched before its length, so the byte count is that of the UTF-8 form. Both
    // point into SQLite's buffer, which holds only until the next step or reset, so the text is
    // decoded here at once.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return textFromUtf8(text, bytes);
}

} // namespace

// Kept statements belong to the previous handle, so they are finalized before the new handle is
// taken.
void SqliteStatements::attach(sqlite3* handle)
{
    clear();
    handle_ = handle;
}

void SqliteStatements::clear()
{
    // After this, the next prepared() compiles every text afresh.
    for (auto& [sql, stmt] : kept_)
        sqlite3_finalize(stmt);
    kept_.clear();
    if (once_) {
        sqlite3_finalize(once_);
        once_ = nullptr;
    }
}

QString SqliteStatements::errorText(int code) const
{
    // The connection's own message is preferred; SQLite's generic text for `code` is used when
    // there is no handle or the message is blank.
    if (handle_) {
        const QString t = QString(static_cast<const QChar*>(sqlite3_errmsg16(handle_))).trimmed();
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(sqlite3_errstr(code));
}

int SqliteStatements::busyTimeout() const
{
    int waits = 0;
    if (handle_)
        sqlite3_exec(
            handle_, "PRAGMA busy_timeout",
            [](void* into, int, char** values, char**) {
                *static_cast<int*>(into) = values[0] ? std::atoi(values[0]) : 0;
                return 0;
            },
            &waits, nullptr);
    return waits;
}

void SqliteStatements::setBusyTimeout(int ms)
{
    if (handle_)
        sqlite3_busy_timeout(handle_, ms);
}

bool SqliteStatements::mayWrite()
{
    if (!handle_ || sqlite3_db_readonly(handle_, "main") == 1)
        return false;
    // Inside an open transaction (autocommit off) a BEGIN would fail as nested, so yes is answered
    // without probing.
    if (!sqlite3_get_autocommit(handle_))
        return true;
    // Asked without waiting for another's write lock (a read-only log answers at once all the
    // same); the connection's wait is set back afterwards.
    const int waits = busyTimeout();
    setBusyTimeout(0);
    const int began = sqlite3_exec(handle_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Only a successful BEGIN is rolled back; a failed one left no transaction open.
    if (began == SQLITE_OK)
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    setBusyTimeout(waits);
    // Any result but a read-only error counts as writable, so SQLITE_BUSY from another writer
    // gives yes. Masking with 0xff reduces extended codes to their primary code.
    return (began & 0xff) != SQLITE_READONLY;
}

qint64 SqliteStatements::changes() const
{
    // sqlite3_changes counts the rows changed by the most recent INSERT, UPDATE or DELETE on the
    // connection.
    return handle_ ? sqlite3_changes(handle_) : 0;
}

sqlite3_stmt* SqliteStatements::prepared(const QString& sql, bool keep, QString& error)
{
    if (!handle_) {
        error = QStringLiteral("The database is not open.");
        return nullptr;
    }
    if (keep) {
        // The lookup is linear over at most Limit entries. A hit is moved to the front, so the
        // statement dropped at overflow is the least recently used.
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first == sql) {
                if (it != kept_.begin())
                    kept_.splice(kept_.begin(), kept_, it);
                return kept_.front().second;
            }
        }
    }
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    // The length in bytes includes the terminating null of utf16(); for example, "SELECT 1" (8
    // characters) passes 18.
    const int rc = sqlite3_prepare16_v2(handle_, sql.utf16(), int((sql.size() + 1) * sizeof(QChar)), &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = errorText(rc);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // `tail` points past the first statement. Anything there other than blanks is a second
    // statement, and it is refused rather than ignored.
    if (tail && !QStringView(static_cast<const QChar*>(tail)).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        error = QStringLiteral("Unable to execute multiple statements at a time");
        return nullptr;
    }
    if (!stmt) {   // an empty statement (blanks or a comment only)
        error = QStringLiteral("The statement is empty.");
        return nullptr;
    }
    if (keep) {
        kept_.emplace_front(sql, stmt);
        // Once there are more than Limit (64) kept statements, the oldest one, at the back, is
        // finalized.
        if (int(kept_.size()) > Limit) {
            sqlite3_finalize(kept_.back().second);
            kept_.pop_back();
        }
    } else {
        // Only one throwaway statement lives at a time: preparing another finalizes the previous
        // one.
        if (once_)
            sqlite3_finalize(once_);
        once_ = stmt;
    }
    return stmt;
}

bool SqliteStatements::bindAndStep(sqlite3_stmt* stmt, const QVariantList& values, bool read, const RowFn* onRow,
                                   Outcome& out)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    // The counts are compared before any value is bound, so a mismatch leaves the statement
    // untouched.
    if (count != values.size()) {
        out.error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int rc = bindValue(stmt, i + 1, values[i]);
        if (rc != SQLITE_OK) {
            out.error = errorText(rc);
            // The statement is reset and its bindings cleared, so a kept statement is ready for
            // its next run without this run's values.
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            return false;
        }
    }
    const int n = sqlite3_column_count(stmt);
    QStringList columns;
    // Column names are read only for a read that yields columns, with double quotes removed from
    // each name.
    if (read && n > 0) {
        out.returnsRows = true;
        columns.reserve(n);
        for (int c = 0; c < n; ++c)
            columns << QString(static_cast<const QChar*>(sqlite3_column_name16(stmt, c))).remove(u'"');
    }
    // Rows read whole are kept compact; rows handed over one at a time are value lists.
    const bool collect = read && n > 0 && !onRow;
    std::optional<RowsBuilder> builder;
    if (collect)
        builder.emplace(columns);
    QVariantList row;
    bool ok = true;
    // Each step gives SQLITE_ROW for a row and SQLITE_DONE at the end; any other code ends the
    // loop as a failure. When not reading (runBatch), rows are stepped past.
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            out.error = errorText(rc);
            ok = false;
            break;
        }
        if (!read || n == 0)
            continue;
        if (collect) {
            for (int c = 0; c < n; ++c) {
                // The storage class is asked for each cell, since SQLite columns are not typed:
                // the same column can give an integer in one row and text in the next.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    builder->addInteger(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    builder->addReal(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    builder->addNull();
                    break;
                case SQLITE_BLOB:
                    builder->addBlob(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
                    break;
                // The default case is SQLITE_TEXT.
                default: {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    builder->addText(text, sqlite3_column_bytes(stmt, c));
                    break;
                }
                }
            }
            continue;
        }
        row.clear();
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                // NULL becomes a null QString variant, the form the driver hands back.
                row << QVariant(QMetaType::fromType<QString>());
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                           sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row << QVariant(columnText(stmt, c));
                break;
            }
        }
        // When onRow answers false, reading stops; this is not a failure, and ok stays true.
        if (!(*onRow)(row))
            break;
    }
    if (collect)
        out.rows = builder->take();
    else if (read && n > 0)
        out.rows = Rows(columns, {});
    // After a failed step, the statement is reset and the error text is read again from the
    // handle's latest error code.
    if (!ok) {
        sqlite3_reset(stmt);
        out.error = errorText(sqlite3_errcode(handle_));
    } else {
        sqlite3_reset(stmt);
    }
    // Bindings are cleared on both paths, so bytes bound without copying are no longer referenced
    // once the caller's values go.
    sqlite3_clear_bindings(stmt);
    return ok;
}

SqliteStatements::Outcome SqliteStatements::run(const QString& sql, const QVariantList& values, bool keep, const RowFn* onRow)
{
    Outcome out;
    sqlite3_stmt* stmt = prepared(sql, keep, out.error);
    if (!stmt)
        return out;
    // run always reads. Rows go to the builder or to onRow, and the changes count is taken only on
    // success.
    out.ok = bindAndStep(stmt, values, true, onRow, out);
    if (out.ok)
        out.changes = changes();
    // A throwaway statement is finalized here, so nothing of it outlives the call.
    if (!keep && once_) {
        sqlite3_finalize(once_);
        once_ = nullptr;
    }
    return out;
}

} // namespace hv::db::detail
