// The e-mail of the BOL pages on both backends against a real SMTP server on loopback: the
// sender settings and their checks, the recipients of the bill, one message per ticked recipient
// with every page attached as the PDF file on disk, log-on only when asked for, the failures, and
// the PDF files of a run reused by its later e-mails.
#include "PrintFixture.h"
#include "../report/PdfTools.h"

#include "BolMail.h"
#include "Messages.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

using namespace hv;
using namespace hv::mainprog;

namespace {

// Reads the whole file, or returns an empty array if it cannot be opened, so an absent file never
// matches a non-empty attachment.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts with the three pages of bill 17 loaded into the control and all three
// recipients read from the database. send() builds a fresh request and environment on every call,
// so a test can change exporter or hooks between sends and the next send uses the new ones.
class BolMailDb : public hvtest::PrintDbTest {
protected:
    void SetUp() override
    {
        hvtest::PrintDbTest::SetUp();
        // A fatal failure in the base set-up leaves nothing to build on, so the page and recipient
        // set-up is skipped.
        if (HasFatalFailure())
            return;
        pages = makePages();
        // Later checks index the files as 0..2 and expect four MIME parts per message, so exactly
        // three pages are required here.
        ASSERT_EQ(pages.size(), 3u);
        // Loading the pages starts a print run. Calling this again later starts a new run, which
        // the last test expects to delete the earlier run's PDF files.
        control.setPages(hvtest::billNumber(17), pages);
        readRecipients();
    }

    // Called again after a test changes a party's address, so the control sees the new enabled
    // state. Array slot i holds the RecipientKind with value i: consignee, then carrier, then
    // origin.
    void readRecipients()
    {
        std::array<PrintRecipient, 3> r;
        const QStringList numbers{QStringLiteral("NW001"), QStringLiteral("GPMF01"), QStringLiteral("OR01")};
        for (int i = 0; i < 3; ++i) {
            QString err;
            // Works only while RecipientKind values 0, 1 and 2 are consignee, carrier and origin,
            // matching the order of the numbers above.
            r[static_cast<size_t>(i)] = ReadRecipient(conn(), static_cast<RecipientKind>(i), numbers[i], &err);
            EXPECT_TRUE(err.isEmpty()) << qPrintable(err);
        }
        control.setRecipients(r);
    }

    // By default all three boxes are ticked. A tick on a disabled box is still passed through, so
    // the control itself must ignore it.
    PrintControl::EmailOutcome send(std::array<bool, 3> ticked = {true, true, true},
                                    const QString& subject = QStringLiteral("Bill of Lading"))
    {
        PrintControl::EmailRequest request;
        request.ticked = ticked;
        request.subject = subject;
        // The body test expects exactly this text, followed by two blank lines and the footer.
        request.bodyField = QStringLiteral("Your shipment left dock 4 today.\nThe BOL pages are attached.");
        // Built on each call from the current exporter and hooks members, so replacing either
        // inside a test affects the next send.
        PrintControl::EmailEnv env{conn(), pdfDir.path(), exporter, hooks};
        // Set on the environment after hooks are taken, so every status line is recorded here. An
        // empty string is recorded when the status is cleared, which the failure tests expect as
        // the last entry.
        env.hooks.status = [this](const QString& s) { statuses << s; };
        return control.email(request, env);
    }

