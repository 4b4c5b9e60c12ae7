// stockade: the game's entry point.
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "host/app.h"
#include "host/engine.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

namespace {
Json DumpGameState() {
    return SceneManager::instance ? SceneManager::instance->DumpState() : Json::object();
}
}  // namespace

int main(int argc, char** argv) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (parsed.exitStatus) return *parsed.exitStatus;
    const AppOptions& options = parsed.options;

    if (!options.headless && options.benchFrames == 0) {
        const char* display = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!display || !*display) && (!wayland || !*wayland))
            std::fprintf(stderr, "stockade: no display to open a window on; run with --headless, or under xvfb-run\n");
        else
            std::fprintf(stderr, "stockade: this build has no window yet; run with --headless --frames N\n");
        return 2;
    }
    return RunApp(options, {BuildGameScene, DumpGameState});
}
