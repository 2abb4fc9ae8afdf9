// tests/game/progressbars/demo_controllers_test.cpp
// The demonstration drivers with keys on the fixed-step harness: the two
// screen line bars, the object health bar, the stage driver with its win
// routine, and the label switch and swinging model.
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"
#include "game/progressbars/demo_widgets.h"
#include "game/progressbars/example_controller.h"
#include "game/progressbars/example_go_controller.h"
#include "game/progressbars/example_samples.h"
#include "game/progressbars/stage_controller.h"
#include "tests/game/progressbars/bar_fixture.h"

using namespace rs;
using bars_test::BarTest;

namespace {

using DemoTest = BarTest;

// The colour markup and the inner spaces are part of the text that Count looks for.
const char* kGreen = "<color=green> Finish on green progressBar! </color>";
const char* kRed = "<color=red> Finish on red progressBar! </color>";

TEST_F(DemoTest, ExampleControllerStepsBothBarsWithKeys) {
    auto& green = LineBar<FirstExampleProgressBar>("Green");
    auto& red = LineBar<SecondExampleProgressBar>("Red");
    // Neither bar is handed to the controller: its messages reach them through the static channels
    // of their classes, so the bars are made first.
    auto& ctl = h.Create("Controller").AddComponent<ExampleController>();
    h.Step();
    EXPECT_FLOAT_EQ(green.CurrentValue(), 0);
    EXPECT_FLOAT_EQ(red.CurrentValue(), 100);
    EXPECT_TRUE(red.Decrease());

    Input::QueueKey("D", true);
    h.Step(30);  // half a second: +25
    Input::QueueKey("D", false);
    // The release is heard in this step before the bar moves again. One more held frame would add
    // 50 / 60 = 0.83 and miss the expected 25.
    h.Step();
    EXPECT_NEAR(green.CurrentValue(), 25, 1e-3);
    EXPECT_FLOAT_EQ(red.CurrentValue(), 100);  // sent above 100, then clamped, every frame
    EXPECT_NEAR(ctl.progress1, 25, 1e-3);

    Input::QueueKey("E", true);
    h.Step();
    Input::QueueKey("E", false);
    // Further frames at the end value must not announce the finish again, and the red count shows
    // that the other class's channel stays silent.
    h.Step(3);
    EXPECT_EQ(h.log().Count(kGreen), 1);
    EXPECT_EQ(h.log().Count(kRed), 0);
    Input::QueueKey("Q", true);
    h.Step(2);
    Input::QueueKey("Q", false);
    h.Step();
    EXPECT_EQ(h.log().Count(kRed), 1);
    EXPECT_EQ(h.log().Count(kGreen), 1);
    EXPECT_FLOAT_EQ(ctl.progress2, 0);
}

TEST_F(DemoTest, AReloadedControllerStillHearsTheFinish) {
    // There is no red bar here; the controller's messages to that class reach nobody and must not
    // log an error.
    LineBar<FirstExampleProgressBar>("Green");
    h.Create("Old").AddComponent<ExampleController>();
    h.Step();
    h.scene().Destroy(*h.scene().Find("Old"));
    h.Step();
    // The channel is a static of the bar class and outlives the controller, so a destroyed
    // controller has to take its listener off. One left behind would still be called when the new
    // controller finishes the bar.
    EXPECT_TRUE(FirstExampleProgressBar::OnProgressFinished.empty());
    h.Create("New").AddComponent<ExampleController>();
    h.Step();
    Input::QueueKey("E", true);
    h.Step();
    Input::QueueKey("E", false);
    h.Step();
    EXPECT_EQ(h.log().Count(kGreen), 1);
    EXPECT_TRUE(h.log().Lines(LogLevel::Error).empty());
}

TEST_F(DemoTest, ExampleGOControllerIsAHealthBar) {
    auto& bar = LineBar<ExampleGOProgressBar>("HealthBar");
    GameObject& go = h.Create("Player");
    // Inactive until exampleBar is set, so the component does not wake without its bar.
    go.SetActive(false);
    auto& ctl = go.AddComponent<ExampleGOController>();
    ctl.exampleBar = Ref<ExampleGOProgressBar>(&bar);
    go.SetActive(true);
    h.Step();
    EXPECT_FLOAT_EQ(ctl.currHP, 100);
    EXPECT_TRUE(bar.Decrease());
    Input::QueueKey("Z", true);
    h.Step(60);  // -50 a second: 0 after 2 s
    EXPECT_GT(bar.CurrentValue(), 0);
    EXPECT_EQ(h.log().Count("<color=yellow> Finish in GO progress bar! </color>"), 0);
    // 122 held steps in all, about 2.03 s. At 50 a second the 100 points are gone after 120 steps,
    // and the two spare ones allow for rounding and show that currHP stops at 0.
    h.Step(62);
    Input::QueueKey("Z", false);
    h.Step();
    EXPECT_EQ(h.log().Count("<color=yellow> Finish in GO progress bar! </color>"), 1);
    EXPECT_FLOAT_EQ(ctl.currHP, 0);
    Input::QueueKey("C", true);
    // Half a second of healing adds 25 to the empty bar, a fill of 25 / 100, so a finished bar
    // still follows updates.
    h.Step(30);
    Input::QueueKey("C", false);
    h.Step();
    EXPECT_NEAR(ctl.currHP, 25, 1e-3);
    EXPECT_NEAR(bar.progressBarImage->fillAmount(), 0.25f, 1e-3);
}

TEST_F(DemoTest, StageDriverSendsMinusOneThenClampsAndRestartsAfterTheWin) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    auto& driver = h.Create("Driver").AddComponent<StageController>();
    h.Step();
    ASSERT_EQ(bar.points().size(), 10u);
    EXPECT_FLOAT_EQ(driver.initData.MaxValue, 10);

