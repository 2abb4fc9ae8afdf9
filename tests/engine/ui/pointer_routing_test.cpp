// tests/engine/ui/pointer_routing_test.cpp
// Which control a press goes to (the topmost raycast target, climbing to
// the object that handles it) and that its release follows it.
#include <gtest/gtest.h>

#include "engine/ui/ui_canvas.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::PointerProbe;
using rs::test::UITest;

namespace {

// Front overlaps its neighbours on purpose: (175,175) lies in all three images, (225,225) only in
// Back and BackChild, and (50,50) only in Back. The tests tell the controls apart by these points.
class RoutingTest : public UITest {
public:
    // Back (0,0)-(300,300) with its child BackChild (150,150)-(250,250),
    // then a later root Front (100,100)-(200,200).
    RoutingTest() {
        back = &ImageControl("Back", nullptr, {0, 0}, {300, 300});
        // The position is an offset from the parent's corner. Back sits at the origin, so here it
        // equals the screen position.
        backChild = &ImageControl("BackChild", &back->transform(), {150, 150}, {100, 100});
        front = &ImageControl("Front", nullptr, {100, 100}, {100, 100});
        // All probes write to one log, so the order of events across different controls can be
        // checked, not just their number.
        for (Image* i : {back, backChild, front}) i->gameObject().AddComponent<PointerProbe>().log = &log;
    }
    // A later root over Back holding a Button and no graphic of its own.
    void AddBareButton() {
        // Kept as an object so that a table row can switch it off again.
        bare = &Control("BareButton", nullptr, {20, 20}, {20, 20}).gameObject();
        bare->AddComponent<Button>();
    }
    // A ray that meets no control gives null, which reads as "none" so that a miss can stand in
    // the table like a hit.
    std::string HitName(Vec2 p) const {
        GameObject* g = ui_->Raycast(p);
        return g ? g->name() : "none";
    }

    Image* back = nullptr;
    Image* backChild = nullptr;
    Image* front = nullptr;
    GameObject* bare = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(RoutingTest, TopmostRaycastTargetTable) {
    struct Row {
        const char* name;
        // Plain function pointers, so the lambdas in the rows capture nothing and get the fixture
        // as their argument.
        void (*change)(RoutingTest&);  // applied before the ray, undone after
        void (*undo)(RoutingTest&);
        Vec2 point;
        const char* hit;
    };
    auto none = [](RoutingTest&) {};
    // The rows share one fixture and run in order, so each undo must restore what its change
    // touched or the later rows would see a different scene.
    const Row rows[] = {
        {"only the back", none, none, {50, 50}, "Back"},
        {"a later root covers an earlier root's child", none, none, {175, 175}, "Front"},
        {"a child covers its parent", none, none, {225, 225}, "BackChild"},
        {"edges belong to the control", none, none, {300, 300}, "Back"},
        {"outside every control", none, none, {400, 400}, "none"},
        {"not a raycast target: the one below takes it",
         [](RoutingTest& t) { t.front->raycastTarget = false; },
         [](RoutingTest& t) { t.front->raycastTarget = true; },
         {175, 175},
         "BackChild"},
        {"disabled image",
         [](RoutingTest& t) { t.backChild->SetEnabled(false); },
         [](RoutingTest& t) { t.backChild->SetEnabled(true); },
         {225, 225},
         "Back"},
        {"inactive object",
         [](RoutingTest& t) { t.front->gameObject().SetActive(false); },
         [](RoutingTest& t) { t.front->gameObject().SetActive(true); },
         {175, 175},
         "BackChild"},
        {"moved by its transform",
         [](RoutingTest& t) {
             // The position is that of the pivot, at the control's bottom-left corner, so Front
             // now covers (400,400)-(500,500) and its undo returns that corner to (100,100).
             t.front->transform().SetPosition({400, 400, 0});
         },
         [](RoutingTest& t) {
             t.front->transform().SetPosition({100, 100, 0});
         },
         {410, 410},
         "Front"},
        {"a button with no graphic of its own is a target",
         [](RoutingTest& t) { t.AddBareButton(); },
         [](RoutingTest& t) { t.bare->SetActive(false); },
         {30, 30},
         "BareButton"},
    };
    for (const Row& r : rows) {
        r.change(*this);
        EXPECT_EQ(HitName(r.point), r.hit) << r.name;
        r.undo(*this);
    }
}

TEST_F(RoutingTest, ReleaseFollowsThePressEvenOffTheControl) {
    Press({175, 175});
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down"}));
    // The system remembers the pressed object until the release, and that is what routes the
    // release below.
    EXPECT_EQ(ui_->pressedObject(), &front->gameObject());

    // The pointer moves in a frame of its own, so the release starts with the pointer already over
    // Back. Back has a probe too, and its silence shows that it was not told.
    Input::QueuePointerMove({50, 50});
    h.Step();
    Release({50, 50});  // over Back now
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up"}));
    EXPECT_EQ(ui_->pressedObject(), nullptr);

    // A press and its release within one frame arrive in order.
    log.clear();
    Input::QueuePointer(0, true, {225, 225});
    Input::QueuePointer(0, false, {225, 225});
    // Both events wait in the queue for this one step. Neither may be dropped or merged, though
    // the button ends the frame as it began.
    h.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"BackChild.down", "BackChild.up"}));
}

