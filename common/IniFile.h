#pragma once
// Settings files of the "[Section]" / "Key=Value" form. Sections and keys match without regard
// to case; writing changes only the line of the key concerned and keeps every other line,
// comment and blank line as it was.
#include <QString>
#include <QStringList>
#include <optional>

namespace hv {

class IniFile {
public:
    IniFile() = default;
    // False when the file cannot be read; the object is then empty.
    bool load(const QString& path);
    void setText(const QString& text);
    QString text() const;
    // Writes through a temporary file that replaces the old one only when complete.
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
    QStringList lines_;
    bool crlf_ = false;
};

} // namespace hv
