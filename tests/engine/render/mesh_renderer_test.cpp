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
