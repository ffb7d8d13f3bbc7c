// The supplier and location screens: new numbers, number changes that reach the receipts, the
// refusals with their texts, deletes checked again inside their transaction, and the screens as
// the inventory library runs them (with HV_SCREENSHOT_DIR set they are saved as
// inventory-suppliers.png and inventory-locations.png).
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "ListEditController.h"
#include "ListEditScreen.h"
#include "ReceiptsFixture.h"
#include "SuppLocTables.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace hv;
using hv::modules::ListEditController;
using hv::modules::ListEditDescription;
using SaveResult = hv::modules::ListEditController::SaveResult;

namespace {

// Besides naming receipts, this is the item the delete refusal points at, as in "Delete Not
// Allowed. \"S1\" is referenced by \"P1\".".
const QString kItem = QStringLiteral("P1");

// What differs between the two tables.
struct Table {
    // Used only as the SCOPED_TRACE label, so a failure shows which table's pass broke.
    const char* name;
    // Called anew for every controller that open builds, so each controller gets its own
    // description of the table.
    ListEditDescription (*describe)();
    QString table;
    QString key;
    QString nameColumn;
    // The Inventory column that holds this table's number; tests compare it with "InvSuppNo" to
    // tell the supplier pass from the location pass.
    QString inventoryColumn;
    // The name a freshly added row carries, counted in the table after the adds.
    QString newName;
};

// Each test walks both tables in this order on one fixture state, so the locations pass sees
// whatever the suppliers pass left in the database.
const Table kTables[] = {
    {"suppliers", &inventory::SuppliersDescription, QStringLiteral("InvenSupp"), QStringLiteral("InvSNo"), QStringLiteral("InvSName"),
     QStringLiteral("InvSuppNo"), QStringLiteral("New Supplier")},
    {"locations", &inventory::LocationsDescription, QStringLiteral("InvenLoc"), QStringLiteral("InvLNo"), QStringLiteral("InvLDesc"),
     QStringLiteral("InvLocNo"), QStringLiteral("New Location")},
};

class SuppliersLocationsTest : public hvtest::ReceiptsTest {
protected:
    // Suppliers and locations get the same keys S1 and S2, so one set of keys and expectations
    // serves either table, and a rename in one can be checked against the other's column.
    void SetUp() override
    {
        hvtest::ReceiptsTest::SetUp();
        addItem(kItem);
        addItem(QStringLiteral("P2"));
        addSupplier(QStringLiteral("S1"), QStringLiteral("Acme Steel"));
        addSupplier(QStringLiteral("S2"), QStringLiteral("Baker Pipe"));
        addLocation(QStringLiteral("S1"), QStringLiteral("Bay 1"));   // the same numbers as the suppliers
        addLocation(QStringLiteral("S2"), QStringLiteral("Bay 2"));
    }
    // Each call builds a further controller on the fixture's connection; the key is handed to
    // open, and tests pass S1 or S2 to start on that row.
    ListEditController& open(const Table& t, const QString& key = {})
    {
        controllers_.push_back(std::make_unique<ListEditController>(t.describe(), conn(), *second, rec));
        controllers_.back()->open(key);
        return *controllers_.back();
    }
    // The controllers are destroyed before the base teardown, while the connection and objects
    // they were built with still exist.
    void TearDown() override
    {
        controllers_.clear();
        hvtest::ReceiptsTest::TearDown();
    }
    // The keys of the controller's rows in row order, which is how tests compare the visible list.
    QStringList keys(const ListEditController& c)
    {
        QStringList l;
        for (int i = 0; i < c.rows().size(); ++i)
            l << c.keyAt(i);
        return l;
    }
    // Held through unique_ptr so a reference returned by open stays valid when later calls grow
    // the vector.
    std::vector<std::unique_ptr<ListEditController>> controllers_;
};

// New, New 1, and after "New" is deleted New again; each new row with its name.
TEST_P(SuppliersLocationsTest, NewRowsAreNumberedNewThenNew1)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        ListEditController& c = open(t);
        ASSERT_TRUE(c.add()) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(c.currentKey(), QStringLiteral("New"));
        EXPECT_EQ(c.value(t.nameColumn).toString(), t.newName);
        ASSERT_TRUE(c.add());
        EXPECT_EQ(c.currentKey(), QStringLiteral("New 1"));
        // The index of "New" is looked up in the current keys rather than assumed, since the sort
        // order decides where it sits.
        ASSERT_TRUE(c.moveTo(keys(c).indexOf(QStringLiteral("New"))));
        // Scripts Yes for the delete question that remove asks.
        msgs.answer(MsgAnswer::Yes);
        ASSERT_TRUE(c.remove());
        EXPECT_EQ(msgs.last(), QStringLiteral("Delete \"New\". Are You Sure?"));
        EXPECT_EQ(keys(c), (QStringList{"New 1", "S1", "S2"}));
        // With "New" gone the next add takes "New" again rather than "New 2".
        ASSERT_TRUE(c.add());
        EXPECT_EQ(c.currentKey(), QStringLiteral("New"));
        // Two rows carry the new name: "New 1" and the second "New".
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(t.nameColumn, t.table)).count(t.newName), 2);
    }
}

