// The frame loop: engine, backend, audio and the outputs asked for on the command line.
#include "host/app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "host/audio.h"
#include "host/backend.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/storage.h"

namespace {
void PrintFrameTimes(std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    std::printf("frames %zu  median %.3f ms  p99 %.3f ms  worst %.3f ms\n", ms.size(), at(0.5), at(0.99), ms.back());
}
}  // namespace

int RunApp(const AppOptions& options, const GameHooks& hooks) {
    if (!options.dataDir.empty()) Storage::SetPersistentDataPath(options.dataDir);

    Engine engine;
    uint64_t seed = options.seed ? *options.seed
                                 : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    engine.random.Seed(seed);
    Log::Info("Random seed " + std::to_string(seed));
    if (!options.audioOut.empty()) engine.audio.StartCapture();

    std::unique_ptr<Backend> backend = CreateHeadlessBackend(1.0 / 60);
    BackendConfig config;
    config.width = options.width;
    config.height = options.height;
    std::string error;
    if (!backend->Init(config, &error)) {
        std::fprintf(stderr, "stockade: %s\n", error.c_str());
        return 1;
    }

    hooks.buildScene();

    const int64_t frames = options.benchFrames > 0 ? options.benchFrames : options.frames;
    std::vector<double> frameMs;
    if (options.benchFrames > 0) frameMs.reserve(static_cast<size_t>(options.benchFrames));
    for (int64_t f = 0; frames < 0 || f < frames; ++f) {
        if (!backend->PollEvents()) break;
        double dt = backend->FrameSeconds();
        auto start = std::chrono::steady_clock::now();
        engine.Tick(dt, dt);
        if (options.benchFrames > 0)
            frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        backend->QueueAudio(engine.audio.MixFor(dt));
        backend->Present();
    }
    if (options.benchFrames > 0) PrintFrameTimes(frameMs);

    int status = 0;
    if (!options.dumpState.empty() && hooks.dumpState) {
        std::string why;
        if (!Storage::WriteAllText(options.dumpState, hooks.dumpState().dump(2) + "\n", &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.dumpState.c_str(), why.c_str());
            status = 1;
        }
    }
    if (!options.audioOut.empty() && !WriteWav(options.audioOut, engine.audio.Captured(), AudioMixer::kSampleRate)) {
        std::fprintf(stderr, "stockade: cannot write %s\n", options.audioOut.c_str());
        status = 1;
    }
    engine.DestroyAll();
    backend->Shutdown();
    return status;
}
