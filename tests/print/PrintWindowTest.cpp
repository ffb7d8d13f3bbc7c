// The print control window on both backends: the pages and recipients of a print run, the
// copies field on the bill, the rights, the order in which pages print (through a recording
// page sink), the e-mail command with a real SMTP server on loopback (commands disabled and
// closing refused while it sends), and "Create BOL Print Files" from the main window showing it
// and cleaning up after it. With HV_SCREENSHOT_DIR set the window is saved as print-window.png.
#include "PrintFixture.h"

#include "BolPrintCommand.h"
#include "HelpService.h"
#include "PreviewDialog.h"
#include "MailExportDialog.h"
#include "RightsMap.h"
#include "TFormLading.h"
#include "TFormPrint.h"
#include "CaptionWalk.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Runs `work` on the modal window of type T once it is open, then (unless `work` closed it)
// closes it. Gives up after a minute, closing whatever modal window is open.
template <typename T>
void onModal(std::function<void(T*)> work)
{
    // The timer and the clock are created on the heap because onModal returns at once, before the
    // window opens. The lambda cleans them up: it deletes the clock directly, and it removes the
    // timer through deleteLater because it is still running inside the timer's own timeout.
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, work] {
        // The timer polls every 10 ms. qobject_cast gives null while no modal window is open or
        // while the open one is of another type, so a nested call waiting for a different dialog
        // type keeps waiting.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        // Polling continues until 60000 ms have passed.
        if (!w && elapsed->elapsed() < 60000)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (!w) {
            ADD_FAILURE() << "the window did not open";
            // Closing the stray modal window lets the test's blocked call return instead of
            // hanging the run.
            if (QWidget* m = QApplication::activeModalWidget())
                m->close();
            return;
        }
        // When work leaves the window open, it is closed here so the test's blocking call can end.
        work(w);
        if (w->isVisible())
            w->close();
    });
    // The timer is started before the test makes the call that blocks in a modal event loop. Its
    // timeouts are then delivered from inside that loop.
    timer->start(10);
}

// The fixture builds the main window with both session connections open on the test database, all
// rights and the report folder. It also hands out a bill access whose copies are read from and
// written to the fixture's own counter.
class PrintWindow : public hvtest::PrintDbTest {
protected:
    void SetUp() override
    {
        // The per-user work folder (the PDF files) inside the test's own folder.
        oldCache = qgetenv("XDG_CACHE_HOME");
        // The old value is saved first so that TearDown can restore it. If it was never set,
        // qgetenv returns a null array, and TearDown unsets the variable instead.
        qputenv("XDG_CACHE_HOME", cacheDir.path().toUtf8());
        hvtest::PrintDbTest::SetUp();
        // An ASSERT failing inside the base SetUp only returns from that function. This check
        // stops the setup from going on against a half-built database.
        if (HasFatalFailure())
            return;
        // The default body written here is what ShowsThePagesAndTheRecipientsOfTheRun expects to
        // see in the body field.
        ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefPrintEMailBody = ?"),
                                {QStringLiteral("Attached is the bill of lading for your shipment.\nDock 4, Halvern Test Warehouse")}));
        main = std::make_unique<TFormLading>(nullptr, false);
        MainSession& s = main->session();
        // Both session connections use the test database's own parameters, so the window reads the
        // bill that the fixture stored.
        ASSERT_TRUE(s.main.open(database().params())) << qPrintable(s.main.lastError());
        ASSERT_TRUE(s.second.open(database().params())) << qPrintable(s.second.lastError());
        s.rec.ReportFolder = reportFolder();
        s.rec.Rights = UserRights::all();
    }
    void TearDown() override
    {
        // The main window and its session are destroyed before the base fixture's TearDown runs.
        main.reset();
        hvtest::PrintDbTest::TearDown();
        // A null oldCache means the variable was unset before SetUp, so it is removed rather than
        // set to empty.
        if (oldCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCache);
    }

    // orNo defaults to OR01, the origin whose e-mail the fixture sets. An empty string gives a
    // bill without an origin, which the window shows as "No Origin Assigned".
    PrintBillAccess bill(const QString& orNo = QStringLiteral("OR01"))
    {
        PrintBillAccess a;
        a.laNo = hvtest::billNumber(17);
        a.coNo = QStringLiteral("NW001");
        a.caNo = QStringLiteral("GPMF01");
        a.orNo = orNo;
        // The window reads and writes copies only through these callbacks. Each write increases
        // changes, so tests can check that a click at a limit writes nothing.
        a.copies = [this] { return copies; };
        a.setCopies = [this](int n) {
            copies = n;
            ++changes;
        };
        return a;
    }

    // The window with the run's pages, activated for the bill and shown (not modal).
    TFormPrint& open(const PrintBillAccess& b)
    {
        // The tests expect PrintWindowOf to return the same window on every call. setPages loads
        // the run's pages before arm binds the window to the bill.
        TFormPrint& w = PrintWindowOf(*main);
        w.setPages(hvtest::billNumber(17), pagesOfRun);
        w.arm(b);
        w.show();
        // processEvents runs the work queued by show before the tests inspect the children.
        QCoreApplication::processEvents();
        return w;
    }

    template <typename T>
    T* child(TFormPrint& w, const char* name)
    {
        // A missing child is reported as a non-fatal failure naming it, and the pointer is
        // returned as it is.
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QStringList workFolderPdfs() const
    {
        // Only files matching BolPdfFileName's "~BOL-" pattern are counted, so other files in the
        // work folder are ignored.
        return QDir(hv::WorkFolder()).entryList({QStringLiteral("~BOL-*.pdf")}, QDir::Files);
    }

    int workTables()
    {
        int n = 0;
        // Tables whose names start with WORK, in any letter case, are counted. The bool adds 0 or
        // 1.
        for (const QString& t : conn().userTables())
            n += t.startsWith(QLatin1String("WORK"), Qt::CaseInsensitive);
        return n;
    }

    QTemporaryDir cacheDir;
    QByteArray oldCache;
    std::unique_ptr<TFormLading> main;
    std::vector<BolPrintPage> pagesOfRun;
    // The starting value 2 is what the copies field is expected to show when the window first
    // opens.
    int copies = 2;
    int changes = 0;
};

