// tests/game/feedback/widgets_test.cpp
// The praise caption and the damage number with a small animator, the
// needle gauge with and without smoothing, the signed slider writer and the
// debug keys raising the hub's events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/core/observer.h"
#include "game/feedback/damage_text.h"
#include "game/feedback/directional_indicator_arc.h"
#include "game/feedback/directional_indicator_slider.h"
#include "game/feedback/event_triggers.h"
#include "game/feedback/slow_motion_view.h"
#include "game/feedback/stimulation_text.h"

using namespace rs;

namespace {

// Tests five small feedback components headless, each on objects built by hand in a harness scene.
// A test wires the component, calls it or steps frames, then reads back the caption, animator
// state, needle angle, slider value or raised events. The two helpers supply the least animation
// data that allows this: a controller with an "Idle" default plus the named states, and clips that
// carry nothing but a name. The fixture adds the input system, which only the debug key test
// needs, and clears the input state shared between tests.
std::shared_ptr<AnimatorController> Controller(std::vector<std::string> states) {
    auto c = std::make_shared<AnimatorController>();
    c->defaultState = "Idle";
    c->states.push_back({"Idle"});
    for (auto& s : states) c->states.push_back({s, 1, false});
    c->Prepare();
    return c;
}

// The praise caption takes its state names from its clips, so a name given here must match a state
// passed to the controller helper, or there is no such state to play.
std::shared_ptr<AnimationClip> Clip(const char* name) {
    auto clip = std::make_shared<AnimationClip>();
    clip->clipName = name;
    return clip;
}

class FeedbackTest : public ::testing::Test {
protected:
    // Input state is static and outlives a test, so it is cleared here and again on teardown; a
    // key left down would otherwise leak into the next test.
    FeedbackTest() {
        Input::Reset();
        h.engine().System<InputSystem>();
    }
    ~FeedbackTest() override { Input::Reset(); }

    // Press and release fall in separate frames, so one call costs two steps. The released frame
    // is what lets a second call with the same key count as a new press.
    void Press(const char* key) {
        Input::QueueKey(key, true);
        h.Step();
        Input::QueueKey(key, false);
        h.Step();
    }

    // The default step is 0.02 s, and the smoothing numbers of the needle test depend on it.
    Harness h;
};

TEST_F(FeedbackTest, PraiseCaptionShowsTheLevelAndPlaysItsState) {
    GameObject& go = h.Create("Praise");
    // Stays inactive until the controller, label and clips are in place, so that the component
    // starts up with all of them; the state dictionary checked below is filled from the clip
    // names.
    go.SetActive(false);
    Animator& anim = go.AddComponent<Animator>();
    anim.controller = Controller({"GoodPop", "PerfectPop", "InsaneShake"});
    Text& label = go.AddComponent<Text>();
    StimulationText& praise = go.AddComponent<StimulationText>();
    praise.animations.GoodAnimStateClip = Clip("GoodPop");
    praise.animations.PerfectAnimStateClip = Clip("PerfectPop");
    praise.animations.InsaneAnimStateClip = Clip("InsaneShake");
    go.SetActive(true);
    h.Step();
    EXPECT_EQ(praise.animations.stateDictionary,
              (std::map<StimulType, std::string>{
                  {StimulType::Good, "GoodPop"}, {StimulType::Perfect, "PerfectPop"}, {StimulType::Insane, "InsaneShake"}}));

    struct Case {
        StimulType type;
        const char* text;
        const char* state;
    };
    for (const Case& c : {Case{StimulType::Perfect, "Perfect", "PerfectPop"}, Case{StimulType::Good, "Good", "GoodPop"},
                          Case{StimulType::Insane, "Insane", "InsaneShake"}}) {
        // Text and state are checked with no step in between: the call must take effect at once,
        // as a direct play and not a blend, hence the transition check.
        praise.SetTextAndPlay(c.type);
        EXPECT_EQ(label.text, c.text);
        EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName(c.state)) << c.text;
        EXPECT_FALSE(anim.IsInTransition(0));
        // Lets the state run for some frames, so the restart check after the loop follows a state
        // that has already been playing.
        h.Step(10);
    }
    // The same state again starts over from its beginning.
    praise.SetTextAndPlay(StimulType::Insane);
    EXPECT_FLOAT_EQ(anim.GetCurrentAnimatorStateInfo(0).normalizedTime, 0);

    // While this flag is set, a request for another praise is dropped whole: neither the caption
    // nor the state moves away from Insane.
    praise.SetIsInsanePlaying(true);
    praise.SetTextAndPlay(StimulType::Perfect);
    EXPECT_EQ(label.text, "Insane");
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("InsaneShake"));
}

