// The real window, run under a virtual X server with software OpenGL: the game opens,
// draws, reads its frame back as a PNG and exits cleanly.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/json.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The last frame, as RGB rows top first, of the game played for `frames` frames at 1280 x 720
// under a virtual X server with software OpenGL, `script` played, in a data folder of its own
// in `dir` named after `run`; `env` goes before the command. Empty, with the failure
// recorded, when the game fails or leaves no picture.
std::vector<uint8_t> PlayedFrame(const TempDir& dir, const std::string& run, const std::string& env,
                                 const std::string& script, int frames) {
    const std::string png = dir / (run + ".png"), err = dir / (run + ".stderr");
    const std::string cmd = env + " LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s "
                                  "'-screen 0 1280x720x24' " +
                            std::string(STOCKADE_EXECUTABLE) + " --frames " + std::to_string(frames) + " --script " +
                            script + " --screenshot " + png + " --data-dir " + (dir / ("data-" + run)) +
                            " --seed 3 >/dev/null 2>" + err;
    const int raw = std::system(cmd.c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
        ADD_FAILURE() << Storage::ReadAllText(err).value_or("");
        return {};
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
    if (!pixels) {
        ADD_FAILURE() << "no readable PNG at " << png;
        return {};
    }
    std::vector<uint8_t> frame(pixels, pixels + static_cast<size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return frame;
}

// How many colour values of two frames of the same size are more than `tolerance` apart.
size_t ValuesApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    size_t apart = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) apart += std::abs(a[i] - b[i]) > tolerance;
    return apart;
}

// Selects the gold storage, drags it, zooms, pans, opens and closes the shop and taps the ground.
constexpr const char* kBusySession =
    "at 60 down 393 427\nat 61 up 393 427\n"
    "at 70 down 393 427\nat 72 move 401 431\nat 74 move 324 424\n"
    "at 76 move 248 416\nat 78 up 248 416\n"
    "at 90 wheel 2\n"
    "at 100 down 700 300\nat 104 move 660 320\nat 108 move 620 340\n"
    "at 110 up 620 340\n"
    "at 130 press ShopButton\nat 170 press CloseButton\n"
    "at 175 down 640 100\nat 176 up 640 100\n";

