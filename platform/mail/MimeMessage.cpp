// Checking the input and writing the message text (RFC 5322 headers, MIME parts).
#include "MimeInternal.h"
#include "SmtpMail.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

namespace hv::mail {

namespace {

const QByteArray kCrlf = QByteArrayLiteral("\r\n");
constexpr int kFoldWidth = 78;        // recommended header line length
constexpr int kMaxLine = 998;         // hard limit of a line without its CRLF
// UTF-8 bytes per encoded-word: 52 base64 characters, a word of 64, so that even
// "Organization: " and one word stay within 78 characters.
constexpr int kEncodedWordBytes = 39;

// Rejects C0 controls except tab, DEL, NEL and the Unicode line and paragraph separators, so no
// value can start a new line in a header.
bool hasControl(const QString& s)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0x85)
            return true;
    }
    return false;
}

bool isAscii(const QByteArray& b)
{
    for (const char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The atext characters of RFC 5322: letters, digits and the listed marks.
bool isAtext(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(c);
}

QString controlError(const QString& what)
{
    return QStringLiteral("The %1 contains a line break or another control character.").arg(what);
}

// Splits UTF-8 text into pieces of at most `max` bytes without cutting a character.
QList<QByteArray> utf8Chunks(const QByteArray& utf8, int max)
{
    QList<QByteArray> chunks;
    int start = 0;
    while (start < utf8.size()) {
        int end = qMin<int>(start + max, utf8.size());
        // Steps back over continuation bytes (10xxxxxx) so a cut falls before a character's lead
        // byte: max 39 and a 3-byte character at bytes 38 to 40 give a first piece of 38 bytes.
        while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        chunks << utf8.mid(start, end - start);
        start = end;
    }
    return chunks;
}

// RFC 2047 B-encoded words covering the whole text.
QList<QByteArray> encodedWords(const QString& text)
{
    QList<QByteArray> words;
    // Each word holds whole characters, so it decodes on its own.
    for (const QByteArray& chunk : utf8Chunks(text.toUtf8(), kEncodedWordBytes))
        words << QByteArrayLiteral("=?UTF-8?B?") + chunk.toBase64() + QByteArrayLiteral("?=");
    return words;
}

// A header field: the name, then tokens separated by single spaces, folded before a token when
// the line would grow beyond the recommended width. Empty tokens (runs of spaces) are never a
// folding point, so no line consists of white space only.
QByteArray headerField(const QByteArray& name, const QList<QByteArray>& tokens)
{
    QByteArray out = name + ':';
    qsizetype lineLength = out.size();
    bool first = true;
    for (const QByteArray& token : tokens) {
        // Folds only once the line holds a token, so a long first token stays beside the name; for
        // "Subject:" (8) and tokens of 60 and 20 bytes the line reaches 69, the second would make
        // 90 > 78, so it folds.
        if (!first && !token.isEmpty() && lineLength + 1 + token.size() > kFoldWidth && lineLength > name.size() + 1) {
            // The fold is this CRLF plus the space added next, which marks the new line as a
            // continuation.
            out += kCrlf;
            lineLength = 0;
        }
        out += ' ';
        out += token;
        lineLength += 1 + token.size();
        first = false;
    }
    return out + kCrlf;
}

// Tokens of an unstructured header value (Subject, Organization): plain words when the text is
// printable ASCII that no reader could mistake for encoded-words, else encoded-words.
QList<QByteArray> unstructuredTokens(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // Non-ASCII, "=?" or a tab force encoded-words.
    bool plain = isAscii(utf8) && !utf8.contains("=?") && !utf8.contains('\t');
    QList<QByteArray> words = utf8.split(' ');
    for (const QByteArray& w : words)
        if (w.size() > kMaxLine - 80)
            plain = false;
    if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ')))
        plain = false;   // readers drop the white space around an unfolded value
    // Splitting on single spaces keeps runs of spaces: "a  b" gives a, empty, b, which headerField
    // joins back as "a  b".
    return plain ? words : encodedWords(text);
}

// Tokens of a display name (a phrase): atoms, one quoted string, or encoded-words.
QList<QByteArray> phraseTokens(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // Anything not plain, or too long for one line, becomes encoded-words.
    if (!isAscii(utf8) || utf8.contains("=?") || utf8.contains('\t') || utf8.size() > kMaxLine - 80)
        return encodedWords(name);
    bool atoms = true;
    for (const char c : utf8)
        if (!isAtext(c) && c != ' ')
            atoms = false;
    // Atext words with single inner spaces go as atoms; other printable ASCII becomes one quoted
    // string, so Smith, John becomes "Smith, John".
    if (atoms && !utf8.contains("  ") && !utf8.startsWith(' ') && !utf8.endsWith(' '))
        return utf8.split(' ');
    QByteArray quoted = "\"";
    for (const char c : utf8) {
        // Quote and backslash are escaped with a backslash inside the quoted string.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return {quoted + '"'};
}

QList<QByteArray> mailboxTokens(const QString& name, const QByteArray& address)
{
    // Without a name the field holds just the address, without angle brackets.
    if (name.trimmed().isEmpty())
        return {address};
    QList<QByteArray> tokens = phraseTokens(name.trimmed());
    tokens << '<' + address + '>';
    return tokens;
}

QByteArray rfc5322Date(const QDateTime& now)
{
    // Fixed English names, as the date format requires, not the locale's.
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = now.date();
    const QTime t = now.time();
    // The UTC offset goes out as sign, hours and minutes: -330 minutes gives "-0530".
    const int offsetMinutes = now.offsetFromUtc() / 60;
    const int absOffset = qAbs(offsetMinutes);
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8%9%10")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator* gen = QRandomGenerator::system();
    for (char& c : raw)
        c = static_cast<char>(gen->bounded(256));
    return raw.toHex();
}

QByteArray messageId(const QByteArray& fromAddress)
{
    static QAtomicInteger<quint32> counter;
    // Falls back to localhost when nothing follows the last '@'.
    QByteArray domain = fromAddress.mid(fromAddress.lastIndexOf('@') + 1);
    if (domain.isEmpty())
        domain = "localhost";
    // Time in base 36, a process-wide atomic counter and 16 random hex digits keep identifiers
    // apart, also between threads.
    return '<' + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 36) + '.'
        + QByteArray::number(++counter) + '.' + randomHex(8) + '@' + domain + '>';
}

QByteArray crlfLines(const QString& text)
{
    QString t = text;
    // CRLF first becomes LF so it is not doubled, then a lone CR becomes LF, then every LF becomes
    // CRLF: a\rb\r\nc becomes a\r\nb\r\nc\r\n.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out = t.toUtf8();
    out.replace("\n", "\r\n");
    // The body always ends with a line break; an empty one becomes a single CRLF.
    if (!out.endsWith(kCrlf))
        out += kCrlf;
    return out;
}

bool needsQuotedPrintable(const QByteArray& crlfText)
{
    // 7bit is used only for ASCII with no NUL and no line over 998 bytes, here counted with its
    // CR.
    if (!isAscii(crlfText))
        return true;
    for (const QByteArray& line : crlfText.split('\n'))
        if (line.size() > kMaxLine || line.contains('\0'))
            return true;
    return false;
}

// Quoted-printable (RFC 2045 6.7) of CRLF text: lines at most 76 characters, soft breaks "=".
QByteArray quotedPrintable(const QByteArray& crlfText)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    QList<QByteArray> lines = crlfText.split('\n');
    // The split leaves an empty piece after the final LF, which is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            const bool last = i == line.size() - 1;
            QByteArray piece;
            // A space or tab at a line's end is encoded, as readers may drop trailing white space.
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
                piece = QByteArray(1, static_cast<char>(c));
            } else {
                piece = "=";
                piece += hex[c >> 4];
                piece += hex[c & 15];
            }
            // Room for the piece plus a soft break "=" unless this is the line's last piece.
            const int room = last ? 76 : 75;
            // At column 74 a three-character "=C3" that is not last gives 77 > 75, so a soft break
            // comes first.
            if (column + piece.size() > room) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        // Hard line breaks stay as CRLF.
        out += kCrlf;
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    // Base64 in lines of 76 characters, each ended by CRLF.
    for (qsizetype i = 0; i < b64.size(); i += 76) {
        out += b64.mid(i, 76);
        out += kCrlf;
    }
    return out;
}

