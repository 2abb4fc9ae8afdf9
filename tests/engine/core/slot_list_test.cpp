// tests/engine/core/slot_list_test.cpp
// The one rule for lists that change while they are walked (SlotList), and
// the check that an enabled set does not change under a walk over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/slot_list.h"
#include "engine/core/testing/harness.h"

using namespace rs;

namespace {

struct Member {
    char name;
    int32_t slot = -1;
};
int32_t& SlotOfMember(Member& m) { return m.slot; }

std::string Walked(SlotList<Member>& list) {
    std::string out;
    list.Walk([&out](Member& m) { out += m.name; });
    return out;
}
std::string Listed(const SlotList<Member>& list) {
    std::string out;
    for (Member* m : list.items()) out += m ? m->name : '_';
    return out;
}

struct SlotListTest : ::testing::Test {
    Member a{'a'}, b{'b'}, c{'c'}, d{'d'};
    SlotList<Member> list{&SlotOfMember};
    void SetUp() override {
        for (Member* m : {&a, &b, &c}) list.Add(*m);
    }
};

TEST_F(SlotListTest, ChangesDuringAWalkFollowOneRule) {
    std::string seen;
    list.Walk([&](Member& m) {
        seen += m.name;
        if (m.name == 'a') {
            list.Remove(c);  // leaves: skipped by this walk
            list.Add(d);     // joins: not reached by this walk
            EXPECT_EQ(Listed(list), "ab_d");
        }
    });
    EXPECT_EQ(seen, "ab");
    // Packed when the walk ends, in join order, slots renumbered.
    EXPECT_EQ(Listed(list), "abd");
    EXPECT_EQ(c.slot, -1);
    EXPECT_EQ(d.slot, 2);
    EXPECT_EQ(Walked(list), "abd");
}

TEST_F(SlotListTest, LeavingOutsideAWalkIsPackedAtTheEndOfTheNext) {
    list.Remove(a);
    list.Remove(a);  // not listed any more: ignored
    EXPECT_EQ(Listed(list), "_bc");
    EXPECT_EQ(Walked(list), "bc");
    EXPECT_EQ(Listed(list), "bc");
    EXPECT_EQ(b.slot, 0);
    list.Add(a);  // joins again, at the end
    EXPECT_EQ(Walked(list), "bca");
}

TEST_F(SlotListTest, ANestedWalkLeavesPackingToTheOutermost) {
    std::string inner;
    list.Walk([&](Member& m) {
        if (m.name != 'a') return;
        list.Remove(b);
        inner = Walked(list);
        EXPECT_EQ(Listed(list), "a_c") << "the outer walk still runs";
    });
    EXPECT_EQ(inner, "ac");
    EXPECT_EQ(Listed(list), "ac");
}

TEST_F(SlotListTest, ClearUnlistsEveryMember) {
    list.Remove(b);
    list.Clear();
    EXPECT_TRUE(list.items().empty());
    for (Member* m : {&a, &b, &c}) EXPECT_EQ(m->slot, -1) << m->name;
    list.Add(c);
    EXPECT_EQ(Walked(list), "c");
}

// A list that packs once half empty, with data beside each member: walks
// skip the empty slots until then, a leave costs no renumbering, and the
// pack moves each member's data with it (and writes only moved slots).
TEST(SlotListHalfEmptyTest, PacksOnceHalfEmptyMovingEachMembersData) {
    Member m[5] = {{'a'}, {'b'}, {'c'}, {'d'}, {'e'}};
    SlotList<Member, int> list{&SlotOfMember, PackRule::WhenHalfEmpty};
    for (Member& x : m) list.Add(x);
    for (int i = 0; i < 5; ++i) list.DataAt(i) = 10 * i;
    auto walked = [&list] {
        std::string out;
        list.WalkData([&out](Member* x, int& data) { out += x->name + std::to_string(data); });
        return out;
    };
    list.Remove(m[1]);
    list.Remove(m[3]);
    EXPECT_EQ(walked(), "a0c20e40");  // 2 of 5 empty: left as they are
    EXPECT_EQ(m[2].slot, 2);
    EXPECT_EQ(list.items().size(), 5u);
    list.WalkData([&](Member* x, int&) {
        if (x->name == 'a') list.Remove(m[4]);  // leaves during the walk: skipped
    });
    // 3 of 5 empty when the walk ended: packed in join order.
    EXPECT_EQ(list.items().size(), 2u);
    EXPECT_EQ(m[0].slot, 0);
    EXPECT_EQ(m[2].slot, 1);
    EXPECT_EQ(m[4].slot, -1);
    EXPECT_EQ(walked(), "a0c20");
    list.Add(m[1]);  // joins with fresh data
    EXPECT_EQ(walked(), "a0c20b0");
}

class Marked : public Component {
public:
    using EnabledSetOf = Marked;
};

TEST(EnabledSetWalkTest, AViewFollowsChangesMadeBetweenWalks) {
    Harness h;
    EnabledSet<Marked> set = h.scene().Enabled<Marked>();
    Marked& first = h.scene().CreateObject("First").AddComponent<Marked>();
    Marked& second = h.scene().CreateObject("Second").AddComponent<Marked>();
    EXPECT_EQ(set.size(), 2u);
    first.SetEnabled(false);
    std::vector<Marked*> walked;
    for (Marked* m : set) walked.push_back(m);
    EXPECT_EQ(walked, std::vector<Marked*>{&second});
}

TEST(EnabledSetWalkDeathTest, ChangingTheSetDuringAWalkAssertsNamingTheDeferredWays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto walkAndChange = [](bool enable) {
        Harness h;
        Marked& first = h.scene().CreateObject("First").AddComponent<Marked>();
        Marked& second = h.scene().CreateObject("Second").AddComponent<Marked>();
        GameObject& later = h.scene().CreateObject("Later");
        later.SetActive(false);
        later.AddComponent<Marked>();
        for (Marked* m : h.scene().Enabled<Marked>()) {
            if (m != &first) continue;
            if (enable)
                later.SetActive(true);
            else
                second.SetEnabled(false);
        }
    };
    EXPECT_DEATH(walkAndChange(true), "changed while it was walked.*defer it.*Scene::Destroy");
    EXPECT_DEATH(walkAndChange(false), "changed while it was walked");
}

}  // namespace
