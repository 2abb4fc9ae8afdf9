// game/core/sound_switch.h
// The sound switch of the main menu: a button whose label shows whether
// sound is on and whose click flips it. The switch is the stored setting
// "SoundOn", kept beside the game's own keys and across runs (engine/audio).
// Turning sound on answers with the tap sound; turning it off is silent.
#pragma once

#include <string>

#include "engine/audio/sound.h"
#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace rs {
template <class T>
class TypeBuilder;
}

class SoundSwitch : public rs::Component {
public:
    rs::Ref<rs::Button> button;
    rs::Ref<rs::Text> label;
    std::string onText = "Sound: On";
    std::string offText = "Sound: Off";
    rs::Sound tapSound{"button_tap"};

    void Awake() override;
    // Shows the stored state again (it may have changed while the menu was away).
    void OnEnable() override;
    // Flips the switch and shows it.
    void Toggle();

    static void Fields(rs::TypeBuilder<SoundSwitch>& t);

private:
    void Show();
};
