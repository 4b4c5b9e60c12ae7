// The cost of one frame with N live units: each has an Update and, in the second case, a
// routine that wakes every half second. The first case is the baseline, so the ratio of the
// two shows what routines add to a frame.
#include <benchmark/benchmark.h>

#include "host/engine.h"

namespace {

// A unit that nudges itself along every frame.
class Walker : public Component {
public:
    float distance = 0;
    void Update() override {
        distance += GameClock().deltaTime * 1.5f;
        benchmark::DoNotOptimize(distance);
    }
};

// The same unit with a routine that checks in every half second, like a builder at work.
class Worker : public Walker {
public:
    int shifts = 0;
    void Awake() override { StartRoutine(Work()); }

private:
    Routine Work() {
        for (;;) {
            co_await Wait(0.5f);
            ++shifts;
            benchmark::DoNotOptimize(shifts);
        }
    }
};

template <class Unit>
void FrameLoop(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Engine engine;
    SceneObject* camp = SceneObject::Create("Camp");
    for (int i = 0; i < count; ++i) SceneObject::Create("Unit", camp)->AddComponent<Unit>();
    engine.Tick(1.0 / 60, 1.0 / 60);  // every Start out of the way
    for (auto _ : state) engine.Tick(1.0 / 60, 1.0 / 60);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["routines"] = static_cast<double>(engine.RoutineCount());
}

void BM_FrameUpdateOnly(benchmark::State& state) { FrameLoop<Walker>(state); }
void BM_FrameUpdateAndRoutine(benchmark::State& state) { FrameLoop<Worker>(state); }

BENCHMARK(BM_FrameUpdateOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUpdateAndRoutine)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
