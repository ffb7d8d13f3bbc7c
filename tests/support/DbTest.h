#pragma once
// Database tests run on both backends: a fresh SQLite file, and a fresh database in the
// PostgreSQL cluster that the test run started.
#include "TestSupport.h"
#include "db/Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace hvtest {

// A fresh, empty database that is removed again when the object goes.
class TestDatabase {
public:
    explicit TestDatabase(hv::db::Backend backend);
    ~TestDatabase();
    hv::db::Backend backend() const { return params_.backend; }
    const hv::db::ConnectParams& params() const { return params_; }
    // A new open connection to this database (fails the test when it cannot open).
    std::unique_ptr<hv::db::Connection> connect(const QString& role = QStringLiteral("test"));
    // The folder that holds the SQLite file (a temporary folder on both backends).
    QString folder() const { return dir_.path(); }
    // Writes a HalvernConnect.ini into folder() that names this database, and answers folder():
    // a program folder whose programs connect to this database (on the server as `user`, by
    // default the log-on of the tests).
    QString writeSettingsFile(const QString& user = {}) const;

private:
    QTemporaryDir dir_;
    hv::db::ConnectParams params_;
};

// Parameters of the test cluster's server (no database chosen): host, port, user.
hv::db::ConnectParams postgresServer();
// Creates a database of that name in the test cluster (with the citext extension).
bool createPostgresDatabase(const QString& name);
void dropPostgresDatabase(const QString& name);
QString uniqueDatabaseName(const QString& stem = QStringLiteral("hvtest"));

class DbTest : public ::testing::TestWithParam<hv::db::Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    hv::db::Connection& conn() { return *conn_; }
    TestDatabase& database() { return *db_; }
    hv::db::Backend backend() const { return GetParam(); }
    std::unique_ptr<hv::db::Connection> connect(const QString& role) { return db_->connect(role); }

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<hv::db::Connection> conn_;
};

// Every row the queries give (each with its ORDER BY), as one text: the query, then a line of
// values per row ("NULL" for NULL). Two snapshots compare equal when nothing changed.
QString tableSnapshot(hv::db::Connection& c, std::initializer_list<const char*> queries);

std::string backendTestName(const ::testing::TestParamInfo<hv::db::Backend>& info);

} // namespace hvtest

#define HV_BOTH_BACKENDS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                \
                             ::testing::Values(hv::db::Backend::SQLite, hv::db::Backend::PostgreSQL),        \
                             hvtest::backendTestName)
