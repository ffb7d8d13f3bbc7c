#pragma once
// The bill number (17 digits shaped like a GS1 shipment number), the insertion of a new bill
// and the starting values of a new bill.
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace hv {

// The GS1 modulo-10 check digit of a digit string (weights 1 and 3 from the left, as for 16
// digits). -1 when the text holds anything but digits.
int Gs1CheckDigit(const QString& digits);

// The 17-digit bill number of a prefix and a counter. A prefix of exactly "4" gives "04" and the
// counter in 14 digits. Otherwise the prefix is cut or zero-padded to `prefixLength` digits and
// the counter written with 16 - prefixLength digits (its last digits when longer). The empty
// text, with `error` set, when the prefix holds a character other than a digit, the length is
// outside 0 to 15, or the counter is negative.
QString MakeBOLNumber(int prefixLength, const QString& prefix, qint64 counter, QString* error = nullptr);

// The number of a new bill, taken inside the caller's transaction, and the Defaults row as the
// counter was advanced (DefNoEANLength, DefNoPrefix, DefNo, DefOrigins, DefCopies,
// DefLaRemitToOrNo): advances the counter of the Defaults row (holding that row until the
// transaction ends), builds the number, refuses a number that already exists ('Bill "<number>"
// already exists. Please fix Current Value field on Defaults page.') and removes order and
// carrier lines left under the number. The caller inserts the Lading row; a failure leaves the
// caller's transaction to be rolled back (the value then holds the number when one was built).
struct NewBOLNumber {
    QString number;
    db::Rows defaults;   // one row
};
ResultOf<NewBOLNumber> TakeBOLNumber(db::Connection& conn);

// Numbers and inserts a new bill (TakeBOLNumber and the Lading row) in one transaction on
// `conn`. Answers the new number. Without an open transaction it commits its own; inside a
// caller's transaction it is an inner level and the caller commits. A failure undoes this call's
// changes only and shows nothing; the value then holds the number when one was built.
ResultOf<QString> InsertNewBOL(db::Connection& conn);
// InsertNewBOL for a window: a failure is shown and answers false.
bool CreateNewBOL(db::Connection& conn, QString& billNo);

// The starting values of a new bill (column -> value): date, history flag, print style, origin
// by the Defaults rule ("F" the first origin, "H" the origin numbered exactly "Home", else none),
// payment terms and flags, copies, remit-to origin when it still exists.
std::optional<QVariantMap> BOLDefaultValues(db::Connection& conn, const SystemRecord& rec, const QDate& date);
// The same from the Defaults row as read already (DefOrigins, DefCopies, DefLaRemitToOrNo; empty
// when there is none).
std::optional<QVariantMap> BOLDefaultValues(db::Connection& conn, const SystemRecord& rec, const QDate& date,
                                            const db::Rows& defaults);
// Writes those values into the bill's row; shows nothing. Inside a caller's transaction the
// update is part of it.
Result StoreBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date);
// Inserts the bill numbered by TakeBOLNumber, in the caller's transaction, with its starting
// values and further columns in the one insert: `settle` gets the starting values and adds or
// replaces columns (names from the caller's fixed lists, never from data); a failure it answers
// is answered and nothing is inserted.
Result InsertBOLWithDefaults(db::Connection& conn, const NewBOLNumber& taken, const SystemRecord& rec, const QDate& date,
                             const std::function<Result(QVariantMap& values)>& settle);
// StoreBOLDefaults for a window: false (with a message shown) when they could not be written.
bool ApplyBOLDefaults(db::Connection& conn, const QString& billNo, const SystemRecord& rec, const QDate& date);

} // namespace hv
