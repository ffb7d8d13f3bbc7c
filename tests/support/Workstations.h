#pragma once
// Two workstations in one test: work that runs on a connection of its own in a thread of its
// own (a connection belongs to the thread that opened it), and a wait until that work is held
// up by a lock that the test's other connection holds.
#include "db/Connection.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace hvtest {

// Opens a connection with `params` in a new thread and runs `work` on it there. Join the thread.
inline std::thread onOwnConnection(const hv::db::ConnectParams& params, const QString& role,
                                   std::function<void(hv::db::Connection&)> work)
{
    return std::thread([params, role, work = std::move(work)] {
        hv::db::Connection c(role);
        if (!c.open(params)) {
            ADD_FAILURE() << "Cannot open the " << qPrintable(role) << " connection: " << qPrintable(c.lastError());
            return;
        }
        work(c);
    });
}

// How many other sessions of `observer`'s database wait for a lock now (PostgreSQL only; run it
// outside a transaction, inside one the server shows the sessions as they were at its start).
inline qint64 sessionsWaitingForALock(hv::db::Connection& observer)
{
    return observer
        .scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND pid <> pg_backend_pid() AND wait_event_type = 'Lock'"))
        .toLongLong();
}

// Returns once another session of `observer`'s database waits for a lock (PostgreSQL shows it;
// false when none did within `limitMs`). SQLite's busy wait cannot be seen from outside: there it
// pauses a moment and answers true.
inline bool waitUntilAnotherWaitsForALock(hv::db::Connection& observer, int limitMs = 10000)
{
    if (observer.backend() == hv::db::Backend::SQLite) {
        QThread::msleep(300);
        return true;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limitMs) {
        if (sessionsWaitingForALock(observer) > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace hvtest