    std::vector<BolPrintPage> pages;
    PrintControl control;
    // Renders one page to the given path. It returns an error text, empty on success, which later
    // tests rely on when they wrap or replace it.
    BolPdfExporter exporter = [this](const BolPrintPage& page, const QString& path) {
        return ExportBolPagePdf(*second, reportFolder(), page, path);
    };
    // Empty by default. The closed-port test sets send to count connection attempts.
    BolMailHooks hooks;
    QStringList statuses;
};

// ---- settings -------------------------------------------------------------------------------------

TEST_P(BolMailDb, SettingsAreCheckedInOrderAndOnlyThePortRowIsAdded)
{
    // Expected texts, in the order the settings are checked.
    const QString addr = QStringLiteral("Missing e-mail address. Use Defaults Maintenance to correct.");
    const QString name = QStringLiteral("Missing e-mail from name. Use Defaults Maintenance to correct.");
    const QString host = QStringLiteral("Missing e-mail outgoing mail server address. Use Defaults Maintenance to correct.");
    const QString port = QStringLiteral("Missing e-mail outgoing mail server port. Use Defaults Maintenance to correct.");
    const QString auth = QStringLiteral("Missing e-mail authentication. Use Defaults Maintenance to correct.");
    const QString user = QStringLiteral("Missing e-mail authentication user name. Use Defaults Maintenance to correct.");
    const QString pswd = QStringLiteral("Missing e-mail authentication password. Use Defaults Maintenance to correct.");

    // A row: its value; std::nullopt: no row at all.
    using Rows = std::map<QString, std::optional<QString>>;
    // The baseline has log-on off and no user or password rows. Each case overlays only its own
    // changes on it.
    const Rows complete{{QStringLiteral("EMAIL_ADDRESS"), QStringLiteral("ship@example.com")},
                        {QStringLiteral("EMAIL_NAME"), QStringLiteral("Shipping")},
                        {QStringLiteral("EMAIL_ORG"), QStringLiteral("Halvern")},
                        {QStringLiteral("EMAIL_SMTP"), QStringLiteral("smtp.example.com")},
                        {QStringLiteral("EMAIL_SMTP_PORT"), QStringLiteral("587")},
                        {QStringLiteral("EMAIL_AUTH"), QStringLiteral("0")},
                        {QStringLiteral("EMAIL_AUTH_NAME"), std::nullopt},
                        {QStringLiteral("EMAIL_AUTH_PSWD"), std::nullopt}};
    // port and authenticate are compared only when message is empty, that is, when a settings
    // value comes back.
    struct Case {
        const char* what;
        Rows change;
        QString message;    // empty: the settings are complete
        int port = 0;
        bool authenticate = false;
    };
    // none removes a row from the overlay, and v sets its text.
    const auto none = std::optional<QString>();
    const auto v = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
    // Together, these cases fix the check order. "No rows at all" stops at the address. A bad port
    // wins over a missing authentication row. Blanks around the port are trimmed (" 2525 " gives
    // 2525). Port 0, 70000, empty or non-numeric text fail. Only "1" turns log-on on, and the
    // password keeps its blanks.
    const std::vector<Case> cases = {
        {"no rows at all",
         {{QStringLiteral("EMAIL_ADDRESS"), none}, {QStringLiteral("EMAIL_NAME"), none}, {QStringLiteral("EMAIL_ORG"), none},
          {QStringLiteral("EMAIL_SMTP"), none}, {QStringLiteral("EMAIL_SMTP_PORT"), none}, {QStringLiteral("EMAIL_AUTH"), none}},
         addr},
        {"empty address", {{QStringLiteral("EMAIL_ADDRESS"), v("   ")}}, addr},
        {"no name", {{QStringLiteral("EMAIL_NAME"), none}}, name},
        {"no server", {{QStringLiteral("EMAIL_SMTP"), v("")}}, host},
        {"no organisation is fine", {{QStringLiteral("EMAIL_ORG"), none}}, {}, 587},
        {"port row missing: added with 25", {{QStringLiteral("EMAIL_SMTP_PORT"), none}}, {}, 25},
        {"port 0", {{QStringLiteral("EMAIL_SMTP_PORT"), v("0")}}, port},
        {"port abc", {{QStringLiteral("EMAIL_SMTP_PORT"), v("abc")}}, port},
        {"port empty", {{QStringLiteral("EMAIL_SMTP_PORT"), v("")}}, port},
        {"port 70000", {{QStringLiteral("EMAIL_SMTP_PORT"), v("70000")}}, port},
        {"port with blanks", {{QStringLiteral("EMAIL_SMTP_PORT"), v(" 2525 ")}}, {}, 2525},
        {"port before authentication", {{QStringLiteral("EMAIL_SMTP_PORT"), v("x")}, {QStringLiteral("EMAIL_AUTH"), none}}, port},
        {"authentication row missing", {{QStringLiteral("EMAIL_AUTH"), none}}, auth},
        {"log-on without a name", {{QStringLiteral("EMAIL_AUTH"), v("1")}, {QStringLiteral("EMAIL_AUTH_PSWD"), v("s3cret")}}, user},
        {"log-on without a password",
         {{QStringLiteral("EMAIL_AUTH"), v("1")}, {QStringLiteral("EMAIL_AUTH_NAME"), v("shipper")}}, pswd},
        {"log-on with an empty password",
         {{QStringLiteral("EMAIL_AUTH"), v("1")}, {QStringLiteral("EMAIL_AUTH_NAME"), v("shipper")},
          {QStringLiteral("EMAIL_AUTH_PSWD"), v("")}},
         pswd},
        {"log-on complete",
         {{QStringLiteral("EMAIL_AUTH"), v("1")}, {QStringLiteral("EMAIL_AUTH_NAME"), v("shipper")},
          {QStringLiteral("EMAIL_AUTH_PSWD"), v(" pass word ")}},
         {}, 587, true},
        {"any other value: no log-on", {{QStringLiteral("EMAIL_AUTH"), v("Y")}}, {}, 587, false},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty Path table, so rows from the previous case cannot leak
        // in.
        ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path")));
        Rows rows = complete;
        for (const auto& [key, value] : c.change)
            rows[key] = value;
        // An entry without a value is skipped, which is how a case makes a row absent rather than
        // empty.
        for (const auto& [key, value] : rows) {
            if (value) {
                ASSERT_TRUE(SavePathRow(conn(), QLatin1String(kSystemUser), key, *value, {}));
            }
        }
        // Counted so that the single row the read may add can be detected below.
        const int before = conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path")).toInt();

        QString message;
        const auto s = ReadBolMailSettings(conn(), &message);
        EXPECT_EQ(message, c.message);
        // A settings value is returned exactly when no message is produced.
        EXPECT_EQ(s.has_value(), c.message.isEmpty());
        if (s) {
            EXPECT_EQ(s->port, c.port);
            EXPECT_EQ(s->authenticate, c.authenticate);
            // User and password stay empty unless log-on is on. The cases that store only one of
            // them fail before this check.
            EXPECT_EQ(s->user, c.authenticate ? QStringLiteral("shipper") : QString());
            EXPECT_EQ(s->password, c.authenticate ? QStringLiteral(" pass word ") : QString());
            EXPECT_EQ(s->fromAddress, QStringLiteral("ship@example.com"));
            EXPECT_EQ(s->host, QStringLiteral("smtp.example.com"));
        }
        // Only a missing port row is added (with "25"), and only when the checks reach it.
        const bool portAdded = !rows[QStringLiteral("EMAIL_SMTP_PORT")] && c.message != addr && c.message != name
                               && c.message != host;
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Path")).toInt(), before + (portAdded ? 1 : 0));
        if (portAdded) {
            const auto row = FindPathRow(conn(), QLatin1String(kSystemUser), QStringLiteral("EMAIL_SMTP_PORT"));
            ASSERT_TRUE(row);
            EXPECT_EQ(row->path, QStringLiteral("25"));
        }
    }
}

TEST_P(BolMailDb, AMissingSettingIsShownAndNothingIsMadeOrSent)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    // Removes the sender-name row from the working settings.
    ASSERT_TRUE(conn().exec(QStringLiteral("DELETE FROM Path WHERE Path_ReportLink = ?"), {QStringLiteral("EMAIL_NAME")}));
    EXPECT_EQ(send(), PrintControl::EmailOutcome::SettingsMissing);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Missing e-mail from name. Use Defaults Maintenance to correct.")});
    // The status shows the settings step and is then cleared with an empty string.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Retrieving e-mail settings ..."), QString()}));
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    // No events on the server means no connection was even opened.
    EXPECT_TRUE(server.events().isEmpty());
}

