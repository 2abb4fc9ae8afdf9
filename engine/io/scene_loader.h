// engine/io/scene_loader.h
// Scene and template files: one tree of objects per file, read strictly.
//
//   { "format": "railshot-scene/1",
//     "root": { "name": "Level1", "active": true, "tag": "Untagged", "layer": 0,
//               "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//               "components": [ { "type": "GameManager", "enabled": true, "winDelay": 1.0,
//                                 "Player": { "ref": "Player" } } ],
//               "children": [ { "template": "enemies/EnemyPistol", "name": "Enemy1",
//                               "position": [2, 0, 9],
//                               "override": { ".": { "Enemy": { "MaxHealth": 3 } },
//                                             "Head": { "active": false } } } ] } }
//
// In a "components" entry, "type" names the component and "enabled" sets
// its flag; its fields go beside them or, all or some, inside a nested
// "fields" object, the shape --dump writes. "fields" is how a field whose
// name is one of those keys is set:
//   { "type": "Image", "fields": { "type": "Filled", "fillOrigin": "Left" } }
// A field may not be given both beside "fields" and inside it.
//
// A file is built in two passes: first every object and component (detached,
// nothing wakes), then every field, so a {"ref": "A/B"} may name any object
// of the file (paths start below the root; "." is the root). Only then is
// the tree attached, and its active objects wake, parents first.
//
// A template instance copies the template's tree (its own references point
// into the copy) and may change, for the copy only: name, active, tag,
// layer, position, rotation, scale, and, through "override", the fields and
// object settings of any object below it by path. It may also add
// "components" and "children" of its own.
//
// Every bad file is refused with "file: object path: field: message"; the
// tree built so far is thrown away.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/io/content.h"

namespace rs {

// How deep a file's objects may nest (children of children ...), and how
// many templates may be open inside each other while one is read. Real
// content stays far below both; deeper files are refused with an error.
constexpr size_t kMaxObjectDepth = 256;
constexpr size_t kMaxTemplateDepth = 32;

// Builds the tree of a scene or template file as detached objects of
// `scene` (they wake only when attached). Throws LoadError.
GameObject& LoadTreeDetached(Scene& scene, const std::string& path);
// The same from JSON already read; `displayName` names it in messages.
GameObject& BuildTreeDetached(Scene& scene, const nlohmann::json& file, const std::string& displayName);

// Loads a file and attaches its root to the scene (as a root object).
// Throws LoadError; on failure the scene is unchanged.
GameObject& LoadIntoScene(Scene& scene, const std::string& path);

// The templates of the running engine: each file under content/templates
// is read once, on first use, into a detached prototype tree marked as a
// template. Prototypes never wake and cannot be destroyed; spawning one is
// Scene::Instantiate(prototype), which makes a "<name>(Clone)" copy.
class TemplateCache : public EngineSystem {
public:
    const char* name() const override { return "templates"; }

    // The prototype's root. Throws FieldError when the name is refused or
    // no such file exists, LoadError when the file itself is bad.
    GameObject& Get(const std::string& name);
    bool IsLoaded(const std::string& name) const;
    // Forgets every template read, so the next Get reads its file again
    // (content reloaded while the game runs). The prototypes read so far stay
    // where they are, since live objects may have been made from them.
    void Forget() { loaded_.clear(); }

    // The cache of the current engine.
    static TemplateCache& Current();

private:
    std::map<std::string, Ref<GameObject>> loaded_;
    std::vector<std::string> loading_;  // names being read (a template may not contain itself)
};

namespace Templates {
// The prototype of a template by name ("ui/GetMoney"), or null with an
// error line when it cannot be loaded.
GameObject* Load(const std::string& name);
}  // namespace Templates

}  // namespace rs
