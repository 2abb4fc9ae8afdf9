// tests/engine/render/render_frame_test.cpp
// Frames drawn for real and read back: the sky, lit meshes placed by the
// left-handed camera, billboards, 2D rects and images with fills, text
// labels with colour tags, and the PNG screenshot. Every test runs once in
// an offscreen context and once in a window (under Xvfb); a variant whose
// context cannot be made here is skipped with the reason.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/gl_context.h"

namespace rs {
namespace {

using test::kH;
using test::kW;
using test::Near;
using test::Rgb;
using test::ToRgb;

using test::kPxPerMetre;
using test::Px;

class RenderFrameTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test::GlContext& c = test::SharedGlContext(GetParam());
        if (!c.renderer) GTEST_SKIP() << c.skipReason;
        window_ = c.window.get();
        r_ = c.renderer.get();
        window_->MakeCurrent();
        ASSERT_EQ(window_->width(), kW);
        ASSERT_EQ(window_->height(), kH);
    }

    // A camera 5 m behind the origin looking along +Z, 60 degree field of view.
    void Begin(const Sky& sky) {
        r_->BeginFrame(kW, kH, sky);
        r_->SetCamera(ViewMatrix({0, 0, -5}, QuatIdentity()),
                      PerspectiveMatrix(60, float(kW) / kH, 0.1f, 100));
        r_->SetLight({});
    }

    void End() {
        r_->EndFrame();
        int w = 0, h = 0;
        ASSERT_TRUE(r_->ReadPixels(pixels_, w, h));
        ASSERT_EQ(w, kW);
        ASSERT_EQ(h, kH);
        window_->Present();
    }

    // (x, y) from the bottom-left corner, as the screen's pixels are counted.
    Rgb At(int x, int y) const { return test::PixelAt(pixels_, x, y); }

    int CountIn(const Rect& rect, bool (*pred)(Rgb)) const {
        int n = 0;
        for (int y = int(rect.y); y < int(rect.y + rect.height); ++y)
            for (int x = int(rect.x); x < int(rect.x + rect.width); ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

    Window* window_ = nullptr;
    Renderer* r_ = nullptr;
    std::vector<uint8_t> pixels_;
};

const Color kTop{0.1f, 0.2f, 0.8f, 1};
const Color kBottom{0.9f, 0.6f, 0.2f, 1};

bool IsRed(Rgb p) { return p.r > 100 && p.g < 40 && p.b < 40; }
bool IsWhite(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// The end-to-end frame: a gradient sky, a cube and a label, saved as a PNG
// and checked where each must show.
TEST_P(RenderFrameTest, SkyCubeAndLabelShowInTheScreenshot) {
    Begin(Sky::Gradient(kTop, kBottom));
    r_->DrawMesh(MeshKind::Cube, TRS({0, 0, 0}, Euler(20, 30, 0), {1.5f, 1.5f, 1.5f}),
                 Color{0.9f, 0.1f, 0.1f, 1});
    TextStyle label;
    label.size = 64;
    label.align = TextAlign::Center;
    r_->DrawText("RAILSHOT", Rect{0, 800, kW, 120}, label);
    r_->EndFrame();

    auto dir = std::filesystem::temp_directory_path() / ("railshot_render_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / (GetParam() ? "offscreen.png" : "window.png")).string();
    std::string error;
    ASSERT_TRUE(r_->SaveScreenshot(path, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr);
    pixels_.assign(png, png + size_t(w) * size_t(h) * 4);
    stbi_image_free(png);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);
    window_->Present();

    // Sky: the bottom colour at the bottom of the file, the top colour at its top.
    EXPECT_TRUE(Near(At(5, 2), ToRgb(kBottom)));
    EXPECT_TRUE(Near(At(5, kH - 3), ToRgb(kTop)));
    EXPECT_TRUE(Near(At(5, kH / 2), ToRgb(LerpColor(kBottom, kTop, 0.5f)), 8));
    // The cube covers the centre and not the corners.
    EXPECT_TRUE(IsRed(At(kW / 2, kH / 2)));
    EXPECT_GT(CountIn(Rect{170, 380, 200, 200}, IsRed), 25000);
    EXPECT_EQ(CountIn(Rect{0, 0, 100, 100}, IsRed), 0);
    // The label: white strokes inside its rect, none far below it.
    int white = CountIn(Rect{0, 800, kW, 120}, IsWhite);
    EXPECT_GT(white, 2000);
    EXPECT_EQ(CountIn(Rect{0, 600, kW, 150}, IsWhite), 0);
    // Centred: about as much ink left of the middle as right of it.
    int left = CountIn(Rect{0, 800, kW / 2, 120}, IsWhite);
    EXPECT_NEAR(double(left) / white, 0.5, 0.1);
}

// Engine conventions: +X right, +Y up, +Z forward (away from the camera).
TEST_P(RenderFrameTest, CameraConventions) {
    struct Case {
        Vec3 position;
        int x, y;  // the pixel where the cube must show
    };
    const Case cases[] = {
        {{1, 0, 0}, kW / 2 + Px(1), kH / 2},
        {{-1, 0, 0}, kW / 2 - Px(1), kH / 2},
        {{0, 2, 0}, kW / 2, kH / 2 + Px(2)},
        {{0, -2, 0}, kW / 2, kH / 2 - Px(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position.x << "," << c.position.y);
        Begin(Sky::Flat(Color::Black()));
        r_->DrawMesh(MeshKind::Cube, TRS(c.position, QuatIdentity(), Vec3(0.6f)), Color::Red());
        End();
        EXPECT_TRUE(IsRed(At(c.x, c.y)));
        EXPECT_FALSE(IsRed(At(kW - c.x, kH - c.y)));
    }

    // Nearer along +Z hides what is farther, whatever the drawing order.
    Begin(Sky::Flat(Color::Black()));
    r_->DrawMesh(MeshKind::Sphere, TRS({0, 0, -2}, QuatIdentity(), Vec3(1)), Color{0, 1, 0, 1});
    r_->DrawMesh(MeshKind::Cube, TRS({0, 0, 2}, QuatIdentity(), Vec3(3)), Color::Red());
    End();
    Rgb centre = At(kW / 2, kH / 2);
    EXPECT_GT(centre.g, 100);
    EXPECT_LT(centre.r, 30);

    // The camera turned 90 degrees about Y looks along +X.
    Begin(Sky::Flat(Color::Black()));
    r_->SetCamera(ViewMatrix({0, 0, 0}, Euler(0, 90, 0)), PerspectiveMatrix(60, float(kW) / kH, 0.1f, 100));
    r_->DrawMesh(MeshKind::Cube, TRS({5, 0, 0}, QuatIdentity(), Vec3(1)), Color::Red());
    End();
    EXPECT_TRUE(IsRed(At(kW / 2, kH / 2)));
}

TEST_P(RenderFrameTest, LightingAndSquash) {
    // The lit face of a cube facing the light is brighter than one facing away.
    DirectionalLight light;
    light.direction = {0, 0, 1};  // travelling away from the camera: lights faces seen by it
    light.ambient = {0.2f, 0.2f, 0.2f, 1};
    light.intensity = 0.8f;
    Begin(Sky::Flat(Color::Black()));
    r_->SetLight(light);
    r_->DrawMesh(MeshKind::Cube, TRS({0, 0, 0}, QuatIdentity(), Vec3(1)), Color::White());
    End();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 255, 255}, 3));
    light.direction = {0, 0, -1};
    Begin(Sky::Flat(Color::Black()));
    r_->SetLight(light);
    r_->DrawMesh(MeshKind::Cube, TRS({0, 0, 0}, QuatIdentity(), Vec3(1)), Color::White());
    End();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {51, 51, 51}, 3));  // ambient only

