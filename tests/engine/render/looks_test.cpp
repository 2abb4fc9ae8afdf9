// tests/engine/render/looks_test.cpp
// The finished look, drawn and read back: the sun's shadow and the fog in a
// small sunlit scene file, hemisphere ambient, outlined and shadowed text,
// painted sprites on screen, instanced batches, blended order, streaks and
// multisampled edges. Runs offscreen (or in a window under Xvfb).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/io/scene_loader.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/scene_drawing.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/render/gl_context.h"

namespace rs {
namespace {

using test::kH;
using test::kW;
using test::Near;
using test::Rgb;

const Color kSkyTop{0.25f, 0.45f, 0.85f, 1};
const Color kHorizon{0.85f, 0.88f, 0.95f, 1};

int Luma(Rgb p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }

class LooksTest : public test::SceneFrameTest {
protected:
    void SetUp() override {
        SceneFrameTest::SetUp();
        if (IsSkipped()) return;
        harness_->engine().System<UISystem>();
        harness_->engine().System<FxSystem>();
        system_ = &harness_->engine().AddSystem(std::make_unique<RenderSystem>(*renderer_));
        system_->SetDefaultSky(Sky::Gradient(kSkyTop, kHorizon));
        InstallSceneDrawing(*system_);
    }

    void LoadYard() {
        LoadIntoScene(harness_->scene(), std::string(RAILSHOT_TEST_FIXTURES) + "/render/sunlit_yard.json");
        sun_ = harness_->scene().Find("Sun")->GetComponent<Light>();
        ASSERT_NE(sun_, nullptr);
    }

    // The mean brightness of a 9x9 pixel patch round a world point's pixel.
    int LumaAt(Vec3 world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        int sum = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) sum += Luma(At(int(s.x) + dx, int(s.y) + dy));
        return sum / 81;
    }
    Rgb PixelOf(Vec3 world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        return At(int(s.x), int(s.y));
    }

    RenderSystem* system_ = nullptr;
    Light* sun_ = nullptr;
};

// The sun travels down and towards -X: the pillar's shadow lies on the
// ground to its left, the ground to its right is in full sun.
TEST_F(LooksTest, ThePillarsShadowDarkensTheGroundBesideIt) {
    LoadYard();
    const Vec3 shaded{-1.3f, 0, 4}, sunlit{1.5f, 0, 4}, farSunlit{-1.3f, 0, 1};
    Frame();
    const int inShadow = LumaAt(shaded), inSun = LumaAt(sunlit), beside = LumaAt(farSunlit);
    EXPECT_LT(inShadow, inSun * 0.75) << inShadow << " vs " << inSun;
    EXPECT_NEAR(beside, inSun, inSun * 0.05);  // the same ground out of the shadow
    EXPECT_GT(renderer_->stats().shadowCasters, 0);

    // Without shadows the same ground is lit alike.
    sun_->shadows = false;
    Frame();
    EXPECT_NEAR(LumaAt(shaded), LumaAt(sunlit), 3);
    EXPECT_EQ(renderer_->stats().shadowCasters, 0);
    // No Light at all: the render system's own light, no shadow either.
    sun_->shadows = true;
    sun_->SetEnabled(false);
    Frame();
    EXPECT_NEAR(LumaAt(shaded), LumaAt(sunlit), 3);
}

// The shadow map follows the view: the camera moved 60 m on still finds the
// shadow of a pillar there, and the edge is filtered (values between).
TEST_F(LooksTest, TheShadowFollowsTheViewWithSoftEdges) {
    LoadYard();
    harness_->scene().Find("Pillar")->transform().SetPosition({0, 1.5f, 64});
    Camera::main()->transform().SetPosition({0, 5, 52});
    sun_->fog = false;
    Frame();
    EXPECT_LT(LumaAt({-1.3f, 0, 64}), LumaAt({1.5f, 0, 64}) * 0.75);

    // Across the shadow's far edge (x from -2.9 to -1.5 at the pillar's
    // depth) brightness climbs in steps of less than the whole difference.
    std::vector<int> row;
    for (float x = -2.9f; x <= -1.5f; x += 0.02f) row.push_back(Luma(PixelOf({x, 0, 64})));
    const int lo = *std::min_element(row.begin(), row.end()), hi = *std::max_element(row.begin(), row.end());
    ASSERT_GT(hi - lo, 20);
    int between = 0;
    for (int v : row) between += (v > lo + 3 && v < hi - 3) ? 1 : 0;
    EXPECT_GE(between, 2);
}

// The far end of the long ground fades to the sky's horizon colour; the near
// ground keeps its own.
TEST_F(LooksTest, FogTintsTheFarEndTowardsTheSky) {
    LoadYard();
    const Vec3 nearGround{1.5f, 0, 2}, farGround{0, 0, 105};
    Frame();
    const Rgb horizon = test::ToRgb(kHorizon);
    const Rgb farFogged = PixelOf(farGround), nearFogged = PixelOf(nearGround);
    EXPECT_TRUE(Near(farFogged, horizon, 12)) << farFogged.r << "," << farFogged.g << "," << farFogged.b;
    sun_->fog = false;
    Frame();
    const Rgb farClear = PixelOf(farGround), nearClear = PixelOf(nearGround);
    EXPECT_TRUE(Near(nearFogged, nearClear, 2));
    EXPECT_FALSE(Near(farClear, horizon, 40));
    // Green ground: without fog its far end stays greener than blue.
    EXPECT_GT(farClear.g, farClear.b);
}

// Faces turned up take the sky's top colour as ambient, faces turned down
// the horizon times the ground colour.
TEST_F(LooksTest, HemisphereAmbientFromTheSky) {
    GameObject& cam = harness_->Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -5});
    cam.AddComponent<Camera>();
    GameObject& sunGo = harness_->Create("Sun");
    Light& sun = sunGo.AddComponent<Light>();
    sun.intensity = 0;  // ambient only
    sun.shadows = false;
    sun.fog = false;
    sun.ambientIntensity = 1;
    sun.groundColor = Color::White();
    // A cube turned 45 degrees about X shows its top face above, its bottom
    // face below the centre line.
    GameObject& cube = harness_->Create("Cube");
    cube.transform().SetRotation(Euler(45, 0, 0));
    cube.transform().SetLocalScale(Vec3(2));
    cube.AddComponent<MeshRenderer>().color = Color::White();
    Frame();
    const Rgb up = At(kW / 2, kH / 2 + test::Px(0.5f)), down = At(kW / 2, kH / 2 - test::Px(0.5f));
    // The faces' normals are 45 degrees from up and from down: a blend of
    // 85% (or 15%) top and 15% (85%) horizon.
    auto blend = [](float k) {
        return test::ToRgb(LerpColor(kHorizon, kSkyTop, k));
    };
    EXPECT_TRUE(Near(up, blend(0.5f + 0.5f * 0.7071f), 4)) << up.r << "," << up.g << "," << up.b;
    EXPECT_TRUE(Near(down, blend(0.5f - 0.5f * 0.7071f), 4)) << down.r << "," << down.g << "," << down.b;
}

