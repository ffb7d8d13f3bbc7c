/*
 * Gives each receipts test a fresh database with every table created, a second connection on which
 * changes can be made as if from another workstation, and a system record with all rights and the
 * program folder. The helpers insert items, suppliers, locations and bills, and move stock through
 * the stock service, so tests start from states the programs themselves write. SetUp fills conn(),
 * second and rec, so it must run before any helper. TearDown drops the second connection before
 * the base class tears down. run hands conn(), second and rec to a library entry point while a
 * ModalDriver plays f against the window it opens.
 */
#pragma once
// What the tests of receipts, suppliers, locations and the purge share: a database with items,
// suppliers and locations, a second connection, the module's record, scripted messages, the
// stock checks, and the inventory library run as the programs run it.
#include "DbTest.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "SchemaSupport.h"
#include "StockInvariants.h"
#include "StockMovements.h"

#include <QDir>
#include <QTest>
#include <QWidget>

namespace hvtest {

class ReceiptsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every table exists before any helper inserts a row; the helpers assume the full schema.
        createAllTables(conn());
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = programDir();
        rec.Rights = hv::UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // The second connection is released first, so it is gone before the base class tears its
        // own state down.
        second.reset();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // A failed ASSERT inside a void helper returns only from exec, not from the test, so the
        // caller goes on after the failure is recorded.
        ASSERT_TRUE(conn().exec(sql, params)) << qPrintable(sql) << ": " << qPrintable(conn().lastError());
    }
    void addItem(const QString& no, const QString& description = QStringLiteral("Steel pipe"))
    {
        // Items are added as not hazardous (CFPDHazmat 0).
        exec(QStringLiteral("INSERT INTO CarInfoPD (CFPDNo, CFPDDesc, CFPDHazmat) VALUES (?, ?, ?)"), {no, description, 0});
    }
    void addSupplier(const QString& no, const QString& name)
    {
        exec(QStringLiteral("INSERT INTO InvenSupp (InvSNo, InvSName) VALUES (?, ?)"), {no, name});
    }
    void addLocation(const QString& no, const QString& description)
    {
        exec(QStringLiteral("INSERT INTO InvenLoc (InvLNo, InvLDesc) VALUES (?, ?)"), {no, description});
    }
    void addBill(const QString& bill, int lines)
    {
        // The bill goes in unshipped, with lines numbered 1 to lines; addBill(b, 0) inserts the
        // bill with no lines.
        exec(QStringLiteral("INSERT INTO Lading (LaNo, LaShipped) VALUES (?, ?)"), {bill, 0});
        for (int n = 1; n <= lines; ++n)
            exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"), {bill, n, QStringLiteral("Steel pipe")});
    }
    // A receipt through the stock service; its number.
    qint64 receive(const QString& item, const QString& supplier, const QString& location, int quantity, const QDate& day)
    {
        const hv::StockResult r = hv::StockMovements(conn()).receive({item, supplier, location, quantity, day});
        // EXPECT rather than ASSERT because the helper returns a value; on failure the result's
        // value is still returned.
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        return r.value;
    }
    void pull(const QString& bill, int line, const QString& item, qint64 receipt, int quantity)
    {
        const hv::StockResult r = hv::StockMovements(conn()).pull({bill, line}, item, receipt, quantity);
        ASSERT_TRUE(r.ok) << qPrintable(r.message);
    }
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList l;
        // A failed query is recorded and yields an empty list.
        const auto rows = conn().query(sql, params);
        EXPECT_TRUE(rows) << qPrintable(conn().lastError());
        if (rows)
            for (const hv::db::Row r : *rows)
                l << (r.isNull(rows->columns().value(0)) ? QStringLiteral("NULL") : r.text(rows->columns().value(0)));
        return l;
    }
    // The first row's first column, or an empty string when the query returns no rows.
    QString text(const QString& sql, const QVariantList& params = {}) { return column(sql, params).value(0); }
    // Every row of the tables the inventory screens touch, in key order.
    QString snapshot()
    {
        return tableSnapshot(conn(), {"SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                      "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo", "SELECT * FROM InvenSupp ORDER BY InvSNo",
                                      "SELECT * FROM InvenLoc ORDER BY InvLNo"});
    }
    void expectConsistent(bool linesNeedUsage = true)
    {
        // linesNeedUsage is passed straight to the invariant check; the list of violations is
        // empty when the stock is consistent.
        const QStringList v = stockInvariantViolations(conn(), linesNeedUsage);
        EXPECT_TRUE(v.isEmpty()) << qPrintable(v.join(u'\n'));
    }
    // Runs an entry point of the inventory library and `f` on its window; whether a window showed.
    bool run(const char* entry, const std::function<void(QDialog*)>& f)
    {
        // The driver is in place before the entry point runs, so it is waiting when the modal
        // window opens.
        ModalDriver driver(f);
        // On failure the messages shown so far are printed, which usually say why the entry point
        // refused.
        EXPECT_TRUE(hv::modules::RunModule(hv::modules::ModuleKind::Inventory, QString::fromLatin1(entry), conn(), *second, rec))
            << entry << ": " << qPrintable(msgs.texts().join(u'\n'));
        // False when no window reached f, for example when the entry point returned without
        // opening one.
        return driver.ran();
    }
    // Saves a picture of the window (SQLite run only) when HV_SCREENSHOT_DIR is set.
    void screenshot(QWidget* w, const QString& name, const QSize& size = {})
    {
        if (size.isValid()) {
            // The window is shown normal before the resize, so a maximized window is not left at
            // its full size.
            w->showNormal();
            w->resize(size);
        }
        // Waiting 30 ms lets pending show, resize and paint events run before the grab.
        QTest::qWait(30);
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        // The picture is always taken and checked as not null; it is saved only when the variable
        // is set and only on the SQLite run.
        if (!dir.isEmpty() && backend() == hv::db::Backend::SQLite)
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }

    // Opened in SetUp under the name "second", and passed to entry points alongside conn().
    std::unique_ptr<hv::db::Connection> second;
    hv::SystemRecord rec;
    // Collects the messages the screens show; tests read texts() and shown, and clear it between
    // steps.
    ScriptedMessages msgs;
};

template <class T>
T* child(QWidget* w, const QString& name)
{
    // findChild searches all descendants; when none of type T has the name, the failure is
    // recorded and null is returned.
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << qPrintable(name);
    return c;
}

} // namespace hvtest
