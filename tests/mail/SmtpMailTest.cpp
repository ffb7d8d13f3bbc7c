// Sending mail to a real SMTP server on loopback (tests/mail/smtp_server.py, aiosmtpd), which
// records every connection, command and message and reads the messages with Python's e-mail parser.
#include "SmtpMail.h"
#include "TestSupport.h"

#include "ScriptServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace hv::mail;

namespace {

// Each field becomes a command-line flag in TestSmtpServer's constructor. Tests fill this struct
// positionally, e.g. {user, password, authRequired, refuseRecipients, refuseData, tls,
// requireTls}, so reordering the fields would silently change what those tests ask of the server.
struct ServerOptions {
    QString user;                 // set: the server offers AUTH and accepts this user
    QString password;
    // Adds --auth-required; with it the server answers 530 to a message sent without a log-on, as
    // the test for that case expects.
    bool authRequired = false;
    // Each address becomes its own --refuse-rcpt flag; the recipient-refusal test expects a 550
    // reply for such an address.
    QStringList refuseRecipients;
    QString refuseData;           // reply to the end of DATA instead of accepting
    bool tls = false;             // offer STARTTLS
    bool requireTls = false;      // refuse mail commands before STARTTLS
};

// Runs the Python SMTP script as a child process through ScriptServerProcess and reads back what
// it wrote into the directory dir_: an events.log of commands, plus a msg-NNN.json (parsed view)
// and msg-NNN.eml (raw bytes) for each stored message. Every reader opens the files afresh, so
// results always reflect the server's state at the moment of the call. Callers check ok() and
// error() after construction before using port().
class TestSmtpServer : public hvtest::ScriptServerProcess {
public:
    // With default options the server gets only --dir and --lifetime, so it offers no AUTH and no
    // TLS and refuses nothing.
    explicit TestSmtpServer(const ServerOptions& options = {})
    {
        // The directory handed to the script is the same one events(), messageCount(), message()
        // and raw() read from.
        QStringList args{QStringLiteral(HV_SMTP_SERVER_SCRIPT), QStringLiteral("--dir"), dir_.path(),
                         QStringLiteral("--lifetime"), QStringLiteral("300")};
        // An empty user skips both --user and --password, so a password given without a user is
        // never passed on.
        if (!options.user.isEmpty())
            args << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
        if (options.authRequired)
            args << QStringLiteral("--auth-required");
        for (const QString& r : options.refuseRecipients)
            args << QStringLiteral("--refuse-rcpt") << r;
        if (!options.refuseData.isEmpty())
            args << QStringLiteral("--refuse-data") << options.refuseData;
        // The certificate and key pair comes from HV_MAIL_TEST_DIR; both flags are added together
        // whenever tls is set.
        if (options.tls)
            args << QStringLiteral("--tls-cert") << QStringLiteral(HV_MAIL_TEST_DIR "/smtp-test-cert.pem")
                 << QStringLiteral("--tls-key") << QStringLiteral(HV_MAIL_TEST_DIR "/smtp-test-key.pem");
        if (options.requireTls)
            args << QStringLiteral("--require-tls");
        // Starts HV_PYTHON3 with the script path as its first argument; "SMTP" is the label passed
        // to start().
        start(QStringLiteral("SMTP"), QStringLiteral(HV_PYTHON3), args);
    }


