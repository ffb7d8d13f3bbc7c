/*
 * Wraps one named Qt SQL connection to SQLite or PostgreSQL and runs statements on it with
 * readable error text, cached prepared statements and nested transactions. Every single statement
 * goes through `runStatement`. On SQLite that runs on the driver's raw handle via
 * `SqliteStatements`; otherwise it runs through `QSqlQuery`, with prepared queries kept most
 * recent first, up to 64. Transactions nest as a depth counter: the outermost level uses the
 * dialect's begin statement, inner levels use savepoints `hv_tx_N`, and `bulkLevels_` records for
 * each level whether single statements get their own `hv_statement` savepoint. `Transaction` is a
 * scoped level that can tell whether its level is still open, and `NoLockWait` shortens the lock
 * wait while it lives.
 */
#include "Connection.h"
#include "SqliteStatements.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <libpq-fe.h>
#include <list>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace hv::db {

namespace {

// Numbers each `Connection`, so each gets its own name in Qt's connection registry, even when
// connections are made on several threads.
QAtomicInteger<quint64> g_connectionCounter;

// SQLSTATE lock_not_available: PostgreSQL's lock_timeout ran out.
constexpr QLatin1StringView kLockNotAvailable("55P03");

// A lock timeout becomes the fixed locked text. Any other error uses the first non-empty of the
// database, driver and general texts.
QString errorText(const QSqlError& e)
{
    if (e.nativeErrorCode() == kLockNotAvailable)
        return Connection::lockedText();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.driverText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

bool isSchemaChange(const QString& sql)
{
    // Leading whitespace is ignored, so "  create table t" counts as a schema change and "INSERT
    // ..." does not.
    const QStringView head = QStringView(sql).trimmed();
    return head.startsWith(u"CREATE", Qt::CaseInsensitive) || head.startsWith(u"DROP", Qt::CaseInsensitive)
        || head.startsWith(u"ALTER", Qt::CaseInsensitive);
}

// Reads the rows of a query that ran through Qt's driver, as the driver gives them but for one
// thing on PostgreSQL: the driver decodes a text as UTF-8 with a routine that takes a leading
// U+FEFF for a byte-order mark and drops it, though in a stored value it is a character like any
// other. A text whose stored bytes (the driver's result, read through libpq) begin with that
// character's encoding, EF BB BF, is therefore decoded again from those bytes, keeping every
// character. Only the text columns (those the driver's record gives as texts) are looked at. The
// driver reads forward-only queries in single-row mode (one result a row, its row 0), other
// queries as one result (the row the query stands on).
class DriverRows {
public:
    DriverRows(const QSqlQuery& q, const QSqlRecord& record) : q_(q), columns_(record.count())
    {
        // PostgreSQL is recognised by the result handle's type name; on any other driver
        // `textColumns_` stays empty and `read` does no extra work.
        if (q.result() && qstrcmp(q.result()->handle().typeName(), "pg_result*") == 0)
            for (int i = 0; i < columns_; ++i)
                if (record.field(i).metaType().id() == QMetaType::QString)
                    textColumns_.push_back(i);
    }
    // The values of the row the query stands on, into `row`.
    void read(QVariantList& row) const
    {
        row.reserve(columns_);
        for (int i = 0; i < columns_; ++i)
            row << q_.value(i);
        if (!textColumns_.empty())
            keepLeadingMarks(row);
    }

private:
    void keepLeadingMarks(QVariantList& row) const
    {
        const QVariant handle = q_.result()->handle();
        // The handle holds a `PGresult*`; it is null when no result is current.
        const PGresult* res = *static_cast<PGresult* const*>(handle.constData());
        if (!res)
            return;
        // In single-row mode each result holds just its own row at index 0; otherwise the query's
        // current position indexes the one result.
        const int at = PQresultStatus(res) == PGRES_SINGLE_TUPLE ? 0 : q_.at();
        // A position or column count that does not fit the result leaves the row as the driver
        // gave it.
        if (at < 0 || at >= PQntuples(res) || columns_ > PQnfields(res))
            return;
        for (const int i : textColumns_) {
            // Every value ends with a NUL (a NULL reads as the empty text), so the three bytes can
            // be compared in turn.
            const char* bytes = PQgetvalue(res, at, i);
            if (uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB && uchar(bytes[2]) == 0xBF)
                row[i] = textFromUtf8(bytes, PQgetlength(res, at, i));
        }
    }

    // Held by reference, so a reader must not outlive the query it reads.
    const QSqlQuery& q_;
    int columns_;
    std::vector<int> textColumns_;   // PostgreSQL only
};

} // namespace

// Prepared statements are kept per text so that a loop of inserts prepares once.
// On the embedded backend the statements run on the driver's SQLite handle (see
// SqliteStatements.h); Qt's queries remain for PostgreSQL and for the transaction statements.
struct Connection::Cache {
    static constexpr int Limit = 64;
    std::list<std::pair<QString, std::unique_ptr<QSqlQuery>>> entries;   // most recent first
    detail::SqliteStatements sqlite;   // attached on the embedded backend
    void clear()
    {
        entries.clear();
        sqlite.clear();
    }
};

Connection::Connection(QString role)
    : role_(std::move(role)), cache_(std::make_unique<Cache>())
{
    // E.g. role "main" on the first connection made gives "hv-main-1".
    connectionName_ = QStringLiteral("hv-%1-%2").arg(role_).arg(++g_connectionCounter);
}

Connection::~Connection()
{
    close();
}

bool Connection::open(const ConnectParams& params)
{
    // Any earlier connection is closed first, so `open` can be called again with new parameters.
    close();
    params_ = params;
    lastError_.clear();
    {
        QSqlDatabase db;
        if (params.backend == Backend::SQLite) {
            // Opening never creates a database: that is the setup programs' job.
            const QFileInfo fi(params.sqliteFile);
            // An empty path, or a path that is not a regular file, fails before Qt is involved, so
            // no new database file can be created.
            if (params.sqliteFile.isEmpty() || !fi.isFile()) {
                lastError_ = QStringLiteral("The database file %1 does not exist.").arg(params.sqliteFile);
                return false;
            }
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
            db.setDatabaseName(fi.absoluteFilePath());
            // A negative wait is clamped to 0, which means no busy wait.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::max(0, params.lockTimeoutMs)));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
            db.setHostName(params.host);
            db.setPort(params.port);
            db.setDatabaseName(params.database);
            db.setUserName(params.user);
            db.setPassword(params.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        if (!db.isValid()) {
            lastError_ = QStringLiteral("The database driver for %1 is not installed.").arg(backendName(params.backend));
            // The local handle is reset before `removeDatabase`, because Qt warns and keeps the
            // connection while a `QSqlDatabase` copy of it is still alive.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            return false;
        }
        if (!db.open()) {
            lastError_ = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName_);
            return false;
        }
        // The raw `sqlite3` handle is attached only when the driver reports one of that type;
        // otherwise statements go through `QSqlQuery`.
        if (params.backend == Backend::SQLite) {
            const QVariant handle = db.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
                if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData())) {
                    cache_->sqlite.attach(h);
                }
            }
        }
    }
    // Waits for locks end as SQLite's busy wait does, and a transaction left idle by a stalled
    // workstation does not hold its rows for ever. The embedded database file is read through a
    // memory map (up to SQLite's usual ceiling): a walk over a long table or index, such as the
    // count of a long list, then reads the pages in place instead of one system call a page.
    using Statement = std::pair<QString, QVariantList>;
    const QString setting = QStringLiteral("SELECT set_config(?, ?, false)");
    const std::vector<Statement> setup = params.backend == Backend::SQLite
        ? std::vector<Statement>{{QStringLiteral("PRAGMA journal_mode=WAL"), {}},
                                 {QStringLiteral("PRAGMA synchronous=NORMAL"), {}},
                                 {QStringLiteral("PRAGMA mmap_size=%1").arg(kSqliteMemoryMap), {}},
                                 {QStringLiteral("SELECT count(*) FROM sqlite_master"), {}}}
        : std::vector<Statement>{{QStringLiteral("SET client_min_messages TO warning"), {}},
                                 {QStringLiteral("SET datestyle TO ISO, MDY"), {}},
                                 {QStringLiteral("SET TIME ZONE 'UTC'"), {}},
                                 {setting, {QStringLiteral("lock_timeout"), QString::number(std::max(1, params.lockTimeoutMs))}},
                                 {setting, {QStringLiteral("idle_in_transaction_session_timeout"),
                                            QString::number(std::max(0, params.idleInTransactionTimeoutMs))}}};
    for (const auto& [s, values] : setup) {
        // The first failing setup statement closes the connection again, and its error is kept as
        // the reason, so a half-configured connection is never left open.
        if (!query(s, values)) {
            const QString e = lastError_;
            close();
            lastError_ = e;
            return false;
        }
    }
    return true;
}

