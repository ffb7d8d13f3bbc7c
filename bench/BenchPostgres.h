#pragma once
// A scratch database for a benchmark on the private PostgreSQL test cluster whose state folder
// HV_BENCH_PG_DIR names (scripts/test-postgres.sh start DIR): made on construction, dropped on
// destruction. Its name is the stem and the process number, so it is always a safe identifier.
// A kept database (Keep::Yes) is named by the stem alone, made only when the cluster lacks it and
// left on the cluster, so that a long load is done once and reused by later runs (fresh() tells
// whether it was just made). openBare opens a bare Qt connection to a database of either backend.
#include "db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>

namespace hvbench {

// Opens a bare Qt connection (no layer of ours) named `connectionName` to the database `p` names,
// for a floor; the caller removes it.
inline QSqlDatabase openBare(const hv::db::ConnectParams& p, const QString& connectionName)
{
    const bool pg = p.backend == hv::db::Backend::PostgreSQL;
    QSqlDatabase bare = QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connectionName);
    if (pg) {
        bare.setHostName(p.host);
        bare.setPort(p.port);
        bare.setDatabaseName(p.database);
        bare.setUserName(p.user);
    } else {
        bare.setDatabaseName(p.sqliteFile);
    }
    if (!bare.open())
        qFatal("bare open: %s", qPrintable(bare.lastError().text()));
    return bare;
}

class PostgresBenchDatabase {
public:
    enum class Keep { No, Yes };

    PostgresBenchDatabase(const QString& stateFolder, const char* stem, Keep keep = Keep::No) : keep_(keep)
    {
        QFile portFile(QDir(stateFolder).filePath(QStringLiteral("port")));
        if (!portFile.open(QIODevice::ReadOnly))
            qFatal("no port file in %s", qPrintable(stateFolder));
        server_.backend = hv::db::Backend::PostgreSQL;
        server_.host = QStringLiteral("127.0.0.1");
        server_.port = QString::fromLatin1(portFile.readAll()).trimmed().toInt();
        server_.user = QStringLiteral("halvern");
        server_.database = QStringLiteral("postgres");
        name_ = QString::fromLatin1(stem);
        if (keep_ == Keep::No)
            name_ += u'_' + QString::number(QCoreApplication::applicationPid());
        if (!hv::db::Dialect::isSafeName(name_))
            qFatal("not a database name: %s", qPrintable(name_));
        hv::db::Connection admin(QStringLiteral("admin"));
        if (!admin.open(server_))
            qFatal("connect: %s", qPrintable(admin.lastError()));
        if (keep_ == Keep::Yes) {
            const auto found = admin.query(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name_.toLower()});
            if (!found)
                qFatal("look for database: %s", qPrintable(admin.lastError()));
            if (!found->empty())
                return;
        }
        if (!admin.exec(QStringLiteral("CREATE DATABASE ") + name_ + QStringLiteral(" TEMPLATE template1")))
            qFatal("create database: %s", qPrintable(admin.lastError()));
        fresh_ = true;
    }
    ~PostgresBenchDatabase()
    {
        if (keep_ == Keep::Yes)
            return;
        hv::db::Connection admin(QStringLiteral("admin"));
        if (admin.open(server_))
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + name_ + QStringLiteral(" WITH (FORCE)"));
    }
    PostgresBenchDatabase(const PostgresBenchDatabase&) = delete;
    PostgresBenchDatabase& operator=(const PostgresBenchDatabase&) = delete;

    // True when the database was made by this object (a kept one may hold an earlier run's rows).
    bool fresh() const { return fresh_; }

    // The parameters of a connection to the scratch database.
    hv::db::ConnectParams params() const
    {
        hv::db::ConnectParams p = server_;
        p.database = name_;
        return p;
    }

    // Opens a bare Qt connection (no layer of ours) named `connectionName` to the scratch
    // database, for the baselines; the caller removes it.
    void openBare(const QString& connectionName) const { hvbench::openBare(params(), connectionName); }

private:
    Keep keep_;
    bool fresh_ = false;
    hv::db::ConnectParams server_;
    QString name_;
};

} // namespace hvbench
