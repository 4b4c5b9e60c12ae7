// stockade: the game's entry point.
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "host/app.h"
#include "host/data_folder_lock.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"
#include "templates/render_test_card.h"
#include "templates/ui_test_card.h"

namespace {
Json DumpGameState() { return SceneManager::instance ? SceneManager::instance->DumpState() : Json::object(); }
void HashGameState(StateHash& hash) {
    if (SceneManager::instance) SceneManager::instance->HashState(hash);
}

// One game per data folder, for the whole run: two games would each save their own base
// over the other's.
std::optional<int> ClaimDataFolder(DataFolderLock& lock, const std::string& folder) {
    long holder = 0;
    std::string why;
    switch (lock.Acquire(folder, &holder, &why)) {
        case DataFolderLock::Result::HELD:
            return std::nullopt;
        case DataFolderLock::Result::IN_USE:
            std::fprintf(stderr, "stockade: %s is in use by another Stockade (pid %s)\n", folder.c_str(),
                         holder ? std::to_string(holder).c_str() : "unknown");
            return 2;
        case DataFolderLock::Result::FAILED:
            break;
    }
    std::fprintf(stderr, "stockade: the data folder %s cannot be used: %s\n", folder.c_str(), why.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (parsed.exitStatus) return *parsed.exitStatus;
    DataFolderLock lock;  // held until the program returns; the system lets it go on a crash
    auto buildScene = [renderTest = parsed.renderTest, uiTest = parsed.uiTest] {
        BuildGameScene();
        if (renderTest) BuildRenderTestCard();
        if (renderTest || uiTest) BuildUiTestCard();
    };
    auto claim = [&lock](const std::string& folder) { return ClaimDataFolder(lock, folder); };
    return RunApp(parsed.options, {buildScene, DumpGameState, claim, HashGameState});
}
