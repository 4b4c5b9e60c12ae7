// The program's frame loop, shared by every backend.
//
//   AppOptions options;  options.headless = true;  options.frames = 600;
//   return RunApp(options, {BuildGameScene, DumpGameState});
//
// RunApp makes the engine, seeds it, builds the scene, runs frames until the frame
// count is reached or the player quits, and writes the requested outputs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/json.h"

struct AppOptions {
    bool headless = false;
    int64_t frames = -1;  // -1: until the player quits
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::string dumpState;
    std::string audioOut;
    std::string screenshot;
    std::string script;
    std::string record;
    int64_t benchFrames = 0;
    std::string frameLog;  // one line per frame: its time, its parts and its notes
    int width = 1280;
    int height = 720;
};

struct GameHooks {
    std::function<void()> buildScene;  // the start-up pass
    std::function<Json()> dumpState;   // the snapshot written by --dump-state
    // Called once the run is sure to start (the script read, the window open) and before
    // anything touches the data folder; a status returned ends the run with it.
    std::function<std::optional<int>(const std::string& dataFolder)> claimDataFolder;
};

// Returns the process exit status.
int RunApp(const AppOptions& options, const GameHooks& hooks);
