// tests/engine/ui/layout_test.cpp
// The horizontal layout group: children in child order, spacing, padding,
// alignment, hidden children skipped, children added during a frame placed
// before it is drawn, children destroyed during a frame neither placed nor
// drawn.
#include <gtest/gtest.h>

#include "engine/ui/horizontal_layout_group.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::UITest;

namespace {

class LayoutTest : public UITest {
public:
    // A 300x100 row at (100, 100) with three 40x20 children.
    LayoutTest() {
        row = &Control("Row", nullptr, {100, 100}, {300, 100});
        group = &row->gameObject().AddComponent<HorizontalLayoutGroup>();
        for (const char* n : {"A", "B", "C"}) {
            RectTransform& r = h.Create(n, &row->transform()).AddComponent<RectTransform>();
            r.SetSizeDelta({40, 20});
            kids.push_back(&r);
        }
    }
    std::vector<Vec2> Corners() const {
        std::vector<Vec2> out;
        for (RectTransform* k : kids) out.push_back(k->worldRect().min());
        return out;
    }
    RectTransform* row = nullptr;
    HorizontalLayoutGroup* group = nullptr;
    std::vector<RectTransform*> kids;
};

}  // namespace

TEST_F(LayoutTest, PlacementTable) {
    struct Row {
        const char* name;
        float spacing;
        RectOffset padding;
        TextAnchor align;
        std::vector<Vec2> corners;  // bottom-left of A, B, C
    };
    const Row rows[] = {
        {"upper left, no spacing", 0, {}, TextAnchor::UpperLeft, {{100, 180}, {140, 180}, {180, 180}}},
        {"spacing and padding",
         10,
         {5, 0, 8, 0},
         TextAnchor::UpperLeft,
         {{105, 172}, {155, 172}, {205, 172}}},
        {"middle centre", 10, {}, TextAnchor::MiddleCenter, {{180, 140}, {230, 140}, {280, 140}}},
        {"lower right with padding",
         0,
         {0, 20, 0, 4},
         TextAnchor::LowerRight,
         {{260, 104}, {300, 104}, {340, 104}}},
    };
    for (const Row& r : rows) {
        group->spacing = r.spacing;
        group->padding = r.padding;
        group->childAlignment = r.align;
        group->Layout();
        EXPECT_EQ(Corners(), r.corners) << r.name;
    }
}

TEST_F(LayoutTest, HiddenChildrenSkippedAndNewOnesPlacedWithinTheFrame) {
    kids[1]->gameObject().SetActive(false);
    h.Step();
    EXPECT_EQ(kids[0]->worldRect().min(), Vec2(100, 180));
    EXPECT_EQ(kids[2]->worldRect().min(), Vec2(140, 180));

    // A child spawned by a component's Update is in place after that
    // frame's routines, before drawing.
    class Spawner : public Component {
    public:
        Transform* parent = nullptr;
        RectTransform* spawned = nullptr;
        void Update() override {
            if (spawned) return;
            spawned = &Engine::Get().scene().CreateObject("D", parent).AddComponent<RectTransform>();
            spawned->SetSizeDelta({40, 20});
        }
    };
    Spawner& s = h.Create("Spawner").AddComponent<Spawner>();
    s.parent = &row->transform();
    h.Step();
    ASSERT_NE(s.spawned, nullptr);
    EXPECT_EQ(s.spawned->worldRect().min(), Vec2(180, 180));
}

TEST_F(LayoutTest, ARowEmptiedAndRefilledInOneFrameShowsOnlyTheNewChildren) {
    // A magazine's icons rebuilt at once: the old ones are destroyed (gone at
    // the end of the frame), the new ones spawned, all in one Update.
    class Rebuild : public Component {
    public:
        Transform* row = nullptr;
        std::vector<RectTransform*> made;
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            for (Transform* old : row->children()) Engine::Get().scene().Destroy(old->gameObject());
            for (const char* n : {"D", "E"}) {
                RectTransform& r = Engine::Get().scene().CreateObject(n, row).AddComponent<RectTransform>();
                r.SetSizeDelta({40, 20});
                r.gameObject().AddComponent<Image>();
                made.push_back(&r);
            }
        }
    };
    kids[0]->gameObject().AddComponent<Image>();
    Rebuild& rebuild = h.Create("Rebuild").AddComponent<Rebuild>();
    rebuild.row = &row->transform();
    // Drawing reads the list in the frame's drawing phase: record it there.
    class DrawProbe : public EngineSystem {
    public:
        std::vector<std::string> names;
        const char* name() const override { return "draw probe"; }
        void Render() override {
            std::vector<UIDrawItem> items;
            Engine::Get().System<UISystem>().CollectDrawList(items);
            names.clear();
            for (const UIDrawItem& i : items) names.push_back(i.rect->gameObject().name());
        }
    };
    DrawProbe& probe = h.engine().AddSystem(std::make_unique<DrawProbe>());
    h.Step();
    ASSERT_EQ(rebuild.made.size(), 2u);
    EXPECT_EQ(rebuild.made[0]->worldRect().min(), Vec2(100, 180));
    EXPECT_EQ(rebuild.made[1]->worldRect().min(), Vec2(140, 180));
    EXPECT_EQ(probe.names, (std::vector<std::string>{"D", "E"}));
    EXPECT_EQ(row->transform().childCount(), 2);
}
