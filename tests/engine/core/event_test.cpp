// tests/engine/core/event_test.cpp
// Events: subscription order, removal by (object, operation) and by
// connection, changes made during a raise, listeners whose object is gone,
// and a listener's failure propagating to the raiser.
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

TEST(Events, APairAddedTwiceIsRemovedOnceFromTheEnd) {
    // The same (object, operation) twice with another callback between: one
    // removal takes the later one out, so the earlier still runs first.
    std::vector<std::string> log;
    Listener a{&log, "a"};
    Event<int> e;
    e.Add(&a, &Listener::OnScore);
    e.Add([&](int v) { log.push_back("x:" + std::to_string(v)); });
    e.Add(&a, &Listener::OnScore);
    e.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "x:1", "a:1"}));
    EXPECT_TRUE(e.Remove(&a, &Listener::OnScore));
    EXPECT_EQ(e.size(), 2u);
    log.clear();
    e.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "x:2"}));
    EXPECT_TRUE(e.Remove(&a, &Listener::OnScore));
    EXPECT_FALSE(e.Remove(&a, &Listener::OnScore));
    log.clear();
    e.Invoke(3);
    EXPECT_EQ(log, (std::vector<std::string>{"x:3"}));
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

TEST(Events, ADestroyedListenerIsSkippedAndDroppedAndTheRaiseGoesOn) {
    Harness h;
    GameObject& g = h.Create("L");
    auto& c = g.AddComponent<CompListener>();
    auto& other = h.Create("M").AddComponent<CompListener>();
    Event<int> e;
    e.Add(&c, &CompListener::On);
    e.Add(&other, &CompListener::On);
    e.Invoke(2);
    EXPECT_EQ(c.got, 2);
    h.scene().DestroyImmediate(g);
    EXPECT_NO_THROW(e.Invoke(3));
    EXPECT_EQ(other.got, 5);
    EXPECT_EQ(e.size(), 1u);
}

TEST(Events, ConnectionsAndChangesDuringARaise) {
    // Each row acts on an event of four callbacks "0".."3" whose callback
    // `at` runs `during` once; the log is two raises.
    struct Row {
        const char* name;
        int at;
        std::function<void(Event<>&, std::vector<Connection>&, std::vector<std::string>&)> during;
        std::vector<std::string> expected;
    };
    std::vector<Row> rows = {
        {"nothing changes", 0, [](auto&, auto&, auto&) {}, {"0", "1", "2", "3", "|", "0", "1", "2", "3"}},
        {"a callback removes itself", 1, [](auto&, auto& c, auto&) { c[1].Remove(); },
         {"0", "1", "2", "3", "|", "0", "2", "3"}},
        {"a callback removes a later one", 1, [](auto&, auto& c, auto&) { c[2].Remove(); },
         {"0", "1", "3", "|", "0", "1", "3"}},
        {"a callback removes an earlier one", 2, [](auto& e, auto& c, auto&) { e.Remove(c[0].id()); },
         {"0", "1", "2", "3", "|", "1", "2", "3"}},
        {"a callback adds one: called from the next raise", 0,
         [](auto& e, auto&, auto& log) { e.Add([&log] { log.push_back("new"); }); },
         {"0", "1", "2", "3", "|", "0", "1", "2", "3", "new"}},
        {"a callback adds one and removes it", 0,
         [](auto& e, auto&, auto& log) {
             Connection n = e.Add([&log] { log.push_back("new"); });
             n.Remove();
         },
         {"0", "1", "2", "3", "|", "0", "1", "2", "3"}},
        {"a callback clears the event", 1, [](auto& e, auto&, auto&) { e.Clear(); }, {"0", "1", "|"}},
        {"a callback raises again", 3,
         [](auto& e, auto& c, auto&) {
             c[0].Remove();
             e.Invoke();
         },
         {"0", "1", "2", "3", "1", "2", "3", "|", "1", "2", "3"}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        std::vector<Connection> c;
        Event<> e;
        bool done = false;
        for (int i = 0; i < 4; ++i)
            c.push_back(e.Add([&, i] {
                log.push_back(std::to_string(i));
                if (i == row.at && !done) {
                    done = true;
                    row.during(e, c, log);
                }
            }));
        e.Invoke();
        log.push_back("|");
        e.Invoke();
        EXPECT_EQ(log, row.expected);
    }
}

TEST(Events, ScopedConnectionsRemoveThemselvesAndOutliveTheEvent) {
    int calls = 0;
    Event<> e;
    {
        ScopedConnection s = e.Add([&] { ++calls; });
        e.Invoke();
        EXPECT_EQ(e.size(), 1u);
    }
    e.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(e.empty());
    // The id a connection converts to still removes it.
    int id = e.Add([&] { ++calls; });
    EXPECT_TRUE(e.Remove(id));
    EXPECT_FALSE(e.Remove(id));
    Connection late;
    {
        Event<> gone;
        late = gone.Add([] {});
    }
    EXPECT_FALSE(late.Remove());  // the event is gone: nothing to do
    ScopedConnection kept;
    {
        Event<> gone;
        kept = gone.Add([] {});
    }
}