// Painted HUD sprites from the content folder's sprite assets.
TEST_F(LooksTest, PaintedSpritesOnScreen) {
    auto control = [&](const char* name, Vec2 centre, Vec2 size) -> Image& {
        GameObject& go = harness_->Create(name);
        auto& r = go.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0.5f, 0.5f});
        r.SetSizeDelta(size);
        r.SetAnchoredPosition(centre);
        return go.AddComponent<Image>();
    };
    system_->SetDefaultSky(Sky::Flat(Color::Black()));
    auto coin = std::make_shared<Sprite>();
    coin->procedural = "Coin";
    control("Coin", {100, 100}, {128, 128}).sprite = coin;
    auto cross = std::make_shared<Sprite>();
    cross->procedural = "Crosshair";
    Image& crosshair = control("Crosshair", {300, 300}, {128, 128});
    crosshair.sprite = cross;
    crosshair.color = {1, 0, 0, 1};  // tinted
    auto unknown = std::make_shared<Sprite>();
    unknown->procedural = "Dragon";
    unknown->color = {0, 0, 1, 1};
    control("Unknown", {450, 100}, {40, 40}).sprite = unknown;
    Frame();
    const Rgb gold = At(100, 100 + 24);  // on the coin's face, off its ring
    EXPECT_GT(gold.r, 200);
    EXPECT_GT(gold.g, 150);
    EXPECT_LT(gold.b, 110);
    EXPECT_TRUE(Near(At(100 - 63, 100 + 63), {0, 0, 0}, 2));  // the coin's corner is clear
    EXPECT_TRUE(Near(At(300, 300), {255, 0, 0}, 30));         // the crosshair's dot, tinted red
    EXPECT_TRUE(Near(At(300 + 16, 300 + 16), {0, 0, 0}, 2));  // clear between dot and ring
    EXPECT_TRUE(Near(At(450, 100), {0, 0, 255}, 2));          // an unknown name draws its colour
    EXPECT_TRUE(harness_->log().ContainsSubstring("Dragon"));
}

