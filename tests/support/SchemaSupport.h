#pragma once
// Creating the system's tables in a test database (link HvSchema).
#include "CreateTables.h"
#include "db/Connection.h"

#include <gtest/gtest.h>

namespace hvtest {

// Creates every permanent table (and BOL when asked); fails the test on an error.
inline void createAllTables(hv::db::Connection& conn, bool withBol = false)
{
    for (const hv::TableRoutine& r : hv::TableRoutines()) {
        if (!withBol && r.table.compare(QLatin1String("BOL"), Qt::CaseInsensitive) == 0)
            continue;
        QString name;
        ASSERT_TRUE(r.create(name, false, false, conn)) << qPrintable(r.table) << ": " << qPrintable(conn.lastError());
    }
}

} // namespace hvtest
