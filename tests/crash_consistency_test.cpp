// Saves killed at random moments: a child process saves the base in a loop and is killed
// with SIGKILL, over and over; db.json must always hold the base before or after the save
// under way, and the next start of the game leaves no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "data/data_base_manager.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

constexpr int kBuilderHut = 3635;

// Base number k: 30 to 39 huts on distinct cells, shifted with k, so that two saves in a
// row never write the same text.
std::string BaseText(int k) {
    GameData data;
    const int count = 30 + k % 10;
    for (int i = 0; i < count; ++i)
        data.sceneData.items.push_back({i + 1, kBuilderHut, 2 + (i % 10) * 4, 2 + (i / 10) * 4 + k % 3});
    return data.ToJson().dump();
}

// One line a step, written straight to the pipe so that nothing waits in a buffer when the
// kill comes: "S k" before base k is saved, "D k" once the save returned.
void Announce(int fd, char what, int k) {
    char line[16];
    const int n = std::snprintf(line, sizeof line, "%c %d\n", what, k);
    if (::write(fd, line, static_cast<size_t>(n)) != n) ::_exit(3);
}

[[noreturn]] void SaveForever(const std::string& db, int first, int fd) {
    for (int k = first;; ++k) {
        Announce(fd, 'S', k);
        if (!Storage::WriteAllText(db, BaseText(k))) ::_exit(4);
        Announce(fd, 'D', k);
    }
}

struct Kill {
    char last = 0;  // the child's last announcement: 0 (none yet), 'S' or 'D'
    int k = 0;      // and its base number
};

// Forks a child saving bases first, first + 1, ... and kills it after `delay`.
Kill SaveAndKill(const std::string& db, int first, std::chrono::microseconds delay) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        SaveForever(db, first, fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving child failed by itself";

    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    Kill kill;
    const size_t end = said.rfind('\n');
    if (end == std::string::npos) return kill;
    const size_t begin = said.rfind('\n', end - 1);
    const std::string line = said.substr(begin == std::string::npos ? 0 : begin + 1, end);
    kill.last = line[0];
    kill.k = std::stoi(line.substr(2));
    return kill;
}

int TempFilesBeside(const std::string& db) {
    int count = 0;
    const std::string prefix = std::filesystem::path(db).filename().string() + ".tmp-";
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(db).parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++count;
    return count;
}

// Kills `kills` saving children in a row on one file; each time the file must parse and be
// the base before or after the save that was under way. Returns the kills inside a save.
int KillSavesAndCheck(const std::string& db, int kills, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(1000, 6000);
    int stored = 0;  // the base number db.json holds
    EXPECT_TRUE(Storage::WriteAllText(db, BaseText(stored)));
    int insideASave = 0;
    for (int i = 0; i < kills; ++i) {
        const Kill kill = SaveAndKill(db, stored + 1, std::chrono::microseconds(delayUs(random)));
        const std::string text = Storage::ReadAllText(db).value_or("<missing>");
        std::string why;
        EXPECT_TRUE(GameData::Parse(text, &why)) << "kill " << i << ": " << why;

        int before = stored, after = stored;  // the bases the file may hold now
        if (kill.last == 'S') before = kill.k - 1, after = kill.k, ++insideASave;
        if (kill.last == 'D') before = after = kill.k;
        if (text == BaseText(after))
            stored = after;
        else if (text == BaseText(before))
            stored = before;
        else
            ADD_FAILURE() << "kill " << i << " (seed " << seed << ", last step " << (kill.last ? kill.last : '-')
                          << " " << kill.k << "): db.json is neither base " << before << " nor base " << after;
        if (::testing::Test::HasFailure()) break;
    }
    return insideASave;
}

TEST(CrashConsistency, AKilledSaveLeavesTheBaseBeforeOrAfterIt) {
    TempDir dir;
    const unsigned seed = 20261224;
    const int kills = 200;
    const int inside = KillSavesAndCheck(dir / "db.json", kills, seed);
    std::printf("%d kills survived, %d of them inside a save, %d temp files left (seed %u)\n", kills, inside,
                TempFilesBeside(dir / "db.json"), seed);
    // Most kills must land in a save, or the test shows nothing about one.
    EXPECT_GE(inside, kills / 4);
}

TEST(CrashConsistency, NoTempFileSurvivesTheNextStart) {
    TempDir dir;
    const std::string folder = dir / "StreamingAssets";
    ASSERT_TRUE(Storage::CreateDirectory(folder));
    const std::string db = folder + "/db.json";
    // Enough kills inside a save that some leave their temporary file.
    for (unsigned seed = 1; TempFilesBeside(db) == 0 && seed < 10; ++seed) KillSavesAndCheck(db, 20, seed);
    ASSERT_GT(TempFilesBeside(db), 0) << "no kill left a temporary file to clean up";
    const std::string kept = Storage::ReadAllText(db).value_or("");

    const std::string cmd = std::string(STOCKADE_EXECUTABLE) + " --headless --frames 5 --seed 1 --data-dir " +
                            dir.Path() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(TempFilesBeside(db), 0);
    EXPECT_EQ(Storage::ReadAllText(db), kept) << "the start-up does not rewrite the saved base";
}

}  // namespace