    // Holds the key for one frame and spends another on the release, so each call moves the driver
    // by one stage.
    auto press = [&](const char* key) {
        Input::QueueKey(key, true);
        h.Step();
        Input::QueueKey(key, false);
        h.Step();
    };
    // The driver sends 0 - 1 = -1 before it clamps its own stage back to 0, so the bar keeps -1
    // while currentStage reads 0.
    press("A");
    EXPECT_FLOAT_EQ(driver.updateData.CurrentValue, -1);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), -1);
    EXPECT_EQ(Row(bar), "CNNNNNNNNN");
    EXPECT_EQ(driver.currentStage, 0);
    // Counts from the clamped 0 up to stage 1. Counting from -1 would only reach 0 and leave the
    // first point current.
    press("D");
    EXPECT_EQ(Row(bar), "DCNNNNNNNN");

    Random::InitState(7);
    // Nine more presses take the stage from 1 to 10, the MaxValue, which wins. The restart comes
    // later, so its log line is still absent right after the last press.
    for (int i = 1; i < 10; ++i) press("D");
    EXPECT_EQ(h.log().Count("<color=green> Win! </color>"), 1);
    EXPECT_EQ(h.log().Count("Random reinitialization stagebar"), 0);
    h.StepSeconds(0.5f);
    EXPECT_EQ(h.log().Count("Random reinitialization stagebar"), 1);
    EXPECT_EQ(driver.currentStage, 0);
    EXPECT_GE(driver.stageToWin, 2);
    EXPECT_LE(driver.stageToWin, 9);
    // The restart rebuilds the row with one point for each stage of the newly drawn goal, and
    // clears the finish.
    EXPECT_EQ(bar.points().size(), static_cast<size_t>(driver.stageToWin));
    EXPECT_FALSE(bar.Finished());
}

TEST_F(DemoTest, LabelSwitchAndSwingingModel) {
    GameObject& editor = h.Create("EditorText");
    GameObject& play = h.Create("PlayText");
    play.SetActive(false);
    auto& tc = h.Create("Texts").AddComponent<TextControl>();
    tc.editorText = Ref<GameObject>(&editor);
    tc.playModeText = Ref<GameObject>(&play);
    GameObject& model = h.Create("Model");
    model.AddComponent<SimpleRot>();
    h.Step(30);
    EXPECT_FALSE(editor.activeSelf());
    EXPECT_TRUE(play.activeSelf());
    // The model swings up to 25 degrees either way with the sine of game time; at 0.5 s that is
    // sin(0.5) * 25, about 12 degrees.
    const float want = std::sin(Time::time()) * 25;
    const Vec3 forward = model.transform().forward();
    // Taking atan2 of x over z gives the turn about the vertical axis, measured from +z.
    EXPECT_NEAR(std::atan2(forward.x, forward.z) * 180 / 3.14159265f, want, 1e-2);
    EXPECT_NEAR(forward.y, 0, 1e-5);
}

TEST_F(DemoTest, TreeSampleFellsTreesOnTheStageChannel) {
    auto& health = LineBar<HealthExampleTreeProgressBar>("TreeHealth");
    auto& stages = StageBar<StageExampleTreeProgressBar>("Felled");
    ExampleTreeController forest;
    forest.felledTreesCountToWin = 3;
    // The forest is a plain local object that no scene wakes, so the test calls OnEnable and then
    // Start itself.
    forest.OnEnable();
    forest.Start();
    ExampleTree first;
    first.InitializeHealthBar();
    EXPECT_TRUE(health.Decrease());
    // The full 100 points fell the tree. It was not handed to the forest, yet the forest counts
    // it, the health bar reads 100 again, and the row of three shows one stage done.
    first.ApplyDamage(100);
    EXPECT_EQ(forest.felledTreesCount, 1);
    EXPECT_EQ(forest.trees.size(), 1u);
    EXPECT_FLOAT_EQ(health.CurrentValue(), 100);
    EXPECT_EQ(Row(stages), "DCN");
}

// The code samples' listeners capture the sample itself: they leave with it,
// and enabling again replaces them rather than adding more.
TEST_F(DemoTest, SampleListenersLeaveWithTheSample) {
    auto& bar = LineBar<ExampleGOLineProgressBar>("Health");
    const size_t barListeners = bar.OnProgressFinished().size();
    const size_t treeListeners = HealthExampleTreeProgressBar::OnProgressFinished.size();
    const size_t stageListeners = StageExampleTreeProgressBar::OnProgressFinished.size();
    {
        ExampleGOWithHealth character;
        character.healthBar = Ref<ExampleGOLineProgressBar>(&bar);
        character.OnEnable();
        character.OnEnable();
        EXPECT_EQ(bar.OnProgressFinished().size(), barListeners + 1);
        ExampleTreeController forest;
        forest.OnEnable();
        EXPECT_EQ(HealthExampleTreeProgressBar::OnProgressFinished.size(), treeListeners + 1);
        EXPECT_EQ(StageExampleTreeProgressBar::OnProgressFinished.size(), stageListeners + 1);
        forest.OnDisable();
        EXPECT_EQ(HealthExampleTreeProgressBar::OnProgressFinished.size(), treeListeners);
        forest.OnEnable();
    }
    EXPECT_EQ(bar.OnProgressFinished().size(), barListeners);
    EXPECT_EQ(HealthExampleTreeProgressBar::OnProgressFinished.size(), treeListeners);
    EXPECT_EQ(StageExampleTreeProgressBar::OnProgressFinished.size(), stageListeners);
}

}  // namespace
