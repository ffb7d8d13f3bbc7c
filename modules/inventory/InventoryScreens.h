#pragma once
// How the inventory list window starts the module's inner screens: by entry name, through the
// library's own manifest, under the one entry contract (RunEntryPoint with the line's copy-back
// flag, caption and help topic). The library registers its manifest when it is loaded; without
// a registered one (a program or test that links the screens directly) the manifest of
// Hv00Inventory in the program folder is used.
#include "ModuleEntry.h"

namespace hv::inventory {

void SetInventoryManifest(const modules::ModuleManifest* manifest);
const modules::ModuleManifest* InventoryManifest();

// Runs the inner screen `entryName` on the connections and the record. False, doing nothing,
// when the manifest holds no such line.
bool RunInventoryScreen(const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec);

} // namespace hv::inventory
