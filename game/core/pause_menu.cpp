// game/core/pause_menu.cpp
#include "game/core/pause_menu.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/reflect.h"
#include "engine/input/input.h"
#include "game/core/canvas.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"
#include "game/player/shooting.h"
#include "game/projectiles/projectile_storage.h"

namespace {
// Reads the pause key after the input phase of every frame, paused frames
// too, for the pause screen of this engine.
class PauseKeys : public rs::EngineSystem {
public:
    const char* name() const override { return "pause keys"; }
    void Watch(PauseMenu& menu) { menu_ = rs::Ref<PauseMenu>(&menu); }
    void PreFrame() override {
        PauseMenu* menu = menu_.get();
        if (!menu || !menu->isActiveAndEnabled() || !rs::Input::GetKeyDown(menu->key)) return;
        rs::Engine::Guard("pause key", menu, [menu] { menu->OnKey(); });
    }

private:
    rs::Ref<PauseMenu> menu_;
};
}  // namespace

void PauseMenu::Awake() {
    rs::Audio::Prepare(tapSound);
    if (screen) screen->SetActive(false);
    if (pauseButton) pauseButton->onClick.Add(this, &PauseMenu::ClickPause);
    if (resumeButton) resumeButton->onClick.Add(this, &PauseMenu::ClickResume);
    if (quitButton) quitButton->onClick.Add(this, &PauseMenu::ClickQuit);
    rs::Engine::Get().System<PauseKeys>().Watch(*this);
}

void PauseMenu::ClickPause() {
    // The tap after the pause: a sound started before it would be held with
    // the game's and heard only at the resume.
    Pause();
    rs::Audio::PlayUI(tapSound);
}

void PauseMenu::ClickResume() {
    rs::Audio::PlayUI(tapSound);
    Resume();
}

void PauseMenu::ClickQuit() {
    rs::Audio::PlayUI(tapSound);
    QuitToMenu();
}

void PauseMenu::OnDisable() {
    // A pause screen that goes away must not leave the game stopped.
    if (paused_) Resume();
}

void PauseMenu::OnApplicationPause(bool paused) {
    if (paused) Pause();
}

bool PauseMenu::Playing() {
    rs::Ref<UIManager> ui = UIManager::Default();
    return ui && ui->CurState() == UIManager::State::Play;
}

void PauseMenu::Pause() {
    if (paused_ || !Playing()) return;
    paused_ = true;
    rs::Engine::Get().SetGamePaused(true);
    if (screen) screen->SetActive(true);
}

void PauseMenu::Resume() {
    if (!paused_) return;
    paused_ = false;
    if (screen) screen->SetActive(false);
    rs::Engine::Get().SetGamePaused(false);
}

void PauseMenu::OnKey() {
    if (paused_)
        Resume();
    else
        Pause();
}

void PauseMenu::QuitToMenu() {
    if (!paused_) return;
    // The fight's sounds held by the pause end here: their tails are not
    // heard at the menu (the tap of the button, started during the pause,
    // plays on; the menu's music replaces the level's as the level spawns).
    rs::Audio::StopGameSounds();
    Resume();
    // Each step on its own: a run left half set up (no pack reached yet)
    // must still reach the menu.
    rs::Engine::Guard("QuitToMenu", this, [] {
        if (rs::Ref<ProjectileStorage> storage = ProjectileStorage::Instance()) storage->DestroyProjectiles();
    });
    rs::Engine::Guard("QuitToMenu", this, [] {
        // Disarmed, so the next level's ride takes no press for a shot; the
        // play screen's opening brings the area back.
        Shooting& area = *::Canvas::Instance()->CrosshairControllArea;
        area.StopAllCoroutines();
        area._Untouchable(true);
    });
    rs::Engine::Guard("QuitToMenu", this, [] {
        Shooting& area = *::Canvas::Instance()->CrosshairControllArea;
        area.EndShooting();
        area.gameObject().SetActive(false);
    });
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    rs::Ref<LevelManagement> levels = LevelManagement::Default();
    levels->SelectLevel(levels->CurrentLevelIndex, false);
}

void PauseMenu::Fields(rs::TypeBuilder<PauseMenu>& t) {
    t.field("screen", &PauseMenu::screen)
        .field("pauseButton", &PauseMenu::pauseButton)
        .field("resumeButton", &PauseMenu::resumeButton)
        .field("quitButton", &PauseMenu::quitButton)
        .field("key", &PauseMenu::key)
        .field("tapSound", &PauseMenu::tapSound);
}

RS_COMPONENT(PauseMenu, "PauseMenu") {
    PauseMenu::Fields(t);
    t.operation("Pause", &PauseMenu::Pause)
        .operation("Resume", &PauseMenu::Resume)
        .operation("QuitToMenu", &PauseMenu::QuitToMenu);
}
