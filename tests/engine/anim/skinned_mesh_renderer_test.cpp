// tests/engine/anim/skinned_mesh_renderer_test.cpp
// Blend-shape weights: count, names, weights kept in 0..100, a bad index
// failing the call, the squash drawing reads, and the enabled list.
#include "engine/anim/skinned_mesh_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"

using namespace rs;

namespace {
// Compares addresses only and never reads through the pointer, so it can also be asked about a
// renderer that has been destroyed.
bool Listed(const SkinnedMeshRenderer* r) {
    const auto& l = SkinnedMeshRenderer::enabled();
    return std::find(l.begin(), l.end(), r) != l.end();
}
}  // namespace

TEST(SkinnedMeshRenderer, WeightsNamesAndSquash) {
    Harness h;
    GameObject& face = h.Create("Face");
    GameObject& eyeL = h.Create("EyeL", &face.transform());
    GameObject& eyeR = h.Create("EyeR", &face.transform());
    GameObject& mouth = h.Create("Mouth", &face.transform());
    auto& skin = face.AddComponent<SkinnedMeshRenderer>();
    // Blink is index 0 with two targets; Puff is index 1 with none, which makes it act on the
    // renderer's own object.
    skin.blendShapes = {{"Blink", 0, {&eyeL.transform(), &eyeR.transform()}}, {"Puff", 0, {}}};

    EXPECT_EQ(skin.blendShapeCount(), 2);
    EXPECT_EQ(skin.GetBlendShapeName(0), "Blink");
    EXPECT_EQ(skin.GetBlendShapeIndex("Puff"), 1);
    EXPECT_EQ(skin.GetBlendShapeIndex("Smile"), -1);

    // Pairs of the weight given and the weight kept: values inside the range pass unchanged, -1
    // becomes 0 and 250 becomes 100.
    const std::pair<float, float> weights[] = {{50, 50}, {100, 100}, {-1, 0}, {250, 100}};
    for (auto [given, kept] : weights) {
        skin.SetBlendShapeWeight(0, given);
        EXPECT_FLOAT_EQ(skin.GetBlendShapeWeight(0), kept);
    }
    // Different weights show which shape a squash came from: 80 / 100 = 0.8 is Blink and 30 / 100
    // = 0.3 is Puff.
    skin.SetBlendShapeWeight(0, 80);
    skin.SetBlendShapeWeight(1, 30);
    EXPECT_FLOAT_EQ(skin.squash(0), 0.8f);
    EXPECT_FLOAT_EQ(skin.SquashOf(eyeL.transform()), 0.8f);
    EXPECT_FLOAT_EQ(skin.SquashOf(eyeR.transform()), 0.8f);
    // Mouth is a child of the face but no shape's target, so Puff's squash of the face is not
    // reported for it.
    EXPECT_FLOAT_EQ(skin.SquashOf(mouth.transform()), 0);
    EXPECT_FLOAT_EQ(skin.SquashOf(face.transform()), 0.3f);  // no targets: the own object

    // With two shapes, 2 is the first index past the end. Indices are refused with an exception,
    // whereas weights are clamped.
    EXPECT_THROW(skin.SetBlendShapeWeight(2, 10), std::out_of_range);
    EXPECT_THROW(skin.GetBlendShapeWeight(-1), std::out_of_range);
}

TEST(SkinnedMeshRenderer, EnabledListFollowsTheObject) {
    Harness h;
    GameObject& face = h.Create("Face");
    auto& skin = face.AddComponent<SkinnedMeshRenderer>();
    // The renderer is listed as soon as it is added, with no frame step in between.
    EXPECT_TRUE(Listed(&skin));
    face.SetActive(false);
    EXPECT_FALSE(Listed(&skin));
    face.SetActive(true);
    EXPECT_TRUE(Listed(&skin));
    h.scene().DestroyImmediate(face);
    EXPECT_FALSE(Listed(&skin));
}
