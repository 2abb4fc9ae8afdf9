// engine/io/asset_store.h
// Assets by name from content/resources/<name>.json:
//
//   { "type": "DataGameMain", "dragSensetivity": 1.5, ... }
//
// The type is a registered asset type (RS_ASSET); every other key is one of
// its fields, read as strictly as scene files. Each name is read once per
// engine and shared. Resources::Load<T>(name) goes through this store (the
// io library installs the loader); scene fields {"asset": name} too.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/engine.h"

namespace rs {

class AssetStore : public EngineSystem {
public:
    const char* name() const override { return "assets"; }

    // The shared asset. Throws FieldError when the name is refused or no
    // file exists, LoadError when the file is bad.
    std::shared_ptr<Asset> Load(const std::string& name);
    // Reads an asset from JSON already parsed (tests); not cached.
    std::shared_ptr<Asset> Read(const nlohmann::json& file, const std::string& name,
                                const std::string& displayName);
    bool IsLoaded(const std::string& name) const { return loaded_.count(name) != 0; }
    // How many asset files were refused as bad (not missing): a run with a
    // bad data file is a run on bad files.
    int badFiles() const { return badFiles_; }
    // Forgets every asset read and the bad files counted, so the next Load
    // reads its file again (content reloaded while the game runs); assets in
    // use stay alive with their users.
    void Forget() {
        loaded_.clear();
        badFiles_ = 0;
    }

    // The store of the current engine.
    static AssetStore& Current();

private:
    std::map<std::string, std::shared_ptr<Asset>> loaded_;
    std::vector<std::string> loading_;
    int badFiles_ = 0;
};

}  // namespace rs