void Connection::close()
{
    // Cached queries are dropped before the connection is removed, since they still refer to it;
    // all transaction state returns to none.
    cache_->clear();
    cache_->sqlite.attach(nullptr);
    depth_ = 0;
    bulkLevels_.clear();
    snapshot_ = false;
    if (QSqlDatabase::contains(connectionName_)) {
        {
            // The inner scope ends this `QSqlDatabase` copy before `removeDatabase` runs.
            QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
    }
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && QSqlDatabase::database(connectionName_, false).isOpen();
}

QString Connection::canonicalDateTime(const QDateTime& dt)
{
    return dateTimeText(dt);
}

QVariant Connection::toBindValue(const QVariant& v, Backend backend)
{
    // Nulls bind as typed nulls: a null byte array stays a byte array, and every other null binds
    // as a null string.
    if (v.isNull())
        return v.typeId() == QMetaType::QByteArray ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(QMetaType(QMetaType::QString));
    if (v.userType() == qMetaTypeId<Money>()) {
        const Money m = v.value<Money>();
        // Money binds as a double on SQLite and as its `toString(4)` text on PostgreSQL.
        return backend == Backend::SQLite ? QVariant(m.toDouble()) : QVariant(m.toString(4));
    }
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        // A local-time value is already the wall-clock reading and is written as it is. Other
        // specs are rebuilt from their date and time parts alone, so 12:00 UTC is stored as 12:00.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)   // already the wall-clock reading it stores
            return QVariant(dateTimeText(dt));
        return dt.isValid() ? QVariant(canonicalDateTime(QDateTime(dt.date(), dt.time()))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A date binds as that date at midnight; an invalid date or date-time binds as a null
        // string.
        return d.isValid() ? QVariant(canonicalDateTime(QDateTime(d, QTime(0, 0)))) : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::Bool:
        // Booleans bind as 1 or 0.
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

QSqlQuery* Connection::prepared(const QString& sql)
{
    auto& entries = cache_->entries;
    // The search is linear over at most 64 entries. A hit moves to the front, so the least
    // recently used entry falls off the back when a 65th is added.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->first == sql) {
            if (it != entries.begin())
                entries.splice(entries.begin(), entries, it);
            return entries.front().second.get();
        }
    }
    auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    // A failed prepare returns null with `lastError_` set and caches nothing.
    if (!q->prepare(sql)) {
        lastError_ = errorText(q->lastError());
        return nullptr;
    }
    entries.emplace_front(sql, std::move(q));
    if (static_cast<int>(entries.size()) > Cache::Limit)
        entries.pop_back();
    return entries.front().second.get();
}

bool Connection::plain(const QString& sql)
{
    // Unprepared and uncached; used for transaction and savepoint statements.
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(sql)) {
        lastError_ = errorText(q.lastError());
        return false;
    }
    return true;
}

