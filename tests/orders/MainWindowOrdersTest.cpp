// Orders and the freight export as a clerk meets them from the main window: the Orders command
// makes bills of an order file and one of them opens; two bills marked shipped are exported by
// the Export Freight for Accrual command into a file.
#include "BillController.h"
#include "DbTest.h"
#include "ModuleCommands.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "PathRows.h"
#include "TFormLading.h"
#include "TextRoutines.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace hv;
using namespace hv::mainprog;

namespace {

class MainWindowOrdersTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        // The Control row with key 1 holds the scrambled form of the text "3.2", not the plain
        // text.
        ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Control (Ctrl_Key, Ctrl_Junk03) VALUES (1, ?)"), {ScrambleText(QStringLiteral("3.2"))}));
        QString error;
        // The defaults give bill numbers the prefix 0614141 with a counter starting at 1, so the
        // bills the import makes are found by ORDER BY LaNo in the order they were made.
        ASSERT_TRUE(hvtest::insertRows(conn(), {hvtest::defaultsRow({{QStringLiteral("DefNoPrefix"), "0614141"}, {QStringLiteral("DefNo"), 1},
                                                                     {QStringLiteral("DefSecurity"), 0}, {QStringLiteral("DefOrigins"), "N"}})},
                                       &error))
            << qPrintable(error);
        // The orders folder gets this one fixture file, which is why the dialog's file list must
        // hold exactly one entry.
        ASSERT_TRUE(QFile::copy(QDir(hvtest::sourceDir()).filePath(QStringLiteral("tests/orders/data/orders.csv")),
                                QDir(files.path()).filePath(QStringLiteral("orders.csv"))));
        ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("ORDERS_FOLDER"), files.path(), {}));
        ASSERT_TRUE(SavePathRow(conn(), QStringLiteral("$SYS"), QStringLiteral("ORDERS_HEADER_PRESENT"), QStringLiteral("1"), {}));
        window = std::make_unique<TFormLading>(nullptr, false);
        // Points the window's program folder at what the test database's writeSettingsFile
        // returns, and this is set before runStartup reads it.
        window->session().rec.ProgramFolder = database().writeSettingsFile();
        // Help requests do nothing and the work folder is emptied before startup runs.
        window->hooks().showHelp = [](int) {};
        window->hooks().workFolder.clear();
        // Startup must end Ready, and the messages it raised are printed if it does not. They are
        // then cleared so that each test checks only the messages its own commands raise.
        ASSERT_EQ(window->runStartup(), StartupResult::Ready) << qPrintable(msgs.texts().join(u'\n'));
        msgs.clear();
    }
    // The window is destroyed before the base tear-down, and the working folder captured at
    // construction is put back.
    void TearDown() override
    {
        modules::SetModuleFolder({});
        window.reset();
        QDir::setCurrent(saved);
        hvtest::DbTest::TearDown();
    }
    // Triggers the main-window action called name under a ModalDriver that runs f on the modal
    // dialog it opens. The test fails if no such action exists or if f never ran, and the messages
    // are printed as the reason.
    void command(const char* name, const std::function<void(QDialog*)>& f)
    {
        hvtest::ModalDriver driver(f);
        auto* a = qobject_cast<QAction*>(window->control(QString::fromLatin1(name)));
        ASSERT_TRUE(a) << name;
        a->trigger();
        EXPECT_TRUE(driver.ran()) << name << ": " << qPrintable(msgs.texts().join(u'\n'));
    }
    QString text(const QString& sql, const QVariantList& params = {}) { return conn().scalar(sql, params).toString(); }

    // Captured when the fixture object is built, before SetUp, so that TearDown can restore it.
    QString saved = QDir::currentPath();
    QTemporaryDir files;
    hvtest::ScriptedMessages msgs;
    std::unique_ptr<TFormLading> window;
};

TEST_P(MainWindowOrdersTest, ImportAnOrderFileOpenABillThenExportTheShippedOnes)
{
    QString results;
    command("SBImportOrders", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Import Orders"));
        auto* orders = w->findChild<QListWidget*>(QStringLiteral("FileListBox1"));
        ASSERT_TRUE(orders);
        ASSERT_EQ(orders->count(), 1);
        // Picks the single listed order file through the dialog's chooseFile slot, passing the
        // item's text.
        ASSERT_TRUE(QMetaObject::invokeMethod(w, "chooseFile", Q_ARG(QString, orders->item(0)->text())));
        // Queues Yes as the answer to the next question a message box asks during processing.
        msgs.answer(MsgAnswer::Yes);
        w->findChild<QPushButton*>(QStringLiteral("BtnProcess"))->click();
        // Read inside the callback, while the dialog is still at hand.
        results = w->findChild<QTextEdit*>(QStringLiteral("MemoResults"))->toPlainText();
    });
    EXPECT_EQ(msgs.texts().last(), QStringLiteral("Order processing completed.")) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_TRUE(results.startsWith(QStringLiteral("002 Starting new bill # "))) << qPrintable(results);
    // The bill numbers in order. The fixture makes three of them, and the second is the bill for
    // order B200.
    const QStringList made = [&] {
        QStringList l;
        if (const auto rows = conn().query(QStringLiteral("SELECT LaNo FROM Lading ORDER BY LaNo")))
            for (const db::Row r : *rows)
                l << r.text(u"LaNo");
        return l;
    }();
    ASSERT_EQ(made.size(), 3);

    // The second bill opens with what the order gave it.
    ASSERT_TRUE(window->bills().openBill(made[1]));
    EXPECT_EQ(window->bills().value(QStringLiteral("LaCoCID")).toString(), QStringLiteral("B200"));
    EXPECT_EQ(window->bills().value(QStringLiteral("LaCaNo")).toString(), QStringLiteral("FAST"));
    window->bills().close();

    // Two of them shipped; the export writes their lines and marks them.
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Lading SET LaShipped = 1 WHERE LaNo IN (?, ?)"), {made[0], made[2]}));
    msgs.clear();
    // The chosen name has no extension, and the export adds ".csv", as both the message and the
    // file opened below show.
    const QString chosen = QDir(files.path()).filePath(QStringLiteral("freight"));
    msgs.chooseFileAnswer(chosen);
    command("ExportFreightforAccrual1", [&](QDialog* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Export Freight for Accrual"));
        w->findChild<QPushButton*>(QStringLiteral("BtnExport"))->click();
    });
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("File freight.csv created.")});
    QFile file(chosen + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves an empty last element after the final line end, and that element is
    // the fifth one counted.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 5);   // three lines of the first bill, one of the third, and the end
    EXPECT_TRUE(lines[0].contains(made[0].toLatin1()));
    EXPECT_TRUE(lines[3].contains(made[2].toLatin1()));
    // Two bills are marked exported, matching the two that were shipped.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM Lading WHERE LaExported = 1")), QStringLiteral("2"));
}

// Instantiates the parameterized tests through HV_BOTH_BACKENDS.
HV_BOTH_BACKENDS(MainWindowOrdersTest);

} // namespace
