// tests/engine/anim/animation_clip_test.cpp
// Clip assets: named by their file unless the file names them, and the
// name is the state a controller plays for them.
#include "engine/anim/animation_clip.h"

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/testing/harness.h"
#include "engine/io/asset_store.h"

using namespace rs;

// Covers the three ways to a name: the last part of a path ("ui/PerfectAnim" gives PerfectAnim), a
// path without folders, and a name field that beats the path ("ui/clips/Third" becomes
// InsaneAnim).
TEST(AnimationClip, NamedByItsFileOrByItsNameField) {
    Harness h;
    struct Row {
        const char* file;
        const char* asset;
        const char* name;
    } rows[] = {
        {R"({"type": "AnimationClip"})", "ui/PerfectAnim", "PerfectAnim"},
        {R"({"type": "AnimationClip"})", "GoodAnim", "GoodAnim"},
        {R"({"type": "AnimationClip", "name": "InsaneAnim"})", "ui/clips/Third", "InsaneAnim"},
    };
    for (const Row& r : rows) {
        // Read returns a general asset pointer; the cast gives null if the JSON produced another
        // type, which the assertion below catches.
        auto clip = std::dynamic_pointer_cast<AnimationClip>(
            AssetStore::Current().Read(Json::parse(r.file), r.asset, std::string(r.asset) + ".json"));
        ASSERT_NE(clip, nullptr) << r.asset;
        EXPECT_EQ(clip->name(), r.name) << r.asset;
    }
}

TEST(AnimationClip, ItsNamePlaysTheStateOfThatName) {
    Harness h;
    // The file is called x.json here, so the name PerfectAnim can come only from the asset path.
    auto clip = std::dynamic_pointer_cast<AnimationClip>(
        AssetStore::Current().Read(Json::parse(R"({"type": "AnimationClip"})"), "ui/PerfectAnim", "x.json"));
    ASSERT_NE(clip, nullptr);
    auto controller = std::make_shared<AnimatorController>();
    AnimatorState idle, perfect;
    idle.name = "Idle";
    perfect.name = "PerfectAnim";
    perfect.clips = {"PerfectAnim"};
    // Idle stands first and is the starting state, so reaching PerfectAnim proves that the
    // cross-fade did it.
    controller->states = {idle, perfect};
    controller->Prepare();
    Animator& anim = h.Create("Caption").AddComponent<Animator>();
    anim.SetRuntimeAnimatorController(controller);
    // A fade of zero length switches at once, so no frame has to be stepped before the checks.
    anim.CrossFade(clip->name(), 0, 0, 0, 0);
    EXPECT_TRUE(anim.GetCurrentAnimatorStateInfo(0).IsName("PerfectAnim"));
    ASSERT_EQ(anim.GetCurrentAnimatorClipInfoCount(0), 1);
    EXPECT_EQ(anim.GetCurrentAnimatorClipInfo(0)[0].clip, clip->name());
}
