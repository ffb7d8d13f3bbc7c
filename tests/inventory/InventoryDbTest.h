#pragma once
// What every inventory test fixture shares: all tables, a second connection, the module's record,
// statements and column reads on the main connection, and the stock checks.
#include "DbTest.h"
#include "SchemaSupport.h"
#include "StockInvariants.h"
#include "SystemRecord.h"

namespace hvtest {

class InventoryDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createAllTables(conn());
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = programDir();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        second.reset();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    // The first column of the rows, "NULL" for a null value.
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList l;
        if (const auto rows = conn().query(sql, params))
            for (const hv::db::Row r : *rows)
                l << (r.isNull(rows->columns().value(0)) ? QStringLiteral("NULL") : r.text(rows->columns().value(0)));
        else
            ADD_FAILURE() << qPrintable(sql) << ": " << qPrintable(conn().lastError());
        return l;
    }
    QString text(const QString& sql, const QVariantList& params = {}) { return column(sql, params).value(0); }

    void expectConsistent(bool linesNeedUsage = true)
    {
        const QStringList v = stockInvariantViolations(conn(), linesNeedUsage);
        EXPECT_TRUE(v.isEmpty()) << qPrintable(v.join(u'\n'));
    }

    std::unique_ptr<hv::db::Connection> second;
    hv::SystemRecord rec;
};

} // namespace hvtest