TEST_P(PrintWindow, ShowsThePagesAndTheRecipientsOfTheRun)
{
    // makePages builds the three page tables of the fixture's print run.
    pagesOfRun = makePages();
    ASSERT_EQ(pagesOfRun.size(), 3u);
    // Clearing the carrier's address must disable its checkbox and show the placeholder text in
    // its label.
    setEmail(QStringLiteral("Carriers"), QStringLiteral("CaEMail"), QStringLiteral("CaNo"), QStringLiteral("GPMF01"), {});
    TFormPrint& w = open(bill(QString()));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Halvern Print Control"));
    EXPECT_EQ(hvtest::captionFaults(&w), QStringList());   // every caption tied to its field

    auto* list = child<QListWidget>(w, "LBPrintFiles");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("BOL Main Page (1)"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("BOL Supplementary Page (3)"));
    // The first page is selected when the window opens.
    EXPECT_EQ(list->currentRow(), 0);
    auto* names = child<QListWidget>(w, "LBPrintFileNames");
    // The hidden list holds each page's table name, in the same order as the captions.
    EXPECT_FALSE(names->isVisible());
    ASSERT_EQ(names->count(), 3);
    EXPECT_EQ(names->item(1)->text(), pagesOfRun[1].table);
    // No PDF files exist before anything is sent.
    EXPECT_EQ(child<QListWidget>(w, "LBPDFFileNames")->count(), 0);
    EXPECT_EQ(child<QLineEdit>(w, "EFLaCopies")->text(), QStringLiteral("2"));

    EXPECT_EQ(child<QLabel>(w, "LblCoName")->text(), hvtest::kConsignee);
    EXPECT_EQ(child<QLabel>(w, "LblCoEmail")->text(), hvtest::kCoEmail);
    EXPECT_TRUE(child<QCheckBox>(w, "CkConsignee")->isEnabled());
    EXPECT_EQ(child<QLabel>(w, "LblCaName")->text(), hvtest::kCarrier);
    EXPECT_EQ(child<QLabel>(w, "LblCaEmail")->text(), QStringLiteral("(No e-mail address specified.)"));
    EXPECT_FALSE(child<QCheckBox>(w, "CkCarrier")->isEnabled());
    EXPECT_EQ(child<QLabel>(w, "LblOrName")->text(), QStringLiteral("No Origin Assigned"));
    EXPECT_FALSE(child<QCheckBox>(w, "CkOrigin")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(w, "EFEmailSubject")->text(), QStringLiteral("Bill of Lading"));
    EXPECT_EQ(child<QLineEdit>(w, "EFEmailSubject")->maxLength(), 60);
    EXPECT_EQ(child<QPlainTextEdit>(w, "MmoPrintEMailBody")->toPlainText(),
              QStringLiteral("Attached is the bill of lading for your shipment.\nDock 4, Halvern Test Warehouse"));
    EXPECT_EQ(child<QPushButton>(w, "BtnSendEMail")->toolTip(), QStringLiteral("Press this to send the BOL as an email attachment"));
    EXPECT_EQ(child<QPushButton>(w, "BtnPrintAll")->toolTip(), QStringLiteral("Print all pages"));
    EXPECT_EQ(child<QToolButton>(w, "BtnClose")->toolTip(), QStringLiteral("Close and return"));
    {
        // The recorder collects the help topics requested while it is in scope. Both the Help
        // button and the F1 action ask for topic 100.
        help::TopicRecorder topics;
        child<QToolButton>(w, "BtnHelp")->click();
        w.findChild<QAction*>(QStringLiteral("Help1"))->trigger();
        EXPECT_EQ(topics.topics(), (QList<int>{100, 100}));
        EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("Help1"))->shortcut(), QKeySequence(Qt::Key_F1));
    }

    if (const QString dir = qEnvironmentVariable("HV_SCREENSHOT_DIR"); !dir.isEmpty()) {
        child<QCheckBox>(w, "CkConsignee")->setChecked(true);
        w.setWindowState(Qt::WindowNoState);
        w.resize(1100, 640);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(QStringLiteral("print-window.png"))));
    }

    // What the user typed and ticked carries over to the next print; the recipients are read
    // again once per print run, not when the window is merely shown again.
    child<QLineEdit>(w, "EFEmailSubject")->setText(QStringLiteral("BOL for PO-4410"));
    child<QPlainTextEdit>(w, "MmoPrintEMailBody")->setPlainText(QStringLiteral("Typed once."));
    child<QCheckBox>(w, "CkConsignee")->setChecked(true);
    w.hide();
    ASSERT_TRUE(conn().exec(QStringLiteral("UPDATE Defaults SET DefPrintEMailBody = ?"), {QStringLiteral("Changed body")}));
    setEmail(QStringLiteral("Cons"), QStringLiteral("CoEMail"), QStringLiteral("CoNo"), QStringLiteral("NW001"),
             QStringLiteral("new@northwind-retail.example"));
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(child<QLabel>(w, "LblCoEmail")->text(), hvtest::kCoEmail);
    w.hide();
    TFormPrint& again = open(bill());
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(child<QLabel>(w, "LblCoEmail")->text(), QStringLiteral("new@northwind-retail.example"));
    EXPECT_EQ(child<QLabel>(w, "LblOrEmail")->text(), hvtest::kOrEmail);
    EXPECT_TRUE(child<QCheckBox>(w, "CkOrigin")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(w, "EFEmailSubject")->text(), QStringLiteral("BOL for PO-4410"));
    EXPECT_EQ(child<QPlainTextEdit>(w, "MmoPrintEMailBody")->toPlainText(), QStringLiteral("Typed once."));
    EXPECT_TRUE(child<QCheckBox>(w, "CkConsignee")->isChecked());
    // The whole test runs without any message being shown.
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(PrintWindow, ViewRightDisablesTheCopiesAndTheBoxes)
{
    pagesOfRun = makePages();
    // Each control named by PrintWindowControlsDisabledByViewRight is disabled only under 'V'.
    // Viewing, printing, the subject and sending stay enabled under both rights.
    for (const char bills : {'V', 'E'}) {
        SCOPED_TRACE(bills);
        main->session().rec.Rights.Bill = bills;
        TFormPrint& w = open(bill());
        for (const QString& name : PrintWindowControlsDisabledByViewRight()) {
            QWidget* c = w.findChild<QWidget*>(name);
            ASSERT_NE(c, nullptr) << qPrintable(name);
            EXPECT_EQ(c->isEnabled(), bills != 'V') << qPrintable(name);
        }
        for (const char* name : {"BtnView", "BtnPrint", "BtnPrintAll", "BtnSendEMail", "EFEmailSubject"})
            EXPECT_TRUE(child<QWidget>(w, name)->isEnabled()) << name;
        // The window is hidden so that the next open() shows it again with the new rights.
        w.hide();
    }
}

