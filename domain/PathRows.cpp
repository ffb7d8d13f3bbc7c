/*
 * Reads and writes the Path table as a store keyed by user and key: rowOf maps a database row,
 * readPathRow runs the one lookup query, and FindPathRow, PathRowExists, SavePathRow and the
 * system-setting helpers all build on it. System settings are rows of kSystemUser whose value
 * lives in the path column. New settings get their value from SystemSettingDefault, which builds
 * folders from the program folder, the user's Documents folder or the parent of the program
 * folder. ResolveReportFolder, ConsFreightTerms and WeightLabel turn stored values into what the
 * program uses.
 */
#include "PathRows.h"
#include "Messages.h"
#include "TableDefs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace hv {

namespace {

// Copies the seven Path columns into a PathRow; dates left NULL come back as invalid QDateTime
// values.
PathRow rowOf(const db::Row& r)
{
    PathRow p;
    p.userId = r.text(u"Path_UserID");
    p.reportLink = r.text(u"Path_ReportLink");
    p.path = r.text(u"Path_Path");
    p.fileName = r.text(u"Path_FileName");
    p.runDate = r.dateTime(u"Path_RunDate");
    p.rptStartDate = r.dateTime(u"Path_RptStartDate");
    p.rptEndDate = r.dateTime(u"Path_RptEndDate");
    return p;
}

// The row, nothing when missing; a failed read is a failure.
ResultOf<std::optional<PathRow>> readPathRow(db::Connection& conn, const QString& userId, const QString& key)
{
    // Both key parts are bound parameters, so a key holding quotes or other odd characters is
    // matched as it is.
    const auto rows = conn.query(QStringLiteral("SELECT Path_UserID, Path_ReportLink, Path_Path, Path_FileName, Path_RunDate, "
                                                "Path_RptStartDate, Path_RptEndDate FROM Path WHERE Path_UserID = ? AND Path_ReportLink = ?"),
                                 {userId, key});
    if (!rows)
        return ResultOf<std::optional<PathRow>>::failure(QStringLiteral("Cannot read the Path table."), conn.lastError());
    // No match is a success holding nothing, which keeps "missing" apart from a failed read.
    if (rows->empty())
        return ResultOf<std::optional<PathRow>>::success(std::nullopt);
    return ResultOf<std::optional<PathRow>>::success(rowOf(rows->first()));
}

// Folds a failed read into "nothing", so callers here treat a read error the same as a missing
// row.
std::optional<PathRow> readRow(db::Connection& conn, const QString& userId, const QString& key)
{
    auto read = readPathRow(conn, userId, key);
    return read.ok ? read.value : std::nullopt;
}

// The parent of a folder, with an empty folder meaning the current directory. For example
// "/opt/hv" gives "/opt".
QString parentOf(const QString& folder)
{
    QDir d(folder.isEmpty() ? QDir::currentPath() : folder);
    d.cdUp();
    return d.absolutePath();
}

} // namespace

