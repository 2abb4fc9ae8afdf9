// engine/core/asset.h
// Assets: shared data loaded by name from content/resources/ (tuning
// values, animation controllers, materials, sprites, pools). An asset type
// registers its fields like a component (RS_ASSET); a file names its type.
// Loaded once per name and shared.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace rs {

struct TypeInfo;

class Asset {
public:
    virtual ~Asset() = default;
    const std::string& assetName() const { return assetName_; }
    const TypeInfo* typeInfo() const { return type_; }
    // Called once after the fields are read from the file.
    virtual void OnLoaded() {}

private:
    friend class AssetStore;
    template <class T>
    friend struct AssetFactory;
    std::string assetName_;
    const TypeInfo* type_ = nullptr;
};

template <class T>
using AssetRef = std::shared_ptr<T>;

// Loading by name; the data side of the engine installs the loader.
namespace Resources {
using Loader = std::function<std::shared_ptr<Asset>(const std::string& name)>;
void SetLoader(Loader loader);
// The asset of that name, or null with an error line when it cannot be
// loaded. Names are relative to content/resources without the extension.
std::shared_ptr<Asset> LoadAny(const std::string& name);
template <class T>
std::shared_ptr<T> Load(const std::string& name) {
    return std::dynamic_pointer_cast<T>(LoadAny(name));
}
}  // namespace Resources

}  // namespace rs
