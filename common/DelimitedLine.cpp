#include "DelimitedLine.h"

#include <QStringDecoder>

#include <algorithm>

namespace hv {

namespace {

QString finish(QString value, Apostrophes apostrophes)
{
    if (apostrophes == Apostrophes::Blanked)
        value.replace(u'\'', u' ');
    qsizetype n = value.size();
    while (n > 0 && value[n - 1] == u' ')
        --n;
    value.truncate(n);
    return value;
}

} // namespace

SplitLine SplitDelimitedLine(const QString& line, QChar delimiter, Apostrophes apostrophes, int maxCount)
{
    SplitLine out;
    const qsizetype n = line.size();
    qsizetype pos = 0;
    // Whether a value starts at `pos` although the line ends there (the line ended with D).
    bool pendingEmpty = false;
    while (pos < n || pendingEmpty) {
        if (maxCount > 0 && out.values.size() >= maxCount) {
            out.position = pos;
            return out;
        }
        pendingEmpty = false;
        QString value;
        const QChar first = pos < n ? line[pos] : QChar();
        if (pos < n && (first == u'"' || first == u'\'')) {
            qsizetype i = pos + 1;
            while (i < n) {
                if (line[i] == first) {
                    if (i + 1 < n && line[i + 1] == first) {   // a doubled quote: one quote
                        value += first;
                        i += 2;
                        continue;
                    }
                    break;
                }
                value += line[i];
                ++i;
            }
            if (i >= n) {   // never closed: the rest of the line
                pos = n;
            } else {
                // i is the closing quote; the character after it is taken to be D.
                const qsizetype skipped = i + 1;
                if (skipped < n) {
                    pos = skipped + 1;
                    pendingEmpty = pos == n && line[skipped] == delimiter;
                } else {
                    pos = n;
                }
            }
        } else {
            qsizetype end = line.indexOf(delimiter, pos);
            if (end < 0) {
                value = line.mid(pos);
                pos = n;
            } else {
                value = line.mid(pos, end - pos);
                pos = end + 1;
                pendingEmpty = pos == n;
            }
        }
        out.values.append(finish(value, apostrophes));
    }
    return out;
}

void ParseData(const QString& line, QChar delimiter, QStringList& lines, int maxCount, qsizetype& position)
{
    SplitLine split = SplitDelimitedLine(line, delimiter, Apostrophes::Kept, maxCount);
    lines = std::move(split.values);
    position = split.position;
}

QChar ImportDelimiter(int choice)
{
    switch (choice) {
    case 1: return u';';
    case 2: return u'\t';
    default: return u',';
    }
}

namespace {

// Windows-1252: Latin-1 except 0x80..0x9F; the five unassigned codes stay as their C1 codes.
void appendWindows1252(QString& out, QByteArrayView bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[at + i] = (b >= 0x80 && b <= 0x9F) ? QChar(high[b - 0x80]) : QChar(b);
    }
}

void appendLine(QString& out, QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        appendWindows1252(out, bytes);
    else
        out += text;
}

// C0 (below 0x20), DEL and C1 (0x80 to 0x9F: also what the five Windows-1252 bytes without a
// character decode to).
bool isControl(QChar c, QChar delimiter)
{
    const char16_t u = c.unicode();
    return (u < 0x20 || (u >= 0x7F && u <= 0x9F)) && c != delimiter;
}

// A file's bytes without its byte-order mark and its final end-of-file mark.
QByteArrayView fileBody(QByteArrayView bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    if (bytes.endsWith('\x1a'))
        bytes.chop(1);
    return bytes;
}

} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    const QByteArrayView rest = fileBody(bytes);
    QString out;
    out.reserve(rest.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\r' || rest[i] == '\n') {
            appendLine(out, rest.sliced(start, i - start));
            out += QChar::fromLatin1(rest[i]);
            start = i + 1;
        }
    }
    appendLine(out, rest.sliced(start));
    return out;
}

ImportLineReader::ImportLineReader(QByteArrayView bytes) : rest_(fileBody(bytes)) {}

bool ImportLineReader::next(QString& line)
{
    if (rest_.isEmpty())
        return false;
    qsizetype end = 0;
    while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n')
        ++end;
    QString text;
    appendLine(text, rest_.first(end));
    if (end == rest_.size()) {
        // The last piece, without a line end: a line unless it decodes to nothing (a lone
        // byte-order mark, which the decoder drops).
        rest_ = QByteArrayView();
        if (text.isEmpty())
            return false;
    } else {
        // CR LF is one line end, also with a lone byte-order mark between them: in the decoded
        // text nothing stands between the two.
        qsizetype next = end + 1;
        if (rest_[end] == '\r') {
            const QByteArrayView after = rest_.sliced(next);
            if (after.startsWith('\n'))
                next += 1;
            else if (after.startsWith("\xef\xbb\xbf\n"))
                next += 4;
        }
        rest_ = rest_.sliced(next);
    }
    line = std::move(text);
    return true;
}

qsizetype FirstControlCharacter(const QString& line, QChar delimiter)
{
    for (qsizetype i = 0; i < line.size(); ++i)
        if (isControl(line[i], delimiter))
            return i;
    return -1;
}

QString ControlCharacterFault(const QString& line, QChar delimiter, int lineNumber)
{
    const qsizetype at = FirstControlCharacter(line, delimiter);
    if (at < 0)
        return {};
    // The values that start before the character; the character stands in the last of them, or
    // opens the first value.
    const qsizetype before = SplitDelimitedLine(line.left(at), delimiter, Apostrophes::Kept).values.size();
    return QStringLiteral("Line %1, column %2 holds the control character 0x%3.")
        .arg(lineNumber)
        .arg(std::max<qsizetype>(before, 1))
        .arg(QString::number(line[at].unicode(), 16).toUpper().rightJustified(2, u'0'));
}

QString ControlPictures(QString text)
{
    for (QChar& c : text) {
        if (!isControl(c, u'\t'))
            continue;
        const char16_t u = c.unicode();
        c = QChar(u < 0x20 ? 0x2400 + u : u == 0x7F ? 0x2421 : 0x2426);
    }
    return text;
}

QStringList ImportLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.append(text.mid(start, i - start));
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace hv
