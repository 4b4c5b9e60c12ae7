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

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#endif

#include "host/audio.h"
#include "host/backend.h"
#include "host/camera.h"
#include "host/engine.h"
#include "host/frame_notes.h"
#include "host/input_script.h"
#include "host/log.h"
#include "host/render.h"
#include "host/settings.h"
#include "host/state_hash.h"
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
// A recording notes the state's hash on every frame that is a multiple of this.
constexpr int64_t kHashEvery = 60;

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

// Resident and peak resident memory in MB, from the kernel's view of this process; in a
// browser, the program's memory, which only grows.
std::pair<double, double> ResidentMegabytes() {
#ifdef __EMSCRIPTEN__
    const double heap = static_cast<double>(emscripten_get_heap_size()) / (1024 * 1024);
    return {heap, heap};
#else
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
#endif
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
    Canvas::SetFixedScale(engine.settings.UiPixelsPerUnit());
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

// Everything one run holds between its frames.
struct AppRun::State {
    AppOptions options;
    GameHooks hooks;
    SteadyClock::time_point launched;
    bool window = false, bench = false, recording = false, fixedStep = false, draw = false;
    std::optional<InputScriptPlayer> player;
    std::unique_ptr<Backend> backend;
    FrameLog frameLog;
    std::optional<Engine> engine;
    uint64_t seed = 0;
    InputRecorder recorder;
    DrawList drawList;
    int64_t warmUp = 0, frames = 0;
    FrameTimes times;
    std::vector<double> warmUpTimes;
    double startupMs = 0;
    FramePacer paced;
    int64_t f = 0;
    SettingsFile settingsFile;
    Settings applied;  // what the backend was last told
    Settings started;  // as the run began: a recording says what of them steers the play

    // The player's settings as they stand this frame: the mixer's gains (the focus may have
    // gone), and whatever changed since the last frame told to the backend; the file follows.
    void ApplySettings() {
        if (backend->LeftFullscreen()) engine->settings.windowMode = applied.windowMode = WindowMode::WINDOWED;
        const Settings& now = engine->settings;
        const bool focused = engine->input.HasFocus();
        engine->audio.SetGains(now.MusicGain(focused), now.EffectsGain(focused));
        settingsFile.Offer(now, engine->clock.realtimeSinceStartup);
        if (now == applied) return;
        if (now.windowMode != applied.windowMode) backend->SetWindowMode(now.windowMode);
        // A benchmark's frames run free whatever the player chose.
        if (!bench && (now.vsync != applied.vsync || now.frameCap != applied.frameCap))
            backend->SetFramePacing(now.vsync, now.frameCap);
        applied = now;
    }

    bool hashing = false;  // recording or checking state hashes
    bool differs = false;  // a replay left its recording

    bool MoreFrames() const { return frames < 0 || f < frames; }
    uint64_t HashNow() const {
        StateHash h;
        if (hooks.hashState) hooks.hashState(h);
        h.Add(engine->random.State());
        h.Add(engine->random.Stream());
        return h.Value();
    }
    // After frame f's tick: the hash a recording notes, and every hash line of the script for
    // this frame compared with it. False, with the line that differs said, when one does.
    bool TakeHashes() {
        std::optional<uint64_t> now;
        if (recording && f % kHashEvery == 0) {
            now = HashNow();
            recorder.RecordHash(*now);
        }
        if (!player) return true;
        while (const ScriptStep* line = player->TakeHash(f)) {
            if (!now) now = HashNow();
            if (*now == line->hash) continue;
            std::fprintf(stderr, "stockade: %s:%d: state differs from the recording at frame %lld\n",
                         options.script.c_str(), line->line, static_cast<long long>(f));
            differs = true;
            return false;
        }
        return true;
    }
};

AppRun::AppRun(const AppOptions& options, const GameHooks& hooks) : _s(std::make_unique<State>()) {
    _s->options = options;
    _s->hooks = hooks;
}

AppRun::~AppRun() = default;

std::optional<int> AppRun::Start() {
    State& s = *_s;
    const AppOptions& options = s.options;
    s.launched = SteadyClock::now();
    s.window = !options.headless;
    s.bench = options.benchFrames > 0;
    const bool window = s.window;
    if (!window && !options.screenshot.empty()) {
        std::fprintf(stderr,
                     "stockade: --screenshot needs a window (a run with --headless draws no pictures)\n");
        return 2;
    }
    // A script is read whole before anything starts, so that a bad line costs no window.
    if (!options.script.empty()) {
        std::string why;
        std::optional<InputScript> script = InputScript::Load(options.script, &why);
        if (!script) {
            std::fprintf(stderr, "stockade: %s\n", why.c_str());
            return 2;
        }
        s.player.emplace(std::move(*script));
    }
    s.recording = !options.record.empty();
    // Scripted and recorded sessions step the game by whole frames at 60 per second, in the
    // window too: the same input at the same frames then plays the same game anywhere.
    s.fixedStep = s.player || s.recording || options.fixedStep;

    // A window shows pictures: decoding them starts now, on workers, while the window opens
    // and the base loads. Without one they are decoded only if something reads their ink.
    // A browser build has no workers: a window's pictures are then decoded on the frame
    // thread as they load, behind the curtain.
    SetPictureLoading(window ? PictureLoading::AHEAD : PictureLoading::ON_FIRST_NEED);
    // The window comes first: without one there is nothing to start, and one line says why.
    std::string error;
    s.backend = window ? CreateWindowBackend(&error) : CreateHeadlessBackend(1.0 / 60);
    if (!s.backend) {
        std::fprintf(stderr, "stockade: cannot open a window: %s\n", error.c_str());
        return 2;
    }
    // A headless run plays with the defaults and reads no settings file unless one is named, so
    // that what it writes (--dump-state, --audio-out) never depends on a player's file.
    const std::string settingsPath =
        !options.settings.empty() ? options.settings : window ? SettingsFile::DefaultPath() : "";
    s.applied = s.started = s.settingsFile.Open(settingsPath);
    BackendConfig config;
    config.width = options.width;
    config.height = options.height;
    config.vsync = !s.bench && s.applied.vsync;
    if (!s.backend->Init(config, &error)) {
#ifdef __EMSCRIPTEN__
        const char* hint = "";  // a page has nowhere else to run
#else
        const char* hint = window ? "; run with --headless, or under xvfb-run" : "";
#endif
        std::fprintf(stderr, "stockade: %s%s\n", error.c_str(), hint);
        s.backend.reset();
        return 2;
    }
    if (s.applied.windowMode != WindowMode::WINDOWED) s.backend->SetWindowMode(s.applied.windowMode);
    if (!s.bench && !s.applied.vsync) s.backend->SetFramePacing(false, s.applied.frameCap);

    if (!options.dataDir.empty()) Storage::SetPersistentDataPath(options.dataDir);
    if (s.hooks.claimDataFolder)
        if (std::optional<int> status = s.hooks.claimDataFolder(Storage::PersistentDataPath())) return *status;
    if (!options.frameLog.empty()) {
        std::string why;
        if (!s.frameLog.Open(options.frameLog, &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.frameLog.c_str(), why.c_str());
            s.backend->Shutdown();
            return 2;
        }
    }
    // What the scene's start-up pass notes is told with the first frame.
    FrameNotes::Enable(static_cast<bool>(s.frameLog));
    Engine& engine = s.engine.emplace();
    engine.settings = s.applied;
    s.seed = options.seed ? *options.seed
                          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    engine.random.Seed(s.seed);
    engine.pausesWhenUnfocused = PausesWhenUnfocused(options);
    Log::Info("Random seed " + std::to_string(s.seed));
    if (!options.audioOut.empty()) engine.audio.StartCapture();

    s.hashing = s.recording || (s.player && s.player->HasHashes());
    if (s.recording) {
        s.recorder.Listen(engine.input);
        if (s.player) s.player->onPressWidget = [&s](std::string_view w) { s.recorder.RecordPressWidget(w); };
    }

    s.hooks.buildScene();

    // Headless runs draw only for a benchmark, so that the draw list's cost shows without a GPU.
    s.draw = window || s.bench;
    s.warmUp = s.bench ? kBenchWarmUpFrames : 0;
    s.frames = s.bench ? s.warmUp + options.benchFrames : options.frames;
    if (s.bench) s.times.Reserve(static_cast<size_t>(options.benchFrames));
    return std::nullopt;
}

bool AppRun::Step() {
    State& s = *_s;
    if (!s.MoreFrames()) return false;
    Engine& engine = *s.engine;
    Backend& backend = *s.backend;
    const int64_t first = s.f;
    const auto start = SteadyClock::now();
    // A window replaying a script may play several of its frames for each one it shows; the
    // sound of those is not heard (it would fall ever further behind), but it plays on the same.
    const int speed = s.window && s.player ? s.options.replaySpeed : 1;
    double logicMs = 0, soundMs = 0;
    auto mixed = start;  // as each played frame's sound is done: the next one begins
    for (int played = 0;;) {
        const auto begun = mixed;
        // The game's own Quit ends the run before the next frame, as closing the window does.
        if (engine.quitAsked) return false;
        engine.input.BeginFrame();
        s.recorder.SetFrame(s.f);
        if (played == 0 && !backend.PollEvents()) return false;
        if (s.player && !s.player->Feed(s.f, engine.input)) return false;
        FitCamera(engine, backend);
        const double dt = s.fixedStep ? kScriptedStep : backend.FrameSeconds();
        engine.Tick(dt, dt);
        if (s.hashing && !s.TakeHashes()) return false;
        const auto ticked = SteadyClock::now();
        s.ApplySettings();
        // Sound nobody hears is not mixed, but every sound still plays on to its end.
        const bool heard = backend.HasAudioDevice() && speed == 1;
        if (heard || engine.audio.Capturing()) {
            const std::vector<float> samples = engine.audio.MixFor(dt);
            if (heard) backend.QueueAudio(samples);
        } else {
            engine.audio.AdvanceFor(dt);
        }
        mixed = SteadyClock::now();
        logicMs += MillisecondsBetween(begun, ticked);
        soundMs += MillisecondsBetween(ticked, mixed);
        if (++played == speed || !(s.frames < 0 || s.f + 1 < s.frames)) break;
        ++s.f;
    }
    const int64_t f = s.f;
    if (s.draw) BuildFrame(engine, backend, s.drawList);
    const auto listed = SteadyClock::now();
    backend.Render(s.drawList);
    backend.Present();
    const auto shown = SteadyClock::now();
    if (first == 0) s.startupMs = MillisecondsBetween(s.launched, shown);
    if (s.frameLog) {
        s.frameLog.Frame(f, MillisecondsBetween(start, shown), logicMs, soundMs, MillisecondsBetween(mixed, listed),
                         MillisecondsBetween(listed, shown));
        if (first == 0) s.frameLog.StartUp(s.startupMs);
    }
    if (s.bench && f < s.warmUp) {
        s.warmUpTimes.push_back(MillisecondsBetween(start, shown));
    } else if (s.bench) {
        s.times.total.push_back(MillisecondsBetween(start, shown));
        s.times.logic.push_back(logicMs);
        s.times.sound.push_back(soundMs);
        s.times.drawList.push_back(MillisecondsBetween(mixed, listed));
        s.times.gpu.push_back(MillisecondsBetween(listed, shown));
    }
#ifndef __EMSCRIPTEN__  // a browser calls each frame on the display's beat already
    if (s.window && s.fixedStep && !s.bench) s.paced.Wait();
#endif
    ++s.f;
    return true;
}

int AppRun::Finish() {
    State& s = *_s;
    const AppOptions& options = s.options;
    Engine& engine = *s.engine;
    Backend& backend = *s.backend;
    const int64_t f = s.f;
    int status = s.differs ? 1 : 0;
    if (s.bench) PrintFrameTimes(s.times, s.warmUpTimes, s.startupMs, s.drawList, backend.Name());

    if (s.recording) {
        std::string header = fmt::format(
            "Stockade input, recorded in a {}x{} {} with seed {}.\n"
            "Replay: stockade --headless --seed {} --size {}x{} --script FILE",
            backend.Width(), backend.Height(), s.window ? "window" : "headless run", s.seed, s.seed,
            backend.Width(), backend.Height());
        // The interface's size and where the view zooms decide where taps land; the settings
        // window's own presses are in the recording, but not the settings it started from.
        if (s.started.uiScale != 0 || s.started.zoomToCursor) {
            const Json steering{{"uiScale", s.started.ToJson()["uiScale"]}, {"zoomToCursor", s.started.zoomToCursor}};
            header += "\nPlayed with the settings " + steering.dump() +
                      ": replay with --settings naming a file that holds them";
        }
        std::string why;
        if (!Storage::WriteAllText(options.record, s.recorder.Text(header, f), &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.record.c_str(), why.c_str());
            status = 1;
        }
        engine.input.SetListener(nullptr);
    }

    // The picture is one more frame drawn from the final state, read back before it is shown.
    if (!options.screenshot.empty()) {
        BuildFrame(engine, backend, s.drawList);
        backend.Render(s.drawList);
        std::string why;
        if (!backend.Screenshot(options.screenshot, &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.screenshot.c_str(), why.c_str());
            status = 1;
        }
    }
    if (!options.dumpState.empty() && s.hooks.dumpState) {
        std::string why;
        if (!Storage::WriteAllText(options.dumpState, s.hooks.dumpState().dump(2) + "\n", &why)) {
            std::fprintf(stderr, "stockade: cannot write %s: %s\n", options.dumpState.c_str(), why.c_str());
            status = 1;
        }
    }
    if (!options.audioOut.empty() &&
        !WriteWav(options.audioOut, engine.audio.Captured(), AudioMixer::kSampleRate)) {
        std::fprintf(stderr, "stockade: cannot write %s\n", options.audioOut.c_str());
        status = 1;
    }
    s.settingsFile.Flush(engine.settings);
    engine.DestroyAll();
    s.engine.reset();
    FrameNotes::Enable(false);
    backend.Shutdown();
    return status;
}

bool PausesWhenUnfocused(const AppOptions& options) {
    return !options.headless && options.script.empty() && options.record.empty() &&
           options.benchFrames <= 0 && !options.fixedStep;
}

int RunApp(const AppOptions& options, const GameHooks& hooks) {
    AppRun run(options, hooks);
    if (std::optional<int> status = run.Start()) return *status;
    while (run.Step()) {
    }
    return run.Finish();
}
