// tests/engine/ui/rect_transform_test.cpp
// Layout of rectangles against the screen and against a parent, how the
// Transform follows (position = pivot in screen pixels) and how moves of
// the Transform flow back into anchoredPosition. Each row of the table is
// one control; add a row, not a test.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/ui/ui_canvas.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace rs;
using rs::test::UITest;

namespace {

struct LayoutRow {
    const char* name;
    bool child;  // under the parent control below, else against the screen
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec2 position;    // expected world position (the pivot, screen pixels)
    ScreenRect rect;  // expected screen rectangle
};

void ExpectRect(const ScreenRect& got, const ScreenRect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

}  // namespace

using RectTransformTest = UITest;

TEST_F(RectTransformTest, LayoutTable) {
    // The parent: 200x100 with its pivot at its centre (200, 250), so its
    // rectangle is (100, 200)-(300, 300).
    RectTransform& parent = h.Create("Parent").AddComponent<RectTransform>();
    parent.SetAnchors({0, 0}, {0, 0});
    parent.SetSizeDelta({200, 100});
    parent.SetAnchoredPosition({200, 250});

    // clang-format off
    const LayoutRow rows[] = {
        // name, child, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, position, rect
        {"centre of the screen", false, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50},
         {270, 480}, {220, 455, 100, 50}},
        {"bottom-left corner", false, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50},
         {10, 20}, {10, 20, 100, 50}},
        {"top-right corner, pivot top-right", false, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50},
         {530, 940}, {430, 890, 100, 50}},
        {"stretched with a margin", false, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-40, -100},
         {270, 480}, {20, 50, 500, 860}},
        {"bottom bar across the width", false, {0, 0}, {1, 0}, {.5f, 0}, {0, 10}, {0, 80},
         {270, 10}, {0, 10, 540, 80}},
        {"centre of the parent", true, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {20, 10},
         {200, 250}, {190, 245, 20, 10}},
        {"parent's bottom-right corner", true, {1, 0}, {1, 0}, {1, 0}, {-5, 5}, {20, 10},
         {295, 205}, {275, 205, 20, 10}},
        {"stretched in the parent", true, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20},
         {200, 250}, {110, 210, 180, 80}},
    };
    // clang-format on
    for (const LayoutRow& row : rows) {
        GameObject& g = h.Create(row.name, row.child ? &parent.transform() : nullptr);
        RectTransform& r = g.AddComponent<RectTransform>();
        r.SetAnchors(row.anchorMin, row.anchorMax);
        r.SetPivot(row.pivot);
        r.SetSizeDelta(row.sizeDelta);
        r.SetAnchoredPosition(row.anchoredPosition);
        EXPECT_NEAR(g.transform().position().x, row.position.x, 1e-3f) << row.name;
        EXPECT_NEAR(g.transform().position().y, row.position.y, 1e-3f) << row.name;
        ExpectRect(r.worldRect(), row.rect, row.name);
        EXPECT_EQ(r.anchoredPosition(), row.anchoredPosition) << row.name;
    }
}

TEST_F(RectTransformTest, ParentScaleAppliesToChildren) {
    RectTransform& parent = Control("Parent", nullptr, {100, 100}, {100, 50});
    parent.transform().SetLocalScale({2, 2, 1});
    GameObject& kid = h.Create("Kid", &parent.transform());
    RectTransform& r = kid.AddComponent<RectTransform>();
    r.SetAnchors({1, 1}, {1, 1});
    r.SetSizeDelta({20, 10});
    // The parent's top-right corner is (100, 50) in its own space, doubled.
    EXPECT_EQ(kid.transform().position(), Vec3(300, 200, 0));
    ExpectRect(r.worldRect(), {280, 190, 40, 20}, "scaled child");
}

TEST_F(RectTransformTest, TransformMovesFlowIntoAnchoredPosition) {
    GameObject& g = h.Create("Crosshair");
    RectTransform& r = g.AddComponent<RectTransform>();  // centre of the screen
    ASSERT_EQ(g.transform().position(), Vec3(270, 480, 0));

    // Game code moves the control by its screen position.
    g.transform().SetPosition({100, 700, 0});
    EXPECT_EQ(r.anchoredPosition(), Vec2(-170, 220));
    ExpectRect(r.worldRect(), {50, 650, 100, 100}, "moved");

    // The offset from the anchors is kept when the screen changes size.
    Screen::SetSize(1080, 1920);
    h.Step();
    EXPECT_EQ(g.transform().position(), Vec3(370, 1180, 0));

    // And setting the anchored position puts it back at the anchors.
    r.SetAnchoredPosition({0, 0});
    EXPECT_EQ(g.transform().position(), Vec3(540, 960, 0));
}

TEST_F(RectTransformTest, ChildMovedByLocalPositionAndParentResize) {
    RectTransform& parent = Control("Panel", nullptr, {0, 0}, {200, 100});
    GameObject& kid = h.Create("Kid", &parent.transform());
    RectTransform& r = kid.AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {1, 1});
    r.SetSizeDelta({-20, -20});
    EXPECT_EQ(kid.transform().localPosition(), Vec3(100, 50, 0));

    kid.transform().SetLocalPosition({110, 40, 0});
    EXPECT_EQ(r.anchoredPosition(), Vec2(10, -10));

    // A stretched child grows with its parent and keeps its offset.
    parent.SetSizeDelta({400, 300});
    EXPECT_EQ(r.size(), Vec2(380, 280));
    EXPECT_EQ(kid.transform().localPosition(), Vec3(210, 140, 0));
}

