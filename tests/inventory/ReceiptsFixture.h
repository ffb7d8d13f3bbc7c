#pragma once
// What the tests of receipts, suppliers, locations and the purge share: a database with items,
// suppliers and locations, a second connection, the module's record, scripted messages, the
// stock checks, and the inventory library run as the programs run it.
#include "InventoryDbTest.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "StockMovements.h"

#include <QDir>
#include <QTest>
#include <QWidget>

namespace hvtest {

class ReceiptsTest : public InventoryDbTest {
protected:
    void SetUp() override
    {
        InventoryDbTest::SetUp();
        rec.Rights = hv::UserRights::all();
    }
    void addItem(const QString& no, const QString& description = QStringLiteral("Steel pipe"))
    {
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
        exec(QStringLiteral("INSERT INTO Lading (LaNo, LaShipped) VALUES (?, ?)"), {bill, 0});
        for (int n = 1; n <= lines; ++n)
            exec(QStringLiteral("INSERT INTO CarInfo (CFLaNo, CFSubNo, CFDesc) VALUES (?, ?, ?)"), {bill, n, QStringLiteral("Steel pipe")});
    }
    // A receipt through the stock service; its number.
    qint64 receive(const QString& item, const QString& supplier, const QString& location, int quantity, const QDate& day)
    {
        const hv::StockResult r = hv::StockMovements(conn()).receive({item, supplier, location, quantity, day});
        EXPECT_TRUE(r.ok) << qPrintable(r.message);
        return r.value;
    }
    void pull(const QString& bill, int line, const QString& item, qint64 receipt, int quantity)
    {
        const hv::StockResult r = hv::StockMovements(conn()).pull({bill, line}, item, receipt, quantity);
        ASSERT_TRUE(r.ok) << qPrintable(r.message);
    }
    // Every row of the tables the inventory screens touch, in key order.
    QString snapshot()
    {
        return tableSnapshot(conn(), {"SELECT * FROM Inventory ORDER BY InvItemNo, InvNo, InvLaNo", "SELECT * FROM CarInfoPD ORDER BY CFPDNo",
                                      "SELECT * FROM CarInfo ORDER BY CFLaNo, CFSubNo", "SELECT * FROM InvenSupp ORDER BY InvSNo",
                                      "SELECT * FROM InvenLoc ORDER BY InvLNo"});
    }
    // Runs an entry point of the inventory library and `f` on its window; whether a window showed.
    bool run(const char* entry, const std::function<void(QDialog*)>& f)
    {
        ModalDriver driver(f);
        EXPECT_TRUE(hv::modules::RunModule(hv::modules::ModuleKind::Inventory, QString::fromLatin1(entry), conn(), *second, rec))
            << entry << ": " << qPrintable(msgs.texts().join(u'\n'));
        return driver.ran();
    }
    // Saves a picture of the window (SQLite run only) when HV_SCREENSHOT_DIR is set.
    void screenshot(QWidget* w, const QString& name, const QSize& size = {})
    {
        if (size.isValid()) {
            w->showNormal();
            w->resize(size);
        }
        QTest::qWait(30);
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        if (!dir.isEmpty() && backend() == hv::db::Backend::SQLite)
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }

    ScriptedMessages msgs;
};

template <class T>
T* child(QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    EXPECT_TRUE(c) << qPrintable(name);
    return c;
}

} // namespace hvtest