TEST_F(FeedbackTest, DamageTextSetsTextColourAndPlaysDamageAnim) {
    GameObject& go = h.Create("Damage");
    Animator& anim = go.AddComponent<Animator>();
    anim.controller = Controller({"DamageAnim"});
    Text& label = go.AddComponent<Text>();
    DamageText& dmg = go.AddComponent<DamageText>();
    // This component gets its animator and label by reference, unlike the praise caption, which
    // was given neither and works with those on its own object.
    dmg.animator = Ref<Animator>(&anim);
    dmg.damageText = Ref<Text>(&label);
    h.Step();
    dmg.SetUpDamageText("37.5", Color{1, 0.5f, 0, 1});
    EXPECT_EQ(label.text, "37.5");
    EXPECT_EQ(label.color, (Color{1, 0.5f, 0, 1}));
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("DamageAnim"));
}

TEST_F(FeedbackTest, NeedleFollowsTheSlider) {
    GameObject& go = h.Create("Gauge");
    Slider& slider = go.AddComponent<Slider>();
    slider.SetMinValue(0);
    slider.SetMaxValue(10);
    GameObject& pin = h.Create("Pin", &go.transform());
    RectTransform& pinRect = pin.AddComponent<RectTransform>();
    DirectionalIndicator_Arc& arc = go.AddComponent<DirectionalIndicator_Arc>();
    arc.rollBar = Ref<Slider>(&slider);
    arc.pinContainer = Ref<RectTransform>(&pinRect);
    arc.step = 120;

    struct Case {
        float value;
        float angle;
    };
    for (const Case& c : {Case{10, 120}, Case{5, 60}, Case{0, 0}}) {
        slider.SetValue(c.value);
        h.Step();
        EXPECT_NEAR(arc.resultRotation.z, c.angle, 1e-4) << c.value;
        EXPECT_NEAR(pin.transform().localEulerAngles().z, c.angle, 1e-3) << c.value;
        EXPECT_FLOAT_EQ(pin.transform().localEulerAngles().x, 0);
    }

    // smoothStep 5 with 0.02 s steps: a tenth of the remaining way per frame.
    arc.smoothStep = 5;
    slider.SetValue(10);
    std::vector<float> amounts;
    for (int i = 0; i < 3; ++i) {
        h.Step();
        amounts.push_back(arc.smoothedAmount);
    }
    EXPECT_NEAR(amounts[0], 1, 1e-4);
    EXPECT_NEAR(amounts[1], 1.9f, 1e-4);
    EXPECT_NEAR(amounts[2], 2.71f, 1e-4);
    EXPECT_NEAR(arc.resultRotation.z, 2.71f / 10 * 120, 1e-3);

    // smoothStep x step length >= 1: follows at once.
    arc.smoothStep = 60;
    slider.SetValue(3);
    h.Step();
    EXPECT_NEAR(arc.smoothedAmount, 3, 1e-5);

    // Without a slider the needle stays.
    arc.rollBar = {};
    h.Step();
    EXPECT_NEAR(arc.smoothedAmount, 3, 1e-5);

    // A smoothStep below 1 (0.5 x 0.02: a hundredth of the way per frame).
    // The fraction is one per frame: the same at half speed and across a
    // frame longer than the cap.
    arc.rollBar = Ref<Slider>(&slider);
    arc.smoothStep = 0.5f;
    slider.SetValue(10);
    h.Step();
    EXPECT_NEAR(arc.smoothedAmount, 3.07f, 1e-4);
    rs::Time::SetTimeScale(0.5f);
    h.engine().Step(1.0f);
    EXPECT_NEAR(arc.smoothedAmount, 3.07f + 6.93f * 0.01f, 1e-4);
    rs::Time::SetTimeScale(1);
}

TEST_F(FeedbackTest, SliderWriterNegatesUntilTheDirectionChanges) {
    GameObject& go = h.Create("Writer");
    Slider& slider = go.AddComponent<Slider>();
    // The range spans both signs, so that neither -5 nor 5 is cut off at an end.
    slider.SetMinValue(-10);
    slider.SetMaxValue(10);
    DirectionalIndicator_Slider& writer = go.AddComponent<DirectionalIndicator_Slider>();
    const TypeInfo& type = *writer.typeInfo();
    // Both methods are called through reflection by name, so they must stay registered under these
    // names. No frame is stepped: a write reaches the slider immediately.
    auto setValue = [&](int v) { type.FindOperation("SetValue")->invoke(writer, BoundArg{v}); };
    auto flip = [&] { type.FindOperation("ChangeDirection")->invoke(writer, BoundArg{}); };
    setValue(5);
    EXPECT_FLOAT_EQ(slider.value(), -5);
    flip();
    setValue(5);
    EXPECT_FLOAT_EQ(slider.value(), 5);
    flip();
    setValue(5);
    EXPECT_FLOAT_EQ(slider.value(), -5);
}

