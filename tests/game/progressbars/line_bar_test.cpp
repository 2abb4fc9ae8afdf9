// tests/game/progressbars/line_bar_test.cpp
// The object line bar: progress and fill rules, the once-per-start finish
// with its log lines, and the two smoothing routines step by step.
#include <vector>

#include "tests/game/progressbars/bar_fixture.h"

using namespace rs;
using bars_test::BarTest;

namespace {

using LineBarTest = BarTest;

TEST_F(LineBarTest, FullStartCountsDownAndFinishesOnceAtZero) {
    auto& bar = LineBar<ExampleGOProgressBar>("Health");
    int finishes = 0;
    bar.OnProgressFinished().Add([&] {
        ++finishes;
        EXPECT_FALSE(bar.Finished());  // callbacks run before the flag is set
    });
    bar.Initialize(0, 100, 100);
    EXPECT_TRUE(bar.Decrease());
    EXPECT_FALSE(bar.Finished());
    EXPECT_TRUE(h.log().Contains(
        "Initialized Health with Values (click for full details)\n MinValue = 0, MaxValue = 100, CurrentValue = "
        "100.\n Is this progress decreasing?=True.\n Visual behaviour == SameAsActual\n Fill direction == Original"));
    EXPECT_EQ(finishes, 0);  // a start never checks for the finish

    bar.UpdateCurrentProgress(50);
    EXPECT_EQ(finishes, 0);
    bar.UpdateCurrentProgress(0);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(bar.Finished());
    EXPECT_EQ(h.log().Count("Finish was triggered in Health with CurrentProgress() == 0"), 1);
    bar.UpdateCurrentProgress(-10);
    EXPECT_EQ(finishes, 1);
    EXPECT_FLOAT_EQ(bar.CurrentProgress(), -0.1f);  // not clamped
}

TEST_F(LineBarTest, PartStartCountsUpAndFinishesAtTheMaximum) {
    auto& bar = LineBar<ExampleGOProgressBar>("Charge");
    int finishes = 0;
    bar.OnProgressFinished().Add([&] { ++finishes; });
    bar.Initialize(0, 100, 40);
    EXPECT_FALSE(bar.Decrease());
    bar.UpdateCurrentProgress(99.5f);
    EXPECT_EQ(finishes, 0);
    bar.UpdateCurrentProgress(120);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(h.log().Contains("Finish was triggered in Charge with CurrentProgress() == 1"));

    // A restart clears Finished; Decrease is only ever set, never cleared.
    bar.Initialize(0, 100, 100);
    bar.Initialize(0, 100, 10);
    EXPECT_FALSE(bar.Finished());
    EXPECT_TRUE(bar.Decrease());
}

TEST_F(LineBarTest, FillFollowsBehaviourAndDirection) {
    struct Row {
        ::VisualBehaviour behaviour;
        ::FillDirection direction;
        float value;
        float fill;
        Image::FillOrigin origin;
        float min = 0, max = 100;
    };
    const std::vector<Row> rows = {
        {::VisualBehaviour::SameAsActual, ::FillDirection::Original, 25, 0.25f, Image::FillOrigin::Left},
        {::VisualBehaviour::InvertedRelativeToActual, ::FillDirection::Original, 25, 0.75f, Image::FillOrigin::Left},
        {::VisualBehaviour::SameAsActual, ::FillDirection::Reverted, 25, 0.25f, Image::FillOrigin::Right},
        {::VisualBehaviour::InvertedRelativeToActual, ::FillDirection::Reverted, 100, 0, Image::FillOrigin::Right},
        // A range of 2 to 10: the inverse subtracts the minimum once more.
        {::VisualBehaviour::SameAsActual, ::FillDirection::Original, 4, 0.25f, Image::FillOrigin::Left, 2, 10},
        {::VisualBehaviour::InvertedRelativeToActual, ::FillDirection::Original, 4, 0.5f, Image::FillOrigin::Left, 2,
         10},
        {::VisualBehaviour::InvertedRelativeToActual, ::FillDirection::Original, 6, 0.25f, Image::FillOrigin::Left, 2,
         10},
    };
    for (const Row& r : rows) {
        auto& bar = LineBar<ExampleGOProgressBar>("Bar");
        bar.visualBehaviour = r.behaviour;
        bar.fillDirection = r.direction;
        bar.Initialize(r.min, r.max, r.min);
        bar.UpdateCurrentProgress(r.value);
        const Image& image = *bar.progressBarImage;
        EXPECT_FLOAT_EQ(image.fillAmount(), r.fill) << static_cast<int>(r.behaviour) << " " << r.value;
        EXPECT_FLOAT_EQ(bar.CurrentVisualProgress(), r.fill);
        EXPECT_EQ(image.type, Image::Type::Filled);
        EXPECT_EQ(image.fillMethod, Image::FillMethod::Horizontal);
        EXPECT_EQ(image.fillOrigin, r.origin);
    }
    // A Reverted fill of 0.25 covers the right quarter of the image.
    ScreenRect full{0, 0, 100, 10};
    ScreenRect shown = FilledRect(full, 0.25f, Image::FillOrigin::Right);
    EXPECT_FLOAT_EQ(shown.x, 75);
    EXPECT_FLOAT_EQ(shown.width, 25);
}

TEST_F(LineBarTest, ReversedRangeIsLoggedAtEachCheckBeforeTheFinish) {
    auto& bar = LineBar<ExampleGOProgressBar>("Odd");
    bar.Initialize(100, 0, 50);
    h.log().Clear();
    bar.UpdateCurrentProgress(60);
    bar.UpdateCurrentProgress(70);
    EXPECT_EQ(h.log().Lines(LogLevel::Error).size(), 2u);
    EXPECT_TRUE(h.log().ContainsSubstring("range is reversed"));
}

TEST_F(LineBarTest, OnlyAMinimumAboveTheMaximumIsAReversedRange) {
    // Minimum 5 against maxima of 4, 5 and 6: only the first is reversed
    // (said at the check of an update).
    for (auto [max, lines] : {std::pair{4.0f, 1u}, std::pair{5.0f, 0u}, std::pair{6.0f, 0u}}) {
        SCOPED_TRACE(max);
        h.log().Clear();
        auto& bar = LineBar<ExampleGOProgressBar>("Bar");
        bar.Initialize(5, max, 5);
        bar.UpdateCurrentProgress(5);
        size_t reversed = 0;
        for (const std::string& line : h.log().Lines(LogLevel::Error))
            reversed += line.find("range is reversed") != std::string::npos;
        EXPECT_EQ(reversed, lines);
        h.scene().Destroy(bar.gameObject());
        h.Step();
    }
}

TEST_F(LineBarTest, VisuallyOnlyFinishesAtTheCallAndTheFillCatchesUp) {
    auto& bar = LineBar<ExampleGOProgressBar>("Bar", ::SmoothType::VisuallyOnly, 0.5f);
    float fillAtFinish = -1;
    bar.OnProgressFinished().Add([&] { fillAtFinish = bar.progressBarImage->fillAmount(); });
    bar.Initialize(0, 100, 0);
    bar.UpdateCurrentProgress(100);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 100);
    EXPECT_TRUE(bar.Finished());
    EXPECT_FLOAT_EQ(fillAtFinish, 0);  // before the fill moved
    EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 0);

    // The step grows with the elapsed time: after 0.02 s at most 0.04 of the
    // image, after 0.04 s 0.08 more, ... until the fill is whole.
    h.StepSeconds(0.05f);  // two physics steps
    const float first = bar.progressBarImage->fillAmount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 0.2f);
    EXPECT_TRUE(h.StepUntil([&] { return bar.runningRoutines() == 0; }, 120));
    EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 1);
}

