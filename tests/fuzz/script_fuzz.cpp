// Fuzz target "script": a --script file. What parses also round-trips through the text a
// recording writes, and its actions are fed to the input service frame by frame as the
// headless program feeds them.
#include <algorithm>

#include "fuzz_support.h"
#include "host/engine.h"
#include "host/input_script.h"

namespace {

constexpr int64_t kFramesPlayed = 240;  // enough for taps, drags and their timers to play out
constexpr double kStep = 1.0 / 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    std::string error;
    auto script = InputScript::Parse(fuzz::Bytes(data, size), "fuzz.txt", &error);
    if (!script) {
        if (error.empty()) fuzz::Fail("a script was refused without a reason");
        return 0;
    }
    const std::string text = script->Format();
    auto again = InputScript::Parse(text, "formatted.txt", &error);
    if (!again) fuzz::Fail("a formatted script does not parse: " + error);
    if (again->steps != script->steps) fuzz::Fail("a script changed on its way through its text");

    Engine engine;
    InputScriptPlayer player(std::move(*script));
    const int64_t last = again->steps.empty() ? 0 : again->steps.back().frame;
    for (int64_t frame = 0; frame <= std::min(last, kFramesPlayed); ++frame) {
        if (!player.Feed(frame, engine.input)) return 0;
        engine.Tick(kStep, kStep);
        engine.input.BeginFrame();
    }
    if (last > kFramesPlayed && player.Feed(last, engine.input)) engine.Tick(kStep, kStep);  // the rest at once
    return 0;
}
