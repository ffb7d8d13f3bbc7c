// The File Import window as the main window opens it (the import library through the module
// runner): definitions made and edited on its pages, a Carriers file tested and imported, the
// messages printed, a bill file imported. With HV_SCREENSHOT_DIR set the Fields page and the
// results are saved there as pictures.
#include "../modules/ModuleFixtures.h"
#include "CaptionWalk.h"
#include "DataGrid.h"
#include "DelimitedLine.h"
#include "ImportDefinitions.h"
#include "ImportFixture.h"
#include "ModuleEntry.h"
#include "ModuleRunner.h"
#include "SystemRecord.h"
#include "TFormImport.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace hv;
using namespace hv::import;
using namespace hv::modules;
using namespace hvtest;

namespace {

// Finds a descendant widget of type T by object name, searching recursively as QObject::findChild
// does, and returns the first match or null when none has that name.
template <class T>
T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

// Fixture for the import window on both backends: each test seeds the ImportDefs table, runs the
// window through runWindow, and checks widgets, the stored rows and the messages recorded in msgs.
class ImportWindowTest : public ImportDbTest {
protected:
    // The window as the module's entry point makes it, shown (its first activation runs), `f`
    // working on it.
    bool runWindow(const std::function<void(TFormImport*)>& f)
    {
        // The window gets both connections; second() lets a test change the table as another
        // workstation would while the window holds its own rows.
        TFormImport w(conn(), second(), rec);
        // A fixed clock makes printed output repeatable; the timestamp read back from the first
        // test's PDF depends on it.
        w.setClock(fixedClock);
        w.show();
        // Processing events lets the first activation run before activated() is checked and before
        // `f` touches the window.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.activated());
        f(&w);
        // Closing here runs the window's close handling, so a save question raised on close is
        // answered by whatever msgs holds at this point.
        w.close();
        // A fatal ASSERT inside `f` returns only from the lambda, so the window is still closed;
        // the true result lets callers assert that the run finished.
        return true;
    }
    void screenshot(QWidget* w, const QString& name)
    {
        // A maximized window is put back to 1000 by 600 so the pictures have the same size from
        // run to run.
        if (w->windowState() & Qt::WindowMaximized) {
            w->showNormal();
            w->resize(1000, 600);
        }
        // The short wait and event pass let layout and painting finish before grab().
        QTest::qWait(20);
        QCoreApplication::processEvents();
        const QPixmap shot = w->grab();
        ASSERT_FALSE(shot.isNull());
        const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        // The grab is always checked, but the file is written only when HV_SCREENSHOT_DIR is set
        // and only for SQLite, so the two backend runs never write the same picture names.
        if (!dir.isEmpty() && backend() == db::Backend::SQLite)
            EXPECT_TRUE(shot.save(QDir(dir).filePath(name)));
    }
    // Selects the one offered heading that matches exactly and presses Add. Zero or several
    // matches fail the assertion, which returns from this helper only.
    void addField(TFormImport* w, const QString& heading)
    {
        auto* offered = child<QListWidget>(w, "LBQyFields");
        const auto items = offered->findItems(heading, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << heading.toStdString();
        offered->setCurrentItem(items.first());
        child<QToolButton>(w, "SBAddField")->click();
    }
    // Definition 1 "Carriers" (postal code, name) and definition 2 "Bills" (bill group, consignee).
    void addCarriersAndBills()
    {
        // Two add() calls create definitions 1 and 2. The UPDATEs then set their names, their
        // target (ImpDefFile 1 for Carriers, 0 for bills) and their stored columns, one field name
        // per CRLF-terminated line.
        ImportDefinitions defs(conn());
        ASSERT_TRUE(defs.add().ok);
        ASSERT_TRUE(defs.add().ok);
        ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Carriers', ImpDefFile = 1, ImpDefFields = ? WHERE ImpDefNo = 1",
                                {QStringLiteral("CaPostal\r\nCaName\r\n")}));
        ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Bills', ImpDefFile = 0, ImpDefFields = ? WHERE ImpDefNo = 2",
                                {QStringLiteral("BOLLaNo\r\nBOLToName\r\n")}));
    }
    // Returns the Fields page list as shown, for example "  1 Carrier Name": a right-aligned
    // position, then the heading, with X for an ignored column.
    QStringList listLines(TFormImport* w)
    {
        QStringList out;
        auto* list = child<QListWidget>(w, "LBFields");
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Passed to the window and to RunModule as the system settings record.
    SystemRecord rec;
    // Records each message and file-dialog request, and supplies the answers given through
    // answer() and chooseFileAnswer().
    ScriptedMessages msgs;
};

