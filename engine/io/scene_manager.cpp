// engine/io/scene_manager.cpp
#include "engine/io/scene_manager.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/io/content.h"
#include "engine/io/scene_loader.h"

namespace rs {

namespace SceneList {

// Reads the list from disk again on each call, so an edit to it shows up on the next one. A
// missing "format" passes, a wrong one does not. Duplicate names are kept, and Resolve then finds
// the first.
std::vector<std::string> Names() {
    std::string path = Content::Root() + "/scenes.json";
    std::string shown = Content::DisplayName(path);
    nlohmann::json j = ReadJsonFile(path);
    if (!j.is_object()) throw LoadError(shown + ": expected {\"scenes\": [names]}");
    for (auto& [key, value] : j.items()) {
        if (key == "format") {
            if (value != "railshot-scenes/1")
                throw LoadError(shown + ": format: expected \"railshot-scenes/1\"");
        } else if (key != "scenes") {
            // Refusing other keys turns a misspelt "scenes" into an error that names the bad key.
            throw LoadError(shown + ": " + key + ": unknown key (expected format, scenes)");
        }
    }
    if (!j.contains("scenes") || !j["scenes"].is_array())
        throw LoadError(shown + ": scenes: expected a list of names");
    std::vector<std::string> names;
    for (size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& n = j["scenes"][i];
        std::string at = shown + ": scenes[" + std::to_string(i) + "]: ";
        if (!n.is_string()) throw LoadError(at + "expected a scene name");
        if (std::string why = Content::CheckName(n.get<std::string>()); !why.empty())
            throw LoadError(at + why);
        names.push_back(n.get<std::string>());
    }
    return names;
}

// The list is searched first, so a listed name wins over a file of the same path. The list has to
// be readable even when a path is given, because Names throws before the path is tried. On a
// throw, `name` and `index` keep the caller's values.
std::string Resolve(const std::string& nameOrPath, std::string& name, int& index) {
    std::vector<std::string> names = Names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != nameOrPath) continue;
        name = names[i];
        index = static_cast<int>(i);
        return Content::PathOf("scenes", name, "scene");
    }
    if (PathExists(nameOrPath)) {
        size_t slash = nameOrPath.rfind('/');
        name = slash == std::string::npos ? nameOrPath : nameOrPath.substr(slash + 1);
        // "levels/demo.json" is cut to "demo.json" above and to "demo" here. A file called just
        // ".json" keeps its name, so the result is not empty.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) name.resize(name.size() - 5);
        index = -1;
        return nameOrPath;
    }
    std::string list;
    for (auto& n : names) list += (list.empty() ? "" : ", ") + n;
    throw LoadError("no scene \"" + nameOrPath + "\": not in content/scenes.json (" +
                    (list.empty() ? "empty" : list) + ") and no such file");
}

}  // namespace SceneList

SceneSystem& SceneSystem::Current() { return Engine::Get().System<SceneSystem>(); }

GameObject& SceneSystem::LoadNow(const std::string& nameOrPath) {
    std::string name;
    int index = -1;
    std::string path = SceneList::Resolve(nameOrPath, name, index);
    Engine& engine = Engine::Get();
    Scene& scene = engine.scene();
    // Everything that can refuse the file runs before Clear. If this throws, the old scene still
    // stands.
    GameObject& root = LoadTreeDetached(scene, path);
    scene.Clear(true);
    scene.SetName(name);
    // Name and index are set before Attach because attaching wakes the objects, and code run by
    // that waking may ask for the active scene.
    activeName_ = name;
    activeIndex_ = index;
    if (Trace::Enabled()) Trace::Emit("scene", {{"name", name}});
    scene.Attach(root);
    return root;
}

// Just records the wish; EndFrame does the loading. A second request in the same frame replaces
// the first.
void SceneSystem::Request(const std::string& nameOrPath) {
    requested_ = nameOrPath;
    hasRequest_ = true;
}

// The index becomes a name at once. A bad index or unreadable list is logged and leaves any
// earlier request pending, without the quit that a failed load causes in EndFrame.
void SceneSystem::Request(int buildIndex) {
    try {
        std::vector<std::string> names = SceneList::Names();
        if (buildIndex < 0 || buildIndex >= static_cast<int>(names.size())) {
            Log::Error("cannot load scene " + std::to_string(buildIndex) + ": the scene list has " +
                       std::to_string(names.size()) + " scenes");
            return;
        }
        Request(names[static_cast<size_t>(buildIndex)]);
    } catch (const std::exception& e) {
        Log::Error(std::string("cannot load scene ") + std::to_string(buildIndex) + ": " + e.what());
    }
}

void SceneSystem::EndFrame() {
    if (!hasRequest_) return;
    // Cleared before loading, so a request made by an object waking inside LoadNow survives and
    // runs at the next EndFrame.
    hasRequest_ = false;
    std::string what = std::move(requested_);
    requested_.clear();
    try {
        LoadNow(what);
    } catch (const std::exception& e) {
        failure_ = e.what();
        Log::Error(std::string("cannot load scene \"") + what + "\": " + e.what());
        Engine::Get().RequestQuit();
    }
}

namespace SceneManager {
void LoadScene(int buildIndex) { SceneSystem::Current().Request(buildIndex); }
void LoadScene(const std::string& name) { SceneSystem::Current().Request(name); }
// Reads the list file on each call, so keep it out of per-frame code. A bad list counts as 0
// scenes.
int sceneCount() {
    try {
        return static_cast<int>(SceneList::Names().size());
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return 0;
    }
}
int activeSceneIndex() { return SceneSystem::Current().activeIndex(); }
std::string activeSceneName() { return SceneSystem::Current().activeName(); }
}  // namespace SceneManager

}  // namespace rs
