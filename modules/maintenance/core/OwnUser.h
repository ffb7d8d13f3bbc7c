#pragma once
// What the logged-on user changes in his own Users row: the password (User_Junk01, scrambled)
// and the preferences (report zoom and BOL print style among the preference lines of
// User_Junk03). Plain classes without windows; the password dialog and the preferences screen
// render them.
#include "Result.h"
#include "RowDraft.h"
#include "SystemRecord.h"
#include "db/Connection.h"

namespace hv::maint {

// The password dialog's decisions. The row is read and written on the second connection.
class PasswordChange {
public:
    // Characters a password field takes (as many as the security screen allows).
    static constexpr int kLength = 10;

    PasswordChange();

    // Reads the user's row and keeps its password, unscrambled. Fails with "Cannot find Users
    // record." when there is no such row or it cannot be read.
    Result load(db::Connection& second, const QString& userId);
    QString currentPassword() const { return current_; }

    // Which field takes the focus after a refusal.
    enum class Field { None, Old, New1, New2 };
    struct Check {
        Result result;
        Field focus = Field::None;
    };
    // The three fields as typed (upper case), each read as the log-on reads a typed password:
    // trailing blanks do not count and an apostrophe is a blank. The current password is compared
    // in upper case; the new one is stored as read, so its owner logs on with it as typed.
    Check check(const QString& oldText, const QString& new1, const QString& new2) const;
    // Checks, then stores the scrambled new password in one transaction. A failed write answers
    // "Cannot update password." and keeps the old password.
    Check change(db::Connection& second, const QString& oldText, const QString& new1, const QString& new2);

private:
    RowDraft row_;
    QString current_;
};

// The preferences screen's decisions. The row is read and written on the main connection.
class PreferencesChange {
public:
    PreferencesChange();

    // Reads the user's row (for "$SYS" without one, inserts it on the second connection first)
    // and its preference lines into `rec` (zoom, print style, the ten recent bills). Fails with
    // "User <id> not found." and leaves `rec` alone when there is still no row.
    Result open(db::Connection& main, db::Connection& second, SystemRecord& rec);
    // Stores `zoom` and `printStyle` with the recent bills of `rec` as the fourteen preference
    // lines, in one transaction. Only when that succeeded are `rec`'s zoom and print style set.
    Result save(db::Connection& main, SystemRecord& rec, int zoom, int printStyle);

private:
    RowDraft row_;
};

} // namespace hv::maint