// ---- recipients ---------------------------------------------------------------------------------

TEST_P(BolMailDb, RecipientsShowNameAndAddressOrWhyTheyCannotBeTicked)
{
    // NW001 is a consignee with an address, so its box can be ticked.
    const PrintRecipient co = ReadRecipient(conn(), RecipientKind::Consignee, QStringLiteral("NW001"));
    EXPECT_TRUE(co.enabled);
    EXPECT_EQ(co.nameLabel, hvtest::kConsignee);
    EXPECT_EQ(co.emailLabel, hvtest::kCoEmail);

    // With the carrier's address column emptied, the name still shows but the box is disabled and
    // the label explains why.
    setEmail(QStringLiteral("Carriers"), QStringLiteral("CaEMail"), QStringLiteral("CaNo"), QStringLiteral("GPMF01"), {});
    const PrintRecipient ca = ReadRecipient(conn(), RecipientKind::Carrier, QStringLiteral("GPMF01"));
    EXPECT_FALSE(ca.enabled);
    EXPECT_EQ(ca.nameLabel, hvtest::kCarrier);
    EXPECT_EQ(ca.emailLabel, QStringLiteral("(No e-mail address specified.)"));

    for (const auto& [kind, text] : {std::pair{RecipientKind::Consignee, "No Consignee Assigned"},
                                     std::pair{RecipientKind::Carrier, "No Carrier Assigned"},
                                     std::pair{RecipientKind::Origin, "No Origin Assigned"}}) {
        // An empty party number gives a fixed "No … Assigned" name label, no address label and a
        // disabled box.
        const PrintRecipient none = ReadRecipient(conn(), kind, QString());
        EXPECT_FALSE(none.enabled);
        EXPECT_EQ(none.nameLabel, QLatin1String(text));
        EXPECT_TRUE(none.emailLabel.isEmpty());
    }
    // A party deleted after it was put on the bill cannot be mailed.
    const PrintRecipient gone = ReadRecipient(conn(), RecipientKind::Origin, QStringLiteral("GONE01"));
    EXPECT_FALSE(gone.enabled);
    // The name label falls back to the number as stored on the bill.
    EXPECT_EQ(gone.nameLabel, QStringLiteral("GONE01"));
}

