// tests/game/progressbars/stage_bar_test.cpp
// Stage bars: the points built at a start, the three points an update
// changes, the finish, reversed and inverted rows, the completion
// animation's warning and a start with less than one stage.
#include "engine/anim/animator.h"
#include "tests/game/progressbars/bar_fixture.h"

using namespace rs;
using bars_test::BarTest;

namespace {

using StageBarTest = BarTest;

TEST_F(StageBarTest, UpdatesMoveTheCurrentPointAndSkippedPointsKeepTheirSprites) {
    struct Case {
        float to;
        const char* row;
    };
    // From a fresh start at 0 of 5 each time.
    const Case rows[] = {{1, "DCNNN"}, {3, "CNDCN"}, {0, "CNNNN"}, {-1, "CNNNN"}, {2, "CDCNN"}};
    for (const Case& r : rows) {
        auto& bar = StageBar<ExampleStageBar>("Stages");
        ExampleStageBar::InitializeProgress.Invoke({0, 5, 0});
        EXPECT_EQ(Row(bar), "CNNNN");  // the start shows point 0 current, whatever the value
        ExampleStageBar::UpdateProgress.Invoke({r.to});
        EXPECT_EQ(Row(bar), r.row) << "update to " << r.to;
        EXPECT_FALSE(bar.Finished());
        h.scene().Destroy(bar.gameObject());
        h.Step();
    }
}

TEST_F(StageBarTest, GoingBackMarksThePointAfterTheCurrentOneAsNext) {
    // 2 then back to 0 of 5: point 1 (completed at 2) is next again; point
    // 2, not next to the value, keeps its sprite.
    auto& bar = StageBar<ExampleStageBar>("Stages");
    ExampleStageBar::InitializeProgress.Invoke({0, 5, 0});
    ExampleStageBar::UpdateProgress.Invoke({2});
    EXPECT_EQ(Row(bar), "CDCNN");
    ExampleStageBar::UpdateProgress.Invoke({0});
    EXPECT_EQ(Row(bar), "CNCNN");
}

TEST_F(StageBarTest, FinishAtTheLastStageThenNoPointIsCurrent) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    int finishes = 0;
    int id = ExampleStageBar::OnProgressFinished.Add([&](OnFinishProgress<ExampleStageBar>) {
        ++finishes;
        EXPECT_EQ(Row(bar), "CNNNN");  // the check runs before the points change
    });
    ExampleStageBar::InitializeProgress.Invoke({0, 5, 0});
    ExampleStageBar::UpdateProgress.Invoke({5});
    ExampleStageBar::OnProgressFinished.Remove(id);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(h.log().Contains("Finish was triggered in ExampleStageBar with CurrentProgress() >= 1"));
    EXPECT_EQ(Row(bar), "CNNND");

    // A restart destroys the old points and builds new ones; Finished clears.
    const Image* oldFirst = bar.points()[0].get();
    ExampleStageBar::InitializeProgress.Invoke({0, 3, 0});
    EXPECT_FALSE(bar.Finished());
    EXPECT_EQ(Row(bar), "CNN");
    EXPECT_NE(bar.points()[0].get(), oldFirst);
    h.Step();
    EXPECT_EQ(bar.stagePointsParentPanel->transform().childCount(), 3);
}

TEST_F(StageBarTest, RevertedRowStartsAtThePointSpawnedLast) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    bar.fillDirection = ::FillDirection::Reverted;
    ExampleStageBar::InitializeProgress.Invoke({0, 4, 0});
    const Transform& panel = bar.stagePointsParentPanel->transform();
    ASSERT_EQ(panel.childCount(), 4);
    EXPECT_EQ(&bar.points()[0]->gameObject(), &panel.GetChild(3)->gameObject());
    ExampleStageBar::UpdateProgress.Invoke({1});
    // In spawn (layout) order the stages advance from the far end.
    EXPECT_EQ(panel.GetChild(3)->gameObject().GetComponent<Image>()->sprite, complete_);
    EXPECT_EQ(panel.GetChild(2)->gameObject().GetComponent<Image>()->sprite, current_);
    EXPECT_EQ(panel.GetChild(1)->gameObject().GetComponent<Image>()->sprite, next_);
    for (const Ref<Image>& p : bar.points()) EXPECT_TRUE(p->preserveAspect);
}

