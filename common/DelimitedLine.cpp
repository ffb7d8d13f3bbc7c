#include "DelimitedLine.h"

#include <QStringDecoder>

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

QString DecodeImportText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // Windows-1252: Latin-1 except 0x80..0x9F; the five unassigned codes stay as their C1 codes.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out;
    out.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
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