// ---- sending --------------------------------------------------------------------------------------

TEST_P(BolMailDb, OneMessagePerTickedRecipientWithEveryPageAttached)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    // Text outside ASCII in the sender's name and the subject is encoded, not mangled.
    setting("EMAIL_NAME", QStringLiteral("Halvern Versand Zoë Ångström"));
    const QString subject = QStringLiteral("Bill of Lading – Lieferung №17");

    ASSERT_EQ(send({true, true, true}, subject), PrintControl::EmailOutcome::Sent);
    // Each successful recipient produces its own "E-Mail sent" message.
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("E-Mail sent"), QStringLiteral("E-Mail sent"), QStringLiteral("E-Mail sent")}));
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.first(), QStringLiteral("Retrieving e-mail settings ..."));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Creating PDF data files ...")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Sending e-mails ...")));
    // A fixed status line is expected for the carrier's address.
    EXPECT_TRUE(statuses.contains(QStringLiteral("Sending e-mail to ") + hvtest::kCaEmail + QStringLiteral("...")));
    // For this address the test requires at least one status line ending in a number in
    // parentheses.
    EXPECT_TRUE(statuses.filter(QRegularExpression(QStringLiteral("^Sending e-mail to dock4@halvern-warehouse\\.example \\(\\d+\\)$")))
                    .size() > 0);
    // A successful run ends with this status, not with an empty one.
    EXPECT_EQ(statuses.last(), QStringLiteral("E-mail(s) sent."));

    // The files of the run: one per page, in page order, in the PDF folder, named by the rule.
    const QStringList files = control.pdfFiles();
    ASSERT_EQ(files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString name = QFileInfo(files[i]).fileName();
        // The name is "~BOL-", 17 digits, the bill number, the 1-based page caption and ".pdf".
        // The caption is escaped because its characters are matched literally.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^~BOL-\\d{17}-%1-%2\\.pdf$")
                                           .arg(hvtest::billNumber(17), QRegularExpression::escape(BolPageCaption(i + 1))))
                        .match(name)
                        .hasMatch())
            << qPrintable(name);
        // The files are written directly into the PDF folder of the environment.
        EXPECT_EQ(QFileInfo(files[i]).absolutePath(), QDir(pdfDir.path()).absolutePath());
    }
    // Checks that the files are real PDFs: page 1 carries the consignee's name, and page 3 is a
    // single page.
    EXPECT_TRUE(hvtest::pdfText(files[0]).contains(hvtest::kConsignee));
    EXPECT_EQ(hvtest::pdfPageCount(files[2]), 1);

    ASSERT_EQ(server.messageCount(), 3);
    const QStringList to{hvtest::kCoEmail, hvtest::kCaEmail, hvtest::kOrEmail};
    const QStringList names{hvtest::kConsignee, hvtest::kCarrier, hvtest::kOrigin};
    // n is the 1-based arrival order, so to[n - 1] and names[n - 1] give the expected recipient.
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QJsonObject m = server.message(n);
        // The envelope lists only this recipient, so no party receives another party's copy.
        EXPECT_EQ(m[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{to[n - 1]});
        EXPECT_EQ(m[QStringLiteral("mail_from")].toString(), QStringLiteral("shipping@halvern-warehouse.example"));
        // mailbox() yields the display name and the address. Matching the decoded name shows the
        // encoding survived the trip.
        EXPECT_EQ(hvtest::SmtpTestServer::mailbox(m, "From"),
                  (QStringList{QStringLiteral("Halvern Versand Zoë Ångström"), QStringLiteral("shipping@halvern-warehouse.example")}));
        EXPECT_EQ(hvtest::SmtpTestServer::mailbox(m, "To"), (QStringList{names[n - 1], to[n - 1]}));
        EXPECT_EQ(hvtest::SmtpTestServer::header(m, "Sender"), QStringLiteral("shipping@halvern-warehouse.example"));
        // The Organization header is expected to carry the origin party's name.
        EXPECT_EQ(hvtest::SmtpTestServer::header(m, "Organization"), hvtest::kOrigin);
        EXPECT_EQ(hvtest::SmtpTestServer::header(m, "Subject"), subject);
        EXPECT_TRUE(m[QStringLiteral("defects")].toArray().isEmpty());
        // A null auth_user means the client never logged on for this message.
        EXPECT_TRUE(m[QStringLiteral("auth_user")].isNull());

        const QJsonArray parts = hvtest::SmtpTestServer::parts(m);
        // One body part plus one attachment per page.
        ASSERT_EQ(parts.size(), 4);
        QString body = parts[0].toObject()[QStringLiteral("text")].toString();
        // Line ends are normalised before comparing, because the mail travels with CRLF.
        body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        // The body text, then two blank lines, the footer and a final line end: "...attached." +
        // "\n\n\n" + footer + "\n".
        EXPECT_EQ(body, QStringLiteral("Your shipment left dock 4 today.\nThe BOL pages are attached.\n\n\n") + BolMailFooter()
                            + QLatin1Char('\n'));
        for (int p = 1; p <= 3; ++p) {
            const QJsonObject part = parts[p].toObject();
            EXPECT_EQ(part[QStringLiteral("filename")].toString(), QFileInfo(files[p - 1]).fileName());
            EXPECT_EQ(part[QStringLiteral("disposition")].toString(), QStringLiteral("attachment"));
            // The attachment bytes equal the file on disk, so the file written for the run is what
            // is sent.
            EXPECT_EQ(server.partData(part), fileBytes(files[p - 1])) << "page " << p;
        }
    }
    // One connection per message, recipients in the order consignee, carrier, origin.
    EXPECT_EQ(server.eventsStarting(QStringLiteral("RCPT")),
              (QStringList{QStringLiteral("RCPT 1 %1 ok").arg(hvtest::kCoEmail), QStringLiteral("RCPT 2 %1 ok").arg(hvtest::kCaEmail),
                           QStringLiteral("RCPT 3 %1 ok").arg(hvtest::kOrEmail)}));
    // Log-on is not expected with the settings used here.
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).isEmpty());
}