// A number change carries the receipts along (and only those of that table), with the row's
// other edits, in one save.
TEST_P(SuppliersLocationsTest, ANumberChangeReachesTheReceipts)
{
    // Two receipts of P1 and one of P2, all with supplier S1 and location S1, dated January 5, 6
    // and 7.
    for (int i = 0; i < 3; ++i)
        receive(i == 2 ? QStringLiteral("P2") : kItem, QStringLiteral("S1"), QStringLiteral("S1"), 4, QDate(2024, 1, 5 + i));
    addBill(QStringLiteral("B1"), 1);
    // The pull adds a row whose InvLaNo is not '*', which the rename must leave with a NULL
    // number.
    pull(QStringLiteral("B1"), 1, kItem, 1, 3);
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        // The column of the table not being renamed in this pass.
        const QString other = t.inventoryColumn == u"InvSuppNo" ? QStringLiteral("InvLocNo") : QStringLiteral("InvSuppNo");
        ListEditController& c = open(t, QStringLiteral("S1"));
        ASSERT_EQ(c.currentKey(), QStringLiteral("S1"));
        ASSERT_TRUE(c.setValue(t.key, QStringLiteral("S9")));
        ASSERT_TRUE(c.setValue(t.nameColumn, QStringLiteral("Renamed")));
        // Number and name are changed before one save, so both must land together.
        ASSERT_EQ(c.save(), SaveResult::Saved) << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_EQ(c.currentKey(), QStringLiteral("S9"));
        EXPECT_EQ(keys(c), (QStringList{"S2", "S9"}));
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'S9'").arg(t.nameColumn, t.table, t.key)), QStringLiteral("Renamed"));
        // All three receipts follow, the P2 one included.
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM Inventory WHERE InvLaNo = '*' ORDER BY InvItemNo, InvNo").arg(t.inventoryColumn)),
                  (QStringList{"S9", "S9", "S9"}));
        // The usage row names nothing; the other table's column is untouched.
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM Inventory WHERE InvLaNo <> '*'").arg(t.inventoryColumn)), QStringList{"NULL"});
        // Worked through: in the suppliers pass the locations are not yet renamed, so InvLocNo
        // stays S1; in the locations pass InvSuppNo was renamed in the first pass, so it reads S9.
        EXPECT_EQ(column(QStringLiteral("SELECT %1 FROM Inventory WHERE InvLaNo = '*' ORDER BY InvItemNo, InvNo").arg(other)),
                  (QStringList{t.inventoryColumn == u"InvSuppNo" ? "S1" : "S9", t.inventoryColumn == u"InvSuppNo" ? "S1" : "S9",
                               t.inventoryColumn == u"InvSuppNo" ? "S1" : "S9"}));
        expectConsistent();
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// A number that exists or holds quotes is refused with its text, a delete of a row that a
// receipt names with the item's number; nothing changes and the edits stay.
TEST_P(SuppliersLocationsTest, DuplicateQuotedAndReferencedNumbersAreRefused)
{
    receive(QStringLiteral("P2"), QStringLiteral("S1"), QStringLiteral("S1"), 4, QDate(2024, 1, 5));
    receive(kItem, QStringLiteral("S1"), QStringLiteral("S1"), 4, QDate(2024, 1, 6));
    // Lower-case "s2" is refused as existing just like "S2", so the duplicate check ignores case.
    const struct {
        QString typed;
        QString message;
    } renames[] = {
        {QStringLiteral("S2"), QStringLiteral("\"S2\" already exists.")},
        {QStringLiteral("s2"), QStringLiteral("\"s2\" already exists.")},
        {QStringLiteral("O'Hara"), QStringLiteral("Number field cannot contain quotes.")},
        {QStringLiteral("Bay \"5\""), QStringLiteral("Number field cannot contain quotes.")},
    };
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        // Taken once per table; every refused save and the refused delete must leave it unchanged.
        const QString before = snapshot();
        ListEditController& c = open(t, QStringLiteral("S1"));
        for (const auto& k : renames) {
            SCOPED_TRACE(k.typed.toStdString());
            // Cleared per case so the texts hold only this rename's refusal.
            msgs.clear();
            ASSERT_TRUE(c.setValue(t.key, k.typed));
            EXPECT_EQ(c.save(), SaveResult::Refused);
            EXPECT_EQ(msgs.texts(), QStringList{k.message});
            // The refused number stays in the row, unsaved and still dirty.
            EXPECT_TRUE(c.isDirty());
            EXPECT_EQ(c.value(t.key).toString(), k.typed);
            EXPECT_EQ(snapshot(), before);
        }
        // The edits are dropped so the delete works on the stored row S1.
        c.dropChanges();
        msgs.clear();
        // No Yes is scripted and the texts hold only the refusal, so a referenced row is refused
        // without the delete question.
        EXPECT_FALSE(c.remove());
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete Not Allowed. \"S1\" is referenced by \"P1\".")});
        EXPECT_EQ(snapshot(), before);
    }
}