TEST(Window, TheScreenshotShowsTheDrawnFrame) {
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no X server to open a window on";
    TempDir dir;
    const std::string png = dir / "frame.png", err = dir / "stderr.txt";
    const std::string cmd =
        "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -s '-screen 0 "
        "1280x720x24' " +
        std::string(STOCKADE_EXECUTABLE) + " --frames 30 --render-test --screenshot " + png + " --data-dir " +
        (dir / "data") + " --seed 1 >/dev/null 2>" + err;
    const int raw = std::system(cmd.c_str());
    const std::string stderrText = Storage::ReadAllText(err).value_or("");
    ASSERT_TRUE(WIFEXITED(raw)) << stderrText;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << stderrText;

    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no readable PNG at " << png;
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        ++counts[(pixels[i * 3] << 16) | (pixels[i * 3 + 1] << 8) | pixels[i * 3 + 2]];
    // The top-left corner is background; the test card sits in the middle.
    const auto at = [&](size_t x, size_t y) {
        const size_t i = (y * static_cast<size_t>(w) + x) * 3;
        return static_cast<uint32_t>((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    };
    const uint32_t corner = at(0, 0);
    const uint32_t middleLeft = at(static_cast<size_t>(w) * 18 / 100, static_cast<size_t>(h) / 2);  // the checkers, left of the shop
    // The interface's shop window covers the lower middle with warm parchment.
    const uint32_t shop = at(static_cast<size_t>(w) / 2, static_cast<size_t>(h) * 3 / 4);
    const int shopR = (shop >> 16) & 255, shopG = (shop >> 8) & 255, shopB = shop & 255;
    // The label's tinted run sits above the middle: the rows were written top first.
    size_t tintAbove = 0, tintBelow = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
            if (p[0] == 0x40 && p[1] == 0xe0 && p[2] == 0xff) ++(y < h / 2 ? tintAbove : tintBelow);
        }
    stbi_image_free(pixels);

    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    size_t most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    EXPECT_GE(counts.size(), 8u) << "a frame with pictures and a label has many colours";
    EXPECT_LT(static_cast<double>(most) / (static_cast<double>(w) * h), 0.95)
        << "mostly one colour: nothing was drawn";
    EXPECT_NE(corner, middleLeft) << "the quad covers the background";
    EXPECT_TRUE(shopR > 200 && shopG > 170 && shopR > shopB + 30)
        << "the interface is drawn over the world; found " << shopR << " " << shopG << " " << shopB;
    EXPECT_GT(tintAbove, 100u) << "the label's coloured run is drawn in its colour";
    EXPECT_LT(tintBelow * 10, tintAbove) << "upside down?";
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << "a temporary file was left behind";
}

// The window keeps its last picture of the world and redraws only what changed, moving it
// along when the view pans, scaling it while the view zooms and keeping a window's resting
// veil and panel in a picture of their own. Played through sessions that use each of these
// and stopped while builders walk, panels count and lists glide, the last frame is the one
// drawing everything would give.
TEST(Window, RedrawingWhatChangedGivesTheFrameDrawingAllWould) {
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no X server to open a window on";
    std::string shopDrag = "at 30 press ShopButton\nat 50 press RESOURCES\nat 70 down 700 340\n";
    for (int f = 71; f < 150; ++f) shopDrag += "at " + std::to_string(f) + " move " + std::to_string(700 - 4 * (f % 40)) + " 340\n";
    std::string zoom;
    for (int f = 60; f < 100; ++f) zoom += "at " + std::to_string(f) + " wheel " + (f < 80 ? "0.5" : "-0.8") + "\n";
    const struct {
        const char* name;
        std::string script;
        int frames;
        const char* progress = nullptr;  // the player's saved progress, when not a new player's
    } sessions[] = {
        {"select, drag, zoom, pan, shop", kBusySession, 200},
        // At rest, the troops at their camps walking about: what moves is redrawn over the kept
        // picture of the ground beneath it, which takes in more of what stays as it is after a
        // few seconds.
        {"rest", "", 320},
        // In and out, then a few frames' rest: the world is drawn sharp again.
        {"zoom, then rest", zoom, 112},
        // Stopped while the list is dragged over the shop's resting panel.
        {"shop list dragged", shopDrag, 150},
        // Elixir runs low: the camera shakes every frame, and the kept ground is read a few
        // pixels off, the ground drawn afresh along the edges it does not reach.
        {"shaken at rest", "", 200,
         R"({"stock":{"gold":150,"elixir":0,"water":150,"money":150,"diamond":0},"army":{},"training":[],"construction":[]})"},
    };
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.name);
        TempDir dir;
        const std::string script = dir / "session.txt";
        ASSERT_TRUE(Storage::WriteAllText(script, session.script));
        for (const char* run : {"damage", "whole"}) {
            if (!session.progress) break;
            const std::string assets = dir / (std::string("data-") + run + "/StreamingAssets");
            std::filesystem::create_directories(assets);
            ASSERT_TRUE(Storage::WriteAllText(assets + "/progress.json", session.progress));
        }
        const std::vector<uint8_t> damage = PlayedFrame(dir, "damage", "STOCKADE_REDRAW_ALL=0", script, session.frames);
        const std::vector<uint8_t> whole = PlayedFrame(dir, "whole", "STOCKADE_REDRAW_ALL=1", script, session.frames);
        ASSERT_FALSE(damage.empty() || whole.empty());
        // A pan moves the kept picture by whole pixels; a pixel drawn before the move may round a
        // level or two apart (a level for each layer blended) from one drawn after it. A stale
        // picture is off by far more.
        ASSERT_EQ(damage.size(), whole.size());
        const size_t stale = ValuesApart(damage, whole, 4);
        EXPECT_EQ(stale, 0u) << "colour values that redrawing only the damage left stale";
    }
}

// The software rasteriser fills exact rectangles of the window's pictures on a quick path of
// its own (eight-bit sums, tile by tile), which fills whole tiles with the texture coordinates
// as colours when the vertex shader hands them on before the colour. Its frame is the one its
// general path draws, within rounding.
TEST(Window, TheSoftwareRasterisersQuickPathDrawsWhatItsGeneralPathDraws) {
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no X server to open a window on";
    TempDir dir;
    const std::string script = dir / "session.txt";
    ASSERT_TRUE(Storage::WriteAllText(script, kBusySession));
    const std::vector<uint8_t> quick = PlayedFrame(dir, "quick", "", script, 200);
    const std::vector<uint8_t> general = PlayedFrame(dir, "general", "LP_PERF=no_rast_linear", script, 200);
    ASSERT_FALSE(quick.empty() || general.empty());
    ASSERT_EQ(quick.size(), general.size());
    EXPECT_EQ(ValuesApart(quick, general, 8), 0u) << "colour values the quick path drew otherwise";
}