bool Connection::run(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    (void)sql;
    // Values bind by position, each converted for the connection's backend.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toBindValue(params[i], params_.backend));
    if (!q.exec()) {
        lastError_ = errorText(q.lastError());
        return false;
    }
    return true;
}

bool Connection::runStatement(const QString& sql, const QVariantList& params, const std::function<bool(QSqlQuery&)>& read,
                              const RowFn* onRow, std::optional<Rows>* collected)
{
    // Resets the error and row count, then runs the statement on the raw SQLite handle or through
    // `QSqlQuery`. `read` consumes the rows on the `QSqlQuery` path; on SQLite, `onRow` or
    // `collected` receive them instead.
    lastError_.clear();
    rowsAffected_ = 0;
    if (!isOpen()) {
        lastError_ = QStringLiteral("The %1 connection is not open.").arg(role_);
        return false;
    }
    const bool schemaChange = isSchemaChange(sql);
    // A schema change drops every cached statement, because prepared statements can depend on the
    // schema they were prepared against.
    if (schemaChange)
        cache_->clear();
    // Inside an ordinary level, where the dialect asks for it, each statement runs in the
    // `hv_statement` savepoint, so a failure undoes only that statement and the transaction stays
    // usable.
    const bool guard = statementGuarded();
    if (guard && !plain(QStringLiteral("SAVEPOINT hv_statement")))
        return false;

    if (cache_->sqlite.attached()) {
        QVariantList values;
        values.reserve(params.size());
        for (const QVariant& v : params)
            values << toBindValue(v, params_.backend);
        auto out = cache_->sqlite.run(sql, values, !schemaChange, onRow);
        if (out.ok) {
            rowsAffected_ = out.changes;
            if (collected)
                collected->emplace(std::move(out.rows));
        } else {
            lastError_ = out.error;
        }
        if (guard) {
            // `plain` may overwrite `lastError_`, so the statement's own error is put back after
            // the savepoint is released or rolled back.
            const QString keep = lastError_;
            plain(out.ok ? QStringLiteral("RELEASE SAVEPOINT hv_statement") : QStringLiteral("ROLLBACK TO SAVEPOINT hv_statement"));
            lastError_ = keep;
        }
        return out.ok;
    }

    std::optional<QSqlQuery> own;
    QSqlQuery* q = nullptr;
    bool ok = false;
    // Statements without parameters run unprepared, and schema changes are prepared on a throwaway
    // query, so neither enters the cache.
    if (params.isEmpty() || schemaChange) {
        own.emplace(QSqlDatabase::database(connectionName_, false));
        own->setForwardOnly(true);
        own->setNumericalPrecisionPolicy(QSql::HighPrecision);
        q = &*own;
        if (params.isEmpty()) {
            ok = q->exec(sql);
            if (!ok)
                lastError_ = errorText(q->lastError());
        } else {
            ok = q->prepare(sql) && run(*q, sql, params);
            if (!ok && lastError_.isEmpty())
                lastError_ = errorText(q->lastError());
        }
    } else {
        q = prepared(sql);
        ok = q && run(*q, sql, params);
    }

    if (ok) {
        rowsAffected_ = q->numRowsAffected();
        ok = read(*q);
        // An error raised while rows are fetched still fails the statement, even though `exec`
        // succeeded.
        if (ok && q->lastError().isValid()) {
            lastError_ = errorText(q->lastError());
            ok = false;
        }
    }
    // `finish` releases the result, so a cached query holds no open rows between calls.
    if (q)
        q->finish();
    if (guard) {
        const QString keep = lastError_;
        plain(ok ? QStringLiteral("RELEASE SAVEPOINT hv_statement") : QStringLiteral("ROLLBACK TO SAVEPOINT hv_statement"));
        lastError_ = keep;
    }
    return ok;
}

