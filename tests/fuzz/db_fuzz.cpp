// Fuzz target "db": a saved game (db.json) opened and loaded into the home base of a game
// scene built once for the run, as a start does it. The base that loads round-trips: saved
// and loaded again, the same items stand in the same places under the same ids.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "data/data_base_manager.h"
#include "fuzz_support.h"
#include "host/engine.h"
#include "host/storage.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"
#include "windows/ui_manager.h"

namespace {

constexpr double kStep = 1.0 / 60;

using Placement = std::tuple<int, int, int, int>;  // instance id, item id, x, z

// The buildings standing (troops walk about and are counted, not saved).
std::vector<Placement> StandingBase() {
    std::vector<Placement> base;
    for (const BaseItemScript* item : SceneManager::instance->GetAllItems())
        if (!item->IsCharacter() && item->itemData)
            base.emplace_back(item->instanceId, item->itemData->id, item->GetPositionX(), item->GetPositionZ());
    std::sort(base.begin(), base.end());
    return base;
}

// Reads db.json as a start does and loads the home base from it; the items the previous load
// left go at once, as they would at the end of the frame.
std::vector<Placement> OpenAndLoad(Engine& engine) {
    DataBaseManager::instance->EnsureGameDataFileExists();
    // What going home does, without the curtain's half second of frames: EnterNormalMode
    // (without a window manager it only starts the count of the troops over), then the load
    // the curtain would call.
    UIManager* windows = std::exchange(UIManager::instance, nullptr);
    SceneManager::instance->EnterNormalMode();
    UIManager::instance = windows;
    SceneManager::instance->LoadUserScene();
    engine.FlushDestroyed();
    return StandingBase();
}

Engine& Game() {
    // Never destroyed: the object table it empties on destruction is gone by then at exit.
    static Engine* engine = [] {
        fuzz::QuietLog();
        fuzz::DataFolder();
        auto e = std::make_unique<Engine>();
        e->random.Seed(12345);
        BuildGameScene();
        for (int i = 0; i < 600 && SceneManager::instance->GetItemInstances().Size() == 0; ++i) {
            e->Tick(kStep, kStep);
            e->input.BeginFrame();
        }
        if (SceneManager::instance->GetItemInstances().Size() == 0) fuzz::Fail("the home base never loaded");
        return e.release();
    }();
    return *engine;
}

// Unreadable files are moved aside next to db.json; they would pile up over a run.
void RemoveAllBut(const std::string& folder, const std::string& keep) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename() != keep) std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

// The game scene is built before the first input, so that building it is not timed as one.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Game();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine& engine = Game();
    const std::string folder = fuzz::DataFolder() + "/StreamingAssets";
    RemoveAllBut(folder, "");
    fuzz::WriteFile(folder + "/db.json", fuzz::Bytes(data, size));
    const auto parsed = GameData::Parse(std::string(fuzz::Bytes(data, size)));
    if (!parsed || parsed->sceneData.items.empty()) {
        // Every such file starts the default base: opening it is what differs, loading it is not.
        DataBaseManager::instance->EnsureGameDataFileExists();
        if (!parsed && Storage::FileExists(folder + "/db.json") && !DataBaseManager::instance->Data().sceneData.items.empty())
            fuzz::Fail("an unreadable db.json was taken as a base");
        return 0;
    }
    const std::vector<Placement> loaded = OpenAndLoad(engine);

    DataBaseManager::instance->SaveDataBase();
    RemoveAllBut(folder, "db.json");
    const std::string saved = Storage::ReadAllText(folder + "/db.json").value_or("");
    if (!GameData::Parse(saved)) fuzz::Fail("the game saved a db.json it cannot read");
    const std::vector<Placement> reloaded = OpenAndLoad(engine);
    if (reloaded != loaded) fuzz::Fail("the base changed on its way through db.json");
    engine.Tick(kStep, kStep);  // one frame of the loaded base: every item starts and updates
    engine.input.BeginFrame();
    return 0;
}