TEST_P(BolMailDb, OnlyTickedAndEnabledBoxesAreSent)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());

    // Nothing ticked, or only a box that cannot be ticked (no address), sends nothing.
    EXPECT_EQ(send({false, false, false}), PrintControl::EmailOutcome::NoRecipient);
    // Empties the consignee's address and re-reads the recipients, so its box becomes disabled. A
    // tick on it alone then counts as no recipient.
    setEmail(QStringLiteral("Cons"), QStringLiteral("CoEMail"), QStringLiteral("CoNo"), QStringLiteral("NW001"), {});
    readRecipients();
    EXPECT_EQ(send({true, false, false}), PrintControl::EmailOutcome::NoRecipient);
    // Both refusals show the same message.
    EXPECT_EQ(msgs.texts(), (QStringList(2, QStringLiteral("Consignee, Carrier, and/or Origin must first be selected."))));
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());

    // A tick left on the consignee's disabled box is ignored.
    msgs.clear();
    // The consignee tick is dropped, so the origin is the first and only recipient on the server.
    ASSERT_EQ(send({true, false, true}), PrintControl::EmailOutcome::Sent);
    EXPECT_EQ(server.eventsStarting(QStringLiteral("RCPT")), (QStringList{QStringLiteral("RCPT 1 %1 ok").arg(hvtest::kOrEmail)}));
}