TEST_F(StageBarTest, InvertedValueOneCompletesTheLastPoint) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    bar.visualBehaviour = ::VisualBehaviour::InvertedRelativeToActual;
    ExampleStageBar::InitializeProgress.Invoke({0, 5, 0});
    ExampleStageBar::UpdateProgress.Invoke({1});
    EXPECT_FLOAT_EQ(bar.CurrentVisualValue(), 5);
    EXPECT_EQ(Row(bar), "CNNND");
}

TEST_F(StageBarTest, AnimateWithoutAHashWarnsForEachCompletedPoint) {
    auto& bar = StageBar<StageExampleTreeProgressBar>("Trees");  // no AnimationHash of its own
    bar.Animate = true;
    StageExampleTreeProgressBar::InitializeProgress.Invoke({0, 5, 0});
    StageExampleTreeProgressBar::UpdateProgress.Invoke({1});
    StageExampleTreeProgressBar::UpdateProgress.Invoke({2});
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 2u);
    EXPECT_TRUE(h.log().ContainsSubstring("set AnimationHash in the stage bar"));
    EXPECT_EQ(Row(bar), "DDCNN");  // the sprites change all the same

    // The demonstration class hashes "StageComplete"; without an Animator on
    // the point it warns as well.
    auto& shown = StageBar<ExampleStageBar>("Stages");
    shown.Animate = true;
    ExampleStageBar::InitializeProgress.Invoke({0, 3, 0});
    h.log().Clear();
    ExampleStageBar::UpdateProgress.Invoke({1});
    EXPECT_EQ(h.log().Lines(LogLevel::Warning).size(), 1u);
}

TEST_F(StageBarTest, LessThanOneStageLogsAndBuildsNothing) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    ExampleStageBar::InitializeProgress.Invoke({0, 0.5f, 0});
    EXPECT_TRUE(bar.points().empty());
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"Stage progress bar ExampleStageBar needs a MaxValue of at least 1 (one "
                                        "point per stage), got 0.5: no stage points built."}));
    ExampleStageBar::UpdateProgress.Invoke({1});  // nothing to change, nothing fails
    EXPECT_TRUE(bar.points().empty());

    // A fractional maximum builds its whole part.
    ExampleStageBar::InitializeProgress.Invoke({0, 2.5f, 0});
    EXPECT_EQ(Row(bar), "CN");
}

TEST_F(StageBarTest, OneWholeStageIsEnoughAndJustUnderIsRefused) {
    struct Case {
        float max;
        const char* row;
        size_t errors;
    };
    const Case rows[] = {{0.99f, "", 1}, {1, "C", 0}, {1.01f, "C", 0}};
    for (const Case& r : rows) {
        SCOPED_TRACE(r.max);
        auto& bar = StageBar<ExampleStageBar>("Stages");
        const size_t before = h.log().Lines(LogLevel::Error).size();
        ExampleStageBar::InitializeProgress.Invoke({0, r.max, 0});
        EXPECT_EQ(Row(bar), r.row);
        EXPECT_EQ(h.log().Lines(LogLevel::Error).size() - before, r.errors);
        h.scene().Destroy(bar.gameObject());
        h.Step();
    }
    // A single stage: reaching 1 finishes the bar and completes its point.
    auto& bar = StageBar<ExampleStageBar>("Stages");
    ExampleStageBar::InitializeProgress.Invoke({0, 1, 0});
    ExampleStageBar::UpdateProgress.Invoke({1});
    EXPECT_TRUE(bar.Finished());
    EXPECT_EQ(Row(bar), "D");
}

TEST_F(StageBarTest, SmoothingSettingsAreRefused) {
    auto& bar = StageBar<ExampleStageBar>("Stages");
    const IProgressBar& contract = bar;
    EXPECT_EQ(contract.SmoothType(), ::SmoothType::None);
    EXPECT_FLOAT_EQ(contract.SmoothDuration(), 0);
    EXPECT_EQ(h.log().Lines(LogLevel::Error),
              (std::vector<std::string>{"Stage progress bars not implements smoothing.",
                                        "Stage progress bars not implements  smoothing."}));
}

}  // namespace
