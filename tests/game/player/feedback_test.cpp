// tests/game/player/feedback_test.cpp
// The health bars, the vignette flash, the debug camera shake and the blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/skinned_mesh_renderer.h"
#include "engine/core/random.h"
#include "game/player/camera_shake.h"
#include "game/player/cosmetics.h"
#include "game/player/damage_vingette.h"
#include "game/player/health_bar.h"
#include "tests/game/player/player_fixture.h"

using rs::Vec3;

namespace {

class FeedbackTest : public PlayerWorld {
protected:
    PlayerHealthBar& bar() { return *find("World/Canvas/Health").GetComponent<PlayerHealthBar>(); }
    rs::Image& vignette() { return *find("World/Canvas/Vignette").GetComponent<rs::Image>(); }
};

TEST_F(FeedbackTest, SecondHitSnapsToThePreviousTargetThenEases) {
    bar().SetFill(0.8f, true);
    h.Step(10);
    const float midway = healthSlider().value();
    EXPECT_LT(midway, 1);
    EXPECT_GT(midway, 0.8f);
    bar().SetFill(0.6f, true);
    EXPECT_EQ(healthSlider().value(), 0.8f);
    h.Step(2);  // its first step has factor 0
    EXPECT_LT(healthSlider().value(), 0.8f);
    // Each change runs to its own end; the later one ends last, on its target.
    h.StepSeconds(1.1f);
    EXPECT_EQ(healthSlider().value(), 0.6f);
    EXPECT_EQ(bar()._fill, 0.6f);
}

TEST_F(FeedbackTest, SmoothChangesAndPlainBars) {
    // No smoothing time: set on the first check, without waiting a frame.
    tuning().healthBarChangeSmoothness = 0;
    bar().SetFill(0.4f, true);
    EXPECT_EQ(healthSlider().value(), 0.4f);
    tuning().healthBarChangeSmoothness = 1;
    bar().SetFill(0.2f, false);
    EXPECT_EQ(healthSlider().value(), 0.2f);

    // A world bar ignores `smoothly` and faces the way the camera looks.
    rs::GameObject& go = h.Create("EnemyBar");
    rs::Image& fill = h.Create("Fill", &go.transform()).AddComponent<rs::Image>();
    HealthBar& plain = go.AddComponent<HealthBar>();
    plain._hpImage = rs::Ref<rs::Image>(&fill);
    plain.SetFill(0.3f, true);
    EXPECT_EQ(fill.fillAmount(), 0.3f);
    go.transform().SetPosition({4, 2, 9});
    h.Step();
    EXPECT_LT(rs::Angle(go.transform().forward(), rs::Camera::main()->transform().forward()), 0.01f);
}

// Enemies' bars in a scene with no main camera: each bar reports the
// missing camera once, in its first frame, and then stays as it is; 100
// frames give one error line per bar, not one per frame.
TEST(HealthBarWithoutCamera, ReportsTheMissingCameraOncePerBar) {
    rs::Harness h(0.02f);
    HealthBar* bars[2];
    for (int i = 0; i < 2; ++i) {
        rs::GameObject& go = h.Create(i == 0 ? "EnemyA" : "EnemyB");
        rs::Image& fill = h.Create("Fill", &go.transform()).AddComponent<rs::Image>();
        bars[i] = &go.AddComponent<HealthBar>();
        bars[i]->_hpImage = rs::Ref<rs::Image>(&fill);
        go.transform().SetRotation(rs::Euler(0, 30.0f * static_cast<float>(i + 1), 0));
    }
    h.Step(100);
    const std::vector<std::string> errors = h.log().Lines(rs::LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(errors[static_cast<size_t>(i)].find("LateUpdate failed in " + bars[i]->Describe()), std::string::npos)
            << errors[static_cast<size_t>(i)];
        EXPECT_NE(errors[static_cast<size_t>(i)].find(
                      "missing reference: the Transform has been destroyed or was never set"),
                  std::string::npos)
            << errors[static_cast<size_t>(i)];
        EXPECT_NEAR(bars[i]->transform().eulerAngles().y, 30.0f * static_cast<float>(i + 1), 1e-3f)
            << "left as it was";
        bars[i]->SetFill(0.5f, false);  // the bar still shows its fill
        EXPECT_EQ(bars[i]->_hpImage->fillAmount(), 0.5f);
    }
}

TEST_F(FeedbackTest, OverlappingVignetteFlashes) {
    DamageVingette& flash = *find("World/Canvas/Vignette").GetComponent<DamageVingette>();
    flash.DamageTaken();
    EXPECT_EQ(vignette().color.a, 0.5f);
    h.Step(10);
    EXPECT_LT(vignette().color.a, 0.5f);
    flash.DamageTaken();
    EXPECT_EQ(vignette().color.a, 0.5f);
    EXPECT_EQ(flash.runningRoutines(), 2);
    h.StepSeconds(1.2f);
    EXPECT_EQ(flash.runningRoutines(), 0);
    // Practically gone, never set to exactly 0; the colour itself is kept.
    EXPECT_GT(vignette().color.a, 0);
    EXPECT_LT(vignette().color.a, 0.01f);
    EXPECT_EQ(vignette().color.r, 1);
}

TEST_F(FeedbackTest, CameraShakeOffsetsTowardsPlusAndRestores) {
    rs::GameObject& go = h.Create("Rig");
    go.transform().SetLocalPosition({1, 2, 3});
    CameraShake& shake = go.AddComponent<CameraShake>();
    shake.ShakeCamera(0, 1, 1);
    EXPECT_EQ(go.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(shake.runningRoutines(), 0);

    shake.ShakeCamera(0.5f, 0.3f, 2);
    for (int i = 0; i < 20; ++i) {
        const Vec3 p = go.transform().localPosition();
        EXPECT_GE(p.x, 1 - 1e-4f);
        EXPECT_GE(p.y, 2 - 1e-4f);
        EXPECT_LE(p.x, 1.3f + 1e-4f);
        EXPECT_EQ(p.z, 3);
        h.Step();
    }
    h.StepSeconds(0.2f);
    EXPECT_EQ(go.transform().localPosition(), Vec3(1, 2, 3));
}

TEST_F(FeedbackTest, TheBarTheFlashAndTheShakeLastTheirTimeInGameTime) {
    // Each runs 0.9 s of game time: frames of 1/64 s at full and half speed,
    // and frames of 1 s with the cap at 0.25 s (0.125 s at half speed).
    h.engine().time().maximumDeltaTime = 0.25f;
    tuning().healthBarChangeSmoothness = 0.9f;
    DamageVingette& flash = *find("World/Canvas/Vignette").GetComponent<DamageVingette>();
    CameraShake& shake = h.Create("Rig").AddComponent<CameraShake>();
    struct Clock {
        float scale, frame;
        int frames;  // until each has ended
    } clocks[] = {{1, 1.0f / 64, 58}, {0.5f, 1.0f / 64, 116}, {1, 1.0f, 4}, {0.5f, 1.0f, 8}};
    for (const Clock& c : clocks) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        rs::Time::SetTimeScale(c.scale);
        h.engine().Step(c.frame);  // the frame time read at a start is this clock's
        bar().SetFill(bar()._fill == 0.4f ? 0.6f : 0.4f, true);
        flash.DamageTaken();
        shake.ShakeCamera(0.9f, 0.3f, 2);
        int frames = 0, barEnd = 0, flashEnd = 0, shakeEnd = 0;
        while ((!barEnd || !flashEnd || !shakeEnd) && frames < 200) {
            h.engine().Step(c.frame);
            ++frames;
            if (!barEnd && bar().runningRoutines() == 0) barEnd = frames;
            if (!flashEnd && flash.runningRoutines() == 0) flashEnd = frames;
            if (!shakeEnd && shake.runningRoutines() == 0) shakeEnd = frames;
        }
        EXPECT_EQ(barEnd, c.frames);
        EXPECT_EQ(flashEnd, c.frames);
        EXPECT_EQ(shakeEnd, c.frames);
        EXPECT_EQ(healthSlider().value(), bar()._fill);
    }
    rs::Time::SetTimeScale(1);
}

// The low-health pulse beats on the unscaled clock: at half speed it keeps
// its real rate, and across frames longer than the cap it moves by the capped
// frame, not by the real one. A fill of white towards black reads the swing
// straight off the red channel.
TEST_F(FeedbackTest, LowHealthPulseBeatsOnTheCappedUnscaledClock) {
    h.engine().time().maximumDeltaTime = 0.1f;
    rs::GameObject& go = h.Create("HudBar");
    rs::Image& fill = h.Create("Fill", &go.transform()).AddComponent<rs::Image>();
    PlayerHealthBar& hud = go.AddComponent<PlayerHealthBar>();
    hud._hpImage = rs::Ref<rs::Image>(&fill);
    hud.pulseColor = rs::Color{0, 0, 0, 1};
    hud.pulseRate = 1;
    hud._fill = 0.2f;
    struct Clock {
        float scale, frame;
    } clocks[] = {{0.5f, 0.03f}, {1, 0.35f}, {0.5f, 0.35f}};
    float offGame = 0, offReal = 0;  // how far the other clocks' swing would be
    for (const Clock& c : clocks) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        rs::Time::SetTimeScale(c.scale);
        double unscaled = rs::Time::unscaledTime();
        for (int i = 0; i < 7; ++i) {
            h.engine().Step(c.frame);
            unscaled += std::min(c.frame, 0.1f);
            ASSERT_NEAR(rs::Time::unscaledTime(), unscaled, 1e-4);
            ASSERT_TRUE(hud.pulsing());
            auto swing = [](float t) { return 0.5f + 0.5f * std::sin(t * 2 * rs::kPi); };
            const float k = swing(float(unscaled));
            EXPECT_NEAR(fill.color.r, 1 - k, 1e-3f) << "frame " << i;
            offGame = std::max(offGame, std::abs(k - swing(rs::Time::time())));
            offReal = std::max(offReal, std::abs(k - swing(rs::Time::realtimeSinceStartup())));
        }
    }
    // The table tells the unscaled clock from game time and from real time.
    EXPECT_GT(offGame, 0.3f);
    EXPECT_GT(offReal, 0.3f);
    rs::Time::SetTimeScale(1);
}