    // Returns one entry per non-empty line of events.log. A missing file gives an empty list,
    // which the invalid-input test uses to show that no connection was ever made.
    QStringList events() const
    {
        QFile f(dir_.filePath(QStringLiteral("events.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The prefix is joined to ^ and used as a regular expression, not as literal text; callers
    // pass plain words such as "AUTH" or "EHLO", so the match is "line starts with".
    QStringList eventsStarting(const QString& prefix) const { return events().filter(QRegularExpression(QLatin1Char('^') + prefix)); }

    // Counts the msg-*.json files. Refused sends leave the count unchanged, which is how the tests
    // detect that no message was stored.
    int messageCount() const
    {
        return int(QDir(dir_.path()).entryList({QStringLiteral("msg-*.json")}, QDir::Files).size());
    }
    // Message n (1-based) as the server parsed it.
    QJsonObject message(int n) const
    {
        // Numbers are zero-padded to three digits, so n = 1 opens msg-001.json. A missing file
        // gives an empty object, so field lookups return null and the EXPECTs fail instead of
        // crashing.
        QFile f(dir_.filePath(QStringLiteral("msg-%1.json").arg(n, 3, 10, QLatin1Char('0'))));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // The message bytes as the server received them, numbered like message(); expectWellFormed and
    // the progress checks work on these.
    QByteArray raw(int n) const { return readFile(QStringLiteral("msg-%1.eml").arg(n, 3, 10, QLatin1Char('0'))); }
    // A part's payload is read from the file named in its "file" field, so attachments are
    // compared byte for byte rather than through JSON text.
    QByteArray partData(const QJsonObject& part) const { return readFile(part[QStringLiteral("file")].toString()); }
};

// Returns the header only when it occurs exactly once; otherwise it returns "<n values>", so an
// absent Organization reads "<0 values>" and a repeated header fails the comparison with its count
// visible.
QString header(const QJsonObject& msg, const char* name)
{
    const QJsonArray values = msg[QStringLiteral("headers")].toObject()[QLatin1String(name)].toArray();
    return values.size() == 1 ? values[0].toString() : QStringLiteral("<%1 values>").arg(values.size());
}

// [display name, address] of the one address of From or To.
QStringList mailbox(const QJsonObject& msg, const char* name)
{
    // Each entry is a [display name, address] pair; any count other than one gives a single "<n
    // addresses>" element, which can never equal a two-element expectation.
    const QJsonArray list = msg[QStringLiteral("addresses")].toObject()[QLatin1String(name)].toArray();
    if (list.size() != 1)
        return {QStringLiteral("<%1 addresses>").arg(list.size())};
    return {list[0].toArray()[0].toString(), list[0].toArray()[1].toString()};
}

// Parts come in the order the server lists them; the tests expect the text body first, followed by
// the attachments in the order they were given.
QJsonArray parts(const QJsonObject& msg) { return msg[QStringLiteral("parts")].toArray(); }

// Converts any line-ending mix to CRLF with a final CRLF, which is the form the server returns for
// the text part. CRLF is folded to LF first so that existing pairs do not become CR CR LF.
// Example: "a\r\nb\rc" becomes "a\nb\rc", then "a\nb\nc", then "a\r\nb\r\nc", and finally
// "a\r\nb\r\nc\r\n".
QString crlf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    if (!text.endsWith(QLatin1String("\r\n")))
        text += QLatin1String("\r\n");
    return text;
}

// The rules every message we send keeps, whatever its content.
void expectWellFormed(const QByteArray& raw)
{
    // The raw message must be pure 7-bit, so every non-ASCII name, subject, body or file name has
    // to arrive through an encoding. An ASSERT inside this void helper returns from it at the
    // first failure.
    for (const char c : raw)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "non-ASCII byte in the message";
    ASSERT_TRUE(raw.endsWith("\r\n"));
    // The first empty line ends the header block; it must be past position 0, so at least one
    // header comes before it.
    const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
    ASSERT_GT(headerEnd, 0);
    // Splitting on LF leaves every piece except the last ending in CR; because raw ends with CRLF,
    // the last piece is empty.
    const QList<QByteArray> lines = raw.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (i + 1 < lines.size()) {
            ASSERT_TRUE(line.endsWith('\r')) << "bare LF in line " << i;
        }
        // The limit of 998 excludes the CR; subtracting 1 removes it from the count.
        EXPECT_LE(line.size() - 1, 998) << "line " << i << " too long";
        // Dropping the final byte (the CR) leaves only bare CRs to be found in the rest of the
        // line.
        EXPECT_EQ(line.left(line.size() - 1).indexOf('\r'), -1) << "bare CR in line " << i;
    }
    // The header block is cut before the blank line, so only real header lines are checked against
    // 78 characters plus CR.
    for (const QByteArray& line : raw.left(headerEnd).split('\n'))
        EXPECT_LE(line.size() - 1, 78) << "header line not folded: " << line.toStdString();
    // Every encoded-word stands on its own: at most 75 characters, whole UTF-8 characters only
    // (readers that decode word by word would otherwise show broken characters).
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    // Reading the header as Latin-1 is lossless here, because the loop above has already required
    // every byte to be ASCII.
    auto it = word.globalMatch(QString::fromLatin1(raw.left(headerEnd)));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // capturedLength counts the whole word, including the =?UTF-8?B? prefix and the ?= suffix.
        EXPECT_LE(match.capturedLength(), 75) << match.captured().toStdString();
        // A new stateless decoder for each word means a UTF-8 sequence cut at the end of one word
        // cannot be completed by the next; it shows up as an error or a replacement character.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(QByteArray::fromBase64(match.captured(1).toLatin1()));
        EXPECT_FALSE(utf8.hasError() || decoded.contains(QChar::ReplacementCharacter))
            << "encoded-word splits a character: " << match.captured().toStdString();
    }
}

// Builds settings for the loopback server on its port, with a fixed sender, display name,
// organization and a 20-second timeout. Log-on settings are left at SmtpSettings' defaults; tests
// copy the result and change single fields.
SmtpSettings settingsFor(const TestSmtpServer& server)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.fromAddress = QStringLiteral("dock@acme-freight.example");
    s.fromName = QStringLiteral("Dock Office");
    s.organization = QStringLiteral("Acme Freight Ltd.");
    s.timeoutSeconds = 20;
    return s;
}

// PDF-like content: random bytes with NUL, 0xFF, lone CR/LF and lines that start with dots, which a
// careless SMTP writer would mangle (dot-stuffing, end-of-data).
QByteArray binaryPayload(quint32 seed, int size)
{
    // A seeded generator makes the same seed give the same bytes, so each test keeps its own copy
    // to compare with what the server stored.
    QRandomGenerator gen(seed);
    QByteArray data("%PDF-1.4\n");
    while (data.size() < size) {
        // Cases 0 to 3 append a tricky sequence, while values 4 and 5 both fall to the default
        // 40-byte random run, so about a third of the picks are random runs.
        switch (gen.bounded(6)) {
        case 0: data += QByteArray("\r\n.\r\n"); break;
        case 1: data += QByteArray("\n..\n.", 5); break;
        case 2: data += QByteArray(3, '\0'); break;
        case 3: data += QByteArray(2, '\xff'); break;
        default:
            for (int i = 0; i < 40; ++i)
                data += static_cast<char>(gen.bounded(256));
        }
    }
    // Cutting to exactly size and then appending three bytes gives size + 3 bytes in total; for
    // example, binaryPayload(2, 7001) returns 7004 bytes.
    data.truncate(size);
    data += "\r\n.";   // ends with a dot after CRLF
    return data;
}

// Returns the full path, or an empty string if the file cannot be opened or is written only in
// part; every caller asserts that the path is not empty.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

} // namespace

// Sends one message with a dotted body and two binary attachments, then checks the envelope, every
// header, the server's parse, byte-exact attachments, the raw format, the progress reports and the
// absence of a log-on.
TEST(SmtpMail, SendsHeadersBodyAndAttachmentsIntact)
{
    TestSmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QTemporaryDir files;
    const QByteArray page1 = binaryPayload(1, 150000);
    const QByteArray page2 = binaryPayload(2, 7001);
    // These file names start with a tilde and contain a space; the filename field must give them
    // back unchanged.
    const QString path1 = writeFile(files, QStringLiteral("~BOL-06052025101500123-000815-Page 1.pdf"), page1);
    const QString path2 = writeFile(files, QStringLiteral("~BOL-06052025101500456-000815-Supplement.pdf"), page2);
    ASSERT_FALSE(path1.isEmpty());
    ASSERT_FALSE(path2.isEmpty());

    MailMessage m;
    m.to = QStringLiteral("receiving@consignee.example");
    m.toName = QStringLiteral("Receiving Dept");
    m.subject = QStringLiteral("Bill of Lading 000815");
    // The body has lines that are only a dot, lines that start with one or two dots, and empty
    // lines, which are the cases dot-stuffing and end-of-data detection must handle.
    m.body = QStringLiteral("Attached are the BOL pages.\n.\n..two dots\n.leading dot\n\n\nGet a PDF reader from your software vendor.");
    m.attachmentPaths = {path1, path2};

    QList<QPair<qint64, qint64>> progress;
    // The window is widened by one second on each side, because the Date header carries only whole
    // seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const SendResult r = sendMail(settingsFor(server), m, [&](qint64 sent, qint64 total) { progress.append({sent, total}); });
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
    EXPECT_TRUE(r.errorText.isEmpty());

    ASSERT_EQ(server.messageCount(), 1);
    const QJsonObject msg = server.message(1);
    EXPECT_EQ(msg[QStringLiteral("mail_from")].toString(), QStringLiteral("dock@acme-freight.example"));
    EXPECT_EQ(msg[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{QStringLiteral("receiving@consignee.example")});
    EXPECT_EQ(mailbox(msg, "From"), (QStringList{QStringLiteral("Dock Office"), QStringLiteral("dock@acme-freight.example")}));
    EXPECT_EQ(mailbox(msg, "To"), (QStringList{QStringLiteral("Receiving Dept"), QStringLiteral("receiving@consignee.example")}));
    EXPECT_EQ(header(msg, "Sender"), QStringLiteral("dock@acme-freight.example"));
    EXPECT_EQ(header(msg, "Organization"), QStringLiteral("Acme Freight Ltd."));
    EXPECT_EQ(header(msg, "Subject"), QStringLiteral("Bill of Lading 000815"));
    EXPECT_EQ(header(msg, "MIME-Version"), QStringLiteral("1.0"));
    // The Message-ID must be a single angle-bracketed id whose domain is the sender's domain.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@acme-freight\\.example>$")).match(header(msg, "Message-ID")).hasMatch())
        << header(msg, "Message-ID").toStdString();
    const QString date = header(msg, "Date");
    // Checks the RFC 5322 layout: weekday, day, month name, four-digit year, time and a numeric
    // zone offset.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}$"))
                    .match(date).hasMatch()) << date.toStdString();
    const QDateTime parsed = QDateTime::fromString(msg[QStringLiteral("date_parsed")].toString(), Qt::ISODate);
    ASSERT_TRUE(parsed.isValid());
    // Date has no milliseconds, so before is also cut to a whole second before comparing.
    EXPECT_GE(parsed.toUTC(), before.addMSecs(-before.time().msec()));
    EXPECT_LE(parsed.toUTC(), after);
    // defects lists the problems Python's parser noticed in the message; there must be none.
    EXPECT_EQ(msg[QStringLiteral("defects")].toArray().size(), 0);

    const QJsonArray p = parts(msg);
    // One text part plus one part per attachment.
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].toObject()[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(p[0].toObject()[QStringLiteral("text")].toString(), crlf(m.body));
    const QByteArray expected[] = {page1, page2};
    const QString names[] = {QStringLiteral("~BOL-06052025101500123-000815-Page 1.pdf"),
                             QStringLiteral("~BOL-06052025101500456-000815-Supplement.pdf")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject part = p[i + 1].toObject();
        EXPECT_EQ(part[QStringLiteral("content_type")].toString(), QStringLiteral("application/pdf"));
        EXPECT_EQ(part[QStringLiteral("disposition")].toString(), QStringLiteral("attachment"));
        EXPECT_EQ(part[QStringLiteral("filename")].toString(), names[i]);
        // Using == inside EXPECT_TRUE makes a failure print only the attachment number, not both
        // byte arrays.
        EXPECT_TRUE(server.partData(part) == expected[i]) << "attachment " << i + 1 << " differs";
    }

    const QByteArray raw = server.raw(1);
    expectWellFormed(raw);

    // Progress ends with the whole message, never goes back, and counts what the server received.
    ASSERT_FALSE(progress.isEmpty());
    // The last report must equal the raw size in both fields, so progress counts the same bytes
    // the server stored, not the size of the files.
    EXPECT_EQ(progress.last().first, raw.size());
    EXPECT_EQ(progress.last().second, raw.size());
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);