QByteArray contentTypeOf(const QString& fileName)
{
    // The type follows the file suffix in any case; unknown suffixes get application/octet-stream.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    if (ext == QLatin1String("txt"))
        return "text/plain";
    if (ext == QLatin1String("csv"))
        return "text/csv";
    if (ext == QLatin1String("xml"))
        return "application/xml";
    if (ext == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (ext == QLatin1String("zip"))
        return "application/zip";
    return "application/octet-stream";
}

// The name and filename parameters of an attachment: a quoted string for plain names, else
// RFC 2231 (filename*=UTF-8''...) and an encoded-word in name= for older readers.
QByteArray attachmentHeaders(const QString& fileName)
{
    const QByteArray utf8 = fileName.toUtf8();
    // A plain name is ASCII, under 200 bytes, without controls, quote or backslash.
    bool plain = isAscii(utf8) && utf8.size() < 200;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"' || c == '\\')
            plain = false;
    const QByteArray type = contentTypeOf(fileName);
    if (plain) {
        return "Content-Type: " + type + ";\r\n name=\"" + utf8 + "\"\r\n"
            + "Content-Disposition: attachment;\r\n filename=\"" + utf8 + "\"\r\n";
    }
    QByteArray percent;
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        // RFC 2231 attribute characters stay; every other byte becomes %XX in upper-case hex: a
        // space gives %20, é (C3 A9 in UTF-8) gives %C3%A9.
        const bool attributeChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || QByteArrayView("!#$&+-.^_`|~").contains(ch);
        if (attributeChar)
            percent += ch;
        else
            percent += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    QByteArray name = "Content-Type: " + type + ";";
    for (const QByteArray& w : encodedWords(fileName))
        name += (name.endsWith(';') ? "\r\n name=\"" : "\r\n ") + w;
    name += "\"\r\n";
    return name + "Content-Disposition: attachment;\r\n filename*=UTF-8''" + percent + "\r\n";
}

} // namespace

