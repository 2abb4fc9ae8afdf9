// app/record.cpp
#include "app/record.h"

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/player_prefs.h"
#include "engine/io/scene_dump.h"
#include "engine/io/scene_manager.h"
#include "engine/physics/physics.h"

namespace rs::app {

void TakeRecordedOptions(const InputScript& script, RunOptions& o) {
    if (script.hasSeed && !o.seedGiven) {
        o.seed = script.seed;
        o.seedGiven = true;
    }
    if (script.fixedDt > 0 && !o.fixedDtGiven) o.fixedDt = script.fixedDt;
    // Recorded frame times are played as they were, whatever the default
    // frame time of a headless run.
    if (!script.frameTimes.empty() && !o.fixedDtGiven) o.fixedDt = 0;
    if (script.frames >= 0 && o.frames < 0 && o.seconds < 0) o.frames = script.frames;
    if (!script.scene.empty() && o.scene.empty()) o.scene = script.scene;
    if (script.width > 0 && !o.sizeGiven) {
        o.width = script.width;
        o.height = script.height;
        // Kept as recorded, never fitted to a smaller display: the
        // script's pointer positions are pixels of that size.
        o.sizeGiven = true;
    }
}

void TakeRecordedPrefs(const InputScript& script, const std::string& dataDir) {
    if (!script.prefs.is_object()) return;
    nlohmann::json now = PlayerPrefs::ToJson();
    if (now == script.prefs) return;
    if (now.empty()) {
        for (auto& [key, value] : script.prefs.items()) PlayerPrefs::SetInt(key, value.get<int>());
        return;
    }
    std::string differ;
    int count = 0;
    // The keys whose values differ, then those only the data folder holds.
    auto note = [&](const std::string& key) {
        if (++count <= 4) differ += (differ.empty() ? "" : ", ") + key;
    };
    for (auto& [key, value] : script.prefs.items())
        if (!now.contains(key) || now[key] != value) note(key);
    for (auto& [key, value] : now.items())
        if (!script.prefs.contains(key)) note(key);
    Log::Warning("input script " + script.file + ": the stored settings in '" + CutMiddle(dataDir, 120) +
                 "' differ from the recording's (" + differ + (count > 4 ? ", ..." : "") +
                 "); the replay may part from the session (a fresh --data-dir starts where it started)");
}

InputScript RecordingHeader(const RunOptions& o, uint32_t seed) {
    InputScript h;
    h.hasSeed = true;
    h.seed = seed;
    h.fixedDt = o.fixedDt > 0 ? o.fixedDt : 0;
    // A scene of the list by its name; a scene file is the replay's to give again.
    try {
        for (const std::string& name : SceneList::Names())
            if (name == o.scene) h.scene = o.scene;
    } catch (const std::exception&) {
    }
    h.width = o.width;
    h.height = o.height;
    h.prefs = PlayerPrefs::ToJson();
    return h;
}

namespace {
class SettledFrames : public EngineSystem {
public:
    const char* name() const override { return "settled frames"; }
    void EndFrame() override { Physics::SyncTransforms(); }
};
}  // namespace

void SettleFramesForReplay(Engine& engine) { engine.AddSystem(std::make_unique<SettledFrames>()); }

std::string WriteRecording(const std::string& path, const InputScript& recorded) {
    return WriteWholeFile(path, recorded.ToText());
}

}  // namespace rs::app