TEST_P(BolMailDb, LogsOnOnlyWhenAuthenticationIsOne)
{
    // A fresh server that accepts these credentials is used for each setting, so the AUTH events
    // of the two passes never mix.
    for (const bool auth : {true, false}) {
        SCOPED_TRACE(auth);
        hvtest::SmtpTestServer server({.user = QStringLiteral("shipper"), .password = QStringLiteral("dock-4 pass")});
        ASSERT_TRUE(server.ok()) << qPrintable(server.error());
        mailSettings(server.port());
        // "1" turns log-on on. "0", like any other value, leaves it off.
        setting("EMAIL_AUTH", auth ? QStringLiteral("1") : QStringLiteral("0"));
        setting("EMAIL_AUTH_NAME", QStringLiteral("shipper"));
        setting("EMAIL_AUTH_PSWD", QStringLiteral("dock-4 pass"));
        msgs.clear();
        // Only the carrier is ticked, so exactly one message is expected.
        ASSERT_EQ(send({false, true, false}), PrintControl::EmailOutcome::Sent) << qPrintable(msgs.texts().join(u'\n'));
        ASSERT_EQ(server.messageCount(), 1);
        const QStringList authEvents = server.eventsStarting(QStringLiteral("AUTH"));
        if (auth) {
            ASSERT_EQ(authEvents.size(), 1);
            // The AUTH event ends with the user name and the server's acceptance.
            EXPECT_TRUE(authEvents[0].endsWith(QStringLiteral(" shipper ok"))) << qPrintable(authEvents[0]);
            EXPECT_EQ(server.message(1)[QStringLiteral("auth_user")].toString(), QStringLiteral("shipper"));
        } else {
            EXPECT_TRUE(authEvents.isEmpty());
            EXPECT_TRUE(server.message(1)[QStringLiteral("auth_user")].isNull());
        }
    }
}