TEST_F(FeedbackTest, BlinkFirstPauseUsesTheEditorFrequency) {
    rs::Random::InitState(7);
    rs::GameObject& face = h.Create("Face");
    face.SetActive(false);
    rs::SkinnedMeshRenderer& mesh = face.AddComponent<rs::SkinnedMeshRenderer>();
    mesh.blendShapes.push_back({"Blink", 0, {}});
    BlinkController& blink = face.AddComponent<BlinkController>();
    blink.randomValues = true;
    blink.frequency = 5;
    face.SetActive(true);
    h.Step();  // Start: the first pause begins
    const double t0 = rs::Time::time();
    EXPECT_GE(blink.frequency, 1.5f);
    EXPECT_LE(blink.frequency, 2.0f);
    EXPECT_GE(blink.speed, 10.0f);
    EXPECT_LE(blink.speed, 13.0f);
    const float later = blink.frequency;

    std::vector<double> starts;
    while (rs::Time::time() < t0 + 5 + 2 * later + 0.1) {
        h.Step();
        if (blink.blink && blink.blinkProgress == 100) starts.push_back(rs::Time::time() - t0);
    }
    ASSERT_EQ(starts.size(), 3u);
    // Each wait ends in the first frame at or after its end.
    EXPECT_NEAR(starts[0], 5, kDt + 1e-4);
    EXPECT_NEAR(starts[1] - starts[0], later, kDt + 1e-4);
    EXPECT_NEAR(starts[2] - starts[1], later, kDt + 1e-4);
    // While the sine is not negative the weight is full; it follows the sine.
    EXPECT_LE(mesh.GetBlendShapeWeight(0), 100);
}