TEST_F(FeedbackTest, DebugKeysRaiseTheHubEvents) {
    Observer& hub = h.Create("Hub").AddComponent<Observer>();
    h.Create("Debug").AddComponent<EventTriggers>();
    h.Create("Marker").AddComponent<AnimationHolder>();
    std::vector<StimulType> praised;
    int wins = 0, losses = 0;
    hub.OnGetStimulationText.Add([&](StimulType t) { praised.push_back(t); });
    hub.OnWinLevel.Add([&] { ++wins; });
    hub.OnLoseLevel.Add([&] { ++losses; });
    h.Step();
    // Four presses show the whole cycle and its wrap: it begins at Perfect, goes on to Insane and
    // Good, and returns to Perfect.
    Press("W");
    Press("W");
    Press("W");
    Press("W");
    EXPECT_EQ(praised, (std::vector<StimulType>{StimulType::Perfect, StimulType::Insane, StimulType::Good,
                                                StimulType::Perfect}));
    EXPECT_EQ(h.log().Count("OnGetStimulationText triggered"), 4);
    Press("A");
    Press("A");
    EXPECT_EQ(wins, 2);  // past the hub's once-per-level guard
    EXPECT_EQ(h.log().Count("OnWinLevel trigerred"), 2);
    Press("S");
    EXPECT_EQ(losses, 1);
    // Several keys in one frame: win, lose, then praise.
    std::vector<std::string> order;
    // These listeners join the earlier ones, which still run; only the order recorded from here on
    // matters.
    hub.OnWinLevel.Add([&] { order.push_back("win"); });
    hub.OnLoseLevel.Add([&] { order.push_back("lose"); });
    hub.OnGetStimulationText.Add([&](StimulType) { order.push_back("praise"); });
    // Queued in the reverse of the expected order, so the result reflects the order in which the
    // component checks its keys, not the order they arrived in.
    Input::QueueKey("W", true);
    Input::QueueKey("S", true);
    Input::QueueKey("A", true);
    h.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"win", "lose", "praise"}));
}

}  // namespace

// Slow motion on the HUD: the vignette and the caption fade in over their
// fade time of real time while the time scale is below 1, whatever the scale
// does to game time, stay hidden on a stopped clock, and fade out when the
// scale is back to 1. 1/60 s frames, a 0.25 s fade: 15 frames.
TEST(SlowMotionViewTest, FadesInAndOutOnRealTimeWhileTheScaleIsBelowOne) {
    Harness h(1.0f / 60.0f);
    GameObject& o = h.Create("SlowMotion");
    o.SetActive(false);
    Image& vignette = o.AddComponent<Image>();
    vignette.color = Color(0.3f, 0.55f, 1, 0);
    GameObject& c = h.Create("Caption", &o.transform());
    Text& caption = c.AddComponent<Text>();
    caption.color = Color(0.8f, 0.9f, 1, 0);
    SlowMotionView& view = o.AddComponent<SlowMotionView>();
    view.vignette = Ref<Image>(&vignette);
    view.caption = Ref<Text>(&caption);
    o.SetActive(true);

    h.Step(5);
    EXPECT_EQ(view.shown(), 0.0f);
    EXPECT_EQ(vignette.color.a, 0.0f);

    struct Row {
        float scale;
        int frames;
        float shown;
    } rows[] = {
        {0.5f, 7, 7.0f / 15},  // half way in: game time runs at half, the fade does not
        {0.5f, 8, 1.0f},       // in at frame 15
        {0.5f, 30, 1.0f},      // and stays
        {1.0f, 3, 12.0f / 15}, // back to full speed: fading out
        {0.0f, 12, 0.0f},      // a stopped clock is no slow motion
        {0.25f, 15, 1.0f},     // any scale below 1
    };
    for (const Row& r : rows) {
        Time::SetTimeScale(r.scale);
        h.Step(r.frames);
        EXPECT_NEAR(view.shown(), r.shown, 1e-4f) << r.scale << " x" << r.frames;
        EXPECT_NEAR(vignette.color.a, r.shown * view.vignetteAlpha, 1e-4f);
        EXPECT_NEAR(caption.color.a, r.shown, 1e-4f);
    }
    // Only the alpha is driven: the hues stay.
    EXPECT_FLOAT_EQ(vignette.color.b, 1.0f);
    EXPECT_FLOAT_EQ(caption.color.r, 0.8f);
    Time::SetTimeScale(1);
}