TEST_P(PrintWindow, CopiesEditTheBillBetween1And9999)
{
    pagesOfRun = makePages();
    copies = 2;
    TFormPrint& w = open(bill());
    auto* field = child<QLineEdit>(w, "EFLaCopies");
    auto* up = child<QToolButton>(w, "SpnLaCopiesUp");
    auto* down = child<QToolButton>(w, "SpnLaCopiesDown");
    // From 2, down gives 1. The second click at 1 makes no setCopies call, so changes stays at 1.
    down->click();
    EXPECT_EQ(copies, 1);
    down->click();   // stops at 1, the bill is not changed again
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(field->text(), QStringLiteral("1"));

    // Typed: taken when the field is left.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("9998"));
    // Return commits the typed value and calls setCopies once.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(copies, 9998);
    up->click();
    up->click();
    EXPECT_EQ(copies, 9999);
    EXPECT_EQ(field->text(), QStringLiteral("9999"));
    // changes rises from 1 to 3: once for the typed 9998 and once for the first up click. The
    // second up click, already at 9999, writes nothing.
    EXPECT_EQ(changes, 3);

    // 0 and empty are refused and the bill keeps its value.
    for (const QString& typed : {QStringLiteral("0"), QString()}) {
        msgs.clear();
        field->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        // Both 0 and empty text show kCopiesRefused. The field goes back to 9999 and setCopies is
        // not called.
        EXPECT_EQ(msgs.texts(), QStringList{QLatin1String(kCopiesRefused)});
        EXPECT_EQ(copies, 9999);
        EXPECT_EQ(field->text(), QStringLiteral("9999"));
    }
    EXPECT_EQ(changes, 3);
    // Letters cannot be typed, nor a fifth digit.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("12a345"));
    // Of "12a345", the letter is rejected and so is the fifth digit, which leaves "1234".
    EXPECT_EQ(field->text(), QStringLiteral("1234"));
}