TEST_F(RoutingTest, PressOnAPassivePartClimbsToTheHandler) {
    // A decoration inside Front with no handler of its own.
    Image& deco = ImageControl("Deco", &front->transform(), {10, 10}, {20, 20});
    // Covers (150,150)-(190,190) on the screen, since Front's corner is at (100,100).
    Text& label = Control("Label", &front->transform(), {50, 50}, {40, 40}).gameObject().AddComponent<Text>();
    // Makes the text itself a target, so the second press also starts on a part with no handler.
    label.raycastTarget = true;
    EXPECT_EQ(HitName({115, 115}), "Deco");
    // The ray reports the part that was hit, Deco; finding the handler is a separate climb through
    // the parents, which ends at Front's probe.
    EXPECT_EQ(UISystem::PressReceiver(&deco.gameObject()), &front->gameObject());
    Press({115, 115});
    Release({115, 115});
    Press({160, 160});  // on the label
    Release({160, 160});
    EXPECT_EQ(log, (std::vector<std::string>{"Front.down", "Front.up", "Front.down", "Front.up"}));
}

TEST_F(RoutingTest, SecondaryButtonAndWorldCanvasesPressNothing) {
    // The point is over Back, which does log primary presses, so an empty log comes from the
    // button index and not from a miss.
    Input::QueuePointer(1, true, {50, 50});
    Input::QueuePointer(1, false, {50, 50});
    h.Step();
    EXPECT_TRUE(log.empty());

    GameObject& bar = h.Create("Bar");
    // Away from the three screen controls, so the bar is the only thing the ray could meet at this
    // point.
    bar.transform().SetPosition({500, 500, 0});
    bar.AddComponent<UICanvas>().renderMode = UICanvas::RenderMode::WorldSpace;
    bar.AddComponent<RectTransform>().SetSizeDelta({100, 100});
    bar.AddComponent<Image>();
    bar.AddComponent<PointerProbe>().log = &log;
    EXPECT_EQ(HitName({500, 500}), "none");
    Press({500, 500});
    Release({500, 500});
    EXPECT_TRUE(log.empty());
}

TEST_F(RoutingTest, DrawListFollowsHierarchyOrder) {
    Text& label = Control("Label", &front->transform(), {0, 0}, {10, 10}).gameObject().AddComponent<Text>();
    // Only its image is disabled, which is enough to leave the draw list while the object stays
    // active.
    backChild->SetEnabled(false);
    std::vector<UIDrawItem> items;
    ui_->CollectDrawList(items);
    std::vector<std::string> names;
    for (const UIDrawItem& i : items) names.push_back(i.rect->gameObject().name());
    // Parents come before their children, so later items are drawn over earlier ones and Label
    // lands on top of Front.
    EXPECT_EQ(names, (std::vector<std::string>{"Back", "Front", "Label"}));
    ASSERT_EQ(items.back().kind, UIDrawItem::Kind::Text);
    EXPECT_EQ(items.back().text, &label);
    EXPECT_FALSE(items.back().worldSpace);
}

// The controls come from the engine's enabled sets, which keep enable
// order; drawing and presses still follow the hierarchy, also after a
// control moves to another parent or its siblings are reordered.
TEST_F(RoutingTest, HierarchyOrderNotEnableOrder) {
    // Collects afresh on each call, so every check sees the hierarchy as it stands at that moment.
    auto drawn = [&] {
        std::vector<UIDrawItem> items;
        ui_->CollectDrawList(items);
        std::vector<std::string> names;
        for (const UIDrawItem& i : items) names.push_back(i.rect->gameObject().name());
        return names;
    };
    using Names = std::vector<std::string>;
    // Enabled again: the back image now joins its set last.
    back->SetEnabled(false);
    back->SetEnabled(true);
    EXPECT_EQ(drawn(), (Names{"Back", "BackChild", "Front"}));
    EXPECT_EQ(HitName({50, 50}), "Back");
    EXPECT_EQ(HitName({175, 175}), "Front");

    // Keeps the world position, so BackChild still covers (150,150)-(250,250) and only its place
    // in the order changes.
    backChild->transform().SetParent(&front->transform(), true);  // now over Front
    EXPECT_EQ(drawn(), (Names{"Back", "Front", "BackChild"}));
    EXPECT_EQ(HitName({175, 175}), "BackChild");

    // Covers the same square as BackChild, so sibling order alone decides which of the two is hit.
    Image& cap = ImageControl("Cap", &front->transform(), {50, 50}, {100, 100});  // (150,150)-(250,250)
    EXPECT_EQ(drawn(), (Names{"Back", "Front", "BackChild", "Cap"}));
    EXPECT_EQ(HitName({225, 225}), "Cap");
    // Moves Cap before BackChild, which is now the later sibling and therefore on top for both
    // drawing and presses.
    cap.transform().SetSiblingIndex(0);
    EXPECT_EQ(drawn(), (Names{"Back", "Front", "Cap", "BackChild"}));
    EXPECT_EQ(HitName({225, 225}), "BackChild");

    // No step runs before the checks, so they see the destroyed object left out at once. BackChild
    // survives because it now belongs to Front.
    h.scene().Destroy(back->gameObject());  // gone from this frame's list already
    EXPECT_EQ(drawn(), (Names{"Front", "Cap", "BackChild"}));
    EXPECT_EQ(HitName({50, 50}), "none");
}
