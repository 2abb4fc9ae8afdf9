// tests/game/services/sdk_managers_test.cpp
// The three start-up components against the local services: when each
// service is started or told about the app, and the social SDK's callbacks.
#include "game/services/sdk_managers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/core/testing/harness.h"
#include "engine/services/analytics.h"
#include "engine/services/attribution.h"
#include "engine/services/data_dir.h"
#include "engine/services/social.h"

using namespace rs;

namespace {

constexpr const char* kKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// Services forgotten and no data folder (nothing written to disk).
class SdkManagersTest : public ::testing::Test {
protected:
    SdkManagersTest() { Clean(); }
    ~SdkManagersTest() override { Clean(); }
    // Run before and after each test, because the services and the environment variable belong to
    // the process, not to a Harness, and would carry over from one test to the next.
    static void Clean() {
        ::unsetenv("RAILSHOT_ATTRIBUTION_KEY");
        services::SetDataDir({});
        services::ResetAll();
        // Takes out the refusing backend that the last test installs; with none set, the social
        // service initialises normally again.
        Social::SetBackend(nullptr);
    }
};

TEST_F(SdkManagersTest, AnalyticsStartsBeforeTheFirstFrameAndOutlivesTheScene) {
    Harness h;
    GameObject& go = h.Create("Services");
    go.AddComponent<AnalyticsSDKManager>();
    EXPECT_FALSE(Analytics::IsInitialized());  // created, not yet started
    h.Step();
    EXPECT_TRUE(Analytics::IsInitialized());
    EXPECT_EQ(h.log().Count("Analytics initialized"), 1);

    // The Ref tells whether the object still exists, so it can be checked after the clear, when
    // using go directly might not be valid.
    Ref<GameObject> kept(&go);
    // Only objects marked persistent survive this. The test adds nothing but the component, so the
    // mark has to come from there.
    h.scene().Clear(/*keepPersistent*/ true);
    h.Step();
    EXPECT_TRUE(kept);
}

// The connect count goes 0, 1 at the start, 1 while paused, 2 on the first resume and 3 on the
// second.
TEST_F(SdkManagersTest, AttributionConnectsAtStartAndOnEachResume) {
    ::setenv("RAILSHOT_ATTRIBUTION_KEY", kKey, 1);
    Harness h;
    h.Create("Services").AddComponent<AttributionSDKManager>();
    // Taken before the first frame, so the count can be watched from 0. The same handle sees the
    // later connects.
    Attribution::Client client = Attribution::GetClient(Attribution::ApiKey());
    ASSERT_TRUE(client);
    EXPECT_EQ(client.connectCount(), 0);
    h.Step();
    EXPECT_EQ(client.connectCount(), 1);
    h.engine().SetApplicationPaused(true);  // going to the background: nothing
    EXPECT_EQ(client.connectCount(), 1);
    h.engine().SetApplicationPaused(false);
    EXPECT_EQ(client.connectCount(), 2);
    // A second round shows that every resume connects, not just the first.
    h.engine().SetApplicationPaused(true);
    h.engine().SetApplicationPaused(false);
    EXPECT_EQ(client.connectCount(), 3);
}

TEST_F(SdkManagersTest, SocialInitialisesOnceThenReportsActivations) {
    Harness h;
    ASSERT_FALSE(Social::IsInitialized());
    h.Create("Services").AddComponent<SocialSDKManager>();
    EXPECT_EQ(Social::activationCount(), 0);  // the SDK answers later
    h.Step();
    EXPECT_TRUE(Social::IsInitialized());
    EXPECT_EQ(Social::activationCount(), 1);  // from the init-complete callback

    // A later start-up finds it initialised: an activation at once.
    h.Create("Again").AddComponent<SocialSDKManager>();
    // No step lies between adding the component and this check, so the activation happens while it
    // is being added. The step that follows must not add another.
    EXPECT_EQ(Social::activationCount(), 2);
    h.Step();
    EXPECT_EQ(Social::activationCount(), 2);
    EXPECT_TRUE(h.log().Lines(LogLevel::Warning).empty());
}

TEST_F(SdkManagersTest, SocialScreensStopTheGameWhileTheyCoverIt) {
    Harness h;
    h.Create("Services").AddComponent<SocialSDKManager>();
    h.Step();
    // A scale other than 1 shows what happens on return: the game resumes at 1, and the earlier
    // 0.5 is not restored.
    Time::SetTimeScale(0.5f);
    Social::NotifyGameShown(false);
    h.Step();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Social::NotifyGameShown(true);
    h.Step();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(SdkManagersTest, SocialInitFailureIsLogged) {
    // An SDK that cannot start.
    struct Refusing : Social::Backend {
        // Answers at once, inside Init, where the local service answers during a later step.
        void Init(std::function<void(bool)> done) override { done(false); }
        void ActivateApp() override {}
    };
    // Has to be in place before the component is added, since that is what asks the SDK to
    // initialise.
    Social::SetBackend(std::make_unique<Refusing>());
    Harness h;
    h.Create("Services").AddComponent<SocialSDKManager>();
    h.Step(2);
    EXPECT_FALSE(Social::IsInitialized());
    EXPECT_EQ(Social::activationCount(), 0);
    // Compares the whole list, so the failure must be logged once and be the only information
    // line.
    EXPECT_EQ(h.log().Lines(LogLevel::Info),
              (std::vector<std::string>{"Failed to Initialize the Social SDK"}));
}

}  // namespace