TEST_P(ImportWindowTest, NewUserMakesACarriersDefinitionTestsImportsAndPrints)
{
    // The file has three columns, Name, Address and Postal. The definition built below maps them
    // as CaName, X (ignored) and CaPostal, so Address is the skipped column.
    const QString path = writeFile("carriers.csv", "Name,Address,Postal\nAcme Freight,1 Main St,12345\nAlpha Lines,2 Oak,54321\n");
    const QString pdf = dir_.filePath("results.pdf");
    const bool shown = runWindow([&](TFormImport* w) {
        EXPECT_EQ(w->windowTitle(), "Halvern File Import");
        EXPECT_EQ(w->helpTopic(), 180);
        // An empty table: "(None defined)", no grid, no pages.
        EXPECT_TRUE(child<QLabel>(w, "PnlList")->isVisible());
        EXPECT_EQ(child<QLabel>(w, "PnlList")->text(), "(None defined)");
        EXPECT_FALSE(child<ui::DataGrid>(w, "DBGrid1")->isVisible());
        EXPECT_FALSE(child<QTabWidget>(w, "PageControl1")->isVisible());

        // New writes row 1 to the table at once, named "New" with target 0. Target 0 is why the
        // bill heading "Bill Group" is offered.
        w->findChild<QAction*>("SBNew")->trigger();
        EXPECT_EQ(w->shownNumber(), 1);
        EXPECT_EQ(one("SELECT ImpDefName FROM ImportDefs WHERE ImpDefNo = 1"), "New");
        EXPECT_EQ(one("SELECT ImpDefFile FROM ImportDefs WHERE ImpDefNo = 1"), "0");
        EXPECT_TRUE(child<QTabWidget>(w, "PageControl1")->isVisible());
        EXPECT_TRUE(child<QListWidget>(w, "LBQyFields")->findItems("Bill Group", Qt::MatchExactly).size() == 1);

        auto* name = child<QLineEdit>(w, "EFImpDefName");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, "Carriers in");
        child<QRadioButton>(w, "RGFile1")->click();
        child<QRadioButton>(w, "RGHeader0")->click();
        EXPECT_TRUE(w->saveCommand()->isEnabled());
        EXPECT_EQ(child<QListWidget>(w, "LBQyFields")->count(), 6);   // shown, not special, of Carriers
        auto* tabs = child<QTabWidget>(w, "PageControl1");
        tabs->setCurrentIndex(1);
        addField(w, "Carrier Name");
        // Ignore appends an X entry between the two real fields, giving three positions.
        child<QToolButton>(w, "SBAddFieldIgnore")->click();
        addField(w, "Carrier Postal Code");
        EXPECT_EQ(listLines(w), (QStringList{"  1 Carrier Name", "  2 X", "  3 Carrier Postal Code"}));
        // Moving row 2 up swaps Postal and X. Down then moves Postal back to row 2, and the
        // selection follows it, so the stored order is CaName, X, CaPostal.
        child<QListWidget>(w, "LBFields")->setCurrentRow(2);
        child<QToolButton>(w, "SBMoveFieldUp")->click();
        EXPECT_EQ(listLines(w), (QStringList{"  1 Carrier Name", "  2 Carrier Postal Code", "  3 X"}));
        child<QToolButton>(w, "SBMoveFieldDown")->click();
        EXPECT_EQ(child<QListWidget>(w, "LBFields")->currentRow(), 2);
        EXPECT_TRUE(hvtest::captionFaults(w).isEmpty()) << hvtest::captionFaults(w).join('\n').toStdString();
        // After a save, Save turns disabled and every stored field name ends with CRLF, including
        // the last.
        w->saveCommand()->trigger();
        screenshot(w, "import-fields.png");
        tabs->setCurrentIndex(0);
        screenshot(w, "import-general.png");
        tabs->setCurrentIndex(1);
        EXPECT_FALSE(w->saveCommand()->isEnabled());
        EXPECT_EQ(one("SELECT ImpDefFields FROM ImportDefs WHERE ImpDefNo = 1"), "CaName\r\nX\r\nCaPostal\r\n");
        EXPECT_EQ(one("SELECT ImpDefName FROM ImportDefs WHERE ImpDefNo = 1"), "Carriers in");

        // The address column of the file is the spacer: test, then import.
        tabs->setCurrentIndex(2);
        // Choosing a file that does not exist leaves the label empty; the existing file chosen
        // next is shown with native separators.
        msgs.chooseFileAnswer(dir_.filePath("missing.csv"));
        child<QPushButton>(w, "BtnLocateFile")->click();
        EXPECT_EQ(child<QLabel>(w, "LblImportFileName")->text(), "") << "a file that does not exist is not shown";
        msgs.chooseFileAnswer(path);
        child<QPushButton>(w, "BtnLocateFile")->click();
        EXPECT_EQ(child<QLabel>(w, "LblImportFileName")->text(), QDir::toNativeSeparators(path));
        // Test Import reads the file without writing Carriers rows, yet stores the file's bare
        // name in ImpDefFileName.
        child<QPushButton>(w, "BtnImportTest")->click();
        EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers"), "0");
        EXPECT_TRUE(child<QGroupBox>(w, "PnlResults")->isVisible());
        EXPECT_EQ(one("SELECT ImpDefFileName FROM ImportDefs WHERE ImpDefNo = 1"), "carriers.csv");
        // Import first asks for confirmation. After it, the two data lines are in Carriers, and
        // the results grid holds the heading message in row 0, column 1, among 20 rows.
        child<QPushButton>(w, "BtnImport")->click();
        EXPECT_EQ(msgs.last(), "This will update data files. Are you sure?");
        EXPECT_EQ(one("SELECT COUNT(*) FROM Carriers"), "2");
        auto* grid = child<ui::DataGrid>(w, "DBGADOXIntImportMsgs");
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QString("Importing File \"%1\" into Carriers.").arg(QDir::toNativeSeparators(path)));
        EXPECT_EQ(grid->model()->rowCount(), 20);
        screenshot(w, "import-results.png");

        // Printing goes to this PDF instead of a printer. The file is read back after the window
        // closes, using the external pdftotext tool.
        w->setPrintOutputFile(pdf);
        child<QPushButton>(w, "BtnPrint")->click();
    });
    ASSERT_TRUE(shown);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Import Results")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("12/12/2026 10:30 AM"));
    EXPECT_TRUE(printed.contains("Records added: 2"));
}

