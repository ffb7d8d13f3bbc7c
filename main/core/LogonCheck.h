#pragma once
// The check behind the log-on window: identifier and password against the Users table.
#include "SystemRecord.h"
#include "db/Connection.h"

namespace hv::mainprog {

struct LogonOutcome {
    bool ok = false;
    QString message;       // shown in the window's message label when not ok
    QString userId;        // the identifier as stored
    UserRights rights;
};

// `typedId` and `typedPassword` as the user typed them (the window turns letters into capitals).
// Both are taken the same way: trailing blanks are ignored and an apostrophe is read as a blank.
// The password is then compared in capitals with the stored one in capitals.
LogonOutcome CheckLogon(db::Connection& conn, const QString& typedId, const QString& typedPassword);

} // namespace hv::mainprog
