#pragma once
// A report: a template (an XML file of our own format, see docs/report-format.md) bound to
// in-memory data sets and laid out into a Document of pages.
#include "DataSet.h"
#include "Document.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

namespace hv::report {

namespace detail {
struct TemplateDef;
}

// The most a template file may hold: over two hundred times the largest template shipped (18 KB).
// The reader holds a template at about forty-five times its size.
constexpr qint64 kTemplateFileCap = 4LL << 20;
// The most a picture file that a template names (a logo, a signature) may hold: a photograph of
// many million pixels fits; the picture is read whole, then decoded from memory.
constexpr qint64 kPictureFileCap = 16LL << 20;

class Report {
public:
    Report();
    ~Report();
    Report(Report&&) noexcept;
    Report& operator=(Report&&) noexcept;

    // Loads a template file. Answers an error text, empty on success. After a failure the report
    // holds no template at all (an earlier one is dropped), so nothing stale is ever printed.
    // A file larger than kTemplateFileCap is refused unread, as are a FIFO, a device and a folder
    // (never waited for); one whose memory cannot be had is refused as an unreadable one is. A
    // picture file the template names is read the same way (kPictureFileCap), and a refused one
    // is an error of the template that says why.
    // The file is read every time; when it holds exactly what this report parsed from it last
    // (and draws no picture files, which may have changed), the parsed template is kept.
    QString loadFile(const QString& path);
    // The same from memory; `name` names the report in messages, `baseFolder` is where picture
    // files of the template are looked for.
    QString loadXml(const QByteArray& xml, const QString& name = QStringLiteral("report"),
                    const QString& baseFolder = QString());
    bool isLoaded() const;
    // The template's base name ("BOLBoth").
    QString name() const;

    // Adds a data set, replacing one of the same name (case-insensitive).
    void setDataSet(DataSet dataSet);
    void clearDataSets();
    // A named value that expressions read like a variable ("[SkipCells]"); overrides a
    // <parameter> default of the template.
    void setParameter(const QString& name, const QVariant& value);
    // The document title (preview caption, PDF title); the template's title when not set.
    void setTitle(const QString& title);
    // The date and time printed by [Date] and [Time]; now when not set.
    void setRunDate(const QDateTime& when);

    // Binds the template to the data sets and parameters, then lays out the pages. Answers an
    // error text, empty on success: no template, a missing data set, an unknown field or
    // variable (named in the text), an aggregate in a band that cannot have one.
    QString prepare(Document& out);

private:
    std::unique_ptr<detail::TemplateDef> def_;
    QString filePath_;     // the file def_ was parsed from, with its content
    QByteArray fileXml_;
    std::vector<DataSet> dataSets_;
    QVariantMap params_;
    QString title_;
    QDateTime runDate_;
};

// The template file of a report: the report folder, a "/" when it has none at its end, the
// report link and ".fr3".
QString templateFile(const QString& reportFolder, const QString& reportLink);

} // namespace hv::report
