/*
 * Keeps a settings file as its list of lines, with no line ends, plus the line end and encoding it
 * was read with, so text() and save give back every untouched line as it was. load reads the bytes
 * with a size cap, setBytes picks the encoding from a leading byte-order mark and decodes, and
 * setText splits the text into lines. Every look-up and edit goes through find, which walks the
 * lines tracking the current section. setValue rewrites a key's line after its '=', or inserts a
 * new line where the section's entries end.
 */
#include "IniFile.h"

#include "FileBytes.h"

#include <QFile>
#include <QSaveFile>

namespace hv {

namespace {

// A trimmed line is a header when it starts with '[' and has a ']' anywhere; text after the ']' is
// ignored.
bool isSectionLine(const QString& t) { return t.startsWith(u'[') && t.contains(u']'); }
// The text between '[' and the first ']', trimmed: "[ Paths ] x" gives "Paths".
QString sectionName(const QString& t) { return t.mid(1, t.indexOf(u']') - 1).trimmed(); }
// Tested on trimmed lines: a comment neither matches a key nor moves a section's end in find.
bool isComment(const QString& t) { return t.startsWith(u';') || t.startsWith(u'#'); }

} // namespace

bool IniFile::load(const QString& path)
{
    // Cleared first, so a failed read leaves the object empty.
    lines_.clear();
    // Found by its name in a folder: only a plain file of a settings file's size is read (a FIFO
    // put in its place is not waited for).
    const auto bytes = ReadFileBytes(path, kMostBytes);
    if (!bytes.ok)
        return false;
    setBytes(bytes.value);
    return true;
}

void IniFile::setBytes(const QByteArray& bytes)
{
    QString text;
    // The three-byte mark is dropped before decoding; encoding_ keeps it, so save writes it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.startsWith("\xFF\xFE");
        encoding_ = little ? Encoding::Utf16LE : Encoding::Utf16BE;
        const QByteArray body = bytes.mid(2);
        // Each pair of bytes makes one UTF-16 code unit: a body of 6 bytes gives 3 characters.
        QString decoded(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            // In little-endian order the first byte of a pair is the low one: bytes 41 00 give
            // 0x0041.
            const auto lo = static_cast<uchar>(body[little ? i : i + 1]);
            const auto hi = static_cast<uchar>(body[little ? i + 1 : i]);
            decoded[i / 2] = QChar(static_cast<char16_t>(hi << 8 | lo));
        }
        text = decoded;
    } else {
        // With no mark, each byte becomes the character of the same code, so toLatin1 on save
        // gives the same bytes back for unchanged text.
        encoding_ = Encoding::SingleByte;
        text = QString::fromLatin1(bytes);
    }
    setText(text);
}

void IniFile::setText(const QString& text)
{
    // The first line end decides how new lines are ended; every kind ends a line.
    eol_ = QStringLiteral("\n");
    // Only the first line end counts: "a\r\nb\nc" gives CR LF. A text with no line end keeps "\n".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            break;
        if (text[i] == u'\r') {
            eol_ = i + 1 < text.size() && text[i + 1] == u'\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
            break;
        }
    }
    lines_.clear();
    qsizetype start = 0;
    // Each CR, LF or CR LF pair closes one line: "a\r\n\rb" gives "a", "" and "b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines_ << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A last line with no end is kept. A final line end adds no empty line, because text() ends
    // every line with eol_.
    if (start < text.size())
        lines_ << text.mid(start);
}

QString IniFile::text() const
{
    // An empty list gives the empty text, not a lone line end.
    return lines_.isEmpty() ? QString() : lines_.join(eol_) + eol_;
}

bool IniFile::hasSection(const QString& section) const
{
    for (const QString& line : lines_) {
        const QString t = line.trimmed();
        if (isSectionLine(t) && sectionName(t).compare(section, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IniFile::save(const QString& path) const
{
    // The save's rename would replace a FIFO, and follows a link to a device: looked at first.
    if (!OpenNamedFile(path, FileUse::Look).ok)
        return false;
    // QSaveFile writes a temporary file and commit renames it over the name, so a failed write
    // leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString t = text();
    QByteArray bytes;
    switch (encoding_) {
    case Encoding::SingleByte:
        bytes = t.toLatin1();
        break;
    case Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + t.toUtf8();
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool little = encoding_ == Encoding::Utf16LE;
        bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        // Each code unit is written as two bytes in the order the mark names: 0x0041 little-endian
        // gives 41 00.
        for (const QChar c : t) {
            const char16_t u = c.unicode();
            const char lo = static_cast<char>(u & 0xFF);
            const char hi = static_cast<char>(u >> 8);
            bytes.append(little ? lo : hi);
            bytes.append(little ? hi : lo);
        }
        break;
    }
    }
    f.write(bytes);
    // True only when commit put the new file in place.
    return f.commit();
}

qsizetype IniFile::find(const QString& section, const QString& key, qsizetype* sectionEnd) const
{
    // inSection is set again at every header. A section that appears twice is searched in both
    // places, and sectionEnd follows its last entry. The first matching key line wins.
    bool inSection = false;
    *sectionEnd = -1;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionLine(t)) {
            inSection = sectionName(t).compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                *sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!t.isEmpty() && !isComment(t))
            *sectionEnd = i + 1;
        const qsizetype eq = t.indexOf(u'=');
        // eq > 0 means a line starting with '=' never matches. The key is compared trimmed and
        // without regard to case.
        if (eq > 0 && !isComment(t) && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    qsizetype end = 0;
    const qsizetype i = find(section, key, &end);
    if (i < 0)
        return std::nullopt;
    const QString& line = lines_[i];
    // Everything after the first '=' of the raw line, so a value may hold '=': 'K = "a=b" ' gives
    // a=b.
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
    // At least two characters, so a lone quote is kept as the value.
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    return value(section, key).value_or(defaultValue);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    qsizetype end = 0;
    const qsizetype i = find(section, key, &end);
    if (i >= 0) {
        const QString& line = lines_[i];
        // Keeps the line up to and including '=' and puts the raw value after it, with no quotes
        // added: "Key = old" becomes "Key =new".
        lines_[i] = line.left(line.indexOf(u'=') + 1) + value;
        return;
    }
    // Missing section: a blank line goes before the new header unless the list is empty or already
    // ends blank. The key then goes right after the header.
    if (end < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_ << QString();
        lines_ << u'[' + section + u']';
        end = lines_.size();
    }
    lines_.insert(end, key + u'=' + value);
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    qsizetype end = 0;
    const qsizetype i = find(section, key, &end);
    if (i < 0)
        return false;
    // Only the first matching line goes; the section header stays even when it is left empty.
    lines_.removeAt(i);
    return true;
}

} // namespace hv