TEST_F(LineBarTest, VisualTargetBeyondTheRangeIsClampedSoTheRoutineEnds) {
    auto& bar = LineBar<ExampleGOProgressBar>("Bar", ::SmoothType::VisuallyOnly, 0.2f);
    bar.Initialize(0, 100, 50);
    bar.UpdateCurrentProgress(150);  // a fill of 1.5, which no image holds
    EXPECT_TRUE(h.StepUntil([&] { return bar.runningRoutines() == 0; }, 120));
    EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 1);
    bar.UpdateCurrentProgress(-40);
    EXPECT_TRUE(h.StepUntil([&] { return bar.runningRoutines() == 0; }, 120));
    EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 0);
}

TEST_F(LineBarTest, ActuallyAndVisuallyMovesTheValueAndFinishesInTheStepThatReachesTheEnd) {
    auto& bar = LineBar<ExampleGOProgressBar>("Bar", ::SmoothType::ActuallyAndVisually, 0.01f);
    std::vector<float> seen;  // CurrentValue after each frame
    float valueAtFinish = -1;
    size_t framesBeforeFinish = 0;
    bar.OnProgressFinished().Add([&] {
        valueAtFinish = bar.CurrentValue();
        framesBeforeFinish = seen.size();
    });
    bar.Initialize(0, 100, 0);
    bar.UpdateCurrentProgress(100);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 0);  // the first pass moves nothing
    EXPECT_FALSE(bar.Finished());
    for (int i = 0; i < 60 && !bar.Finished(); ++i) {
        h.Step();
        seen.push_back(bar.CurrentValue());
    }
    ASSERT_TRUE(bar.Finished());
    EXPECT_FLOAT_EQ(valueAtFinish, 100);
    // The finish came in the frame whose physics step brought the value to
    // the end, and the frame before it the value was still short of it.
    ASSERT_EQ(framesBeforeFinish + 1, seen.size());
    EXPECT_FLOAT_EQ(seen.back(), 100);
    EXPECT_LT(seen[seen.size() - 2], 100);
    ASSERT_GE(seen.size(), 3u);
    // The approach accelerates: each physics step moves at least as far as
    // the one before (frames without a physics step move nothing).
    std::vector<float> moves;
    for (size_t i = 1; i < seen.size(); ++i)
        if (seen[i] != seen[i - 1]) moves.push_back(seen[i] - seen[i - 1]);
    ASSERT_GE(moves.size(), 3u);
    for (size_t i = 1; i + 1 < moves.size(); ++i) EXPECT_GE(moves[i], moves[i - 1] - 1e-3f);
    EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 1);
    h.Step(2);
    EXPECT_EQ(bar.runningRoutines(), 0);
}