TEST_P(PrintWindow, PrintAllIsCollatedPrintRepeatsTheSelectedPage)
{
    pagesOfRun = makePages();
    copies = 2;
    TFormPrint& w = open(bill());
    QList<QPair<int, QString>> printed;
    QString failOn;
    // The sink takes the place of real printing. Each call records the page number and the action,
    // and a non-empty return is treated as an error.
    w.setPageSink([&](const BolPrintPage& page, const QString& action) {
        printed.append({page.page, action});
        return page.caption == failOn ? QStringLiteral("The printer is out of paper.") : QString();
    });
    const auto pagesOf = [&](const QString& action) {
        QList<int> list;
        for (const auto& [page, a] : printed)
            if (a == action)
                list << page;
        return list;
    };
    auto* list = child<QListWidget>(w, "LBPrintFiles");

    list->setCurrentRow(2);
    child<QPushButton>(w, "BtnPrintAll")->click();
    // Row 2 was selected, yet print-all starts at page 1 and prints the whole set twice, because
    // copies is 2.
    EXPECT_EQ(pagesOf(QStringLiteral("PRINT")), (QList<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(printed.size(), 6);
    EXPECT_EQ(list->currentRow(), 0);   // the first page is selected afterwards

    printed.clear();
    list->setCurrentRow(1);
    child<QPushButton>(w, "BtnPrint")->click();
    // Print sends only the selected row, here page 2, copies times.
    EXPECT_EQ(pagesOf(QStringLiteral("PRINT")), (QList<int>{2, 2}));
    EXPECT_EQ(printed.size(), 2);

    printed.clear();
    child<QPushButton>(w, "BtnView")->click();
    // View sends the selected page once, with the VIEW action, whatever the copies.
    EXPECT_EQ(printed, (QList<QPair<int, QString>>{{2, QStringLiteral("VIEW")}}));
    printed.clear();
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click selects row 0, and the double-click then views page 1 once.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(printed, (QList<QPair<int, QString>>{{1, QStringLiteral("VIEW")}}));

    // A page that cannot be printed is told once and stops the rest.
    printed.clear();
    failOn = BolPageCaption(2);
    child<QPushButton>(w, "BtnPrintAll")->click();
    // The sink fails on page 2's caption. Pages 1 and 2 reach the sink, nothing after them does,
    // and the error is shown once.
    EXPECT_EQ(pagesOf(QStringLiteral("PRINT")), (QList<int>{1, 2}));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("The printer is out of paper.")});

    // Nothing without a selected page.
    printed.clear();
    list->clearSelection();
    // Both the selection and the current row are cleared, so that no page counts as selected.
    list->setCurrentRow(-1);
    child<QPushButton>(w, "BtnPrint")->click();
    child<QPushButton>(w, "BtnPrintAll")->click();
    child<QPushButton>(w, "BtnView")->click();
    EXPECT_TRUE(printed.isEmpty());
}

