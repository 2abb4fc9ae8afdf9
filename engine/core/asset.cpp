// engine/core/asset.cpp
#include "engine/core/asset.h"

#include "engine/core/log.h"

namespace rs::Resources {
namespace {
Loader& TheLoader() {
    static Loader loader;
    // Built on the first call, so SetLoader can be used during another file's static
    // initialisation. Until a loader is set it is an empty function.
    return loader;
}
}  // namespace
void SetLoader(Loader loader) { TheLoader() = std::move(loader); }
std::shared_ptr<Asset> LoadAny(const std::string& name) {
    if (!TheLoader()) {
        Log::Error("no resources are available to load \"" + name + "\"");
        return nullptr;
    }
    return TheLoader()(name);
}
}  // namespace rs::Resources