std::optional<Rows> Connection::query(const QString& sql, const QVariantList& params)
{
    std::optional<Rows> result;
    const bool ok = runStatement(sql, params, [&](QSqlQuery& q) {
        QStringList columns;
        std::vector<QVariantList> data;
        // A statement that returns no rows gives an empty `Rows` with no columns.
        if (q.isSelect()) {
            const QSqlRecord rec = q.record();
            const int n = rec.count();
            columns.reserve(n);
            for (int i = 0; i < n; ++i)
                columns << rec.fieldName(i);
            const DriverRows reader(q, rec);
            while (q.next()) {
                QVariantList row;
                reader.read(row);
                data.push_back(std::move(row));
            }
        }
        result.emplace(std::move(columns), std::move(data));
        return true;
    }, nullptr, &result);
    // Any failure gives nullopt, even if some rows were already collected.
    if (!ok)
        result.reset();
    return result;
}

bool Connection::forEachRow(const QString& sql, const QVariantList& params, const RowFn& onRow)
{
    return runStatement(sql, params, [&](QSqlQuery& q) {
        if (!q.isSelect())
            return true;
        const DriverRows reader(q, q.record());
        QVariantList row;
        while (q.next()) {
            row.clear();
            reader.read(row);
            // A false from `onRow` stops the reading early, and the statement still counts as a
            // success.
            if (!onRow(row))
                break;
        }
        return true;
    }, &onRow, nullptr);
}

