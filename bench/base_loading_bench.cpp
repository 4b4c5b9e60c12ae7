// Entering a base and placing in it: a home base of N walls against one of N small trees (the
// same footprint, pictures and components, but no joins), at two sizes so that a cost growing
// with the square shows as a ratio of four instead of two; one wall or tree placed and removed
// in play in a base of 500 walls; and the default base entered with an army of 2,000 troops at
// its camps, against the same base without camps (so without troops).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/built_in_layouts.h"
#include "data/data_base_manager.h"
#include "host/engine.h"
#include "host/storage.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {
constexpr int kWall = 7666, kTree = 1251, kBuilderHut = 3635, kArmyCamp = 2728;  // the tree is one cell, like a wall

struct Game {
    std::unique_ptr<Engine> engine;
    std::string dataDir = (std::filesystem::temp_directory_path() / "stockade-bench-XXXXXX").string();

    Game() {
        if (!::mkdtemp(dataDir.data())) dataDir = "/tmp";
        Storage::SetPersistentDataPath(dataDir);
        std::filesystem::create_directories(dataDir + "/StreamingAssets");
        Storage::WriteAllText(dataDir + "/StreamingAssets/progress.json",
                              R"({"stock":{"gold":150,"elixir":150,"water":150,"money":150,"diamond":0},)"
                              R"("army":{"swordMan":1000,"archer":1000},"training":[],"construction":[]})");
        engine = std::make_unique<Engine>();
        engine->random.Seed(3);
        BuildGameScene();
        for (int i = 0; i < 600 && SceneManager::instance->GetItemInstances().Size() == 0; ++i) Tick();
    }
    ~Game() {
        engine.reset();
        std::error_code ec;
        if (dataDir != "/tmp") std::filesystem::remove_all(dataDir, ec);
    }
    void Tick() { engine->Tick(1.0 / 60, 1.0 / 60); }
    // The saved base becomes a builder hut in the far corner and `count` items of one kind in
    // rows from the near corner, with no army to place.
    void SaveBase(int itemId, int count) {
        std::vector<ItemData>& items = DataBaseManager::instance->GetScene().items;
        items.clear();
        items.push_back({1, kBuilderHut, 40, 40});
        for (int i = 0; i < count; ++i) items.push_back({100 + i, itemId, i % 44, i / 44});
    }
};

Game& TheGame() {
    static Game game;
    return game;
}

void EnterBase(benchmark::State& state, int itemId) {
    Game& game = TheGame();
    game.SaveBase(itemId, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SceneManager::instance->LoadUserScene();
        state.PauseTiming();
        game.Tick();  // the old base is freed at the end of a frame
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(SceneManager::instance->GetItemInstances().Size());
}
void BM_EnterBaseOfWalls(benchmark::State& state) { EnterBase(state, kWall); }
void BM_EnterBaseOfTrees(benchmark::State& state) { EnterBase(state, kTree); }
// Fixed counts: the frame between two entries is not timed, and would otherwise be run
// until the entries alone fill the benchmark's time.
BENCHMARK(BM_EnterBaseOfWalls)->Arg(250)->Arg(500)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterBaseOfTrees)->Arg(250)->Arg(500)->Iterations(30)->Unit(benchmark::kMillisecond);

// The army stands only where there are camps: without them, entering places no troop. The base
// is entered as a return home enters it, behind the curtain (which also counts the army afresh);
// an iteration's time is its longest frame, the one that builds the base.
void EnterDefaultBase(benchmark::State& state, bool camps) {
    Game& game = TheGame();
    std::vector<ItemData>& items = DataBaseManager::instance->GetScene().items;
    items = SceneData::FromLayout(kDefaultSceneData).items;
    if (!camps) std::erase_if(items, [](const ItemData& e) { return e.itemId == kArmyCamp; });
    for (auto _ : state) {
        SceneManager::instance->EnterNormalMode();
        double longest = 0;
        for (int i = 0; i < 60; ++i) {
            const auto start = std::chrono::steady_clock::now();
            game.Tick();
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(longest);
    }
    state.counters["items"] = static_cast<double>(SceneManager::instance->GetItemInstances().Size());
}
void BM_EnterDefaultBaseWith2000Troops(benchmark::State& state) { EnterDefaultBase(state, true); }
void BM_EnterDefaultBaseWithoutCamps(benchmark::State& state) { EnterDefaultBase(state, false); }
BENCHMARK(BM_EnterDefaultBaseWith2000Troops)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnterDefaultBaseWithoutCamps)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void PlaceInBaseOfWalls(benchmark::State& state, int itemId) {
    Game& game = TheGame();
    game.SaveBase(kWall, 500);
    SceneManager& scene = *SceneManager::instance;
    scene.LoadUserScene();
    game.Tick();
    int placed = 0;
    for (auto _ : state) {
        // At the end of the last row of walls, so that a wall placed there joins.
        BaseItemScript* item = scene.AddItem(itemId, -1, 16, 11, true, true);
        scene.RemoveItem(item);
        if (++placed % 100 == 0) {
            state.PauseTiming();
            game.Tick();  // frees the items removed
            state.ResumeTiming();
        }
    }
}
void BM_PlaceWallAmong500Walls(benchmark::State& state) { PlaceInBaseOfWalls(state, kWall); }
void BM_PlaceTreeAmong500Walls(benchmark::State& state) { PlaceInBaseOfWalls(state, kTree); }
BENCHMARK(BM_PlaceWallAmong500Walls)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaceTreeAmong500Walls)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
