// tests/game/core/screens_test.cpp
// Screens: the menu header rule across wins and a fail, the win screen's
// numbers, the state switch, the panels' show and hide with their one-second
// closing clip, the score and level labels, and the field-of-view fit.
#include "game/core/screens.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/camera/camera.h"
#include "engine/core/screen.h"
#include "engine/ui/image.h"
#include "flow_fixture.h"
#include "game/core/hud_labels.h"
#include "game/core/observer.h"
#include "game/core/panel.h"

using namespace rs;
using nlohmann::json;

namespace {

FlowWorld WinLevel() { return FlowWorld({{"E1"}}, {{0.9f, "WinAction", ""}}); }

void Click(FlowWorld& w, const std::string& path) {
    w.scene().FindByPath(path)->GetComponent<Button>()->onClick.Invoke();
}

// A press released over the button, as a finger gives it: nothing when the
// button takes no press.
void Tap(FlowWorld& w, const std::string& path) {
    w.scene().FindByPath(path)->GetComponent<Button>()->Click();
}

// Start, win, wait for the win screen.
void PlayAndWin(FlowWorld& w) {
    Click(w, "World/UI/Menu/ButtonStart");
    w.run().WinAction();
    w.h.StepSeconds(4.1f);
    ASSERT_EQ(w.state(), UIManager::State::Win);
}

// The menu header names the level the start button plays: after a win
// (the next button shows the menu before the count moves), after a relaunch
// and after a restart, and the start that follows reports that number.
TEST(ScreensTest, MenuHeaderNamesTheLevelStartPlays) {
    FlowWorld w = WinLevel();
    w.h.Step();
    EXPECT_EQ(w.text("World/UI/Menu/Header"), "Level 1");
    PlayAndWin(w);
    EXPECT_EQ(w.text("World/UI/Win/Title"), "Level 1");
    Click(w, "World/UI/Win/ButtonNext");
    EXPECT_EQ(w.text("World/UI/Menu/Header"), "Level 2");  // level 2 is next
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 1);
    w.h.Step();
    AnalyticsLog a;
    PlayAndWin(w);
    EXPECT_EQ(a.events.front(), (std::pair<std::string, std::string>{"start", "2"}));
    EXPECT_EQ(w.text("World/UI/Win/Title"), "Level 2");
    Click(w, "World/UI/Win/ButtonNext");
    EXPECT_EQ(w.text("World/UI/Menu/Header"), "Level 3");
}

TEST(ScreensTest, MenuHeaderAfterARelaunchAndAfterARestart) {
    // stored count, fail before the restart: the header before and after.
    struct Case {
        int completed;
        bool failFirst;
        const char* header;
    };
    for (Case c : {Case{1, false, "Level 2"}, Case{4, false, "Level 5"}, Case{1, true, "Level 2"},
                   Case{4, true, "Level 5"}}) {
        SCOPED_TRACE(std::to_string(c.completed) + (c.failFirst ? " after a fail" : " at launch"));
        FlowWorld w({{"E1"}}, {{0.9f, "WinAction", ""}}, {}, 5, {{"CurrentLevelCount", c.completed}});
        w.h.Step();
        EXPECT_EQ(w.levels->CurrentLevelIndex, c.completed);
        if (c.failFirst) {
            Click(w, "World/UI/Menu/ButtonStart");
            w.run().OnGameOver();
            EXPECT_EQ(w.text("World/UI/Failed/Title"), c.header);
            Click(w, "World/UI/Failed/ButtonRestart");
            w.h.Step();
        }
        EXPECT_EQ(w.state(), UIManager::State::MainMenu);
        EXPECT_EQ(w.text("World/UI/Menu/Header"), c.header);
        AnalyticsLog a;
        Click(w, "World/UI/Menu/ButtonStart");
        EXPECT_EQ(a.events, (std::vector<std::pair<std::string, std::string>>{{"start", c.header + 6}}));
    }
}

