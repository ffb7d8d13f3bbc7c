#pragma once
// The order file import without its window: turning the lines of a checked order file
// (OrderFile.h) into bills.
//
// Each order (a run of lines with the same order number) is one transaction (Bulk) on the main
// connection: the new bill's number, its row inserted with its defaults and parties in one
// statement, the origin, consignee and carrier found or added, the predefined carrier
// information found or added, the carrier lines, and the look-up values learned as inner levels.
// A failure rolls the order back whole (its bill number stays free), is written as a result line
// and ends the run; orders before it stay.
#include "OrderFile.h"
#include "Result.h"
#include "SystemRecord.h"
#include "db/Connection.h"

#include <QDate>
#include <functional>
#include <vector>

namespace hv::import {

struct OrderResultLine {
    QString text;
    bool failure = false;   // shown in red; the others in green
};

enum class OrderRunEnd {
    Completed,   // every line handled
    Refused,     // a new bill number was refused (its message shown); bills before it stay
    Failed,      // an order failed and was rolled back (its result line written); bills before it stay
};

class OrderImport {
public:
    // New bills are dated `billDate` and take their defaults with `rec`.
    OrderImport(db::Connection& main, const SystemRecord& rec, const QDate& billDate);
    ~OrderImport();

    // Handles the file's lines to process in order, reading each again from the file. `write`
    // receives each result line as it is made; `afterLine` runs after each line (the window
    // repaints).
    OrderRunEnd run(const CheckedOrderFile& file, const std::function<void(const OrderResultLine&)>& write,
                    const std::function<void()>& afterLine = {});
    // The bills made and kept by the last run, in order.
    const QStringList& bills() const { return bills_; }

private:
    class Run;
    db::Connection& conn_;
    const SystemRecord& rec_;
    QDate billDate_;
    QStringList bills_;
};

} // namespace hv::import
