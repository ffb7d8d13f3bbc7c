#pragma once
// Making statements of a test database fail on purpose: a trigger that refuses an operation on a
// table, on both backends.
#include "db/Connection.h"

#include <gtest/gtest.h>

namespace hvtest {

// Makes every `op` (INSERT, UPDATE, DELETE) on `table` fail, for rows that satisfy `when`.
inline void injectFailure(hv::db::Connection& conn, const QString& name, const QString& op, const QString& table,
                          const QString& when = {})
{
    QStringList sql;
    if (conn.backend() == hv::db::Backend::SQLite) {
        sql << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4 BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                   .arg(name, op, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when);
    } else {
        sql << QStringLiteral("CREATE OR REPLACE FUNCTION hv_injected_failure() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$ BEGIN RAISE EXCEPTION 'injected failure'; END $$")
            << QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW %4 EXECUTE FUNCTION hv_injected_failure()")
                   .arg(name, op, table, when.isEmpty() ? QString() : QStringLiteral("WHEN (%1)").arg(when));
    }
    for (const QString& s : sql)
        ASSERT_TRUE(conn.exec(s)) << qPrintable(s) << ": " << qPrintable(conn.lastError());
}

inline void removeFailure(hv::db::Connection& conn, const QString& name, const QString& table)
{
    const QString sql = conn.backend() == hv::db::Backend::SQLite ? QStringLiteral("DROP TRIGGER %1").arg(name)
                                                                  : QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table);
    ASSERT_TRUE(conn.exec(sql)) << qPrintable(sql) << ": " << qPrintable(conn.lastError());
}

} // namespace hvtest