QString checkAddress(const QString& raw, const QString& what, QByteArray* ascii)
{
    // Checked before trimming, so a trailing line break is an error rather than silently removed.
    if (hasControl(raw))
        return controlError(what);
    const QString address = raw.trimmed();
    if (address.isEmpty())
        return QStringLiteral("The %1 is empty.").arg(what);
    const QString invalid = QStringLiteral("The %1 \"%2\" is not a valid e-mail address.").arg(what, address);
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    // The last '@' splits the address; it needs something on both sides.
    if (at <= 0 || at == address.size() - 1)
        return invalid;
    const QByteArray local = address.left(at).toUtf8();
    if (!isAscii(local))
        return QStringLiteral("The %1 \"%2\" has characters outside ASCII before the \"@\"; such addresses cannot be sent to.")
            .arg(what, address);
    // Dot-atom rules for the local part: at most 64 bytes, no leading, trailing or doubled dot.
    if (local.size() > 64 || local.startsWith('.') || local.endsWith('.') || local.contains(".."))
        return invalid;
    for (const char c : local)
        if (!isAtext(c) && c != '.')
            return invalid;
    const QString domainText = address.mid(at + 1);
    QByteArray domain;
    if (domainText.startsWith(QLatin1Char('[')) && domainText.endsWith(QLatin1Char(']'))) {
        domain = domainText.toLatin1();
        for (const char c : domain.mid(1, domain.size() - 2))
            if (!QChar::isLetterOrNumber(c) && c != '.' && c != ':')
                return invalid;
    } else {
        // An international domain becomes its ACE form; toAce gives empty when it cannot convert.
        domain = QUrl::toAce(domainText);
        if (domain.isEmpty() || domain.startsWith('.') || domain.endsWith('.') || domain.contains(".."))
            return invalid;
        for (const char c : domain)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
                return invalid;
    }
    // The ASCII form is given only when every check passed.
    if (ascii)
        *ascii = local + '@' + domain;
    return {};
}

QByteArray hostForUrl(const QString& host)
{
    const QString h = host.trimmed();
    // A colon outside brackets marks an IPv6 literal, which the URL needs in brackets.
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        return '[' + h.toLatin1() + ']';   // IPv6 literal
    if (h.startsWith(QLatin1Char('[')))
        return h.toLatin1();
    return QUrl::toAce(h);
}

QString checkSettings(const SmtpSettings& s)
{
    if (hasControl(s.host))
        return controlError(QStringLiteral("outgoing mail server"));
    const QString host = s.host.trimmed();
    if (host.isEmpty())
        return QStringLiteral("The outgoing mail server is not set.");
    const QByteArray urlHost = hostForUrl(host);
    // Besides name characters, colons and brackets admit IPv6 literals, and '_' is allowed too.
    bool hostOk = !urlHost.isEmpty();
    for (const char c : urlHost)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
              || c == '-' || c == '.' || c == ':' || c == '[' || c == ']' || c == '_'))
            hostOk = false;
    if (!hostOk)
        return QStringLiteral("The outgoing mail server \"%1\" is not a valid host name.").arg(host);
    if (s.port < 1 || s.port > 65535)
        return QStringLiteral("The outgoing mail server port %1 is not valid.").arg(s.port);
    if (QString e = checkAddress(s.fromAddress, QStringLiteral("sender's e-mail address")); !e.isEmpty())
        return e;
    if (hasControl(s.fromName))
        return controlError(QStringLiteral("sender's name"));
    if (hasControl(s.organization))
        return controlError(QStringLiteral("organization"));
    if (s.authenticate) {
        if (s.user.isEmpty())
            return QStringLiteral("The log-on name for the outgoing mail server is not set.");
        if (s.user.contains(QChar(0)) || s.password.contains(QChar(0)))
            return controlError(QStringLiteral("log-on name or password"));
    }
    return {};
}

