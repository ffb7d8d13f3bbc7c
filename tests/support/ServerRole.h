#pragma once
// A role of the PostgreSQL test cluster for one test: a workstation's database user other than the
// tests' own log-on (or a group role such a user is in). Roles belong to the whole cluster, which
// the tests running at the same time share, so each gets a name of its own. When it goes, what it
// owns is handed back to the tests' log-on and what it was granted in the database is dropped,
// then the role itself.
#include "DbTest.h"

namespace hvtest {

class ServerRole {
public:
    // `admin`: a connection of the tests' log-on to the database the role is used in.
    ServerRole(hv::db::Connection& admin, const QString& stem, bool login)
        : admin_(admin), name_(uniqueDatabaseName(stem))
    {
        run(login ? QStringLiteral("CREATE ROLE %1 LOGIN") : QStringLiteral("CREATE ROLE %1 NOLOGIN"));
    }
    ~ServerRole()
    {
        for (const QString& sql : {QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER"), QStringLiteral("DROP OWNED BY %1"),
                                   QStringLiteral("DROP ROLE %1")})
            run(sql);
    }
    ServerRole(const ServerRole&) = delete;
    ServerRole& operator=(const ServerRole&) = delete;

    const QString& name() const { return name_; }
    // Runs a statement of the tests' log-on in which %1 stands for the role (a role's name cannot
    // be a bound parameter); a failure fails the test.
    void run(const QString& sql)
    {
        const QString text = sql.arg(name_);
        EXPECT_TRUE(admin_.exec(text)) << qPrintable(text) << ": " << qPrintable(admin_.lastError());
    }

private:
    hv::db::Connection& admin_;
    QString name_;
};

} // namespace hvtest
