// engine/io/scene_manager.h
// The scene list and scene loading. content/scenes.json names the scenes in
// build order; index 0 is the start scene:
//
//   { "format": "railshot-scenes/1", "scenes": ["Main", "demo"] }
//
// Scene <name> is the file content/scenes/<name>.json. Loading a scene
// destroys every root object except those marked with DontDestroyOnLoad,
// then reads the file (see scene_loader.h) and attaches its root; the load
// is traced as kind "scene" with its name. A load asked for during a frame
// runs once that frame has ended. A load that fails stops the game: the
// error is logged and the engine is asked to quit.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace rs {

namespace SceneList {
// The names in content/scenes.json. Throws LoadError when the file is bad.
std::vector<std::string> Names();
// The file of a scene: a name from the list, or else the path of a scene
// file. `name` gets the list name, or the file name without ".json".
// Throws LoadError when it is neither.
std::string Resolve(const std::string& nameOrPath, std::string& name, int& index);
}  // namespace SceneList

class SceneSystem : public EngineSystem {
public:
    const char* name() const override { return "scenes"; }
    SystemOrder order() const override { return SystemOrder::Scenes; }
    void EndFrame() override;

    // Replaces the scene now (between frames, or at start-up). Throws
    // LoadError; on failure nothing was destroyed.
    GameObject& LoadNow(const std::string& nameOrPath);
    // At the end of the current frame.
    void Request(const std::string& nameOrPath);
    void Request(int buildIndex);

    const std::string& activeName() const { return activeName_; }
    int activeIndex() const { return activeIndex_; }  // -1 for a file outside the list
    // The error of a requested load that failed; empty when none did.
    const std::string& failure() const { return failure_; }

    static SceneSystem& Current();

private:
    std::string activeName_;
    int activeIndex_ = -1;
    std::string requested_;
    bool hasRequest_ = false;
    std::string failure_;
};

// What game code calls.
namespace SceneManager {
void LoadScene(int buildIndex);
void LoadScene(const std::string& name);
int sceneCount();
int activeSceneIndex();
std::string activeSceneName();
}  // namespace SceneManager

}  // namespace rs
