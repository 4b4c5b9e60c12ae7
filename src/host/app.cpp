// The frame loop: engine, backend, drawing, audio and the outputs asked for on the command line.
#include "host/app.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "host/audio.h"
#include "host/backend.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/frame_notes.h"
#include "host/input_script.h"
#include "host/log.h"
#include "host/render.h"
#include "host/storage.h"
#include "host/ui_canvas.h"

namespace {
using SteadyClock = std::chrono::steady_clock;

double MillisecondsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// --- Benchmark figures ------------------------------------------------------------

constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr double kScriptedStep = 1.0 / 60;
// A benchmark times the base as it is played, so the frames that load it and open the
// curtain over it come first and are reported on their own.
constexpr int64_t kBenchWarmUpFrames = 60;

struct FrameTimes {
    std::vector<double> total, logic, sound, drawList, gpu;
    void Reserve(size_t n) {
        for (auto* v : {&total, &logic, &sound, &drawList, &gpu}) v->reserve(n);
    }
};

struct Spread {
    double median = 0, p99 = 0, worst = 0;
};

Spread SpreadOf(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.99), ms.back()};
}

// Resident and peak resident memory in MB, from the kernel's view of this process.
std::pair<double, double> ResidentMegabytes() {
    double rss = 0, peak = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kb = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) rss = kb / 1024.0;
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = kb / 1024.0;
        }
        std::fclose(f);
    }
    return {rss, peak};
}

long OverBudget(const std::vector<double>& ms) {
    return static_cast<long>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > kFrameBudgetMs; }));
}

void PrintFrameTimes(const FrameTimes& t, const std::vector<double>& warmUp, double startupMs, const DrawList& list,
                     const char* backend) {
    if (t.total.empty()) return;
    const Spread all = SpreadOf(t.total);
    std::printf("frames %zu  median %.3f ms  p99 %.3f ms  worst %.3f ms  over %.1f ms: %ld\n", t.total.size(),
                all.median, all.p99, all.worst, kFrameBudgetMs, OverBudget(t.total));
    const std::pair<const char*, const std::vector<double>*> parts[] = {{"game logic", &t.logic},
                                                                        {"sound mix", &t.sound},
                                                                        {"draw list", &t.drawList},
                                                                        {"gpu+present", &t.gpu}};
    for (const auto& [name, ms] : parts) {
        const Spread s = SpreadOf(*ms);
        std::printf("  %-12s median %.3f ms  p99 %.3f ms  worst %.3f ms\n", name, s.median, s.p99, s.worst);
    }
    const auto [rss, peak] = ResidentMegabytes();
    std::printf("  backend %s  last frame: %zu quads in %zu batches\n", backend, list.vertices.size() / 6,
                list.batches.size());
    std::printf("  start-up to first frame %.1f ms  resident %.1f MB (peak %.1f MB)\n", startupMs, rss, peak);
    if (!warmUp.empty())
        std::printf("  before them, %zu frames loading the base: worst %.3f ms  over %.1f ms: %ld\n", warmUp.size(),
                    SpreadOf(warmUp).worst, kFrameBudgetMs, OverBudget(warmUp));
}

// --- Frame timeline ---------------------------------------------------------------

// --frame-log: one line a frame, written as the run goes so that a run cut short keeps what it
// had, e.g. "frame 20 81.2 ms  logic 61.0  sound 0.1  list 2.1  gpu 18.0  | base built (8.1 ms)".
class FrameLog {
public:
    ~FrameLog() {
        if (_file) std::fclose(_file);
    }
    bool Open(const std::string& path, std::string* why) {
        _file = std::fopen(path.c_str(), "w");
        if (!_file) *why = std::strerror(errno);
        return _file != nullptr;
    }
    explicit operator bool() const { return _file != nullptr; }
    void Frame(int64_t f, double total, double logic, double sound, double list, double gpu) {
        const std::string notes = FrameNotes::Take();
        std::fprintf(_file, "frame %lld %.1f ms  logic %.1f  sound %.1f  list %.1f  gpu %.1f%s%s\n",
                     static_cast<long long>(f), total, logic, sound, list, gpu, notes.empty() ? "" : "  | ",
                     notes.c_str());
        std::fflush(_file);  // a script watching the run sees each frame as it ends
    }
    // From the launch to the first frame shown: what a player waits for the window.
    void StartUp(double ms) {
        std::fprintf(_file, "start-up %.1f ms\n", ms);
        std::fflush(_file);
    }

private:
    FILE* _file = nullptr;
};

