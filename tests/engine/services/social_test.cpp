// tests/engine/services/social_test.cpp
// The social SDK's callbacks arrive later on the main thread, never inside
// the call; activations are counted once the SDK is initialised.
#include <gtest/gtest.h>

#include "engine/core/testing/harness.h"
#include "tests/engine/services/services_fixture.h"

using namespace rs;
using rs::test::ServicesTest;

using SocialTest = ServicesTest;

TEST_F(SocialTest, InitCompletesInTheNextFrameAndActivationsAreReported) {
    Harness h;
    std::vector<std::string> calls;
    // As the game's start-up component does it.
    auto onInit = [&] {
        calls.push_back(Social::IsInitialized() ? "init, initialized" : "init, not initialized");
        if (Social::IsInitialized()) Social::ActivateApp();
    };
    ASSERT_FALSE(Social::IsInitialized());
    Social::Init(onInit, [&](bool shown) { calls.push_back(shown ? "shown" : "hidden"); });
    EXPECT_TRUE(calls.empty());  // not inside the call
    EXPECT_FALSE(Social::IsInitialized());

    h.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"init, initialized"}));
    EXPECT_EQ(Social::activationCount(), 1);
    EXPECT_TRUE(h.log().Contains("Social SDK: app activated"));

    // A later start-up finds it initialised and only reports an activation.
    ASSERT_TRUE(Social::IsInitialized());
    Social::ActivateApp();
    EXPECT_EQ(Social::activationCount(), 2);

    // The SDK's screens hide and show the game: heard later, in order.
    Social::NotifyGameShown(false);
    Social::NotifyGameShown(true);
    EXPECT_EQ(calls.size(), 1u);
    h.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"init, initialized", "hidden", "shown"}));
}

TEST_F(SocialTest, MisuseIsWarnedAbout) {
    Harness h;
    Social::ActivateApp();
    EXPECT_EQ(Social::activationCount(), 0);
    int inits = 0;
    Social::Init([&] { ++inits; }, nullptr);
    Social::Init([&] { inits += 10; }, nullptr);  // ignored
    h.Step(2);
    EXPECT_EQ(inits, 1);
    auto warnings = h.log().Lines(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("ActivateApp before"), std::string::npos);
    EXPECT_NE(warnings[1].find("Init was called again"), std::string::npos);
}

TEST_F(SocialTest, ResetDropsCallbacksOnTheirWay) {
    Harness h;
    int inits = 0;
    Social::Init([&] { ++inits; }, nullptr);
    Social::Reset();
    h.Step(2);
    EXPECT_EQ(inits, 0);
    EXPECT_FALSE(Social::IsInitialized());
}