TEST_P(BolMailDb, AClosedPortIsNoConnectionAndStops)
{
    // Nothing listens on this port, so every connection attempt fails.
    mailSettings(hvtest::closedPort());
    int attempts = 0;
    // Wraps the real send to count attempts. All three boxes are ticked, so a count of 1 shows the
    // run stops at the first failed connection.
    hooks.send = [&](const mail::SmtpSettings& s, const mail::MailMessage& m, const mail::ProgressCallback& p) {
        ++attempts;
        return mail::sendMail(s, m, p);
    };
    EXPECT_EQ(send(), PrintControl::EmailOutcome::NoConnection);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("NO CONNECTION")});
    // The failure is shown as an error, not as a plain message.
    EXPECT_EQ(msgs.shown.back().kind, MsgKind::Error);
    EXPECT_EQ(statuses.last(), QString());
    // The files stay for another attempt within the run.
    EXPECT_EQ(control.pdfFiles().size(), 3);
    EXPECT_EQ(pdfFilesOnDisk().size(), 3);
}

// The server refuses only the consignee's address.
TEST_P(BolMailDb, ARefusedRecipientShowsTheServersTextAndStops)
{
    hvtest::SmtpTestServer server({.refuseRecipients = {hvtest::kCoEmail}});
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    EXPECT_EQ(send(), PrintControl::EmailOutcome::NotSent);
    ASSERT_EQ(msgs.shown.size(), 2u) << qPrintable(msgs.texts().join(u'\n'));
    // The first message carries the server's reply code and the refused address. A fixed error
    // message follows it.
    EXPECT_TRUE(msgs.shown[0].text.contains(QStringLiteral("550"))) << qPrintable(msgs.shown[0].text);
    EXPECT_TRUE(msgs.shown[0].text.contains(hvtest::kCoEmail)) << qPrintable(msgs.shown[0].text);
    EXPECT_EQ(msgs.shown[1].text, QStringLiteral("MESSAGE NOT SENT"));
    EXPECT_EQ(msgs.shown[1].kind, MsgKind::Error);
    EXPECT_EQ(statuses.last(), QString());
    // The carrier and the origin were not tried.
    EXPECT_EQ(server.eventsStarting(QStringLiteral("RCPT")), (QStringList{QStringLiteral("RCPT 1 %1 refused").arg(hvtest::kCoEmail)}));
    EXPECT_EQ(server.messageCount(), 0);
}

TEST_P(BolMailDb, HeaderInjectionIsRefusedBeforeAnythingIsMade)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    // A line break in the subject is refused, and the message names the subject.
    EXPECT_EQ(send({true, true, true}, QStringLiteral("BOL\r\nBcc: someone@elsewhere.example")), PrintControl::EmailOutcome::Invalid);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("subject"))) << qPrintable(msgs.last());

    msgs.clear();
    // A line break inside the origin's address is refused, and the message names the recipient.
    setEmail(QStringLiteral("Origins"), QStringLiteral("OrEMail"), QStringLiteral("OrNo"), QStringLiteral("OR01"),
             QStringLiteral("dock@x.example\nBcc: a@b.example"));
    readRecipients();
    EXPECT_EQ(send({true, false, true}), PrintControl::EmailOutcome::Invalid);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.last().contains(QStringLiteral("recipient"))) << qPrintable(msgs.last());

    msgs.clear();
    // A line break in the sender's name is refused in the same way.
    setting("EMAIL_NAME", QStringLiteral("Shipping\r\nBcc: a@b.example"));
    EXPECT_EQ(send({false, true, false}), PrintControl::EmailOutcome::Invalid);
    EXPECT_EQ(msgs.shown.size(), 1u);

    // All three refusals happen before any PDF is written or any connection is opened.
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    EXPECT_TRUE(server.events().isEmpty());
}