// A white label on a white sky is invisible without its outline; the
// outline rings the glyphs, the drop shadow falls only down and right.
TEST_F(LooksTest, TextOutlineAndDropShadow) {
    if (!renderer_->fontLoaded()) GTEST_SKIP() << renderer_->fontError();
    system_->SetDefaultSky(Sky::Flat(Color::White()));
    GameObject& go = harness_->Create("Label");
    auto& r = go.AddComponent<RectTransform>();
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetSizeDelta({kW, 200});
    r.SetAnchoredPosition({0, 400});
    Text& text = go.AddComponent<Text>();
    text.text = "I";
    text.fontSize = 120;
    text.alignment = TextAnchor::MiddleCenter;
    auto darkIn = [&](int x0, int x1) {
        int n = 0;
        for (int y = 400; y < 600; ++y)
            for (int x = x0; x < x1; ++x) n += Luma(At(x, y)) < 100 ? 1 : 0;
        return n;
    };
    Frame();
    EXPECT_EQ(darkIn(0, kW), 0);

    text.outlineColor = {0, 0, 0, 1};
    text.outlineWidth = 3;
    Frame();
    const int ring = darkIn(0, kW);
    EXPECT_GT(ring, 300);
    // Both sides of the upright stroke.
    EXPECT_GT(darkIn(0, kW / 2), ring / 4);
    EXPECT_GT(darkIn(kW / 2, kW), ring / 4);

    text.dropShadow = true;
    Frame();
    const int shadow = darkIn(0, kW);
    EXPECT_GT(shadow, 50);
    EXPECT_LT(shadow, ring);
    EXPECT_LT(darkIn(0, kW / 2), darkIn(kW / 2, kW) / 3);  // it falls to the right
}

// Many meshes of a few kinds: one draw per kind, whatever the order.
TEST_F(LooksTest, RepeatedMeshesAreDrawnInstancedPerKind) {
    GameObject& cam = harness_->Create("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -20});
    cam.AddComponent<Camera>();
    const MeshKind kinds[] = {MeshKind::Cube, MeshKind::Cylinder, MeshKind::Sphere};
    for (int i = 0; i < 90; ++i) {
        GameObject& go = harness_->Create("Prop");
        go.transform().SetPosition({float(i % 10) - 5, float(i / 10) - 5, 0});
        go.transform().SetLocalScale(Vec3(0.5f));
        auto& mr = go.AddComponent<MeshRenderer>();
        mr.mesh = kinds[i % 3];
        mr.color = {0.2f + 0.008f * float(i), 0.5f, 0.5f, 1};
    }
    Frame();
    const RenderStats& s = renderer_->stats();
    EXPECT_EQ(s.meshes, 90);
    EXPECT_LE(s.drawCalls, 1 + 3);  // the sky, then a draw per kind
    // Each prop keeps its own colour.
    Vec3 first = Camera::main()->WorldToScreenPoint({-5, -5, 0});
    Vec3 last = Camera::main()->WorldToScreenPoint({4, 3, 0});
    EXPECT_LT(At(int(first.x), int(first.y)).r, At(int(last.x), int(last.y)).r);
}

// Bullets of one kind (a small unlit ball with a capsule tracer behind it,
// as the gun's bullet is built) go in one instanced draw per mesh, shadow
// map included: the draw count of a lit yard is the same with one bullet in
// the air as with a thousand.
TEST_F(LooksTest, BulletsOfOneKindShareOneDrawPerMesh) {
    LoadYard();
    auto fire = [&](int count, int first) {
        for (int i = first; i < first + count; ++i) {
            GameObject& bullet = harness_->Create("Bullet");
            bullet.transform().SetPosition({float(i % 40) * 0.1f - 2, 0.5f + float(i / 40) * 0.1f, 3});
            bullet.transform().SetRotation(Euler(0, float(i % 7) * 20 - 60, 0));
            bullet.transform().SetLocalScale(Vec3(0.08f));
            auto& ball = bullet.AddComponent<MeshRenderer>();
            ball.mesh = MeshKind::Sphere;
            ball.color = {1, 0.9f, 0.4f, 1};
            ball.unlit = true;
            GameObject& tracer = harness_->Create("Tracer", &bullet.transform());
            tracer.transform().SetLocalPosition({0, 0, -2.5f});
            tracer.transform().SetLocalRotation(Euler(90, 0, 0));
            tracer.transform().SetLocalScale({0.5f, 2.5f, 0.5f});
            auto& streak = tracer.AddComponent<MeshRenderer>();
            streak.mesh = MeshKind::Capsule;
            streak.color = {1, 0.88f, 0.5f, 1};
            streak.unlit = true;
        }
    };
    Frame();
    const RenderStats none = renderer_->stats();
    fire(1, 0);
    Frame();
    const RenderStats one = renderer_->stats();
    fire(999, 1);
    Frame();
    const RenderStats many = renderer_->stats();
    EXPECT_EQ(one.meshes, none.meshes + 2);
    EXPECT_EQ(many.meshes, none.meshes + 2000);
    EXPECT_LE(one.drawCalls, none.drawCalls + 4);  // at most a ball and a tracer draw, in view and in the shadow map
    EXPECT_EQ(many.drawCalls, one.drawCalls);
}

// Renderer-level checks that need no scene: blended order, streaks,
// multisampled edges.
class LooksFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::GlContext* c = &test::SharedGlContext(true);
        if (!c->renderer) c = &test::SharedGlContext(false);
        if (!c->renderer) GTEST_SKIP() << c->skipReason;
        c->window->MakeCurrent();
        r_ = c->renderer.get();
    }
    void Begin() {
        r_->BeginFrame(kW, kH, Sky::Flat(Color::Black()));
        r_->SetCamera(ViewMatrix({0, 0, -5}, QuatIdentity()), PerspectiveMatrix(60, float(kW) / kH, 0.1f, 100));
        r_->SetLight({});
    }
    void End() {
        r_->EndFrame();
        int w = 0, h = 0;
        ASSERT_TRUE(r_->ReadPixels(pixels_, w, h));
    }
    Rgb At(int x, int y) const { return test::PixelAt(pixels_, x, y); }
    Renderer* r_ = nullptr;
    std::vector<uint8_t> pixels_;
};

