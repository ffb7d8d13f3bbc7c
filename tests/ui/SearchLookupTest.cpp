// The incremental search box and the look-up combo with its search dialog.
#include "DataGrid.h"
#include "IncrementalSearch.h"
#include "LookupCombo.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hv::ui;

namespace {

// Consignees ordered by name as the database orders them (NULL first, case ignored); the
// cities are in no order.
std::vector<QVariantList> consignees()
{
    // Each row is key, name and city, matching the three consigneeColumns. Three names start with
    // "smith" in different cases (C4, C5, C6), which lets the search cases check that case is
    // ignored and that the first match wins.
    return {
        {"C0", QVariant(), "Boston"},
        {"C1", "Acme Supply", "Chicago"},
        {"C2", "acorn foods", "Austin"},
        {"C3", "Best Freight", "chicago heights"},
        {"C4", "SMITH & SONS", "Denver"},
        {"C5", "smith tools", "Chicago"},
        {"C6", "Smithers", "Albany"},
        {"C7", "Zeta Corp", "Dallas"},
    };
}

QList<GridColumn> consigneeColumns()
{
    // Each column gives field, caption, two empty members and a width in characters.
    return {{"CoNo", "Number", {}, {}, 8}, {"CoName", "Name", {}, {}, 20}, {"CoCity", "City", {}, {}, 14}};
}

// The grid is keyed by CoNo and sorted by CoName, and its rows already come in that order. The
// search box is bound to this grid.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setColumns(consigneeColumns());
        grid.setKeyColumn("CoNo");
        // Declaring the sort column tells the grid which order its rows are in; the search relies
        // on that order only after checking it, as SortColumnOutOfOrderStillFindsTheFirstMatch
        // shows.
        grid.setSortColumn("CoName");
        grid.setRows(consignees());
        box.setObjectName("IncSchLadLU");
        box.setGrid(&grid);
    }
    DataGrid grid;
    IncrementalSearch box;
};

