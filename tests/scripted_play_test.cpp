// The program played by a script: a hut dragged across the home base ends up moved in
// db.json, a recording of a run replays to the same state (also from a window), and a bad
// script line stops the program before it starts.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/data_base_manager.h"
#include "host/json.h"
#include "support/gesture_fixture.h"

namespace {

// Result of one run of the program. The status is the exit code, or -1 when the command did not
// exit normally; err holds what the run wrote to stderr.
struct Outcome {
    int status;
    std::string err;
};

// Asks the shell: command -v exits with 0 when it can resolve the name. The name goes into the
// command unquoted, so it has to be a plain word.
bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Works with two games at once. The one inside the test is loaded but not played: it tells where
// items stand and which screen point lies over them. The script built from those points is then
// run by a separate process, and the test judges that process by its exit code, stderr and output
// files. This holds as long as both have the same layout and camera when the script starts.
class ScriptedPlayTest : public GestureFixture {
public:
    // The home base as the program has it once loaded (same layout, same camera), without
    // emptying it: the script aims at its items.
    void SetUp() override { StartGameAndLoadHome(); }

    // Runs the program to its end and collects the outcome. The prefix goes in front of the
    // executable, so it can set environment variables or name a wrapper command. The shell splits
    // the whole string, so paths with spaces in args would break apart.
    Outcome Stockade(const std::string& args, const std::string& prefix = "") {
        const std::string errFile = files / "stderr.txt";
        // Each run overwrites the same stderr file, which is why its text is copied into the
        // Outcome before returning. With a wrapper in the prefix, the wrapper's own messages land
        // there too.
        const std::string cmd = prefix + " " + STOCKADE_EXECUTABLE + " " + args + " >/dev/null 2>" + errFile;
        const int raw = std::system(cmd.c_str());
        // std::system gives a wait status, not an exit code: a program that exits with 2 comes
        // back as another number until WEXITSTATUS unpacks it.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Storage::ReadAllText(errFile).value_or("")};
    }
    // Returns the full path, ready to be pasted into a command line. A failed write marks the test
    // as failed but still returns the path, so the run goes ahead.
    std::string Write(const std::string& name, const std::string& text) {
        EXPECT_TRUE(Storage::WriteAllText(files / name, text));
        return files / name;
    }
    // A world point as the "x y" pair that down, move and up take in a script. The pair is fixed
    // by the test's camera at the time of the call, so once a script has panned or zoomed, it no
    // longer lies over the same ground.
    std::string At(Vec3 world) {
        const Vec2 s = ScreenOf(world);
        return fmt::format("{} {}", s.x, s.y);
    }
    // The builder's hut is found by its instance id, 1. Null when no item has it; OnHut does not
    // check for that.
    BaseItemScript* Hut() {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->instanceId == 1) return item;
        return nullptr;
    }
    // Where to press on the hut: where the tower beside it does not stand in front of it.
    Vec3 OnHut() { return Hut()->GetPosition() + Vec3{1.8f, 0, 0.2f}; }
    // Script lines from `frame` on that select the hut and drag it by `by` (ground units).
    std::string DragHut(int frame, Vec3 by) {
        // The gesture is a tap, to select the hut, and then a second press that drags it. The
        // short move from press to start begins the drag, and the drop is measured from start, so
        // the hut travels by the full vector. For frame 60: tap at 60 and 61, press at 70, moves
        // at 72, 74 and 76, release at 78. Lines added after it should start later than frame +
        // 18.
        const Vec3 press = OnHut(), start = press + Vec3{0.3f, 0, 0}, drop = start + by;
        return fmt::format(
            "at {0} down {4}\nat {1} up {4}\nat {2} down {4}\nat {3} move {5}\n"
            "at {6} move {7}\nat {8} move {9}\nat {10} up {9}\n",
            frame, frame + 1, frame + 10, frame + 12, At(press), At(start), frame + 14, At(start + by / 2.0f),
            frame + 16, At(drop), frame + 18);
    }
    // The position of the hut in a --dump-state snapshot.
    static Json HutIn(const std::string& dump) {
        // An empty dump is read as an empty object, so a snapshot that was not written gives a
        // null position and a failed comparison instead of a parse error.
        for (const Json& item : Json::parse(dump.empty() ? "{}" : dump).value("items", Json::array()))
            if (item["instanceId"] == 1) return item["position"];
        return nullptr;
    }
    // Holds the scripts, the stderr text, the snapshots and the data folders of one test;
    // googletest builds a new fixture object, and with it this member, for each test.
    TempDir files;
};

