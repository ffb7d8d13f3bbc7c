#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace hv {

namespace {

bool isSectionLine(const QString& t) { return t.startsWith(u'[') && t.contains(u']'); }
QString sectionName(const QString& t) { return t.mid(1, t.indexOf(u']') - 1).trimmed(); }
bool isComment(const QString& t) { return t.startsWith(u';') || t.startsWith(u'#'); }

} // namespace

bool IniFile::load(const QString& path)
{
    lines_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    setText(QString::fromLatin1(f.readAll()));
    return true;
}

void IniFile::setText(const QString& text)
{
    crlf_ = text.contains(QLatin1String("\r\n"));
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = t.split(u'\n');
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

QString IniFile::text() const
{
    const QString eol = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return lines_.isEmpty() ? QString() : lines_.join(eol) + eol;
}

bool IniFile::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text().toLatin1());
    return f.commit();
}

qsizetype IniFile::find(const QString& section, const QString& key, qsizetype* sectionEnd) const
{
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
    QString v = line.mid(line.indexOf(u'=') + 1).trimmed();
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
        lines_[i] = line.left(line.indexOf(u'=') + 1) + value;
        return;
    }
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
    lines_.removeAt(i);
    return true;
}

} // namespace hv