std::optional<PathRow> FindPathRow(db::Connection& conn, const QString& userId, const QString& key,
                                   const QString& defaultPath, const QString& defaultFileName, const QDateTime& runDate,
                                   bool create)
{
    // An existing row always wins, whatever defaults are passed.
    if (auto found = readRow(conn, userId, key))
        return found;
    if (!create)
        return std::nullopt;
    PathRow p;
    p.userId = userId;
    p.reportLink = key;
    p.path = defaultPath;
    p.fileName = defaultFileName;
    p.runDate = runDate;
    // A cut folder would point somewhere else: such a default is used for this run only.
    if (defaultPath.size() > kPathWidth || defaultFileName.size() > kPathFileNameWidth) {
        // The folder is tested first, so when both parts are too long the message names the
        // folder.
        const bool folder = defaultPath.size() > kPathWidth;
        showError(QStringLiteral("The setting \"%1\" could not be stored: its %2 \"%3\" is longer than %4 characters.")
                      .arg(key, folder ? QStringLiteral("folder") : QStringLiteral("file name"),
                           folder ? defaultPath : defaultFileName)
                      .arg(folder ? kPathWidth : kPathFileNameWidth));
        // The answer holds the whole, uncut default, but nothing is stored.
        return p;
    }
    // The default row is written when the database lets it be written now; while another program
    // holds it, the default serves this run and a later call writes it.
    bool ok = false;
    // The insert's error text is taken before the re-read below, which would otherwise replace it
    // with its own.
    QString error;
    {
        db::NoLockWait quick(conn);
        ok = conn.exec(QStringLiteral("INSERT INTO Path (Path_UserID, Path_ReportLink, Path_Path, Path_FileName, Path_RunDate) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {p.userId, p.reportLink, p.path, p.fileName, runDate.isValid() ? QVariant(runDate) : QVariant()});
        error = conn.lastError();
    }
    if (!ok) {
        // Another workstation may have created it meanwhile.
        if (auto found = readRow(conn, userId, key))
            return found;
        // Only a lock error answers the defaults for this run; any other insert failure answers
        // nothing.
        if (error == db::Connection::lockedText())
            return p;
        return std::nullopt;
    }
    return p;
}

ResultOf<std::optional<PathRow>> PathRowExists(db::Connection& conn, const QString& userId,
                                               const QString& reportLink)
{
    return readPathRow(conn, userId, reportLink);
}

bool SavePathRow(db::Connection& conn, const QString& userId, const QString& key, const QString& path,
                 const QString& fileName, const QDateTime& runDate, const QDateTime& rptStartDate,
                 const QDateTime& rptEndDate)
{
    // The folder is checked before the file name, so only the first too-long part is reported.
    if (path.size() > kPathWidth) {
        showError(QStringLiteral("The folder \"%1\" is too long to be remembered (at most %2 characters).").arg(path).arg(kPathWidth));
        return false;
    }
    if (fileName.size() > kPathFileNameWidth) {
        showError(QStringLiteral("The file name \"%1\" is too long to be remembered (at most %2 characters).").arg(fileName).arg(kPathFileNameWidth));
        return false;
    }
    // Dates at or before this moment are treated as not given.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // The folder and name, then the optional dates, each written only when given.
    QStringList columns{QStringLiteral("Path_Path"), QStringLiteral("Path_FileName")};
    QVariantList values{path, fileName};
    // The three optional dates go in a fixed order, so the columns and values lists stay aligned.
    const std::pair<const char*, const QDateTime*> dates[] = {
        {"Path_RunDate", &runDate}, {"Path_RptStartDate", &rptStartDate}, {"Path_RptEndDate", &rptEndDate}};
    for (const auto& [column, value] : dates) {
        if (value->isValid() && *value > zero) {
            columns << schema::requireColumn(u"Path", QString::fromLatin1(column)).name;
            values << *value;
        }
    }
    // With Path_Path, Path_FileName and Path_RunDate given, the statement reads "UPDATE Path SET
    // Path_Path = ?, Path_FileName = ?, Path_RunDate = ? WHERE …", and the values are followed by
    // userId and key for the WHERE.
    if (readRow(conn, userId, key).has_value())
        return conn.exec(QStringLiteral("UPDATE Path SET ") + columns.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ?")
                             + QStringLiteral(" WHERE Path_UserID = ? AND Path_ReportLink = ?"),
                         values + QVariantList{userId, key});
    const QStringList keys{QStringLiteral("Path_UserID"), QStringLiteral("Path_ReportLink")};
    // An insert sends the two key columns first, then the same columns as an update, with the
    // values in the same order.
    return conn.exec(db::Dialect::insertSql(schema::requireTable(u"Path"), keys + columns), QVariantList{userId, key} + values);
}

QString DocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The standard location is used only when it names an existing directory.
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

QString WorkFolder()
{
    // When no cache location is known, the temp folder is used instead.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = QDir(base).filePath(QStringLiteral("halvern/work"));
    // mkpath also makes the missing parent folders and does nothing when the folder already
    // exists.
    QDir().mkpath(folder);
    return folder;
}

QString ResolveReportFolder(const QString& stored, const QString& programFolder)
{
    const QString value = stored.trimmed();
    // A value such as "c:\reports" counts as a drive folder and is replaced by <program
    // folder>/reports.
    const bool windowsDrive = value.size() >= 2 && value[1] == u':' && value[0].isLetter();
    if (value.isEmpty() || windowsDrive)
        return QDir(programFolder).filePath(QStringLiteral("reports"));
    // "sub/../rpt" under "/opt/hv" gives "/opt/hv/rpt"; an absolute value is only cleaned.
    if (QDir::isRelativePath(value))
        return QDir::cleanPath(QDir(programFolder).filePath(value));
    return QDir::cleanPath(value);
}

QString SystemSettingDefault(const QString& key, const QString& programFolder)
{
    // Keys are compared in upper case, so "weightlbl" and "WeightLbl" get the same default.
    const QString k = key.toUpper();
    if (k == u"WEIGHTLBL" || k == u"CHECK" || k == u"LIABILITY" || k == u"PALLETLABEL" || k == u"PALLETLABELORDER"
        || k == u"PALLETLABELQTY" || k == u"STARTUP_DEFPRINTER" || k == u"EMAIL_AUTH" || k == u"ORDERS_HEADER_PRESENT")
        return QStringLiteral("0");
    if (k == u"CONS_FREIGHT")
        return QStringLiteral("1");
    if (k == u"EMAIL_SMTP_PORT")
        return QStringLiteral("25");
    if (k == u"BOLBARCODE")
        return DocumentsFolder();
    if (k == u"EXPORT_FREIGHT")
        return programFolder.isEmpty() ? DocumentsFolder() : programFolder;
    // With program folder "/opt/hv/bin" the answer is "/opt/hv/Orders" when that folder exists,
    // and "/opt/hv" otherwise.
    if (k == u"ORDERS_FOLDER") {
        const QString parent = parentOf(programFolder);
        const QString orders = QDir(parent).filePath(QStringLiteral("Orders"));
        return QFileInfo(orders).isDir() ? orders : parent;
    }
    if (k == u"BKUPDEST" || k == u"BKUPWORK")
        return parentOf(programFolder);
    return {};
}

std::optional<QString> SystemSetting(db::Connection& conn, const QString& key, bool create, const QString& programFolder)
{
    // The default is worked out even when the row exists; the file name and run date are empty, so
    // a created row has a NULL run date.
    const auto row = FindPathRow(conn, QLatin1String(kSystemUser), key, SystemSettingDefault(key, programFolder), {}, {}, create);
    if (!row)
        return std::nullopt;
    return row->path;
}

QString SystemSettingOr(db::Connection& conn, const QString& key, const QString& fallback)
{
    // No program folder is passed, which does not matter because create is false and the default
    // is never stored.
    return SystemSetting(conn, key, false).value_or(fallback);
}

int ConsFreightTerms(const QString& setting)
{
    // Surrounding spaces are ignored, so " 2 " gives 2 and "" gives 1.
    const QString v = setting.trimmed();
    if (v == u"0")
        return 0;
    if (v == u"2")
        return 2;
    return 1;
}

QString WeightLabel(const QString& weightSetting)
{
    // The value is not trimmed: only exactly "0" gives "(lbs)".
    return weightSetting == u"0" ? QStringLiteral("(lbs)") : QStringLiteral("(kg)");
}

} // namespace hv
