// tests/game/core/hub_test.cpp
// The single-instance lookup (cache, re-search after destruction, inactive
// objects, the exact error line), the hub's default log lines and its
// win/lose guard, and GameStarter's flag.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "game/core/game_starter.h"
#include "game/core/observer.h"
#include "game/core/singleton.h"

using namespace rs;

namespace {

class Probe : public Singleton::Singleton<Probe> {
public:
    int id = 0;
};

TEST(SingletonTest, FirstFoundIsCachedAndReusedUntilDestroyed) {
    Harness h;
    Probe& a = h.Create("A").AddComponent<Probe>();
    a.id = 1;
    Probe& b = h.Create("B").AddComponent<Probe>();
    b.id = 2;
    EXPECT_EQ(Probe::Instance().get(), &a);
    EXPECT_EQ(Singleton::Singleton<Probe>::Instance().get(), &a);  // the same cache, both spellings

    h.scene().Destroy(a.gameObject());
    h.Step();
    EXPECT_EQ(Probe::Instance().get(), &b);
    h.scene().Destroy(b.gameObject());
    h.Step();
    h.log().Clear();
    EXPECT_FALSE(Probe::Instance());
    EXPECT_FALSE(Probe::Instance());
    // Every failing lookup searches and logs again.
    EXPECT_EQ(h.log().Count("В сцене не найдено синглтонаProbe"), 2);
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 2u);
}

// The cache belongs to the engine: an engine made while another runs finds
// its own instance, and the outer engine's cache is there again after it.
TEST(SingletonTest, EachEngineKeepsItsOwnCache) {
    Harness outer;
    Probe& a = outer.Create("A").AddComponent<Probe>();
    EXPECT_EQ(Probe::Instance().get(), &a);
    {
        Harness inner;
        EXPECT_FALSE(Probe::Instance()) << "a new engine starts with an empty cache";
        Probe& b = inner.Create("B").AddComponent<Probe>();
        EXPECT_EQ(Probe::Instance().get(), &b);
    }
    EXPECT_EQ(Probe::Instance().get(), &a);
}

TEST(SingletonTest, InstanceOnInactiveObjectIsNotFound) {
    Harness h;
    GameObject& go = h.Create("Hub");
    go.AddComponent<Observer>();
    go.SetActive(false);
    h.log().Clear();
    EXPECT_FALSE(Observer::Instance());
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"В сцене не найдено синглтонаObserver"}));
    go.SetActive(true);
    EXPECT_TRUE(Observer::Instance());
}

TEST(ObserverTest, DefaultHandlersLogExactTexts) {
    Harness h;
    Observer& hub = h.Create("Hub").AddComponent<Observer>();
    h.log().Clear();
    hub.OnLoseLevel.Invoke();
    hub.OnWinLevel.Invoke();
    hub.OnStartGame.Invoke();
    hub.OnRestartGame.Invoke();
    hub.OnLoadMainMenu.Invoke();
    hub.OnLevelManagerLoaded.Invoke(3);
    hub.OnLoadNextLevel.Invoke();
    hub.OnAddingScore.Invoke(5);
    hub.OnGetStimulationText.Invoke(StimulType::Good);
    hub.OnLeftMouseButtonDown.Invoke();  // starts empty: nothing
    std::vector<std::string> want = {
        "OnLoseLevel trigerred",     "OnWinLevel trigerred",     "OnStartGame trigerred",
        "OnRestart trigerred",       "OnLoadMainMenu trigerred", "OnLevelManagerLoaded trigerred",
        "OnLoadNextLevel trigerred", "OnAddingScore trigerred",  "OnGetStimulationText triggered"};
    EXPECT_EQ(h.log().Lines(LogLevel::Debug), want);
    EXPECT_TRUE(hub.OnLeftMouseButtonDown.empty());
}

TEST(ObserverTest, WinLoseGuardRaisesOnlyTheFirst) {
    struct Case {
        const char* name;
        std::vector<bool> calls;  // true = CallOnWinLevel
        int wins, loses;
    };
    std::vector<Case> cases = {
        {"win then lose", {true, false}, 1, 0},
        {"lose then win", {false, true}, 0, 1},
        {"win twice", {true, true}, 1, 0},
        {"lose twice", {false, false}, 0, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        Observer& hub = h.Create("Hub").AddComponent<Observer>();
        int wins = 0, loses = 0;
        hub.OnWinLevel.Add([&] { ++wins; });
        hub.OnLoseLevel.Add([&] { ++loses; });
        for (bool win : c.calls) win ? hub.CallOnWinLevel() : hub.CallOnLoseLevel();
        EXPECT_EQ(wins, c.wins) << c.name;
        EXPECT_EQ(loses, c.loses) << c.name;
        // The debug keys raise the lists directly, past the guard.
        hub.OnWinLevel.Invoke();
        EXPECT_EQ(wins, c.wins + 1) << c.name;
    }
}

TEST(GameStarterTest, EnabledTwiceStillTracksTheGame) {
    Harness h;
    Observer& hub = h.Create("Hub").AddComponent<Observer>();
    GameStarter& starter = h.Create("Starter").AddComponent<GameStarter>();
    starter.SetEnabled(false);
    starter.SetEnabled(true);
    EXPECT_EQ(hub.OnStartGame.size(), 3u);  // default handler + two enablings
    h.log().Clear();
    h.Step();  // Start raises the main-menu event once
    h.Step();
    EXPECT_EQ(h.log().Count("OnLoadMainMenu trigerred"), 1);

    hub.OnStartGame.Invoke();
    EXPECT_TRUE(GameStarter::IsGameStarted());
    hub.OnWinLevel.Invoke();
    EXPECT_FALSE(GameStarter::IsGameStarted());
    hub.OnStartGame.Invoke();
    EXPECT_TRUE(GameStarter::IsGameStarted());
    hub.OnLoseLevel.Invoke();
    EXPECT_FALSE(GameStarter::IsGameStarted());
}

}  // namespace