    // No log-on was asked for, none was made.
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).isEmpty());
    // auth_user is null in the server's record when no AUTH took place on the connection.
    EXPECT_TRUE(msg[QStringLiteral("auth_user")].isNull());
}

// Every case goes to the same server, so message n belongs to case n - 1. Each case must come back
// from the parser exactly as it was sent while the raw bytes stay well formed.
TEST(SmtpMail, NamesSubjectsAndBodiesOutsideAsciiDecodeBack)
{
    TestSmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QTemporaryDir files;
    const QByteArray pdf = binaryPayload(3, 999);

    struct Case {
        QString fromName, organization, toName, subject, body, fileName;
    };
    const QList<Case> cases = {
        {QStringLiteral("Müller & Söhne GmbH"), QStringLiteral("Spedition Müller"), QStringLiteral("Zoë Ångström"),
         QStringLiteral("Frachtbrief Nr. 4711 – Lieferung für Köln"), QStringLiteral("Grüße aus Köln\nÄÖÜ äöü ß"),
         QStringLiteral("Frachtbrief-Seite-ü.pdf")},
        {QStringLiteral("運送部 東京"), QStringLiteral("株式会社 運送"), QStringLiteral("受取人"),
         QStringLiteral("船荷証券 第12号 📦 出荷"), QStringLiteral("添付をご確認ください。"), QStringLiteral("船荷証券.pdf")},
        // Longer than one encoded-word can hold, with 4-byte characters at every split point.
        {QString(40, QChar(0x00E4)), QString(), QString(), QString::fromUtf8("📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦📦"),
         QString(1500, QLatin1Char('x')) + QStringLiteral("\nshort line"), QStringLiteral("a.pdf")},
        // ASCII that needs quoting or looks like an encoded-word.
        {QStringLiteral("Smith, John \"JJ\" (Dock)"), QStringLiteral("=?UTF-8?B?Zm9v?= Corp"), QStringLiteral("O'Brien; Pat"),
         QStringLiteral("Re: =?ISO-8859-1?Q?a?= and  two  spaces"), QStringLiteral("plain"), QStringLiteral("page \"1\".pdf")},
        // A long plain subject is folded and unfolds to the same text.
        {QStringLiteral("Dock"), QString(), QString(),
         QStringLiteral("Bill of Lading 000815 for the consignee Northern Regional Distribution Centre, dock door 14, appointment at 06:30"),
         QStringLiteral("text"), QStringLiteral("b.pdf")},
    };

    // An ASSERT failure in one case ends the loop, so later cases cannot be checked against the
    // wrong message number.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.subject.toStdString());
        // All cases share the same content; only the file name changes, which tests how the
        // filename parameter is encoded.
        const QString path = writeFile(files, c.fileName, pdf);
        ASSERT_FALSE(path.isEmpty());
        SmtpSettings s = settingsFor(server);
        s.fromName = c.fromName;
        s.organization = c.organization;
        // The brace list fills MailMessage in the order to, toName, subject, body,
        // attachmentPaths.
        const SendResult r = sendMail(s, {QStringLiteral("to@consignee.example"), c.toName, c.subject, c.body, {path}});
        ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
        ASSERT_EQ(server.messageCount(), i + 1);
        const QJsonObject msg = server.message(int(i) + 1);
        EXPECT_EQ(mailbox(msg, "From"), (QStringList{c.fromName, s.fromAddress}));
        EXPECT_EQ(mailbox(msg, "To"), (QStringList{c.toName, QStringLiteral("to@consignee.example")}));
        EXPECT_EQ(header(msg, "Subject"), c.subject);
        // An empty organization must leave the header out entirely, which header() reports as "<0
        // values>".
        if (c.organization.isEmpty())
            EXPECT_EQ(header(msg, "Organization"), QStringLiteral("<0 values>"));
        else
            EXPECT_EQ(header(msg, "Organization"), c.organization);
        const QJsonArray p = parts(msg);
        ASSERT_EQ(p.size(), 2);
        // The 1500-character line cannot go out as one raw line under the 998 limit, so it has to
        // be split in transport and rejoined by decoding to compare equal here.
        EXPECT_EQ(p[0].toObject()[QStringLiteral("text")].toString(), crlf(c.body));
        EXPECT_EQ(p[1].toObject()[QStringLiteral("filename")].toString(), c.fileName);
        EXPECT_TRUE(server.partData(p[1].toObject()) == pdf);
        EXPECT_EQ(msg[QStringLiteral("defects")].toArray().size(), 0);
        expectWellFormed(server.raw(int(i) + 1));
    }
}