// The whole way from pointer to disk: the script selects and drags the hut in a separate process,
// and the test then reads that process's db.json.
TEST_F(ScriptedPlayTest, ADragInAScriptMovesTheHutInTheSavedGame) {
    BaseItemScript* hut = Hut();
    ASSERT_TRUE(hut && hut->HasName("BuilderHut"));
    // Guards the aim: if another item were hit first at this point, the script would press on that
    // one and the later failures would say nothing about dragging.
    ASSERT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf(OnHut())), hut);
    // The fractions keep the drop away from a cell boundary, where a tiny rounding of the screen
    // coordinates could tip it into the next cell. For a hut at (37, 0, 19) the sums are 37.4 and
    // 7.4, which floor to cell (37, 0, 7).
    const Vec3 by{0.4f, 0, -11.6f};
    // The drag moves the hut as far as the pointer went since the drag began.
    const Vec3 cell{std::floor(hut->GetPosition().x + by.x), 0, std::floor(hut->GetPosition().z + by.z)};
    // The target has to be free for a 2 x 2 item, since a drop on a blocked spot leaves the item
    // lifted and saves nothing. The hut's own id is passed along so that the check can tell its
    // cells from those of others.
    ASSERT_TRUE(GroundManager::instance->IsPositionPlacable(cell, 2, 2, hut->instanceId))
        << cell.x << "," << cell.z;

    // The drag from frame 60 lets go at 78, so the quit at 90 leaves twelve frames for the drop to
    // be handled and saved.
    const std::string script =
        Write("drag.txt", "# select the hut, then drag it toward the front of the base\n" + DragHut(60, by) +
                              "at 90 quit\n");
    const std::string data = files / "data";
    Outcome r = Stockade("--headless --seed 5 --data-dir " + data + " --script " + script);
    ASSERT_EQ(r.status, 0) << r.err;

    // A missing file is read as an empty object: the loop below then finds nothing, and the counts
    // fail instead of the parser.
    Json db = Json::parse(Storage::ReadAllText(data + "/StreamingAssets/db.json").value_or("{}"));
    int found = 0;
    for (const Json& e : db["sceneData"]["items"]) {
        // Goes on after a match instead of stopping, so that a move which added a second entry for
        // the hut would show up as found == 2.
        if (e["instanceId"] != 1) continue;
        ++found;
        EXPECT_EQ(e["itemId"], 3635);
        EXPECT_EQ(e["posX"], static_cast<int>(cell.x));
        EXPECT_EQ(e["posZ"], static_cast<int>(cell.z));
    }
    EXPECT_EQ(found, 1);
    // The total includes the hut: moving it rewrites its entry and must neither add nor drop one.
    EXPECT_EQ(db["sceneData"]["items"].size(), 117u) << "the other items stay as they were";
}

