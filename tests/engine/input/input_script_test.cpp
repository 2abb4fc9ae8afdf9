// tests/engine/input/input_script_test.cpp
// Input scripts: parsed strictly, played at their real-time offsets through
// the same input state as a player, clicks landing on the control a
// resolver names.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/input/click_target.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

using namespace rs;

namespace {

using Json = nlohmann::json;

// The second argument is the name that error messages and log lines give for the script, which is
// why the expected texts begin with or contain in.json.
InputScript Script(const char* text) { return InputScript::Parse(Json::parse(text), "in.json"); }

TEST(InputScriptParse, RefusesBadScripts) {
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {R"([])", "in.json: expected {\"events\": [...]}"},
        {R"({"events": [], "x": 1})",
         "in.json: x: unknown key (expected events, seed, fixedDt, frameTimes, frames, scene, size, prefs)"},
        {R"({"events": [], "seed": -1})",
         "in.json: seed: expected a whole number from 0 to 4294967295, got -1"},
        {R"({"events": [], "fixedDt": 0})",
         "in.json: fixedDt: expected seconds per frame, above 0 and at most 1, got 0"},
        {R"({"events": [], "frameTimes": [0.1, "x"]})",
         "in.json: frameTimes[1]: expected seconds, from 0 to 3600, got \"x\""},
        {R"({"events": [], "frameTimes": [0.1], "frames": 2})",
         "in.json: frames: the session ran 2 frames but frameTimes holds 1"},
        {R"({"events": [], "frames": 1.5})", "in.json: frames: expected a whole number of frames from 0, got 1.5"},
        {R"({"events": [], "scene": ""})",
         "in.json: scene: expected the name of a scene of the scene list, got \"\""},
        {R"({"events": [], "scene": "../../elsewhere/scene.json"})",
         "in.json: scene: expected the name of a scene of the scene list, got \"../../elsewhere/scene.json\""},
        {R"({"events": [], "size": [540]})",
         "in.json: size: expected [width, height] in pixels, each from 1 to 8192"},
        {R"({"events": [], "prefs": {"CurrentMoney": "a lot"}})",
         "in.json: prefs.CurrentMoney: expected a whole number, got \"a lot\""},
        {R"({"events": [{"click": "B"}]})", "in.json: events[0].t: expected a time in seconds from 0"},
        {R"({"events": [{"t": -1, "click": "B"}]})",
         "in.json: events[0].t: expected a time in seconds from 0"},
        {R"({"events": [{"t": 1}]})",
         "in.json: events[0]: an event has exactly one of \"pointer\", \"key\", \"click\""},
        {R"({"events": [{"t": 1, "key": "W", "click": "B"}]})",
         "in.json: events[0]: an event has exactly one of \"pointer\", \"key\", \"click\""},
        {R"({"events": [{"t": 1, "pointer": "press"}]})",
         "in.json: events[0].pointer: expected \"down\", \"move\" or \"up\", got \"press\""},
        {R"({"events": [{"t": 1, "pointer": "down", "x": 3}]})",
         "in.json: events[0]: a position needs both \"x\" and \"y\""},
        {R"({"events": [{"t": 1, "pointer": "move"}]})", "in.json: events[0]: a move needs \"x\" and \"y\""},
        {R"({"events": [{"t": 1, "pointer": "down", "x": "a", "y": 1}]})",
         "in.json: events[0].x: expected a number, got \"a\""},
        {R"({"events": [{"t": 1, "pointer": "down", "button": 4}]})",
         "in.json: events[0].button: expected 0 (primary), 1 (secondary) or 2"},
        {R"({"events": [{"t": 1, "key": ""}]})",
         "in.json: events[0].key: expected a key name such as \"W\" or \"Space\""},
        {R"({"events": [{"t": 1, "key": "W", "action": "hold"}]})",
         "in.json: events[0].action: expected \"press\", \"down\" or \"up\", got \"hold\""},
        {R"({"events": [{"t": 1, "key": "W", "x": 1}]})", "in.json: events[0].x: unknown key for this event"},
        {R"({"events": [{"t": 1, "click": 3}]})", "in.json: events[0].click: expected an object name"},
    };
    for (auto& r : rows) {
        try {
            Script(r.text);
            ADD_FAILURE() << r.text;
        } catch (const InputScriptError& e) {
            EXPECT_EQ(std::string(e.what()), r.message);
        }
    }
}

