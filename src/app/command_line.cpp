// Parsing and checking the command line. Every problem is one line on stderr and exit status 2.
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/version.h"

namespace {
// Prints and hands back the status in one go, so a caller can report a problem and fill exitStatus
// in a single expression. The program's name and the newline are added here; messages carry
// neither.
int Fail(const std::string& message) {
    std::fprintf(stderr, "stockade: %s\n", message.c_str());
    return 2;
}

// An output file must be creatable: its folder has to exist and it must not be a folder.
std::optional<std::string> CheckOutput(const std::string& option, const std::string& path) {
    // An option that was not given leaves its path empty, which is no problem.
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::path p(path);
    // The error_code overloads return false instead of throwing, so a path that does not exist yet
    // gets past this test.
    if (std::filesystem::is_directory(p, ec)) return option + ": " + path + " is a folder";
    auto folder = p.parent_path();
    // A bare name such as state.json has no parent part and goes to the current folder, so there
    // is nothing to look up; out/state.json needs out to exist.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return option + ": the folder " + folder.string() + " does not exist";
    return std::nullopt;
}

// A count of frames: a whole number, at least `least`, said plainly when it is not.
CLI::Validator Count(long long least, long long most = -1) {
    // CLI11 takes an empty string from the check as a pass and other text as the error message,
    // which surfaces as a ParseError in ParseCommandLine. A negative `most` means no upper limit.
    return CLI::Validator(
        [least, most](std::string& text) -> std::string {
            long long n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            // from_chars stops at the first character that is no digit, so 12abc reads as 12 with
            // `end` short of the text's end and is refused; a number too big for long long sets
            // `error`.
            if (error == std::errc() && end == text.data() + text.size() && n >= least && (most < 0 || n <= most))
                return "";
            if (most >= 0)
                return "expected a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                       ", got " + text;
            return "expected a whole number of " + std::to_string(least) + " or more, got " + text;
        },
        "");
}

// A missing path, a folder and a path whose status cannot be had all give the same message, since
// is_regular_file is false for each.
std::optional<std::string> CheckInput(const std::string& option, const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return option + ": cannot read " + path;
    return std::nullopt;
}
}  // namespace

std::string VersionLine() {
    const std::string revision = STOCKADE_GIT_REVISION;
    return std::string("stockade ") + STOCKADE_VERSION + (revision.empty() ? "" : " (git " + revision + ")");
}

// Works in two stages: CLI11 fills the options and checks single values, then the size and the
// paths are checked here. The first problem ends it. Options may be half filled when exitStatus is
// set, so callers must test that first.
ParseResult ParseCommandLine(int argc, char** argv) {
    ParseResult result;
    AppOptions& o = result.options;
    CLI::App app{"Stockade: build a base, train an army, raid the enemy.", "stockade"};
    app.footer(
        "Without --headless the game plays in a window. Bad arguments or unreadable paths print one "
        "line and exit with status 2.");
    // The groups and their order are those of the README's command line.
    const std::string playing = "Playing", input = "Scripted input", output = "Output",
                      measuring = "Measuring", cards = "Test cards", about = "About";
    // An option with a value, shown as `--name VALUE` in its group.
    auto option = [&app](const char* name, auto& target, const char* help, const char* value,
                         const std::string& group) {
        // Hands back the CLI11 option, so a caller can chain ->check() onto it. The target is
        // bound by reference and written during parse, so it has to live until then.
        return app.add_option(name, target, help)->type_name(value)->group(group);
    };
    app.add_flag("--headless", o.headless, "Run without a window (fixed time step)")->group(playing);
    // Zero passes but negatives do not; ParseQueryString reads frames >= 0 as a run of set length.
    option("--frames", o.frames, "Run this many frames, then exit", "N", playing)->check(Count(0));
    option("--seed", o.seed, "Random seed (default: from the clock; printed at start)", "S", playing);
    option("--data-dir", o.dataDir, "Where the saved game (StreamingAssets/db.json) lives", "DIR", playing);
    // Kept as text during the parse; it is split into width and height further down.
    std::string size;
    option("--size", size, "Window size (default 1280x720)", "WxH", playing);
    option("--settings", o.settings,
           "The settings file (default in a window: $XDG_CONFIG_HOME/stockade/settings.json; headless: none)",
           "FILE", playing);
    option("--script", o.script, "Feed timed input from a file", "FILE", input);
    option("--record", o.record,
           "Write the player's input as a --script, with a state hash every 60 frames", "FILE", input);
    option("--replay-speed", o.replaySpeed,
           "In a window, play N script frames per frame shown (1 to 8; headless: no effect)",
           "N", input)
        ->check(Count(1, 8));
    option("--dump-state", o.dumpState, "Write a JSON snapshot of the game at exit", "FILE", output);
    option("--audio-out", o.audioOut, "Write everything the game played to a WAV file (headless)", "FILE", output);
    option("--screenshot", o.screenshot, "Write a PNG of the last frame", "FILE", output);
    option("--bench-frames", o.benchFrames, "After 60 frames loading the base, time this many and print the figures",
           "N", measuring)
        ->check(Count(1));
    option("--frame-log", o.frameLog, "Write one line per frame: its time, its parts and what made it slow", "FILE",
           measuring);
    // The two test cards go into the result, not the options: main builds them into the scene
    // itself.
    app.add_flag("--render-test", result.renderTest,
                 "Show a test card of every kind of picture and widget (checks a window)")
        ->group(cards);
    app.add_flag("--ui-test", result.uiTest,
                 "Show the interface test card over the game: bars, buttons, a shop")
        ->group(cards);
    app.set_help_flag("-h,--help", "Print this help and exit")->group(about);
    // The text is made now and comes back as the exception's what() below.
    app.set_version_flag("--version", VersionLine(), "Print the version and exit")->group(about);

    // CLI11 signals help and version by throwing types derived from ParseError, so their handlers
    // must stand before the general one; otherwise --help would end as an error with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        result.exitStatus = 0;
        return result;
    } catch (const CLI::CallForVersion& e) {
        std::printf("%s\n", e.what());
        result.exitStatus = 0;
        return result;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        result.exitStatus = Fail(what + " (see stockade --help)");
        return result;
    }

    if (!size.empty()) {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // The fourth field is there to catch leftovers: 800x600 fills three and passes, 800x600px
        // fills four and 800 only one, so both are refused. The count is tested first, so the
        // values are not judged unless all were read.
        if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 320 ||
            h < 240 || w > 8192 || h > 8192) {
            result.exitStatus = Fail("--size: expected WxH between 320x240 and 8192x8192, got " + size);
            return result;
        }
        o.width = w;
        o.height = h;
    }
    std::error_code ec;
    // A folder that does not exist yet is let through; only something else standing under that
    // name is refused.
    if (!o.dataDir.empty() && std::filesystem::exists(o.dataDir, ec) && !std::filesystem::is_directory(o.dataDir, ec)) {
        result.exitStatus = Fail("--data-dir: " + o.dataDir + " is not a folder");
        return result;
    }
    // The whole list is worked out before the loop starts, and its order decides which problem is
    // reported when there are several.
    for (auto problem : {CheckOutput("--dump-state", o.dumpState), CheckOutput("--audio-out", o.audioOut),
                         CheckOutput("--screenshot", o.screenshot), CheckOutput("--record", o.record),
                         CheckOutput("--frame-log", o.frameLog),
                         CheckOutput("--settings", o.settings),
                         CheckInput("--script", o.script)}) {
        if (problem) {
            result.exitStatus = Fail(*problem);
            return result;
        }
    }
    return result;
}