// Three sends on one server: log-on switched off, switched on, and a wrong password. The events
// accumulate, so value(0) and value(1) are the first and second AUTH attempts.
TEST(SmtpMail, LogsOnOnlyWhenAskedAndReportsRefusedCredentials)
{
    // Positional ServerOptions: the server offers AUTH for this user and password but does not
    // require it.
    TestSmtpServer server({QStringLiteral("shipper"), QStringLiteral("s3cret pw")});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const MailMessage m{QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), QStringLiteral("body"), {}};

    SmtpSettings s = settingsFor(server);
    s.user = QStringLiteral("shipper");
    s.password = QStringLiteral("s3cret pw");
    s.authenticate = false;   // user and password set, but log-on is off
    SendResult r = sendMail(s, m);
    ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).isEmpty());
    EXPECT_TRUE(server.message(1)[QStringLiteral("auth_user")].isNull());

    s.authenticate = true;
    r = sendMail(s, m);
    ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
    EXPECT_EQ(server.eventsStarting(QStringLiteral("AUTH")).size(), 1);
    // The script writes the user name and the outcome at the end of each AUTH event line.
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).value(0).endsWith(QStringLiteral(" shipper ok")));
    EXPECT_EQ(server.message(2)[QStringLiteral("auth_user")].toString(), QStringLiteral("shipper"));

    s.password = QStringLiteral("wrong");
    r = sendMail(s, m);
    EXPECT_EQ(r.status, SendStatus::SendFailed);
    // The server's reply code comes back in smtpCode, and its text appears in errorText.
    EXPECT_EQ(r.smtpCode, 535);
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("535"))) << r.errorText.toStdString();
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("credentials invalid"))) << r.errorText.toStdString();
    EXPECT_TRUE(server.eventsStarting(QStringLiteral("AUTH")).value(1).endsWith(QStringLiteral(" shipper fail")));
    // Still two: the failed log-on stored no message.
    EXPECT_EQ(server.messageCount(), 2);
}