TEST_P(PrintWindow, ViewShowsThePageWhosePreviewMailsItWithTheRunnersSettings)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    // The sender settings point at the loopback server started just before.
    mailSettings(server.port());
    pagesOfRun = makePages();
    TFormPrint& w = open(bill());
    int previewPages = -1;
    // This is a nested wait. The outer handler runs inside the preview that View opens. Its e-mail
    // click opens the mail dialog, which the inner handler fills in and sends. The inner timer is
    // started before the click, because the click blocks in the mail dialog's loop.
    onModal<report::PreviewDialog>([&](report::PreviewDialog* dlg) {
        previewPages = dlg->pageCount();
        auto* email = dlg->findChild<QToolButton*>(QStringLiteral("BtnEmail"));
        ASSERT_TRUE(email && !email->isHidden());
        onModal<report::MailExportDialog>([](report::MailExportDialog* mail) {
            mail->findChild<QLineEdit*>(QStringLiteral("EFMailTo"))->setText(QStringLiteral("planner@consignee.example"));
            mail->findChild<QPushButton*>(QStringLiteral("BtnMailSend"))->click();
        });
        email->click();
    });
    child<QListWidget>(w, "LBPrintFiles")->setCurrentRow(1);
    child<QPushButton>(w, "BtnView")->click();
    // The preview of the single selected page holds one page.
    EXPECT_EQ(previewPages, 1);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("E-Mail sent")});
    ASSERT_EQ(server.messageCount(), 1);
    const QJsonObject m = server.message(1);
    // The "BOL" subject and the BOL.pdf attachment come from the preview's own mail path, not from
    // the print window's subject field.
    EXPECT_EQ(hvtest::SmtpTestServer::header(m, "Subject"), QStringLiteral("BOL"));
    EXPECT_EQ(hvtest::SmtpTestServer::mailbox(m, "From"),
              (QStringList{QStringLiteral("Halvern Shipping"), QStringLiteral("shipping@halvern-warehouse.example")}));
    const QJsonArray parts = hvtest::SmtpTestServer::parts(m);
    ASSERT_EQ(parts.size(), 2);
    QString body = parts[0].toObject()[QStringLiteral("text")].toString();
    // Line breaks are turned into LF before the body is compared with reportMailLines, joined by
    // LF with a trailing newline.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(body, report::reportMailLines(QStringLiteral("BOL")).join(u'\n') + u'\n');
    EXPECT_EQ(parts[1].toObject()[QStringLiteral("filename")].toString(), QStringLiteral("BOL.pdf"));
    EXPECT_TRUE(server.partData(parts[1].toObject()).startsWith("%PDF"));
}