TEST_F(RectTransformTest, CanvasesCoverTheScreenOrStayInTheWorld) {
    GameObject& screen = h.Create("Hud");
    screen.AddComponent<UICanvas>();
    RectTransform& sr = screen.AddComponent<RectTransform>();
    sr.SetSizeDelta({10, 10});  // ignored: a screen canvas is the screen
    ExpectRect(sr.worldRect(), {0, 0, 540, 960}, "screen canvas");
    EXPECT_EQ(screen.transform().position(), Vec3(270, 480, 0));

    GameObject& world = h.Create("Bar");
    world.transform().SetPosition({1, 2, 3});
    world.AddComponent<UICanvas>().renderMode = UICanvas::RenderMode::WorldSpace;
    RectTransform& wr = world.AddComponent<RectTransform>();
    wr.SetSizeDelta({2, 1});
    EXPECT_EQ(world.transform().position(), Vec3(1, 2, 3));  // not placed
    GameObject& fill = h.Create("Fill", &world.transform());
    RectTransform& fr = fill.AddComponent<RectTransform>();
    fr.SetAnchors({1, 1}, {1, 1});
    fr.SetSizeDelta({0.5f, 0.5f});
    EXPECT_EQ(fill.transform().position(), Vec3(2, 2.5f, 3));
    EXPECT_TRUE(fr.inWorldCanvas());
    EXPECT_FALSE(sr.inWorldCanvas());
}

TEST_F(RectTransformTest, SpawnedCopyIsPlacedWhenItWakes) {
    RectTransform& parent = Control("Hud", nullptr, {0, 0}, {540, 960});
    GameObject& proto = h.scene().CreateDetached("Coin");
    RectTransform& pr = proto.AddComponent<RectTransform>();
    pr.SetAnchors({1, 1}, {1, 1});
    pr.SetPivot({1, 1});
    pr.SetSizeDelta({40, 40});
    pr.SetAnchoredPosition({-10, -10});
    proto.transform().SetLocalPosition({5, 5, 0});  // replaced by the layout

    GameObject& copy = h.scene().Instantiate(proto, &parent.transform());
    EXPECT_EQ(copy.transform().position(), Vec3(530, 950, 0));
    EXPECT_EQ(copy.GetComponent<RectTransform>()->anchoredPosition(), Vec2(-10, -10));
}

// A screen canvas with a reference resolution is laid out in its units and
// scaled by the smaller of the screen's ratios to it: a button tied to the
// bottom edge's centre and one to the top-right corner stay whole on the
// screen at every size, grow with it, and a press at a button's centre
// reaches it.
TEST_F(RectTransformTest, ReferenceResolutionScalesTheCanvasToTheScreen) {
    struct Case {
        int w, h;
        float scale;
    };
    GameObject& canvas = h.Create("Hud");
    canvas.AddComponent<UICanvas>().referenceResolution = {540, 960};
    RectTransform& cr = canvas.AddComponent<RectTransform>();
    RectTransform& bottom = Control("Bottom", &canvas.transform(), {-100, 40}, {200, 80});
    bottom.SetAnchors({0.5f, 0}, {0.5f, 0});
    RectTransform& corner = Control("Corner", &canvas.transform(), {-60, -60}, {60, 60});
    corner.SetAnchors({1, 1}, {1, 1});
    bottom.gameObject().AddComponent<Image>();
    Button& button = bottom.gameObject().AddComponent<Button>();
    int clicks = 0;
    button.onClick.Add([&] { ++clicks; });
    for (Case c : std::vector<Case>{{540, 960, 1},
                                    {240, 320, 1.0f / 3},
                                    {320, 240, 0.25f},
                                    {1080, 2340, 2},
                                    {1920, 1080, 1.125f}}) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        Screen::SetSize(c.w, c.h);
        h.Step();
        EXPECT_FLOAT_EQ(cr.canvasScale(), c.scale) << what;
        ExpectRect(cr.worldRect(), {0, 0, float(c.w), float(c.h)}, what.c_str());
        const float s = c.scale;
        ExpectRect(bottom.worldRect(), {c.w * 0.5f - 100 * s, 40 * s, 200 * s, 80 * s}, what.c_str());
        ExpectRect(corner.worldRect(), {c.w - 60 * s, c.h - 60 * s, 60 * s, 60 * s}, what.c_str());
        const int before = clicks;
        Press(bottom.worldRect().center());
        Release(bottom.worldRect().center());
        EXPECT_EQ(clicks, before + 1) << what;
    }
    // Without a reference resolution a canvas unit is a pixel.
    canvas.GetComponent<UICanvas>()->referenceResolution = {0, 0};
    ui_->LayoutAll();
    EXPECT_FLOAT_EQ(cr.canvasScale(), 1);
    ExpectRect(corner.worldRect(), {1860, 1020, 60, 60}, "unscaled");
}
