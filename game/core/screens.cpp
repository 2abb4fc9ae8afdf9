// game/core/screens.cpp
#include "game/core/screens.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "engine/io/player_prefs.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/core/panel.h"
#include "game/core/ui_manager.h"
#include "game/player/health_bar.h"

void PanelStartMenu::Awake() {
    rs::Audio::Prepare(tapSound);
    // Held by checked reference, and removed with this component: the panel
    // may outlive it.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panelShown_ = panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panelHidden_ = panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
    buttonStart->onClick.Add(this, &PanelStartMenu::HandleOnButtonStart);
    // The next button shows the menu before it raises the stored count and
    // spawns the next level: the header is written again once the level is
    // chosen, so it names the level the start button plays, not the one
    // just won.
    LevelManagement::OnLevelSelected().Add(this, &PanelStartMenu::ShowLevelNumber);
}

void PanelStartMenu::HandlePanelShow() {
    _pressed = false;
    ShowLevelNumber();
}

void PanelStartMenu::ShowLevelNumber() {
    rs::Ref<LevelManagement> levels = LevelManagement::Default();
    if (!levels) return;  // no catalogue yet: it writes the header when it spawns its level
    header->text = "Level " + std::to_string(levels->CurrentLevelCount());
}

void PanelStartMenu::HandleOnButtonStart() {
    rs::Audio::PlayUI(tapSound);
    // The tap sound comes before this test, so a repeated click is heard but starts nothing.
    if (_pressed) return;
    _pressed = true;
    LevelManagement::Default()->StartGame();
}

void PanelWin::Awake() {
    rs::Audio::Prepare(tapSound);
    // Held by checked reference, and removed with this component: the panel
    // may outlive it.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panelShown_ = panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panelHidden_ = panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
    buttonNext->onClick.Add(this, &PanelWin::HandleNextButton);
}

void PanelWin::HandlePanelShow() {
    _pressed = false;
    title->text = "Level " + std::to_string(LevelManagement::Default()->CurrentLevelCount());
    rs::Ref<GameManager> run = GameManager::Instance();
    money->text = std::to_string(run->CurrentMoney());
    kills->text = std::to_string(run->EnemyKilled());
    if (earned) {
        rs::Ref<Morrowfen::Source::PanelProgress> hud = Morrowfen::Source::PanelProgress::Default();
        int before = hud ? hud->moneyAtStart() : run->CurrentMoney();
        earned->text = "+" + std::to_string(std::max(0, run->CurrentMoney() - before));
    }
}

void PanelWin::HandleNextButton() {
    rs::Audio::PlayUI(tapSound);
    if (_pressed) return;
    _pressed = true;
    // Opening the menu runs its show handler inside this call, so the header is filled before
    // NextLevel runs. Swapping the two lines would change the count the header is worked out from.
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    LevelManagement::Default()->NextLevel();
}

void PanelFailed::Awake() {
    rs::Audio::Prepare(tapSound);
    // Held by checked reference, and removed with this component: the panel
    // may outlive it.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panelShown_ = panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panelHidden_ = panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
    buttonRestart->onClick.Add(this, &PanelFailed::HandleButtonRestart);
}

void PanelFailed::HandlePanelShow() {
    _pressed = false;
    title->text = "Level " + std::to_string(LevelManagement::Default()->CurrentLevelCount());
}

void PanelFailed::HandleButtonRestart() {
    rs::Audio::PlayUI(tapSound);
    if (_pressed) return;
    _pressed = true;
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    rs::Ref<LevelManagement> levels = LevelManagement::Default();
    levels->SendRestart();
    // The current index goes back in unchanged, so the same entry is asked for rather than the
    // next one.
    levels->SelectLevel(levels->CurrentLevelIndex, false);
}

namespace Morrowfen::Source {

// Default is set at construction, ahead of Awake, and a later instance takes the place of an
// earlier one.
PanelProgress::PanelProgress() { _default = rs::Ref<PanelProgress>(this); }

void PanelProgress::Awake() {
    // Held by checked reference, and removed with this component: the panel
    // may outlive it.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panelShown_ = panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panelHidden_ = panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
}

void PanelProgress::HandlePanelShow() { _moneyAtStart = rs::PlayerPrefs::GetInt("CurrentMoney", 0); }

}  // namespace Morrowfen::Source

void PanelWin::Fields(rs::TypeBuilder<PanelWin>& t) {
    t.field("panel", &PanelWin::panel)
        .field("title", &PanelWin::title)
        .field("buttonNext", &PanelWin::buttonNext)
        .field("money", &PanelWin::money)
        .field("kills", &PanelWin::kills)
        .field("earned", &PanelWin::earned)
        .field("tapSound", &PanelWin::tapSound);
}

void PanelFailed::Fields(rs::TypeBuilder<PanelFailed>& t) {
    t.field("panel", &PanelFailed::panel)
        .field("buttonRestart", &PanelFailed::buttonRestart)
        .field("title", &PanelFailed::title)
        .field("tapSound", &PanelFailed::tapSound);
}

void PanelStartMenu::OnDestroy() { LevelManagement::OnLevelSelected().Remove(this, &PanelStartMenu::ShowLevelNumber); }

RS_COMPONENT(PanelStartMenu, "PanelStartMenu") {
    t.field("panel", &PanelStartMenu::panel)
        .field("buttonStart", &PanelStartMenu::buttonStart)
        .field("header", &PanelStartMenu::header)
        .field("tapSound", &PanelStartMenu::tapSound);
}
RS_COMPONENT(PanelWin, "PanelWin") { PanelWin::Fields(t); }
RS_COMPONENT(PanelFailed, "PanelFailed") { PanelFailed::Fields(t); }
// Registered under the plain name, without the namespaces the C++ type carries.
RS_COMPONENT(Morrowfen::Source::PanelProgress, "PanelProgress") {
    t.field("panel", &Morrowfen::Source::PanelProgress::panel)
        .field("healthBar", &Morrowfen::Source::PanelProgress::healthBar);
}
