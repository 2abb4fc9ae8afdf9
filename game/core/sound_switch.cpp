// game/core/sound_switch.cpp
#include "game/core/sound_switch.h"

#include "engine/audio/audio.h"
#include "engine/core/reflect.h"

// Flips the engine's sound setting from a button click and mirrors it in the label. Each enable
// and each toggle rewrite the label from the setting itself, so this component keeps no copy that
// could go stale.
void SoundSwitch::Awake() {
    rs::Audio::Prepare(tapSound);
    button->onClick.Add(this, &SoundSwitch::Toggle);
}

void SoundSwitch::OnEnable() { Show(); }

void SoundSwitch::Toggle() {
    const bool on = !rs::Audio::enabled();
    rs::Audio::SetEnabled(on);
    // Follows SetEnabled, so sound is already on when the tap is asked for.
    if (on) rs::Audio::PlayUI(tapSound);
    Show();
}

void SoundSwitch::Show() { label->text = rs::Audio::enabled() ? onText : offText; }

void SoundSwitch::Fields(rs::TypeBuilder<SoundSwitch>& t) {
    t.field("button", &SoundSwitch::button)
        .field("label", &SoundSwitch::label)
        .field("onText", &SoundSwitch::onText)
        .field("offText", &SoundSwitch::offText)
        .field("tapSound", &SoundSwitch::tapSound);
}

RS_COMPONENT(SoundSwitch, "SoundSwitch") {
    SoundSwitch::Fields(t);
    t.operation("Toggle", &SoundSwitch::Toggle);
}
