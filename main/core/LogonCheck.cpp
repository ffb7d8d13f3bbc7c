/*
 * Normalizes the typed identifier and password, finds the identifier in Users and compares the
 * password with the unscrambled stored one, answering a message for the window or the stored
 * identifier with its rights.
 */
#include "LogonCheck.h"
#include "TextRoutines.h"
#include "UserLines.h"

namespace hv::mainprog {

LogonOutcome CheckLogon(db::Connection& conn, const QString& typedId, const QString& typedPassword)
{
    LogonOutcome out;
    const QString id = ApostrophesToBlanks(TrimTrailingBlanks(typedId));
    const QString password = StoredPassword(typedPassword).toUpper();
    if (id.trimmed().isEmpty()) {
        out.message = QStringLiteral("Please enter User I.D.");
        return out;
    }
    if (password.isEmpty()) {
        out.message = QStringLiteral("Please enter password");
        return out;
    }
    const auto rows = conn.query(QStringLiteral("SELECT User_ID, User_Junk01, User_Junk02 FROM Users WHERE User_ID = ?"), {id});
    // A failed query, no row or more than one row all read as an unknown identifier.
    if (!rows || rows->size() != 1) {
        out.message = QStringLiteral("User I.D. not found");
        return out;
    }
    const db::Row r = rows->first();
    if (UnscrambleText(r.text(u"User_Junk01")).toUpper() != password) {
        out.message = QStringLiteral("Invalid Password");
        return out;
    }
    out.ok = true;
    // Kept to its first ten characters.
    out.userId = r.text(u"User_ID").left(10);
    RightsFromLines(LinesOf(r.text(u"User_Junk02")), out.rights);
    return out;
}

} // namespace hv::mainprog