TEST_F(ScriptedPlayTest, ARecordedRunReplaysToTheSameState) {
    // Taps, a pan, the wheel and a pinch over the base: the recording of that run, played
    // again, gives the same snapshot.
    const std::string script = Write(
        "play.txt", DragHut(40, {0.4f, 0, -8.6f}) +
                        fmt::format("at 70 down {0}\nat 72 move {1}\nat 74 move {2}\nat 76 up {2}\n"
                                    "at 80 wheel 3\nat 81 wheel -1\n"
                                    "at 85 finger 5 down 500 300\nat 85 finger 6 down 700 400\n"
                                    "at 88 finger 6 move 800 450\nat 90 finger 5 up 500 300\n"
                                    "at 90 finger 6 up 800 450\nat 95 down {3}\nat 96 up {3}\nat 110 quit\n",
                                    At({30, 0, 30}), At({32, 0, 31}), At({36, 0, 33}), At({8, 0, 8})));
    // Both runs use seed 9 but have a data folder each. If they shared one, the replay would start
    // from the base as the first run saved it, with the hut already moved.
    const std::string record = files / "rec.txt";
    ASSERT_EQ(Stockade("--headless --seed 9 --data-dir " + (files / "a") + " --script " + script +
                       " --record " + record + " --dump-state " + (files / "a.json"))
                  .status,
              0);
    const std::string recorded = Storage::ReadAllText(record).value_or("");
    // The recording notes the seed it was made with, and below it the quit, so the replay ends at
    // the same frame without a --frames limit.
    EXPECT_NE(recorded.find("--seed 9"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("at 110 quit"), std::string::npos) << recorded;
    ASSERT_EQ(Stockade("--headless --seed 9 --data-dir " + (files / "b") + " --script " + record +
                       " --dump-state " + (files / "b.json"))
                  .status,
              0);
    const std::string dump = Storage::ReadAllText(files / "a.json").value_or("");
    // Two equal snapshots would also come from two runs in which nothing happened, so the move is
    // checked by itself. From z 19 the drag of -8.6 gives 10.4, hence cell 10.
    EXPECT_EQ(HutIn(dump), (Json{37, 0, 10})) << "the hut was moved: the snapshot shows the play";
    EXPECT_EQ(dump, Storage::ReadAllText(files / "b.json"));
    // The fallbacks differ on purpose: if both files were missing, "a" and "b" would still compare
    // unequal and the test would fail.
    const std::string a = Storage::ReadAllText(files / "a/StreamingAssets/db.json").value_or("a");
    EXPECT_EQ(a, Storage::ReadAllText(files / "b/StreamingAssets/db.json").value_or("b"));
}

// Makes the recording in a real window on a virtual display, then replays it twice: headless, and
// in a window at eight times the speed. All three must end in the same snapshot.
TEST_F(ScriptedPlayTest, ASessionRecordedInAWindowReplaysHeadlessToTheSameState) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
    const std::string script =
        Write("play.txt",
              DragHut(40, {0.4f, 0, -8.6f}) + fmt::format("at 70 down {0}\nat 73 move {1}\nat 76 up {1}\n"
                                                          "at 80 wheel 2\nat 100 quit\n",
                                                          At({30, 0, 30}), At({35, 0, 33})));
    const std::string record = files / "rec.txt";
    // Renders in software, so no graphics card is needed, and turns off the leak check so that
    // leaks reported at exit cannot change the exit code. timeout ends a hanging run after 120
    // seconds with a nonzero status, and -a picks a free display number.
    const std::string inAWindow =
        "LIBGL_ALWAYS_SOFTWARE=1 ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s '-screen 0 1280x720x24'";
    Outcome window =
        Stockade("--seed 3 --data-dir " + (files / "w") + " --script " + script + " --record " + record +
                     " --dump-state " + (files / "w.json"),
                 inAWindow);
    ASSERT_EQ(window.status, 0) << window.err;
    // The headless replay checks the window's state hashes as it goes.
    EXPECT_NE(Storage::ReadAllText(record).value_or("").find("at 60 hash "), std::string::npos);
    // No wrapper here, as a headless run needs no display. A hash that differed would end this run
    // with status 1, so status 0 means that the replay kept to the recording.
    Outcome replay =
        Stockade("--headless --seed 3 --data-dir " + (files / "h") + " --script " + record + " --dump-state " +
                 (files / "h.json"));
    ASSERT_EQ(replay.status, 0) << replay.err;
    const std::string dump = Storage::ReadAllText(files / "w.json").value_or("");
    EXPECT_EQ(HutIn(dump), (Json{37, 0, 10})) << "the hut was moved in the window";
    // The hashes are taken at intervals; comparing the final snapshots covers the frames after the
    // last of them too. A missing file is an empty optional, which is unequal to any string.
    EXPECT_EQ(dump, Storage::ReadAllText(files / "h.json"));
    // Played again in a window eight frames to each shown, it passes every hash to the same end.
    Outcome fast = Stockade("--seed 3 --replay-speed 8 --data-dir " + (files / "f") + " --script " + record +
                                " --dump-state " + (files / "f.json"),
                            inAWindow);
    ASSERT_EQ(fast.status, 0) << fast.err;
    EXPECT_EQ(dump, Storage::ReadAllText(files / "f.json"));
}

