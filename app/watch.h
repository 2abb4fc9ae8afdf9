// app/watch.h
// Live reload (railshot --watch, windowed runs only): the game reads its
// content from a copy of the content folder, and a thread looks at the real
// folder every 0.1 s. Once a change has held still for one look (an editor
// that writes a file in steps is seen once), the next frame's end copies the
// folder again, forgets the templates and assets read so far and loads the
// current scene from the new copy: the level shown restarts with the change.
// Every changed template, asset and scene file is read in full too, so a bad
// file that the scene only uses later (an effect made during a fight) is
// found at once. A copy that does not load is reported on the console
// ("watch: ...") and in a red box on screen, and the game goes back to the
// last good copy (loaded again, when the new one got as far as replacing the
// scene); the box stays until a change loads.
#pragma once

#include <memory>
#include <string>

namespace rs {
class Engine;
}

namespace rs::app {

class ContentWatch;

// Copies the content folder to a private folder under `dataDir` and makes
// it the content folder of this run; null with `error` set when that cannot
// be done. Call before the start scene is loaded.
std::shared_ptr<ContentWatch> StartContentWatch(const std::string& dataDir, std::string& error);

// Plugs the watch into the engine's frame (after the scene is loaded);
// `scene` is the scene the run started with, loaded again when the scene
// shown is not one of the list's.
void AttachContentWatch(const std::shared_ptr<ContentWatch>& watch, Engine& engine, const std::string& scene);

}  // namespace rs::app