TEST_P(ImportWindowTest, SaveQuestionFailedSaveCopyAndDelete)
{
    ImportDefinitions defs(conn());
    ASSERT_TRUE(defs.add().ok);
    // Stored columns include an X and a name no heading matches. The Fields list shows the known
    // one by its heading and the unknown one as stored.
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Bills', ImpDefFields = ? WHERE ImpDefNo = 1",
                            {QStringLiteral("BOLLaNo\r\nX\r\nUnknownField\r\n")}));
    const bool shown = runWindow([&](TFormImport* w) {
        EXPECT_EQ(w->shownNumber(), 1);
        EXPECT_EQ(listLines(w), (QStringList{"  1 Bill Group", "  2 X", "  3 UnknownField"}));
        // Another workstation deletes the definition: the save says why and Save stays enabled.
        ASSERT_TRUE(second().exec("DELETE FROM ImportDefs WHERE ImpDefNo = 1"));
        child<QLineEdit>(w, "EFImpDefName")->setFocus();
        // Typing into the name makes the edit unsaved, so the save that follows is attempted
        // against the row just deleted.
        QTest::keyClicks(child<QLineEdit>(w, "EFImpDefName"), " 2");
        w->saveCommand()->trigger();
        EXPECT_EQ(msgs.last(), "The import definition could not be saved: The import definition was deleted meanwhile.");
        EXPECT_TRUE(w->saveCommand()->isEnabled());

        // New asks first; No drops the edits.
        msgs.answer(MsgAnswer::No);
        w->findChild<QAction*>("SBNew")->trigger();
        EXPECT_EQ(msgs.last(), "Save Your Changes?");
        EXPECT_EQ(w->shownNumber(), 1) << "one more than the last row of an empty table";
        // The stored row is changed behind the window. The copy's ImpDefFile of 2 then shows that
        // Copy takes the stored values after SBSaveClick.
        ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Orig', ImpDefFile = 2, ImpDefFields = 'CoName' WHERE ImpDefNo = 1"));
        w->SBSaveClick();
        w->findChild<QAction*>("SBCopy")->trigger();
        EXPECT_EQ(w->shownNumber(), 2);
        EXPECT_EQ(one("SELECT ImpDefFile FROM ImportDefs WHERE ImpDefNo = 2"), "2");

        msgs.answer(MsgAnswer::Yes);
        // The question names the shown copy. Answered Yes, it leaves one row in the table, and the
        // window shows number 1.
        w->deleteCommand()->trigger();
        EXPECT_EQ(msgs.last(), "Delete \"New\". Are You Sure?");
        EXPECT_EQ(one("SELECT COUNT(*) FROM ImportDefs"), "1");
        EXPECT_EQ(w->shownNumber(), 1);
    });
    EXPECT_TRUE(shown);
}

