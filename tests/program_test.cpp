// The stockade program as a player or a script runs it: files it writes, determinism,
// and one clear line for every bad command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "data/built_in_layouts.h"
#include "host/audio.h"
#include "host/json.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Runs the built program as a separate process and judges it from outside, by its exit status, its
// error output and the files it leaves. Most tests go through Stockade(), which hands a command
// line to the shell and returns an Outcome; the lock test spawns the game itself because it needs
// the process id. Saves, logs, scripts and sound files go in the fixture's temporary folder, which
// is new for each test. Runs within one test share that folder, so a test gives them separate data
// folders when they must not see each other's save, or the same one when they must.
struct Outcome {
    int status;
    std::string err;
};

class ProgramTest : public ::testing::Test {
protected:
    // The env text goes in front of the program, so it may be a variable assignment or an env
    // command. Arguments are not quoted: the shell splits them at spaces. The error file is
    // overwritten by each call, so err holds the output of this run alone. The status is -1 when
    // the shell did not exit normally.
    Outcome Stockade(const std::string& args, const std::string& env = "") {
        std::string errFile = dir / "stderr.txt";
        std::string cmd = env + " " + STOCKADE_EXECUTABLE + " " + args + " >/dev/null 2>" + errFile;
        int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Storage::ReadAllText(errFile).value_or("")};
    }
    // Counts newlines, so a last line without one is not counted: a test that expects 1 also
    // demands that the message ends its line.
    static int Lines(const std::string& text) {
        int n = 0;
        for (char c : text) n += c == '\n';
        return n;
    }
    TempDir dir;
};

TEST_F(ProgramTest, ANewGameSavesTheEmptyBaseThenTheDefaultOne) {
    const std::string data = dir / "data", db = data + "/StreamingAssets/db.json";
    ASSERT_EQ(Stockade("--headless --frames 0 --seed 1 --data-dir " + data).status, 0);
    EXPECT_EQ(Storage::ReadAllText(db), std::string(R"({"sceneData":{"items":[]}})"));

    // The same data folder again: this run starts from the empty base saved above and must replace
    // it.
    ASSERT_EQ(Stockade("--headless --frames 60 --seed 1 --data-dir " + data + " --dump-state " + (dir / "s.json")).status, 0);
    EXPECT_EQ(Storage::ReadAllText(db), R"({"sceneData":)" + Json::parse(kDefaultSceneData).dump() + "}")
        << "exactly the default layout, compact";
    Json state = Json::parse(*Storage::ReadAllText(dir / "s.json"));
    EXPECT_EQ(state["gameMode"], "NORMAL");
    int buildings = 0;
    // Counts the items under any name but these four, so the total does not depend on how many of
    // those stand in the base.
    for (const Json& item : state["items"]) buildings += item["name"] != "Builder" && item["name"] != "SwordMan" &&
                                                         item["name"] != "Archer" && item["name"] != "ArcherTower";
    EXPECT_EQ(buildings, 117);
    EXPECT_EQ(state["items"][0]["instanceId"], 1);
    EXPECT_EQ(state["items"][0]["itemId"], 3635);
    EXPECT_EQ(state["resources"]["gold"], 150);
    EXPECT_EQ(state["troops"]["swordMan"], 10);
}

// Without --audio-out a headless run mixes nothing, yet every sound plays on to its end:
// an attack (taps, swords, bows, a result) ends the same whether or not it is heard.
TEST_F(ProgramTest, AnAttackHeardOrNotPlaysTheSameGame) {
    // Ten taps follow the button, two frames apart and 20 pixels to the right each time: the first
    // is down at frame 120 and up at 121 at x 880, the last down at 138 and up at 139 at x 1060.
    // No two overlap.
    std::string script = "at 30 press AttackButton\n";
    for (int i = 0; i < 10; ++i)
        script += fmt::format("at {} down {} 420\nat {} up {} 420\n", 120 + 2 * i, 880 + 20 * i, 121 + 2 * i, 880 + 20 * i);
    script += "at 1500 quit\n";
    ASSERT_TRUE(Storage::WriteAllText(dir / "attack.txt", script));
    for (const char* name : {"heard", "unheard"}) {
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        const std::string d = dir / name, sound = name == std::string("heard") ? " --audio-out " + d + ".wav" : "";
        ASSERT_EQ(Stockade("--headless --seed 21 --script " + (dir / "attack.txt") + " --data-dir " + d +
                           " --dump-state " + d + ".json" + sound)
                      .status,
                  0);
    }
    const std::optional<std::string> heard = Storage::ReadAllText(dir / "heard.json");
    // Without this check, two missing dumps would compare equal below, as two empty optionals do.
    ASSERT_TRUE(heard);
    EXPECT_NE(heard->find("\"ATTACK\""), std::string::npos) << "the attack was played: " << *heard;
    EXPECT_EQ(Storage::ReadAllText(dir / "unheard.json"), heard);
}

