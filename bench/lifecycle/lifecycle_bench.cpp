// bench/lifecycle/lifecycle_bench.cpp
// Cost per operation of what an object pool does hundreds of times a
// second, on a 20-object template (a root, four groups of four children and
// three leaves; each object with a component that has Update and a routine
// started from OnEnable):
//   SpawnDestroy          Instantiate the template, Destroy it, end the frame
//   DeactivateActivate    SetActive(false) then SetActive(true) on the copy
// "allocs/op" counts heap allocations per operation.
#include <benchmark/benchmark.h>

#include "engine/core/testing/alloc_counter.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/testing/harness.h"

using namespace rs;

struct Pooled : Component {
    int frames = 0;
    void OnEnable() override { StartCoroutine(Tick()); }
    void Update() override { ++frames; }
    Routine Tick() {
        for (;;) co_await NextFrame{};
    }
};
RS_COMPONENT(Pooled, "BenchPooled") {}

namespace {

// A detached template of 20 objects, each with a Pooled.
GameObject& MakeTemplate(Scene& scene) {
    GameObject& root = scene.CreateDetached("Pooled");
    root.AddComponent<Pooled>();
    for (int g = 0; g < 4; ++g) {
        GameObject& group = scene.CreateDetached("Group");
        group.AddComponent<Pooled>();
        group.transform().SetParent(&root.transform(), false);
        for (int k = 0; k < 3; ++k) {
            GameObject& kid = scene.CreateDetached("Kid");
            kid.AddComponent<Pooled>();
            kid.transform().SetParent(&group.transform(), false);
        }
    }
    for (int l = 0; l < 3; ++l) {
        GameObject& leaf = scene.CreateDetached("Leaf");
        leaf.AddComponent<Pooled>();
        leaf.transform().SetParent(&root.transform(), false);
    }
    return root;
}

void SpawnDestroy(benchmark::State& state) {
    Harness h;
    GameObject& proto = MakeTemplate(h.scene());
    long allocs = 0, ops = 0;
    for (auto _ : state) {
        long before = AllocationCount();
        GameObject& copy = h.scene().Instantiate(proto);
        h.scene().Destroy(copy);
        h.scene().FlushDestroyed();
        allocs += AllocationCount() - before;
        ++ops;
        if (ops % 64 == 0) h.Step();  // lets the frame's lists settle, as play does
    }
    state.counters["allocs/op"] = double(allocs) / double(ops);
}
BENCHMARK(SpawnDestroy);

void DeactivateActivate(benchmark::State& state) {
    Harness h;
    GameObject& copy = h.scene().Instantiate(MakeTemplate(h.scene()));
    h.Step();
    long allocs = 0, ops = 0;
    for (auto _ : state) {
        long before = AllocationCount();
        copy.SetActive(false);
        copy.SetActive(true);
        allocs += AllocationCount() - before;
        ++ops;
        // Routines stopped by the deactivation leave the scheduler at its
        // next pass; a frame now and then keeps that list from growing.
        if (ops % 64 == 0) h.Step();
    }
    state.counters["allocs/op"] = double(allocs) / double(ops);
}
BENCHMARK(DeactivateActivate);

}  // namespace

BENCHMARK_MAIN();
