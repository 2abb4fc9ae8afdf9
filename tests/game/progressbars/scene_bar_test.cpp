// tests/game/progressbars/scene_bar_test.cpp
// Screen line bars on their class's channel: every enabled bar of a class
// follows its starts and updates, other classes and disabled bars do not,
// and the finish is announced on the channel with the class's name.
#include "tests/game/progressbars/bar_fixture.h"

using namespace rs;
using bars_test::BarTest;

namespace {

using SceneLineBarTest = BarTest;

TEST_F(SceneLineBarTest, BarsOfOneClassFollowTheirChannelOnly) {
    auto& a = LineBar<FirstExampleProgressBar>("A");
    auto& b = LineBar<FirstExampleProgressBar>("B");
    auto& other = LineBar<SecondExampleProgressBar>("Other");
    other.Initialize({0, 10, 5});
    h.log().Clear();

    FirstExampleProgressBar::InitializeProgress.Invoke({0, 100, 20});
    FirstExampleProgressBar::UpdateProgress.Invoke({60});
    for (auto* bar : {&a, &b}) {
        EXPECT_FLOAT_EQ(bar->MaxValue(), 100);
        EXPECT_FLOAT_EQ(bar->CurrentValue(), 60);
        EXPECT_FLOAT_EQ(bar->progressBarImage->fillAmount(), 0.6f);
    }
    EXPECT_FLOAT_EQ(other.MaxValue(), 10);
    EXPECT_FLOAT_EQ(other.CurrentValue(), 5);
    // The lines name the class, once per bar.
    EXPECT_EQ(h.log().Count(
                  "Initialized FirstExampleProgressBar with Values (click for full details)\n MinValue = 0, "
                  "MaxValue = 100, CurrentValue = 20.\n Is this progress decreasing?=False.\n Visual behaviour == "
                  "SameAsActual\n Fill direction == Original"),
              2);
}

TEST_F(SceneLineBarTest, FinishIsAnnouncedOnTheChannelAndDisabledBarsHearNothing) {
    auto& a = LineBar<FirstExampleProgressBar>("A");
    auto& b = LineBar<FirstExampleProgressBar>("B");
    int finishes = 0;
    int id = FirstExampleProgressBar::OnProgressFinished.Add([&](OnFinishProgress<FirstExampleProgressBar>) {
        ++finishes;
    });
    FirstExampleProgressBar::InitializeProgress.Invoke({0, 100, 0});
    b.SetEnabled(false);
    FirstExampleProgressBar::UpdateProgress.Invoke({100});
    EXPECT_EQ(finishes, 1);  // only the enabled bar finished
    EXPECT_TRUE(a.Finished());
    EXPECT_FALSE(b.Finished());
    EXPECT_FLOAT_EQ(b.CurrentValue(), 0);  // keeps its display until the next message reaches it
    EXPECT_TRUE(h.log().Contains("Finish was triggered in FirstExampleProgressBar with CurrentProgress() == 1"));
    FirstExampleProgressBar::OnProgressFinished.Remove(id);

    // With no listener the finish is still logged and the flag set.
    b.SetEnabled(true);
    FirstExampleProgressBar::InitializeProgress.Invoke({0, 100, 0});
    FirstExampleProgressBar::UpdateProgress.Invoke({100});
    EXPECT_TRUE(b.Finished());
    EXPECT_EQ(finishes, 1);
}

TEST_F(SceneLineBarTest, DestroyedBarsLeaveTheChannel) {
    auto& a = LineBar<SecondExampleProgressBar>("A");
    EXPECT_EQ(SecondExampleProgressBar::InitializeProgress.size(), 1u);
    h.scene().Destroy(a.gameObject());
    h.Step();
    EXPECT_TRUE(SecondExampleProgressBar::InitializeProgress.empty());
    EXPECT_TRUE(SecondExampleProgressBar::UpdateProgress.empty());
}

}  // namespace