TEST(SmtpMail, ServerThatRequiresLogOnRefusesMailWithoutIt)
{
    // The third positional field is authRequired; settingsFor() supplies no log-on, so the server
    // refuses the send with 530.
    TestSmtpServer server({QStringLiteral("shipper"), QStringLiteral("pw"), true});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const SendResult r = sendMail(settingsFor(server), {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), {}, {}});
    EXPECT_EQ(r.status, SendStatus::SendFailed);
    EXPECT_EQ(r.smtpCode, 530);
    EXPECT_TRUE(r.errorText.contains(QStringLiteral("Authentication required"))) << r.errorText.toStdString();
    EXPECT_EQ(server.messageCount(), 0);
}

// Refusal at two points, the recipient and the end of DATA. Each case gets a fresh server, so a
// message count of 0 applies to that case alone.
TEST(SmtpMail, RefusalsOfRecipientAndMessageAreSendFailuresWithTheServersText)
{
    struct Case {
        const char* what;
        ServerOptions options;
        int code;
        QString text;
    };
    const QList<Case> cases = {
        {"recipient", {{}, {}, false, {QStringLiteral("to@consignee.example")}}, 550, QStringLiteral("Recipient address rejected")},
        {"message", {{}, {}, false, {}, QStringLiteral("554 5.6.0 Message content refused by policy")}, 554,
         QStringLiteral("Message content refused by policy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSmtpServer server(c.options);
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        QTemporaryDir files;
        const QString path = writeFile(files, QStringLiteral("p.pdf"), binaryPayload(4, 5000));
        // An attachment makes the message-refusal case go through a full data transfer before the
        // refusal comes.
        const SendResult r = sendMail(settingsFor(server), {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), QStringLiteral("b"), {path}});
        EXPECT_EQ(r.status, SendStatus::SendFailed);
        EXPECT_EQ(r.smtpCode, c.code);
        EXPECT_TRUE(r.errorText.contains(c.text)) << r.errorText.toStdString();
        EXPECT_EQ(server.messageCount(), 0);
    }
}

TEST(SmtpMail, SessionSendsSeveralMessagesOverOneConnectionAndRecoversFromARefusal)
{
    // The server offers AUTH and refuses one address, so one session can see both a refusal and
    // sends that succeed.
    TestSmtpServer server({QStringLiteral("shipper"), QStringLiteral("pw"), false, {QStringLiteral("refused@carrier.example")}});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    SmtpSettings s = settingsFor(server);
    s.authenticate = true;
    s.user = QStringLiteral("shipper");
    s.password = QStringLiteral("pw");
    {
        // The block ends the session before the test ends; all sends inside it share one
        // connection.
        SmtpSession session(s);
        const QStringList recipients{QStringLiteral("consignee@one.example"), QStringLiteral("carrier@two.example"),
                                     QStringLiteral("origin@three.example")};
        // A send started from the progress callback (a click handled during processEvents) is refused.
        std::optional<SendResult> nested;
        // Tries a send on the same session from inside the progress callback. The optional keeps
        // only the first attempt, so the session is entered again just once.
        const auto tryNested = [&](qint64, qint64) {
            if (!nested)
                nested = session.send({QStringLiteral("nested@one.example"), {}, QStringLiteral("BOL"), {}, {}});
        };
        for (const QString& to : recipients) {
            const SendResult r = session.send({to, {}, QStringLiteral("BOL"), QStringLiteral("body"), {}}, tryNested);
            ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
        }
        ASSERT_TRUE(nested.has_value());
        EXPECT_EQ(nested->status, SendStatus::InvalidInput);
        ASSERT_EQ(server.messageCount(), 3);
        // One EHLO and one AUTH across three messages, and connection 1 on each: the session
        // greets and logs on once, then reuses the connection.
        EXPECT_EQ(server.eventsStarting(QStringLiteral("EHLO")).size(), 1);
        EXPECT_EQ(server.eventsStarting(QStringLiteral("AUTH")).size(), 1);
        QSet<QString> ids;
        for (int n = 1; n <= 3; ++n) {
            const QJsonObject msg = server.message(n);
            EXPECT_EQ(msg[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{recipients[n - 1]});
            EXPECT_EQ(msg[QStringLiteral("connection")].toInt(), 1);
            ids.insert(header(msg, "Message-ID"));
        }
        // Three distinct Message-IDs: each message gets its own id even within one session.
        EXPECT_EQ(ids.size(), 3);

        // After a refused recipient the session must still send; the fourth message stored still
        // carries auth_user, so the same logged-on connection kept working.
        SendResult r = session.send({QStringLiteral("refused@carrier.example"), {}, QStringLiteral("BOL"), {}, {}});
        EXPECT_EQ(r.status, SendStatus::SendFailed);
        r = session.send({QStringLiteral("later@one.example"), {}, QStringLiteral("BOL"), {}, {}});
        EXPECT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
        EXPECT_EQ(server.messageCount(), 4);
        EXPECT_EQ(server.message(4)[QStringLiteral("auth_user")].toString(), QStringLiteral("shipper"));
    }
}

TEST(SmtpMail, ClosedPortIsAConnectFailure)
{
    // Listening on port 0 picks a free port, and closing it leaves a port with nothing listening.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int port = probe.serverPort();
    probe.close();

    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.fromAddress = QStringLiteral("dock@acme-freight.example");
    s.fromName = QStringLiteral("Dock");
    QElapsedTimer timer;
    timer.start();
    const SendResult r = sendMail(s, {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), {}, {}});
    EXPECT_EQ(r.status, SendStatus::ConnectFailed);
    EXPECT_FALSE(r.errorText.isEmpty());
    // The settings leave the timeout at its default; under ten seconds shows that the refused
    // connection itself ended the attempt.
    EXPECT_LT(timer.elapsed(), 10000);
}

// Servers run in this process: they only answer while the progress callback lets Qt process
// events, which is what a window does to keep painting during the blocking send.
TEST(SmtpMail, RefusedGreetingAndSilentServerAreConnectFailuresWhileEventsKeepFlowing)
{
    struct Case {
        const char* what;
        // An empty greeting makes the listener accept the connection and then stay silent until
        // the client gives up.
        QByteArray greeting;   // empty: accept and say nothing
        int code;
        QString text;
    };
    const QList<Case> cases = {
        {"refused greeting", "554 5.3.2 Service not available, closing channel\r\n", 554, QStringLiteral("Service not available")},
        {"silent server", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        // Declared after listener, so this vector is destroyed first and deletes each accepted
        // socket before the server goes.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        QObject::connect(&listener, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                sockets.emplace_back(socket);
                if (!c.greeting.isEmpty()) {
                    socket->write(c.greeting);
                    socket->flush();
                    // Writing, flushing and then disconnecting sends the refusal and closes the
                    // line, as a server would that refuses at greeting time.
                    socket->disconnectFromHost();
                }
            }
        });
        SmtpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = listener.serverPort();
        s.fromAddress = QStringLiteral("dock@acme-freight.example");
        // The silent case has to run into this two-second timeout; the timing checks below depend
        // on it.
        s.timeoutSeconds = 2;
        int calls = 0;
        QElapsedTimer timer;
        timer.start();
        // Nothing is sent before the greeting, so every report has sent == 0. processEvents here
        // is the only point where this thread runs the listener's slots, so without it the
        // connection would never be accepted or answered.
        const SendResult r = sendMail(s, {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), {}, {}},
                                      [&](qint64 sent, qint64) {
                                          ++calls;
                                          EXPECT_EQ(sent, 0);
                                          QCoreApplication::processEvents();
                                      });
        EXPECT_EQ(r.status, SendStatus::ConnectFailed);
        // 0 for the silent server, since it never sent a reply code.
        EXPECT_EQ(r.smtpCode, c.code);
        EXPECT_TRUE(r.errorText.contains(c.text)) << r.errorText.toStdString();
        EXPECT_FALSE(r.errorText.isEmpty());
        // One connection per case: the failed attempt is not retried.
        EXPECT_EQ(sockets.size(), 1u);
        if (c.greeting.isEmpty()) {
            // About every 50 ms while waiting for a greeting that never comes, until the timeout.
            EXPECT_GE(timer.elapsed(), 1900);
            EXPECT_LT(timer.elapsed(), 8000);
            // Two seconds at about 50 ms per report gives about 40 calls; 15 is the lower bound
            // allowed.
            EXPECT_GE(calls, 15);
        }
    }
}

