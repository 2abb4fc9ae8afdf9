// game/core/level_management.cpp
#include "game/core/level_management.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/fx/fragment_manager.h"
#include "engine/io/player_prefs.h"
#include "engine/physics/collider.h"
#include "engine/services/analytics.h"
#include "game/core/level_run.h"

// Keeps the count of completed levels in the stored settings and swaps level templates in and out
// below its own transform. StoredLevelCount cleans the count, GetCorrectedIndex turns it into a
// list index, and SelectLevel has SelLevelParams clear the old level and create the new one.
// Outside editor mode the stored count, not the requested index, decides the level whenever the
// index is checked. The last index is stored separately, because random replays cannot be derived
// from the count.
LevelManagement::LevelManagement() { _default = rs::Ref<LevelManagement>(this); }

// Returns a value from 0 to kMaxLevelCount whatever is stored. The stored value itself is not
// corrected.
int LevelManagement::StoredLevelCount() const {
    int stored = rs::PlayerPrefs::GetInt(PREFS_KEY_LEVEL_ID, 0);
    if (stored >= 0 && stored <= kMaxLevelCount) return stored;
    // Each bad value is reported once, not at every read of the count.
    bool report = _warnedLevelCount != stored;
    _warnedLevelCount = stored;
    if (stored < 0) {
        // The game never stores a negative count: read it as no progress.
        if (report)
            rs::Log::Warning("stored \"CurrentLevelCount\" " + std::to_string(stored) +
                             " is negative; read as 0");
        return 0;
    }
    // Far beyond every level (all done either way): kept as large as the
    // level numbers shown from it can still be counted.
    if (report)
        rs::Log::Warning("stored \"CurrentLevelCount\" " + std::to_string(stored) +
                         " is too large; read as " + std::to_string(kMaxLevelCount));
    return kMaxLevelCount;
}

// Levels are numbered from 1 for display and events: a count of 0 is level 1.
int LevelManagement::CurrentLevelCount() const { return StoredLevelCount() + 1; }

void LevelManagement::Awake() {
    // Forces the stored count to decide, whatever value the scene holds for this flag.
    editorMode = false;
    // The level played last before the relaunch: the random replay of a
    // finished game must not pick it again. An index outside the list is
    // read as absent.
    int last = rs::PlayerPrefs::GetInt(PREFS_KEY_LAST_INDEX, 0);
    if (last >= 0 && last < static_cast<int>(Levels.size()))
        CurrentLevelIndex = last;
    else if (rs::PlayerPrefs::HasKey(PREFS_KEY_LAST_INDEX))
        rs::Log::Warning("stored \"LastLevelIndex\" " + std::to_string(last) + " is not a level; ignored");
    // With the check on and editorMode off, last does not choose the level; its use is in
    // CurrentLevelIndex, which the random replay avoids.
    SelectLevel(last, true);
}

void LevelManagement::StoreLastIndex() { rs::PlayerPrefs::SetInt(PREFS_KEY_LAST_INDEX, CurrentLevelIndex); }
void LevelManagement::OnDestroy() { StoreLastIndex(); }
void LevelManagement::OnApplicationQuit() { StoreLastIndex(); }

void LevelManagement::StartGame() {
    SendStart();
    LevelRun::Current().StartGame();
}

void LevelManagement::NextLevel() {
    // Sent before the count is raised so the event carries the level just finished: with 4 stored
    // it reports 5, and then 5 is stored.
    SendComplete();
    if (!editorMode)
        rs::PlayerPrefs::SetInt(PREFS_KEY_LEVEL_ID, std::min(StoredLevelCount() + 1, kMaxLevelCount));
    SelectLevel(CurrentLevelIndex + 1, true);
}

void LevelManagement::RestartLevel() {
    SendRestart();
    // The index is used unchecked: a check would swap a replayed level for another random one once
    // all are done.
    SelectLevel(CurrentLevelIndex, false);
}

void LevelManagement::PrevLevel() { SelectLevel(CurrentLevelIndex - 1, true); }

// Empties the entry but keeps it in the list, so the other indices do not shift. at() throws for
// an index outside the list.
void LevelManagement::clearListAtIndex(int levelIndex) {
    Levels.at(static_cast<size_t>(levelIndex)).LevelPrefab = nullptr;
}

void LevelManagement::SelectLevel(int levelIndex, bool indexCheck) {
    if (indexCheck) levelIndex = GetCorrectedIndex(levelIndex);
    const Level& level = Levels.at(static_cast<size_t>(levelIndex));
    if (!level.LevelPrefab) {
        rs::Log::Info("<color=red>There is no prefab attached!</color>");
        return;
    }
    SelLevelParams(level);
    CurrentLevelIndex = levelIndex;
    onLevelSelected.Invoke();
}

