// tests/game/core/screen_sizes_test.cpp
// The menu at tiny, turned, phone and desktop screen sizes
// in the game as it is played (play_world.h): the Start button lies whole on
// the screen, grows with it, and a click at its centre starts the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/player_prefs.h"
#include "engine/ui/rect_transform.h"
#include "game/core/ui_manager.h"
#include "play_world.h"

namespace {

TEST(ScreenSizesTest, StartIsOnScreenAndStartsTheGameAtEverySize) {
    struct Case {
        int w, h;
    };
    float referenceHeight = 0;  // the button's height at 540x960
    for (Case c : std::vector<Case>{{540, 960}, {240, 320}, {320, 240}, {1080, 2340}, {1920, 1080}}) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        rs::PlayerPrefs::OpenInMemory();
        PlayWorld world;
        rs::Screen::SetSize(c.w, c.h);
        world.Step();
        ASSERT_EQ(UIManager::Default()->CurState(), UIManager::State::MainMenu) << what;
        const rs::ScreenRect r = world.Find("UI/Menu/ButtonStart")->GetComponent<rs::RectTransform>()->worldRect();
        EXPECT_GE(r.x, 0) << what;
        EXPECT_GE(r.y, 0) << what;
        EXPECT_LE(r.x + r.width, float(c.w)) << what;
        EXPECT_LE(r.y + r.height, float(c.h)) << what;
        // Scaled by the smaller of the screen's ratios to 540x960.
        const float scale = std::min(c.w / 540.0f, c.h / 960.0f);
        if (referenceHeight == 0) referenceHeight = r.height;
        EXPECT_NEAR(r.height, referenceHeight * scale, 0.01f) << what;

        const rs::Vec2 centre = r.center();
        world.Play({{{"t", PlayWorld::kDt}, {"pointer", "down"}, {"x", centre.x}, {"y", centre.y}},
                    {{"t", 2 * PlayWorld::kDt}, {"pointer", "up"}, {"x", centre.x}, {"y", centre.y}}});
        EXPECT_TRUE(world.StepUntil([] { return UIManager::Default()->CurState() == UIManager::State::Play; }, 16))
            << what;
        EXPECT_EQ(world.errors(), 0) << what;
    }
}

}  // namespace
