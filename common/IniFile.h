#pragma once
// Settings files of the "[Section]" / "Key=Value" form. Sections and keys match without regard
// to case; writing changes only the line of the key concerned and keeps every other line,
// comment and blank line as it was. Files are read as single-byte text unless they begin with a
// UTF-8 or UTF-16 byte-order mark; lines may end in CR LF, LF or CR alone. A save writes the
// file back in the encoding and with the line ends it was read with.
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

class IniFile {
public:
    IniFile() = default;
    // The most of a settings file that is read: far more than any holds.
    static constexpr qint64 kMostBytes = 4 << 20;
    // False when the file cannot be read, is no plain file or is larger than kMostBytes; the
    // object is then empty.
    bool load(const QString& path);
    // The bytes of a settings file, read as load reads the file (its byte-order mark decides).
    void setBytes(const QByteArray& bytes);
    void setText(const QString& text);
    QString text() const;
    // True when the file has a "[section]" line (compared without regard to case).
    bool hasSection(const QString& section) const;
    // Writes through a temporary file that replaces the old one only when complete (through a
    // link, the file it leads to). False, leaving it as it is, when something other than a plain
    // file is at the name (a FIFO, a device, a folder).
    bool save(const QString& path) const;

    // The value with blanks around it removed and one pair of surrounding double quotes taken
    // off; nothing when the section or key is missing. A key present with an empty value gives
    // the empty text.
    std::optional<QString> value(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // True when the key was there.
    bool removeKey(const QString& section, const QString& key);

private:
    // Index of the key's line, or -1; `sectionEnd` gets the line after the section's last entry
    // (-1 when the section is missing).
    qsizetype find(const QString& section, const QString& key, qsizetype* sectionEnd) const;
    enum class Encoding { SingleByte, Utf8Bom, Utf16LE, Utf16BE };
    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
    Encoding encoding_ = Encoding::SingleByte;
};

} // namespace hv
