/*
 * Implements the users table for the security screen and the Defaults security switch. A user's
 * password is kept scrambled in User_Junk01, and the rights are kept as text lines in User_Junk02.
 * UserEditsOf turns a stored pair back into UserEdits, and WriteUserEdits, run as the
 * description's before-save step, writes the pair again from the screen's shared UserEdits.
 * SecurityIsOn reads DefSecurity, and ToggleSecurity flips it inside a transaction after a locking
 * read.
 */
#include "SecurityTables.h"

#include "TableDefs.h"
#include "TextRoutines.h"
#include "UserLines.h"

namespace hv::maint {

using modules::ListEditDescription;

namespace {

// Rights are stored as the lines RightsToLines produces, joined by TextOfLines. UserEditsOf
// reverses this with LinesOf and RightsFromLines.
QString rightsText(const UserRights& rights)
{
    QStringList lines;
    RightsToLines(lines, rights);
    return TextOfLines(lines);
}

} // namespace

UserEdits UserEditsOf(const QVariant& junk01, const QVariant& junk02)
{
    UserEdits e;
    e.password = UnscrambleText(junk01.toString());
    RightsFromLines(LinesOf(junk02.toString()), e.rights);
    return e;
}

QString NewUserPassword()
{
    return QStringLiteral("TULIPBED");
}

UserRights NewUserRights()
{
    UserRights r;
    r.SecuritySwitch = false;
    // Bills, origins, carriers, predefined carrier information, consignees and look-ups get 'E',
    // while defaults and security get 'S'. The switch and the three boolean modules start off.
    r.Bill = r.Origins = r.Carriers = r.CarInfoPD = r.Cons = r.LookUps = 'E';
    r.Defaults = r.SecurityPage = 'S';
    r.ImportExport = r.Reports = r.Inventory = false;
    return r;
}

Result WriteUserEdits(RowDraft& row, const UserEdits& edits)
{
    // The typed password goes through StoredPassword before the single-byte check, so the check
    // applies to the text that is then scrambled and stored.
    const QString password = StoredPassword(edits.password);
    if (!IsSingleByteText(password))
        return Result::failure(SingleByteOnlyMessage(QStringLiteral("The password")));
    // The || stops at the first failed set. If the password write fails, the rights are not
    // written, and the draft's last error is returned.
    if (!row.setValue(QStringLiteral("User_Junk01"), ScrambleText(password))
        || !row.setValue(QStringLiteral("User_Junk02"), rightsText(edits.rights)))
        return Result::failure({}, row.lastError());
    return Result::success();
}

ListEditDescription UsersDescription(std::shared_ptr<const UserEdits> edits)
{
    ListEditDescription d;
    d.table = QStringLiteral("Users");
    d.keyColumn = QStringLiteral("User_ID");
    d.nameColumn = QStringLiteral("User_Name");
    d.keyWidth = 10;
    // Reserved users ("$SYS", "$NOUSERID") are never listed, and no identifier may take "$".
    d.listCondition = QStringLiteral("User_ID NOT LIKE ?");
    d.listParams = {QStringLiteral("$%")};
    d.screenKeyPositions = false;
    d.newKeyFirst = QStringLiteral("NEW");
    d.newName = QStringLiteral("New User");
    // A new user comes with its starting password and rights in the same insert.
    d.newRowValues = [](db::Connection&) {
        return QList<QPair<QString, QVariant>>{{QStringLiteral("User_Junk01"), ScrambleText(NewUserPassword())},
                                               {QStringLiteral("User_Junk02"), rightsText(NewUserRights())}};
    };
    d.quotesMessage = QStringLiteral("User I.D. cannot contain quotes.");
    d.blankMessage = QStringLiteral("User I.D. cannot be blank.");
    d.keyRule = [](const QString& key) {
        return key.startsWith(u'$') ? QStringLiteral("Cannot begin with \"$\".") : QString();
    };
    // The lambda holds the shared_ptr, so it reads the screen's current UserEdits at each save
    // rather than the values at construction.
    d.beforeSave = [edits](RowDraft& row) { return WriteUserEdits(row, *edits); };
    d.rightsLetter = [](const UserRights& r) { return r.SecurityPage; };
    d.caption = QStringLiteral("Security");
    d.helpTopic = 130;
    d.keyTitle = QStringLiteral("User I.D.");
    d.keyTitleChars = 15;
    d.nameTitle = QStringLiteral("User Name");
    d.nameTitleChars = 31;
    d.keyControl = QStringLiteral("EFUserID");
    d.focusTargets = {QStringLiteral("EFUserName")};
    modules::ResolveColumns(d, schema::requireTable);
    return d;
}

ResultOf<bool> SecurityIsOn(db::Connection& conn)
{
    const auto rows = conn.query(QStringLiteral("SELECT DefSecurity FROM Defaults"));
    // A failed query and an empty Defaults table give the same message; only the detail tells them
    // apart.
    if (!rows)
        return ResultOf<bool>::failure(QStringLiteral("The security setting could not be read."), conn.lastError());
    if (rows->empty())
        return ResultOf<bool>::failure(QStringLiteral("The security setting could not be read."), QStringLiteral("no Defaults row"));
    return ResultOf<bool>::success(rows->first().flag(u"DefSecurity"));
}

ResultOf<bool> ToggleSecurity(db::Connection& conn)
{
    const QString failed = QStringLiteral("Security could not be turned on or off.");
    db::Transaction t(conn);
    if (!t.ok())
        return ResultOf<bool>::failure(failed, conn.lastError());
    // The dialect adds its row-locking clause, so the value read here is held until the update
    // below commits.
    const auto rows = conn.query(QStringLiteral("SELECT DefSecurity FROM Defaults") + conn.dialect().lockRowsSql());
    if (!rows || rows->empty())
        return ResultOf<bool>::failure(failed, rows ? QStringLiteral("no Defaults row") : conn.lastError());
    const bool on = !rows->first().flag(u"DefSecurity");
    // The update has no WHERE, so every Defaults row gets the new value. If the update or the
    // commit fails, the function returns before success without committing.
    if (!conn.exec(QStringLiteral("UPDATE Defaults SET DefSecurity = ?"), {on}) || !t.commit())
        return ResultOf<bool>::failure(failed, conn.lastError());
    return ResultOf<bool>::success(on);
}

} // namespace hv::maint
