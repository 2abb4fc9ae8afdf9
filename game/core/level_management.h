// game/core/level_management.h
// The level catalogue: the list of levels, the choice of the level to play
// from the stored progress, spawning it as this object's child (replacing
// the previous one), its sky, the analytics progression reports and the
// stored count of completed levels. Self-registered: the constructor makes
// it the Default. Stored keys: "CurrentLevelCount", "LastLevelIndex".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/material.h"

namespace rs {
template <class T>
class TypeBuilder;
}

// One entry of the catalogue.
struct Level {
    rs::Ref<rs::GameObject> LevelPrefab;        // the whole level (template); may be empty
    rs::AssetRef<rs::Material> SkyboxMaterial;  // optional sky while it runs
};

class LevelManagement : public rs::Component {
public:
    using RestartDelegate = std::function<void()>;

    LevelManagement();

    // The catalogue made last (empty once it is destroyed).
    static rs::Ref<LevelManagement> Default() { return _default; }

    bool editorMode = false;
    int CurrentLevelIndex = 0;
    std::vector<Level> Levels;

    // The stored "CurrentLevelCount" plus one: the 1-based level number.
    int CurrentLevelCount() const;

    // Raised after a level has been spawned (at start-up, by the next and
    // restart buttons), when the stored count already names the level that
    // the start button will play. Static: the menu subscribes whether or not
    // the catalogue exists yet.
    static rs::Event<>& OnLevelSelected() { return onLevelSelected; }

    // The static restart event; nothing in the game raises it. Keep the
    // connection (a ScopedConnection leaves with its holder), or remove by
    // its id.
    static rs::Connection AddOnRestart(RestartDelegate callback) { return onRestart.Add(std::move(callback)); }
    static bool RemoveOnRestart(int id) { return onRestart.Remove(id); }

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    void StartGame();
    void NextLevel();
    void RestartLevel();
    void PrevLevel();
    void clearListAtIndex(int levelIndex);
    void SelectLevel(int levelIndex, bool indexCheck);
    void SendStart();
    void SendRestart();
    void SendComplete();

    static void Fields(rs::TypeBuilder<LevelManagement>& t);

private:
    // The stored "CurrentLevelCount", read as 0 when negative and clamped
    // to kMaxLevelCount, each with a warning.
    int StoredLevelCount() const;
    int GetCorrectedIndex(int levelIndex) const;
    void SelLevelParams(const Level& level);
    void ClearChilds();
    void StoreLastIndex();

    static inline rs::Ref<LevelManagement> _default;
    static constexpr const char* PREFS_KEY_LEVEL_ID = "CurrentLevelCount";
    static constexpr const char* PREFS_KEY_LAST_INDEX = "LastLevelIndex";
    // The largest count the game uses: level numbers show it plus one.
    static constexpr int kMaxLevelCount = 2147483647 - 2;
    mutable int _warnedLevelCount = 0;  // the bad stored count reported last
    static inline rs::Event<> onRestart;
    static inline rs::Event<> onLevelSelected;
};
