// engine/io/asset_store.cpp
#include "engine/io/asset_store.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"

namespace rs {
namespace {

using Json = nlohmann::json;

// Assets are not part of a tree: they name templates and other assets, never
// objects by path.
class AssetContext : public LoadContext {
public:
    // Read catches this FieldError and rethrows it as a LoadError that names the file and the
    // field.
    GameObject* ResolveObject(const std::string& path) override {
        throw FieldError("an asset cannot refer to scene objects (\"" + path +
                         "\"); use {\"template\": name}");
    }
    GameObject* LoadTemplate(const std::string& name) override { return &TemplateCache::Current().Get(name); }
    // An asset field that names another asset comes back into Load while the outer one is still
    // being read; loading_ keeps track of that nesting.
    std::shared_ptr<Asset> LoadAsset(const std::string& name) override {
        return AssetStore::Current().Load(name);
    }
};

// Resources::Load goes through the store of the running engine.
[[maybe_unused]] const bool kLoaderInstalled = [] {
    // Callers of this loader get a logged error and a null pointer where AssetStore::Load would
    // throw.
    Resources::SetLoader([](const std::string& name) -> std::shared_ptr<Asset> {
        if (!Engine::Exists()) {
            Log::Error("cannot load asset \"" + name + "\": no engine is running");
            return nullptr;
        }
        try {
            return AssetStore::Current().Load(name);
        } catch (const std::exception& e) {
            Log::Error(std::string("cannot load asset: ") + e.what());
            return nullptr;
        }
    });
    // The value itself means nothing; initialising the constant is what installs the loader.
    return true;
}();

}  // namespace

AssetStore& AssetStore::Current() { return Engine::Get().System<AssetStore>(); }

// Only successes are cached, so a name that failed is looked up and read again on the next call.
std::shared_ptr<Asset> AssetStore::Load(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    // PathOf makes the same check but throws LoadError; checking here first gives the caller the
    // FieldError that stands for a bad reference.
    if (std::string why = Content::CheckName(name); !why.empty())
        throw FieldError("asset name \"" + name + "\" refused: " + why);
    std::string path = Content::PathOf("resources", name, "asset");
    if (!FileExists(path))
        throw FieldError("no asset \"" + name + "\" (" + Content::DisplayName(path) +
                         (PathExists(path) ? " is not a regular file)" : " not found)"));
    // If a names b and b names a, loading_ holds {a, b} when a is asked for again. It is not in
    // loaded_ yet, so without this test the two would load each other until the stack ran out.
    if (std::find(loading_.begin(), loading_.end(), name) != loading_.end())
        throw FieldError("asset \"" + name + "\" refers to itself");
    loading_.push_back(name);
    std::shared_ptr<Asset> asset;
    try {
        asset = Read(ReadJsonFile(path), name, Content::DisplayName(path));
    } catch (const LoadError&) {
        // Counts every file on the way up: if a uses b and b is malformed, both count. If b is
        // merely missing, its FieldError counts nothing here, but Read turns it into a LoadError
        // for a, which counts once.
        ++badFiles_;
        loading_.pop_back();
        throw;
    } catch (...) {
        // Each way out has to take the name off again, or the next Load of it would be reported as
        // referring to itself.
        loading_.pop_back();
        throw;
    }
    loading_.pop_back();
    loaded_[name] = asset;
    return asset;
}

std::shared_ptr<Asset> AssetStore::Read(const Json& file, const std::string& name, const std::string& shown) {
    if (!file.is_object())
        throw LoadError(shown + ": expected {\"type\": name, fields...}, got " + detail::JsonKind(file));
    if (!file.contains("type") || !file["type"].is_string())
        throw LoadError(shown + ": type: missing: an asset file names its registered type");
    std::string typeName = file["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    // A registered type of another kind, or an asset type without a factory, is refused with the
    // same message as an unknown name.
    if (!type || type->kind != TypeKind::Asset || !type->makeAsset)
        throw LoadError(shown + ": type: unknown asset type \"" + typeName +
                        "\" (railshot --list-components lists them)");
    std::shared_ptr<Asset> asset = type->makeAsset();
    asset->assetName_ = name;
    AssetContext ctx;
    // The JSON object keeps its keys sorted, so fields load in alphabetical order and not in the
    // order of the file.
    for (auto& [key, value] : file.items()) {
        if (key == "type") continue;
        const FieldDesc* f = type->FindField(key);
        std::string field = typeName + "." + key;
        if (!f) throw LoadError(shown + ": " + field + ": unknown field");
        try {
            // A FieldError gets this file and field put in front. A LoadError comes from a nested
            // file and already names it, so only "used by" is added at the end, which builds a
            // chain of users.
            f->load(detail::ToVoid<Asset>(asset.get()), value, ctx);
        } catch (const FieldError& e) {
            throw LoadError(shown + ": " + e.Prefixed(field).where() + ": " + e.what());
        } catch (const LoadError& e) {
            throw LoadError(std::string(e.what()) + " (used by " + shown + ": " + field + ")");
        } catch (const std::exception& e) {
            throw LoadError(shown + ": " + field + ": " + e.what());
        }
    }
    // Runs once all fields given in the file are set; an exception from it leaves Read without the
    // file name added.
    asset->OnLoaded();
    return asset;
}

}  // namespace rs