// A window whose frames each play a fixed 1/60 s keeps to 60 frames a second of real time,
// whatever the display's rate: each frame waits for its slot, and a late one moves the
// schedule on instead of hurrying the next frames.
class FramePacer {
public:
    void Wait() {
        const auto now = SteadyClock::now();
        if (_next == SteadyClock::time_point{} || now - _next > kSlack) _next = now;
        _next += std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kScriptedStep));
        std::this_thread::sleep_until(_next);
    }

private:
    static constexpr std::chrono::milliseconds kSlack{100};
    SteadyClock::time_point _next{};
};

// --- Drawing ----------------------------------------------------------------------

Camera* FindCamera(SceneObject* o) {
    if (!o->ActiveSelf()) return nullptr;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<Camera*>(o->ComponentAt(i)); c && c->enabled) return c;
    for (size_t i = 0; i < o->ChildCount(); ++i)
        if (Camera* c = FindCamera(o->Child(i))) return c;
    return nullptr;
}

// Camera::main when it can see, else the first enabled camera in the scene.
Camera* MainCamera(const Engine& engine) {
    if (Camera::main && Camera::main->IsActiveAndEnabled()) return Camera::main;
    for (size_t i = 0; i < engine.RootCount(); ++i)
        if (Camera* c = FindCamera(engine.Root(i))) return c;
    return nullptr;
}

// The main camera and the interface see the drawable's size; headless, the size asked for
// (--size), so that a session recorded in a window of that size replays to the same picks.
void FitCamera(const Engine& engine, const Backend& backend) {
    Canvas::SetScreenSize(backend.Width(), backend.Height());
    if (Camera* camera = MainCamera(engine)) camera->SetViewport(backend.Width(), backend.Height());
}

void BuildFrame(const Engine& engine, const Backend& backend, DrawList& list) {
    FitCamera(engine, backend);
    if (const Camera* camera = MainCamera(engine))
        BuildDrawList(*camera, list);
    else
        list.Clear();
    BuildUiDrawList(list);
}
}  // namespace