bool Connection::exec(const QString& sql, const QVariantList& params)
{
    return query(sql, params).has_value();
}

bool Connection::statementGuarded() const
{
    // `bulkLevels_.back()` is the innermost level's mode; bulk levels and read snapshots skip the
    // per-statement savepoint.
    return depth_ > 0 && !bulkLevels_.back() && dialect().statementsNeedSavepoints();
}

bool Connection::execBatch(const QString& sql, const std::vector<QVariantList>& rows)
{
    lastError_.clear();
    rowsAffected_ = 0;
    if (!isOpen()) {
        lastError_ = QStringLiteral("The %1 connection is not open.").arg(role_);
        return false;
    }
    if (rows.empty())
        return true;
    // A batch is many statements: inside an ordinary level it is undone as a whole on every
    // backend.
    const bool guard = depth_ > 0 && !bulkLevels_.back();
    if (guard && !plain(QStringLiteral("SAVEPOINT hv_statement")))
        return false;
    if (cache_->sqlite.attached()) {
        const Backend backend = params_.backend;
        const auto out = cache_->sqlite.runBatch(sql, rows, [backend](const QVariant& v) { return toBindValue(v, backend); });
        if (out.ok)
            rowsAffected_ = qint64(rows.size());
        else
            lastError_ = out.error;
        if (guard) {
            const QString keep = lastError_;
            plain(out.ok ? QStringLiteral("RELEASE SAVEPOINT hv_statement") : QStringLiteral("ROLLBACK TO SAVEPOINT hv_statement"));
            lastError_ = keep;
        }
        return out.ok;
    }
    QSqlQuery* q = prepared(sql);
    bool ok = q != nullptr;
    if (ok) {
        // Column-wise value lists, as QSqlQuery::execBatch takes them.
        const qsizetype columns = rows.front().size();
        for (qsizetype c = 0; c < columns; ++c) {
            QVariantList column;
            column.reserve(qsizetype(rows.size()));
            for (const QVariantList& row : rows)
                column << toBindValue(row.value(c), params_.backend);
            q->bindValue(int(c), column);
        }
        ok = q->execBatch();
        // The count reported is the number of rows handed in, not a figure from the driver.
        if (ok)
            rowsAffected_ = qint64(rows.size());
        else
            lastError_ = errorText(q->lastError());
        q->finish();
    }
    if (guard) {
        const QString keep = lastError_;
        plain(ok ? QStringLiteral("RELEASE SAVEPOINT hv_statement") : QStringLiteral("ROLLBACK TO SAVEPOINT hv_statement"));
        lastError_ = keep;
    }
    return ok;
}

