/*
 * Builds the text of a report e-mail, proposes export file names, reads the "$SYS" mail settings
 * and turns a work table into laid-out pages. readWorkTable reads the rows into a DataSet. The two
 * prepareWorkTableReport overloads pass that DataSet to a Report and lay out a Document. The first
 * overload also loads the template from the report folder; the second reuses the template the
 * Report already holds. Both first empty `out` and the report's data sets, and both empty `out`
 * again when the layout fails.
 */
#include "ReportRunner.h"

#include "PathRows.h"

namespace hv::report {

QStringList reportMailLines(const QString& title)
{
    return {QStringLiteral("Attached is the report, \"%1\".").arg(title), QString(), QString(),
            QStringLiteral("(This report was produced from Halvern software. %1)").arg(QLatin1String(kMakerWebAddress))};
}

QString exportFileName(const QString& reportLink, const QString& billNo)
{
    const QString bill = billNo.trimmed();
    // Both parts are trimmed: "BOLBoth" with bill " 12 " gives "BOLBoth-12.pdf", and an empty bill
    // gives "BOLBoth.pdf".
    return reportLink.trimmed() + (bill.isEmpty() ? QString() : QStringLiteral("-") + bill) + QStringLiteral(".pdf");
}

void readMailSettings(db::Connection& pathConnection, MailExport& mail)
{
    // The setting is assigned only when its row exists, so a missing row keeps the value already
    // in `mail`.
    const auto copy = [&](const char* key, QString& into) {
        if (const auto row = FindPathRow(pathConnection, QLatin1String(kSystemUser), QLatin1String(key)))
            into = row->path;
    };
    copy("EMAIL_ADDRESS", mail.fromAddress);
    copy("EMAIL_NAME", mail.fromName);
    copy("EMAIL_ORG", mail.organisation);
    copy("EMAIL_SMTP", mail.server);
    copy("EMAIL_AUTH_NAME", mail.userName);
    copy("EMAIL_AUTH_PSWD", mail.password);
    QString port;
    // The port text goes into a local first, so that "587 " sets 587 while "abc" or a missing row
    // leaves the previous port.
    copy("EMAIL_SMTP_PORT", port);
    bool ok = false;
    const int n = port.trimmed().toInt(&ok);
    if (ok)
        mail.port = n;
    // Read apart from the others because it becomes a flag: any trimmed value other than "1" turns
    // logging on off, and a missing row leaves it unchanged.
    if (const auto row = FindPathRow(pathConnection, QLatin1String(kSystemUser), QStringLiteral("EMAIL_AUTH")))
        mail.authenticate = row->path.trimmed() == QLatin1String("1");
}

QString readWorkTable(db::Connection& connection, const QString& workTable, const QString& dataSetName, DataSet& out)
{
    // Resetting first means every failure below leaves an empty data set carrying the requested
    // name.
    out = DataSet(dataSetName, {});
    // The name is put straight into the SQL text, so it is checked before the statement is built.
    if (!db::Dialect::isSafeName(workTable))
        return QStringLiteral("\"%1\" is not the name of a work table.").arg(workTable);
    // The first column is the key: the rows come in its order, read in one statement.
    const auto rows = connection.query(QStringLiteral("SELECT * FROM ") + db::Dialect::tableRef(workTable)
                                       + QStringLiteral(" ORDER BY 1"));
    if (!rows)
        return QStringLiteral("The work table %1 could not be read: %2").arg(workTable, connection.lastError());
    // A result with no columns, or whose first column name fails the same name check, is refused
    // as having no key column.
    if (rows->columns().isEmpty() || !db::Dialect::isSafeName(rows->columns().front()))
        return QStringLiteral("The work table %1 has no key column.").arg(workTable);
    out = DataSet::fromRows(dataSetName, *rows);
    return {};
}

QString prepareWorkTableReport(db::Connection& connection, const QString& reportFolder, const QString& reportLink,
                               const QString& workTable, const QString& dataSetName, const QString& title,
                               Report& report, Document& out)
{
    out = Document();
    report.clearDataSets();
    DataSet rows;
    QString err = readWorkTable(connection, workTable, dataSetName, rows);
    // The template is loaded even when the rows could not be read, so that the component
    // never keeps the template of an earlier report.
    const QString loadErr = report.loadFile(templateFile(reportFolder, reportLink));
    // A read error takes precedence, so only one message is reported even when the load fails too.
    if (err.isEmpty())
        err = loadErr;
    if (!err.isEmpty())
        return err;
    report.setDataSet(std::move(rows));
    report.setTitle(title);   // empty: the template's own title
    err = report.prepare(out);
    // Pages from a layout that failed part-way are discarded.
    if (!err.isEmpty())
        out = Document();
    return err;
}

QString prepareWorkTableReport(db::Connection& connection, const QString& workTable, const QString& dataSetName,
                               const QString& title, Report& report, Document& out)
{
    out = Document();
    // Only the data sets are cleared here; the loaded template is kept for this run.
    report.clearDataSets();
    DataSet rows;
    if (const QString err = readWorkTable(connection, workTable, dataSetName, rows); !err.isEmpty())
        return err;
    report.setDataSet(std::move(rows));
    report.setTitle(title);
    const QString err = report.prepare(out);
    if (!err.isEmpty())
        out = Document();
    return err;
}

} // namespace hv::report