// Events with equal times must keep their written order, so the sort has to be stable: B and C
// both have time 1 and stay in that order, while A with time 2 moves from first to last.
TEST(InputScriptParse, SortsByTimeKeepingOrder) {
    InputScript s =
        Script(R"({"events": [{"t": 2, "key": "A"}, {"t": 1, "key": "B"}, {"t": 1, "key": "C"}]})");
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].name, "B");
    EXPECT_EQ(s.events[1].name, "C");
    EXPECT_EQ(s.events[2].name, "A");
}

TEST(InputScriptParse, ReadsWhatItWrites) {
    InputScript s = Script(R"({"seed": 9, "frameTimes": [0.016, 0.5, 0], "frames": 3, "scene": "demo",
        "size": [300, 400], "prefs": {"CurrentMoney": 5},
        "events": [{"t": 0.1, "pointer": "down", "x": 1.5, "y": 2},
                   {"t": 0.1234567890123, "pointer": "move", "x": 3, "y": 4},
                   {"t": 0.2, "pointer": "up", "button": 1},
                   {"t": 0.3, "key": "Space", "action": "down"}, {"t": 0.4, "key": "W"},
                   {"t": 0.5, "click": "ButtonStart"}]})");
    InputScript again = InputScript::Parse(Json::parse(s.ToText()), "again.json");
    EXPECT_EQ(again.ToJson(), s.ToJson());
    EXPECT_TRUE(again.hasSeed);
    EXPECT_EQ(again.seed, 9u);
    EXPECT_EQ(again.frameTimes, (std::vector<float>{0.016f, 0.5f, 0.0f}));
    EXPECT_EQ(again.frames, 3);
    EXPECT_EQ(again.width, 300);
    ASSERT_EQ(again.events.size(), 6u);
    EXPECT_EQ(again.events[1].t, 0.1234567890123) << "times are written to the last bit";
    EXPECT_FALSE(again.events[2].hasPosition) << "an up without a position keeps the last one";
    // A script without a header writes none.
    EXPECT_EQ(Script(R"({"events": []})").ToText(), "{\"events\": []}\n");
}

class InputScriptPlay : public ::testing::Test {
protected:
    // 0.1 s frames: frame n ends at real time n / 10.
    InputScriptPlay() : h(0.1f) {}
    // Called for its effect alone: the input system exists before the first step, also in a test
    // that has not yet asked for it.
    void SetUp() override { h.engine().System<InputSystem>(); }
    // The resolver is set through a free function and not on the harness, so it would outlive the
    // test and answer clicks in the next one.
    void TearDown() override { SetClickTargetResolver({}); }
    InputSystem& input() { return h.engine().System<InputSystem>(); }
    Harness h;
};

