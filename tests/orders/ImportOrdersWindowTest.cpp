// The Import Orders window as a user meets it: the folder and file lists, the numbered contents,
// the stored header choice, processing with its question and result lines, delete, print and
// copy; and both windows of this module run from their entry points.
#include "BillNumbering.h"
#include "CaptionWalk.h"
#include "DbTest.h"
#include "DelimitedLine.h"
#include "MasterRows.h"
#include "OrderFile.h"
#include "Product.h"
#include "ModuleEntry.h"
#include "ModuleFixtures.h"
#include "PathRows.h"
#include "SchemaSupport.h"
#include "StatusPanel.h"
#include "TFormImportOrders.h"
#include "../report/PdfTools.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <optional>

using namespace hv;

namespace {

// A fixed moment handed to the window as its clock.
const QDateTime kNow(QDate(2026, 4, 2), QTime(9, 15, 30));

// Builds a line of 32 comma-separated values, empty except the order number at index 0 and the
// description at index 15. The line ends in a run of empty values, which the control-character
// test shortens.
QString orderLine(const QString& order, const QString& desc)
{
    QStringList v;
    for (int i = 0; i < 32; ++i)
        v << QString();
    v[0] = order;
    v[15] = desc;
    return v.join(u',');
}

class ImportOrdersWindowTest : public hvtest::DbTest {
protected:
    // The seed holds a defaults row with a bill prefix and next number 1. An Orders folder with an
    // archive subfolder sits beside the program folder. It holds the fixture order file, a csv of
    // three values and a txt file.
    void SetUp() override
    {
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        second = connect(QStringLiteral("second"));
        QString error;
        ASSERT_TRUE(hvtest::insertRows(conn(), {hvtest::defaultsRow({{QStringLiteral("DefNoPrefix"), "0614141"},
                                                                     {QStringLiteral("DefNo"), 1},
                                                                     {QStringLiteral("DefOrigins"), "N"}})},
                                       &error))
            << qPrintable(error);
        // The Orders folder is a sibling of the program folder, where the window is expected to
        // find it by default.
        rec.ProgramFolder = QDir(top.path()).filePath(QStringLiteral("program"));
        orders = QDir(top.path()).filePath(QStringLiteral("Orders"));
        QDir().mkpath(rec.ProgramFolder);
        QDir().mkpath(orders + QStringLiteral("/archive"));
        ASSERT_TRUE(QFile::copy(QDir(hvtest::sourceDir()).filePath(QStringLiteral("tests/orders/data/orders.csv")),
                                QDir(orders).filePath(QStringLiteral("orders.csv"))));
        // Three values instead of 32, for the field-count refusal.
        write(QStringLiteral("short.csv"), "A1,only three,values\r\n");
        // Not a csv, so the file list leaves it out.
        write(QStringLiteral("notes.txt"), "not an order file\r\n");
    }

