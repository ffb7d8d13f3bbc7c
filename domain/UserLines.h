#pragma once
// A user's rights lines and preference lines (two long-text columns of the Users row) and the
// list of the ten most recent bills.
#include "SystemRecord.h"

#include <QStringList>

namespace hv {

// Twelve lines: the switch ("T"/"F"), the letters of bills, defaults, origins, carriers,
// consignees, look-ups and security, import/export, reports ("T"/"F"), the letter of predefined
// carrier information, inventory ("T"/"F"). Missing or empty lines read as no and 'S'.
void RightsFromLines(const QStringList& lines, UserRights& rights);
void RightsToLines(QStringList& lines, const UserRights& rights);

// Fourteen lines: report zoom, "0", "T", print style, then the ten recent bills. Lines that are
// missing, or not numbers where numbers belong, read as 0 / empty.
void PreferencesFromLines(const QStringList& lines, SystemRecord& rec);
void PreferencesToLines(QStringList& lines, const SystemRecord& rec);

// Puts the number first (cut to 17 characters), keeps the other entries in order without
// repeats, and drops what does not fit into ten.
void AddRecentBOL(const QString& billNo, SystemRecord& rec);

// The text of a long-text column as lines and back (line breaks CR LF or LF).
QStringList LinesOf(const QString& text);
QString TextOfLines(const QStringList& lines);

// A typed password as it is stored and compared: trailing blanks dropped, apostrophes as blanks.
// The log-on, the security screen and the password dialog all read typed passwords this way.
QString StoredPassword(const QString& typed);

} // namespace hv
