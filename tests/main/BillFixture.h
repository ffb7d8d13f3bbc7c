/*
 * Seeds a fresh test database and opens the bill session on it, so each bill test starts from the
 * same known rows. SetUp creates the tables, inserts the master rows, opens the session's three
 * connections, marks the session as started and only then builds the BillController on it.
 * TearDown undoes these steps in reverse. The helpers run statements on conn() and read values
 * back through it, while the controller works through the session's own connections.
 */
#pragma once
// A database with the system's tables, a Defaults row, a few origins, consignees and carriers,
// and a main session whose three connections are open on it.
#include "BillController.h"
#include "DbTest.h"
#include "MasterRows.h"
#include "SchemaSupport.h"

namespace hvtest {

// The Defaults row; origins HOME (with a statement) and WEST; consignees ACME (freight collect,
// instructions and a statement) and ZED (third party, COD prepaid, checks accepted); carrier RAIL.
inline QList<SeedRow> billMasterRows()
{
    // The tests depend on these exact values, such as ZED's lower-case "zed Hardware", which must
    // still sort after "Acme Supply" whatever the case.
    return {
        defaultsRow({{QStringLiteral("DefNoPrefix"), QStringLiteral("0614141")}, {QStringLiteral("DefNo"), 41},
                     {QStringLiteral("DefOrigins"), QStringLiteral("F")}, {QStringLiteral("DefCopies"), 2},
                     {QStringLiteral("DefNoEANLength"), 7}}),
        originRow(QStringLiteral("HOME"), {{QStringLiteral("OrName"), QStringLiteral("Halvern Works")},
                                           {QStringLiteral("OrCity"), QStringLiteral("Duluth")},
                                           {QStringLiteral("OrHazmatStmt"), QStringLiteral("Origin statement")}}),
        originRow(QStringLiteral("WEST"), {{QStringLiteral("OrName"), QStringLiteral("West Yard")},
                                           {QStringLiteral("OrCity"), QStringLiteral("Fargo")}}),
        consigneeRow(QStringLiteral("ACME"), {{QStringLiteral("CoName"), QStringLiteral("Acme Supply")},
                                              {QStringLiteral("CoCity"), QStringLiteral("Omaha")},
                                              {QStringLiteral("CoFreightPrepaid"), 0},
                                              {QStringLiteral("CoCODPrepaid"), 0},
                                              {QStringLiteral("CoAcceptCheck"), 0},
                                              {QStringLiteral("CoSpclInst"), QStringLiteral("Call before delivery")},
                                              {QStringLiteral("CoHazmatStmt"), QStringLiteral("Consignee statement")}}),
        consigneeRow(QStringLiteral("ZED"), {{QStringLiteral("CoName"), QStringLiteral("zed Hardware")},
                                             {QStringLiteral("CoCity"), QStringLiteral("Austin")},
                                             {QStringLiteral("CoFreightPrepaid"), 2},
                                             {QStringLiteral("CoCODPrepaid"), 1},
                                             {QStringLiteral("CoAcceptCheck"), 1}}),
        carrierRow(QStringLiteral("RAIL"), {{QStringLiteral("CaName"), QStringLiteral("Rapid Rail")},
                                            {QStringLiteral("CaSCAC"), QStringLiteral("RPRL")},
                                            {QStringLiteral("CaCODFee"), QVariant::fromValue(hv::Money::fromRaw(125000))},
                                            {QStringLiteral("CaNMFC"), 1}}),
    };
}

class BillDbTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, because every later step uses its conn() or database().
        DbTest::SetUp();
        createAllTables(conn());
        QString err;
        // A fatal assertion returns from SetUp, so nothing after a failed insert runs.
        ASSERT_TRUE(insertRows(conn(), billMasterRows(), &err)) << qPrintable(err);
        // The session's connections are separate from conn() but open on the same database's
        // parameters.
        for (hv::db::Connection* c : {&session.main, &session.bill, &session.second})
            ASSERT_TRUE(c->open(database().params())) << qPrintable(c->lastError());
        // The session acts as a user holding every right, with a fixed date so that any result
        // that depends on the date repeats from run to run.
        session.rec.Rights = hv::UserRights::all();
        session.rec.UserID = QStringLiteral("$SYS");
        session.today = QDate(2026, 3, 14);
        session.startupDone = true;
        // The controller is made last, from a session that is already fully set up.
        bills = std::make_unique<hv::mainprog::BillController>(session);
    }
    void TearDown() override
    {
        // The controller is released before the connections it works through are closed.
        bills.reset();
        for (hv::db::Connection* c : {&session.main, &session.bill, &session.second})
            c->close();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // On failure the message carries the statement and the last error; as a fatal assertion
        // inside a helper, it returns only from this helper and not from the calling test.
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params); }
    // Because of toInt, a NULL or failed result counts as 0.
    int count(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toInt(); }
    // The bill number is bound as a parameter; the column name is put into the statement text.
    QString text(const QString& column, const QString& billNo)
    {
        // The column is one of the test's own names.
        return conn().scalar(QStringLiteral("SELECT %1 FROM Lading WHERE LaNo = ?").arg(column), {billNo}).toString();
    }
    // A bill with a consignee, origin and carrier (any may be empty) and `ci`/`cf` lines.
    void addBill(const QString& no, const QString& co, const QString& orNo = {}, const QString& ca = {}, bool history = false,
                 int ci = 0, int cf = 0)
    {
        // An empty key is bound as NULL, so the bill has no party at all rather than naming an
        // empty key.
        exec(QStringLiteral("INSERT INTO Lading (LaNo, LaDate, LaCoNo, LaOrNo, LaCaNo, LaHistory) VALUES (?, ?, ?, ?, ?, ?)"),
             {no, QDateTime(QDate(2026, 1, 5), QTime(0, 0)), co.isEmpty() ? QVariant() : QVariant(co),
              orNo.isEmpty() ? QVariant() : QVariant(orNo), ca.isEmpty() ? QVariant() : QVariant(ca), history});
        // Lines are numbered from 1, so ci = 2 gives sub-numbers 1 and 2 with orders PO1 and PO2.
        for (int i = 1; i <= ci; ++i)
            exec(QStringLiteral("INSERT INTO CustOrderInfo (CILaNo, CISubNo, CIOrderNo) VALUES (?, ?, ?)"), {no, i, QStringLiteral("PO%1").arg(i)});
        for (int i = 1; i <= cf; ++i)
            exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"), {no, i, QStringLiteral("Crates %1").arg(i)});
    }

    hv::mainprog::MainSession session;
    // Null before SetUp and after TearDown.
    std::unique_ptr<hv::mainprog::BillController> bills;
    ScriptedMessages msgs;
};

} // namespace hvtest