TEST_P(ImportWindowTest, ChangingRowsAsksAboutUnsavedEdits)
{
    ImportDefinitions defs(conn());
    ASSERT_TRUE(defs.add().ok);
    ASSERT_TRUE(defs.add().ok);
    // The names are chosen so sorting puts definition 1 first, at grid row 0, even though row 2 is
    // updated first.
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'B second' WHERE ImpDefNo = 2"));
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'A first' WHERE ImpDefNo = 1"));
    runWindow([&](TFormImport* w) {
        auto* grid = child<ui::DataGrid>(w, "DBGrid1");
        EXPECT_EQ(w->shownNumber(), 1) << "the first of the list sorted by name";
        auto* name = child<QLineEdit>(w, "EFImpDefName");
        name->setFocus();
        QTest::keyClicks(name, "!");
        // Cancel on the save question undoes the row change: the grid stays on row 0 and the edit
        // stays unsaved.
        msgs.answer(MsgAnswer::Cancel);
        grid->setCurrentRow(1);
        // Processing events lets the grid's row change reach the window before the question and
        // the row are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(msgs.last(), "Save Your Changes?");
        EXPECT_EQ(w->shownNumber(), 1);
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_TRUE(w->saveCommand()->isEnabled());
        // Yes saves the typed "!" into definition 1, then moves to definition 2, leaving nothing
        // to save.
        msgs.answer(MsgAnswer::Yes);
        grid->setCurrentRow(1);
        EXPECT_EQ(w->shownNumber(), 2);
        EXPECT_EQ(one("SELECT ImpDefName FROM ImportDefs WHERE ImpDefNo = 1"), "A first!");
        EXPECT_FALSE(w->saveCommand()->isEnabled());
        // The target changed by the user starts the column list anew.
        ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefFields = 'BOLLaNo' WHERE ImpDefNo = 2"));
        // Leaving the row and returning makes the window reload definition 2 with the column list
        // just written behind it, one field.
        grid->setCurrentRow(0);
        grid->setCurrentRow(1);
        EXPECT_EQ(child<QListWidget>(w, "LBFields")->count(), 1);
        // Choosing another target clears the chosen columns. The offered list then holds that
        // target's single offered heading, and the change is unsaved.
        child<QRadioButton>(w, "RGFile3")->click();
        EXPECT_EQ(child<QListWidget>(w, "LBFields")->count(), 0);
        EXPECT_EQ(child<QListWidget>(w, "LBQyFields")->count(), 1);   // Origin Name
        EXPECT_TRUE(w->saveCommand()->isEnabled());
        // This answer is consumed by the save question on close; No leaves ImpDefFile of
        // definition 2 at 0.
        msgs.answer(MsgAnswer::No);
    });
    EXPECT_EQ(msgs.last(), "Save Your Changes?") << "closing with unsaved edits asks";
    EXPECT_EQ(one("SELECT ImpDefFile FROM ImportDefs WHERE ImpDefNo = 2"), "0");
}

