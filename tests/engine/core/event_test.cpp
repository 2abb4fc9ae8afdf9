// tests/engine/core/event_test.cpp
// Events: subscription order, removal by (object, operation) and by
// connection, changes made during a raise, listeners whose object is gone,
// a listener's failure propagating to the raiser, and an event raised
// inside its own raise stopped at a fixed depth.
#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "engine/core/reflect.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {
struct Listener {
    // All listeners of a test write to one log, so the order of calls across different objects can
    // be read from it.
    std::vector<std::string>* log;
    std::string name;
    void OnScore(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void Fail(int) { throw std::runtime_error("listener failed"); }
};
struct CompListener : Component {
    int got = 0;
    void On(int v) { got += v; }
};
// Raises `again` from its listener: an event that raises itself.
struct Echo : Component {
    Event<int>* again = nullptr;
    int heard = 0;
    void Hear(int v) {
        ++heard;
        again->Invoke(v + 1);
    }
};
// Raises a looping event in its update, then counts that the frame went on.
struct LoopEachFrame : Component {
    Event<> loop{"OnLoop"};
    int updates = 0;
    void Update() override {
        loop.Invoke();
        ++updates;
    }
};
}  // namespace

RS_COMPONENT(Echo, "TestEcho") {}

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
    // The pair is already gone, so a second removal reports false. b has the same operation on
    // another object and stays subscribed, which the next raise shows.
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
    // One object may be subscribed with several operations. This one throws between two logging
    // listeners, so the log shows which side of the failure ran: a has logged, b is never reached.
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
    // From here c refers to a destroyed component, so only other is read afterwards. It holds 2 +
    // 3 = 5, and the raise itself drops the dead entry, leaving one listener.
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
        // The action gets the event, the four connections in subscription order and the log, so it
        // can remove by connection or id, add listeners or raise again.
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
             // Callback 3 is the last of the outer raise when it raises again. Callback 0 has just
             // been removed, so the inner raise logs 1, 2, 3, and the second outer raise logs the
             // same.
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
                    // The flag must be set before the action runs. The row that raises again
                    // re-enters this callback, and with the flag still false it would recurse
                    // without end.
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
        // Leaving the block destroys the scoped connection, which unsubscribes the callback. The
        // raise after it therefore leaves the count at 1.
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
    // The connection was assigned from an event that has since been destroyed, so removal has
    // nothing to act on and returns false.
    EXPECT_FALSE(late.Remove());  // the event is gone: nothing to do
    // Declared outside the block so that it is destroyed after its event. Its destructor then runs
    // its removal at the end of the test with no event left.
    ScopedConnection kept;
    {
        Event<> gone;
        kept = gone.Add([] {});
    }
}

TEST(Events, ARaiseInsideItsOwnRaiseStopsAtAFixedDepthWithOneErrorLine) {
    // Each row wires an event "OnLoop" whose listeners raise it again; every
    // chain stops at the limit, whatever its shape, and says so once.
    constexpr int kDepth = Event<>::kMaxRaiseDepth;
    struct Row {
        const char* shape;
        int listeners;      // listeners on OnLoop, each raising it again
        bool throughOther;  // each raise goes through a second event first
        int calls;          // listener calls until the chain stops
    } rows[] = {
        {"one listener raising it", 1, false, kDepth},
        // The second listener of every level is skipped with the rest of the
        // chain: no 2^depth calls.
        {"two listeners raising it", 2, false, kDepth},
        {"through a second event", 1, true, kDepth},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shape);
        Harness h;
        Event<> loop("OnLoop"), other("OnOther");
        int calls = 0;
        for (int i = 0; i < r.listeners; ++i)
            loop.Add([&] {
                ++calls;
                if (r.throughOther) other.Invoke();
                else loop.Invoke();
            });
        if (r.throughOther) other.Add([&] { loop.Invoke(); });
        loop.Invoke();
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(h.log().Lines(LogLevel::Error),
                  std::vector<std::string>{"event OnLoop raised itself more than 32 levels deep; the rest of this "
                                           "chain is skipped"});
        // The next raise starts afresh; within the frame it is not said again.
        calls = 0;
        loop.Invoke();
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 1u);
    }
}

TEST(Events, AnUnnamedEventThatRaisesItselfIsNamedByItsTypeAndListener) {
    Harness h;
    Event<int> e;
    auto& echo = h.Create("Looper").AddComponent<Echo>();
    echo.again = &e;
    e.Add(&echo, &Echo::Hear);
    int last = 0;
    e.Add([&](int v) { last = v; });  // skipped with the rest of the chain
    e.Invoke(0);
    EXPECT_EQ(echo.heard, Event<int>::kMaxRaiseDepth);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              std::vector<std::string>{"event Event<int> raised itself more than 32 levels deep (by its listener "
                                       "TestEcho on 'Looper'); the rest of this chain is skipped"});
    // Removed from the chain, the event raises normally again.
    e.Remove(&echo, &Echo::Hear);
    e.Invoke(7);
    EXPECT_EQ(last, 7);
}

TEST(Events, AnEventThatRaisesItselfEveryFrameIsSaidOnceAFrameAndTheFrameGoesOn) {
    Harness h;
    auto& looper = h.Create("Looper").AddComponent<LoopEachFrame>();
    int calls = 0;
    looper.loop.Add([&] {
        ++calls;
        looper.loop.Invoke();
    });
    h.Step(3);
    EXPECT_EQ(looper.updates, 3);
    EXPECT_EQ(calls, 3 * Event<>::kMaxRaiseDepth);
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 3u);
}
