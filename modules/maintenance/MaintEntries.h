#pragma once
// The maintenance library's entry points: one per screen, each run under the entry contract.
#include "ModuleEntry.h"

#include <QStringView>
#include <vector>

namespace hv::maint {

struct MaintEntry {
    int ordinal;
    const char* name;        // the exported entry point
    const char* formClass;   // the screen's class
    const char* caption;     // the window's caption
    int helpTopic;
    // Makes the screen; empty for screens this build of the library does not have yet (their
    // entry points are not exported, so the runner reports them as missing).
    modules::ScreenFactory factory;
};

// The ten entry points in ordinal order.
const std::vector<MaintEntry>& MaintEntries();
const MaintEntry* FindMaintEntry(const QString& name);

// Runs the entry point's screen under the entry contract (ModuleEntry.h).
void RunMaintEntry(const char* name, db::Connection& main, db::Connection& second, SystemRecord& rec);

} // namespace hv::maint