TEST(ScreensTest, FailAtLevelTwoThenRestart) {
    FlowWorld w = WinLevel();
    PlayerPrefs::SetInt("CurrentLevelCount", 1);
    w.h.Step();
    Click(w, "World/UI/Menu/ButtonStart");
    w.run().OnGameOver();
    EXPECT_EQ(w.state(), UIManager::State::Failed);
    EXPECT_EQ(w.text("World/UI/Failed/Title"), "Level 2");
    int index = w.levels->CurrentLevelIndex;
    Ref<GameManager> failedRun(&w.run());
    AnalyticsLog a;
    Click(w, "World/UI/Failed/ButtonRestart");
    EXPECT_EQ(w.state(), UIManager::State::MainMenu);
    EXPECT_EQ(w.text("World/UI/Menu/Header"), "Level 2");
    EXPECT_EQ(a.events, (std::vector<std::pair<std::string, std::string>>{{"fail", "2"}}));
    w.h.Step();
    // A fresh copy of the same level replaced the failed one.
    EXPECT_FALSE(failedRun);
    ASSERT_EQ(w.levels->transform().childCount(), 1);
    EXPECT_EQ(&w.run().transform().parent()->parent()->gameObject(), &w.levels->gameObject());
    EXPECT_EQ(w.state(), UIManager::State::MainMenu);
    EXPECT_EQ(w.levels->CurrentLevelIndex, index);  // the same level again
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 1);
}

TEST(ScreensTest, DoubleTapsActOnce) {
    // Start, Next and Restart lie on the same spot; a second tap, one frame
    // or half a second later, meets the closing screen and does nothing.
    enum class Button { Start, Next, Restart };
    for (Button button : {Button::Start, Button::Next, Button::Restart}) {
        for (float gap : {1 / 60.0f, 0.5f}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(button)) + " gap " + std::to_string(gap));
            FlowWorld w = WinLevel();
            w.h.Step();
            std::string path = "World/UI/Menu/ButtonStart";
            if (button == Button::Next) {
                PlayAndWin(w);
                path = "World/UI/Win/ButtonNext";
            } else if (button == Button::Restart) {
                Tap(w, "World/UI/Menu/ButtonStart");
                w.h.StepSeconds(1.1f);
                w.run().OnGameOver();
                path = "World/UI/Failed/ButtonRestart";
            }
            AnalyticsLog a;
            Tap(w, path);
            w.h.StepSeconds(gap);
            Ref<GameManager> afterFirst(&w.run());
            Tap(w, path);
            w.h.StepSeconds(1.1f);
            switch (button) {
                case Button::Start:
                    EXPECT_EQ(a.events, (std::vector<std::pair<std::string, std::string>>{{"start", "1"}}));
                    EXPECT_EQ(w.state(), UIManager::State::Play);
                    break;
                case Button::Next:
                    EXPECT_EQ(a.events,
                              (std::vector<std::pair<std::string, std::string>>{{"complete", "1"}}));
                    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 1);
                    EXPECT_EQ(w.levels->CurrentLevelIndex, 1);  // level 2 is played next
                    EXPECT_EQ(w.state(), UIManager::State::MainMenu);
                    break;
                case Button::Restart:
                    EXPECT_EQ(a.events, (std::vector<std::pair<std::string, std::string>>{{"fail", "1"}}));
                    EXPECT_EQ(w.state(), UIManager::State::MainMenu);
                    break;
            }
            EXPECT_TRUE(afterFirst);  // the level spawned by the first tap is still the one
        }
    }
}