int RunApp(const AppOptions& options, const GameHooks& hooks) {
    const auto launched = SteadyClock::now();
    const bool window = !options.headless;
    const bool bench = options.benchFrames > 0;
    if (!window && !options.screenshot.empty()) {
        std::fprintf(stderr,
                     "stockade: --screenshot needs a window (a run with --headless draws no pictures)\n");
        return 2;
    }
    // A script is read whole before anything starts, so that a bad line costs no window.
    std::optional<InputScriptPlayer> player;
    if (!options.script.empty()) {
        std::string why;
        std::optional<InputScript> script = InputScript::Load(options.script, &why);
        if (!script) {
            std::fprintf(stderr, "stockade: %s\n", why.c_str());
            return 2;
        }
        player.emplace(std::move(*script));
    }
    const bool recording = !options.record.empty();
    // Scripted and recorded sessions step the game by whole frames at 60 per second, in the
    // window too: the same input at the same frames then plays the same game anywhere.
    const bool fixedStep = player || recording;

    // A window shows pictures: decoding them starts now, on workers, while the window opens
    // and the base loads. Without one they are decoded only if something reads their ink.
    SetPictureLoading(window ? PictureLoading::AHEAD : PictureLoading::ON_FIRST_NEED);
    // The window comes first: without one there is nothing to start, and one line says why.
    std::string error;
    std::unique_ptr<Backend> backend = window ? CreateSdlBackend(&error) : CreateHeadlessBackend(1.0 / 60);
    if (!backend) {
        std::fprintf(stderr, "stockade: cannot open a window: %s\n", error.c_str());
        return 2;
    }
    BackendConfig config;
    config.width = options.width;
    config.height = options.height;
    config.vsync = !bench;
    if (!backend->Init(config, &error)) {
        std::fprintf(stderr, "stockade: %s%s\n", error.c_str(),
                     window ? "; run with --headless, or under xvfb-run" : "");
        return 2;
    }

    if (!options.dataDir.empty()) Storage::SetPersistentDataPath(options.dataDir);
    if (hooks.claimDataFolder)
        if (std::optional<int> status = hooks.claimDataFolder(Storage::PersistentDataPath())) return *status;
    FrameLog frameLog;
    if (!options.frameLog.empty()) {
        std::string why;
        if (!frameLog.Open(options.frameLog, &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.frameLog.c_str(), why.c_str());
            backend->Shutdown();
            return 2;
        }
    }
    // What the scene's start-up pass notes is told with the first frame.
    FrameNotes::Enable(static_cast<bool>(frameLog));
    int status = 0;
    {
        Engine engine;
        uint64_t seed =
            options.seed ? *options.seed
                         : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        engine.random.Seed(seed);
        Log::Info("Random seed " + std::to_string(seed));
        if (!options.audioOut.empty()) engine.audio.StartCapture();

        InputRecorder recorder;
        if (recording) {
            recorder.Listen(engine.input);
            if (player) player->onPressWidget = [&](std::string_view w) { recorder.RecordPressWidget(w); };
        }

        hooks.buildScene();

        // Headless runs draw only for a benchmark, so that the draw list's cost shows without a GPU.
        const bool draw = window || bench;
        DrawList drawList;
        const int64_t warmUp = bench ? kBenchWarmUpFrames : 0;
        const int64_t frames = bench ? warmUp + options.benchFrames : options.frames;
        FrameTimes times;
        std::vector<double> warmUpTimes;
        if (bench) times.Reserve(static_cast<size_t>(options.benchFrames));
        double startupMs = 0;
        FramePacer paced;
        int64_t f = 0;
        for (; frames < 0 || f < frames; ++f) {
            const auto start = SteadyClock::now();
            engine.input.BeginFrame();
            recorder.SetFrame(f);
            if (!backend->PollEvents()) break;
            if (player && !player->Feed(f, engine.input)) break;
            FitCamera(engine, *backend);
            const double dt = fixedStep ? kScriptedStep : backend->FrameSeconds();
            engine.Tick(dt, dt);
            const auto ticked = SteadyClock::now();
            // Sound nobody hears is not mixed, but every sound still plays on to its end.
            if (backend->HasAudioDevice() || engine.audio.Capturing())
                backend->QueueAudio(engine.audio.MixFor(dt));
            else
                engine.audio.AdvanceFor(dt);
            const auto mixed = SteadyClock::now();
            if (draw) BuildFrame(engine, *backend, drawList);
            const auto listed = SteadyClock::now();
            backend->Render(drawList);
            backend->Present();
            const auto shown = SteadyClock::now();
            if (f == 0) startupMs = MillisecondsBetween(launched, shown);
            if (frameLog) {
                frameLog.Frame(f, MillisecondsBetween(start, shown), MillisecondsBetween(start, ticked),
                               MillisecondsBetween(ticked, mixed), MillisecondsBetween(mixed, listed),
                               MillisecondsBetween(listed, shown));
                if (f == 0) frameLog.StartUp(startupMs);
            }
            if (bench && f < warmUp) {
                warmUpTimes.push_back(MillisecondsBetween(start, shown));
            } else if (bench) {
                times.total.push_back(MillisecondsBetween(start, shown));
                times.logic.push_back(MillisecondsBetween(start, ticked));
                times.sound.push_back(MillisecondsBetween(ticked, mixed));
                times.drawList.push_back(MillisecondsBetween(mixed, listed));
                times.gpu.push_back(MillisecondsBetween(listed, shown));
            }
            if (window && fixedStep && !bench) paced.Wait();
        }
        if (bench) PrintFrameTimes(times, warmUpTimes, startupMs, drawList, backend->Name());

        if (recording) {
            const std::string header = fmt::format(
                "Stockade input, recorded in a {}x{} {} with seed {}.\n"
                "Replay: stockade --headless --seed {} --size {}x{} --script FILE",
                backend->Width(), backend->Height(), window ? "window" : "headless run", seed, seed,
                backend->Width(), backend->Height());
            std::string why;
            if (!Storage::WriteAllText(options.record, recorder.Text(header, f), &why)) {
                std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.record.c_str(), why.c_str());
                status = 1;
            }
            engine.input.SetListener(nullptr);
        }

        // The picture is one more frame drawn from the final state, read back before it is shown.
        if (!options.screenshot.empty()) {
            BuildFrame(engine, *backend, drawList);
            backend->Render(drawList);
            std::string why;
            if (!backend->Screenshot(options.screenshot, &why)) {
                std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.screenshot.c_str(),
                             why.c_str());
                status = 1;
            }
        }
        if (!options.dumpState.empty() && hooks.dumpState) {
            std::string why;
            if (!Storage::WriteAllText(options.dumpState, hooks.dumpState().dump(2) + "\n", &why)) {
                std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.dumpState.c_str(),
                             why.c_str());
                status = 1;
            }
        }
        if (!options.audioOut.empty() &&
            !WriteWav(options.audioOut, engine.audio.Captured(), AudioMixer::kSampleRate)) {
            std::fprintf(stderr, "stockade: cannot write %s\n", options.audioOut.c_str());
            status = 1;
        }
        engine.DestroyAll();
    }
    FrameNotes::Enable(false);
    backend->Shutdown();
    return status;
}