TEST_P(ImportWindowTest, ImportsABillFile)
{
    // Carrier CA1 must exist for lines that name it.
    ASSERT_TRUE(insertRows(conn(), {carrierRow("CA1", {{"CaName", "Road Runner"}})}));
    ImportDefinitions defs(conn());
    ASSERT_TRUE(defs.add().ok);
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Bills', ImpDefHeader = 1, ImpDefDelimiter = 2, ImpDefFields = ? "
                            "WHERE ImpDefNo = 1",
                            {QStringLiteral("BOLLaNo\r\nBOLCaNo\r\nBOLCFHandQty\r\nBOLCFDesc\r\n")}));
    // Three data lines in groups A, A and B give two Lading rows, one per group. They give three
    // CarInfo rows, one per line, and two LookCarDesc rows, one per distinct description (Crates,
    // Barrels).
    const QString path = writeFile("bills.txt", "Group\tCarrier\tQty\tDesc\nA\tCA1\t2\tCrates\nA\tCA1\t1\tBarrels\nB\t\t4\tCrates\n");
    const bool shown = runWindow([&](TFormImport* w) {
        // setImportFile sets the file directly, without the file dialog.
        w->setImportFile(path);
        child<QPushButton>(w, "BtnImport")->click();
        EXPECT_EQ(one("SELECT COUNT(*) FROM Lading"), "2");
        EXPECT_EQ(one("SELECT COUNT(*) FROM CarInfo"), "3");
        EXPECT_EQ(one("SELECT COUNT(*) FROM LookCarDesc"), "2");
        EXPECT_FALSE(w->lastWorkTable().isEmpty());
    });
    EXPECT_TRUE(shown);
}

// A refused line holding control characters is echoed in the results grid and in the printed
// list with a picture in the place of each (C0 by its own, DEL and C1 by theirs), never the raw
// character: C1 controls written as UTF-8 and as the Windows-1252 bytes that decode into that
// range, in a carriers file and in a bill file. With HV_SCREENSHOT_DIR set the results are saved
// as a picture.
TEST_P(ImportWindowTest, TheEchoOfARefusedLineShowsItsControlCharactersByPictures)
{
    ASSERT_NO_FATAL_FAILURE(addCarriersAndBills());
    // Each byte line is paired with the text expected in its echo, at the same index in `shown`.
    const QByteArray lines[] = {"1,Bad\xc2\x80Name",         "2,Bad\xc2\x85Na\xc2\x9bme\xc2\x9f",
                                "3,Bad\x81Name",             "4,Bad\x8d\x80\x8f\x90\x9dName",
                                "5,Bad\x01Na\x7fme\xc2\x9f", "6,Euro \x80 Name"};
    const QString shown[] = {QStringLiteral("1,Bad\u2426Name"),      QStringLiteral("2,Bad\u2426Na\u2426me\u2426"),
                             QStringLiteral("3,Bad\u2426Name"),      QStringLiteral("4,Bad\u2426\u20ac\u2426\u2426\u2426Name"),
                             QStringLiteral("5,Bad\u2401Na\u2421me\u2426"), QStringLiteral("6,Euro \u20ac Name")};
    const QString path = writeFile("control.csv", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n"
                                                      + lines[4] + "\r\n" + lines[5] + "\r\n");
    // The same file is imported once as carriers (definition 1) and once as bills (definition 2),
    // in a fresh window each time.
    for (const int definition : {1, 2}) {
        SCOPED_TRACE(definition);
        const QString pdf = dir_.filePath(QStringLiteral("control-%1.pdf").arg(definition));
        QStringList grid;
        runWindow([&](TFormImport* w) {
            // locateKey moves the grid to the definition's row, so the import runs with that
            // definition.
            ASSERT_TRUE(child<ui::DataGrid>(w, "DBGrid1")->locateKey(QString::number(definition)));
            ASSERT_EQ(w->shownNumber(), definition);
            w->setImportFile(path);
            child<QPushButton>(w, "BtnImport")->click();
            auto* results = child<ui::DataGrid>(w, "DBGADOXIntImportMsgs");
            // Each results row is collected as "column 0|column 1". Column 0 holds the line
            // number, and column 1 the message or the "n: " echo of the line.
            for (int row = 0; row < results->model()->rowCount(); ++row)
                grid << results->model()->index(row, 0).data().toString() + u'|' + results->model()->index(row, 1).data().toString();
            child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
            if (definition == 1)
                screenshot(w, "import-control-characters.png");
            w->setPrintOutputFile(pdf);
            child<QPushButton>(w, "BtnPrint")->click();
        });
        for (int n = 1; n <= 6; ++n)
            EXPECT_TRUE(grid.contains(QStringLiteral("%1|%1: ").arg(n) + shown[n - 1])) << grid.join(u'\n').toStdString();
        const char* codes[] = {"80", "85", "81", "8D", "01"};
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(grid.contains(QStringLiteral("%1|*** Line refused: Line %1, column 2 holds the control character 0x%2.")
                                          .arg(n)
                                          .arg(QLatin1String(codes[n - 1]))))
                << grid.join(u'\n').toStdString();
        // No collected cell may hold a control character as FirstControlCharacter finds it, with
        // tab given as its second argument.
        for (const QString& text : grid)
            EXPECT_EQ(FirstControlCharacter(text, u'\t'), -1) << text.toStdString();

        QProcess text;
        text.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // Besides newline and form feed, nothing below 0x20 and nothing from 0x7F to 0x9F may
        // appear in the text read back from the PDF.
        for (const QChar ch : printed)
            EXPECT_FALSE((ch.unicode() < 0x20 && ch != u'\n' && ch != u'\f') || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F))
                << QString::number(ch.unicode(), 16).toStdString();
        // Between the letters of the echo only pictures, or blanks where no font on the machine
        // draws the picture (the text read back from the page then holds blanks).
        const QRegularExpression echo(QStringLiteral("\\b4: 4,Bad[\u2426 ]*\u20ac[\u2426 ]*Name$"),
                                      QRegularExpression::MultilineOption);
        EXPECT_TRUE(echo.match(printed).hasMatch()) << printed.toStdString();
    }
}

