// stockade in a browser: the page's address is the command line, and the browser calls each
// frame (requestAnimationFrame). The data folder is on IndexedDB, mounted and read back by
// stockade_pre.js before this starts; each save is copied back to it.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/query_string.h"
#include "host/app.h"
#include "host/frame_notes.h"
#include "host/storage.h"
#include "scene/scene_manager.h"
#include "templates/game_scene.h"

extern "C" {
// stockade_web.js
char* stockade_query();
void stockade_flush_data();
void stockade_ended(int status);
void stockade_first_frame();
void stockade_home_base(int frame);
}

namespace {
constexpr const char* kDataFolder = "/data";
constexpr const char* kDumpFile = "/tmp/stockade-state.json";

std::unique_ptr<AppRun> g_run;
bool g_dump = false;
int64_t g_frame = 0;
// Frame notes are taken only to find the frame that first drew the home base, and are no
// longer made once it came.
bool g_watchingNotes = false;

Json DumpGameState() { return SceneManager::instance ? SceneManager::instance->DumpState() : Json::object(); }
// A script recorded on the desktop checks its state hashes here too.
void HashGameState(StateHash& hash) {
    if (SceneManager::instance) SceneManager::instance->HashState(hash);
}

void PrintState(const Json& state) {
    std::printf("stockade-dump-state %s\n", state.dump().c_str());
    std::fflush(stdout);
}

// dump=1: the snapshot goes to the console as one line, "stockade-dump-state {...}".
void PrintDump() {
    std::string why;
    const std::optional<std::string> text = Storage::ReadAllText(kDumpFile, &why);
    if (!text) {
        std::fprintf(stderr, "stockade: cannot read %s: %s\n", kDumpFile, why.c_str());
        return;
    }
    PrintState(Json::parse(*text));
}

void End(int status) {
    if (g_dump && status == 0) PrintDump();
    std::fflush(stdout);
    std::fflush(stderr);
    stockade_ended(status);
}

void Frame() {
    if (g_run->Step()) {
        if (g_frame == 0) stockade_first_frame();
        // The page tells the time to the frame that first drew the home base (the frame log's
        // note of it), unless a frame log takes the notes itself.
        if (g_watchingNotes && FrameNotes::Take().find("home base built") != std::string::npos) {
            g_watchingNotes = false;
            FrameNotes::Enable(false);
            stockade_home_base(static_cast<int>(g_frame));
        }
        ++g_frame;
        return;
    }
    emscripten_cancel_main_loop();
    const int status = g_run->Finish();
    g_run.reset();
    End(status);
}
}  // namespace

// The page (or a test driving it) asks for the state at any moment: the same line as dump=1's.
extern "C" EMSCRIPTEN_KEEPALIVE void stockade_dump_state() {
    if (g_run) PrintState(DumpGameState());
}

int main() {
    // Emscripten's file system starts with every permission masked; files are made as a
    // desktop makes them.
    umask(022);
    Storage::SetKind(HostKind::WEB);
    Storage::SetPersistentDataPath(kDataFolder);
    Storage::SetAfterWrite([](const std::string& path) {
        if (path.rfind(std::string(kDataFolder) + "/", 0) == 0) stockade_flush_data();
    });
    char* query = stockade_query();
    const ParseResult parsed = ParseQueryString(query, kDumpFile);
    std::free(query);
    if (parsed.exitStatus) {
        End(*parsed.exitStatus);
        return 0;
    }
    g_dump = !parsed.options.dumpState.empty();
    // The settings live beside the saved game, on IndexedDB with it.
    AppOptions options = parsed.options;
    options.settings = std::string(kDataFolder) + "/settings.json";
    // One game per tab: the browser gives each its own page, so no folder lock is taken.
    g_run = std::make_unique<AppRun>(options, GameHooks{BuildGameScene, DumpGameState, nullptr, HashGameState});
    if (std::optional<int> status = g_run->Start()) {
        g_run.reset();
        End(*status);
        return 0;
    }
    g_watchingNotes = parsed.options.frameLog.empty();
    if (g_watchingNotes) FrameNotes::Enable(true);
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