bool Connection::insertRows(const TableDef& def, QStringView table, const QStringList& columns,
                            const std::vector<QVariantList>& rows)
{
    // An empty bulk text means the dialect has no multi-row insert, so the rows go through
    // `execBatch` with a plain insert.
    const QString bulk = dialect().bulkInsertSql(def, table, columns);
    if (bulk.isEmpty())
        return execBatch(Dialect::insertSql(def, table, columns), rows);
    if (rows.empty()) {
        lastError_.clear();
        rowsAffected_ = 0;
        return true;
    }
    // Up to `kBulkInsertRows` rows go in one statement, whose single parameter the dialect builds
    // from all of them.
    if (rows.size() <= kBulkInsertRows)
        return exec(bulk, {dialect().bulkInsertValue(def, columns, rows, &Connection::toBindValue)});
    // A statement a part, so that no literal grows without bound; the parts stand or fall together.
    Transaction all(*this, TxMode::Bulk);
    qint64 written = 0;
    // Were `kBulkInsertRows` 500, 1200 rows would go as parts 0–499, 500–999 and 1000–1199.
    for (size_t at = 0; at < rows.size(); at += kBulkInsertRows) {
        const std::vector<QVariantList> part(rows.begin() + at, rows.begin() + std::min(rows.size(), at + kBulkInsertRows));
        // `all.ok()` is tested on each pass, so a failed begin stops before the first part.
        if (!all.ok() || !exec(bulk, {dialect().bulkInsertValue(def, columns, part, &Connection::toBindValue)})) {
            const QString e = lastError_;
            all.rollback();
            lastError_ = e;
            return false;
        }
        // Each `exec` resets `rowsAffected_`, so the parts' counts are summed and the total is put
        // back after the commit.
        written += rowsAffected_;
    }
    if (!all.commit())
        return false;
    rowsAffected_ = written;
    return true;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    const auto rows = query(sql, params);
    // A failure, an empty result and a statement without columns all give a null QVariant.
    if (!rows || rows->empty() || rows->columns().isEmpty())
        return {};
    return rows->raw(0).value(0);
}

namespace {

QString levelSavepoint(int depth)
{
    return QStringLiteral("hv_tx_%1").arg(depth);
}

} // namespace

bool Connection::begin(TxMode mode)
{
    lastError_.clear();
    if (!isOpen()) {
        lastError_ = QStringLiteral("The %1 connection is not open.").arg(role_);
        return false;
    }
    // The first level runs the dialect's begin; a new level at depth N runs savepoint
    // `hv_tx_(N+1)`, e.g. a nested begin at depth 1 makes `hv_tx_2`.
    const QString sql = depth_ == 0 ? dialect().beginSql() : QStringLiteral("SAVEPOINT ") + levelSavepoint(depth_ + 1);
    if (!plain(sql))
        return false;
    // `outermost_` counts the outermost transactions begun, which lets a `Transaction` tell its
    // own transaction apart from a later one at the same depth.
    if (depth_ == 0)
        ++outermost_;
    ++depth_;
    bulkLevels_.push_back(mode == TxMode::Bulk);
    return true;
}

bool Connection::beginWithoutWaiting(TxMode mode)
{
    // Only an outermost begin on SQLite drops the busy wait, and only while `begin` runs.
    if (backend() != Backend::SQLite || depth_ > 0)
        return begin(mode);
    NoLockWait quick(*this);
    return begin(mode);
}

