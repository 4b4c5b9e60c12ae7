// The frame's draw list in an attack with a crowd of 1,000 troops, as the game plays it: one
// frame of the battle, then the list built by BuildDrawList (the time reported) and the same
// list built the plain way (bench/literal_draw_list.h, the baseline in the same run). The
// counters give both per quad and their ratio; "plain_us" is the baseline's time a frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "host/camera.h"
#include "host/engine.h"
#include "host/storage.h"
#include "items/base_item_script.h"
#include "literal_draw_list.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {
constexpr double kStep = 1.0 / 60;
constexpr int kTroopsOfEachKind = 500;

// The game in a fresh data folder, attacking the first base with 1,000 troops dropped along
// its edges; they are on their way in when the measuring starts.
class CrowdBattle {
public:
    CrowdBattle() {
        char folder[] = "/tmp/stockade-draw-bench-XXXXXX";
        if (mkdtemp(folder)) _folder = folder;
        Storage::SetPersistentDataPath(_folder);
        Storage::CreateDirectory(_folder + "/StreamingAssets");
        Storage::WriteAllText(_folder + "/StreamingAssets/progress.json",
                              R"({"stock":{"gold":150,"elixir":150,"water":150,"money":150,"diamond":0},)"
                              R"("army":{"swordMan":)" + std::to_string(kTroopsOfEachKind) +
                                  R"(,"archer":)" + std::to_string(kTroopsOfEachKind) +
                                  R"(},"training":[],"construction":[]})");
        _engine = std::make_unique<Engine>();
        _engine->random.Seed(1);
        BuildGameScene();
        SceneManager& scene = *SceneManager::instance;
        for (int i = 0; i < 600 && scene.GetItemInstances().Size() == 0; ++i) Tick();
        scene.EnterAttackMode();
        for (int i = 0; i < 120 && scene.gameMode != Common::GameMode::ATTACK; ++i) Tick();
        Tick();
        if (Camera::main) Camera::main->SetViewport(1280, 720);
        for (int i = 0; i < 2 * kTroopsOfEachKind; ++i) {
            scene.selectedUnit = i % 2;
            auto evt = std::make_shared<CameraEvent>();
            const float along = static_cast<float>(i % 40), side = static_cast<float>(i / 40 % 4);
            const Vec3 edges[] = {{along, 0, side}, {side, 0, along}, {along, 0, 43 - side}, {43 - side, 0, along}};
            evt->point = edges[i % 4];
            scene.OnTapGround(evt);
            if (i % 8 == 0) Tick();
        }
        Tick(30);
    }
    ~CrowdBattle() {
        _engine.reset();
        Storage::SetPersistentDataPath("");
        std::error_code ignored;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ignored);
    }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            _engine->Tick(kStep, kStep);
            _engine->input.BeginFrame();
        }
    }

private:
    std::string _folder;
    std::unique_ptr<Engine> _engine;
};

void BM_DrawListOfACrowdBattle(benchmark::State& state) {
    CrowdBattle battle;
    if (!Camera::main) {
        state.SkipWithError("the game scene has no camera");
        return;
    }
    using Clock = std::chrono::steady_clock;
    DrawList fast, plain;
    double fastSeconds = 0, plainSeconds = 0, quads = 0;
    for (auto _ : state) {
        battle.Tick();  // troops walk, animate, fight and fall between the lists
        const auto start = Clock::now();
        BuildDrawList(*Camera::main, fast);
        const auto middle = Clock::now();
        LiteralDrawList::Build(*Camera::main, plain);
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(seconds);
        fastSeconds += seconds;
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        quads += static_cast<double>(fast.vertices.size() / 6);
        benchmark::DoNotOptimize(plain.vertices.data());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["quads"] = quads / frames;
    state.counters["batches"] = static_cast<double>(fast.batches.size());
    state.counters["ns_per_quad"] = fastSeconds * 1e9 / quads;
    state.counters["plain_ns_per_quad"] = plainSeconds * 1e9 / quads;
    state.counters["plain_us"] = plainSeconds * 1e6 / frames;
    state.counters["plain_over_fast"] = plainSeconds / fastSeconds;
}

// A fixed number of frames, so that every run measures the same stretch of the battle.
BENCHMARK(BM_DrawListOfACrowdBattle)->Iterations(900)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