// The preview's PDF export proposes the page's report and the bill in the Documents folder, so
// one bill's or page's file does not replace another's.
TEST_P(PrintWindow, ThePreviewsExportProposesTheReportAndTheBill)
{
    pagesOfRun = makePages();
    ASSERT_EQ(pagesOfRun.size(), 3u);
    TFormPrint& w = open(bill());
    const QString laNo = hvtest::billNumber(17);
    // Row 0 proposes BOLBoth and rows 1 and 2 propose BOLSupp, each followed by the bill number.
    const struct Case {
        int row;
        QString proposed;
    } cases[] = {{0, QStringLiteral("BOLBoth-") + laNo + QStringLiteral(".pdf")},
                 {1, QStringLiteral("BOLSupp-") + laNo + QStringLiteral(".pdf")},
                 {2, QStringLiteral("BOLSupp-") + laNo + QStringLiteral(".pdf")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        msgs.fileRequests.clear();
        onModal<report::PreviewDialog>([](report::PreviewDialog* dlg) {
            dlg->findChild<QToolButton*>(QStringLiteral("BtnExportPdf"))->click();   // the dialog is cancelled
        });
        child<QListWidget>(w, "LBPrintFiles")->setCurrentRow(c.row);
        child<QPushButton>(w, "BtnView")->click();
        // Each view with an export click must record exactly one save request in the scripted
        // messages.
        ASSERT_EQ(msgs.fileRequests.size(), 1u);
        EXPECT_EQ(msgs.fileRequests[0].mode, FileDialogRequest::Mode::Save);
        EXPECT_EQ(msgs.fileRequests[0].fileName, c.proposed);
        EXPECT_EQ(msgs.fileRequests[0].folder, DocumentsFolder());
    }
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(PrintWindow, SendingDisablesTheCommandsAndClosingIsRefused)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    pagesOfRun = makePages();
    TFormPrint& w = open(bill());
    // The carrier and the origin both have addresses from the fixture, so two messages are
    // expected.
    child<QCheckBox>(w, "CkCarrier")->setChecked(true);
    child<QCheckBox>(w, "CkOrigin")->setChecked(true);

    // Looked at from inside the transfer (the window keeps handling events while it sends).
    int looks = 0;
    QStringList enabledWhileSending;
    bool closedWhileSending = false;
    QString statusWhileSending;
    // keepPainting is called repeatedly during the transfer. Only the first call inspects the
    // window, and later calls only process events.
    w.mailHooks().keepPainting = [&] {
        QCoreApplication::processEvents();
        if (looks++ > 0)
            return;
        for (const char* name : {"BtnView", "BtnPrint", "BtnPrintAll", "BtnSendEMail", "BtnClose", "LBPrintFiles",
                                 "EFLaCopies", "SpnLaCopies", "CkConsignee", "EFEmailSubject", "MmoPrintEMailBody"})
            if (w.findChild<QWidget*>(QLatin1String(name))->isEnabled())
                enabledWhileSending << QLatin1String(name);
        if (w.findChild<QAction*>(QStringLiteral("Exit1"))->isEnabled())
            enabledWhileSending << QStringLiteral("Exit1");
        // Both close and reject are tried, and the window must still be visible after them.
        w.close();
        w.reject();
        closedWhileSending = !w.isVisible();
        statusWhileSending = w.findChild<QLabel*>(QStringLiteral("LblEMailStatus"))->text();
        // A second send from inside the first does nothing.
        w.BtnSendEMailClick();
    };
    child<QPushButton>(w, "BtnSendEMail")->click();

    EXPECT_GT(looks, 0);
    EXPECT_TRUE(enabledWhileSending.isEmpty()) << qPrintable(enabledWhileSending.join(u' '));
    EXPECT_FALSE(closedWhileSending);
    EXPECT_TRUE(statusWhileSending.startsWith(QStringLiteral("Sending e-mail to "))) << qPrintable(statusWhileSending);
    // There is one message per ticked recipient. The nested send adds none.
    EXPECT_EQ(server.messageCount(), 2);
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("E-Mail sent"), QStringLiteral("E-Mail sent")}));
    EXPECT_EQ(child<QLabel>(w, "LblEMailStatus")->text(), QStringLiteral("E-mail(s) sent."));
    EXPECT_TRUE(child<QPushButton>(w, "BtnSendEMail")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(w, "BtnClose")->isEnabled());

    // The PDF files lie in the per-user work folder until the run ends.
    auto* pdfList = child<QListWidget>(w, "LBPDFFileNames");
    // Each page gets one PDF in the work folder, and the files remain there after the send.
    ASSERT_EQ(pdfList->count(), 3);
    EXPECT_EQ(QFileInfo(pdfList->item(0)->text()).absolutePath(), QDir(hv::WorkFolder()).absolutePath());
    EXPECT_EQ(workFolderPdfs().size(), 3);
    w.hide();
    // endRun deletes the PDF files and empties both the PDF list and the page list.
    w.endRun();
    EXPECT_TRUE(workFolderPdfs().isEmpty());
    EXPECT_EQ(pdfList->count(), 0);
    EXPECT_EQ(child<QListWidget>(w, "LBPrintFiles")->count(), 0);
}