// An event is applied in the first frame whose end time is not before its own time. The release at
// 0.45 misses frame 4, which ends at 0.4, and lands in frame 5. An event at exactly 0.2 lands in
// frame 2.
TEST_F(InputScriptPlay, EventsLandInTheFirstFrameThatReachesTheirTime) {
    input().Play(Script(R"({"events": [
        {"t": 0.2, "pointer": "down", "x": 270, "y": 480},
        {"t": 0.3, "pointer": "move", "x": 300, "y": 500},
        {"t": 0.45, "pointer": "up"},
        {"t": 0.6, "key": "W"},
        {"t": 0.8, "key": "Space", "action": "down"},
        {"t": 1.0, "key": "Space", "action": "up"},
        {"t": 1.0, "pointer": "down", "button": 1, "x": 5, "y": 6}]})"));
    // The state expected after one frame: held, down and up are for the primary button, and at is
    // the pointer position. Down and up are true just for the frame of the change, while held
    // lasts: the press in frame 2 gives held and down, and frame 3 gives held alone. A key event
    // without an action is a press, which goes down in one frame and up in the next.
    struct Row {
        bool held, down, up;
        Vec2 at;
        bool w, wDown, wUp, space;
    };
    // Frames 1..11 (real time 0.1 .. 1.1).
    Row rows[] = {
        {false, false, false, {0, 0}, false, false, false, false},     // 0.1
        {true, true, false, {270, 480}, false, false, false, false},   // 0.2 down
        {true, false, false, {300, 500}, false, false, false, false},  // 0.3 move
        {true, false, false, {300, 500}, false, false, false, false},  // 0.4
        {false, false, true, {300, 500}, false, false, false, false},  // 0.5 up at the last position
        {false, false, false, {300, 500}, true, true, false, false},   // 0.6 key pressed ...
        {false, false, false, {300, 500}, false, false, true, false},  // 0.7 ... released next frame
        {false, false, false, {300, 500}, false, false, false, true},  // 0.8 Space down
        {false, false, false, {300, 500}, false, false, false, true},  // 0.9
        {false, false, false, {5, 6}, false, false, false, false},     // 1.0 Space up, right button
    };
    // The step comes before the checks, so row i describes the state at the end of frame i + 1.
    for (size_t i = 0; i < std::size(rows); ++i) {
        h.Step();
        const Row& r = rows[i];
        std::string at = "frame " + std::to_string(i + 1);
        EXPECT_EQ(Input::GetMouseButton(0), r.held) << at;
        EXPECT_EQ(Input::GetMouseButtonDown(0), r.down) << at;
        EXPECT_EQ(Input::GetMouseButtonUp(0), r.up) << at;
        EXPECT_EQ(Input::mousePosition(), r.at) << at;
        EXPECT_EQ(Input::GetKey("W"), r.w) << at;
        EXPECT_EQ(Input::GetKeyDown("W"), r.wDown) << at;
        EXPECT_EQ(Input::GetKeyUp("W"), r.wUp) << at;
        EXPECT_EQ(Input::GetKey("Space"), r.space) << at;
    }
    // No step has run since the last row, so this is still frame 10, where the secondary button
    // went down. The primary button's flags stayed false in that row, so the buttons are tracked
    // apart although they share one position.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(input().scriptDone());
    EXPECT_EQ(input().failures(), 0);
}

// A click is spread over two frames: press in the first, release in the next, both at the point
// the resolver gives. With 0.1 s frames the click at 0.1 presses in frame 1 and releases in frame
// 2, and the one at 0.3 comes up in frame 3.
TEST_F(InputScriptPlay, ClicksPressAndReleaseTheNamedControl) {
    // An empty result means that there is no control of that name. The click is then logged and
    // counted as a failure, and the script plays on.
    SetClickTargetResolver([](const std::string& name) -> std::optional<Vec2> {
        if (name == "ButtonStart") return Vec2(270, 100);
        return std::nullopt;
    });
    input().Play(
        Script(R"({"events": [{"t": 0.1, "click": "ButtonStart"}, {"t": 0.3, "click": "ButtonNope"}]})"));
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(270, 100));
    // Exactly one pointer event, so the release has not been put into the same frame as the press.
    ASSERT_EQ(Input::PointerEventsThisFrame().size(), 1u);
    h.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::PointerEventsThisFrame()[0].position, Vec2(270, 100));
    h.Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0)) << "a click on nothing presses nothing";
    EXPECT_EQ(input().failures(), 1);
    EXPECT_TRUE(h.log().Contains(
        "input script in.json: click \"ButtonNope\" at 0.3 s: no control of that name is on screen"));

    // With no resolver set at all, a click fails with a message of its own, different from the one
    // for an unknown name. Even ButtonStart, which worked above, cannot be found now.
    SetClickTargetResolver({});
    input().Play(Script(R"({"events": [{"t": 0, "click": "ButtonStart"}]})"));
    h.Step();
    // The count runs on across scripts: one failure from the first script and one from this one
    // make 2, so Play does not reset it.
    EXPECT_EQ(input().failures(), 2);
    EXPECT_TRUE(h.log().Contains(
        "input script in.json: click \"ButtonStart\" at 0 s: no screen controls are built to click on"));
}

}  // namespace

