// game/feedback/stimulation_text.h
// The praise caption: shows the praise level's name ("Good", "Perfect",
// "Insane") and cross-fades at once to the animation state mapped to that
// level. While isInsanePlaying is set, new requests are ignored. Nothing in
// the game calls it; it is placed and driven by scene content.
#pragma once

#include <map>
#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/ui/text.h"
#include "game/feedback/stimul_type.h"

// Which state each praise level plays: the clips' names are the animator's
// state names. stateDictionary is built from the clips at run time.
struct StimulAnimations {
    rs::AssetRef<rs::AnimationClip> GoodAnimStateClip;
    rs::AssetRef<rs::AnimationClip> PerfectAnimStateClip;
    rs::AssetRef<rs::AnimationClip> InsaneAnimStateClip;
    std::map<StimulType, std::string> stateDictionary;

    // Good, Perfect, Insane; None gets no state.
    void InitStateDictionary();
};

class StimulationText : public rs::Component {
public:
    StimulAnimations animations;

    bool isInsanePlaying() const { return isInsanePlaying_; }
    void SetIsInsanePlaying(bool playing) { isInsanePlaying_ = playing; }

    void Awake() override;
    void SetTextAndPlay(StimulType textTypeToSet);

private:
    rs::Ref<rs::Animator> UIanimator;
    rs::Ref<rs::Text> text;
    [[maybe_unused]] StimulType nextStimul = StimulType::None;  // read by nothing
    bool isInsanePlaying_ = false;
};
