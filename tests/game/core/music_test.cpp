// tests/game/core/music_test.cpp
// A level's music follows the screens: the menu track while the main menu
// shows, the level's own while it is played, silence under the win and fail
// stings and the end track once the screen has stood `endScreenSeconds` of
// real time, the ambience under all of it. Of two levels alive in the same
// frame (a level being replaced), the one enabled last is heard. Headless:
// the "music" trace lines tell what each bed was set to, and when.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/ui/button.h"
#include "flow_fixture.h"
#include "game/core/level_music.h"

using namespace rs;
using nlohmann::json;

namespace {

struct Bed {
    long frame;
    std::string bed;
    std::string name;  // "" for none
    bool operator==(const Bed& o) const = default;
};

struct MusicLog {
    std::vector<Bed> lines;
    MusicLog() {
        Trace::SetSink([this](std::string_view kind, json f) {
            if (kind == "music")
                lines.push_back({Engine::Get().time().frameCount, f.value("bed", ""),
                                 f["name"].is_null() ? "" : f["name"].get<std::string>()});
        });
    }
    ~MusicLog() { Trace::SetSink({}); }
};

LevelMusic& AddMusic(FlowWorld& w, const char* name, const char* play, const char* ambience) {
    // Set up while inactive, as a level's file would have it when it wakes.
    GameObject& o = w.scene().CreateObject(name);
    o.SetActive(false);
    LevelMusic& m = o.AddComponent<LevelMusic>();
    m.playMusic = play;
    m.ambience = ambience;
    m.endScreenSeconds = 2;
    o.SetActive(true);
    return m;
}

long Frame() { return Engine::Get().time().frameCount; }

}  // namespace

TEST(LevelMusicTest, FollowsTheScreensWithTheAmbienceUnderneath) {
    // Tracks of the game's own content (headless: parsed, never rendered).
    FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.9f, "WinAction", ""}});
    MusicLog log;
    AddMusic(w, "Music", "level1", "harbour");
    w.h.Step();
    const long menu = Frame();
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (Bed{log.lines[0].frame, "music", "menu"}));
    EXPECT_EQ(log.lines[1], (Bed{log.lines[0].frame, "ambience", "harbour"}));
    EXPECT_LE(log.lines[0].frame, menu);

    // Start: the level's track from the frame the screen changes; nothing
    // is set again while the screen stays.
    log.lines.clear();
    w.scene().FindByPath("World/UI/Menu/ButtonStart")->GetComponent<Button>()->onClick.Invoke();
    ASSERT_EQ(w.state(), UIManager::State::Play);
    w.h.Step(30);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].bed, "music");
    EXPECT_EQ(log.lines[0].name, "level1");

    // The win screen: silence under the sting, then the end track after 2 s
    // of real time, on 1/60 s frames: 120 frames after the screen's first.
    log.lines.clear();
    w.run().WinAction();
    ASSERT_TRUE(w.h.StepUntil([&] { return w.state() == UIManager::State::Win; }, 600));
    w.h.Step();
    const long shown = Frame();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].name, "");
    w.h.Step(200);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].name, "menu");
    EXPECT_NEAR(static_cast<double>(log.lines[1].frame - shown), 120.0, 1.0);
    // The ambience never changed.
    for (const Bed& b : log.lines) EXPECT_EQ(b.bed, "music");
}

TEST(LevelMusicTest, OfTwoLevelsTheOneEnabledLastIsHeard) {
    FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}});
    MusicLog log;
    AddMusic(w, "Old", "level1", "harbour");
    w.h.Step();
    AddMusic(w, "New", "level2", "desert");
    w.h.Step(3);
    // Both update every frame; only the new one sets the beds, once.
    std::vector<std::pair<std::string, std::string>> set;
    for (const Bed& b : log.lines) set.emplace_back(b.bed, b.name);
    const std::vector<std::pair<std::string, std::string>> want{
        {"music", "menu"}, {"ambience", "harbour"}, {"ambience", "desert"}};
    EXPECT_EQ(set, want);
}

// The end screen's wait is unscaled time, capped per frame (1/15 s): half
// speed does not stretch it, and a 0.2 s frame counts 1/15 s of it. Frames
// counted from the silence to the end track, both included, for 1.99 s.
TEST(LevelMusicTest, TheEndTrackWaitsOnTheCappedUnscaledClock) {
    struct Clock {
        float scale, frame;
        long frames;
    } clocks[] = {{1, 1.0f / 60, 120}, {0.5f, 1.0f / 60, 120}, {1, 0.2f, 30}, {0.5f, 0.2f, 30}};
    for (const Clock& c : clocks) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.9f, "WinAction", ""}});
        ASSERT_FLOAT_EQ(Engine::Get().time().maximumDeltaTime, 1.0f / 15);
        MusicLog log;
        AddMusic(w, "Music", "level1", "harbour").endScreenSeconds = 1.99f;
        w.h.Step();
        w.scene().FindByPath("World/UI/Menu/ButtonStart")->GetComponent<Button>()->onClick.Invoke();
        w.h.Step();
        log.lines.clear();
        w.run().WinAction();
        Time::SetTimeScale(c.scale);
        for (int i = 0; i < 600 && log.lines.size() < 2; ++i) Engine::Get().Step(c.frame);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_EQ(log.lines[0].name, "");
        EXPECT_EQ(log.lines[1].name, "menu");
        EXPECT_EQ(log.lines[1].frame - log.lines[0].frame + 1, c.frames);
        Time::SetTimeScale(1);
    }
}