// The pause before a blink is game time, capped per frame (1/15 s), and the
// blink's sine follows the game clock.
TEST_F(FeedbackTest, BlinkPausesAndSwingsInGameTime) {
    ASSERT_FLOAT_EQ(h.engine().time().maximumDeltaTime, 1.0f / 15);
    struct Clock {
        float scale, frame;
        int framesToBlink;  // 0.295 s of game time
    } clocks[] = {{1, kDt, 15}, {0.5f, kDt, 30}, {1, 0.2f, 5}, {0.5f, 0.2f, 9}};
    for (const Clock& c : clocks) {
        SCOPED_TRACE(::testing::Message() << "time scale " << c.scale << ", frames of " << c.frame << " s");
        rs::Time::SetTimeScale(c.scale);
        rs::GameObject& face = h.Create("Face");
        face.SetActive(false);
        rs::SkinnedMeshRenderer& mesh = face.AddComponent<rs::SkinnedMeshRenderer>();
        mesh.blendShapes.push_back({"Blink", 0, {}});
        BlinkController& blink = face.AddComponent<BlinkController>();
        blink.frequency = 0.295f;
        blink.speed = 7;
        face.SetActive(true);
        h.engine().Step(c.frame);  // Start: the pause begins
        int frames = 0;
        while (!blink.blink && frames < 100) {
            h.engine().Step(c.frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToBlink);
        // Until the sine comes back near its bottom, the weight follows it.
        for (int i = 0; i < 6 && blink.blinkProgress > 1; ++i) {
            h.engine().Step(c.frame);
            const float w = std::clamp(std::sin(rs::Time::time() * blink.speed) * 100 + 100, -1.0f, 100.0f);
            EXPECT_NEAR(mesh.GetBlendShapeWeight(0), w, 1e-3f) << "frame " << i;
        }
    }
    rs::Time::SetTimeScale(1);
}

}  // namespace

namespace {

TEST_F(FeedbackTest, HairAndFaceSwapsReplaceThePieceUnderTheHead) {
    rs::GameObject& head = h.Create("Head");
    h.Create("Face", &head.transform());
    h.Create("Hair", &head.transform());
    rs::GameObject& newFace = h.Create("FaceRound");
    newFace.transform().SetPosition({5, 5, 5});
    rs::GameObject& newHair = h.Create("HairLong");
    HairController& hair = head.AddComponent<HairController>();
    hair.head = rs::Ref<rs::Transform>(&head.transform());
    hair.face = rs::Ref<rs::GameObject>(&newFace);
    hair.hair = rs::Ref<rs::GameObject>(&newHair);

    auto names = [&] {
        std::vector<std::string> out;
        for (rs::Transform* c : head.transform().children()) out.push_back(c->gameObject().name());
        return out;
    };
    hair.ChangeFace();
    EXPECT_EQ(names(), (std::vector<std::string>{"Hair", "FaceRound(Clone)"}));
    hair.ChangeFace();  // the copy of the last swap goes, a new one comes
    hair.ChangeHair();
    EXPECT_EQ(names(), (std::vector<std::string>{"FaceRound(Clone)", "HairLong(Clone)"}));
    // The new piece sits at the head with the template's local placement.
    EXPECT_EQ(head.transform().GetChild(0)->localPosition(), Vec3(5, 5, 5));
    EXPECT_EQ(errors(), 0);
}

}  // namespace
