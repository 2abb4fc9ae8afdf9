// bench/widgets/widgets_frame.cpp
// Frames of the widgets' per-frame work on the fixed-step harness, with the
// heap allocations made during the measured frames (operator new and malloc
// counted):
//   Smoothing: N object bars moving their values step by step (the value
//   routine, a physics-step wait each pass) and N needle gauges easing
//   towards their sliders. Should allocate nothing per frame.
//   DemoController: ExampleController sending both bars' updates every
//   frame through the channels.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/game_object.h"
#include "engine/core/testing/alloc_counter.h"
#include "engine/core/testing/harness.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "game/feedback/directional_indicator_arc.h"
#include "game/progressbars/example_bars.h"
#include "game/progressbars/example_controller.h"

namespace {

using namespace rs;

void Smoothing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Harness h(0.02f);
    for (int i = 0; i < n; ++i) {
        GameObject& go = h.Create("Bar");
        Image& image = go.AddComponent<Image>();
        auto& bar = go.AddComponent<ExampleGOProgressBar>();
        bar.progressBarImage = Ref<Image>(&image);
        bar.smoothType = ::SmoothType::ActuallyAndVisually;
        bar.smoothDuration = 1e6f;  // keeps moving for the whole run
        bar.Initialize(0, 1e9f, 0);
        bar.UpdateCurrentProgress(1e9f);

        GameObject& gauge = h.Create("Gauge");
        Slider& slider = gauge.AddComponent<Slider>();
        slider.SetMaxValue(10);
        slider.SetValue(10);
        RectTransform& pin = h.Create("Pin", &gauge.transform()).AddComponent<RectTransform>();
        auto& arc = gauge.AddComponent<DirectionalIndicator_Arc>();
        arc.rollBar = Ref<Slider>(&slider);
        arc.pinContainer = Ref<RectTransform>(&pin);
        arc.step = 90;
        arc.smoothStep = 0.01f;
    }
    h.Step(10);
    const long before = rs::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        h.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(rs::AllocationCount() - before) / double(frames);
}
BENCHMARK(Smoothing)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void DemoController(benchmark::State& state) {
    Harness h(0.02f);
    for (const char* name : {"Green", "Red"}) {
        GameObject& go = h.Create(name);
        Image& image = go.AddComponent<Image>();
        if (name[0] == 'G') go.AddComponent<FirstExampleProgressBar>().progressBarImage = Ref<Image>(&image);
        else go.AddComponent<SecondExampleProgressBar>().progressBarImage = Ref<Image>(&image);
    }
    h.Create("Controller").AddComponent<ExampleController>();
    h.Step(10);
    const long before = rs::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        h.Step();
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(rs::AllocationCount() - before) / double(frames);
}
BENCHMARK(DemoController)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