TEST_F(LooksFrameTest, BlendedMeshesKeepCallOrderAndOpaqueOnesSortFreely) {
    MeshStyle unlit;
    unlit.unlit = true;
    Begin();
    // Far to near: a red then a green half-transparent quad over one spot.
    r_->DrawMesh(MeshKind::Quad, TRS({0, 0, 1}, QuatIdentity(), Vec3(2)), {1, 0, 0, 0.5f}, unlit);
    r_->DrawMesh(MeshKind::Quad, TRS({0, 0, 0}, QuatIdentity(), Vec3(2)), {0, 1, 0, 0.5f}, unlit);
    // An opaque cube drawn last still hides what lies behind it.
    r_->DrawMesh(MeshKind::Cube, TRS({0, 0, -1}, QuatIdentity(), Vec3(0.5f)), Color::White(), unlit);
    End();
    EXPECT_TRUE(Near(At(kW / 2 + test::Px(0.8f), kH / 2), {64, 128, 0}, 3));  // green over red over black
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 255, 255}, 3));
}

TEST_F(LooksFrameTest, StretchedBillboardsAreStreaks) {
    Begin();
    Billboard b;
    b.position = {0, 0, 0};
    b.size = 0.1f;
    b.color = {1, 1, 0, 1};
    b.stretch = {1, 0, 0};  // 2 m long along X
    r_->DrawBillboards(std::span(&b, 1), BillboardShape::Square);
    End();
    auto lit = [&](int x, int y) { return At(x, y).r > 200; };
    EXPECT_TRUE(lit(kW / 2 - test::Px(0.9f), kH / 2));
    EXPECT_TRUE(lit(kW / 2 + test::Px(0.9f), kH / 2));
    EXPECT_FALSE(lit(kW / 2 + test::Px(1.1f), kH / 2));
    EXPECT_FALSE(lit(kW / 2, kH / 2 + test::Px(0.1f)));
    EXPECT_TRUE(lit(kW / 2, kH / 2 + test::Px(0.03f)));
}

TEST_F(LooksFrameTest, MultisampledEdgesHavePartialCoverage) {
    if (r_->multisample() <= 1) GTEST_SKIP() << "the device offers no multisampling";
    MeshStyle unlit;
    unlit.unlit = true;
    Begin();
    r_->DrawMesh(MeshKind::Quad, TRS({0, 0, 0}, Euler(0, 0, 20), Vec3(3)), Color::White(), unlit);
    End();
    int partial = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int v = At(x, y).r;
            partial += (v > 20 && v < 235) ? 1 : 0;
        }
    EXPECT_GT(partial, 200);  // along the tilted edges
}

// A renderer made while a window's offscreen framebuffer is bound leaves it
// bound (its own buffers are made and let go): the frame drawn straight
// after lands in the window's pixels.
TEST_F(LooksFrameTest, ANewRendererLeavesTheBoundFramebufferBound) {
    std::string error;
    std::unique_ptr<Renderer> second = Renderer::Create({}, error);
    ASSERT_NE(second, nullptr) << error;
    second->BeginFrame(kW, kH, Sky::Flat(Color{0, 1, 0, 1}));
    second->EndFrame();
    int w = 0, h = 0;
    ASSERT_TRUE(second->ReadPixels(pixels_, w, h));
    EXPECT_TRUE(Near(At(10, 10), {0, 255, 0}, 2));
}

}  // namespace
}  // namespace rs