TEST(ScreensTest, EachButtonActsOncePerShowing) {
    // Even a click that reaches the handlers twice (a closing panel's
    // button lock aside) acts once; the next showing takes it again.
    FlowWorld w = WinLevel();
    w.h.Step();
    AnalyticsLog a;
    Click(w, "World/UI/Menu/ButtonStart");
    Click(w, "World/UI/Menu/ButtonStart");
    EXPECT_EQ(a.Count("start"), 1);
    w.run().WinAction();
    w.h.StepSeconds(4.1f);
    Click(w, "World/UI/Win/ButtonNext");
    Click(w, "World/UI/Win/ButtonNext");
    EXPECT_EQ(a.Count("complete"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevelCount"), 1);
    w.h.Step();
    Tap(w, "World/UI/Menu/ButtonStart");  // the menu shown again takes its press again
    EXPECT_EQ(a.Count("start"), 2);
    w.run().OnGameOver();
    Click(w, "World/UI/Failed/ButtonRestart");
    Click(w, "World/UI/Failed/ButtonRestart");
    EXPECT_EQ(a.Count("fail"), 1);
}

TEST(ScreensTest, ReopeningCancelsAPendingClose) {
    FlowWorld w = WinLevel();
    w.h.Step();
    GameObject& start = *w.scene().FindByPath("World/UI/Menu/ButtonStart");
    UIManager::Default()->CurState(UIManager::State::Play);
    EXPECT_FALSE(start.GetComponent<rs::Button>()->interactable);  // closing: no press
    w.h.StepSeconds(0.5f);
    UIManager::Default()->CurState(UIManager::State::MainMenu);  // back before the close ends
    w.h.StepSeconds(1.5f);
    EXPECT_TRUE(start.activeSelf());
    EXPECT_TRUE(w.scene().FindByPath("World/UI/Menu/Header")->activeSelf());
    EXPECT_TRUE(start.GetComponent<rs::Button>()->interactable);
    EXPECT_FALSE(w.scene().FindByPath("World/UI/Progress/Hud")->activeSelf());  // its own close ended
}

TEST(ScreensTest, WinScreenShowsStoredMoneyAndKills) {
    FlowWorld w({{"E1", "E2", "E3", "E4", "E5", "E6", "E7"}},
                {{0.2f, "StartShooting", "Pack1"}, {0.9f, "WinAction", ""}});
    w.h.Step();
    PlayerPrefs::SetInt("CurrentMoney", 95);
    Click(w, "World/UI/Menu/ButtonStart");
    GameManager::CreditMoney(25, {});  // an earlier pack's coins land during the run
    GameManager& run = w.run();
    run.StartShooting(*run.transform().parent()->Find("Packs/Pack1"));
    for (int i = 1; i <= 7; ++i) {
        RecEnemy& e = w.enemy("E" + std::to_string(i));
        e.Dead = true;
        run.OnEnemyDeath(e);
    }
    run.WinAction();  // the coins of the cleared pack have not landed: 120 stays the stored money
    w.h.StepSeconds(4.1f);
    ASSERT_EQ(w.state(), UIManager::State::Win);
    EXPECT_EQ(w.text("World/UI/Win/Title"), "Level 1");
    EXPECT_EQ(w.text("World/UI/Win/Money"), "120");
    EXPECT_EQ(w.text("World/UI/Win/Earned"), "+25");  // what the run added to the 95 it started with
    EXPECT_EQ(w.text("World/UI/Win/Kills"), "7");
}

// With hideOnClose the closing screen's controls stop drawing at once, so
// it never shows over the opening one; its children stay active, and its
// wait and hide event keep their second.
TEST(ScreensTest, HideOnCloseStopsDrawingAtOnce) {
    FlowWorld w = WinLevel();
    w.h.Step();
    Panel& menuPanel = *w.scene().FindByPath("World/UI/Menu")->GetComponent<Panel>();
    menuPanel.hideOnClose = true;
    int hidden = 0;
    menuPanel.AddOnPanelHide([&hidden] { ++hidden; });
    GameObject& header = *w.scene().FindByPath("World/UI/Menu/Header");
    Text& label = *header.GetComponent<Text>();
    Image& button = *w.scene().FindByPath("World/UI/Menu/ButtonStart")->GetComponent<Image>();
    UIManager::Default()->CurState(UIManager::State::Play);
    EXPECT_TRUE(header.activeSelf());
    EXPECT_FALSE(label.enabled());
    EXPECT_TRUE(button.enabled());  // clear, still in the way of a second tap
    EXPECT_EQ(button.color.a, 0);
    EXPECT_TRUE(w.scene().FindByPath("World/UI/Progress/Hud")->GetComponent<Text>()->enabled());
    w.h.StepSeconds(0.9f);
    EXPECT_EQ(hidden, 0);
    w.h.StepSeconds(0.2f);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(header.activeSelf());
    // Opened again, drawn again; and opened before a close ends, drawn at once.
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    EXPECT_TRUE(header.activeSelf());
    EXPECT_TRUE(label.enabled());
    UIManager::Default()->CurState(UIManager::State::Play);
    w.h.StepSeconds(0.5f);
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    EXPECT_TRUE(label.enabled());
    EXPECT_EQ(button.color.a, 1);
    w.h.StepSeconds(1.5f);
    EXPECT_TRUE(header.activeSelf());
    EXPECT_TRUE(label.enabled());
}

TEST(ScreensTest, PanelsShowAtOnceAndHideAfterTheirClip) {
    FlowWorld w = WinLevel();
    w.h.Step();
    GameObject& menuContent = *w.scene().FindByPath("World/UI/Menu/Header");
    GameObject& hud = *w.scene().FindByPath("World/UI/Progress/Hud");
    EXPECT_TRUE(menuContent.activeSelf());  // the menu starts visible
    EXPECT_FALSE(hud.activeSelf());         // the others hidden
    EXPECT_FALSE(w.scene().FindByPath("World/UI/Win/Title")->activeSelf());

    // The same state again starts no panel routine.
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    EXPECT_EQ(w.scene().FindByPath("World/UI/Menu")->GetComponent<Panel>()->runningRoutines(), 0);

    UIManager::Default()->CurState(UIManager::State::Play);
    EXPECT_TRUE(hud.activeSelf());          // opens at once
    EXPECT_TRUE(menuContent.activeSelf());  // closing keeps its children for the clip
    // The panel controller (content/resources/ui/PanelAnimator): one clip per state.
    Animator& opening = *w.scene().FindByPath("World/UI/Progress")->GetComponent<Animator>();
    Animator& closing = *w.scene().FindByPath("World/UI/Menu")->GetComponent<Animator>();
    EXPECT_TRUE(opening.GetCurrentAnimatorStateInfo(0).IsName("Panel In"));
    EXPECT_TRUE(closing.GetCurrentAnimatorStateInfo(0).IsName("Panel Out"));
    ASSERT_EQ(closing.GetCurrentAnimatorClipInfoCount(0), 1);
    EXPECT_EQ(closing.GetCurrentAnimatorClipInfo(0)[0].clip, "Panel Out");
    // The clips move the panels: the opening one grows into place, the
    // closing one shrinks away, over the clip's second.
    Transform& progress = w.scene().FindByPath("World/UI/Progress")->transform();
    Transform& menu = w.scene().FindByPath("World/UI/Menu")->transform();
    w.h.Step();
    EXPECT_LT(progress.localScale().x, 0.9f);
    EXPECT_GT(menu.localScale().x, 0.99f);
    w.h.StepSeconds(0.5f);
    EXPECT_GT(progress.localScale().x, 0.95f);
    EXPECT_LT(progress.localScale().x, 0.99f);
    EXPECT_LT(menu.localScale().x, 0.98f);
    w.h.StepSeconds(0.4f);
    EXPECT_TRUE(menuContent.activeSelf());
    w.h.StepSeconds(0.2f);
    EXPECT_FALSE(menuContent.activeSelf());
    EXPECT_FLOAT_EQ(progress.localScale().x, 1.0f);
    EXPECT_NEAR(menu.localScale().x, 0.88f, 1e-4f);
    // Opened again, the menu starts over from small and comes to full size.
    UIManager::Default()->CurState(UIManager::State::MainMenu);
    w.h.StepSeconds(1.1f);
    EXPECT_FLOAT_EQ(menu.localScale().x, 1.0f);
}

TEST(ScreensTest, APanelWithNoClipPlayingHidesInTheCall) {
    // No clip on its animator's first layer: a wait of 0, which is none.
    Harness h;
    GameObject& go = h.Create("Panel");
    go.SetActive(false);
    go.AddComponent<Animator>();
    Panel& panel = go.AddComponent<Panel>();
    panel.animator = Ref<Animator>(go.GetComponent<Animator>());
    GameObject& content = h.Create("Content", &go.transform());
    go.SetActive(true);
    h.Step();
    int hidden = 0;
    panel.AddOnPanelHide([&] { ++hidden; });
    panel.TogglePanel(false);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(content.activeSelf());
    EXPECT_EQ(panel.runningRoutines(), 0);
}

TEST(ScreensTest, ScoreAndLevelLabelsFollowTheHub) {
    Harness h;
    Observer& hub = h.Create("Hub").AddComponent<Observer>();
    GameObject& labels = h.Create("Labels");
    labels.SetActive(false);
    Text& scoreText = h.Create("Score", &labels.transform()).AddComponent<Text>();
    Text& levelText = h.Create("Level", &labels.transform()).AddComponent<Text>();
    ScoreManager& score = labels.AddComponent<ScoreManager>();
    EndPanelLevelText& level = labels.AddComponent<EndPanelLevelText>();
    // Private editor values, set through the field table as a scene file does.
    struct Ctx : LoadContext {
        Scene& s;
        explicit Ctx(Scene& sc) : s(sc) {}
        GameObject* ResolveObject(const std::string& p) override { return s.FindByPath(p); }
        GameObject* LoadTemplate(const std::string&) override { return nullptr; }
        std::shared_ptr<Asset> LoadAsset(const std::string&) override { return nullptr; }
    } ctx(h.scene());
    score.typeInfo()
        ->FindField("scoreText")
        ->load(detail::ToVoid<Object>(static_cast<Component*>(&score)), {{"ref", "Labels/Score"}}, ctx);
    level.typeInfo()
        ->FindField("levelText")
        ->load(detail::ToVoid<Object>(static_cast<Component*>(&level)), {{"ref", "Labels/Level"}}, ctx);
    labels.SetActive(true);
    h.log().Clear();
    hub.OnAddingScore.Invoke(5);
    hub.OnAddingScore.Invoke(3);
    EXPECT_EQ(scoreText.text, "8");
    EXPECT_EQ(h.log().Lines(),
              (std::vector<std::string>{"OnAddingScore trigerred", "OnAddingScore trigerred"}));
    hub.OnLevelManagerLoaded.Invoke(4);
    EXPECT_EQ(levelText.text, "level 4");
    // Destroyed, the score display leaves the hub.
    h.scene().Destroy(labels);
    h.Step();
    hub.OnAddingScore.Invoke(1);
    EXPECT_EQ(hub.OnAddingScore.size(), 1u);
}

TEST(ScreensTest, FieldOfViewFitsTallScreens) {
    struct Case {
        int w, h;
        float fov;
    };
    for (Case c : std::vector<Case>{{1080, 1920, 60},
                                    {1080, 2340, 75},
                                    {1080, 2160, 40},
                                    {1000, 1700, 40},
                                    {1000, 1800, 40},
                                    {1000, 2100, 40},
                                    {1000, 2200, 40}}) {
        Harness h;
        Screen::SetSize(c.w, c.h);
        Camera& cam = h.Create("Camera").AddComponent<Camera>();
        cam.fieldOfView = 40;
        h.Create("Fit").AddComponent<ResolutionHandler>();
        EXPECT_EQ(cam.fieldOfView, c.fov) << c.w << "x" << c.h;
    }
    Screen::SetSize(540, 960);
}

// A screen taken out of a level while its panel stays: the panel's show and
// hide no longer reach it, so the win screen opens without an error line
// about the screen.
TEST(ScreensTest, ARemovedScreenLeavesItsPanel) {
    FlowWorld w = WinLevel();
    w.h.Step();
    w.scene().Destroy(*w.scene().FindByPath("World/UI/Win")->GetComponent<PanelWin>());
    w.h.Step();
    Click(w, "World/UI/Menu/ButtonStart");
    w.run().WinAction();
    w.h.StepSeconds(4.1f);
    EXPECT_EQ(w.state(), UIManager::State::Win);
    for (const std::string& line : w.h.log().Lines(LogLevel::Error))
        EXPECT_EQ(line.find("PanelWin"), std::string::npos) << line;
}

}  // namespace
