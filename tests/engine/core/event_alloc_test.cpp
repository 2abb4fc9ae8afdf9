// tests/engine/core/event_alloc_test.cpp
// Raising an event allocates nothing: with plain, (object, operation) and
// component listeners, and when listeners remove themselves or others, or
// are dropped because their component is gone, in the middle of a raise.
// Every allocation of this test executable is counted
// (engine/core/testing/alloc_counter.h).
#include <gtest/gtest.h>

#include "engine/core/event.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {

struct Counter {
    int got = 0;
    void On(int v) { got += v; }
};
struct CompCounter : Component {
    int got = 0;
    void On(int v) { got += v; }
};

TEST(EventAllocation, RaisingWithListenersAllocatesNothing) {
    Harness h;
    CompCounter& comp = h.Create("Listener").AddComponent<CompCounter>();
    Counter plain;
    int lambdaSum = 0;
    Event<int> e;
    e.Add([&lambdaSum](int v) { lambdaSum += v; });
    e.Add(&plain, &Counter::On);
    e.Add(&comp, &CompCounter::On);
    e.Invoke(1);  // anything lazily made is made here

    EXPECT_EQ(AllocationsIn([&] {
                  for (int i = 0; i < 1000; ++i) e.Invoke(1);
              }),
              0);
    EXPECT_EQ(lambdaSum, 1001);
    EXPECT_EQ(plain.got, 1001);
    EXPECT_EQ(comp.got, 1001);
}

TEST(EventAllocation, RemovalsDuringARaiseAllocateNothing) {
    Harness h;
    CompCounter& gone = h.Create("Gone").AddComponent<CompCounter>();
    Counter removedByPair, last;
    int selfCalls = 0, removerCalls = 0;
    Event<int> e;
    Connection self;
    self = e.Add([&](int) {
        ++selfCalls;
        self.Remove();  // removes itself
    });
    e.Add([&](int) {
        ++removerCalls;
        e.Remove(&removedByPair, &Counter::On);  // removes a later one
    });
    e.Add(&gone, &CompCounter::On);  // its object is destroyed before the raise
    e.Add(&removedByPair, &Counter::On);
    e.Add(&last, &Counter::On);
    h.scene().DestroyImmediate(gone.gameObject());
    ASSERT_EQ(e.size(), 5u);

    EXPECT_EQ(AllocationsIn([&] { e.Invoke(1); }), 0);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(removerCalls, 1);
    EXPECT_EQ(removedByPair.got, 0) << "removed before its turn in the same raise";
    EXPECT_EQ(last.got, 1) << "the rest of the raise runs";
    EXPECT_EQ(e.size(), 2u) << "the removed and the dropped listener are gone";

    EXPECT_EQ(AllocationsIn([&] { e.Invoke(1); }), 0);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(removerCalls, 2);
    EXPECT_EQ(last.got, 2);
}

}  // namespace