TEST_P(BolMailDb, AFailedPdfPageSendsNothingAndTheNextAttemptMakesThemAgain)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());

    // The second page's table is gone: its template cannot be laid out.
    const QString table2 = pages[1].table;
    // The table is referred to through the backend's dialect, so the drop works on either backend.
    ASSERT_TRUE(conn().exec(QStringLiteral("DROP TABLE ") + db::Dialect::tableRef(table2)));
    EXPECT_EQ(send(), PrintControl::EmailOutcome::PdfFailed);
    ASSERT_EQ(msgs.shown.size(), 1u);
    // Only the message prefix is fixed.
    EXPECT_TRUE(msgs.last().startsWith(QStringLiteral("Could not create temporary BOL.pdf file."))) << qPrintable(msgs.last());
    // After a failed page, no file of the run is kept, either in the control or on disk.
    EXPECT_TRUE(control.pdfFiles().isEmpty());
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    EXPECT_TRUE(server.events().isEmpty());
    EXPECT_EQ(statuses.last(), QString());

    // An export that fails after writing its file, on the last page, leaves nothing either. (The
    // second page, whose table is gone, gets a stand-in file from here on.)
    msgs.clear();
    bool failThird = true;
    // Page 2 gets a minimal file written directly. While failThird is set, page 3 reports an error
    // after its real export has already written the file, to check that files already written are
    // removed.
    exporter = [&](const BolPrintPage& page, const QString& path) {
        if (page.page == 2) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly))
                return QStringLiteral("cannot write");
            f.write("%PDF-1.4\n");
            return QString();
        }
        const QString err = ExportBolPagePdf(*second, reportFolder(), page, path);
        // The real error, if any, is passed through. Otherwise page 3 fails only while failThird
        // is set.
        return page.page == 3 && failThird && err.isEmpty() ? QStringLiteral("No space left on device") : err;
    };
    EXPECT_EQ(send(), PrintControl::EmailOutcome::PdfFailed);
    // Pages 1 to 3 had been written, yet none is left.
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    EXPECT_TRUE(control.pdfFiles().isEmpty());

    // The cause is gone: the next e-mail makes all three files and sends.
    failThird = false;
    msgs.clear();
    // The next send makes all three files again instead of keeping a partial set.
    ASSERT_EQ(send({true, false, false}), PrintControl::EmailOutcome::Sent) << qPrintable(msgs.texts().join(u'\n'));
    EXPECT_EQ(control.pdfFiles().size(), 3);
    EXPECT_EQ(server.messageCount(), 1);
    // Four parts again: the body and three pages.
    EXPECT_EQ(hvtest::SmtpTestServer::parts(server.message(1)).size(), 4);
}

TEST_P(BolMailDb, ASecondEmailOfTheRunSendsTheSameFilesANewRunMakesNewOnes)
{
    hvtest::SmtpTestServer server;
    ASSERT_TRUE(server.ok()) << qPrintable(server.error());
    mailSettings(server.port());
    int exports = 0;
    // The previous exporter is copied into inner. A reference to the member would call this same
    // lambda after the assignment and recurse without end.
    exporter = [&, inner = exporter](const BolPrintPage& page, const QString& path) {
        ++exports;
        return inner(page, path);
    };
    ASSERT_EQ(send({true, false, false}), PrintControl::EmailOutcome::Sent);
    const QStringList first = control.pdfFiles();
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(send({false, true, false}), PrintControl::EmailOutcome::Sent);
    // Within a run, the second e-mail reuses the first e-mail's files, so there are still only
    // three exports.
    EXPECT_EQ(control.pdfFiles(), first);
    EXPECT_EQ(exports, 3);
    ASSERT_EQ(server.messageCount(), 2);
    // Both messages carry byte-identical attachments.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(server.partData(hvtest::SmtpTestServer::parts(server.message(1))[p].toObject()),
                  server.partData(hvtest::SmtpTestServer::parts(server.message(2))[p].toObject()));

    // A new print run: the old files go, the next e-mail makes new ones.
    control.setPages(hvtest::billNumber(17), pages);
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    ASSERT_EQ(send({false, false, true}), PrintControl::EmailOutcome::Sent);
    // Three new exports for the new run, under new paths.
    EXPECT_EQ(exports, 6);
    EXPECT_EQ(control.pdfFiles().size(), 3);
    for (const QString& f : control.pdfFiles())
        EXPECT_FALSE(first.contains(f));
    // Ending the run deletes its files and empties the pages.
    control.endRun();
    EXPECT_TRUE(pdfFilesOnDisk().isEmpty());
    EXPECT_TRUE(control.pages().empty());
}

// Runs every test above once per database backend.
HV_BOTH_BACKENDS(BolMailDb);

} // namespace
