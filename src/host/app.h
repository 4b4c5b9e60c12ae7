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
#include <memory>
#include <optional>
#include <string>

#include "host/json.h"

class StateHash;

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
    // The settings file (--settings); empty: the player's own in a window, none at all headless.
    std::string settings;
    int width = 1280;
    int height = 720;
    // Every frame plays 1/60 s of game time, as a script's do, whatever the display's rate.
    bool fixedStep = false;
    // In a window, a script's frames played for each frame shown (1 to 8).
    int replaySpeed = 1;
};

struct GameHooks {
    std::function<void()> buildScene;  // the start-up pass
    std::function<Json()> dumpState;   // the snapshot written by --dump-state
    // Called once the run is sure to start (the script read, the window open) and before
    // anything touches the data folder; a status returned ends the run with it.
    std::function<std::optional<int>(const std::string& dataFolder)> claimDataFolder;
    // Adds what the game's simulation holds to a hash (the engine adds its random generator's
    // state); taken only by a run that records or checks a recording.
    std::function<void(StateHash&)> hashState;
};

// One run a frame at a time, for a host that calls each frame itself (a browser's animation
// frames); RunApp is Start, Step until false, Finish.
class AppRun {
public:
    AppRun(const AppOptions& options, const GameHooks& hooks);
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;
    // Opens the window and builds the scene; an exit status when the run ends before its first frame.
    std::optional<int> Start();
    // One frame; false once the run is over (the frame count reached, or the player quit).
    bool Step();
    // Writes the outputs asked for and closes the window; the exit status.
    int Finish();

private:
    struct State;
    std::unique_ptr<State> _s;
};

// Whether a person plays a run with these options as it comes, so that the game may stop while
// its window has no focus: a window with no script, recording, benchmark or fixed time step.
bool PausesWhenUnfocused(const AppOptions& options);

// Returns the process exit status.
int RunApp(const AppOptions& options, const GameHooks& hooks);
