/*
 * Backs the database test fixtures. postgresServer reads the running test server's port from a
 * file in its folder; createPostgresDatabase and dropPostgresDatabase work through a separate
 * "admin" connection. A TestDatabase is either an empty SQLite file in its temporary folder or a
 * uniquely named server database that its destructor drops. DbTest makes one per test and opens
 * its "main" connection, and tableSnapshot renders query results as comparable text.
 */
#include "DbTest.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>

namespace hvtest {

namespace {
// Shared by all threads; each uniqueDatabaseName call increments it, so no two names from one
// process repeat.
QAtomicInteger<int> g_dbCounter;
}

hv::db::ConnectParams postgresServer()
{
    hv::db::ConnectParams p;
    p.backend = hv::db::Backend::PostgreSQL;
    // The environment variable, when set, overrides the folder built into the tests.
    QString dir = qEnvironmentVariable("HV_PG_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(HV_PG_DIR);
    QFile f(dir + QStringLiteral("/port"));
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "The PostgreSQL test server is not running (no " << qPrintable(f.fileName())
                      << "); ctest starts it with the pg_start test.";
        // The failure is already recorded; the returned parameters carry the backend but no host
        // or port.
        return p;
    }
    p.host = QStringLiteral("127.0.0.1");
    // A trimmed text that is not a number gives port 0.
    p.port = QString::fromLatin1(f.readAll()).trimmed().toInt();
    p.user = QStringLiteral("halvern");
    p.database = QStringLiteral("postgres");
    return p;
}

QString uniqueDatabaseName(const QString& stem)
{
    // With stem "hvtest", process id 4321 and the third call this gives "hvtest_4321_3"; the
    // process id keeps parallel test processes apart.
    return QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++g_dbCounter);
}

bool createPostgresDatabase(const QString& name)
{
    hv::db::Connection admin(QStringLiteral("admin"));
    if (!admin.open(postgresServer())) {
        ADD_FAILURE() << "Cannot reach the PostgreSQL test server: " << qPrintable(admin.lastError());
        return false;
    }
    // The name goes into the SQL unquoted, so it must be a plain identifier like those
    // uniqueDatabaseName makes.
    if (!admin.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE template1"))) {
        ADD_FAILURE() << "CREATE DATABASE failed: " << qPrintable(admin.lastError());
        return false;
    }
    return true;
}

void dropPostgresDatabase(const QString& name)
{
    hv::db::Connection admin(QStringLiteral("admin"));
    if (admin.open(postgresServer()))
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
}

TestDatabase::TestDatabase(hv::db::Backend backend)
{
    params_.backend = backend;
    if (backend == hv::db::Backend::SQLite) {
        params_.sqliteFile = dir_.filePath(QStringLiteral("test.db"));
        params_.database = QStringLiteral("test");
        // An empty file is a valid empty database.
        QFile f(params_.sqliteFile);
        f.open(QIODevice::WriteOnly);
    } else {
        // This replaces every parameter, backend included, which postgresServer sets to PostgreSQL
        // itself.
        params_ = postgresServer();
        params_.database = uniqueDatabaseName();
        // The result is ignored: a failure is already reported, and the destructor still drops the
        // name with IF EXISTS.
        createPostgresDatabase(params_.database);
    }
}

TestDatabase::~TestDatabase()
{
    if (params_.backend == hv::db::Backend::PostgreSQL && !params_.database.isEmpty())
        dropPostgresDatabase(params_.database);
}

QString TestDatabase::writeSettingsFile(const QString& user) const
{
    QFile f(dir_.filePath(QStringLiteral("HalvernConnect.ini")));
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write the settings file";
        return dir_.path();
    }
    if (params_.backend == hv::db::Backend::SQLite)
        f.write("[Connect]\nServerName=(local)\nDatabaseName=test\n");
    else
        f.write(QStringLiteral("[Connect]\nServerName=%1:%2\nNetwork=Yes\nDatabaseName=%3\nUserID=%4\nPassword=\n")
                    .arg(params_.host).arg(params_.port).arg(params_.database, user.isEmpty() ? params_.user : user)
                    .toLatin1());
    return dir_.path();
}

std::unique_ptr<hv::db::Connection> TestDatabase::connect(const QString& role)
{
    auto c = std::make_unique<hv::db::Connection>(role);
    // The connection is returned even when closed, so callers check isOpen, as SetUp does.
    if (!c->open(params_))
        ADD_FAILURE() << "Cannot open the test database: " << qPrintable(c->lastError());
    return c;
}

void DbTest::SetUp()
{
    db_ = std::make_unique<TestDatabase>(GetParam());
    conn_ = db_->connect(QStringLiteral("main"));
    // A fatal failure here skips the test body.
    ASSERT_TRUE(conn_->isOpen());
}

void DbTest::TearDown()
{
    // The connection closes before db_'s destructor drops its database.
    conn_.reset();
    db_.reset();
}

std::string backendTestName(const ::testing::TestParamInfo<hv::db::Backend>& info)
{
    return info.param == hv::db::Backend::SQLite ? "SQLite" : "PostgreSQL";
}

QString tableSnapshot(hv::db::Connection& c, std::initializer_list<const char*> queries)
{
    QStringList out;
    for (const char* sql : queries) {
        const auto rows = c.query(QString::fromLatin1(sql));
        EXPECT_TRUE(rows) << sql << ": " << qPrintable(c.lastError());
        // A failing query is reported and left out of the snapshot.
        if (!rows)
            continue;
        out << QString::fromLatin1(sql);
        for (int i = 0; i < rows->size(); ++i) {
            QStringList values;
            for (const QVariant& v : rows->raw(i))
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << values.join(u'|');
        }
    }
    return out.join(u'\n');
}

} // namespace hvtest
