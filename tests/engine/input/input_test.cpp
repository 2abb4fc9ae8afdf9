// tests/engine/input/input_test.cpp
// The input state for the frames around presses and releases, fed the way
// the window feeds it (queued events applied at the frame's input phase).
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "engine/input/input_system.h"

using namespace rs;

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { h.engine().System<InputSystem>(); }
    Harness h;
};

// What a component reads in one frame.
struct Seen {
    bool held, down, up;
    bool operator==(const Seen&) const = default;
};
Seen Key(const char* k) { return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)}; }
Seen Button(int b) {
    return {Input::GetMouseButton(b), Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b)};
}

TEST_F(InputTest, KeyStatesAroundAPress) {
    // Each row: what is queued before the frame, then what the frame sees.
    struct Row {
        int down;  // 1 queue a press, -1 a release, 2 both in the same frame, 0 nothing
        Seen seen;
    } rows[] = {
        {0, {false, false, false}}, {1, {true, true, false}},   {0, {true, false, false}},
        {1, {true, false, false}},  {-1, {false, false, true}}, {0, {false, false, false}},
        {2, {false, true, true}},   {0, {false, false, false}},
    };
    int frame = 0;
    for (auto& r : rows) {
        if (r.down == 1 || r.down == 2) Input::QueueKey("W", true);
        if (r.down == -1 || r.down == 2) Input::QueueKey("W", false);
        h.Step();
        EXPECT_EQ(Key("W"), r.seen) << "frame " << frame;
        EXPECT_EQ(Key("w"), r.seen) << "names compare without case";
        EXPECT_EQ(Key("Q"), (Seen{false, false, false}));
        ++frame;
    }
}

TEST_F(InputTest, PointerStatesAndEventsAroundAPress) {
    Input::QueuePointer(0, true, {10, 20});
    h.Step();
    EXPECT_EQ(Button(0), (Seen{true, true, false}));
    EXPECT_EQ(Input::mousePosition(), Vec2(10, 20));
    EXPECT_EQ(Input::touchCount(), 1);
    ASSERT_EQ(Input::PointerEventsThisFrame().size(), 1u);
    EXPECT_EQ(Input::PointerEventsThisFrame()[0].kind, Input::PointerEvent::Down);

    Input::QueuePointerMove({30, 40});
    Input::QueuePointerMove({35, 45});
    Input::QueuePointer(1, true, {35, 45});
    h.Step();
    EXPECT_EQ(Button(0), (Seen{true, false, false}));
    EXPECT_EQ(Button(1), (Seen{true, true, false})) << "the secondary button";
    EXPECT_EQ(Input::mousePosition(), Vec2(35, 45));
    EXPECT_EQ(Input::PointerEventsThisFrame().size(), 3u);

    Input::QueuePointer(0, false, {50, 60});
    Input::QueuePointer(1, false, {50, 60});
    h.Step();
    EXPECT_EQ(Button(0), (Seen{false, false, true}));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), Vec2(50, 60));

    // A tap inside one frame: pressed and released this frame, not held.
    Input::QueuePointer(0, true, {1, 2});
    Input::QueuePointer(0, false, {1, 2});
    h.Step();
    EXPECT_EQ(Button(0), (Seen{false, true, true}));
    ASSERT_EQ(Input::PointerEventsThisFrame().size(), 2u);
    EXPECT_EQ(Input::PointerEventsThisFrame()[1].kind, Input::PointerEvent::Up);
    h.Step();
    EXPECT_EQ(Button(0), (Seen{false, false, false}));
    EXPECT_TRUE(Input::PointerEventsThisFrame().empty());
    EXPECT_FALSE(Input::GetMouseButton(7)) << "buttons out of range read as up";
}

TEST_F(InputTest, ANewInputSystemStartsFromNothing) {
    Input::QueueKey("Space", true);
    h.Step();
    EXPECT_TRUE(Input::GetKey("Space"));
    Harness other;
    other.engine().System<InputSystem>();
    EXPECT_FALSE(Input::GetKey("Space"));
    other.Step();
    EXPECT_FALSE(Input::GetKey("Space"));
}

}  // namespace
