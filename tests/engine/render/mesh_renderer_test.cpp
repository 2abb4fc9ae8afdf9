// tests/engine/render/mesh_renderer_test.cpp
// Which mesh renderers are on the drawn list (enabled and active in the
// hierarchy, until destroyed) and the renderer's field table. No GL needed.
#include "engine/render/mesh_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/reflect_json.h"
#include "engine/core/testing/harness.h"

namespace rs {
namespace {

bool Drawn(const MeshRenderer* r) {
    const auto& list = MeshRenderer::drawn();
    return std::find(list.begin(), list.end(), r) != list.end();
}

TEST(MeshRenderer, DrawnWhileEnabledAndActive) {
    Harness h;
    GameObject& parent = h.Create("Parent");
    GameObject& a = h.Create("A", &parent.transform());
    GameObject& b = h.Create("B", &parent.transform());
    MeshRenderer& ra = a.AddComponent<MeshRenderer>();
    MeshRenderer& rb = b.AddComponent<MeshRenderer>();
    EXPECT_TRUE(Drawn(&ra));
    EXPECT_TRUE(Drawn(&rb));

    parent.SetActive(false);
    EXPECT_FALSE(Drawn(&ra));
    EXPECT_FALSE(Drawn(&rb));
    parent.SetActive(true);
    rb.SetEnabled(false);
    EXPECT_TRUE(Drawn(&ra));
    EXPECT_FALSE(Drawn(&rb));

    // Leaving from the front of the list keeps the others on it.
    h.scene().DestroyImmediate(a);
    EXPECT_EQ(MeshRenderer::drawn().size(), 0u);
    rb.SetEnabled(true);
    EXPECT_EQ(MeshRenderer::drawn().size(), 1u);
    h.scene().Destroy(parent);
    h.Step();
    EXPECT_TRUE(MeshRenderer::drawn().empty());
}

// A hit's flash: every renderer of a figure jumps to the flash colour and
// eases back to its own over the flash's game seconds, to the frame (60
// frames a second, a flash of 0.1 s).
TEST(MeshRenderer, FlashJumpsToItsColourAndFadesBackInGameTime) {
    Harness h;
    GameObject& figure = h.Create("Figure");
    GameObject& arm = h.Create("Arm", &figure.transform());
    GameObject& hand = h.Create("Hand", &arm.transform());
    MeshRenderer& body = figure.AddComponent<MeshRenderer>();
    MeshRenderer& fist = hand.AddComponent<MeshRenderer>();
    body.color = {0.8f, 0.2f, 0.1f, 1};
    fist.color = {0.9f, 0.7f, 0.6f, 1};
    h.Step();

    MeshRenderer::FlashAll(figure.transform(), {1, 1, 1, 1}, 0.1f);
    for (MeshRenderer* r : {&body, &fist}) {
        EXPECT_FLOAT_EQ(r->drawColor().g, 1.0f);
        EXPECT_FLOAT_EQ(r->drawColor().a, 1.0f);
    }
    h.Step(3);  // half way: a quarter of the way to the flash colour (eased)
    EXPECT_NEAR(body.drawColor().g, 0.2f + 0.8f * 0.25f, 1e-3f);
    h.Step(2);  // one frame before the end: nearly its own colour
    EXPECT_GT(body.drawColor().g, 0.2f);
    EXPECT_LT(body.drawColor().g, 0.25f);
    h.Step();
    EXPECT_EQ(body.drawColor(), body.color);
    EXPECT_EQ(fist.drawColor(), fist.color);

    // A flash keeps the renderer's alpha, so a see-through part stays blended.
    body.color.a = 0.5f;
    body.Flash({1, 1, 1, 1}, 0.2f);
    EXPECT_FLOAT_EQ(body.drawColor().a, 0.5f);
}

TEST(MeshRenderer, FieldTableAndMaterialColour) {
    TypeRegistry::Get().BuildAll();
    const TypeInfo* info = TypeRegistry::Get().FindComponent("MeshRenderer");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldDesc& f : info->fields()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mesh", "color", "material", "squash", "unlit"}));
    Json mesh = info->FindField("mesh")->describe();
    EXPECT_EQ(mesh["enum"], "MeshKind");
    EXPECT_EQ(mesh["values"].size(), size_t(kMeshKindCount));
    EXPECT_EQ(mesh["values"][7]["name"], "RoundedBox");
    EXPECT_EQ(mesh["values"][2]["name"], "Capsule");

    MeshRenderer r;
    r.color = {0.5f, 1, 1, 0.5f};
    EXPECT_EQ(r.drawColor(), r.color);
    auto m = std::make_shared<Material>();
    m->color = {1, 0.5f, 0, 1};
    r.material = m;
    EXPECT_EQ(r.drawColor(), Color(0.5f, 0.5f, 0, 0.5f));
}

}  // namespace
}  // namespace rs
