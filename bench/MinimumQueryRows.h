/*
 * Reads the JSON files under data/minimum in the source tree and turns each file's "rows" array
 * into the report types the benchmarks need. minimumCatalogueRows copies every QueryControl row
 * field by field, and minimumStandardReport scans QueryMaster for the first row whose report link
 * matches, joining its data lines with newlines. A file that cannot be opened, or a link no row
 * holds, stops the program.
 */
#pragma once
// The field catalogue and a standard report as the minimum data holds them (data/minimum), read
// from the source tree for the benchmarks.
#include "QueryCatalogue.h"
#include "ReportRuns.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace hvbench {

inline QJsonArray minimumRows(const char* table)
{
    QFile f(QStringLiteral(HV_SOURCE_DIR "/data/minimum/") + QLatin1String(table) + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    // A file that opens but holds no JSON object with a "rows" array yields an empty array, not an
    // error.
    return QJsonDocument::fromJson(f.readAll()).object().value(u"rows").toArray();
}

inline std::vector<hv::reports::QueryControlRow> minimumCatalogueRows()
{
    std::vector<hv::reports::QueryControlRow> rows;
    for (const QJsonValue& v : minimumRows("QueryControl")) {
        const QJsonObject o = v.toObject();
        hv::reports::QueryControlRow r;
        // A key a row lacks reads as an empty string here and as false for the two flags.
        r.QyCtl_FName = o.value(u"QyCtl_FName").toString();
        r.QyCtl_FType = o.value(u"QyCtl_FType").toString();
        r.QyCtl_TName = o.value(u"QyCtl_TName").toString();
        r.QyCtl_HName0 = o.value(u"QyCtl_HName0").toString();
        r.QyCtl_QName = o.value(u"QyCtl_QName").toString();
        r.QyCtl_Spcl = o.value(u"QyCtl_Spcl").toBool();
        r.QyCtl_Show = o.value(u"QyCtl_Show").toBool();
        rows.push_back(r);
    }
    return rows;
}

inline hv::reports::StandardReport minimumStandardReport(const QString& link)
{
    for (const QJsonValue& v : minimumRows("QueryMaster")) {
        const QJsonObject o = v.toObject();
        if (o.value(u"QyMast_ReportLink").toString() != link)
            continue;
        QStringList lines;
        for (const QJsonValue& line : o.value(u"QyMast_Data").toObject().value(u"lines").toArray())
            lines << line.toString();
        // Braced values fill StandardReport by position, so their order must follow its members.
        return {link, o.value(u"QyMast_Title").toString(), lines.join(u'\n'), o.value(u"QyMast_FieldDateAffects").toString(),
                o.value(u"QyMast_SpecialRoutine").toString()};
    }
    qFatal("no standard report %s", qPrintable(link));
    return {};
}

} // namespace hvbench