TEST_P(PrintWindow, CreateBolPrintFilesShowsTheWindowAndCleansUpWhenItCloses)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    main->session().billOpen = true;
    // Like the setter in bill(), this setter writes copies and increases changes, here in one
    // comma expression.
    BillCopiesAccess copiesAccess{[this] { return copies; }, [this](int n) { copies = n, ++changes; }};
    copies = 3;

    TFormPrint* first = nullptr;
    int listed = -1, tablesWhileShown = -1;
    QString copiesShown;
    // CreateBOLPrintFiles shows the window modally, so the checks run from onModal inside its
    // loop. One up click moves copies from 3 to 4.
    onModal<TFormPrint>([&](TFormPrint* w) {
        first = w;
        listed = w->findChild<QListWidget*>(QStringLiteral("LBPrintFiles"))->count();
        tablesWhileShown = workTables();
        copiesShown = w->findChild<QLineEdit*>(QStringLiteral("EFLaCopies"))->text();
        w->findChild<QToolButton*>(QStringLiteral("SpnLaCopiesUp"))->click();
        w->findChild<QCheckBox*>(QStringLiteral("CkConsignee"))->setChecked(true);
        w->findChild<QLineEdit*>(QStringLiteral("EFEmailSubject"))->setText(QStringLiteral("Your BOL"));
        w->findChild<QPushButton*>(QStringLiteral("BtnSendEMail"))->click();
        // Sending writes one PDF per page into the work folder while the window is still open.
        EXPECT_EQ(workFolderPdfs().size(), 3);
        w->findChild<QToolButton*>(QStringLiteral("BtnClose"))->click();
    });
    // The result, Shown, is only returned after the handler has closed the window.
    EXPECT_EQ(CreateBOLPrintFiles(*main, hvtest::billNumber(17), [] { return true; }, copiesAccess), BolPrintResult::Shown);
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(tablesWhileShown, 3);
    EXPECT_EQ(copiesShown, QStringLiteral("3"));
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(server.messageCount(), 1);
    EXPECT_EQ(hvtest::SmtpTestServer::header(server.message(1), "Subject"), QStringLiteral("Your BOL"));
    // Closed: the tables are dropped and the PDF files deleted.
    EXPECT_EQ(workTables(), 0);
    EXPECT_TRUE(workFolderPdfs().isEmpty());

    // The next print reuses the window with what the user typed.
    QString subject;
    TFormPrint* second = nullptr;
    onModal<TFormPrint>([&](TFormPrint* w) {
        second = w;
        subject = w->findChild<QLineEdit*>(QStringLiteral("EFEmailSubject"))->text();
        EXPECT_EQ(w->findChild<QListWidget*>(QStringLiteral("LBPDFFileNames"))->count(), 0);
    });
    EXPECT_EQ(CreateBOLPrintFiles(*main, hvtest::billNumber(17), [] { return true; }, copiesAccess), BolPrintResult::Shown);
    // The second call gets the same window object, with the typed subject kept and the PDF list
    // empty.
    EXPECT_EQ(second, first);
    EXPECT_EQ(subject, QStringLiteral("Your BOL"));
    EXPECT_EQ(workTables(), 0);
    // Across both runs, only the first run's send showed a message.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("E-Mail sent")});
}

// Every PrintWindow TEST_P runs on both backends.
HV_BOTH_BACKENDS(PrintWindow);

} // namespace
