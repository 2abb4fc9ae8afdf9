// tests/engine/render/light_test.cpp
// The Light component as the renderer reads it (sun along the object's
// forward axis, hemisphere ambient and fog colours from the sky, limits),
// the first enabled light being the one used, and the painted HUD sprites.
#include "engine/render/light.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/testing/harness.h"
#include "engine/core/transform.h"
#include "engine/render/sprite_art.h"

namespace rs {
namespace {

void ExpectColor(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
}

TEST(Light, TurnsIntoTheRenderersSunAmbientAndFog) {
    Harness h;
    GameObject& go = h.Create("Sun");
    go.transform().SetRotation(Euler(90, 0, 0));  // straight down
    Light& l = go.AddComponent<Light>();
    l.color = {1, 0.9f, 0.8f, 1};
    l.intensity = 0.9f;
    l.ambientIntensity = 0.5f;
    l.groundColor = {0.5f, 1, 1, 1};
    l.shadowStrength = 0.6f;
    l.shadowDistance = 25;
    l.fogStart = 10;
    l.fogEnd = 90;
    const Sky sky = Sky::Gradient({0.2f, 0.4f, 0.8f, 1}, {0.8f, 0.6f, 0.4f, 1});

    DirectionalLight d = l.ToDirectionalLight(sky);
    EXPECT_NEAR(d.direction.y, -1, 1e-5f);
    ExpectColor(d.color, l.color);
    EXPECT_FLOAT_EQ(d.intensity, 0.9f);
    EXPECT_TRUE(d.hemisphere);
    ExpectColor(d.ambient, {0.1f, 0.2f, 0.4f, 1});
    ExpectColor(d.groundAmbient, {0.2f, 0.3f, 0.2f, 1});
    EXPECT_TRUE(d.shadows);
    EXPECT_FLOAT_EQ(d.shadowStrength, 0.6f);
    EXPECT_FLOAT_EQ(d.shadowDistance, 25);

    Fog f = l.ToFog(sky);
    EXPECT_TRUE(f.enabled);
    ExpectColor(f.color, sky.bottom);  // the far end melts into the horizon
    EXPECT_FLOAT_EQ(f.start, 10);
    EXPECT_FLOAT_EQ(f.end, 90);

    // Out-of-range values are held to what draws sensibly.
    struct Case {
        float strength, distance, fogStart, fogEnd;
        float wantStrength, wantDistance;
        bool wantFog;
    };
    const Case cases[] = {
        {1.5f, 0, 10, 5, 1, 1, false},   // fog ending before it starts is off
        {-1, 40, 20, 20, 0, 40, false},  // an empty fog range too
        {0.3f, 40, 0, 1, 0.3f, 40, true},
    };
    for (const Case& c : cases) {
        l.shadowStrength = c.strength;
        l.shadowDistance = c.distance;
        l.fogStart = c.fogStart;
        l.fogEnd = c.fogEnd;
        EXPECT_FLOAT_EQ(l.ToDirectionalLight(sky).shadowStrength, c.wantStrength);
        EXPECT_FLOAT_EQ(l.ToDirectionalLight(sky).shadowDistance, c.wantDistance);
        EXPECT_EQ(l.ToFog(sky).enabled, c.wantFog);
    }
    l.fog = false;
    EXPECT_FALSE(l.ToFog(sky).enabled);
}

TEST(Light, TheFirstEnabledLightLeadsAndLeavesWhenDisabledOrDestroyed) {
    Harness h;
    EXPECT_TRUE(Light::enabled().empty());
    Light& a = h.Create("A").AddComponent<Light>();
    GameObject& bGo = h.Create("B");
    Light& b = bGo.AddComponent<Light>();
    ASSERT_EQ(Light::enabled().size(), 2u);
    EXPECT_EQ(Light::enabled()[0], &a);
    a.SetEnabled(false);
    EXPECT_EQ(Light::enabled()[0], &b);
    bGo.SetActive(false);
    EXPECT_TRUE(Light::enabled().empty());
    bGo.SetActive(true);
    h.scene().Destroy(bGo);
    h.Step();
    EXPECT_TRUE(Light::enabled().empty());
}

TEST(SpriteArt, EveryPaintedImage) {
    struct Case {
        const char* name;
        int width, height;
        int centreAlpha;  // alpha at the centre: 255 solid, 0 clear
    };
    const Case cases[] = {
        {"Bullet", 32, 64, 255},
        {"Coin", 64, 64, 255},
        {"Crosshair", 64, 64, 255},  // the centre dot
        {"Frame", 256, 32, 0},       // clear inside
        {"Dial", 96, 96, 158},       // the dark face, seen through
        {"Needle", 24, 64, 255},     // the blade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteArt art;
        ASSERT_TRUE(PaintSpriteArt(c.name, art));
        EXPECT_EQ(art.width, c.width);
        EXPECT_EQ(art.height, c.height);
        ASSERT_EQ(art.rgba.size(), size_t(c.width * c.height * 4));
        auto alpha = [&](int x, int y) { return int(art.rgba[(size_t(y) * size_t(c.width) + size_t(x)) * 4 + 3]); };
        EXPECT_EQ(alpha(c.width / 2, c.height / 2), c.centreAlpha);
        EXPECT_EQ(alpha(0, 0), 0);  // corners are clear: the shapes are rounded
        EXPECT_EQ(alpha(c.width - 1, c.height - 1), 0);
        // A soft edge: some pixels are neither clear nor solid.
        int soft = 0;
        for (size_t i = 3; i < art.rgba.size(); i += 4) soft += (art.rgba[i] > 0 && art.rgba[i] < 255) ? 1 : 0;
        EXPECT_GT(soft, 20);
    }
    SpriteArt none;
    EXPECT_FALSE(PaintSpriteArt("Dragon", none));
}

}  // namespace
}  // namespace rs