// Records a short run, falsifies one hash in the recording and expects the replay to stop there,
// naming the file, the line and the frame.
TEST_F(ScriptedPlayTest, AReplayThatLeavesItsRecordingStopsAtTheFirstHashThatDiffers) {
    const std::string record = files / "rec.txt";
    ASSERT_EQ(Stockade("--headless --seed 4 --data-dir " + (files / "a") + " --script " +
                       Write("play.txt", "at 30 press ShopButton\nat 130 quit\n") + " --record " + record)
                  .status,
              0);
    // The hash of frame 120 changed by one digit: frames 0 and 60 still agree.
    std::string text = Storage::ReadAllText(record).value_or("");
    // Hashes come every 60 frames, so the quit at 130 lies just late enough for the one of frame
    // 120 to be in the recording.
    const size_t at = text.find("at 120 hash ");
    ASSERT_NE(at, std::string::npos) << text;
    // The sixteenth character after the prefix, taken by reference so that the next line edits the
    // text in place.
    char& digit = text[at + std::string("at 120 hash ").size() + 15];
    // A '0' becomes '1' and anything else becomes '0': the character surely changes and is still a
    // valid digit.
    digit = digit == '0' ? '1' : '0';
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
    const std::string changed = Write("changed.txt", text);
    Outcome r = Stockade("--headless --seed 4 --data-dir " + (files / "b") + " --script " + changed +
                         " --dump-state " + (files / "b.json"));
    // Status 1 is for a replay that went astray; a script that cannot be read gives 2, as in the
    // test of the malformed line.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(fmt::format("\nstockade: {}:{}: state differs from the recording at frame 120\n",
                                     changed, line)),
              std::string::npos)
        << r.err;
    // The first and the last match are the same one, so the word occurs once. The check above has
    // already made sure that it occurs at all.
    EXPECT_EQ(r.err.find("differs"), r.err.rfind("differs")) << "said once";
    EXPECT_TRUE(Storage::FileExists(files / "b.json")) << "the outputs are written as it stops";
}

TEST_F(ScriptedPlayTest, AMalformedLineStopsTheProgramBeforeItStarts) {
    const std::string script = Write("bad.txt", "at 1 down 10 10\n# fine so far\nat 2 wiggle 3 4\n");
    const std::string data = files / "data";
    Outcome r = Stockade("--headless --frames 10 --data-dir " + data + " --script " + script);
    EXPECT_EQ(r.status, 2);
    // Compares the whole of stderr, so any further message would fail the test too.
    EXPECT_EQ(r.err, "stockade: " + script + ":3: unknown action 'wiggle'\n");
    // No data folder means that the script was read and refused before the game set up its files.
    EXPECT_FALSE(Storage::DirectoryExists(data)) << "the game never started";
}

// Unlike a malformed line, a wrong widget name can only be noticed while playing, so it is
// reported and the run still ends with status 0.
TEST_F(ScriptedPlayTest, APressOfAWidgetNobodyHasIsOneErrorLineAndTheGameGoesOn) {
    const std::string script = Write("press.txt", "at 5 press NoSuchButton\nat 30 quit\n");
    const std::string data = files / "data";
    Outcome r = Stockade("--headless --data-dir " + data + " --dump-state " + (files / "s.json") +
                         " --script " + script);
    EXPECT_EQ(r.status, 0);
    size_t mentions = 0;
    // Starts each search one past the last match, to count the mentions; an error repeated on
    // later frames would give more than one.
    for (size_t at = r.err.find("NoSuchButton"); at != std::string::npos;
         at = r.err.find("NoSuchButton", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u) << r.err;
    EXPECT_TRUE(Storage::FileExists(files / "s.json")) << "it ran to the quit and wrote its outputs";
}

}  // namespace

