// game/core/level_music.h
// A level's music and ambience: one track while the main menu shows, another
// while the level is played, none over the win and fail stings, and the
// level's ambience (wind, sea, machinery) under all of it. The tracks are
// names in content/music; an empty name is silence. Each frame it asks the
// audio module for what the current screen wants, which changes nothing
// while that is already playing, so the next level's music takes over from
// the last without a gap when both name the same track. Of two levels alive
// at once (the frame a level is replaced), the one enabled last is heard.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class LevelMusic : public rs::Component {
public:
    std::string menuMusic = "menu";
    std::string playMusic;
    std::string ambience;
    // Over the win and fail screens: silence, so the stings stand alone, then
    // this track once the screen has shown for `endScreenSeconds`.
    std::string endMusic = "menu";
    float endScreenSeconds = 3;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Fields(rs::TypeBuilder<LevelMusic>& t);

private:
    void Apply();
    static inline rs::Ref<LevelMusic> _current;
    int lastState_ = -1;
    float endShownFor_ = 0;
};
