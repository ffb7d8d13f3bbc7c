#pragma once
// Runs of the child program backup_restore_child (RestoreChild.cpp) for the backup's database
// tests: restores, backups and unzips in processes of their own, killed at chosen moments.
#include "db/Connection.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace hvtest {

// The arguments that give the child the test's database.
inline QStringList childDatabase(const hv::db::ConnectParams& p)
{
    if (p.backend == hv::db::Backend::SQLite)
        return {QStringLiteral("sqlite"), p.sqliteFile};
    return {QStringLiteral("pg"), p.host, QString::number(p.port), p.database, p.user, p.password};
}

// Runs the child with HV_CHILD_PAUSE set until it prints a line that begins with `stopLine` (it
// then stops for good), and kills it there (SIGKILL).
inline void runChildAndKill(const QStringList& args, const QByteArray& stopLine,
                            QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    env.insert(QStringLiteral("HV_CHILD_PAUSE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(HV_RESTORE_CHILD), args);
    ASSERT_TRUE(child.waitForStarted());
    int seen = 0;
    while (seen < 1 && child.state() == QProcess::Running) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000))
            break;
        while (child.canReadLine())
            seen += child.readLine().startsWith(stopLine) ? 1 : 0;
    }
    ASSERT_EQ(seen, 1) << child.readAllStandardError().toStdString();
    child.kill();
    child.waitForFinished();
}

} // namespace hvtest