    void write(const QString& name, const QByteArray& bytes)
    {
        // WriteOnly also truncates, so writing a name again replaces the whole earlier contents.
        QFile f(QDir(orders).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::unique_ptr<import::TFormImportOrders> open()
    {
        auto w = std::make_unique<import::TFormImportOrders>(conn(), *second, rec);
        w->setClock([] { return kNow; });
        w->showNormal();
        w->resize(1100, 680);
        QTest::qWait(10);
        return w;
    }
    template <class T>
    T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QStringList items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QString setting(const QString& key)
    {
        // Gives "path|fileName" or "<missing>", so a stored setting and its absence compare as one
        // string.
        const auto row = FindPathRow(conn(), QStringLiteral("$SYS"), key);
        return row ? row->path + u'|' + row->fileName : QStringLiteral("<missing>");
    }
    int bills() { return conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Lading")).toInt(); }

    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    QTemporaryDir top;
    QString orders;
    hvtest::ScriptedMessages msgs;
};

TEST_P(ImportOrdersWindowTest, ShowsAFileAndProcessesItIntoBills)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Halvern Import Orders"));
    EXPECT_EQ(w->helpTopic(), 310);
    EXPECT_EQ(hvtest::captionFaults(w.get()), QStringList());
    // The default orders folder: "Orders" beside the program folder, since it exists.
    EXPECT_EQ(w->folder(), orders);
    // The folder is stored as soon as the window opens, with no file name yet.
    EXPECT_EQ(setting(QStringLiteral("ORDERS_FOLDER")), orders + u'|');
    // The header choice is stored at open too, as "0".
    EXPECT_EQ(setting(QStringLiteral("ORDERS_HEADER_PRESENT")), QStringLiteral("0|"));
    EXPECT_TRUE(child<QRadioButton>(w.get(), "RBHeaderNo")->isChecked());
    auto* folders = child<QListWidget>(w.get(), "DirectoryListBox1");
    // The folder list starts at the root; the last entry checked below is the archive subfolder.
    EXPECT_EQ(folders->item(0)->text(), QStringLiteral("/"));
    EXPECT_TRUE(folders->item(folders->count() - 1)->text().endsWith(QStringLiteral("archive")));
    // Only the csv files are listed; notes.txt is not.
    EXPECT_EQ(items(child<QListWidget>(w.get(), "FileListBox1")), (QStringList{QStringLiteral("orders.csv"), QStringLiteral("short.csv")}));

    // Stored at once when chosen.
    child<QRadioButton>(w.get(), "RBHeaderYes")->click();
    // The choice is written at the click, without any processing.
    EXPECT_EQ(setting(QStringLiteral("ORDERS_HEADER_PRESENT")), QStringLiteral("1|"));

    w->chooseFile(QStringLiteral("orders.csv"));
    const QString full = QDir(orders).filePath(QStringLiteral("orders.csv"));
    EXPECT_EQ(child<QLabel>(w.get(), "LblSelected")->text(), full);
    const QStringList shown = child<QPlainTextEdit>(w.get(), "MemoFile")->toPlainText().split(u'\n');
    // The ruler plus the fixture's five lines, each shown with a three-digit number. The header
    // line is numbered and counted like the others.
    ASSERT_EQ(shown.size(), 6);
    EXPECT_EQ(shown[0], import::TFormImportOrders::ruler());
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("001 Order,Col2,")));
    EXPECT_TRUE(shown[5].startsWith(QStringLiteral("005 A100,Second Plant,")));
    EXPECT_EQ(child<QLabel>(w.get(), "LblRecords")->text(), QStringLiteral("5"));

    // The queued Yes answers the prescan question, so processing goes ahead.
    msgs.answer(MsgAnswer::Yes);
    child<QPushButton>(w.get(), "BtnProcess")->click();
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("File prescan successful. Press \"Yes\" to process, cancel to abort."),
                                         QStringLiteral("Order processing completed.")}));
    // The fixture yields three bills.
    EXPECT_EQ(bills(), 3);
    const QStringList results = child<QTextEdit>(w.get(), "MemoResults")->toPlainText().split(u'\n');
    ASSERT_EQ(results.size(), 25);   // the fixture's lines as the core's test shows them, here without stored masters
    // The first bill number comes from the seeded prefix and the next number 1.
    EXPECT_EQ(results[0], QStringLiteral("002 Starting new bill # %1 for order # A100").arg(MakeBOLNumber(7, QStringLiteral("0614141"), 1)));
    EXPECT_EQ(results[24], QStringLiteral("005   Carrier Info. line added for Boxes"));
    // After processing, the folder setting also holds the processed file's name.
    EXPECT_EQ(setting(QStringLiteral("ORDERS_FOLDER")), orders + QStringLiteral("|orders.csv"));
    EXPECT_TRUE(w->messagePanel()->text().isEmpty());

    const QString shots = qEnvironmentVariable("HV_SCREENSHOT_DIR");
    if (!shots.isEmpty() && backend() == db::Backend::SQLite)
        EXPECT_TRUE(w->grab().save(QDir(shots).filePath(QStringLiteral("import-orders.png"))));

    // Copies go to the clipboard; prints through the plain-text print.
    child<QToolButton>(w.get(), "SBCopyResults")->click();
    // The clipboard gets the results box text, its lines joined by newlines.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), results.join(u'\n'));
    child<QToolButton>(w.get(), "SBCopyFile")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown.join(u'\n'));
    // Both quick prints read back: landscape, the chosen file's name heading and the copyright line
    // ending every page, the box's lines whole (the ruler goes on over the next printed lines).
    const struct {
        const char* button;
        QStringList lines;
    } prints[] = {{"SBPrintResults", results}, {"SBPrintFile", shown}};
    for (const auto& print : prints) {
        // Each print goes to its own PDF file in the temporary folder.
        const QString pdf = QDir(top.path()).filePath(QString::fromLatin1(print.button) + QStringLiteral(".pdf"));
        w->setPrintTarget(QString(), pdf);
        msgs.clear();
        child<QToolButton>(w.get(), print.button)->click();
        EXPECT_TRUE(msgs.texts().isEmpty()) << qPrintable(msgs.texts().join(u'\n'));
        // 792 by 612 points is an 11 by 8.5 inch page, that is, landscape.
        EXPECT_EQ(hvtest::pdfPageSize(pdf), QStringLiteral("792 x 612")) << print.button;
        QString body;
        for (int page = 1; page <= hvtest::pdfPageCount(pdf); ++page) {
            QStringList printed;
            for (const QString& l : hvtest::pdfPageText(pdf, page).split(u'\n'))
                if (!l.trimmed().isEmpty())
                    printed << l.trimmed();
            ASSERT_GE(printed.size(), 3) << print.button;
            EXPECT_EQ(printed.front(), full) << print.button;
            EXPECT_EQ(printed.back(), CopyrightLine()) << print.button;
            for (const QString& l : printed)
                EXPECT_LE(l.size(), 150) << print.button << ": " << qPrintable(l);
            // The body lines between heading and footer are joined without separators. A box line
            // wrapped over several printed lines therefore still compares whole.
            body += printed.mid(1, printed.size() - 2).join(QString());
        }
        QString expected;
        for (const QString& l : print.lines)
            expected += l.trimmed();
        EXPECT_EQ(body, expected) << print.button;
    }
}