TEST_F(ProgramTest, TheSameSeedPlaysTheSameGameAndTheSoundIsWritten) {
    // Each run has a data folder of its own, so the second starts a new game too and does not load
    // the first one's save.
    for (const char* name : {"a", "b"}) {
        std::string d = dir / name;
        ASSERT_EQ(Stockade("--headless --frames 90 --seed 99 --data-dir " + d + " --dump-state " + d +
                           ".json --audio-out " + d + ".wav")
                      .status,
                  0);
    }
    EXPECT_EQ(Storage::ReadAllText(dir / "a.json"), Storage::ReadAllText(dir / "b.json"));
    auto wav = ReadWav(dir / "a.wav");
    ASSERT_TRUE(wav);
    // Sound is as long as the frames played: 44100 / 60 is 735 samples a frame, so 90 frames make
    // 66150.
    EXPECT_EQ(wav->Frames(), 90u * 44100 / 60);
    float peak = 0;
    for (size_t i = 0; i < wav->Frames(); ++i) peak = std::max(peak, std::fabs(wav->Sample(i)));
    EXPECT_GT(peak, 0.05f) << "the home base's music is heard";
}

TEST_F(ProgramTest, BadCommandLinesGiveOneLineAndStatusTwo) {
    // A plain file, for the case below that gives it as the data folder.
    ASSERT_TRUE(Storage::WriteAllText(dir / "file", "x"));
    const std::pair<std::string, std::string> cases[] = {
        {"--headless --bogus", "--bogus"},
        {"--headless --frames many", "--frames"},
        {"--headless --frames -3", "--frames"},
        {"--headless --script " + (dir / "missing.txt"), "missing.txt"},
        {"--headless --dump-state " + (dir / "no/such/folder/s.json"), "does not exist"},
        {"--headless --data-dir " + (dir / "file"), "is not a folder"},
        {"--headless --size 12", "--size"},
        {"--headless --frame-log " + (dir / "no/such/folder/frames.txt"), "--frame-log"},
        {"--replay-speed 0", "from 1 to 8, got 0"},
        {"--replay-speed 9", "from 1 to 8, got 9"},
    };
    // Each message must also name the option or the reason, so a case that fails for some other
    // cause does not pass.
    for (const auto& [args, mention] : cases) {
        Outcome r = Stockade(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(Lines(r.err), 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find(mention), std::string::npos) << args << ": " << r.err;
    }
}

// The frame timeline: a line for every frame played, in order, with its parts, and the frame
// that builds the home base says so; with or without a benchmark.
TEST_F(ProgramTest, TheVolumesScaleTheMixAndTheDefaultsLeaveItAsItWas) {
    // The tune from the start, and the shop's tap at frame 60.
    const std::string script = dir / "shop.txt";
    ASSERT_TRUE(Storage::WriteAllText(script, "at 60 press ShopButton\n"));
    // Plays 120 frames with the same seed and script each time, so the clips differ only by the
    // settings. Without settings text, no settings option is given at all. A sound file that
    // cannot be read comes back as an empty clip.
    const auto play = [&](const std::string& name, const std::string& settings) {
        std::string args = "--headless --frames 120 --seed 4 --data-dir " + (dir / name) + " --script " + script +
                           " --audio-out " + (dir / name) + ".wav";
        if (!settings.empty()) {
            EXPECT_TRUE(Storage::WriteAllText(dir / name + ".json", settings));
            args += " --settings " + (dir / name + ".json");
        }
        EXPECT_EQ(Stockade(args).status, 0) << name;
        return ReadWav(dir / name + ".wav").value_or(AudioClip{});
    };
    // The end is cut to the clip's length, and an empty range gives 0.
    const auto peak = [](const AudioClip& clip, size_t from, size_t to) {
        float p = 0;
        for (size_t i = from; i < std::min(to, clip.Frames()); ++i) p = std::max(p, std::fabs(clip.Sample(i)));
        return p;
    };
    // 60 frames of 735 samples are 44100, one second in: samples before it hold the tune alone,
    // those from it on may hold the tap too.
    constexpr size_t kTap = 60 * 44100 / 60;  // the tap is mixed from the frame it is pressed in
    play("plain", "");
    play("defaults", R"({"masterVolume": 100, "musicVolume": 100, "effectsVolume": 100, "mute": false})");
    // Compares the whole files byte for byte, so even a rounding difference in the mix would show.
    EXPECT_EQ(Storage::ReadAllText(dir / "plain.wav"), Storage::ReadAllText(dir / "defaults.wav"))
        << "the defaults change no sample";
    const AudioClip noMusic = play("noMusic", R"({"musicVolume": 0})");
    EXPECT_EQ(peak(noMusic, 0, kTap), 0) << "the tune alone, silenced";
    EXPECT_GT(peak(noMusic, kTap, noMusic.Frames()), 0.01f) << "the tap is heard";
    const AudioClip none = play("none", R"({"musicVolume": 0, "effectsVolume": 0})");
    EXPECT_EQ(peak(none, 0, none.Frames()), 0);
    EXPECT_EQ(Storage::ReadAllText(dir / "none.json"), R"({"musicVolume": 0, "effectsVolume": 0})")
        << "a file nothing changed is not written";
}

TEST_F(ProgramTest, AHeadlessRunReadsNoSettingsUnlessNamedAndQuitEndsIt) {
    const std::string config = dir / "config", mine = config + "/stockade/settings.json";
    ASSERT_TRUE(Storage::CreateDirectory(config + "/stockade"));
    ASSERT_TRUE(Storage::WriteAllText(mine, "{a player's file, not JSON"));
    const std::string log = dir / "frames.txt", script = dir / "quit.txt";
    ASSERT_TRUE(Storage::WriteAllText(script, "at 60 key escape\nat 90 press QuitButton\n"));
    // The variable points the program's configuration at the temporary folder, where the
    // unreadable file waits, and keeps the player's real one out of the test.
    const Outcome run = Stockade("--headless --frames 600 --seed 1 --data-dir " + (dir / "data") + " --script " +
                                     script + " --frame-log " + log + " --dump-state " + (dir / "state.json"),
                                 "XDG_CONFIG_HOME=" + config);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Storage::ReadAllText(mine), "{a player's file, not JSON") << "neither read nor moved aside";
    // One entry means that the planted file is still alone: no backup and no new settings file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config + "/stockade"), {}), 1);
    // Quit ends the run before the next frame, with its outputs written, as closing the window does.
    EXPECT_EQ(Lines(Storage::ReadAllText(log).value_or("")), 91 + 1) << "frames 0 to 90 and the start-up line";
    EXPECT_TRUE(Storage::FileExists(dir / "state.json"));
}

