#pragma once
// The defaults screen's decisions, without windows: the Defaults row in a one-row RowDraft, the
// system settings ("$SYS" Path rows) in a MemoryRow described as a table of their own, the
// sample bill number, the report folder pick and the save.
//
// Opening makes every missing setting with its default at once (it stays when the screen is
// left without saving). A save is one transaction on the main connection: the row's changed
// columns, the fourteen settings of the screen and the pallet label order when it was changed.
// On failure nothing is written, the edits stay and the message says why.
#include "Result.h"
#include "RowDraft.h"
#include "SystemRecord.h"

namespace hv::maint {

class DefaultsEditor {
public:
    DefaultsEditor(db::Connection& main, SystemRecord& rec);

    // The settings the screen makes on opening, in that order.
    static const QStringList& settingKeys();
    // The settings a save writes, in that order (all but the pallet label order).
    static const QStringList& savedKeys();
    // The settings as a described table ("$SYS"): one text column per key, as wide as the
    // screen lets its value be (60 for the e-mail texts, 5 for the port, 1 for a choice).
    static const db::TableDef& settingsTable();

    // Makes the missing settings, then reads the row and the settings. A failure leaves the
    // editor closed.
    Result open();
    bool isOpen() const { return row_.isOpen(); }

    RowDraft& row() { return row_; }
    MemoryRow& settings() { return settings_; }
    bool isChanged() const { return row_.isChanged() || settings_.isChanged(); }

    // The bill number that the three numbering fields give as typed; empty when they give none.
    static QString sample(const QString& prefixLength, const QString& prefix, const QString& nextNumber);

    // A report folder the user picked: refused (with the message) when it is not a folder here
    // or longer than DefQueryFolder holds.
    Result pickFolder(const QString& folder);

    // Writes the edits (see above); after success the module's record gets the report folder. A
    // changed prefix length (6 to 11), copy count (1 to 9999) or next number (0 to 9999999999)
    // that is empty or out of its range is refused with a message naming the field.
    Result save();

private:
    db::Connection& main_;
    SystemRecord& rec_;
    RowDraft row_;
    MemoryRow settings_;
};

} // namespace hv::maint