TEST(SmtpMail, StartTlsIsUsedWhenTheServerOffersIt)
{
    // Positional ServerOptions: AUTH offered but not required, no refusals, STARTTLS offered (tls)
    // and required before mail commands (requireTls).
    TestSmtpServer server({QStringLiteral("shipper"), QStringLiteral("pw"), false, {}, {}, true, true});
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QTemporaryDir files;
    const QByteArray pdf = binaryPayload(5, 40000);
    const QString path = writeFile(files, QStringLiteral("p.pdf"), pdf);
    SmtpSettings s = settingsFor(server);
    s.authenticate = true;
    s.user = QStringLiteral("shipper");
    s.password = QStringLiteral("pw");

    // The server's certificate is self-signed: used without verification by default...
    SendResult r = sendMail(s, {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), QStringLiteral("b"), {path}});
    ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
    ASSERT_EQ(server.messageCount(), 1);
    const QJsonObject msg = server.message(1);
    EXPECT_TRUE(msg[QStringLiteral("tls")].toBool());
    EXPECT_EQ(msg[QStringLiteral("auth_user")].toString(), QStringLiteral("shipper"));
    // Two EHLOs on connection 1, the first before STARTTLS and the second after it.
    EXPECT_EQ(server.eventsStarting(QStringLiteral("EHLO")), (QStringList{QStringLiteral("EHLO 1 tls=0"), QStringLiteral("EHLO 1 tls=1")}));
    EXPECT_TRUE(server.partData(parts(msg)[1].toObject()) == pdf);

    // ...and refused when verification is asked for: nothing is sent, not even the log-on.
    s.verifyTlsPeer = true;
    r = sendMail(s, {QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), QStringLiteral("b"), {path}});
    EXPECT_EQ(r.status, SendStatus::ConnectFailed);
    EXPECT_FALSE(r.errorText.isEmpty());
    // The AUTH count stays at 1 from the first send: the failed certificate check ends the attempt
    // before any log-on.
    EXPECT_EQ(server.eventsStarting(QStringLiteral("AUTH")).size(), 1);
    EXPECT_EQ(server.messageCount(), 1);
}

