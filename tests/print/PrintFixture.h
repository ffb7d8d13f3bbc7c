#pragma once
// A stored bill with e-mail addresses on its consignee, carrier and origin, turned into the page
// tables of a print run (3 pages: 2 customer order lines and 30 carrier lines), for the print
// window and e-mail tests on both backends.
#include "../bolprint/BolFixture.h"
#include "DbTest.h"
#include "SchemaSupport.h"
#include "SmtpTestServer.h"

#include "BolPrint.h"
#include "PathRows.h"
#include "PrintControl.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace hvtest {

inline const QString kCoEmail = QStringLiteral("receiving@northwind-retail.example");
inline const QString kCaEmail = QStringLiteral("dispatch@greatplains-freight.example");
inline const QString kOrEmail = QStringLiteral("dock4@halvern-warehouse.example");

class PrintDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createAllTables(conn());
        second = connect(QStringLiteral("ADOConn2"));
        QString err;
        ASSERT_TRUE(storeBill(conn(), {.customerLines = 2, .carrierLines = 30}, &err)) << qPrintable(err);
        setEmail(QStringLiteral("Cons"), QStringLiteral("CoEMail"), QStringLiteral("CoNo"), QStringLiteral("NW001"), kCoEmail);
        setEmail(QStringLiteral("Carriers"), QStringLiteral("CaEMail"), QStringLiteral("CaNo"), QStringLiteral("GPMF01"),
                 kCaEmail);
        setEmail(QStringLiteral("Origins"), QStringLiteral("OrEMail"), QStringLiteral("OrNo"), QStringLiteral("OR01"), kOrEmail);
        ASSERT_TRUE(pdfDir.isValid());
    }
    void TearDown() override
    {
        job.reset();
        second.reset();
        DbTest::TearDown();
    }

    // Table and column names come from the fixture's own literals.
    void setEmail(const QString& table, const QString& column, const QString& key, const QString& value,
                  const QString& email)
    {
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, key), {email, value}))
            << qPrintable(conn().lastError());
    }

    // The page tables of the bill's print run.
    std::vector<hv::mainprog::BolPrintPage> makePages()
    {
        using namespace hv::mainprog;
        QString err;
        const auto bill = ReadBolBill(conn(), billNumber(17), &err);
        EXPECT_TRUE(bill) << qPrintable(err);
        if (!bill)
            return {};
        const auto codes = MakeBolBarcodes(*bill, &err);
        EXPECT_TRUE(codes) << qPrintable(err);
        if (!codes)
            return {};
        job = std::make_unique<BolPrintJob>(conn(), *second);
        EXPECT_TRUE(job->create(*bill, ReadBolSettings(conn()), *codes, &err)) << qPrintable(err);
        return job->pages();
    }

    void setting(const char* key, const QString& value)
    {
        ASSERT_TRUE(hv::SavePathRow(conn(), QLatin1String(hv::kSystemUser), QLatin1String(key), value, {}));
    }
    // Complete sender settings for a server on loopback (no log-on).
    void mailSettings(int port)
    {
        setting("EMAIL_ADDRESS", QStringLiteral("shipping@halvern-warehouse.example"));
        setting("EMAIL_NAME", QStringLiteral("Halvern Shipping"));
        setting("EMAIL_ORG", QStringLiteral("Halvern Test Warehouse"));
        setting("EMAIL_SMTP", QStringLiteral("127.0.0.1"));
        setting("EMAIL_SMTP_PORT", QString::number(port));
        setting("EMAIL_AUTH", QStringLiteral("0"));
    }

    QStringList pdfFilesOnDisk() const
    {
        return QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }

    QString reportFolder() const { return programDir() + QStringLiteral("/reports"); }

    std::unique_ptr<hv::db::Connection> second;
    std::unique_ptr<hv::mainprog::BolPrintJob> job;
    QTemporaryDir pdfDir;
    ScriptedMessages msgs;
};

} // namespace hvtest