QString checkMessage(const MailMessage& m)
{
    if (QString e = checkAddress(m.to, QStringLiteral("recipient's e-mail address")); !e.isEmpty())
        return e;
    if (hasControl(m.toName))
        return controlError(QStringLiteral("recipient's name"));
    if (hasControl(m.subject))
        return controlError(QStringLiteral("e-mail subject"));
    return {};
}

QByteArray buildMimeMessage(const SmtpSettings& settings, const MailMessage& message, QString* error)
{
    // Settings are checked first, so their problem is the one reported.
    QString problem = checkSettings(settings);
    if (problem.isEmpty())
        problem = checkMessage(message);
    QByteArray from;
    QByteArray to;
    if (problem.isEmpty()) {
        // The checks already passed, so these calls only fill in the ASCII addresses.
        checkAddress(settings.fromAddress, {}, &from);
        checkAddress(message.to, {}, &to);
    }

    struct Attachment {
        QString name;
        QByteArray data;
    };
    QList<Attachment> attachments;
    // Each attachment is read whole into memory; the first unreadable file ends the loop.
    for (const QString& path : message.attachmentPaths) {
        if (!problem.isEmpty())
            break;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("Cannot read the attachment \"%1\": %2").arg(path, f.errorString());
            break;
        }
        attachments.push_back({QFileInfo(path).fileName(), f.readAll()});
        // A read error shows only after readAll, so it is checked afterwards.
        if (f.error() != QFileDevice::NoError) {
            problem = QStringLiteral("Cannot read the attachment \"%1\": %2").arg(path, f.errorString());
            break;
        }
    }
    // On any problem nothing is built; the reason goes to error when one is given.
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    if (error)
        error->clear();

    QByteArray out;
    out += "Date: " + rfc5322Date(QDateTime::currentDateTime()) + kCrlf;
    out += headerField("From", mailboxTokens(settings.fromName, from));
    out += "Sender: " + from + kCrlf;
    if (!settings.organization.trimmed().isEmpty())
        out += headerField("Organization", unstructuredTokens(settings.organization.trimmed()));
    out += headerField("To", mailboxTokens(message.toName, to));
    // The Subject field is written even when the subject is empty.
    out += headerField("Subject", unstructuredTokens(message.subject));
    out += "Message-ID: " + messageId(from) + kCrlf;
    out += "MIME-Version: 1.0" + kCrlf;

    const QByteArray text = crlfLines(message.body);
    // The text part's encoding follows from the CRLF body: 7bit when it can go unchanged, else
    // quoted-printable.
    const bool qp = needsQuotedPrintable(text);
    const QByteArray textHeaders = QByteArrayLiteral("Content-Type: text/plain; charset=utf-8\r\n")
        + "Content-Transfer-Encoding: " + (qp ? "quoted-printable" : "7bit") + kCrlf;
    const QByteArray textBody = qp ? quotedPrintable(text) : text;

    // Without attachments the text part's headers join the message headers and there is no
    // multipart.
    if (attachments.isEmpty()) {
        out += textHeaders + kCrlf + textBody;
        return out;
    }

    // Quoted-printable and base64 never contain "=_"; a 7bit body is checked.
    QByteArray boundary;
    do {
        // 12 random bytes give 24 hex digits after the fixed prefix.
        boundary = "=_HvPart_" + randomHex(12);
    } while (textBody.contains("--" + boundary));

    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"" + kCrlf;
    out += kCrlf;
    // The preamble before the first boundary is for readers without MIME support; MIME readers
    // skip it.
    out += "This is a multi-part message in MIME format." + kCrlf;
    // The CRLF before each "--boundary" belongs to the delimiter, so the body's own final CRLF
    // stays part of its content.
    out += kCrlf + "--" + boundary + kCrlf;
    out += textHeaders + kCrlf + textBody;
    for (const Attachment& a : attachments) {
        out += kCrlf + "--" + boundary + kCrlf;
        out += attachmentHeaders(a.name);
        out += "Content-Transfer-Encoding: base64" + kCrlf;
        out += kCrlf;
        out += base64Lines(a.data);
    }
    // The closing delimiter adds "--" after the boundary.
    out += kCrlf + "--" + boundary + "--" + kCrlf;
    return out;
}

} // namespace hv::mail
