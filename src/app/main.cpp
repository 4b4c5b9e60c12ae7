// stockade: the game's entry point.
#include "app/command_line.h"
#include "host/app.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"
#include "templates/render_test_card.h"

namespace {
Json DumpGameState() { return SceneManager::instance ? SceneManager::instance->DumpState() : Json::object(); }
}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (parsed.exitStatus) return *parsed.exitStatus;
    auto buildScene = [renderTest = parsed.renderTest] {
        BuildGameScene();
        if (renderTest) BuildRenderTestCard();
    };
    return RunApp(parsed.options, {buildScene, DumpGameState});
}
