/*
 * An editing model for the Defaults row and the SystemSettings values. open reads every setting
 * key, letting SystemSetting make any that are missing, into a memory row, and opens a one-row
 * draft of Defaults. save range-checks the changed numbers, then writes the draft and the settings
 * in one transaction on the main connection. On failure it reopens the draft with the user's edits
 * put back. A successful save also recomputes the record's ReportFolder. sample gives a preview
 * bill number and pickFolder checks and stores the query folder.
 */
#include "DefaultsEditor.h"

#include "BillNumbering.h"
#include "PathRows.h"
#include "TableDefs.h"

#include <QFileInfo>

namespace hv::maint {

namespace {

const QString kFolderColumn = QStringLiteral("DefQueryFolder");
const QString kPalletOrder = QStringLiteral("PALLETLABELORDER");

// Each setting key becomes a VarChar column: EMAIL_SMTP_PORT is 5 wide, the other EMAIL_ keys
// except EMAIL_AUTH are 60, and the rest are kPathWidth.
db::TableDef makeSettingsTable()
{
    db::TableDef t;
    t.name = QStringLiteral("SystemSettings");
    for (const QString& key : DefaultsEditor::settingKeys()) {
        db::ColumnDef c;
        c.name = key;
        c.type = db::ColumnType::VarChar;
        if (key == u"EMAIL_SMTP_PORT")
            c.size = 5;
        else if (key.startsWith(u"EMAIL_") && key != u"EMAIL_AUTH")
            c.size = 60;
        else
            c.size = kPathWidth;   // a choice: "0", "1", "2"
        t.columns.push_back(c);
    }
    return t;
}

} // namespace

DefaultsEditor::DefaultsEditor(db::Connection& main, SystemRecord& rec)
    : main_(main), rec_(rec), row_(schema::requireTable(u"Defaults"), RowDraft::OneRow)
{
}

const QStringList& DefaultsEditor::settingKeys()
{
    static const QStringList keys = {
        QStringLiteral("WEIGHTLBL"),       QStringLiteral("CHECK"),           QStringLiteral("LIABILITY"),
        QStringLiteral("PALLETLABELORDER"), QStringLiteral("PALLETLABELQTY"), QStringLiteral("CONS_FREIGHT"),
        QStringLiteral("EMAIL_ADDRESS"),   QStringLiteral("EMAIL_NAME"),      QStringLiteral("EMAIL_ORG"),
        QStringLiteral("EMAIL_SMTP"),      QStringLiteral("EMAIL_AUTH"),      QStringLiteral("EMAIL_AUTH_NAME"),
        QStringLiteral("EMAIL_AUTH_PSWD"), QStringLiteral("EMAIL_SMTP_PORT"), QStringLiteral("STARTUP_DEFPRINTER"),
    };
    return keys;
}

const QStringList& DefaultsEditor::savedKeys()
{
    // PALLETLABELORDER is left out here, because save adds it only when it has changed.
    static const QStringList keys = {
        QStringLiteral("STARTUP_DEFPRINTER"), QStringLiteral("WEIGHTLBL"),       QStringLiteral("CHECK"),
        QStringLiteral("LIABILITY"),          QStringLiteral("PALLETLABELQTY"),  QStringLiteral("CONS_FREIGHT"),
        QStringLiteral("EMAIL_ADDRESS"),      QStringLiteral("EMAIL_NAME"),      QStringLiteral("EMAIL_ORG"),
        QStringLiteral("EMAIL_SMTP"),         QStringLiteral("EMAIL_AUTH"),      QStringLiteral("EMAIL_AUTH_NAME"),
        QStringLiteral("EMAIL_AUTH_PSWD"),    QStringLiteral("EMAIL_SMTP_PORT"),
    };
    return keys;
}

const db::TableDef& DefaultsEditor::settingsTable()
{
    // Built once, on the first call.
    static const db::TableDef table = makeSettingsTable();
    return table;
}

Result DefaultsEditor::open()
{
    // Closing first means that a failed open leaves no draft behind from an earlier open.
    row_.close();
    // Missing settings are made first, each at once and outside any transaction.
    QVariantList values;
    for (const QString& key : settingKeys()) {
        const auto value = SystemSetting(main_, key, true, rec_.ProgramFolder);
        if (!value)
            return Result::failure(QStringLiteral("The setting \"%1\" could not be read.").arg(key), main_.lastError());
        values << *value;
    }
    // The values line up with settingKeys by position.
    settings_ = MemoryRow(settingKeys(), values);
    if (!row_.open(main_, {}))
        return Result::failure(QStringLiteral("The Defaults row could not be read."),
                               row_.lastError().isEmpty() ? main_.lastError() : row_.lastError());
    return Result::success();
}

// A length that is not a number counts as 0, and an empty next number counts as 0. Any other next
// number is read as a double and truncated, so "12.9" gives 12.
QString DefaultsEditor::sample(const QString& prefixLength, const QString& prefix, const QString& nextNumber)
{
    bool ok = false;
    const int length = prefixLength.trimmed().toInt(&ok);
    const qint64 counter = nextNumber.trimmed().isEmpty() ? 0 : static_cast<qint64>(nextNumber.trimmed().toDouble());
    return MakeBOLNumber(ok ? length : 0, prefix.trimmed(), counter);
}

Result DefaultsEditor::pickFolder(const QString& folder)
{
    // The column's size is the limit, so a folder one character longer than it fails before the
    // disk is checked.
    const int width = row_.table().requireColumn(kFolderColumn).size;
    if (folder.size() > width)
        return Result::failure(
            QStringLiteral("The folder \"%1\" is too long to be stored (at most %2 characters).").arg(folder).arg(width));
    if (!QFileInfo(folder).isDir())
        return Result::failure(QStringLiteral("The folder \"%1\" cannot be reached.").arg(folder));
    // setValue fails only when the draft is not open.
    if (!row_.setValue(kFolderColumn, folder))
        return Result::failure(QStringLiteral("The Defaults row is not open."));
    return Result::success();
}

Result DefaultsEditor::save()
{
    if (!row_.isOpen())
        return Result::failure(QStringLiteral("The Defaults row is not open."));
    // Numbers the fields let through on the way to a valid one (the binder's ranges include 0).
    const struct {
        const char* column;
        qint64 low;
        qint64 high;
        const char* caption;
    } ranges[] = {{"DefNoEANLength", 6, 11, "EAN/UCC Company Prefix Length"},
                  {"DefCopies", 1, 9999, "On new bills, copies to print"},
                  // Empty would number the next bill from nothing.
                  {"DefNo", 0, 9999999999LL, "Next BOL # to Use"}};
    for (const auto& r : ranges) {
        const QString column = QLatin1String(r.column);
        if (!row_.isChanged(column))
            continue;   // a stored value is written back as it is
        const QVariant v = row_.value(column);
        // A null value fails even where 0 is in range, so a cleared DefNo is refused. An EAN
        // length of 5 fails with "must be 6 through 11".
        if (v.isNull() || v.toLongLong() < r.low || v.toLongLong() > r.high)
            return Result::failure(QStringLiteral("\"%1\" must be %2 through %3.").arg(QLatin1String(r.caption)).arg(r.low).arg(r.high));
    }
    // The changed columns and their values are copied before the save, because failed() reopens
    // the draft and must put them back.
    const QStringList changed = row_.changedColumns();
    QVariantList edits;
    for (const QString& c : changed)
        edits << row_.value(c);
    const auto failed = [&](const QString& detail) {
        // Nothing was written: the draft is read again and keeps the user's edits.
        if (row_.open(main_, {}))
            for (int i = 0; i < changed.size(); ++i)
                (void)row_.setValue(changed[i], edits[i]);
        return Result::failure(QStringLiteral("The defaults could not be saved: %1").arg(detail), detail);
    };
    // The draft and the settings are written in one transaction and rolled back together on any
    // failure below.
    db::Transaction t(main_);
    if (!t.ok())
        return failed(main_.lastError());
    switch (row_.save(main_)) {
    case RowDraft::SaveResult::Saved:
    // NothingToSave still goes on to write the settings.
    case RowDraft::SaveResult::NothingToSave:
        break;
    case RowDraft::SaveResult::RowGone:
        t.rollback();
        return failed(QStringLiteral("the Defaults row no longer exists."));
    case RowDraft::SaveResult::Conflict: {
        t.rollback();
        // The next save writes the user's values over the ones changed meanwhile.
        (void)row_.reload(main_, changed);
        return Result::failure(QStringLiteral("The defaults could not be saved: they were changed meanwhile on another "
                                              "workstation. Save again to keep your values."));
    }
    case RowDraft::SaveResult::Failed:
        t.rollback();
        return failed(row_.lastError());
    }
    QStringList keys = savedKeys();
    // PALLETLABELORDER is written only when the memory row marks it changed; every saved key is
    // written each time.
    if (settings_.isChanged(kPalletOrder))
        keys << kPalletOrder;
    for (const QString& key : keys)
        if (!SavePathRow(main_, QLatin1String(kSystemUser), key, settings_.value(key).toString(), QString())) {
            const QString detail = main_.lastError();
            t.rollback();
            return failed(detail.isEmpty() ? QStringLiteral("the setting %1 could not be written.").arg(key) : detail);
        }
    if (!t.commit()) {
        const QString detail = main_.lastError();
        return failed(detail);
    }
    // The settings are marked unchanged only after the commit, so any earlier failure leaves them
    // changed for the next save.
    settings_.accept();
    // The report folder follows the saved query folder, resolved against the program folder.
    rec_.ReportFolder = ResolveReportFolder(row_.value(kFolderColumn).toString(), rec_.ProgramFolder);
    return Result::success();
}

} // namespace hv::maint
