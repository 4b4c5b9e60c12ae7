// One whole gesture frame of the camera controller in the loaded home base with 500 items
// that can be picked: a tap on bare ground (every pick a tap makes: items and ground at the
// press and the release, the ground tap, the pan's first sample) and a frame of panning.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "camera/camera_manager.h"
#include "host/engine.h"
#include "host/storage.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {
constexpr int kPickable = 500;
constexpr int kWall = 7666;

struct GestureScene {
    std::unique_ptr<Engine> engine;
    CameraManager* cameras = nullptr;
    size_t pickable = 0;

    std::string dataDir = (std::filesystem::temp_directory_path() / "stockade-bench-XXXXXX").string();

    GestureScene() {
        if (!::mkdtemp(dataDir.data())) dataDir = "/tmp";
        Storage::SetPersistentDataPath(dataDir);
        engine = std::make_unique<Engine>();
        engine->random.Seed(3);
        BuildGameScene();
        for (int i = 0; i < 600 && SceneManager::instance->GetItemInstances().Size() == 0; ++i)
            engine->Tick(1.0 / 60, 1.0 / 60);
        SceneManager& scene = *SceneManager::instance;
        auto countPickable = [&] {
            size_t n = 0;
            for (BaseItemScript* item : scene.GetAllItems()) n += !item->IsCharacter();
            return n;
        };
        // Walls along the far edges of the ground, away from where the taps land.
        for (int i = 0; countPickable() < kPickable; ++i)
            scene.AddItem(kWall, -1, i % 44, 40 + (i / 44) % 4, true, true);
        engine->Tick(1.0 / 60, 1.0 / 60);
        engine->input.BeginFrame();
        cameras = CameraManager::instance;
        pickable = countPickable();
    }
    ~GestureScene() {
        engine.reset();
        std::error_code ec;
        if (dataDir != "/tmp") std::filesystem::remove_all(dataDir, ec);
    }
};

GestureScene& Scene() {
    static GestureScene scene;
    return scene;
}

void BM_GestureFrameTapOnBareGround(benchmark::State& state) {
    GestureScene& s = Scene();
    Input& input = s.engine->input;
    const Vec3 p = s.cameras->MainCamera->WorldToScreenPoint({8, 0, 8});
    for (auto _ : state) {
        input.BeginFrame();
        input.MovePointer({p.x, p.y});
        input.Press(0);
        input.Release(0);
        s.cameras->Update();
    }
    state.counters["pickable items"] = static_cast<double>(s.pickable);
}
BENCHMARK(BM_GestureFrameTapOnBareGround);

void BM_GestureFramePan(benchmark::State& state) {
    GestureScene& s = Scene();
    Input& input = s.engine->input;
    input.BeginFrame();
    input.MovePointer({640, 360});
    input.Press(0);
    s.cameras->Update();
    float x = 640;
    for (auto _ : state) {
        input.BeginFrame();
        x = x > 700 ? 580 : x + 30;  // back and forth, well past the pan threshold
        input.MovePointer({x, 360});
        s.cameras->Update();
    }
    input.BeginFrame();
    input.Release(0);
    s.cameras->Update();
}
BENCHMARK(BM_GestureFramePan);
}  // namespace