bool Connection::beginReadSnapshot()
{
    lastError_.clear();
    if (!isOpen()) {
        lastError_ = QStringLiteral("The %1 connection is not open.").arg(role_);
        return false;
    }
    if (depth_ > 0) {
        lastError_ = QStringLiteral("A read-only snapshot cannot begin inside a transaction on the %1 connection.").arg(role_);
        return false;
    }
    const QStringList statements = dialect().readSnapshotStatements();
    // Set before the statements run, so that `outermostEnded` runs the closing statements when one
    // of them fails.
    snapshot_ = true;
    for (int i = 0; i < statements.size(); ++i) {
        if (!plain(statements[i])) {
            const QString e = lastError_;
            // If the first statement failed nothing was begun, so ROLLBACK is sent only when a
            // later statement failed.
            if (i > 0)
                plain(QStringLiteral("ROLLBACK"));
            outermostEnded();
            lastError_ = e;
            return false;
        }
    }
    ++outermost_;
    ++depth_;
    // Only reads follow; a failure ends the snapshot as a whole.
    bulkLevels_.push_back(true);
    return true;
}

bool Connection::commit()
{
    if (depth_ == 0) {
        lastError_ = QStringLiteral("No transaction is open on the %1 connection.").arg(role_);
        return false;
    }
    // Depth 1 commits; a deeper level releases its own savepoint, e.g. depth 3 releases `hv_tx_3`.
    const QString sql = depth_ == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT ") + levelSavepoint(depth_);
    if (!plain(sql)) {
        const QString e = lastError_;
        // A failed commit or release rolls back this level, and the commit's error is the one
        // reported.
        rollback();
        lastError_ = e;
        return false;
    }
    --depth_;
    bulkLevels_.pop_back();
    if (depth_ == 0)
        outermostEnded();
    return true;
}

