// stockade: the game's entry point.
#include "app/command_line.h"
#include "host/app.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"
#include "templates/render_test_card.h"
#include "templates/ui_test_card.h"

namespace {
Json DumpGameState() { return SceneManager::instance ? SceneManager::instance->DumpState() : Json::object(); }
}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (parsed.exitStatus) return *parsed.exitStatus;
    auto buildScene = [renderTest = parsed.renderTest, uiTest = parsed.uiTest] {
        BuildGameScene();
        if (renderTest) BuildRenderTestCard();
        if (renderTest || uiTest) BuildUiTestCard();
    };
    return RunApp(parsed.options, {buildScene, DumpGameState});
}