// A file larger than any file to import (just over the cap, and 100 GiB; both sparse), or a name
// that stands for no plain file (a FIFO, a device, a folder), chosen in the file dialog, is refused
// by "Test Import" and "Import the file" before it is read: the window names the file it cannot
// open and says why, stays usable, and nothing is written, not even the file's name in the
// definition.
TEST_P(ImportWindowTest, AFileOverTheCapOrNoPlainFileIsRefusedAndNothingIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(addCarriersAndBills());
    // Captures the stored paths and file names, the Carriers and Lading counts and the list of
    // user tables. Any table created by a refused run, or any stored file name, changes the
    // result.
    const auto state = [&] {
        return tableSnapshot(conn(), {"SELECT ImpDefNo, ImpDefPath, ImpDefFileName FROM ImportDefs ORDER BY ImpDefNo",
                                      "SELECT COUNT(*) FROM Carriers", "SELECT COUNT(*) FROM Lading"})
            + u'|' + conn().userTables().join(u',');
    };
    const QString before = state();
    std::vector<std::pair<QString, QString>> refusals;   // the file, why it is refused
    // overCapFiles supplies files just over the cap and far over it, each starting with a valid
    // carriers line.
    for (const QString& path : overCapFiles("12345,Acme Freight\r\n"))
        refusals.push_back({path, QStringLiteral("the file is larger than 64 MiB")});
    // Each kind of non-plain file is made under its own name, and each is expected to be refused
    // for not being a file.
    for (const hvtest::FileKind kind : hvtest::kNotPlainFiles) {
        const QString odd = dir_.filePath(QStringLiteral("odd-%1.csv").arg(int(kind)));
        EXPECT_TRUE(hvtest::makeFileOfKind(odd, kind)) << hvtest::kindName(kind);
        refusals.push_back({odd, QStringLiteral("it is not a file")});
    }
    // Every refused name is tried with both definitions and both buttons, each in a new window, so
    // no run's state leaks into the next.
    for (const auto& refusal : refusals) {
        const QString& path = refusal.first;
        const QString& why = refusal.second;
        for (const int definition : {1, 2}) {
            for (const char* button : {"BtnImportTest", "BtnImport"}) {
                SCOPED_TRACE(path.toStdString() + " " + std::to_string(definition) + " " + button);
                runWindow([&](TFormImport* w) {
                    ASSERT_TRUE(child<ui::DataGrid>(w, "DBGrid1")->locateKey(QString::number(definition)));
                    msgs.chooseFileAnswer(path);
                    child<QPushButton>(w, "BtnLocateFile")->click();
                    EXPECT_EQ(child<QLabel>(w, "LblImportFileName")->text(), QDir::toNativeSeparators(path));
                    // Clearing the messages before the click leaves only the refusal, which must
                    // be the one message shown.
                    msgs.clear();
                    child<QPushButton>(w, button)->click();
                    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Cannot open file \"%1\": %2.").arg(path, why)});
                    EXPECT_TRUE(w->isVisible());
                    EXPECT_TRUE(child<QPushButton>(w, button)->isEnabled());
                    // No message table or work table is made when the file is refused before
                    // reading.
                    EXPECT_TRUE(w->lastMessageTable().isEmpty());
                    EXPECT_TRUE(w->lastWorkTable().isEmpty());
                });
            }
        }
    }
    // Compared with the snapshot taken before any window ran, so a write in any single run fails
    // here.
    EXPECT_EQ(state(), before);
}

