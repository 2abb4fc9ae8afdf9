// tests/engine/platform/pointer_translator_test.cpp
// Mouse and finger reports to pointer events: the bottom-left origin, the
// high-density scale, normalised touch coordinates, finger slots and which
// pointer is primary.
#include "engine/platform/pointer_translator.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

// Mouse positions arrive in window points from the top-left and leave in framebuffer pixels from
// the bottom-left. The scale comes first, then the flip against the last row: in the high-density
// case 480 points become pixel 960, and 1919 - 960 gives 959. One translator serves all the cases,
// so each SetSizes has to replace the sizes before it.
TEST(PointerTranslator, MouseCoordinatesFlipToBottomLeft) {
    PointerTranslator t;
    struct Case {
        int fbW, fbH, winW, winH;
        int x, y;
        Vec2 expected;
    };
    const Case cases[] = {
        {540, 960, 540, 960, 0, 0, {0, 959}},      // top-left corner
        {540, 960, 540, 960, 539, 959, {539, 0}},  // bottom-right corner
        {540, 960, 540, 960, 270, 480, {270, 479}},
        {1080, 1920, 540, 960, 270, 480, {540, 959}},  // high-density: points x2
        {540, 960, 540, 960, -5, 2000, {0, 0}},        // outside: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        t.SetSizes(c.fbW, c.fbH, c.winW, c.winH);
        EXPECT_EQ(t.MouseMove(c.x, c.y, 0).position, c.expected);
    }
}

TEST(PointerTranslator, MouseButtons) {
    PointerTranslator t;
    t.SetSizes(540, 960, 540, 960);
    // The arguments after the position are the button, whether it went down, and the held mask
    // that comes back as buttonsHeld.
    WindowEvent left = t.MouseButton(10, 10, 0, true, 1);
    EXPECT_EQ(left.type, WindowEventType::PointerDown);
    EXPECT_EQ(left.source, PointerSource::Mouse);
    EXPECT_TRUE(left.primary);
    EXPECT_EQ(left.pointerId, -1);
    EXPECT_EQ(left.buttonsHeld, 1u);

    WindowEvent right = t.MouseButton(10, 10, 1, false, 0);
    EXPECT_EQ(right.type, WindowEventType::PointerUp);
    EXPECT_FALSE(right.primary);
    EXPECT_EQ(right.button, 1);
    // A mouse pointer id is -1 minus the button, so button 0 gives -1 and button 1 gives -2.
    // Fingers count up from 0 and cannot collide with them.
    EXPECT_EQ(right.pointerId, -2);

    WindowEvent move = t.MouseMove(10, 10, 2);
    EXPECT_EQ(move.type, WindowEventType::PointerMove);
    EXPECT_TRUE(move.primary);
    EXPECT_EQ(move.button, -1);
}

TEST(PointerTranslator, FingersTakeSlotsAndTheFirstIsPrimary) {
    PointerTranslator t;
    // Sizes one above a round number keep the expected values whole: 0.5 * 540 is 270, and 960 -
    // 0.25 * 960 is 720.
    t.SetSizes(541, 961, 541, 961);
    WindowEvent e;

    ASSERT_TRUE(t.Finger(100, 0.5f, 0.25f, FingerPhase::Down, e));
    EXPECT_EQ(e.type, WindowEventType::PointerDown);
    EXPECT_EQ(e.source, PointerSource::Touch);
    EXPECT_EQ(e.pointerId, 0);
    EXPECT_TRUE(e.primary);
    EXPECT_EQ(e.position, Vec2(270, 720));  // 0..1 from the top maps to 960..0

    ASSERT_TRUE(t.Finger(200, 1.0f, 1.0f, FingerPhase::Down, e));
    // The pointer id is the slot a finger holds, not the id it was reported with: finger 200 gets
    // 1.
    EXPECT_EQ(e.pointerId, 1);
    EXPECT_FALSE(e.primary);
    EXPECT_EQ(e.position, Vec2(540, 0));

    EXPECT_FALSE(t.Finger(100, 0, 0, FingerPhase::Down, e));  // already down
    EXPECT_FALSE(t.Finger(300, 0, 0, FingerPhase::Move, e));  // never went down

    ASSERT_TRUE(t.Finger(100, 0.5f, 0.5f, FingerPhase::Move, e));
    EXPECT_EQ(e.type, WindowEventType::PointerMove);
    EXPECT_TRUE(e.primary);

    ASSERT_TRUE(t.Finger(100, 0.5f, 0.5f, FingerPhase::Up, e));
    EXPECT_EQ(e.type, WindowEventType::PointerUp);
    EXPECT_TRUE(e.primary);

    // The second finger does not take over; a new finger while it is down
    // takes the freed slot 0 but is not primary either.
    ASSERT_TRUE(t.Finger(200, 0.1f, 0.1f, FingerPhase::Move, e));
    EXPECT_FALSE(e.primary);
    ASSERT_TRUE(t.Finger(300, 0.1f, 0.1f, FingerPhase::Down, e));
    EXPECT_EQ(e.pointerId, 0);
    EXPECT_FALSE(e.primary);

    // Primary is granted only to a finger that lands while no other is down. Both have to lift
    // before finger 400 can have it.
    ASSERT_TRUE(t.Finger(200, 0, 0, FingerPhase::Up, e));
    ASSERT_TRUE(t.Finger(300, 0, 0, FingerPhase::Up, e));
    EXPECT_EQ(t.fingersDown(), 0);
    ASSERT_TRUE(t.Finger(400, 0, 0, FingerPhase::Down, e));
    EXPECT_TRUE(e.primary);
}

TEST(PointerTranslator, FingersBeyondTheSlotsAreDropped) {
    PointerTranslator t;
    WindowEvent e;
    for (int i = 0; i < PointerTranslator::kMaxFingers; ++i)
        ASSERT_TRUE(t.Finger(i, 0, 0, FingerPhase::Down, e));
    // Id 99 must stay outside the ids used by the loop, or this would test a repeated Down instead
    // of a full table.
    EXPECT_FALSE(t.Finger(99, 0, 0, FingerPhase::Down, e));
    // The Up of a dropped finger is refused as well, so it cannot lower the count or free a slot
    // held by another.
    EXPECT_FALSE(t.Finger(99, 0, 0, FingerPhase::Up, e));
    EXPECT_EQ(t.fingersDown(), PointerTranslator::kMaxFingers);
}

}  // namespace
}  // namespace rs
