// game/core/screens.cpp
#include "game/core/screens.h"

#include <string>
#include <type_traits>

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"
#include "game/core/game_manager.h"
#include "game/core/level_management.h"
#include "game/core/ui_manager.h"

// Connects the game's screens to the level catalogue, the run's figures and the screen state. On
// the three screens with a button, a panel show clears the press flag and refills the texts, and a
// click acts only while that flag is clear. Start goes straight to the catalogue, while next and
// restart first switch the state to the main menu and then ask for a level. The handlers go
// through the Default references, so the catalogue must exist before a panel shows.
void PanelStartMenu::Awake() {
    rs::Audio::Prepare(tapSound);
    // Held by checked reference: the panel may outlive this component.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    // A panel with hideOnStart off raises its show event from Start; a handler added after that
    // would miss the first fill.
    panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
    buttonStart->onClick.Add(this, &PanelStartMenu::HandleOnButtonStart);
}

void PanelStartMenu::HandlePanelShow() {
    _pressed = false;
    // Before the first win the number is the level's; afterwards the header
    // runs one ahead, because the next button switches to the menu before
    // the stored count is raised.
    int n = LevelManagement::Default()->CurrentLevelCount();
    // A stored count of 0 gives n = 1 and "Level 1"; a stored 1 gives n = 2 and "Level 3". With
    // the stored count clamped to 2147483645, m is at most 2147483647, which still fits an int.
    int m = n == 1 ? n : n + 1;
    header->text = "Level " + std::to_string(m);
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
    // Held by checked reference: the panel may outlive this component.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
    buttonNext->onClick.Add(this, &PanelWin::HandleNextButton);
}

void PanelWin::HandlePanelShow() {
    _pressed = false;
    title->text = "Level " + std::to_string(LevelManagement::Default()->CurrentLevelCount());
    // Money and kills are copied into the texts here; later changes stay unseen until the panel
    // shows again.
    rs::Ref<GameManager> run = GameManager::Instance();
    money->text = std::to_string(run->CurrentMoney());
    kills->text = std::to_string(run->EnemyKilled());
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
    // Held by checked reference: the panel may outlive this component.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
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
    // Held by checked reference: the panel may outlive this component.
    rs::Ref<std::remove_reference_t<decltype(*this)>> self(this);
    panel->AddOnPanelShow([self] { self->HandlePanelShow(); });
    panel->AddOnPanelHide([self] { self->HandlePanelHide(); });
}

}  // namespace Morrowfen::Source

// A static member because title, buttonNext, money and kills are private, and code outside the
// class could not take their addresses.
void PanelWin::Fields(rs::TypeBuilder<PanelWin>& t) {
    t.field("panel", &PanelWin::panel)
        .field("title", &PanelWin::title)
        .field("buttonNext", &PanelWin::buttonNext)
        .field("money", &PanelWin::money)
        .field("kills", &PanelWin::kills)
        .field("tapSound", &PanelWin::tapSound);
}

void PanelFailed::Fields(rs::TypeBuilder<PanelFailed>& t) {
    t.field("panel", &PanelFailed::panel)
        .field("buttonRestart", &PanelFailed::buttonRestart)
        .field("title", &PanelFailed::title)
        .field("tapSound", &PanelFailed::tapSound);
}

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