TEST_F(SearchTest, TypedTextFindsTheFirstRowThatStartsWithIt)
{
    struct Case {
        const char* column;
        const char* typed;
        const char* expectedKey;   // nullptr: no match, the grid stays where it was
    };
    // Worked matches: "smith" fits C4, C5 and C6, and the first, C4, is chosen. "Smith T" fits
    // only C5. "0" fits nothing, since C0's name is NULL. "Zeta Corp and more" is longer than any
    // name. In cities, "al" fits only Albany (C6), because Austin starts "au".
    const Case cases[] = {
        {"CoName", "a", "C1"},
        {"CoName", "ACO", "C2"},
        {"CoName", "smith", "C4"},          // first of three, whatever their case
        {"CoName", "Smith T", "C5"},
        {"CoName", "SMITHE", "C6"},
        {"CoName", "zeta corp", "C7"},
        {"CoName", "zz", nullptr},
        {"CoName", "0", nullptr},
        {"CoName", "Zeta Corp and more", nullptr},
        {"CoCity", "chi", "C1"},            // not ordered by city: a linear search
        {"CoCity", "CHICAGO H", "C3"},
        {"CoCity", "al", "C6"},
        {"CoCity", "x", nullptr},
        {"CoNo", "c5", "C5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.typed);
        // Every case starts from C3, so each case begins with the grid in a known place.
        grid.locateKey("C3");
        box.setSearchColumn(QString::fromLatin1(c.column));
        // A new spy is made for each case, and only its last emission is checked. Clearing the box
        // and each keystroke may emit as well.
        QSignalSpy searched(&box, &IncrementalSearch::searched);
        box.clear();
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        ASSERT_GE(searched.count(), 1);
        if (c.expectedKey) {
            EXPECT_EQ(grid.currentKey(), QString::fromLatin1(c.expectedKey));
            // The row that is emitted must be the grid's current row: the search moves the grid to
            // the row it reports.
            EXPECT_EQ(searched.last().at(0).toInt(), grid.currentRow());
        } else {
            EXPECT_EQ(searched.last().at(0).toInt(), -1);
        }
        // After each search the cursor stays at the end of the typed text.
        EXPECT_EQ(box.cursorPosition(), box.text().size());
    }
}

TEST_F(SearchTest, NoMatchLeavesTheGridWhereItWas)
{
    box.setSearchColumn("CoName");
    grid.locateKey("C3");
    QTest::keyClicks(&box, "q");
    EXPECT_EQ(grid.currentKey(), "C3");
}

TEST_F(SearchTest, SortColumnOutOfOrderStillFindsTheFirstMatch)
{
    // Rows the database sorted by another collation than ours (punctuation ignored): a binary
    // search would miss; the order is checked first and the search falls back.
    grid.setRows({{"K1", "O'Brien", ""}, {"K2", "Oak Lane", ""}, {"K3", "OBrian", ""}, {"K4", "Abbot", ""}});
    // Under the model's own comparison, "O'Brien", "Oak Lane", "OBrian", "Abbot" are not
    // ascending, so isOrderedBy reports false.
    EXPECT_FALSE(grid.rowsModel()->isOrderedBy(grid.rowsModel()->columnOf(u"CoName")));
    box.setSearchColumn("CoName");
    // "ab" only fits Abbot in the last row (3). "obr" skips O'Brien, whose third character is the
    // apostrophe, and finds OBrian (2). "o'" finds O'Brien (0).
    EXPECT_EQ(box.search("ab"), 3);
    EXPECT_EQ(box.search("obr"), 2);
    EXPECT_EQ(box.search("o'"), 0);
}

// For every prefix of every name, uppercased, the sorted search (third argument true) must return
// the same row as the linear one (false). C0's NULL name has empty display text, so no prefix of
// it is tried.
TEST_F(SearchTest, SortedSearchAgreesWithLinearSearchOnEveryPrefix)
{
    const RowsModel& model = *grid.rowsModel();
    const int name = model.columnOf(u"CoName");
    ASSERT_TRUE(model.isOrderedBy(name));
    for (int r = 0; r < model.size(); ++r) {
        const QString value = model.displayText(r, name);
        for (int n = 1; n <= value.size(); ++n) {
            const QString prefix = value.left(n).toUpper();
            EXPECT_EQ(model.findPrefix(name, prefix, true), model.findPrefix(name, prefix, false)) << prefix.toStdString();
        }
    }
}

TEST_F(SearchTest, ArrowKeysInTheBoxMoveTheGrid)
{
    box.setSearchColumn("CoName");
    grid.locateKey("C4");
    // Worked: Down moves from C4 to C5; two Ups go from C5 to C4 and then to C3.
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(grid.currentKey(), "C5");
    QTest::keyClick(&box, Qt::Key_Up);
    QTest::keyClick(&box, Qt::Key_Up);
    EXPECT_EQ(grid.currentKey(), "C3");
}

// The combo shows CoName and holds CoNo from the shared model. It is shown and exposed because
// later tests give it focus and open its popup.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setColumns(consigneeColumns());
        list.setRows(consignees());
        combo.setObjectName("LULaCoNo");
        combo.setList(&list, "CoNo", "CoName");
        combo.setDialogCaption("Lookup Consignee");
        combo.resize(300, 30);
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }
    RowsModel list;
    LookupCombo combo;
};

TEST_F(LookupTest, ShowsTheNameAndHoldsTheNumberWithoutUserSignal)
{
    QSignalSpy picked(&combo, &LookupCombo::keyPicked);
    combo.setKey("C3");
    EXPECT_EQ(combo.key(), "C3");
    EXPECT_EQ(combo.displayText(), "Best Freight");
    EXPECT_EQ(combo.comboBox()->currentText(), "Best Freight");
    // currentListRow is the model row. The combo's own index is one higher while the empty entry
    // sits at index 0, so Smithers, model row 6, is combo index 7.
    EXPECT_EQ(combo.currentListRow(), 3);

    combo.setKey("c5");   // numbers compare without regard to case
    EXPECT_EQ(combo.comboBox()->currentText(), "smith tools");

    // A number the list lacks is kept, and nothing is shown.
    combo.setKey("C99");
    EXPECT_EQ(combo.key(), "C99");
    EXPECT_EQ(combo.currentListRow(), -1);
    EXPECT_EQ(combo.comboBox()->currentText(), "");

    combo.clearKey();
    EXPECT_EQ(combo.key(), "");
    EXPECT_EQ(combo.comboBox()->currentIndex(), 0);   // the empty choice
    EXPECT_EQ(picked.count(), 0);
}