// Uses the argument only in editor mode, where an index outside the list falls back to 0: with 5
// levels, 5 and -1 both give 0. Otherwise the count is the index while levels remain: 4 completed
// gives index 4, the last one, and 5 completed leads to a random replay.
int LevelManagement::GetCorrectedIndex(int levelIndex) const {
    int n = static_cast<int>(Levels.size());
    if (editorMode) return levelIndex >= 1 && levelIndex <= n - 1 ? levelIndex : 0;
    int completed = StoredLevelCount();
    if (completed <= n - 1) return completed;
    // With a single level the loop below could never find a different one and would not end.
    if (n < 2) return 0;
    // Every level is done: replay a random one other than the current.
    int pick = CurrentLevelIndex;
    while (pick == CurrentLevelIndex) pick = rs::Random::Range(0, n);
    return pick;
}

void LevelManagement::SelLevelParams(const Level& level) {
    if (level.LevelPrefab) {
        ClearChilds();
        rs::Engine::Get().scene().Instantiate(*level.LevelPrefab, &transform());
    }
    // A level without a skybox keeps the one already set.
    if (level.SkyboxMaterial) rs::RenderSettings::SetSkybox(level.SkyboxMaterial);
}

namespace {

// Destroys an object the next level replaces. Its colliders leave the
// physics world at once (silently, for trigger contacts): it stays until the
// frame's end, side by side with the next level, and the frame's physics
// steps would otherwise let its scenery, loose pieces and debris push the
// new level's bodies (a barrel standing where the last level had a wall).
void Leave(rs::Scene& scene, rs::GameObject& object) {
    scene.Destroy(object);
    for (rs::Collider* c : object.GetComponentsInChildren<rs::Collider>(true)) c->SetEnabled(false);
}

}  // namespace

void LevelManagement::ClearChilds() {
    rs::Scene& scene = rs::Engine::Get().scene();
    for (rs::Transform* child : transform().children()) Leave(scene, child->gameObject());
    // The fragmentation kit keeps the previous level's debris under its
    // manager; everything there but its two pools goes.
    if (rs::GameObject* manager = scene.Find(rs::FragmentManager::kObjectName)) {
        for (rs::Transform* child : manager->transform().children()) {
            const std::string& name = child->gameObject().name();
            if (name == rs::FragmentManager::kFragmentPoolName ||
                name == rs::FragmentManager::kParticlePoolName)
                continue;
            Leave(scene, child->gameObject());
        }
    }
}

// The three senders share one rule: nothing is sent in editor mode, and the number is that of the
// level now in progress.
void LevelManagement::SendStart() {
    if (!editorMode)
        rs::Analytics::ProgressionEvent(rs::Analytics::Progression::Start,
                                        std::to_string(CurrentLevelCount()));
}

void LevelManagement::SendComplete() {
    if (!editorMode)
        rs::Analytics::ProgressionEvent(rs::Analytics::Progression::Complete,
                                        std::to_string(CurrentLevelCount()));
}

// A restart is reported as a failed attempt at the level.
void LevelManagement::SendRestart() {
    if (!editorMode)
        rs::Analytics::ProgressionEvent(rs::Analytics::Progression::Fail,
                                        std::to_string(CurrentLevelCount()));
}

RS_RECORD(Level, "Level") {
    t.field("LevelPrefab", &Level::LevelPrefab).field("SkyboxMaterial", &Level::SkyboxMaterial);
}

void LevelManagement::Fields(rs::TypeBuilder<LevelManagement>& t) {
    t.field("editorMode", &LevelManagement::editorMode)
        .field("CurrentLevelIndex", &LevelManagement::CurrentLevelIndex)
        .field("Levels", &LevelManagement::Levels)
        .operation("StartGame", &LevelManagement::StartGame)
        .operation("NextLevel", &LevelManagement::NextLevel)
        .operation("RestartLevel", &LevelManagement::RestartLevel)
        .operation("PrevLevel", &LevelManagement::PrevLevel)
        .operation("clearListAtIndex", &LevelManagement::clearListAtIndex)
        .operation("SendStart", &LevelManagement::SendStart)
        .operation("SendRestart", &LevelManagement::SendRestart)
        .operation("SendComplete", &LevelManagement::SendComplete);
}

RS_COMPONENT(LevelManagement, "LevelManagement") { LevelManagement::Fields(t); }