TEST_F(ProgramTest, ARecordingSaysWhichOfItsSettingsDecideWhereTapsLand) {
    const std::pair<const char*, bool> cases[] = {{R"({"effectsVolume": 10})", false},
                                                  {R"({"zoomToCursor": true})", true},
                                                  {R"({"uiScale": 80})", true}};
    // The expected result goes both ways: the note must be there for the cursor zoom and the
    // interface scale, and must be missing for a volume.
    for (const auto& [settings, noted] : cases) {
        ASSERT_TRUE(Storage::WriteAllText(dir / "s.json", settings));
        ASSERT_EQ(Stockade("--headless --frames 2 --seed 1 --data-dir " + (dir / "data") + " --settings " +
                           (dir / "s.json") + " --record " + (dir / "rec.txt"))
                      .status,
                  0);
        const std::string text = Storage::ReadAllText(dir / "rec.txt").value_or("");
        EXPECT_EQ(text.find("# Played with the settings") != std::string::npos, noted) << settings << "\n" << text;
    }
}

TEST_F(ProgramTest, TheFrameLogHasALineForEveryFrameWithItsPartsAndWhatItPaidFor) {
    // The second number is the count of frame lines expected, not the option's value: a benchmark
    // of 5 frames logs 65.
    const std::pair<std::string, int> runs[] = {{"--frames 30", 30}, {"--bench-frames 5", 65}};
    for (const auto& [run, frames] : runs) {
        // A data folder for each run, data30 and data65, so both start a new game and have a home
        // base to build.
        const std::string log = dir / "frames.txt", data = dir / ("data" + std::to_string(frames));
        ASSERT_EQ(Stockade("--headless --seed 1 --data-dir " + data + " " + run + " --frame-log " + log).status, 0);
        std::istringstream lines(Storage::ReadAllText(log).value_or(""));
        int next = 0, builtAt = -1, startUps = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("start-up ", 0) == 0) {
                ++startUps;
                continue;
            }
            // The space after the number keeps "frame 1" from matching "frame 10". A missing or
            // repeated frame stops the test here, since every later number would be off as well.
            ASSERT_EQ(line.rfind("frame " + std::to_string(next) + " ", 0), 0u) << run << ": " << line;
            for (const char* part : {" ms  logic ", "  sound ", "  list ", "  gpu "})
                EXPECT_NE(line.find(part), std::string::npos) << run << ": " << line;
            if (line.find("| ") != std::string::npos && line.find("home base built (") != std::string::npos)
                builtAt = next;
            ++next;
        }
        EXPECT_EQ(next, frames) << run;
        EXPECT_EQ(startUps, 1) << run;
        // Also fails when no line told of the building, as builtAt then is still -1.
        EXPECT_GT(builtAt, 0) << run << ": the home base is built behind the curtain, after the first frame";
    }
}