// Smoothing down goes down: from 80 to 30 of 0..100 the value (or only the
// fill) falls frame by frame, never above where it started nor below the
// target, and ends on the target.
TEST_F(LineBarTest, SmoothingDownwardsFallsStraightToTheTarget) {
    for (::SmoothType smooth : {::SmoothType::VisuallyOnly, ::SmoothType::ActuallyAndVisually}) {
        const bool valueToo = smooth == ::SmoothType::ActuallyAndVisually;
        SCOPED_TRACE(valueToo ? "value and visual" : "visual only");
        auto& bar = LineBar<ExampleGOProgressBar>(valueToo ? "Both" : "Visual", smooth, 0.5f);
        bar.Initialize(0, 100, 80);
        bar.UpdateCurrentProgress(30);
        float last = 0.8f;
        for (int i = 0; i < 200 && bar.runningRoutines() > 0; ++i) {
            h.Step();
            const float now = valueToo ? bar.CurrentValue() / 100 : bar.progressBarImage->fillAmount();
            EXPECT_LE(now, last) << "frame " << i;
            EXPECT_GE(now, 0.3f) << "frame " << i;
            last = now;
        }
        EXPECT_EQ(bar.runningRoutines(), 0);
        EXPECT_FLOAT_EQ(bar.progressBarImage->fillAmount(), 0.3f);
        EXPECT_FLOAT_EQ(bar.CurrentValue(), 30);
        EXPECT_FALSE(bar.Finished());
    }
}

}  // namespace

TEST(LineBarSmoothing, CountsGameTimeFromItsStart) {
    // Half a second of frames at half speed first, so game time (0.25 s)
    // and unscaled time (0.5 s) differ when the smoothing starts; then 0.1 s
    // of game time in 0.02 s frames, or in one frame of 1 s with the cap at
    // 0.2 s. The fill, 2 s for the whole range, moves a little: nothing
    // measured on the wrong clock (a standstill, or a jump to the target).
    struct Case {
        const char* name;
        ::SmoothType smooth;
        float frame;
        int frames;
    } cases[] = {
        {"visual only, 0.02 s frames", ::SmoothType::VisuallyOnly, 0.02f, 10},
        {"value and visual, 0.02 s frames", ::SmoothType::ActuallyAndVisually, 0.02f, 10},
        {"visual only, a frame longer than the cap", ::SmoothType::VisuallyOnly, 1.0f, 1},
        {"value and visual, a frame longer than the cap", ::SmoothType::ActuallyAndVisually, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness local(1.0f / 60);
        local.engine().time().maximumDeltaTime = 0.2f;
        Time::SetTimeScale(0.5f);
        local.Step(30);
        GameObject& go = local.Create("Bar");
        Image& image = go.AddComponent<Image>();
        auto& bar = go.AddComponent<ExampleGOProgressBar>();
        bar.progressBarImage = Ref<Image>(&image);
        bar.smoothType = c.smooth;
        bar.smoothDuration = 2;
        bar.Initialize(0, 1, 0);
        bar.UpdateCurrentProgress(0.5f);
        for (int i = 0; i < c.frames; ++i) local.engine().Step(c.frame);
        EXPECT_GT(image.fillAmount(), 0.05f);
        EXPECT_LT(image.fillAmount(), 0.3f);
        Time::SetTimeScale(1);
    }
}
