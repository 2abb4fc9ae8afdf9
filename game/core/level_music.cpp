// game/core/level_music.cpp
#include "game/core/level_music.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/core/engine.h"
#include "game/core/ui_manager.h"

void LevelMusic::OnEnable() {
    _current = rs::Ref<LevelMusic>(this);
    lastState_ = -1;
    Apply();
}

void LevelMusic::OnDisable() {
    if (_current.get() == this) _current = {};
}

void LevelMusic::Update() {
    if (_current.get() == this) Apply();
}

void LevelMusic::Apply() {
    UIManager::State state = UIManager::State::MainMenu;
    if (rs::Ref<UIManager> ui = UIManager::Default()) state = ui->CurState();
    const int s = static_cast<int>(state);
    if (s != lastState_) endShownFor_ = 0;
    lastState_ = s;
    switch (state) {
        case UIManager::State::MainMenu: rs::Audio::PlayMusic(menuMusic); break;
        case UIManager::State::Play: rs::Audio::PlayMusic(playMusic); break;
        case UIManager::State::Win:
        case UIManager::State::Failed:
            // Real time: the end screens may stop the game clock.
            endShownFor_ += rs::Time::unscaledDeltaTime();
            rs::Audio::PlayMusic(endShownFor_ >= endScreenSeconds ? endMusic : std::string());
            break;
    }
    rs::Audio::PlayAmbience(ambience);
}

void LevelMusic::Fields(rs::TypeBuilder<LevelMusic>& t) {
    t.field("menuMusic", &LevelMusic::menuMusic)
        .field("playMusic", &LevelMusic::playMusic)
        .field("ambience", &LevelMusic::ambience)
        .field("endMusic", &LevelMusic::endMusic)
        .field("endScreenSeconds", &LevelMusic::endScreenSeconds)
        .min(0)
        .max(600);
}

RS_COMPONENT(LevelMusic, "LevelMusic") { LevelMusic::Fields(t); }
