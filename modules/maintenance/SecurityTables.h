#pragma once
// The users table for the security screen: the list-and-edit description (reserved "$" users
// hidden and refused, new users "NEW", "New 1", ... inserted with the starting password and
// rights), the password and rights that no control is bound to and the before-save step writes,
// and the system-wide security switch of the Defaults row.
#include "ListEditController.h"

#include <memory>

namespace hv::maint {

// What the security screen edits beside the bound columns of the user's row.
struct UserEdits {
    QString password;   // as typed (shown unscrambled)
    UserRights rights;
};

// The password and rights a stored row holds (User_Junk01 scrambled, User_Junk02 rights lines).
UserEdits UserEditsOf(const QVariant& junk01, const QVariant& junk02);

// The starting values of a new user: password "TULIPBED", no switch, 'E' for bills, origins,
// carriers, consignees, look-ups and predefined carrier information, 'S' for defaults and
// security, no import/export, reports or inventory.
QString NewUserPassword();
UserRights NewUserRights();

// The before-save step: refuses a password with characters outside the single-byte range,
// otherwise writes the scrambled password (a new scramble at every save) and the rights lines.
Result WriteUserEdits(RowDraft& row, const UserEdits& edits);

// The Users description. `edits` is what the screen shows for the row in the edit buffer; the
// before-save step writes it.
modules::ListEditDescription UsersDescription(std::shared_ptr<const UserEdits> edits);

// The Defaults row's security switch (DefSecurity); a failure when it cannot be read.
ResultOf<bool> SecurityIsOn(db::Connection& conn);
// Turns the switch to its opposite in one transaction; answers the new state.
ResultOf<bool> ToggleSecurity(db::Connection& conn);

} // namespace hv::maint