    // Squash: a sphere pressed flat in Y covers about a tenth of its height.
    auto heightOfSphere = [&](float squash) {
        Begin(Sky::Flat(Color::Black()));
        MeshStyle style;
        style.squash = squash;
        style.unlit = true;
        r_->DrawMesh(MeshKind::Sphere, TRS({0, 0, 0}, QuatIdentity(), Vec3(2)), Color::Red(), style);
        End();
        int rows = 0;
        for (int y = 0; y < kH; ++y) rows += IsRed(At(kW / 2, y)) ? 1 : 0;
        return rows;
    };
    int open = heightOfSphere(0);
    int closed = heightOfSphere(0.9f);
    EXPECT_GT(open, 200);
    EXPECT_NEAR(double(closed) / open, 0.1, 0.03);
}

TEST_P(RenderFrameTest, Billboards) {
    Begin(Sky::Flat(Color::Black()));
    Billboard b[2];
    b[0].position = {-1, 0, 0};
    b[0].size = 1.5f;
    b[0].color = {1, 1, 0, 1};
    b[1].position = {1, 0, 0};
    b[1].size = 1.5f;
    b[1].color = {1, 1, 0, 0.5f};
    r_->DrawBillboards(b, BillboardShape::Disc);
    End();
    int leftX = kW / 2 - Px(1), rightX = kW / 2 + Px(1);
    EXPECT_TRUE(Near(At(leftX, kH / 2), {255, 255, 0}, 3));
    EXPECT_TRUE(Near(At(rightX, kH / 2), {128, 128, 0}, 3));  // half alpha over black
    // Round: the square's corner stays dark.
    EXPECT_TRUE(Near(At(leftX - Px(0.6f), kH / 2 + Px(0.6f)), {0, 0, 0}, 3));
    EXPECT_EQ(r_->stats().billboards, 2);

    Begin(Sky::Flat(Color{0.5f, 0, 0, 1}));
    b[0].position = {0, 0, 0};
    b[0].color = {0.5f, 0.5f, 0, 1};
    r_->DrawBillboards(std::span(b, 1), BillboardShape::Square, BlendMode::Additive);
    End();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 128, 0}, 3));
    EXPECT_TRUE(Near(At(kW / 2 - Px(0.6f), kH / 2 + Px(0.6f)), {255, 128, 0}, 3));  // square: corners too
}

