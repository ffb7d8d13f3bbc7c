/*
 * Reads the minimum data's QueryControl and QueryMaster JSON files from the source tree into
 * values the tests can compare against. minimumRows opens one table file and returns its "rows"
 * array. minimumCatalogueRows copies each catalogue object's fields into a QueryControlRow, and
 * minimumCatalogue builds a QueryCatalogue from those rows. minimumStandardReports copies each
 * QueryMaster object into a StandardReport.
 */
#pragma once
// The field catalogue and the standard reports as the minimum data holds them
// (data/minimum/QueryControl.json and QueryMaster.json), read for the tests.
#include "QueryCatalogue.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace hvtest {

// A failed open is recorded as a non-fatal test failure and reading goes on. readAll on the
// unopened file yields no bytes, the parsed document is null, and the function returns an empty
// array, so callers see no rows rather than a crash.
inline QJsonArray minimumRows(const QString& table)
{
    QFile f(sourceDir() + QStringLiteral("/data/minimum/") + table + QStringLiteral(".json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QJsonDocument::fromJson(f.readAll()).object().value(u"rows").toArray();
}

inline std::vector<hv::reports::QueryControlRow> minimumCatalogueRows()
{
    std::vector<hv::reports::QueryControlRow> rows;
    for (const QJsonValue& v : minimumRows(QStringLiteral("QueryControl"))) {
        // A key missing from the object converts to an empty string or to false, so a sparse row
        // still yields a complete QueryControlRow.
        const QJsonObject o = v.toObject();
        hv::reports::QueryControlRow r;
        r.QyCtl_FName = o.value(u"QyCtl_FName").toString();
        r.QyCtl_FType = o.value(u"QyCtl_FType").toString();
        r.QyCtl_TName = o.value(u"QyCtl_TName").toString();
        r.QyCtl_HName0 = o.value(u"QyCtl_HName0").toString();
        r.QyCtl_HName1 = o.value(u"QyCtl_HName1").toString();
        r.QyCtl_QName = o.value(u"QyCtl_QName").toString();
        r.QyCtl_Spcl = o.value(u"QyCtl_Spcl").toBool();
        r.QyCtl_Show = o.value(u"QyCtl_Show").toBool();
        rows.push_back(r);
    }
    return rows;
}

// The catalogue is built from exactly the rows read above, so tests see the same fields the JSON
// file lists.
inline hv::reports::QueryCatalogue minimumCatalogue() { return hv::reports::QueryCatalogue(minimumCatalogueRows()); }

// A standard report of the minimum data.
struct StandardReport {
    QString link, owner, title, cat, subCat, dateField, routine;
    QStringList lines;
    bool show = false;
};

inline std::vector<StandardReport> minimumStandardReports()
{
    std::vector<StandardReport> out;
    for (const QJsonValue& v : minimumRows(QStringLiteral("QueryMaster"))) {
        const QJsonObject o = v.toObject();
        StandardReport r;
        r.link = o.value(u"QyMast_ReportLink").toString();
        r.owner = o.value(u"QyMast_UserID").toString();
        r.title = o.value(u"QyMast_Title").toString();
        r.cat = o.value(u"QyMast_Cat").toString();
        r.subCat = o.value(u"QyMast_SubCat").toString();
        r.dateField = o.value(u"QyMast_FieldDateAffects").toString();
        r.routine = o.value(u"QyMast_SpecialRoutine").toString();
        // The report's lines sit in a "lines" array inside the QyMast_Data object. Each entry is
        // taken as text, so a non-string entry becomes an empty line.
        for (const QJsonValue& line : o.value(u"QyMast_Data").toObject().value(u"lines").toArray())
            r.lines << line.toString();
        r.show = o.value(u"QyMast_Show").toBool();
        out.push_back(r);
    }
    return out;
}

} // namespace hvtest