// A receipt that names the row after the delete question was answered still refuses the delete:
// the check runs again inside the delete's transaction.
TEST_P(SuppliersLocationsTest, AReceiptMadeWhileTheDeleteQuestionIsOpenRefusesTheDelete)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        // No receipt names S2 yet, so the delete gets as far as its question.
        ListEditController& c = open(t, QStringLiteral("S2"));
        // Counts confirmations so the receipt is made only on the first one.
        int n = 0;
        msgs.answer(MsgAnswer::Yes);
        msgs.onShow = [&](const hvtest::ScriptedMessages::Shown& shown) {
            const bool suppliers = t.inventoryColumn == u"InvSuppNo";
            // While the question is showing, a receipt is made that names S2 in this table's
            // column and S1 in the other's.
            if (shown.kind == MsgKind::Confirmation && n++ == 0)
                receive(QStringLiteral("P2"), suppliers ? QStringLiteral("S2") : QStringLiteral("S1"),
                        suppliers ? QStringLiteral("S1") : QStringLiteral("S2"), 1, QDate(2024, 5, 1));
        };
        msgs.clear();
        EXPECT_FALSE(c.remove());
        // Reset so later messages in the next pass or test do not make receipts.
        msgs.onShow = nullptr;
        EXPECT_EQ(msgs.texts(), (QStringList{"Delete \"S2\". Are You Sure?", "Delete Not Allowed. \"S2\" is referenced by \"P2\"."}));
        // The row stays, and the list is unchanged.
        EXPECT_EQ(keys(c), (QStringList{"S1", "S2"}));
        expectConsistent();
    }
}

// ---- the screens -------------------------------------------------------------------------------

