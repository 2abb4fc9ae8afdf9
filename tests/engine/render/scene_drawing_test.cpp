// tests/engine/render/scene_drawing_test.cpp
// A small scene drawn through InstallSceneDrawing: the main camera, a mesh,
// screen controls (a filled image, a rotated image, a sprite from a file, a
// label) over it, a world-space canvas image among the meshes and a
// particle burst, and labels of world-space canvases facing the camera and
// sized by distance. Runs in an offscreen context (or a window under Xvfb).
#include "engine/render/scene_drawing.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/camera/camera.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/fx/particle_system.h"
#include "engine/io/content.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/render/gl_context.h"

namespace rs {
namespace {

using test::kH;
using test::kW;
using test::Near;
using test::Rgb;

using test::Px;  // the main camera below sits where the tests' camera does

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

class SceneDrawingTest : public test::SceneFrameTest {
protected:
    void SetUp() override {
        SceneFrameTest::SetUp();
        if (IsSkipped()) return;
        harness_->engine().System<UISystem>();
        harness_->engine().System<FxSystem>();
        RenderSystem& rs = harness_->engine().AddSystem(std::make_unique<RenderSystem>(*renderer_));
        rs.SetDefaultSky(Sky::Flat(Color::Black()));
        InstallSceneDrawing(rs);

        GameObject& cam = harness_->Create("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetPosition({0, 0, -5});
        cam.AddComponent<Camera>().nearClipPlane = 0.1f;
    }

    MeshRenderer& Mesh(const char* name, Vec3 position, Color color) {
        GameObject& go = harness_->Create(name);
        go.transform().SetPosition(position);
        auto& r = go.AddComponent<MeshRenderer>();
        r.color = color;
        r.unlit = true;
        return r;
    }

    // A control tied to the screen's (or the parent's) bottom-left corner,
    // pivot at its centre, so `centre` is where its middle is.
    RectTransform& Control(const char* name, Transform* parent, Vec2 centre, Vec2 size) {
        GameObject& go = harness_->Create(name, parent);
        auto& r = go.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {0, 0});
        r.SetPivot({0.5f, 0.5f});
        r.SetSizeDelta(size);
        r.SetAnchoredPosition(centre);
        return r;
    }

};

TEST_F(SceneDrawingTest, ScreenControlsOverTheMainCamerasView) {
    Mesh("Cube", {0, 0, 0}, Color::Red());

    // Over the cube's middle: a white bar half filled from the right.
    Image& bar =
        Control("Bar", nullptr, {kW / 2.0f, kH / 2.0f}, {100, 20}).gameObject().AddComponent<Image>();
    bar.type = Image::Type::Filled;
    bar.fillOrigin = Image::FillOrigin::Right;
    bar.SetFillAmount(0.5f);
    // A green square turned 45 degrees, as a diamond.
    RectTransform& turned = Control("Diamond", nullptr, {100, 100}, {100, 100});
    turned.transform().SetLocalRotation(Euler(0, 0, 45));
    turned.gameObject().AddComponent<Image>().color = {0, 1, 0, 1};
    // A label whose colour tag makes it blue.
    Text& label = Control("Label", nullptr, {kW / 2.0f, 850}, {500, 100}).gameObject().AddComponent<Text>();
    label.text = "<color=blue>LEVEL</color>";
    label.fontSize = 72;

    Frame();
    EXPECT_TRUE(Near(At(kW / 2 - 30, kH / 2), kRed));    // the empty left half of the bar
    EXPECT_TRUE(Near(At(kW / 2 + 30, kH / 2), kWhite));  // the filled right half
    EXPECT_TRUE(Near(At(kW / 2, kH / 2 + 30), kRed));
    // The diamond: its centre and tips, not the square's corners.
    EXPECT_TRUE(Near(At(100, 100), kGreen));
    EXPECT_TRUE(Near(At(100, 165), kGreen));
    EXPECT_TRUE(Near(At(70, 100), kGreen));
    EXPECT_TRUE(Near(At(55, 145), kBlack));
    int blue = 0;
    for (int y = 800; y < 900; ++y)
        for (int x = 20; x < kW - 20; ++x) blue += Near(At(x, y), kBlue, 30) ? 1 : 0;
    EXPECT_GT(blue, 1000);

    // A disabled control is not drawn; the camera moved left sees the cube
    // to the right.
    bar.SetEnabled(false);
    Camera::main()->transform().SetPosition({-1, 0, -5});
    Frame();
    EXPECT_TRUE(Near(At(kW / 2 + Px(1), kH / 2), kRed));
    EXPECT_TRUE(Near(At(kW / 2 - Px(1), kH / 2), kBlack));
}

TEST_F(SceneDrawingTest, SpriteFromTheContentFolder) {
    // A 2x1 image, red then blue, as a sprite's file.
    auto dir = std::filesystem::temp_directory_path() / ("railshot_sprite_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sprites");
    const uint8_t texels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "sprites/two.png").c_str(), 2, 1, 4, texels, 8));
    std::string oldRoot = Content::Root();
    Content::SetRoot(dir.string());

    auto sprite = std::make_shared<Sprite>();
    sprite->file = "sprites/two.png";
    Image& img = Control("Icon", nullptr, {270, 480}, {200, 100}).gameObject().AddComponent<Image>();
    img.sprite = sprite;
    auto missing = std::make_shared<Sprite>();
    missing->file = "sprites/none.png";
    missing->color = {0, 1, 0, 1};
    Image& fallback = Control("Missing", nullptr, {270, 200}, {50, 50}).gameObject().AddComponent<Image>();
    fallback.sprite = missing;

    Frame();
    Content::SetRoot(oldRoot);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(Near(At(200, 480), kRed, 40));
    EXPECT_TRUE(Near(At(340, 480), kBlue, 40));
    EXPECT_TRUE(Near(At(270, 200), kGreen));  // an unreadable file draws the sprite's colour
    EXPECT_TRUE(harness_->log().ContainsSubstring("sprites/none.png"));
}

