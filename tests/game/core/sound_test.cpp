// tests/game/core/sound_test.cpp
// The sounds of the run controller and the screens, as the trace hears them
// (headless: no device, every play still traced): the button tap, the slow
// motion starting and ending once, the fail sting once, the win sting with
// the win screen, the coins landing with the money; and the main menu's
// sound switch, stored as "SoundOn".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/ui/button.h"
#include "flow_fixture.h"
#include "game/core/sound_switch.h"

using namespace rs;
using nlohmann::json;

namespace {

struct Heard {
    long frame;
    std::string name;
    bool ui;
};

// The sound lines traced while it lives.
struct SoundLog {
    std::vector<Heard> lines;
    SoundLog() {
        Trace::SetSink([this](std::string_view kind, json f) {
            if (kind == "sound")
                lines.push_back({Engine::Get().time().frameCount, f.value("name", ""), f.value("ui", false)});
        });
    }
    ~SoundLog() { Trace::SetSink({}); }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const Heard& h : lines) out.push_back(h.name);
        return out;
    }
    void Clear() { lines.clear(); }
};

using Names = std::vector<std::string>;

void Kill(FlowWorld& w, const std::string& name) {
    RecEnemy& e = w.enemy(name);
    e.Dead = true;
    w.run().OnEnemyDeath(e);
}

TEST(GameSoundTest, TapStingsAndCoinsAreInterfaceSounds) {
    FlowWorld w({{"E1"}}, {{0.2f, "StartShooting", "Pack1"}, {0.9f, "WinAction", ""}});
    w.h.Step();
    SoundLog heard;
    w.scene().FindByPath("World/UI/Menu/ButtonStart")->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(heard.Names(), Names{"button_tap"});

    GameManager& run = w.run();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    Kill(w, "E1");
    ASSERT_TRUE(RecMoneyFlight::pending);
    heard.Clear();
    RecMoneyFlight::pending();  // the coins arrive: paid, and heard landing
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentMoney"), 5);
    EXPECT_EQ(heard.Names(), Names{"coin_land"});

    // The win sting comes with the win screen, 4 s after the win.
    heard.Clear();
    run.WinAction();
    const long won = Engine::Get().time().frameCount;
    w.h.StepSeconds(4.1f);
    ASSERT_EQ(w.state(), UIManager::State::Win);
    ASSERT_EQ(heard.Names(), Names{"win_sting"});
    EXPECT_EQ(heard.lines[0].frame, won + 240);  // 4 s of 1/60 s frames
    for (const Heard& h : heard.lines) EXPECT_TRUE(h.ui) << h.name;
}

TEST(GameSoundTest, FailStingOnce) {
    FlowWorld w({{"E1"}}, {{0.9f, "WinAction", ""}});
    w.h.Step();
    w.run().StartGame();
    SoundLog heard;
    w.run().OnGameOver();
    w.run().OnGameOver();  // a second report of the same death
    EXPECT_EQ(heard.Names(), Names{"fail_sting"});
    EXPECT_TRUE(heard.lines[0].ui);
}

TEST(GameSoundTest, SlowMotionStartsAndEndsOnce) {
    FlowWorld w({{"S1"}, {"T1"}}, {{0.2f, "SlowMotionShootingRight", "Pack1"},
                                   {0.3f, "StopSlowMotionShooting", ""},
                                   {0.5f, "SlowMotionShootingRight", "Pack2"},
                                   {0.6f, "StopSlowMotionShooting", ""}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    Transform& level = *run.transform().parent();
    SoundLog heard;
    run.SlowMotionShootingRight(*level.Find("Packs/Pack1"));
    EXPECT_EQ(heard.Names(), Names{"slowmo_start"});
    Kill(w, "S1");  // the last kill ends it
    EXPECT_EQ(heard.Names(), (Names{"slowmo_start", "slowmo_end"}));
    run.StopSlowMotionShooting();  // already at normal speed: nothing more
    EXPECT_EQ(heard.Names(), (Names{"slowmo_start", "slowmo_end"}));

    heard.Clear();
    run.SlowMotionShootingRight(*level.Find("Packs/Pack2"));
    run.StopSlowMotionShooting();  // the stop trigger ends this one
    EXPECT_EQ(heard.Names(), (Names{"slowmo_start", "slowmo_end"}));
    for (const Heard& h : heard.lines) EXPECT_TRUE(h.ui) << h.name;
}

TEST(GameSoundTest, ASlowMotionStopAfterADeathIsSilent) {
    // The fail already put the game back at normal speed: the stop trigger
    // met afterwards ends the pack without the slow-motion end sound.
    FlowWorld w({{"S1", "S2"}}, {{0.2f, "SlowMotionShootingRight", "Pack1"}, {0.3f, "StopSlowMotionShooting", ""}});
    w.h.Step();
    GameManager& run = w.run();
    run.StartGame();
    run.SlowMotionShootingRight(*run.transform().parent()->Find("Packs/Pack1"));
    run.OnGameOver();
    SoundLog heard;
    run.StopSlowMotionShooting();
    EXPECT_EQ(heard.Names(), Names{});
}

// The menu's switch on its own: a button with a label.
struct SwitchWorld {
    Harness h;
    SoundSwitch* sw = nullptr;
    Button* button = nullptr;

    explicit SwitchWorld(int stored) {
        PlayerPrefs::OpenInMemory();
        if (stored >= 0) PlayerPrefs::SetInt("SoundOn", stored);
        json file = {{"format", "railshot-scene/1"},
                     {"root",
                      {{"name", "ButtonSound"},
                       {"components",
                        {{{"type", "Image"}},
                         {{"type", "Button"}},
                         {{"type", "SoundSwitch"}, {"button", {{"ref", "."}}}, {"label", {{"ref", "Caption"}}}}}},
                       {"children", {{{"name", "Caption"}, {"components", {{{"type", "Text"}}}}}}}}}};
        GameObject& root = BuildTreeDetached(h.scene(), file, "switch");
        h.scene().Attach(root);
        sw = root.GetComponent<SoundSwitch>();
        button = root.GetComponent<Button>();
    }
    std::string label() { return sw->label->text; }
};

TEST(GameSoundTest, MenuSwitchFlipsTheStoredSetting) {
    struct Row {
        int stored;  // -1: nothing stored yet
        std::string shown;
        int afterClick;
        std::string shownAfter;
        Names heard;  // turning sound on answers with the tap
    };
    const std::vector<Row> rows = {
        {-1, "Sound: On", 0, "Sound: Off", {}},
        {1, "Sound: On", 0, "Sound: Off", {}},
        {0, "Sound: Off", 1, "Sound: On", {"button_tap"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("stored " + std::to_string(r.stored));
        SwitchWorld w(r.stored);
        EXPECT_EQ(w.label(), r.shown);
        EXPECT_EQ(Audio::enabled(), r.stored != 0);
        SoundLog heard;
        w.button->onClick.Invoke();
        EXPECT_EQ(PlayerPrefs::GetInt("SoundOn", -1), r.afterClick);
        EXPECT_EQ(Audio::enabled(), r.afterClick == 1);
        EXPECT_EQ(w.label(), r.shownAfter);
        EXPECT_EQ(heard.Names(), r.heard);
        w.button->onClick.Invoke();  // and back
        EXPECT_EQ(PlayerPrefs::GetInt("SoundOn", -1), 1 - r.afterClick);
        EXPECT_EQ(w.label(), r.shown);
        EXPECT_TRUE(w.h.log().Lines(LogLevel::Error).empty());
    }
}

}  // namespace
