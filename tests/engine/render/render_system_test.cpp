// tests/engine/render/render_system_test.cpp
// The drawing phase of the engine: mesh renderers of a scene drawn at their
// objects' placement, only while enabled and active, blended ones over the
// opaque ones, the scene's sky material, the camera source and the passes
// on top. Runs in an offscreen context (or a window under Xvfb).
#include "engine/render/render_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/skinned_mesh_renderer.h"
#include "engine/core/material.h"
#include "engine/core/screen.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "tests/engine/render/gl_context.h"

namespace rs {
namespace {

using test::kH;
using test::kW;
using test::Near;
using test::Rgb;

using test::Px;

class RenderSystemTest : public test::SceneFrameTest {
protected:
    void SetUp() override {
        SceneFrameTest::SetUp();
        if (IsSkipped()) return;
        RenderSettings::SetSkybox(nullptr);
        system_ = &harness_->engine().AddSystem(std::make_unique<RenderSystem>(*renderer_));
        system_->SetDefaultSky(Sky::Flat(Color::Black()));
        system_->SetCameraSource([](int w, int h, CameraMatrices& out) {
            out.position = {0, 0, -5};
            out.view = ViewMatrix(out.position, QuatIdentity());
            out.projection = PerspectiveMatrix(60, float(w) / float(h), 0.1f, 100);
            return true;
        });
    }

    void TearDown() override {
        harness_.reset();
        RenderSettings::SetSkybox(nullptr);
    }

    MeshRenderer& AddMesh(const char* name, MeshKind kind, Vec3 position, Color color,
                          Transform* parent = nullptr) {
        GameObject& go = harness_->Create(name, parent);
        go.transform().SetLocalPosition(position);
        auto& r = go.AddComponent<MeshRenderer>();
        r.mesh = kind;
        r.color = color;
        r.unlit = true;  // exact colours in the pixels
        return r;
    }

    RenderSystem* system_ = nullptr;
};

const Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST_F(RenderSystemTest, CompositeFollowsItsParentAndScale) {
    GameObject& body = harness_->Create("Body");
    body.transform().SetPosition({0, 1, 0});
    AddMesh("Left", MeshKind::Cube, {-0.6f, 0, 0}, Color::Red(), &body.transform());
    AddMesh("Right", MeshKind::Sphere, {0.6f, 0, 0}, Color{0, 0, 1, 1}, &body.transform());
    Frame();
    EXPECT_TRUE(Near(At(kW / 2 - Px(0.6f), kH / 2 + Px(1)), kRed));
    EXPECT_TRUE(Near(At(kW / 2 + Px(0.6f), kH / 2 + Px(1)), kBlue));
    EXPECT_TRUE(Near(At(kW / 2, kH / 2 + Px(1)), kBlack));
    EXPECT_TRUE(Near(At(kW / 2 - Px(0.6f), kH / 2), kBlack));

    // Moving and scaling the parent moves and scales the parts: the cube is
    // now 2 m wide, centred 1.2 m left and 1 m down.
    body.transform().SetPosition({0, -1, 0});
    body.transform().SetLocalScale({2, 2, 2});
    Frame();
    EXPECT_TRUE(Near(At(kW / 2 - Px(1.2f), kH / 2 - Px(1)), kRed));
    EXPECT_TRUE(Near(At(kW / 2 - Px(0.3f), kH / 2 - Px(1)), kRed));
    EXPECT_TRUE(Near(At(kW / 2 + Px(1.2f), kH / 2 - Px(1)), kBlue));
    EXPECT_TRUE(Near(At(kW / 2, kH / 2 - Px(1)), kBlack));
}

TEST_F(RenderSystemTest, OnlyEnabledAndActiveRenderersDraw) {
    MeshRenderer& r = AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, Color::Red());
    const int x = kW / 2, y = kH / 2;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool drawn;
    };
    const Step steps[] = {
        {"added", [] {}, true},
        {"component disabled", [&] { r.SetEnabled(false); }, false},
        {"component enabled", [&] { r.SetEnabled(true); }, true},
        {"object inactive", [&] { r.gameObject().SetActive(false); }, false},
        {"object active", [&] { r.gameObject().SetActive(true); }, true},
        // Destruction comes after drawing in a frame: drawn once more.
        {"object destroyed", [&] { harness_->scene().Destroy(r.gameObject()); }, true},
        {"after its destruction", [] {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        Frame();
        EXPECT_TRUE(Near(At(x, y), s.drawn ? kRed : kBlack));
    }
    EXPECT_TRUE(MeshRenderer::drawn().empty());
}

TEST_F(RenderSystemTest, BlendedRenderersGoOverOpaqueOnes) {
    // Added first and nearer: a half-transparent white plate over a red cube.
    MeshRenderer& plate = AddMesh("Plate", MeshKind::Quad, {0, 0, -1}, Color{1, 1, 1, 0.5f});
    plate.transform().SetLocalScale({2, 2, 1});
    AddMesh("Cube", MeshKind::Cube, {0, 0, 1}, Color::Red());
    Frame();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 128, 128}, 3));
    EXPECT_TRUE(Near(At(kW / 2 + Px(0.7f), kH / 2), {128, 128, 128}, 3));  // over the sky, past the cube

    // A material's colour multiplies the renderer's colour.
    auto mat = std::make_shared<Material>();
    mat->color = {0, 1, 1, 1};
    plate.material = mat;
    plate.color = Color::White();
    Frame();
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {0, 255, 255}, 3));
}

