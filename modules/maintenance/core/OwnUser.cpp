/*
 * Backs the password dialog and the preferences screen with two editors over one Users row each,
 * keyed by User_ID. PasswordChange must be loaded before check or change: load keeps the
 * unscrambled stored password in current_, check compares against it, and change refreshes it only
 * after a successful write. PreferencesChange must be opened before save: open parses the row's
 * preference lines into the record, and save writes them back. Both put the row's in-memory value
 * back when a write fails, so the draft keeps matching what is stored.
 */
#include "OwnUser.h"

#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

namespace hv::maint {

namespace {

const QString kUsers = QStringLiteral("Users");
const QString kUserId = QStringLiteral("User_ID");
const QString kPassword = QStringLiteral("User_Junk01");
const QString kPreferences = QStringLiteral("User_Junk03");

} // namespace

PasswordChange::PasswordChange() : row_(schema::requireTable(kUsers), {kUserId}) {}

Result PasswordChange::load(db::Connection& second, const QString& userId)
{
    if (!row_.open(second, {userId}))
        return Result::failure(QStringLiteral("Cannot find Users record."), row_.lastError());
    // The plain text is kept so that check can compare typed values without scrambling them, and
    // so that it stays valid until a change succeeds.
    current_ = UnscrambleText(row_.value(kPassword).toString());
    return {};
}

PasswordChange::Check PasswordChange::check(const QString& oldText, const QString& new1, const QString& new2) const
{
    // Each field is taken as the log-on takes a typed password (and the security screen stores one).
    const QString typedNew = StoredPassword(new1);
    // The tests run in a fixed order that decides the focus: the current password first, then the
    // new one's length, its characters, and last the confirmation. The current password is
    // compared with case ignored on both sides.
    if (StoredPassword(oldText).toUpper() != current_.toUpper())
        return {Result::failure(QStringLiteral("Current password entered is incorrect.")), Field::Old};
    // The length counted is that of the value as StoredPassword reads it, not as it was typed.
    if (typedNew.size() < 4)
        return {Result::failure(QStringLiteral("Password must be at least 4 characters.")), Field::New1};
    if (!IsSingleByteText(typedNew))
        return {Result::failure(SingleByteOnlyMessage(QStringLiteral("A password"))), Field::New1};
    if (typedNew != StoredPassword(new2))
        return {Result::failure(QStringLiteral("New password confirmation does not match. Please re-enter new password.")), Field::New2};
    return {};
}

PasswordChange::Check PasswordChange::change(db::Connection& second, const QString& oldText, const QString& new1,
                                             const QString& new2)
{
    Check c = check(oldText, new1, new2);
    if (!c.result)
        return c;
    const QString typedNew = StoredPassword(new1);
    // The old value is kept so that a failed set or save puts the column back; otherwise the draft
    // would still hold the new scrambled text, and a later save could write it.
    const QVariant before = row_.value(kPassword);
    if (!row_.setValue(kPassword, ScrambleText(typedNew)) || row_.save(second) != RowDraft::SaveResult::Saved) {
        const QString detail = row_.lastError();
        (void)row_.setValue(kPassword, before);
        return {Result::failure(QStringLiteral("Cannot update password."), detail), Field::None};
    }
    // Only after a successful save, so that a further check compares against the password now
    // stored.
    current_ = typedNew;
    return c;
}

PreferencesChange::PreferencesChange() : row_(schema::requireTable(kUsers), {kUserId}) {}

Result PreferencesChange::open(db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    const QString user = rec.UserID.str();
    // Only the $SYS user gets a row made when none opens; any other missing user falls through to
    // the not-found failure. The insert's outcome is not checked, because the second open decides.
    if (!row_.open(main, {user}) && user == u"$SYS") {
        second.exec(db::Dialect::insertSql(schema::requireTable(kUsers), {kUserId}), {user});
        row_.open(main, {user});
    }
    if (!row_.isOpen())
        return Result::failure(QStringLiteral("User %1 not found.").arg(user), row_.lastError());
    // rec is touched only once the row is open, so a failure leaves it as it was.
    PreferencesFromLines(LinesOf(row_.value(kPreferences).toString()), rec);
    return {};
}

Result PreferencesChange::save(db::Connection& main, SystemRecord& rec, int zoom, int printStyle)
{
    if (!row_.isOpen())
        return Result::failure(QStringLiteral("User %1 not found.").arg(rec.UserID.str()));
    // The lines are built from a copy, so rec keeps its old zoom and print style until the write
    // is known to have worked.
    SystemRecord changed = rec;
    changed.ReportZoom = zoom;
    changed.PrintStyle = printStyle;
    QStringList lines;
    PreferencesToLines(lines, changed);
    const QVariant before = row_.value(kPreferences);
    const RowDraft::SaveResult r =
        row_.setValue(kPreferences, TextOfLines(lines)) ? row_.save(main) : RowDraft::SaveResult::Failed;
    // NothingToSave counts as success. When the new lines equal the stored text nothing is
    // written, yet rec still takes the values.
    if (r != RowDraft::SaveResult::Saved && r != RowDraft::SaveResult::NothingToSave) {
        const QString detail = row_.lastError();
        (void)row_.setValue(kPreferences, before);
        return Result::failure(QStringLiteral("Your changes could not be saved.\n%1").arg(detail), detail);
    }
    rec.ReportZoom = zoom;
    rec.PrintStyle = printStyle;
    return {};
}

} // namespace hv::maint