TEST_P(ImportOrdersWindowTest, RefusalsBeforeAnyBillIsMade)
{
    auto w = open();
    // Clears the messages, clicks Process, and returns only the messages this click produced.
    auto click = [&] {
        msgs.clear();
        child<QPushButton>(w.get(), "BtnProcess")->click();
        return msgs.texts();
    };
    // With no file chosen, Process refuses at once.
    EXPECT_EQ(click(), QStringList{QStringLiteral("No order file has been selected")});

    w->chooseFile(QStringLiteral("short.csv"));
    // The prescan names the first line that has the wrong number of fields, and the count it
    // found.
    EXPECT_EQ(click(), QStringList{QStringLiteral("Expecting 32 fields on line 1. Got 3.")});

    // Answers other than Yes make nothing.
    write(QStringLiteral("two.csv"), (orderLine(QStringLiteral("A"), QStringLiteral("Crates")) + QStringLiteral("\r\n")).toLatin1());
    w->chooseFile(QStringLiteral("two.csv"));
    // No and Cancel each show only the question, and no bill is made.
    for (MsgAnswer a : {MsgAnswer::No, MsgAnswer::Cancel}) {
        msgs.answer(a);
        EXPECT_EQ(click().size(), 1);
        EXPECT_EQ(bills(), 0);
    }
    QFile::remove(QDir(orders).filePath(QStringLiteral("two.csv")));
    // A file removed after it was chosen is reported at process time.
    EXPECT_EQ(click(), QStringList{QStringLiteral("Order file cannot be found")});
    EXPECT_EQ(bills(), 0);
}