// A stored type 1 makes the file dialog propose the extension "XML"; type 0 proposes "CSV". The
// dialog also proposes the file last imported with the definition.
TEST_P(ImportWindowTest, TheFileDialogProposesXmlForType1)
{
    ImportDefinitions defs(conn());
    ASSERT_TRUE(defs.add().ok);
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefName = 'Typed', ImpDefType = 1, ImpDefFileName = 'orders.xml', "
                            "ImpDefPath = ? WHERE ImpDefNo = 1",
                            {dir_.path() + QStringLiteral("/")}));
    const bool shown = runWindow([&](TFormImport* w) {
        child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
        // The dialog's answer is not used here; the test checks the request recorded in
        // fileRequests.
        msgs.chooseFileAnswer(QString());
        child<QPushButton>(w, "BtnLocateFile")->click();
        ASSERT_FALSE(msgs.fileRequests.empty());
        // Type 1 proposes XML, and the proposed name comes from the stored ImpDefFileName, with
        // ImpDefPath as its folder.
        EXPECT_EQ(msgs.fileRequests.back().defaultSuffix, "XML");
        EXPECT_EQ(msgs.fileRequests.back().fileName, "orders.xml");
    });
    ASSERT_TRUE(shown);
    // The window is run again so it reads the changed type, which should now propose CSV.
    ASSERT_TRUE(conn().exec("UPDATE ImportDefs SET ImpDefType = 0"));
    runWindow([&](TFormImport* w) {
        msgs.chooseFileAnswer(QString());
        child<QPushButton>(w, "BtnLocateFile")->click();
        EXPECT_EQ(msgs.fileRequests.back().defaultSuffix, "CSV");
    });
}

TEST_P(ImportWindowTest, TheLibraryOpensItThroughItsManifestLine)
{
    QString title;
    int topic = 0;
    // ModalDriver runs this check on the modal dialog the module opens. topic becomes 1 only when
    // the dialog has an SBHelp action.
    ModalDriver driver([&](QDialog* d) {
        title = d->windowTitle();
        topic = d->findChild<QAction*>("SBHelp") ? 1 : 0;
        EXPECT_EQ(d->objectName(), "FormImport");
        EXPECT_TRUE(d->findChild<QTabWidget*>("PageControl1"));
    });
    // The window is opened through the module runner by its manifest name, not constructed by the
    // test.
    EXPECT_TRUE(RunModule(ModuleKind::ImportExport, QStringLiteral("ImportMenu"), conn(), second(), rec));
    EXPECT_TRUE(driver.ran());
    EXPECT_EQ(title, "Halvern File Import");
    EXPECT_EQ(topic, 1);
    // The manifest line must carry help topic 180, the same topic the window reports in the first
    // test, and no copy back.
    const auto manifest = LoadModuleManifest(ModuleKind::ImportExport);
    ASSERT_TRUE(manifest.ok);
    const ManifestLine* line = manifest.value->find("ImportMenu");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->helpTopic, 180);
    EXPECT_EQ(line->copyBack, CopyBack::No);
}

// Instantiates every test above for both database backends; backend() tells a run which one it is
// on.
HV_BOTH_BACKENDS(ImportWindowTest);

} // namespace
