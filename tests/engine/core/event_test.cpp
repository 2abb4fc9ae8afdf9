// tests/engine/core/event_test.cpp
// Events: subscription order, removal by (object, operation), and a
// listener's failure propagating to the raiser.
#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnScore(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void Fail(int) { throw std::runtime_error("listener failed"); }
};
struct CompListener : Component {
    int got = 0;
    void On(int v) { got += v; }
};
}  // namespace

TEST(Events, RaisedInSubscriptionOrderAndRemovable) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add([&](int v) { log.push_back("default:" + std::to_string(v)); });
    e.Add(&a, &Listener::OnScore);
    e.Add(&b, &Listener::OnScore);
    e.Invoke(5);
    EXPECT_EQ(log, (std::vector<std::string>{"default:5", "a:5", "b:5"}));
    EXPECT_TRUE(e.Remove(&a, &Listener::OnScore));
    EXPECT_FALSE(e.Remove(&a, &Listener::OnScore));
    log.clear();
    e.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string>{"default:3", "b:3"}));
}

TEST(Events, ListenerFailurePropagatesAndStopsTheRaise) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> e;
    e.Add(&a, &Listener::OnScore);
    e.Add(&a, &Listener::Fail);
    e.Add(&b, &Listener::OnScore);
    EXPECT_THROW(e.Invoke(1), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
}

TEST(Events, EmptyEventDoesNothing) {
    Event<> e;
    EXPECT_NO_THROW(e.Invoke());
}

TEST(Events, DestroyedComponentListenerFailsAsAMissingReference) {
    Harness h;
    GameObject& g = h.Create("L");
    auto& c = g.AddComponent<CompListener>();
    Event<int> e;
    e.Add(&c, &CompListener::On);
    e.Invoke(2);
    EXPECT_EQ(c.got, 2);
    h.scene().DestroyImmediate(g);
    EXPECT_THROW(e.Invoke(2), MissingReferenceError);
}