namespace {

// Each frame's input state, as the game reads it.
std::string Seen() {
    std::string s = std::to_string(Input::GetMouseButton(0)) + std::to_string(Input::GetMouseButtonDown(0)) +
                    std::to_string(Input::GetMouseButtonUp(0)) + std::to_string(Input::GetMouseButton(1)) + " " +
                    std::to_string(Input::mousePosition().x) + "," + std::to_string(Input::mousePosition().y) + " " +
                    std::to_string(Input::GetKey("Space")) + std::to_string(Input::GetKeyDown("Space")) +
                    std::to_string(Input::GetKeyUp("W"));
    return s;
}

TEST(InputRecording, ReplaysIntoTheSameFramesAtMeasuredFrameTimes) {
    // Uneven frames, as a window measures them; events queued between frames
    // as the window does, and a script's key press and click played too.
    const float times[] = {0.016f, 0.017f, 0.1f, 0.0004f, 0.033f, 0.016f, 0.25f, 0.016f, 0.02f, 0.016f};
    std::vector<std::string> recordedFrames, replayedFrames;
    InputScript recorded;
    {
        Harness h;
        SetClickTargetResolver([](const std::string&) -> std::optional<Vec2> { return Vec2(10, 20); });
        InputSystem& input = h.engine().System<InputSystem>();
        input.Play(Script(R"({"events": [{"t": 0.1, "key": "W"}, {"t": 0.2, "click": "B"}]})"));
        InputScript header;
        header.hasSeed = true;
        header.seed = 4;
        input.Record(header);
        for (size_t i = 0; i < std::size(times); ++i) {
            if (i == 1) Input::QueuePointer(0, true, {100, 200});
            if (i == 2) Input::QueuePointerMove({110, 190});
            if (i == 2) Input::QueueKey("Space", true);
            if (i == 3) Input::QueuePointerMove({120, 180});
            if (i == 5) Input::QueuePointer(0, false, {120, 180});
            if (i == 5) Input::QueuePointer(1, true, {1, 2});
            if (i == 8) Input::QueueKey("Space", false);
            h.engine().Step(times[i]);
            recordedFrames.push_back(Seen());
        }
        recorded = InputScript::Parse(Json::parse(input.recorded().ToText()), "rec.json");
        SetClickTargetResolver({});
    }
    EXPECT_EQ(recorded.frames, static_cast<long>(std::size(times)));
    EXPECT_EQ(recorded.frameTimes, std::vector<float>(std::begin(times), std::end(times)));
    EXPECT_EQ(recorded.seed, 4u);
    for (const ScriptEvent& e : recorded.events)
        EXPECT_TRUE(e.kind != ScriptEvent::Click && e.kind != ScriptEvent::KeyPress)
            << "clicks and presses are recorded as their downs and ups";
    {
        Harness h;
        InputSystem& input = h.engine().System<InputSystem>();
        std::vector<float> replayTimes = recorded.frameTimes;
        input.Play(std::move(recorded));
        for (float dt : replayTimes) {
            h.engine().Step(dt);
            replayedFrames.push_back(Seen());
        }
    }
    EXPECT_EQ(replayedFrames, recordedFrames);
}

TEST(InputRecording, FixedFramesKeepNoFrameTimesAndTheScreenIsTheFirstFrames) {
    Harness h(0.02f);
    InputSystem& input = h.engine().System<InputSystem>();
    InputScript header;
    header.fixedDt = 0.02f;
    header.width = 540;  // as asked; the page or window made it otherwise
    header.height = 960;
    input.Record(header);
    h.engine().SetScreenSize(720, 1280);
    h.Step(5);
    EXPECT_EQ(input.recorded().width, 720);
    EXPECT_EQ(input.recorded().height, 1280);
    EXPECT_EQ(input.recorded().frames, 5);
    EXPECT_TRUE(input.recorded().frameTimes.empty());
    EXPECT_TRUE(input.recorded().events.empty());
}

}  // namespace