// Arrow keys only change what is shown. Return makes it the choice, and keyPicked is emitted once
// with the new key.
TEST_F(LookupTest, UserPicksInTheComboEmitOnce)
{
    QSignalSpy picked(&combo, &LookupCombo::keyPicked);
    combo.setKey("C3");
    combo.comboBox()->setFocus();
    // Moving shows the next row; Enter makes it the choice.
    QTest::keyClick(combo.comboBox(), Qt::Key_Down);
    EXPECT_EQ(combo.comboBox()->currentText(), "SMITH & SONS");
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(combo.key(), "C3");
    QTest::keyClick(combo.comboBox(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "C4");
    EXPECT_EQ(combo.key(), "C4");

    // Type-ahead on the names.
    QTest::keyClicks(combo.comboBox(), "z");
    EXPECT_EQ(picked.count(), 1);
    QTest::keyClick(combo.comboBox(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(combo.key(), "C7");

    // Up to the top: the empty choice.
    QTest::keyClick(combo.comboBox(), Qt::Key_Home);
    combo.commitChoice();
    ASSERT_EQ(picked.count(), 3);
    EXPECT_EQ(picked.at(2).at(0).toString(), "");
    EXPECT_EQ(combo.key(), "");
    // Taking the row shown again is no new choice.
    QTest::keyClick(combo.comboBox(), Qt::Key_Return);
    EXPECT_EQ(picked.count(), 3);
}

// A closed combo ignores the wheel, whether it has focus or not. The cases cover the last row (C7)
// scrolled down, the first row (C0) scrolled up, an empty key and a key the list lacks; each gets
// three notches.
TEST_F(LookupTest, WheelOnAClosedComboChangesNothing)
{
    struct Case {
        const char* key;
        int delta;
        bool focused;
    };
    const Case cases[] = {
        {"C3", -120, true}, {"C3", 120, true}, {"C3", -120, false}, {"C3", 120, false},
        {"", -120, true},   {"C7", -120, true}, {"C0", 120, true},  {"C99", -120, true},   // a key the list lacks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.delta < 0 ? " down" : " up") + (c.focused ? " focused" : ""));
        combo.setKey(QString::fromLatin1(c.key));
        const QString shown = combo.comboBox()->currentText();
        const int index = combo.comboBox()->currentIndex();
        if (c.focused)
            combo.comboBox()->setFocus();
        else
            combo.comboBox()->clearFocus();
        QSignalSpy picked(&combo, &LookupCombo::keyPicked);
        const QPoint at = combo.comboBox()->rect().center();
        for (int turn = 0; turn < 3; ++turn) {
            // The wheel event has a zero pixel delta and an angle delta of (0, delta), and is not
            // inverted.
            QWheelEvent wheel(at, combo.comboBox()->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo.comboBox(), &wheel);
        }
        EXPECT_EQ(combo.comboBox()->currentIndex(), index);
        EXPECT_EQ(combo.comboBox()->currentText(), shown);
        combo.commitChoice();   // leaving the field afterwards takes nothing either
        EXPECT_EQ(combo.key(), QString::fromLatin1(c.key));
        EXPECT_EQ(picked.count(), 0);
    }
}

TEST_F(LookupTest, RowChosenInTheOpenListIsTakenWhenItCloses)
{
    QSignalSpy picked(&combo, &LookupCombo::keyPicked);
    combo.setKey("C1");
    QComboBox* box = combo.comboBox();
    box->setFocus();

    // Moving in the open list chooses nothing; Escape closes it without a choice.
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(view->isVisible());
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(picked.count(), 0);
    QTest::keyClick(view, Qt::Key_Escape);
    // The events are processed first, so the popup has closed before its visibility is checked.
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(combo.key(), "C1");

    // Enter in the list takes its row, once.
    box->showPopup();
    view->setCurrentIndex(view->model()->index(7, 0));   // "Smithers" after the empty entry
    QTest::keyClick(view, Qt::Key_Down);                // "Zeta Corp"
    QTest::keyClick(view, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "C7");
    EXPECT_EQ(combo.key(), "C7");
    EXPECT_EQ(box->currentText(), "Zeta Corp");
}

// A window with the combo between two other fields, so that the focus can leave it.
class LookupLeaveTest : public ::testing::Test {
protected:
    // One name starts with A and three start with S, so the typed letters have to pass over rows
    // that start the same way.
    void SetUp() override
    {
        list.setColumns(consigneeColumns());
        list.setRows({{"A1", "Acme Supply", ""},
                      {"S1", "Sable Lines", ""},
                      {"S2", "Smithfield Foods", ""},
                      {"S3", "Sparrow Freight", ""}});
        combo = new LookupCombo(&window);
        combo->setList(&list, "CoNo", "CoName");
        before = new QLineEdit(&window);
        after = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
        window.show();
        // The window must be active before focus can be given to its fields.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    RowsModel list;
    QWidget window;
    LookupCombo* combo = nullptr;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
};

// Typing letter by letter moves the shown row without emitting. Leaving by Tab or by a click emits
// keyPicked exactly once, with the key of the row shown. Coming back and leaving again emits
// nothing.
TEST_F(LookupLeaveTest, TypingPassesOverRowsAndLeavingChoosesOnce)
{
    struct Case {
        const char* typed;
        const char* shown;
        const char* chosen;
        bool tab;   // leave with Tab, else by a click elsewhere
    };
    // Worked: "S" alone shows Sable Lines, the first S row; adding "m" moves on to Smithfield
    // Foods (S2); "Sp" reaches Sparrow Freight (S3).
    const Case cases[] = {
        {"Sm", "Smithfield Foods", "S2", true},
        {"Sm", "Smithfield Foods", "S2", false},
        {"Sp", "Sparrow Freight", "S3", true},
        {"S", "Sable Lines", "S1", false},
        {"a", "Acme Supply", "A1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.tab ? " tab" : " click"));
        // The key is cleared first, so the row shown after typing differs from the key held.
        combo->clearKey();
        QSignalSpy picked(combo, &LookupCombo::keyPicked);
        combo->comboBox()->setFocus();
        ASSERT_TRUE(combo->comboBox()->hasFocus());
        for (const QChar ch : QString::fromLatin1(c.typed)) {
            // Each letter is sent separately, so the count can be checked after every letter.
            QTest::keyClicks(combo->comboBox(), QString(ch));
            EXPECT_EQ(picked.count(), 0) << "passed over";
        }
        EXPECT_EQ(combo->comboBox()->currentText(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(combo->key().isEmpty());
        if (c.tab)
            QTest::keyClick(combo->comboBox(), Qt::Key_Tab);
        else
            after->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(combo->comboBox()->hasFocus());
        ASSERT_EQ(picked.count(), 1);
        EXPECT_EQ(picked.at(0).at(0).toString(), QString::fromLatin1(c.chosen));
        EXPECT_EQ(combo->key(), QString::fromLatin1(c.chosen));
        // Coming back and leaving again chooses nothing more.
        combo->comboBox()->setFocus();
        before->setFocus();
        EXPECT_EQ(picked.count(), 1);
        // Leaving ends the typed search: the next letters start a new one.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
    }
}

// Without the empty entry, combo index equals model row: C1, model row 1, is index 1. The count
// equals the eight rows, and clearing the key leaves index -1.
TEST_F(LookupTest, WithoutEmptyChoiceTheFirstEntryIsARow)
{
    combo.setAllowEmpty(false);
    combo.setKey("C1");
    EXPECT_EQ(combo.comboBox()->currentIndex(), 1);
    EXPECT_EQ(combo.comboBox()->count(), static_cast<int>(consignees().size()));
    combo.clearKey();
    EXPECT_EQ(combo.comboBox()->currentIndex(), -1);
}

// Reversing the rows moves C6 from row 6 to row 1. The combo finds it again by key, not by its old
// index.
TEST_F(LookupTest, ReloadedListKeepsTheKey)
{
    combo.setKey("C6");
    auto rows = consignees();
    std::reverse(rows.begin(), rows.end());
    list.setRows(rows);
    EXPECT_EQ(combo.key(), "C6");
    EXPECT_EQ(combo.comboBox()->currentText(), "Smithers");
}

// F2 opens the search dialog modally. The zero-delay timer therefore runs inside the dialog's
// event loop and drives it: it reads the caption and the starting key, then types "SMITHE" so
// Return chooses Smithers (C6).
TEST_F(LookupTest, SearchDialogReturnsTheChosenKey)
{
    QSignalSpy picked(&combo, &LookupCombo::keyPicked);
    combo.setKey("C1");
    QString caption;
    QString startKey;
    // The lambda captures by reference; it finishes before the F2 key click returns, so the locals
    // are still alive.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<LookupDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        caption = dialog->windowTitle();
        startKey = dialog->chosenKey();
        QTest::keyClicks(dialog->searchBox(), "SMITHE");
        QTest::keyClick(dialog->searchBox(), Qt::Key_Return);
    });
    combo.comboBox()->setFocus();
    QTest::keyClick(combo.comboBox(), Qt::Key_F2);
    EXPECT_EQ(caption, "Lookup Consignee");
    EXPECT_EQ(startKey, "C1");   // the dialog opens on the combo's row
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), "C6");
    EXPECT_EQ(combo.comboBox()->currentText(), "Smithers");
}

TEST_F(LookupTest, CancelledSearchChangesNothing)
{
    QSignalSpy picked(&combo, &LookupCombo::keyPicked);
    combo.setKey("C2");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<LookupDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no search dialog";
            return;
        }
        QTest::keyClicks(dialog->searchBox(), "zeta");
        dialog->reject();
    });
    // openSearch returns false when the dialog is rejected. Neither the key nor the signal
    // changes, even though "zeta" was typed.
    EXPECT_FALSE(combo.openSearch());
    EXPECT_EQ(combo.key(), "C2");
    EXPECT_EQ(picked.count(), 0);
}