TEST_P(RenderFrameTest, RectsImagesAndFills) {
    Begin(Sky::Flat(Color::White()));
    r_->DrawRect(Rect{0, 0, 100, 100}, Color{0, 0, 0, 0.5f});
    // A 200 px bar, a quarter filled, from each edge.
    struct Fill {
        FillMethod method;
        FillOrigin origin;
        Rect rect;
    };
    const Fill fills[] = {
        {FillMethod::Horizontal, FillOrigin::Left, {200, 100, 200, 40}},
        {FillMethod::Horizontal, FillOrigin::Right, {200, 200, 200, 40}},
        {FillMethod::Vertical, FillOrigin::Bottom, {20, 300, 40, 200}},
        {FillMethod::Vertical, FillOrigin::Top, {100, 300, 40, 200}},
    };
    for (const Fill& f : fills) {
        ImageDraw d;
        d.rect = f.rect;
        d.color = {0, 0.5f, 0, 1};
        d.fillAmount = 0.25f;
        d.fillMethod = f.method;
        d.fillOrigin = f.origin;
        r_->DrawImage(d);
    }
    // A 2x2 texture: red, green / blue, white (top row first), sharp sampling.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    TextureId tex = r_->CreateTexture(2, 2, texels, false, true);
    ASSERT_TRUE(tex);
    ImageDraw img;
    img.rect = {300, 600, 100, 100};
    img.texture = tex;
    r_->DrawImage(img);
    img.rect = {420, 600, 100, 100};
    img.color = {1, 1, 1, 0};  // fully transparent draws nothing
    r_->DrawImage(img);
    End();
    r_->DestroyTexture(tex);

    EXPECT_TRUE(Near(At(50, 50), {128, 128, 128}, 2));
    const Rgb green{0, 128, 0}, white{255, 255, 255};
    EXPECT_TRUE(Near(At(210, 120), green, 2));
    EXPECT_TRUE(Near(At(260, 120), white, 2));
    EXPECT_TRUE(Near(At(390, 220), green, 2));
    EXPECT_TRUE(Near(At(340, 220), white, 2));
    EXPECT_TRUE(Near(At(40, 310), green, 2));
    EXPECT_TRUE(Near(At(40, 360), white, 2));
    EXPECT_TRUE(Near(At(120, 490), green, 2));
    EXPECT_TRUE(Near(At(120, 440), white, 2));
    EXPECT_TRUE(Near(At(325, 675), {255, 0, 0}, 2));  // top-left texel
    EXPECT_TRUE(Near(At(375, 675), {0, 255, 0}, 2));  // top-right
    EXPECT_TRUE(Near(At(325, 625), {0, 0, 255}, 2));  // bottom-left
    EXPECT_TRUE(Near(At(470, 650), white, 2));
}

TEST_P(RenderFrameTest, TextColourTagsAndAlignment) {
    if (!r_->fontLoaded()) GTEST_SKIP() << r_->fontError();
    Begin(Sky::Flat(Color::Black()));
    TextStyle style;
    style.size = 80;
    style.align = TextAlign::Right;
    style.valign = TextVAlign::Bottom;
    r_->DrawText("<color=red>WW</color>WW", Rect{0, 100, kW, 200}, style);
    End();
    // Right-aligned: the white pair ends at the right edge, the red pair
    // comes before it.
    const float whole = r_->MeasureText("WWWW", style).x;
    const float pair = r_->MeasureText("WW", style).x;
    const float redStart = kW - whole, whiteStart = kW - whole + pair;
    EXPECT_GT(CountIn(Rect{0, 100, kW, 200}, IsRed), 1500);
    EXPECT_GT(CountIn(Rect{0, 100, kW, 200}, IsWhite), 1500);
    EXPECT_EQ(CountIn(Rect{0, 100, redStart - 3, 200}, IsRed), 0);
    EXPECT_EQ(CountIn(Rect{whiteStart + 3, 100, kW - whiteStart - 3, 200}, IsRed), 0);
    EXPECT_EQ(CountIn(Rect{0, 100, whiteStart - 3, 200}, IsWhite), 0);
    // Bottom-aligned: nothing drawn in the upper half of the rect.
    EXPECT_EQ(CountIn(Rect{0, 220, kW, 80}, IsWhite), 0);

    Vec2 size = r_->MeasureText("<color=red>WW</color>WW", style);
    Vec2 plain = r_->MeasureText("WWWW", style);
    EXPECT_FLOAT_EQ(size.x, plain.x);
    EXPECT_GT(size.y, 70);
}

INSTANTIATE_TEST_SUITE_P(Contexts, RenderFrameTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Offscreen") : std::string("Window");
                         });

}  // namespace
}  // namespace rs