// Each case breaks one field, with line breaks that would inject headers or commands, malformed or
// empty addresses, missing settings or a missing file. It must be refused with InvalidInput and a
// matching text, and the server must see no connection at all.
TEST(SmtpMail, InvalidInputIsRefusedBeforeConnecting)
{
    TestSmtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QTemporaryDir files;
    // A one-byte attachment that does exist, so only the case's change can make the input invalid.
    const QString pdf = writeFile(files, QStringLiteral("p.pdf"), "x");

    struct Case {
        const char* what;
        std::function<void(SmtpSettings&, MailMessage&)> change;
        QString text;   // part of the error text
    };
    const QList<Case> cases = {
        {"CRLF in subject", [](SmtpSettings&, MailMessage& m) { m.subject = QStringLiteral("BOL\r\nBcc: victim@else.example"); },
         QStringLiteral("subject contains a line break")},
        {"LF in subject", [](SmtpSettings&, MailMessage& m) { m.subject = QStringLiteral("BOL\nX: y"); }, QStringLiteral("subject")},
        {"CR in recipient", [](SmtpSettings&, MailMessage& m) { m.to = QStringLiteral("to@consignee.example\rRCPT TO:<x@y.example>"); },
         QStringLiteral("recipient's e-mail address contains a line break")},
        {"LF in recipient name", [](SmtpSettings&, MailMessage& m) { m.toName = QStringLiteral("Name\nBcc: x@y.example"); },
         QStringLiteral("recipient's name")},
        {"LF in sender", [](SmtpSettings& s, MailMessage&) { s.fromAddress = QStringLiteral("dock@acme.example\n"); },
         QStringLiteral("sender's e-mail address contains a line break")},
        {"CRLF in sender name", [](SmtpSettings& s, MailMessage&) { s.fromName = QStringLiteral("Dock\r\nReply-To: x@y.example"); },
         QStringLiteral("sender's name")},
        {"LF in organization", [](SmtpSettings& s, MailMessage&) { s.organization = QStringLiteral("Acme\nX: 1"); },
         QStringLiteral("organization")},
        {"recipient not an address", [](SmtpSettings&, MailMessage& m) { m.to = QStringLiteral("Receiving Dept"); },
         QStringLiteral("not a valid e-mail address")},
        {"two recipients", [](SmtpSettings&, MailMessage& m) { m.to = QStringLiteral("a@b.example, c@d.example"); },
         QStringLiteral("not a valid e-mail address")},
        {"empty recipient", [](SmtpSettings&, MailMessage& m) { m.to = QStringLiteral("  "); }, QStringLiteral("is empty")},
        {"empty sender", [](SmtpSettings& s, MailMessage&) { s.fromAddress.clear(); }, QStringLiteral("sender's e-mail address is empty")},
        {"no host", [](SmtpSettings& s, MailMessage&) { s.host.clear(); }, QStringLiteral("outgoing mail server is not set")},
        {"bad port", [](SmtpSettings& s, MailMessage&) { s.port = 0; }, QStringLiteral("port 0 is not valid")},
        {"log-on without user", [](SmtpSettings& s, MailMessage&) { s.authenticate = true; }, QStringLiteral("log-on name")},
        {"missing attachment", [&](SmtpSettings&, MailMessage& m) { m.attachmentPaths << files.filePath(QStringLiteral("gone.pdf")); },
         QStringLiteral("gone.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpSettings s = settingsFor(server);
        MailMessage m{QStringLiteral("to@consignee.example"), {}, QStringLiteral("BOL"), QStringLiteral("body"), {pdf}};
        // Each case starts from a valid copy of the settings and the message, so exactly one fault
        // is present.
        c.change(s, m);
        const SendResult r = sendMail(s, m);
        EXPECT_EQ(r.status, SendStatus::InvalidInput);
        EXPECT_TRUE(r.errorText.contains(c.text)) << r.errorText.toStdString();
        QString error;
        // buildMimeMessage must refuse the same input, returning an empty result with the very
        // error text sendMail reported.
        EXPECT_TRUE(buildMimeMessage(s, m, &error).isEmpty());
        EXPECT_EQ(error, r.errorText);
    }
    // An empty event log proves that none of the cases opened a connection.
    EXPECT_TRUE(server.events().isEmpty()) << server.events().join(QLatin1Char('\n')).toStdString();

    // The same settings and message without the faults go through, also the ones trimmed or converted.
    SmtpSettings s = settingsFor(server);
    // Surrounding spaces in the sender must be trimmed; mail_from below comes back without them.
    s.fromAddress = QStringLiteral("  dock@acme-freight.example ");
    const SendResult r = sendMail(s, {QStringLiteral("empfang@bücher.example"), {}, QStringLiteral("BOL"), QStringLiteral("body"), {pdf}});
    ASSERT_EQ(r.status, SendStatus::Sent) << r.errorText.toStdString();
    const QJsonObject msg = server.message(1);
    EXPECT_EQ(msg[QStringLiteral("mail_from")].toString(), QStringLiteral("dock@acme-freight.example"));
    // The non-ASCII domain reaches the envelope in IDNA form: "bücher" becomes "xn--bcher-kva".
    EXPECT_EQ(msg[QStringLiteral("rcpt_tos")].toArray(), QJsonArray{QStringLiteral("empfang@xn--bcher-kva.example")});
}
