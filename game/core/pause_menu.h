// game/core/pause_menu.h
// The pause screen. During play the HUD's pause button or the pause key
// (Escape) opens it, and so does the app losing focus or the page being
// hidden; it stops the game (Engine::SetGamePaused: no projectile moves, no
// wait or timer runs, the music and the sounds playing hold) while its own
// buttons still answer: Resume, the sound switch (a SoundSwitch of its own)
// and Quit to menu. Back from another app the screen is still up, so the
// player resumes when ready.
//
// Quit to menu ends the run without a result: the screen goes to the main
// menu and the same level is spawned again, as the fail screen's restart
// does, but no failure is reported. Stored progress is left as it is and
// money already earned stays: a coin flight in the air still lands, since it
// is no part of the level. The sounds the pause held are stopped, not let go
// on at the menu.
//
// The key is read every frame, paused or not, by a small engine system the
// component makes (a paused frame runs no Update).
#pragma once

#include <string>

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class PauseMenu : public rs::Component {
public:
    rs::Ref<rs::GameObject> screen;  // shown while paused: backdrop, title, buttons
    rs::Ref<rs::Button> pauseButton;  // on the HUD
    rs::Ref<rs::Button> resumeButton;
    rs::Ref<rs::Button> quitButton;
    std::string key = "Escape";  // opens the screen during play, resumes on it
    rs::Sound tapSound{"button_tap"};

    void Awake() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

    // Opens the screen and stops the game; only during play (the HUD is up).
    void Pause();
    // Closes the screen and lets the game go on where it stopped.
    void Resume();
    void QuitToMenu();
    // The pause key: pauses during play, resumes when paused.
    void OnKey();
    bool paused() const { return paused_; }
    // Whether the game is being played (the HUD's state), so a pause means something.
    static bool Playing();

    static void Fields(rs::TypeBuilder<PauseMenu>& t);

private:
    void ClickPause();
    void ClickResume();
    void ClickQuit();
    bool paused_ = false;
};
