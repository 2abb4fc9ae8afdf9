// tests/game/enemies/faces_test.cpp
// The characters' faces as the game's templates give them: every enemy's
// eyes close on its blink rhythm (the face's blink shape squashes them),
// its tuft of hair sways, and its head's HairController swaps the hair for
// the windswept copy under the head.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "combat_world.h"
#include "engine/anim/skinned_mesh_renderer.h"
#include "game/player/cosmetics.h"

using nlohmann::json;

namespace {

struct Kind {
    const char* templ;
    float frequency;  // seconds between blink starts, as the template sets it
};
const Kind kKinds[] = {{"enemies/EnemyPistol", 1.8f}, {"enemies/EnemyRifle", 2.1f}, {"enemies/EnemyRPG", 2.4f}};

TEST(FacesTest, EveryEnemyBlinksOnItsRhythmAndItsHairSways) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.templ);
        CombatWorld w(Packs{json::array({Instance(k.templ, "E", {0, 0, 10})})});
        const std::string head = "World/Level/Packs/Pack1/E/Ragdoll/Head";
        BlinkController& blink = w.Get<BlinkController>(head + "/Face");
        rs::SkinnedMeshRenderer& face = w.Get<rs::SkinnedMeshRenderer>(head + "/Face");
        rs::Transform& tuft = w.Find(head + "/Hair").transform();
        EXPECT_EQ(face.GetBlendShapeName(0), "Blink");
        ASSERT_EQ(face.blendShapes[0].targets.size(), 2u);

        // Open for the whole first pause (and swaying hair meanwhile); a
        // few frames after it the eyes are fully closed (full weight while
        // the blink sine is not negative).
        const int pauseFrames = static_cast<int>(std::ceil(k.frequency / CombatWorld::kDt));
        float maxWeight = 0, minAngle = 1e9f, maxAngle = -1e9f;
        for (int f = 0; f < pauseFrames - 2; ++f) {
            w.h.Step();
            maxWeight = std::max(maxWeight, face.GetBlendShapeWeight(0));
            const float roll = tuft.localEulerAngles().z > 180 ? tuft.localEulerAngles().z - 360 : tuft.localEulerAngles().z;
            minAngle = std::min(minAngle, roll);
            maxAngle = std::max(maxAngle, roll);
        }
        EXPECT_EQ(maxWeight, 0);
        EXPECT_GT(maxAngle - minAngle, 5.0f);  // the hair's sway
        bool closed = false;
        for (int f = 0; f < 12 && !closed; ++f) {
            w.h.Step();
            closed = face.GetBlendShapeWeight(0) >= 99.0f;
        }
        EXPECT_TRUE(closed);
        EXPECT_GE(blink.blinkProgress, 99.0f);
    }
}

TEST(FacesTest, TheHeadsHairControllerPutsOnTheWindsweptHair) {
    CombatWorld w(Packs{json::array({Instance("enemies/EnemyRifle", "E", {0, 0, 10})})});
    const std::string head = "World/Level/Packs/Pack1/E/Ragdoll/Head";
    w.h.Step();
    HairController& hair = w.Get<HairController>(head);
    hair.ChangeHair();
    rs::Transform& h = w.Find(head).transform();
    EXPECT_EQ(h.Find("Hair"), nullptr);
    ASSERT_NE(h.Find("HairWind(Clone)"), nullptr);
    hair.ChangeHair();  // again: the copy is replaced, not doubled
    int copies = 0;
    for (rs::Transform* c : h.children())
        if (c->gameObject().name() == "HairWind(Clone)" && !c->gameObject().destroyPending()) ++copies;
    EXPECT_EQ(copies, 1);
}

}  // namespace