TEST_F(SceneDrawingTest, WorldCanvasAndParticlesAmongTheMeshes) {
    // A world-space canvas 2 m wide at z = -1, in front of a red box at
    // z = 1: its left half green (filled half from the left), the right half
    // showing the box behind.
    GameObject& canvas = harness_->Create("HealthBar");
    canvas.AddComponent<UICanvas>().renderMode = UICanvas::RenderMode::WorldSpace;
    RectTransform& cr = canvas.AddComponent<RectTransform>();
    cr.SetSizeDelta({2, 0.5f});
    canvas.transform().SetPosition({0, 1.5f, -1});
    GameObject& fill = harness_->Create("Fill", &canvas.transform());
    RectTransform& fr = fill.AddComponent<RectTransform>();
    fr.SetAnchors({0, 0}, {1, 1});
    fr.SetSizeDelta({0, 0});
    Image& img = fill.AddComponent<Image>();
    img.color = {0, 1, 0, 1};
    img.type = Image::Type::Filled;
    img.SetFillAmount(0.5f);
    Mesh("Cube", {0, 1.5f, 1}, Color::Red()).transform().SetLocalScale({3, 2, 1});

    // A burst of still yellow particles 1 m across, 1.5 m below the origin.
    GameObject& fx = harness_->Create("Puff");
    fx.transform().SetPosition({0, -1.5f, 0});
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.startSpeed = 0;
    ps.startSize = 1;
    ps.startColor = {1, 1, 0, 1};
    ps.startLifetime = 10;
    ps.fadeOut = false;
    ps.burstCount = 3;

    Frame();
    const int barY = kH / 2 + Px(1.5f * 5 / 4);  // the canvas is 4 m from the camera
    const int barHalf = Px(1.0f * 5 / 4);
    EXPECT_TRUE(Near(At(kW / 2 - barHalf / 2, barY), kGreen));
    EXPECT_TRUE(Near(At(kW / 2 + barHalf / 2, barY), kRed));
    EXPECT_TRUE(Near(At(kW / 2, kH / 2 - Px(1.5f)), {255, 255, 0}));
    EXPECT_TRUE(Near(At(kW / 2 + Px(0.8f), kH / 2 - Px(1.5f)), kBlack));
}

// Bounds of the bright pixels in columns x0..x1 (rows over the whole height).
struct Bright {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    int height() const { return maxY < 0 ? 0 : maxY - minY + 1; }
    float centreX() const { return (minX + maxX) * 0.5f; }
    float centreY() const { return (minY + maxY) * 0.5f; }
};

TEST_F(SceneDrawingTest, WorldCanvasLabelsFaceTheCameraAndShrinkWithDistance) {
    // Two canvases of 100 x 40 units at 0.01 m a unit (1 m x 0.4 m), with one
    // white label each: the near one 5 m from the camera, the far one 10 m
    // and turned 60 degrees away, both 1.2 m (at 5 m) left and right of the
    // centre on screen.
    auto label = [&](const char* name, Vec3 position, float turn) {
        GameObject& canvas = harness_->Create(name);
        canvas.AddComponent<UICanvas>().renderMode = UICanvas::RenderMode::WorldSpace;
        canvas.AddComponent<RectTransform>().SetSizeDelta({100, 40});
        canvas.transform().SetPosition(position);
        canvas.transform().SetRotation(Euler(0, turn, 0));
        canvas.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
        GameObject& go = harness_->Create("Label", &canvas.transform());
        RectTransform& r = go.AddComponent<RectTransform>();
        r.SetAnchors({0, 0}, {1, 1});
        r.SetSizeDelta({0, 0});
        Text& t = go.AddComponent<Text>();
        t.text = "HHH";
        t.fontSize = 30;
        t.color = {1, 1, 1, 1};
        return &t;
    };
    label("Near", {-1.2f, 0, 0}, 0);
    label("Far", {2.4f, 0, 5}, 60);
    // Behind the camera: not drawn, and nothing fails.
    label("Behind", {0, 0, -8}, 0);
    Frame();
    auto bright = [&](int x0, int x1) {
        Bright b;
        for (int y = 0; y < kH; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = At(x, y);
                if (p.r > 128 && p.g > 128 && p.b > 128) {
                    b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
                }
            }
        return b;
    };
    const Bright near = bright(0, kW / 2), far = bright(kW / 2, kW);
    ASSERT_GT(near.height(), 0) << "the near label is drawn";
    ASSERT_GT(far.height(), 0) << "the far label is drawn";
    // Centred where the canvases' centres project.
    EXPECT_NEAR(near.centreX(), kW / 2 - Px(1.2f), 4);
    EXPECT_NEAR(far.centreX(), kW / 2 + Px(1.2f), 4);
    EXPECT_NEAR(near.centreY(), kH / 2, 4);
    EXPECT_NEAR(far.centreY(), kH / 2, 4);
    // Twice the distance, half the size (the far one upright although its
    // canvas is turned away).
    EXPECT_NEAR(double(far.height()) / near.height(), 0.5, 0.12);
    EXPECT_LT(near.height(), Px(0.4f) + 2);  // inside its 0.4 m rectangle
}

}  // namespace
}  // namespace rs