// A file larger than any order file (just over the cap, and 100 GiB; both sparse), or a name in
// the list that has come to stand for no plain file (a FIFO, a device, a folder), is refused
// before it is read and never waited for: a click on it in the list names the file and says why,
// empties the contents box and leaves the window usable; "Process Order File" refuses it the same
// way, and nothing is written (no bill, not even the folder remembered).
TEST_P(ImportOrdersWindowTest, AFileOverTheCapOrNoPlainFileIsRefusedAndNothingIsWritten)
{
    // Two sizes over the cap, written sparse. Three names are later turned into a FIFO, a device
    // and a folder.
    const struct {
        const char* name;
        qint64 size;
        std::optional<hvtest::FileKind> kind;   // what the name stands for once the list shows it
    } files[] = {{"over.csv", import::kOrderFileCap + 1, {}},
                 {"huge.csv", 100LL << 30, {}},
                 {"fifo.csv", 0, hvtest::FileKind::Fifo},
                 {"device.csv", 0, hvtest::FileKind::Device},
                 {"folder.csv", 0, hvtest::FileKind::Folder}};
    // Each name starts as a plain file holding one order line, so the list shows it like any other
    // csv.
    for (const auto& f : files)
        ASSERT_TRUE(hvtest::writeSparseFile(QDir(orders).filePath(QString::fromLatin1(f.name)), f.size,
                                            (orderLine(QStringLiteral("A"), QStringLiteral("Crates")) + QStringLiteral("\r\n")).toLatin1()));
    // Bill count, the stored folder and the table list together: any write by a refused file would
    // change this string.
    const auto state = [&] {
        return QString::number(bills()) + u'|' + setting(QStringLiteral("ORDERS_FOLDER")) + u'|' + conn().userTables().join(u',');
    };
    // Created before the window and kept for the whole test.
    const hvtest::FifoUnblocker unblocker(orders);
    auto w = open();
    // The names are changed only after the window has listed them. The list then holds names that
    // no longer stand for plain files.
    for (const auto& f : files)
        if (f.kind)
            ASSERT_TRUE(hvtest::makeFileOfKind(QDir(orders).filePath(QString::fromLatin1(f.name)), *f.kind)) << f.name;
    const QString before = state();
    auto* list = child<QListWidget>(w.get(), "FileListBox1");
    auto* contents = child<QPlainTextEdit>(w.get(), "MemoFile");
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString full = QDir(orders).filePath(QString::fromLatin1(f.name));
        // Choosing orders.csv first fills the contents box, so the check can see the refusal empty
        // it.
        w->chooseFile(QStringLiteral("orders.csv"));
        ASSERT_FALSE(contents->toPlainText().isEmpty());
        const auto found = list->findItems(QString::fromLatin1(f.name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Scrolled into view, so the item's rectangle is on screen for the click.
        list->scrollToItem(found.first());
        msgs.clear();
        const QString refusal = QStringLiteral("Cannot open file \"%1\": %2.")
                                    .arg(full, f.kind ? QStringLiteral("it is not a file") : QStringLiteral("the file is larger than 16 MiB"));
        // A real mouse click, so the list's own click handling runs rather than chooseFile.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        EXPECT_EQ(msgs.texts(), QStringList{refusal});
        // The label still names the refused file.
        EXPECT_EQ(child<QLabel>(w.get(), "LblSelected")->text(), full);
        EXPECT_EQ(contents->toPlainText(), QString());
        EXPECT_EQ(child<QLabel>(w.get(), "LblRecords")->text(), QString());

        msgs.clear();
        child<QPushButton>(w.get(), "BtnProcess")->click();
        // Process refuses the file with the same message.
        EXPECT_EQ(msgs.texts(), QStringList{refusal});
        EXPECT_EQ(child<QTextEdit>(w.get(), "MemoResults")->toPlainText(), QString());
        // The window stays open and usable after each refusal.
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(child<QPushButton>(w.get(), "BtnProcess")->isEnabled());
    }
    // Across all five files, nothing was written.
    EXPECT_EQ(state(), before);
}

// A line the prescan refuses for a control character is shown in the file's contents with each
// control character as a picture in its place (C0 by its own, DEL and the C1 controls, written as
// UTF-8 or as the Windows-1252 bytes that decode into that range, by theirs), never as the raw
// character; the refusal names line, column and code, and no bill is made. The Windows-1252
// characters of that range of bytes are text.
TEST_P(ImportOrdersWindowTest, ControlCharactersOfARefusedLineAreShownByPictures)
{
    const struct {
        QByteArray name;
        const char* refused;   // the code the prescan names; nothing: the file passes
        QString shown;
    } cases[] = {
        {"Zenith\xc2\x80Stores", "80", QStringLiteral("Zenith\u2426Stores")},
        {"Zenith\xc2\x85Stores", "85", QStringLiteral("Zenith\u2426Stores")},
        {"Zenith\xc2\x9b[1mStores\xc2\x9f", "9B", QStringLiteral("Zenith\u2426[1mStores\u2426")},
        {"Zenith\x81Stores", "81", QStringLiteral("Zenith\u2426Stores")},
        {"Zenith\x8d\x80\x8fStores", "8D", QStringLiteral("Zenith\u2426\u20ac\u2426Stores")},
        {"Zenith\x90Stores\x9d", "90", QStringLiteral("Zenith\u2426Stores\u2426")},
        {"Zenith\x01Stores\x7f", "01", QStringLiteral("Zenith\u2401Stores\u2421")},
        {"Zenith \x80 Stores", nullptr, QStringLiteral("Zenith \u20ac Stores")},
    };
    auto w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toHex(' ').toStdString());
        const QByteArray good = orderLine(QStringLiteral("A1"), QStringLiteral("Crates")).toLatin1();
        QByteArray bad = good;
        // Six empty values and the tested bytes follow "A2,", so the bytes land in value 8, the
        // column the refusal names.
        bad.replace("A1,", "A2,,,,,,," + c.name + ",");
        bad.chop(7);   // seven of the empty values: still 32
        // Writing again replaces control.csv, so each case sees a file of just these two lines.
        write(QStringLiteral("control.csv"), good + "\r\n" + bad + "\r\n");
        w->chooseFile(QStringLiteral("control.csv"));
        const QStringList shown = child<QPlainTextEdit>(w.get(), "MemoFile")->toPlainText().split(u'\n');
        // The ruler plus the two numbered lines.
        ASSERT_EQ(shown.size(), 3);
        // The part after the tested bytes is expected exactly as written, read as Latin-1.
        EXPECT_EQ(shown[2], QStringLiteral("002 A2,,,,,,,") + c.shown + QString::fromLatin1(bad.mid(bad.indexOf(c.name) + c.name.size())));
        // The shown line must hold no control character by this function's measure.
        EXPECT_EQ(FirstControlCharacter(shown[2], u'\t'), -1) << qPrintable(shown[2]);
        const QString shots = qEnvironmentVariable("HV_SCREENSHOT_DIR");
        // A picture is saved only for the case with byte 8D, where pictures and a text character
        // appear together.
        if (!shots.isEmpty() && backend() == db::Backend::SQLite && c.name.contains('\x8d'))
            EXPECT_TRUE(w->grab().save(QDir(shots).filePath(QStringLiteral("import-orders-control-characters.png"))));
        msgs.clear();
        // The passing case is asked the question. Cancel answers it, so no bill is made.
        if (!c.refused)
            msgs.answer(MsgAnswer::Cancel);
        child<QPushButton>(w.get(), "BtnProcess")->click();
        EXPECT_EQ(msgs.texts(), QStringList{c.refused ? QStringLiteral("Line 2, column 8 holds the control character 0x%1.").arg(c.refused)
                                                      : QStringLiteral("File prescan successful. Press \"Yes\" to process, cancel to abort.")});
        // Whether refused or cancelled, no bill exists.
        EXPECT_EQ(bills(), 0);
    }
}