namespace {

// Two runs share the same opening, a collection and an attack. One quits during the attack, the
// other goes home first, and their stocks must agree.
TEST_F(ScriptedPlayTest, AScriptCollectsAMineAttacksAndComesHomeWithTheSameStock) {
    BaseItemScript* mine = nullptr;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->HasName("GoldMine")) mine = item;
    ASSERT_NE(mine, nullptr);
    const Vec3 onMine = mine->GetCenterPosition();
    ASSERT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf(onMine)), mine);
    // A minute of play makes the mine's first unit; its tap collects 100 gold.
    const std::string collectAndAttack =
        fmt::format("at 3700 down {0}\nat 3701 up {0}\nat 3720 press AttackButton\n", At(onMine));
    const std::string data = files / "data";
    // Here value() throws when the snapshot is missing, which fails the test at once instead of
    // going on with empty data.
    const auto state = [&](const std::string& name) {
        return Json::parse(Storage::ReadAllText(files / name).value());
    };

    const std::string attack = Write("attack.txt", collectAndAttack + "at 3800 quit\n");
    ASSERT_EQ(Stockade("--headless --seed 3 --data-dir " + data + " --script " + attack + " --dump-state " +
                       (files / "attack.json"))
                  .status,
              0);
    const Json inAttack = state("attack.json");
    EXPECT_EQ(inAttack["gameMode"], "ATTACK");
    EXPECT_EQ(inAttack["windows"], Json::array({"AttackOverlayWindow"}));
    // Includes the 100 collected from the mine, so it also shows that the tap at frame 3700 hit it
    // after its first minute, which is 3600 frames.
    EXPECT_EQ(inAttack["resources"]["gold"], 250);
    EXPECT_EQ(inAttack["resources"]["elixir"], 130);

    // A fresh folder: the first run's stock is kept in its own.
    const std::string home = Write("home.txt", collectAndAttack + "at 3810 press HomeButton\nat 3900 quit\n");
    ASSERT_EQ(Stockade("--headless --seed 3 --data-dir " + (files / "data2") + " --script " + home + " --dump-state " +
                       (files / "home.json"))
                  .status,
              0);
    const Json back = state("home.json");
    EXPECT_EQ(back["gameMode"], "NORMAL");
    EXPECT_EQ(back["windows"], Json::array({"GameOverlayWindow"}));
    // The stock at home is compared with that of the other run. This works because both use seed 3
    // and the same lines up to the attack.
    EXPECT_EQ(back["resources"], inAttack["resources"]);
}

}  // namespace

namespace {

TEST_F(ScriptedPlayTest, AScriptedAttackEndsTheSameForTheSameSeed) {
    // Into the enemy base, ten sword men dropped on open ground, half a minute of fighting.
    std::string script = "at 30 press AttackButton\n";
    // Plain screen coordinates, because the test's own scene shows the home base and At() could
    // not aim at the enemy's. The taps run from x 880 at frame 120 to x 1060 at frame 138, two
    // frames apart, each released one frame later.
    for (int i = 0; i < 10; ++i)
        script += fmt::format("at {} down {} 420\nat {} up {} 420\n", 120 + 2 * i, 880 + 20 * i, 121 + 2 * i,
                              880 + 20 * i);
    script += "at 1900 quit\n";
    const std::string file = Write("attack.txt", script);
    // A data folder for each run, so the second does not start from what the first one saved.
    for (const char* run : {"one", "two"})
        ASSERT_EQ(Stockade("--headless --seed 21 --data-dir " + (files / run) + " --script " + file +
                           " --dump-state " + (files / (std::string(run) + ".json")))
                      .status,
                  0);
    const std::string one = Storage::ReadAllText(files / "one.json").value_or("one");
    EXPECT_EQ(one, Storage::ReadAllText(files / "two.json").value_or("two"));
    const Json state = Json::parse(one);
    EXPECT_EQ(state["gameMode"], "ATTACK");
    // Two equal runs in which no troop landed would prove little, so this and the count below make
    // sure that there was a fight.
    EXPECT_GT(state["troops"]["swordManExpended"].get<int>(), 0) << "troops were sent in";
    int hurt = 0;
    // Counts enemy items that were brought down; those damaged but still standing are left out.
    for (const Json& item : state["items"])
        if (!item["ownedItem"].get<bool>() && item["state"] == "DESTROYED") ++hurt;
    EXPECT_GT(hurt, 0) << "and brought something down";
}

}  // namespace

