#pragma once
// A database with the system's tables, a Defaults row, a few origins, consignees and carriers,
// and a main session whose three connections are open on it.
#include "BillController.h"
#include "DbTest.h"
#include "SchemaSupport.h"

namespace hvtest {

class BillDbTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createAllTables(conn());
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Defaults (DefNoPrefix, DefNo, DefOrigins, DefCopies, DefNoEANLength) "
                                               "VALUES (?, ?, ?, ?, ?)"),
                                {QStringLiteral("0614141"), 41, QStringLiteral("F"), 2, 7}))
            << qPrintable(conn().lastError());
        exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName, OrCity, OrHazmatStmt) VALUES (?, ?, ?, ?)"),
             {QStringLiteral("HOME"), QStringLiteral("Halvern Works"), QStringLiteral("Duluth"), QStringLiteral("Origin statement")});
        exec(QStringLiteral("INSERT INTO Origins (OrNo, OrName, OrCity) VALUES (?, ?, ?)"),
             {QStringLiteral("WEST"), QStringLiteral("West Yard"), QStringLiteral("Fargo")});
        exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity, CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck, CoSpclInst, CoHazmatStmt) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("ACME"), QStringLiteral("Acme Supply"), QStringLiteral("Omaha"), 0, 0, 0, QStringLiteral("Call before delivery"),
              QStringLiteral("Consignee statement")});
        exec(QStringLiteral("INSERT INTO Cons (CoNo, CoName, CoCity, CoFreightPrepaid, CoCODPrepaid, CoAcceptCheck) VALUES (?, ?, ?, ?, ?, ?)"),
             {QStringLiteral("ZED"), QStringLiteral("zed Hardware"), QStringLiteral("Austin"), 2, 1, 1});
        exec(QStringLiteral("INSERT INTO Carriers (CaNo, CaName, CaSCAC, CaCODFee, CaNMFC) VALUES (?, ?, ?, ?, ?)"),
             {QStringLiteral("RAIL"), QStringLiteral("Rapid Rail"), QStringLiteral("RPRL"), QVariant::fromValue(hv::Money::fromRaw(125000)), 1});
        for (hv::db::Connection* c : {&session.main, &session.bill, &session.second})
            ASSERT_TRUE(c->open(database().params())) << qPrintable(c->lastError());
        session.rec.Rights = hv::UserRights::all();
        session.rec.UserID = QStringLiteral("$SYS");
        session.today = QDate(2026, 3, 14);
        session.startupDone = true;
        bills = std::make_unique<hv::mainprog::BillController>(session);
    }
    void TearDown() override
    {
        bills.reset();
        for (hv::db::Connection* c : {&session.main, &session.bill, &session.second})
            c->close();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
    int count(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toInt(); }
    QString text(const QString& column, const QString& billNo)
    {
        // The column is one of the test's own names.
        return conn().scalar(QStringLiteral("SELECT %1 FROM Lading WHERE LaNo = ?").arg(column), {billNo}).toString();
    }
    // A bill with a consignee, origin and carrier (any may be empty) and `ci`/`cf` lines.
    void addBill(const QString& no, const QString& co, const QString& orNo = {}, const QString& ca = {}, bool history = false,
                 int ci = 0, int cf = 0)
    {
        exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaOrNo, LaCaNo, LaHistory) VALUES (?, ?, ?, ?, ?, ?)"),
             {no, QDateTime(QDate(2026, 1, 5), QTime(0, 0)), co.isEmpty() ? QVariant() : QVariant(co),
              orNo.isEmpty() ? QVariant() : QVariant(orNo), ca.isEmpty() ? QVariant() : QVariant(ca), history});
        for (int i = 1; i <= ci; ++i)
            exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo) VALUES (?, ?, ?)"), {no, i, QStringLiteral("PO%1").arg(i)});
        for (int i = 1; i <= cf; ++i)
            exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"), {no, i, QStringLiteral("Crates %1").arg(i)});
    }

    hv::mainprog::MainSession session;
    std::unique_ptr<hv::mainprog::BillController> bills;
    ScriptedMessages msgs;
};

} // namespace hvtest