// A blocked place is told from a free one by more than its colour. The gold storage is held
// over the same cells twice, once blocked by a wall hidden under it and once free; in grey the
// two grids differ by a flat amount where they are plain tints over the same picture, and by
// stripes where the blocked one is hatched.
TEST(Window, InGreyTheBlockedGridDiffersFromTheFreeOneByItsStripes) {
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no X server to open a window on";
    // Selected, then dragged four cells left and two toward the front, to cells 16..18 x 32..34,
    // and held there.
    const std::string drag = "at 60 down 393 427\nat 61 up 393 427\nat 70 down 393 427\n"
                             "at 72 move 401 431\nat 74 move 324 424\nat 76 move 248 416\n";
    const std::string hutAndStorage =
        R"({"instanceId":1,"itemId":3635,"posX":37,"posZ":19},{"instanceId":2,"itemId":9074,"posX":20,"posZ":30})";
    std::vector<float> grey[2];  // free, blocked
    int w = 0, h = 0;
    for (int blocked = 0; blocked < 2; ++blocked) {
        TempDir dir;
        const std::string wall = blocked ? R"(,{"instanceId":3,"itemId":7666,"posX":18,"posZ":34})" : "";
        std::filesystem::create_directories(dir / "data/StreamingAssets");
        ASSERT_TRUE(Storage::WriteAllText(dir / "data/StreamingAssets/db.json",
                                          R"({"sceneData":{"items":[)" + hutAndStorage + wall + "]}}"));
        ASSERT_TRUE(Storage::WriteAllText(dir / "drag.txt", drag));
        const std::string png = dir / "frame.png", err = dir / "stderr.txt";
        const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -s "
                                "'-screen 0 1280x720x24' " +
                                std::string(STOCKADE_EXECUTABLE) + " --frames 90 --script " + (dir / "drag.txt") +
                                " --screenshot " + png + " --data-dir " + (dir / "data") +
                                " --seed 3 >/dev/null 2>" + err;
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << Storage::ReadAllText(err).value_or("");
        int channels = 0;
        stbi_uc* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
        ASSERT_NE(pixels, nullptr) << "no readable PNG at " << png;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            grey[blocked].push_back(0.299f * pixels[i * 3] + 0.587f * pixels[i * 3 + 1] +
                                    0.114f * pixels[i * 3 + 2]);
        stbi_image_free(pixels);
    }
    // The two frames differ only where the grid lies: its middle is found there.
    std::vector<float> difference(grey[0].size());
    double sumX = 0, sumY = 0;
    size_t differing = 0;
    for (size_t i = 0; i < difference.size(); ++i) {
        difference[i] = grey[1][i] - grey[0][i];
        if (std::abs(difference[i]) <= 2) continue;
        ++differing;
        sumX += static_cast<double>(i % static_cast<size_t>(w));
        sumY += static_cast<double>(i / static_cast<size_t>(w));
    }
    ASSERT_GT(differing, 2000u) << "no grid shows over the storage";
    // A patch well inside the footprint's diamond (about 150 x 75 pixels), clear of its rim.
    const int cx = static_cast<int>(sumX / static_cast<double>(differing));
    const int cy = static_cast<int>(sumY / static_cast<double>(differing));
    std::vector<float> patch;
    for (int y = cy - 10; y <= cy + 10; ++y)
        for (int x = cx - 25; x <= cx + 25; ++x) patch.push_back(difference[static_cast<size_t>(y) * w + x]);
    std::nth_element(patch.begin(), patch.begin() + static_cast<long>(patch.size() / 2), patch.end());
    const float median = patch[patch.size() / 2];
    const auto striped = std::count_if(patch.begin(), patch.end(), [&](float d) { return std::abs(d - median) > 6; });
    EXPECT_GT(static_cast<double>(striped) / static_cast<double>(patch.size()), 0.25)
        << "in grey the blocked grid is the free one darkened evenly: told apart by colour alone";
}