namespace {

TEST_F(ScriptedPlayTest, AScriptTrainsThreeTroopsAndBuysAGoldMineAndTheSnapshotHasThem) {
    BaseItemScript* barrack = nullptr;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->HasName("Barrack")) barrack = item;
    ASSERT_NE(barrack, nullptr);
    const Vec3 onBarrack = barrack->GetCenterPosition();
    ASSERT_EQ(Cameras().TryGetRaycastHitBaseItem(ScreenOf(onBarrack)), barrack);
    // Taken from the test's own scene, which has the same base as the program at its start, so the
    // results below can be checked as differences.
    const Json before = Scene().DumpState();
    // The barrack tapped, its train button, two sword men and an archer ordered, the window
    // closed; then the shop's gold mine; then time for the three to train (5, 5 and 8 seconds).
    const std::string script = Write(
        "train.txt", fmt::format("at 30 down {0}\nat 31 up {0}\nat 60 press TrainButton\n"
                                 "at 62 press TrainSwordManButton\nat 64 press TrainSwordManButton\n"
                                 "at 66 press TrainArcherButton\nat 68 press CloseButton\n"
                                 "at 70 press ShopButton\nat 72 press RESOURCES\nat 74 press GOLD_MINE\n"
                                 "at 1260 quit\n",
                                 At(onBarrack)));
    const std::string data = files / "data";
    // The last order is given at frame 66 and the three take 18 seconds, or 1080 frames, one after
    // another: done by about 1146, well before the quit at 1260.
    const Outcome r = Stockade("--headless --seed 4 --data-dir " + data + " --script " + script + " --dump-state " +
                               (files / "state.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    // A press on an unknown widget does not change the exit status, so stderr has to be searched
    // to know that each button was there.
    EXPECT_EQ(r.err.find("no widget of that name"), std::string::npos) << r.err;

    const Json after = Json::parse(Storage::ReadAllText(files / "state.json").value_or("{}"));
    // Each comparison adds 0 or 1; a snapshot without items counts as 0.
    auto count = [](const Json& state, const char* name) {
        int n = 0;
        for (const Json& item : state.value("items", Json::array())) n += item["name"] == name;
        return n;
    };
    EXPECT_EQ(count(after, "GoldMine"), count(before, "GoldMine") + 1);
    EXPECT_EQ(count(after, "SwordMan"), count(before, "SwordMan") + 2);
    EXPECT_EQ(count(after, "Archer"), count(before, "Archer") + 1);
    // Trained troops show up twice in the snapshot, as items in the base and in these counters,
    // and the two have to agree.
    EXPECT_EQ(after["troops"]["swordMan"], before["troops"]["swordMan"].get<int>() + 2);
    EXPECT_EQ(after["troops"]["archer"], before["troops"]["archer"].get<int>() + 1);
    EXPECT_EQ(after["resources"]["gold"], 140);
    EXPECT_EQ(after["resources"]["elixir"], 120);
    EXPECT_EQ(after["resources"]["water"], 110);
    EXPECT_EQ(after["resources"]["money"], 100);
    // The new mine is saved where the snapshot has it.
    const Json db = Json::parse(Storage::ReadAllText(data + "/StreamingAssets/db.json").value_or("{}"));
    // A newly saved item is appended, so the mine just bought is the last entry.
    const Json& saved = db["sceneData"]["items"].back();
    EXPECT_EQ(saved["itemId"], 3265);
    bool found = false;
    // The instance id ties the saved entry to the item in the snapshot; the name alone would also
    // match the mine that was there before.
    for (const Json& item : after["items"])
        found |= item["instanceId"] == saved["instanceId"] && item["name"] == "GoldMine";
    EXPECT_TRUE(found);
}

}  // namespace

namespace {

// One run earns, trains and quits in the middle of an attack; a second one on the same data folder
// must find the same stock, the same army and the unfinished order.
TEST_F(ScriptedPlayTest, ASessionThatCollectsTrainsAndAttacksFindsItsStockAndArmyAfterARestart) {
    BaseItemScript *mine = nullptr, *barrack = nullptr;
    for (BaseItemScript* item : Scene().GetAllItems()) {
        if (item->HasName("GoldMine")) mine = item;
        if (item->HasName("Barrack")) barrack = item;
    }
    ASSERT_TRUE(mine && barrack);
    const std::string onMine = At(mine->GetCenterPosition()), onBarrack = At(barrack->GetCenterPosition());
    // The mine collected after its first minute; two sword men and an archer trained (18 s);
    // one more archer ordered and still in training when the attack begins and the game quits.
    const std::string script = Write(
        "session.txt",
        fmt::format("at 3700 down {0}\nat 3701 up {0}\n"
                    "at 3710 down {1}\nat 3711 up {1}\nat 3740 press TrainButton\n"
                    "at 3742 press TrainSwordManButton\nat 3744 press TrainSwordManButton\n"
                    "at 3746 press TrainArcherButton\nat 3748 press CloseButton\n"
                    "at 4900 down {1}\nat 4901 up {1}\nat 4930 press TrainButton\n"
                    "at 4932 press TrainArcherButton\nat 4934 press CloseButton\n"
                    "at 4960 press AttackButton\nat 5100 quit\n",
                    onMine, onBarrack));
    const std::string data = files / "data";
    // The first three orders are done by about frame 4822, before the barrack is tapped again at
    // 4900. The last archer is ordered at 4932 and needs 480 frames, but the quit comes 168 frames
    // later, so it is still in training.
    Outcome r = Stockade("--headless --seed 3 --data-dir " + data + " --script " + script + " --dump-state " +
                         (files / "left.json"));
    ASSERT_EQ(r.status, 0) << r.err;
    // No script and another seed: what this run shows of stock and troops has to come from the
    // data folder. Without a quit line, --frames ends it.
    r = Stockade("--headless --seed 8 --frames 90 --data-dir " + data + " --dump-state " + (files / "found.json"));
    ASSERT_EQ(r.status, 0) << r.err;

    const Json left = Json::parse(Storage::ReadAllText(files / "left.json").value_or("{}"));
    const Json found = Json::parse(Storage::ReadAllText(files / "found.json").value_or("{}"));
    EXPECT_EQ(left["gameMode"], "ATTACK");
    EXPECT_EQ(found["gameMode"], "NORMAL");
    EXPECT_EQ(left["resources"]["gold"], 250) << "the mine was collected";
    // Ten of each kind at the start, plus the two sword men and the one archer that were finished;
    // the archer in training is not counted.
    EXPECT_EQ(left["troops"]["swordMan"], 12);
    EXPECT_EQ(left["troops"]["archer"], 11);
    EXPECT_EQ(found["resources"], left["resources"]);
    for (const char* kind : {"swordMan", "archer"}) EXPECT_EQ(found["troops"][kind], left["troops"][kind]) << kind;
    // Read after the second run, so the order has outlasted the restart and not just the quit.
    const Json kept = Json::parse(Storage::ReadAllText(data + "/StreamingAssets/progress.json").value_or("{}"));
    ASSERT_EQ(kept["training"].size(), 1u) << kept.dump();
    EXPECT_EQ(kept["training"][0]["barrack"], barrack->instanceId);
    EXPECT_EQ(kept["training"][0]["orders"], Json::array({5492})) << "the archer still waits at its barrack";
}

}  // namespace