// The search dialog is as wide as its columns need, so the last one (the phone) shows without
// scrolling; a list wider than the screen makes it as wide as the screen.
TEST(LookupDialogWidth, AsWideAsTheColumnsUpToTheScreen)
{
    // The available geometry leaves out the parts of the screen reserved by the desktop.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    struct Case {
        const char* name;
        int nameChars;   // the name column's width
        bool fits;
    };
    // (The test screen is 800 pixels wide.)
    const Case cases[] = {{"party list", 30, true}, {"narrow list", 4, true}, {"wider than the screen", 400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowsModel list;
        // The name column comes first and the phone column last, so lastRight measures the right
        // edge of the phone column.
        list.setColumns({{"CoName", "Name", {}, {}, c.nameChars}, {"CoNo", "Number", {}, {}, 8}, {"CoCity", "City", {}, {}, 14},
                         {"CoState", "St/Pr", {}, {}, 5}, {"CoPhone", "Phone", {}, {}, 14}});
        list.setRows({{"Acme Supply", "C1", "Omaha", "NE", "402-555-0100"}});
        LookupCombo combo;
        combo.setList(&list, "CoNo", "CoName");
        combo.show();
        int width = 0;
        int needed = 0;
        int lastRight = 0;
        int viewport = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<LookupDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no search dialog";
                return;
            }
            // The events are processed before measuring, so the dialog and grid have their final
            // sizes.
            QApplication::processEvents();
            DataGrid* grid = dialog->grid();
            width = dialog->width();
            for (int col = 0; col < list.columnCount(); ++col)
                needed += grid->columnWidth(col);
            const int last = list.columnCount() - 1;
            lastRight = grid->columnViewportPosition(last) + grid->columnWidth(last);
            viewport = grid->viewport()->width();
            dialog->reject();
        });
        combo.openSearch();
        EXPECT_LE(width, screenWidth);
        if (c.fits) {
            // This precondition guarantees that a fitting case really has room to spare: a list
            // that needs nearly the whole screen would not test fitting.
            ASSERT_LT(needed, screenWidth - 60);
            EXPECT_GE(width, needed);
            EXPECT_LE(lastRight, viewport) << "the last column is cut";
        } else {
            // A list wider than the screen is clamped to exactly the screen's width.
            EXPECT_EQ(width, screenWidth);
        }
    }
}

// The combo and the grid share one model, which is then deleted. The combo keeps only its empty
// entry, still holds C2 without a row, and refuses to open the search. The grid falls back to a
// non-null empty model with no current row.
TEST(SharedList, GoneListLeavesComboAndGridUsable)
{
    // The model is made with new and deleted by the test itself, so neither widget owns it.
    auto* list = new RowsModel;
    list->setColumns(consigneeColumns());
    list->setRows(consignees());
    LookupCombo combo;
    combo.setList(list, "CoNo", "CoName");
    combo.setKey("C2");
    DataGrid grid;
    grid.setRowsModel(list);
    grid.setCurrentRow(1);
    delete list;
    EXPECT_EQ(combo.comboBox()->count(), 1);   // the empty entry only
    EXPECT_EQ(combo.key(), "C2");
    EXPECT_EQ(combo.currentListRow(), -1);
    EXPECT_FALSE(combo.openSearch());
    EXPECT_NE(grid.rowsModel(), nullptr);
    EXPECT_EQ(grid.rowsModel()->rowCount(), 0);
    EXPECT_EQ(grid.currentRow(), -1);
}

} // namespace