TEST_F(RenderSystemTest, BlendShapeWeightSquashesItsTargets) {
    GameObject& face = harness_->Create("Face");
    MeshRenderer& eye = AddMesh("Eye", MeshKind::Sphere, {0, 0, 0}, Color::Red(), &face.transform());
    eye.transform().SetLocalScale({2, 2, 2});
    auto& skinned = face.AddComponent<SkinnedMeshRenderer>();
    skinned.blendShapes.push_back({"Blink", 0, {Ref<Transform>(&eye.transform())}});
    auto rowsOfEye = [&] {
        Frame();
        int rows = 0;
        for (int y = 0; y < kH; ++y) rows += Near(At(kW / 2, y), kRed) ? 1 : 0;
        return rows;
    };
    const int open = rowsOfEye();
    EXPECT_NEAR(open, Px(2), 10);  // a sphere's outline is a little wider than its diameter
    struct Case {
        float weight;
        float height;  // fraction of the open eye
    };
    for (Case c : {Case{50, 0.5f}, Case{100, 0.0f}, Case{0, 1.0f}}) {
        SCOPED_TRACE(c.weight);
        skinned.SetBlendShapeWeight(0, c.weight);
        EXPECT_NEAR(rowsOfEye(), open * c.height, 3);
    }
    // A disabled skinned renderer deforms nothing.
    skinned.SetBlendShapeWeight(0, 100);
    skinned.SetEnabled(false);
    EXPECT_EQ(rowsOfEye(), open);
}

TEST_F(RenderSystemTest, SkyCameraAndPasses) {
    auto sky = std::make_shared<Material>();
    sky->skyTop = {0, 0, 1, 1};
    sky->skyHorizon = {0, 1, 0, 1};
    RenderSettings::SetSkybox(sky);
    AddMesh("Cube", MeshKind::Cube, {0, 0, 0}, Color::Red());
    int screenPasses = 0;
    int id = system_->AddPass(RenderSystem::Pass::Screen, [&](Renderer& r, const CameraMatrices& cam) {
        ++screenPasses;
        EXPECT_EQ(cam.position, Vec3(0, 0, -5));
        r.DrawRect(Rect{0, 0, 40, 40}, Color::White());
        r.DrawRect(Rect{float(kW) / 2 - 5, float(kH) / 2 - 5, 10, 10}, Color::White());  // over the cube
    });
    Frame();
    EXPECT_EQ(screenPasses, 1);
    EXPECT_TRUE(Near(At(100, 2), {0, 255, 0}, 4));
    EXPECT_TRUE(Near(At(100, kH - 2), {0, 0, 255}, 4));
    EXPECT_TRUE(Near(At(20, 20), {255, 255, 255}));
    EXPECT_TRUE(Near(At(kW / 2, kH / 2), {255, 255, 255}));
    EXPECT_TRUE(Near(At(kW / 2 + 20, kH / 2), kRed));

    // A camera source that has no camera this frame: the default camera
    // (10 m back, 1 m up) sees the cube smaller and lower.
    system_->RemovePass(id);
    system_->SetCameraSource([](int, int, CameraMatrices&) { return false; });
    Frame();
    EXPECT_EQ(screenPasses, 1);
    EXPECT_EQ(system_->camera().position, Vec3(0, 1, -10));
    EXPECT_TRUE(Near(At(kW / 2, kH / 2 - Px(0.5f)), kRed));
    EXPECT_FALSE(Near(At(kW / 2 + Px(0.8f), kH / 2), kRed));
}

}  // namespace
}  // namespace rs