bool Connection::rollback()
{
    if (depth_ == 0)
        return false;
    if (depth_ == 1) {
        // The state is reset before ROLLBACK is sent, so the connection counts as outside any
        // transaction even if the ROLLBACK fails.
        depth_ = 0;
        bulkLevels_.clear();
        const bool undone = plain(QStringLiteral("ROLLBACK"));
        outermostEnded();
        return undone;
    }
    // An inner level: undo its work and drop its savepoint; the level around it stays open.
    const QString name = levelSavepoint(depth_);
    --depth_;
    bulkLevels_.pop_back();
    // ROLLBACK TO keeps the savepoint, so it is released afterwards; when the rollback fails, its
    // error wins over the release's.
    const bool undone = plain(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
    const QString e = lastError_;
    const bool released = plain(QStringLiteral("RELEASE SAVEPOINT ") + name);
    if (!undone)
        lastError_ = e;
    return undone && released;
}

void Connection::rollbackIfOpen()
{
    // Drops every level at once, whatever the depth, and reports nothing.
    if (depth_ == 0)
        return;
    depth_ = 0;
    bulkLevels_.clear();
    plain(QStringLiteral("ROLLBACK"));
    outermostEnded();
}

void Connection::outermostEnded()
{
    // Only a read snapshot has statements to run when the outermost level ends.
    if (!snapshot_)
        return;
    snapshot_ = false;
    const QString keep = lastError_;
    for (const QString& sql : dialect().afterReadSnapshotStatements())
        plain(sql);   // a failure leaves the connection reading without the map: slower, not wrong
    lastError_ = keep;
}

void Connection::setLockTimeout(int ms)
{
    // The query below sets `lastError_` and `rowsAffected_`, so both are restored; the caller's
    // last result stays as it was, and a failed setting goes unreported.
    const QString kept = lastError_;
    const qint64 rows = rowsAffected_;
    query(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"), {QString::number(ms)});
    lastError_ = kept;
    rowsAffected_ = rows;
}

NoLockWait::NoLockWait(Connection& c) : c_(c)
{
    // Only the outermost guard changes the wait; nested guards only count. The count rises even
    // when the connection is closed, so that the destructor stays balanced.
    if (c_.noLockWaits_++ > 0 || !c_.isOpen())
        return;
    if (c_.backend() == Backend::SQLite) {
        if (c_.cache_->sqlite.attached()) {
            // The current busy timeout is saved so the last guard can restore it.
            c_.keptLockWait_ = c_.cache_->sqlite.busyTimeout();
            c_.cache_->sqlite.setBusyTimeout(0);
        }
        return;
    }
    // 1 ms on PostgreSQL, the smallest setting that still limits the wait.
    c_.setLockTimeout(1);
}

NoLockWait::~NoLockWait()
{
    // Only the last guard to end restores the wait.
    if (--c_.noLockWaits_ > 0 || !c_.isOpen())
        return;
    if (c_.backend() == Backend::SQLite) {
        if (c_.cache_->sqlite.attached())
            c_.cache_->sqlite.setBusyTimeout(c_.keptLockWait_);
        return;
    }
    // The connection's own wait, whether or not a rollback has undone the guard's setting.
    c_.setLockTimeout(std::max(1, c_.params_.lockTimeoutMs));
}

Transaction::Transaction(Connection& c, TxMode mode) : c_(c), active_(c.begin(mode))
{
    // When `begin` fails, `active_` is false and `commit` and `rollback` do nothing.
    if (active_) {
        level_ = c.depth_;
        outermost_ = c.outermost_;
    }
}

bool Transaction::mine() const
{
    // True while the same outermost transaction is open and this level has not been popped. E.g. a
    // level begun at depth 2 stops being its owner's once an outer rollback brings the depth to 0.
    return c_.outermost_ == outermost_ && c_.depth_ >= level_;
}

bool Transaction::commit()
{
    if (!active_)
        return false;
    if (!mine()) {
        active_ = false;
        c_.lastError_ = QStringLiteral("The transaction was ended before its commit on the %1 connection.").arg(c_.role_);
        return false;
    }
    // A deeper level begun inside this one and left open makes the commit roll back down through
    // this level instead.
    if (c_.transactionDepth() != level_) {
        rollback();
        c_.lastError_ = QStringLiteral("A transaction level begun inside another was left open on the %1 connection.").arg(c_.role_);
        return false;
    }
    active_ = false;
    return c_.commit();
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    // Down to and including this level; a level that is gone already is left alone.
    while (mine() && c_.depth_ > 0)
        c_.rollback();
}

QStringList Connection::userTables()
{
    QStringList names;
    if (const auto rows = query(dialect().userTablesSql()))
        for (const Row r : *rows)
            names << r.text(u"name");
    return names;
}

std::optional<bool> Connection::mayBuildIndexes(const QString& table)
{
    const QString sql = dialect().mayBuildIndexSql();
    // An empty query means the dialect leaves the answer to the attached SQLite handle.
    if (sql.isEmpty())
        return cache_->sqlite.mayWrite();
    const auto rows = query(sql, {table});
    if (!rows)
        return std::nullopt;
    // No row gives false; a failed query gives nullopt.
    return !rows->empty() && rows->first().flag(u"may");
}

std::optional<TableDef> Connection::describeTable(const QString& table)
{
    // The name is checked before it reaches the catalogue query.
    if (!Dialect::isSafeName(table)) {
        lastError_ = QStringLiteral("The table name \"%1\" is not one the system builds.").arg(table);
        return std::nullopt;
    }
    const auto rows = query(dialect().catalogueColumnsSql(), dialect().catalogueParams(table));
    if (!rows)
        return std::nullopt;
    TableDef def;
    def.name = table;
    for (int i = 0; i < rows->size(); ++i) {
        const auto column = dialect().catalogueColumn(rows->raw(i));
        if (!column) {
            lastError_ = QStringLiteral("The column \"%1\" of the table \"%2\" has a type the system does not know.")
                             .arg(rows->raw(i).value(0).toString(), table);
            return std::nullopt;
        }
        def.columns.push_back(*column);
    }
    // The catalogue gives no columns for a table that does not exist.
    if (def.columns.empty()) {
        lastError_ = QStringLiteral("The table \"%1\" does not exist.").arg(table);
        return std::nullopt;
    }
    return def;
}

} // namespace hv::db