TEST_F(ProgramTest, OneGameHoldsItsDataFolderUntilItEndsHoweverItEnds) {
    // The folder does not exist yet: the first game makes it and locks it.
    const std::string data = dir / "new/data", db = data + "/StreamingAssets/db.json";
    // So many frames that the game is still running when the test kills it.
    const char* const argv[] = {STOCKADE_EXECUTABLE, "--headless", "--frames", "100000000", "--data-dir",
                                data.c_str(), nullptr};
    // Spawned directly, not through the shell, so that the process id is the game's own: the lock
    // file and the message are compared with it, and the kill must reach the game.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t first = 0;
    ASSERT_EQ(posix_spawn(&first, argv[0], &quiet, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Holds a reference to the id, not a copy, so setting first to 0 after the normal wait disarms
    // it; otherwise it would signal an id that may by then belong to another process.
    struct Reaper {  // a failed check must not leave the game running
        pid_t& pid;
        ~Reaper() {
            if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    } reaper{first};
    // Held once the lock file names it, and the base it started is saved (the empty base
    // written first is replaced by the default one a few frames later: wait for that one).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string note = std::to_string(first) + "\n";
    // The empty base has no items and so no instanceId; finding one means that the default base is
    // saved.
    auto baseSaved = [&] { return Storage::ReadAllText(db).value_or("").find("instanceId") != std::string::npos; };
    // Looks every 10 ms for up to 20 seconds. Running out of time is not an error in itself; the
    // check after the loop reports a missing lock.
    while (!(Storage::ReadAllText(data + "/.lock") == note && baseSaved()) &&
           std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    ASSERT_EQ(Storage::ReadAllText(data + "/.lock"), note);
    const auto saved = Storage::ReadAllText(db);

    Outcome second = Stockade("--headless --frames 60 --data-dir " + data);
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err,
              "stockade: " + data + " is in use by another Stockade (pid " + std::to_string(first) + ")\n");
    EXPECT_EQ(Storage::ReadAllText(db), saved) << "the second game left the save alone";

    // Killed outright, the first game leaves no lock behind.
    ASSERT_EQ(kill(first, SIGKILL), 0);
    int raw = 0;
    // kill only sends the signal; waiting makes sure that the process is gone before the third
    // game tries the folder.
    ASSERT_EQ(waitpid(first, &raw, 0), first);
    first = 0;
    // Ended by a signal, so the game was still running, and holding the folder, until it was
    // killed.
    ASSERT_TRUE(WIFSIGNALED(raw));
    Outcome third = Stockade("--headless --frames 1 --data-dir " + data);
    EXPECT_EQ(third.status, 0) << third.err;
}

TEST_F(ProgramTest, WithoutADisplayItSaysHowToRun) {
    // Both variables are removed, so neither an X11 nor a Wayland display is named, even when the
    // tests run on a desktop.
    Outcome r = Stockade("--frames 1", "env -u DISPLAY -u WAYLAND_DISPLAY");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), 1);
    EXPECT_NE(r.err.find("--headless"), std::string::npos);
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos);
}

// The window is a module beside the program: a copy of the program on its own plays headless,
// and says in one line that it cannot open a window.
TEST_F(ProgramTest, AProgramWithoutItsWindowModulePlaysHeadlessAndSaysWhyNoWindowOpens) {
    const std::string alone = dir / "stockade";
    std::filesystem::copy_file(STOCKADE_EXECUTABLE, alone);
    std::filesystem::permissions(alone, std::filesystem::perms::owner_all);
    // Stockade() starts the built program in its own place, so the lone copy needs a runner of its
    // own.
    const auto run = [&](const std::string& args) {
        const int raw = std::system((alone + " " + args + " >/dev/null 2>" + (dir / "err.txt")).c_str());
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Storage::ReadAllText(dir / "err.txt").value_or("")};
    };
    EXPECT_EQ(run("--headless --frames 5 --data-dir " + (dir / "a")).status, 0);
    const Outcome window = run("--frames 5 --data-dir " + (dir / "b"));
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(Lines(window.err), 1) << window.err;
    EXPECT_NE(window.err.find("libstockade-window.so"), std::string::npos) << window.err;
}

}  // namespace
