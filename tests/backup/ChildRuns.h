#pragma once
// Runs of the child program backup_restore_child (RestoreChild.cpp) for the backup's database
// tests: restores, backups and unzips in processes of their own, run to their end or killed at
// chosen moments, optionally inside a wrapper command (`unshare ...`, say).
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

// Starts the child with `args`, inside the command `wrapper` when one is given (which ends with
// running the program and arguments it is given last).
inline void startChild(QProcess& child, const QStringList& args, const QProcessEnvironment& env, const QStringList& wrapper = {})
{
    child.setProcessEnvironment(env);
    if (wrapper.isEmpty())
        child.start(QStringLiteral(HV_RESTORE_CHILD), args);
    else
        child.start(wrapper.front(), wrapper.mid(1) + QStringList{QStringLiteral(HV_RESTORE_CHILD)} + args);
}

// A run of the child to its end: its exit code and what it printed.
struct ChildRun {
    int exitCode = -1;
    QString output;
    QString errors;
};
inline ChildRun runChild(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                         const QStringList& wrapper = {})
{
    QProcess child;
    startChild(child, args, env, wrapper);
    ChildRun run;
    if (!child.waitForFinished(120000))
        child.kill();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.errors = QString::fromUtf8(child.readAllStandardError());
    return run;
}

// Runs the child with HV_CHILD_PAUSE set until it prints a line that begins with `stopLine` (it
// then stops for good), and kills it there (SIGKILL). The lines it printed go to `lines`.
inline void runChildAndKill(const QStringList& args, const QByteArray& stopLine,
                            QProcessEnvironment env = QProcessEnvironment::systemEnvironment(), QList<QByteArray>* lines = nullptr)
{
    QProcess child;
    env.insert(QStringLiteral("HV_CHILD_PAUSE"), QStringLiteral("1"));
    startChild(child, args, env);
    ASSERT_TRUE(child.waitForStarted());
    int seen = 0;
    while (seen < 1 && child.state() == QProcess::Running) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000))
            break;
        while (child.canReadLine()) {
            const QByteArray line = child.readLine();
            if (lines)
                lines->append(line.trimmed());
            seen += line.startsWith(stopLine) ? 1 : 0;
        }
    }
    ASSERT_EQ(seen, 1) << child.readAllStandardError().toStdString();
    child.kill();
    child.waitForFinished();
}

} // namespace hvtest