// The window system takes the focus from the game in an attack (another window is given it).
// Played by a person, the attack stops under the veil, which is still up at the end; played by
// a script, it goes on as a headless run would.
TEST(Window, AnAttackStopsWhenTheWindowLosesTheFocusUnlessAScriptPlaysIt) {
    if (!OnPath("xvfb-run") || !OnPath("xdotool") || !OnPath("xev"))
        GTEST_SKIP() << "needs xvfb-run, xdotool and xev (Debian packages xvfb, xdotool, x11-utils)";
    // Frames are waited for in the frame log, so the steps keep their order however slow the run.
    const std::string driver = R"sh(#!/bin/bash
game=$1 dir=$2 script=$3
log=$dir/frames.log
reached() {  # waits (at most 60 s) until the run has played frame $1
    for i in $(seq 1200); do grep -q "^frame $1 " "$log" 2>/dev/null && return 0; sleep 0.05; done
    return 1
}
"$game" --frames 420 --seed 3 --data-dir "$dir/data" --dump-state "$dir/state.json" --frame-log "$log" \
    ${script:+--script "$script"} 2>"$dir/stderr.txt" &
pid=$!
xdotool windowfocus "$(timeout 60 xdotool search --sync --pid $pid | head -1)"
reached 60 || exit 3
[ -z "$script" ] && xdotool mousemove 80 630 click 1  # the Attack button
reached 180 || exit 3
xev -geometry 100x100+0+0 >/dev/null 2>&1 &
other=$!
for i in $(seq 600); do xdotool search --name "Event Tester" >/dev/null 2>&1 && break; sleep 0.05; done
xdotool windowfocus "$(xdotool search --name "Event Tester" | head -1)"
wait $pid
status=$?
kill $other
exit $status
)sh";
    for (const bool scripted : {false, true}) {
        SCOPED_TRACE(scripted ? "scripted" : "played");
        TempDir dir;
        ASSERT_TRUE(Storage::WriteAllText(dir / "drive.sh", driver));
        ASSERT_TRUE(Storage::WriteAllText(dir / "attack.txt", "at 60 press AttackButton\n"));
        const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s "
                                "'-screen 0 1280x720x24' bash " +
                                (dir / "drive.sh") + " " + STOCKADE_EXECUTABLE + " " + dir.Path() + " " +
                                (scripted ? dir / "attack.txt" : std::string()) + " >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
            << "exit " << raw << ": " << Storage::ReadAllText(dir / "stderr.txt").value_or("");
        const std::string state = Storage::ReadAllText(dir / "state.json").value_or("");
        EXPECT_NE(state.find(R"("gameMode": "ATTACK")"), std::string::npos) << state.substr(0, 200);
        EXPECT_EQ(state.find("\"PausedWindow\"") != std::string::npos, !scripted) << state.substr(0, 200);
    }
}

}  // namespace

namespace {
// The settings window in a real window: a change is kept in the file on the way out, and going
// full screen and back (which gives the window a new size under the copies it is shown by) and
// a frame cap without vsync leave a game that ends cleanly.
TEST(Window, TheSettingsWindowChangesTheWindowAndTheFileKeepsWhatChanged) {
    if (!OnPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no X server to open a window on";
    TempDir dir;
    const std::string script = dir / "settings.txt", settings = dir / "settings.json", err = dir / "stderr.txt";
    ASSERT_TRUE(Storage::WriteAllText(script,
                                      "at 40 key f11\nat 70 key f11\nat 90 key escape\nat 110 press MuteButton\n"
                                      "at 115 press FullscreenButton\nat 140 press WindowedButton\n"
                                      "at 150 press VsyncOffButton\nat 155 press FrameCap120Button\nat 180 quit\n"));
    const std::string cmd = "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s "
                            "'-screen 0 1600x900x24' " +
                            std::string(STOCKADE_EXECUTABLE) + " --script " + script + " --settings " + settings +
                            " --data-dir " + (dir / "data") + " --seed 1 >/dev/null 2>" + err;
    const int raw = std::system(cmd.c_str());
    const std::string stderrText = Storage::ReadAllText(err).value_or("");
    ASSERT_TRUE(WIFEXITED(raw)) << stderrText;
    ASSERT_EQ(WEXITSTATUS(raw), 0) << stderrText;
    const Json kept = Json::parse(Storage::ReadAllText(settings).value_or("{}"));
    EXPECT_EQ(kept.value("mute", false), true) << kept.dump();
    EXPECT_EQ(kept.value("windowMode", ""), "windowed");
    EXPECT_EQ(kept.value("vsync", true), false);
    EXPECT_EQ(kept.value("frameCap", 0), 120);
}
}  // namespace
