#pragma once
// The freight accrual export without its window: the shipped bills not yet exported, the
// comma-separated file of their carrier lines, and the marking of those bills.
//
// The file is written to a temporary file in the chosen folder. When it is complete and closed,
// one transaction marks its bills exported (each only while it is still not exported), the file
// takes the chosen name (replacing a file of that name) and the transaction commits. Any failure
// marks nothing, leaves no new file and keeps a file that had the chosen name.
#include "Result.h"
#include "db/Connection.h"
#include "db/Money.h"

#include <QDateTime>
#include <functional>

namespace hv::import {

// Every carrier line of the bills marked shipped and not yet exported, in bill and line order;
// a bill without lines gives one row with empty line columns.
ResultOf<db::Rows> ReadFreightSelection(db::Connection& main);

// The file name of a chosen name: without its folder; an extension other than ".csv" (compared
// without case) is replaced by ".csv", a name without one gets ".csv".
QString FreightFileName(const QString& chosen);

// An amount in the general number format: up to 15 significant digits, no trailing zeros, a
// point as the decimal separator whatever the locale.
QString GeneralNumber(Money amount);

// The 23 fields of a row as one line (without its line end). Charges and rating are written on
// the first line of a bill only, 0 on its other lines.
QString FreightLine(const db::Row& row, bool firstOfBill);

// The whole file: a line per row, each ended by carriage return and line feed, in Windows-1252.
QByteArray FreightFileBytes(const db::Rows& rows);

struct FreightExportDone {
    QString fullName;   // the file written
    int lines = 0;
    int bills = 0;
};

// Writes the file of the rows into `folder`/`fileName` and marks their bills exported at
// `exportTime`. `progress` is told the percentage of rows written after each row. The file takes
// its name by a rename (a link there is replaced, the file it led to kept); anything at the name
// but a plain file, a link to one or nothing (a FIFO, a device, a folder) is refused with
// 'Cannot open file "<name>": it is not a file.' and left as it is, and nothing is marked.
ResultOf<FreightExportDone> ExportFreight(db::Connection& main, const db::Rows& rows, const QString& folder,
                                          const QString& fileName, const QDateTime& exportTime,
                                          const std::function<void(int percent)>& progress = {});

} // namespace hv::import
