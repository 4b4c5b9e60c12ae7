// What a recording's state hash costs: the hash of the default home base (its 143 items, the
// twenty troops at their camps among them) against one frame of that base played, the
// baseline. A recording takes one hash every 60 frames, so the ratio over 60 is its share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/engine.h"
#include "host/state_hash.h"
#include "host/storage.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {

// The default home base, loaded in a data folder of its own that goes with it.
class HomeBase {
public:
    HomeBase() {
        std::string folder = (std::filesystem::temp_directory_path() / "stockade-hash-XXXXXX").string();
        if (::mkdtemp(folder.data())) _folder = folder;
        Storage::SetPersistentDataPath(_folder);
        _engine.random.Seed(1);
        BuildGameScene();
        for (int i = 0; i < 120; ++i) Frame();  // loaded, the curtain open
    }
    ~HomeBase() {
        _engine.DestroyAll();
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }
    void Frame() { _engine.Tick(1.0 / 60, 1.0 / 60); }

private:
    Engine _engine;
    std::string _folder;
};

HomeBase& Base() {
    static HomeBase base;
    return base;
}

void BM_HomeBaseFrame(benchmark::State& state) {
    HomeBase& base = Base();
    for (auto _ : state) base.Frame();
}

void BM_HomeBaseStateHash(benchmark::State& state) {
    Base();
    for (auto _ : state) {
        StateHash hash;
        SceneManager::instance->HashState(hash);
        benchmark::DoNotOptimize(hash.Value());
    }
    state.counters["items"] = static_cast<double>(SceneManager::instance->GetItemInstances().Size());
}

BENCHMARK(BM_HomeBaseFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HomeBaseStateHash)->Unit(benchmark::kMicrosecond);

}  // namespace
