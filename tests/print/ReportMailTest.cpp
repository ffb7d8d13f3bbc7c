// The preview's e-mail command of the report runner against a real SMTP server on loopback: the
// report as one PDF attachment with the runner's subject, message lines and sender settings,
// log-on only when EMAIL_AUTH asked for it, the dialog's outcomes, and no file left behind.
#include "SmtpTestServer.h"
#include "TestSupport.h"
#include "../report/PdfTools.h"

#include "Messages.h"
#include "PathRows.h"
#include "Report.h"
#include "MailExportDialog.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hv;
using namespace hv::report;

namespace {

// The detail band prints the Carrier field of dataset frxDBWork. That name must match the DataSet
// built in SetUp, otherwise the PDF would not carry the carrier names the first test looks for.
const QByteArray kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Shipments by Carrier" units="in">
  <page size="letter" margin="0.5"/>
  <data dataset="frxDBWork">
    <detail height="0.2">
      <text x="0" y="0" w="3" h="0.2">[frxDBWork.Carrier]</text>
    </detail>
  </data>
</report>
)";

class ReportMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives a null array when the variable is unset. TearDown uses that to unset it
        // again rather than set it to an empty value.
        oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cacheDir.path().toUtf8());
        Report r;
        // loadXml and prepare return an empty QString on success and the error text otherwise, so
        // a failed ASSERT prints the message. A fatal failure in SetUp also skips the test body.
        ASSERT_EQ(r.loadXml(kTemplate), QString());
        DataSet rows(QStringLiteral("frxDBWork"), {QStringLiteral("Carrier")});
        rows.addRow(QVariantList{QStringLiteral("Great Plains Motor Freight")});
        rows.addRow(QVariantList{QStringLiteral("Northern Lines")});
        r.setDataSet(rows);
        r.setTitle(QStringLiteral("Shipments by Carrier"));
        ASSERT_EQ(r.prepare(doc), QString());
    }
    void TearDown() override
    {
        if (oldCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", oldCache);
    }

    // The message lines come from reportMailLines for the same subject, so tests can check the
    // sent body and the dialog's text against the same call.
    MailExport exportFor(int port)
    {
        MailExport m;
        m.subject = QStringLiteral("Shipments by Carrier");
        m.lines = reportMailLines(m.subject);
        m.fromAddress = QStringLiteral("reports@halvern-warehouse.example");
        m.fromName = QStringLiteral("Halvern Reports");
        m.organisation = QStringLiteral("Halvern Test Warehouse");
        m.server = QStringLiteral("127.0.0.1");
        m.port = port;
        return m;
    }

    // Files left in the per-user work folder.
    QStringList leftovers() const
    {
        // Hidden is included so dot files also count as leftovers; . and .. are excluded because
        // they are always listed.
        return QDir(WorkFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir cacheDir;
    QByteArray oldCache;
    Document doc;
    hvtest::ScriptedMessages msgs;
};

TEST_F(ReportMail, SendsTheReportAsOnePdfWithTheRunnersText)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    const MailExport m = exportFor(server.port());
    const auto r = sendReportMail(m, doc, QStringLiteral("planner@consignee.example"), m.subject, m.lines);
    ASSERT_TRUE(r.ok()) << qPrintable(r.errorText);
    ASSERT_EQ(server.messageCount(), 1);
    const QJsonObject msg = server.message(1);
    EXPECT_EQ(hvtest::SmtpTestServer::header(msg, "Subject"), QStringLiteral("Shipments by Carrier"));
    EXPECT_EQ(hvtest::SmtpTestServer::mailbox(msg, "From"),
              (QStringList{QStringLiteral("Halvern Reports"), QStringLiteral("reports@halvern-warehouse.example")}));
    EXPECT_EQ(hvtest::SmtpTestServer::header(msg, "Organization"), QStringLiteral("Halvern Test Warehouse"));
    EXPECT_EQ(msg[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{QStringLiteral("planner@consignee.example")});
    const QJsonArray parts = hvtest::SmtpTestServer::parts(msg);
    ASSERT_EQ(parts.size(), 2);
    QString body = parts[0].toObject()[QStringLiteral("text")].toString();
    // SMTP carries lines ending in CR LF, so they are turned into LF before comparing. The
    // expected body is the lines joined by LF plus one trailing LF.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(body, m.lines.join(u'\n') + u'\n');
    const QJsonObject pdf = parts[1].toObject();
    EXPECT_EQ(pdf[QStringLiteral("filename")].toString(), QStringLiteral("Shipments by Carrier.pdf"));
    // partData reads the part as the server decoded and saved it, so bytes are the raw PDF and not
    // its transfer encoding.
    const QByteArray bytes = server.partData(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // pdfText reads from a path, so the attachment is first written to a temporary file.
    QTemporaryDir check;
    QFile f(check.filePath(QStringLiteral("got.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_TRUE(hvtest::pdfText(f.fileName()).contains(QStringLiteral("Northern Lines")));
    // This server was started without a user, so no AUTH command may appear.
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u' '));
}

TEST_F(ReportMail, LogsOnOnlyWhenAuthenticationWasAskedFor)
{
    // Both runs use a server that offers AUTH and a MailExport with the same credentials. Only the
    // authenticate flag changes, so one AUTH against none shows the flag alone decides log-on.
    for (const bool auth : {true, false}) {
        SCOPED_TRACE(auth);
        hvtest::SmtpTestServer server({.user = QStringLiteral("reports"), .password = QStringLiteral("p4ss")});
        ASSERT_TRUE(server.ok()) << qPrintable(server.error());
        MailExport m = exportFor(server.port());
        m.userName = QStringLiteral("reports");
        m.password = QStringLiteral("p4ss");
        m.authenticate = auth;
        const auto r = sendReportMail(m, doc, QStringLiteral("planner@consignee.example"), m.subject, m.lines);
        ASSERT_TRUE(r.ok()) << qPrintable(r.errorText);
        EXPECT_EQ(server.eventsStarting(QStringLiteral("AUTH")).size(), auth ? 1 : 0);
    }
}

TEST_F(ReportMail, TheDialogSendsOrTellsWhyNot)
{
    // Only this one recipient is refused; any other address is accepted.
    hvtest::SmtpTestServer server({.refuseRecipients = {QStringLiteral("nobody@consignee.example")}});
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    MailExportDialog dlg(exportFor(server.port()), doc);
    auto* to = dlg.findChild<QLineEdit*>(QStringLiteral("EFMailTo"));
    auto* send = dlg.findChild<QPushButton*>(QStringLiteral("BtnMailSend"));
    // Widgets are looked up by objectName, and the ASSERT stops before a missing one would be
    // dereferenced.
    ASSERT_TRUE(to && send);
    EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("EFMailSubject"))->text(), QStringLiteral("Shipments by Carrier"));
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>(QStringLiteral("MmoMailText"))->toPlainText(),
              reportMailLines(QStringLiteral("Shipments by Carrier")).join(u'\n'));
    dlg.show();

    // A line break in the address: refused by the mail layer, nothing sent, the dialog stays.
    to->setText(QStringLiteral("planner@consignee.example\r\nBcc: x@y.example"));
    send->click();
    EXPECT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(dlg.isVisible());

    // msgs is cleared before each step so the counts cover only the last click.
    msgs.clear();
    to->setText(QStringLiteral("nobody@consignee.example"));
    send->click();
    // Two messages in order: first the server's refusal reply, which carries the SMTP code 550,
    // then MESSAGE NOT SENT.
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_TRUE(msgs.shown[0].text.contains(QStringLiteral("550")));
    EXPECT_EQ(msgs.shown[1].text, QStringLiteral("MESSAGE NOT SENT"));
    EXPECT_TRUE(dlg.isVisible());

    msgs.clear();
    to->setText(QStringLiteral("planner@consignee.example"));
    // The edited subject is what gets sent, not the subject the dialog was built with.
    dlg.findChild<QLineEdit*>(QStringLiteral("EFMailSubject"))->setText(QStringLiteral("Weekly shipments"));
    send->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("E-Mail sent")});
    EXPECT_FALSE(dlg.isVisible());
    // A successful send closes the dialog as Accepted; after a failure it stays open for another
    // try.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(server.messageCount(), 1);
    EXPECT_EQ(hvtest::SmtpTestServer::header(server.message(1), "Subject"), QStringLiteral("Weekly shipments"));
    EXPECT_TRUE(leftovers().isEmpty());

    // A second dialog aimed at a port where nothing listens, so connecting fails and only NO
    // CONNECTION is shown. No file may be left behind in this case either.
    MailExportDialog closed(exportFor(hvtest::closedPort()), doc);
    closed.show();
    closed.findChild<QLineEdit*>(QStringLiteral("EFMailTo"))->setText(QStringLiteral("planner@consignee.example"));
    msgs.clear();
    closed.findChild<QPushButton*>(QStringLiteral("BtnMailSend"))->click();
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("NO CONNECTION")});
    EXPECT_TRUE(closed.isVisible());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ReportMail, AttachmentNamesAreFileNames)
{
    EXPECT_EQ(reportAttachmentName(QStringLiteral("BOL")), QStringLiteral("BOL.pdf"));
    // Slash, colon and double quote each become an underscore while spaces stay. An empty title
    // falls back to report, and ".." becomes report...pdf, so the name is never a bare dot entry.
    EXPECT_EQ(reportAttachmentName(QStringLiteral("Sales 1/2: \"East\"")), QStringLiteral("Sales 1_2_ _East_.pdf"));
    EXPECT_EQ(reportAttachmentName(QString()), QStringLiteral("report.pdf"));
    EXPECT_EQ(reportAttachmentName(QStringLiteral("..")), QStringLiteral("report...pdf"));
}

} // namespace