// Both screens through the library: caption, list, the row named in ScreenKey1, upper-case state
// and postal code, and the number shown last handed back however the screen is left.
TEST_P(SuppliersLocationsTest, TheScreensHandBackTheNumberShownLast)
{
    // Fills supplier S2's address fields; its state IL is overwritten to WI through the screen.
    exec(QStringLiteral("UPDATE InvenSupp SET InvSAddr1 = ?, InvSCity = ?, InvSState = ?, InvSPostal = ?, InvSPhone = ?, "
                        "InvSEMail = ?, InvSContact1 = ? WHERE InvSNo = 'S2'"),
         {QStringLiteral("12 Mill Road"), QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62701"),
          QStringLiteral("217-555-0100"), QStringLiteral("orders@bakerpipe.example"), QStringLiteral("Dana Baker")});
    const struct {
        const char* entry;
        const char* caption;
        const char* grid;
        const char* numberField;
        const char* picture;
        bool exitCommand;
    } screens[] = {
        {"SuppliersScreen", "Halvern Inventory Suppliers", "DBGSuppliers", "EFInvSNo", "inventory-suppliers.png", true},
        {"LocationsScreen", "Halvern Inventory Locations", "DBGLocations", "EFInvLNo", "inventory-locations.png", false},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.entry);
        // The row shown first comes from ScreenKey1, and the screen writes the key it shows last
        // back into it.
        rec.ScreenKey1 = QStringLiteral("S2");
        const bool shown = run(s.entry, [&](QDialog* w) {
            EXPECT_EQ(w->windowTitle(), QLatin1String(s.caption));
            auto* grid = hvtest::child<ui::DataGrid>(w, QLatin1String(s.grid));
            // Rows sort as S1, S2, so S2 is row 1.
            EXPECT_EQ(grid->currentRow(), 1);
            auto* number = hvtest::child<QLineEdit>(w, QLatin1String(s.numberField));
            EXPECT_EQ(number->text(), QStringLiteral("S2"));
            EXPECT_EQ(number->maxLength(), 10);
            EXPECT_EQ(hvtest::captionFaults(w), QStringList());
            if (QLatin1String(s.entry) == QLatin1String("SuppliersScreen")) {
                for (const char* button : {"BtnSuppEMail", "BtnSuppWeb", "BtnSuppNotes"})
                    EXPECT_TRUE(hvtest::child<QPushButton>(w, QLatin1String(button)));
                auto* state = hvtest::child<QLineEdit>(w, QStringLiteral("EFInvSState"));
                state->setFocus();
                state->selectAll();
                // Lower-case typing shows upper-case in the state field.
                QTest::keyClicks(state, QStringLiteral("wi"));
                EXPECT_EQ(state->text(), QStringLiteral("WI"));
                EXPECT_EQ(hvtest::child<QLineEdit>(w, QStringLiteral("EFInvSPostal"))->maxLength(), 10);
                EXPECT_FALSE(w->findChild<QLineEdit*>(QStringLiteral("EFInvSCounty")));
                screenshot(w, QLatin1String(s.picture), QSize(1060, 600));
                // Saves the typed state, which the query after the loop reads back.
                hvtest::child<QAction>(w, QStringLiteral("SBSave"))->trigger();
            } else {
                screenshot(w, QLatin1String(s.picture), QSize(820, 420));
            }
            // Moving to row 0 (S1) is what the screen must hand back in ScreenKey1.
            grid->setCurrentRow(0);
            // Suppliers leave by the Exit1 command and locations by closing the window, so both
            // ways of leaving are covered.
            if (s.exitCommand)
                hvtest::child<QAction>(w, QStringLiteral("Exit1"))->trigger();
            else
                w->close();
        });
        ASSERT_TRUE(shown);
        EXPECT_EQ(rec.ScreenKey1, QStringLiteral("S1"));
    }
    EXPECT_EQ(text(QStringLiteral("SELECT InvSState FROM InvenSupp WHERE InvSNo = 'S2'")), QStringLiteral("WI"));
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

// Enter in a field of the supplier screen presses no button: it neither writes an e-mail nor
// opens a link; the buttons still work when clicked.
TEST_P(SuppliersLocationsTest, EnterInAFieldPressesNoButton)
{
    exec(QStringLiteral("UPDATE InvenSupp SET InvSEMail = ?, InvSWeb = ? WHERE InvSNo = 'S1'"),
         {QStringLiteral("orders@acme.example"), QStringLiteral("acme.example")});
    rec.ScreenKey1 = QStringLiteral("S1");
    QStringList opened;
    const bool shown = run("SuppliersScreen", [&](QDialog* w) {
        // Only a ListEditScreen offers setLauncher, so the cast must succeed before links can be
        // caught.
        auto* screen = qobject_cast<modules::ListEditScreen*>(w);
        ASSERT_TRUE(screen);
        // The launcher records each link and reports success, so nothing outside the test is
        // opened.
        screen->setLauncher([&opened](const QString& link) {
            opened << link;
            return true;
        });
        // Activated so key clicks reach the focused field.
        w->activateWindow();
        for (const char* field : {"EFInvSName", "EFInvSCity", "EFInvSEMail", "EFInvSWeb"}) {
            SCOPED_TRACE(field);
            auto* edit = hvtest::child<QLineEdit>(w, QLatin1String(field));
            edit->setFocus();
            // Both the main Return key and the keypad Enter key are tried.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClick(edit, Qt::Key_Enter);
            EXPECT_EQ(opened, QStringList());
            EXPECT_TRUE(w->isVisible());
        }
        for (const char* button : {"BtnSuppEMail", "BtnSuppWeb", "BtnSuppNotes"}) {
            auto* b = hvtest::child<QPushButton>(w, QLatin1String(button));
            // In a QDialog, Enter presses a default or auto-default button, so none of the three
            // may be either.
            EXPECT_FALSE(b->isDefault() || b->autoDefault()) << button;
        }
        hvtest::child<QPushButton>(w, QStringLiteral("BtnSuppEMail"))->click();
        // Clicking still works and builds a mailto link from the stored address.
        EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:orders@acme.example")});
        hvtest::child<QAction>(w, QStringLiteral("Exit1"))->trigger();
    });
    ASSERT_TRUE(shown);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

HV_BOTH_BACKENDS(SuppliersLocationsTest);

} // namespace
