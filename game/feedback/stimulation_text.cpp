// game/feedback/stimulation_text.cpp
#include "game/feedback/stimulation_text.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

// Turns a praise level into a caption and an animation. The caption is the enum's registered name,
// while the animation state comes from the name of the clip assigned to that level. Awake finds
// the components and fills the dictionary, so it has to run before SetTextAndPlay.
RS_ENUM(StimulType, "StimulType", {"None", 0}, {"Good", 1}, {"Perfect", 2}, {"Insane", 3});

// Starts from an empty map, so a repeated call picks up changed clips. A level without a clip gets
// an empty state name instead of being left out.
void StimulAnimations::InitStateDictionary() {
    stateDictionary = {};
    stateDictionary.emplace(StimulType::Good, GoodAnimStateClip.get() ? GoodAnimStateClip->name() : std::string());
    stateDictionary.emplace(StimulType::Perfect,
                            PerfectAnimStateClip.get() ? PerfectAnimStateClip->name() : std::string());
    stateDictionary.emplace(StimulType::Insane, InsaneAnimStateClip.get() ? InsaneAnimStateClip->name() : std::string());
}

void StimulationText::Awake() {
    UIanimator = rs::Ref<rs::Animator>(gameObject().GetComponent<rs::Animator>());
    text = rs::Ref<rs::Text>(gameObject().GetComponent<rs::Text>());
    // Built once per copy: a caption played again from the pool keeps its
    // lookup (the clips are the template's and do not change).
    if (animations.stateDictionary.empty()) animations.InitStateDictionary();
}

void StimulationText::SetTextAndPlay(StimulType textTypeToSet) {
    if (isInsanePlaying_) return;
    text.checked()->text = rs::EnumName(textTypeToSet);
    // None has no state: the lookup yields an empty name, which the
    // animator reports as an unknown state.
    static const std::string kNoState;
    auto it = animations.stateDictionary.find(textTypeToSet);
    const std::string& state = it != animations.stateDictionary.end() ? it->second : kNoState;
    UIanimator.checked()->CrossFadeInFixedTime(state, 0, 0, 0, 0);
}

RS_RECORD(StimulAnimations, "StimulAnimations") {
    t.field("GoodAnimStateClip", &StimulAnimations::GoodAnimStateClip)
        .tooltip("Важно : проигрываемая анимация должна находиться в одном из состояний аниматора. Имя состояния и "
                 "анимации должны совпадать.")
        .field("PerfectAnimStateClip", &StimulAnimations::PerfectAnimStateClip)
        .field("InsaneAnimStateClip", &StimulAnimations::InsaneAnimStateClip);
}

RS_COMPONENT(StimulationText, "StimulationText") {
    t.field("animations", &StimulationText::animations)
        .tooltip("Здесь можно изменить проигрываемое состояние при выдаче того или иного стимула");
}
