// tests/engine/ui/input_frames_test.cpp
// What components read of the pointer and the keys in the frames around a
// press and a release, and that a control hears the press in the frame the
// pointer reads as pressed.
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::UITest;

namespace {

struct FrameState {
    bool down, held, up;
    bool keyDown, key, keyUp;
    bool heardPress;  // OnPointerDown in this frame, before Update
    bool operator==(const FrameState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const FrameState& s) {
    return os << "pointer down/held/up " << s.down << s.held << s.up << ", W down/held/up " << s.keyDown
              << s.key << s.keyUp << ", heard press " << s.heardPress;
}

// Reads the input state in Update, as game code does.
class InputReader : public Component {
public:
    std::vector<FrameState> frames;
    bool pressed = false;
    void OnPointerDown(const PointerEventData&) override { pressed = true; }
    void Update() override {
        frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0),
                          Input::GetKeyDown("W"), Input::GetKey("W"), Input::GetKeyUp("W"), pressed});
        pressed = false;
    }
};

}  // namespace

using InputFramesTest = UITest;

TEST_F(InputFramesTest, StatesAroundAPressAndAKey) {
    InputReader& reader =
        ImageControl("Area", nullptr, {0, 0}, {540, 960}).gameObject().AddComponent<InputReader>();
    h.Step();  // Start, first Update: nothing pressed

    Input::QueuePointer(0, true, {100, 200});
    Input::QueueKey("W", true);
    h.Step();
    h.Step();
    Input::QueuePointer(0, false, {120, 220});
    Input::QueueKey("W", false);
    h.Step();
    h.Step();

    const std::vector<FrameState> want = {
        {false, false, false, false, false, false, false},
        {true, true, false, true, true, false, true},     // the press frame
        {false, true, false, false, true, false, false},  // held
        {false, false, true, false, false, true, false},  // the release frame
        {false, false, false, false, false, false, false},
    };
    ASSERT_EQ(reader.frames.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(reader.frames[i], want[i]) << "frame " << i;
    EXPECT_EQ(Input::mousePosition(), Vec2(120, 220));
}
