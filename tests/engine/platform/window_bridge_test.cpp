// tests/engine/platform/window_bridge_test.cpp
// Window events reaching the engine: pointers and keys in the input state,
// the screen size, application pause while minimised or unfocused, and quit.
#include "engine/platform/window_bridge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace rs {
namespace {

// The three builders here make the events that the tests pass to the bridge. Pointer and key
// events show up in Input after the next harness step, while size, pause and quit can be read
// straight after Apply.
WindowEvent Event(WindowEventType type) {
    WindowEvent e;
    e.type = type;
    return e;
}

WindowEvent Pointer(WindowEventType type, PointerSource source, int button, bool primary, Vec2 position) {
    WindowEvent e = Event(type);
    e.source = source;
    e.button = button;
    e.primary = primary;
    e.position = position;
    return e;
}

WindowEvent Key(WindowEventType type, const char* name, bool repeat = false) {
    WindowEvent e = Event(type);
    // The copy stops one byte short of the array, so the last byte stays as WindowEvent built it
    // and a longer name is cut.
    std::strncpy(e.key, name, sizeof(e.key) - 1);
    e.repeat = repeat;
    return e;
}

// Adds one entry per callback, so a repeated notification shows up as an extra element rather than
// being lost in a flag.
class PauseLog : public Component {
public:
    std::vector<bool> pauses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

class WindowBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { harness_.engine().System<InputSystem>(); }
    // Declared before the bridge, so the engine is built first and destroyed last.
    Harness harness_;
    WindowBridge bridge_;
};

TEST_F(WindowBridgeTest, MouseAndPrimaryFingerDriveThePointer) {
    using T = WindowEventType;
    bridge_.Apply(Pointer(T::PointerDown, PointerSource::Mouse, 0, true, {10, 20}));
    harness_.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(10, 20));

    bridge_.Apply(Pointer(T::PointerMove, PointerSource::Mouse, -1, true, {30, 40}));
    bridge_.Apply(Pointer(T::PointerUp, PointerSource::Mouse, 0, true, {30, 40}));
    bridge_.Apply(Pointer(T::PointerDown, PointerSource::Mouse, 1, false, {30, 40}));
    bridge_.Apply(Pointer(T::PointerDown, PointerSource::Mouse, 2, false, {30, 40}));  // middle: not used
    harness_.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The right button counts although its event is not primary; for the mouse, the button number
    // decides. The touch events below all carry button 0, so there the primary flag decides.
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::mousePosition(), Vec2(30, 40));
    // No step follows this release: it and the finger's press below are both taken in by the same
    // step.
    bridge_.Apply(Pointer(T::PointerUp, PointerSource::Mouse, 1, false, {30, 40}));

    // The primary finger is the primary pointer; a second finger is ignored.
    bridge_.Apply(Pointer(T::PointerDown, PointerSource::Touch, 0, true, {100, 200}));
    bridge_.Apply(Pointer(T::PointerDown, PointerSource::Touch, 0, false, {400, 800}));
    bridge_.Apply(Pointer(T::PointerMove, PointerSource::Touch, 0, false, {410, 810}));
    harness_.Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    // Had the second finger been let through, the position would be its last one, (410, 810).
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 200));
    // Lifting the second finger must not release button 0, which the primary finger still holds.
    bridge_.Apply(Pointer(T::PointerUp, PointerSource::Touch, 0, false, {410, 810}));
    harness_.Step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    bridge_.Apply(Pointer(T::PointerUp, PointerSource::Touch, 0, true, {100, 200}));
    harness_.Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(WindowBridgeTest, KeysWithoutRepeats) {
    bridge_.Apply(Key(WindowEventType::KeyDown, "W"));
    harness_.Step();
    EXPECT_TRUE(Input::GetKeyDown("W"));
    bridge_.Apply(Key(WindowEventType::KeyDown, "W", true));
    harness_.Step();
    // The press is reported for one step only. The repeat must not report it again, while GetKey
    // stays true until the KeyUp.
    EXPECT_FALSE(Input::GetKeyDown("W"));
    EXPECT_TRUE(Input::GetKey("W"));
    bridge_.Apply(Key(WindowEventType::KeyUp, "W"));
    harness_.Step();
    EXPECT_TRUE(Input::GetKeyUp("W"));
}

TEST_F(WindowBridgeTest, SizePauseAndQuit) {
    WindowEvent resized = Event(WindowEventType::Resized);
    resized.width = 720;
    resized.height = 1280;
    bridge_.Apply(resized);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    Screen::SetSize(540, 960);

    auto& log = harness_.Create("Listener").AddComponent<PauseLog>();
    using T = WindowEventType;
    // Paused while minimised or unfocused; one notification per change.
    for (T t : {T::FocusLost, T::Minimized, T::FocusGained, T::Restored, T::Minimized, T::Restored})
        bridge_.Apply(Event(t));
    EXPECT_EQ(log.pauses, (std::vector<bool>{true, false, true, false}));

    // A scripted run ignores focus; minimising still pauses it.
    log.pauses.clear();
    bridge_.SetPauseOnFocusLoss(false);
    for (T t : {T::FocusLost, T::Minimized, T::Restored, T::FocusGained})
        bridge_.Apply(Event(t));
    EXPECT_EQ(log.pauses, (std::vector<bool>{true, false}));
    bridge_.Apply(Event(T::FocusLost));
    bridge_.SetPauseOnFocusLoss(true);  // the focus lost before now counts from here
    EXPECT_EQ(log.pauses, (std::vector<bool>{true, false, true}));

    EXPECT_FALSE(harness_.engine().quitRequested());
    bridge_.Apply(Event(T::CloseRequested));
    EXPECT_TRUE(harness_.engine().quitRequested());
}

}  // namespace
}  // namespace rs
