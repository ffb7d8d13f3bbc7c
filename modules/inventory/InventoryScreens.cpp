/*
 * Keeps the manifest the library registers and, without one, loads the inventory manifest on each
 * call. RunInventoryScreen finds the named line in it and runs that line through RunEntryPoint,
 * answering false when there is no manifest or no such line.
 */
#include "InventoryScreens.h"

namespace hv::inventory {

namespace {
const modules::ModuleManifest* registered = nullptr;
}

void SetInventoryManifest(const modules::ModuleManifest* manifest)
{
    registered = manifest;
}

const modules::ModuleManifest* InventoryManifest()
{
    if (registered)
        return registered;
    const ResultOf<const modules::ModuleManifest*> loaded = modules::LoadModuleManifest(modules::ModuleKind::Inventory);
    return loaded ? loaded.value : nullptr;
}

bool RunInventoryScreen(const QString& entryName, db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    const modules::ModuleManifest* manifest = InventoryManifest();
    const modules::ManifestLine* line = manifest ? manifest->find(entryName) : nullptr;
    if (!line)
        return false;
    modules::RunEntryPoint(*line, main, second, rec);
    return true;
}

} // namespace hv::inventory