TEST_P(ImportOrdersWindowTest, DeleteAsksAndEmptiesTheChosenFile)
{
    auto w = open();
    QAction* del = w->deleteCommand();
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->toolTip(), QStringLiteral("Delete selected CSV file"));
    del->trigger();
    // With nothing chosen, delete only reports that and asks nothing.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("No file has been selected.")});

    w->chooseFile(QStringLiteral("short.csv"));
    const QString full = QDir(orders).filePath(QStringLiteral("short.csv"));
    msgs.clear();
    // No keeps the file.
    msgs.answer(MsgAnswer::No);
    del->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Delete file \"%1\"?").arg(full)});
    EXPECT_TRUE(QFile::exists(full));

    msgs.clear();
    msgs.answer(MsgAnswer::Yes);
    del->trigger();
    // Yes removes the file and empties the list entry, the chosen file, the contents and the
    // record count.
    EXPECT_FALSE(QFile::exists(full));
    EXPECT_EQ(items(child<QListWidget>(w.get(), "FileListBox1")), QStringList{QStringLiteral("orders.csv")});
    EXPECT_TRUE(w->chosenFile().isEmpty());
    EXPECT_TRUE(child<QPlainTextEdit>(w.get(), "MemoFile")->toPlainText().isEmpty());
    EXPECT_TRUE(child<QLabel>(w.get(), "LblRecords")->text().isEmpty());

    w->chooseFile(QStringLiteral("orders.csv"));
    // The file is removed outside the window. Delete then reports it as not found instead of
    // asking.
    QFile::remove(QDir(orders).filePath(QStringLiteral("orders.csv")));
    msgs.clear();
    del->trigger();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("File \"%1\" not found.").arg(QDir(orders).filePath(QStringLiteral("orders.csv")))});

    // Changing the folder empties the chosen file.
    w->chooseFile(QStringLiteral("notes.txt"));
    // The archive folder holds no csv, so the list is empty and the chosen file is cleared.
    w->setFolder(orders + QStringLiteral("/archive"));
    EXPECT_TRUE(w->chosenFile().isEmpty());
    EXPECT_TRUE(items(child<QListWidget>(w.get(), "FileListBox1")).isEmpty());
}

TEST_P(ImportOrdersWindowTest, BothWindowsRunFromTheirEntryPoints)
{
    // The record points at the test program's folder for RunModule.
    rec.ProgramFolder = hvtest::programDir();
    for (const auto& [entry, caption] : {std::pair{"ImportOrdersMenu", "Halvern Import Orders"},
                                         std::pair{"ExportFreightMenu", "Halvern Export Freight for Accrual"}}) {
        QString seen;
        // The driver receives each modal dialog the run opens and records its title.
        hvtest::ModalDriver driver([&](QDialog* d) { seen = d->windowTitle(); });
        // On failure, the messages shown during the run are printed beside the entry name.
        EXPECT_TRUE(modules::RunModule(modules::ModuleKind::ImportExport, QString::fromLatin1(entry), conn(), *second, rec))
            << entry << ": " << qPrintable(msgs.texts().join(u'\n'));
        EXPECT_TRUE(driver.ran()) << entry;
        EXPECT_EQ(seen, QString::fromLatin1(caption));
    }
}

// The fixture's tests run once for each database backend.
HV_BOTH_BACKENDS(ImportOrdersWindowTest);

} // namespace
