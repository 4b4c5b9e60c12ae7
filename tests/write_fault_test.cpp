// The game on a failing disk: a full file system, a disk that fails to flush or rename, a
// read-only data folder, db.json replaced by a folder. Each time the game says so in the log,
// plays on from memory, and leaves the files it had as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/json.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Everything under a folder: relative path to its bytes ("<folder>" for a folder).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        files[name] = e.is_directory() ? "<folder>" : Storage::ReadAllText(e.path().string()).value_or("<unreadable>");
    }
    return files;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Gold mines in a --dump-state snapshot's items.
int GoldMines(const Json& items) {
    int n = 0;
    for (const Json& item : items) n += item.value("name", "") == "GoldMine";
    return n;
}

struct Outcome {
    int status = -1;
    std::string err;
};

Outcome Stockade(const std::string& env, const std::string& args, const std::string& errFile) {
    const std::string cmd = env + " " + STOCKADE_EXECUTABLE + " " + args + " >/dev/null 2>" + errFile;
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Storage::ReadAllText(errFile).value_or("")};
}

TEST(WriteFaults, TheGameLogsPlaysOnAndKeepsTheOldFiles) {
    struct Case {
        const char* name;
        const char* fault;  // for the shim; empty: none
        std::function<void(const std::string& folder)> setUp;
        bool folderInTheWay;  // the disk works, but a folder stands where db.json goes
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"full file system", "write:ENOSPC", nothing, false},
        {"flush fails", "fsync:EIO", nothing, false},
        {"rename fails", "rename:EIO", nothing, false},
        // Root ignores a folder's mode, so the shim also refuses new files there as a
        // read-only file system would.
        {"read-only data folder", "mkstemp:EROFS", [](const std::string& folder) { ::chmod(folder.c_str(), 0555); },
         false},
        {"db.json replaced by a folder", "",
         [](const std::string& folder) {
             fs::remove(folder + "/db.json");
             fs::create_directory(folder + "/db.json");
             ASSERT_TRUE(Storage::WriteAllText(folder + "/db.json/keep.txt", "the player's own file"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir files;
        const std::string data = files / "data", folder = data + "/StreamingAssets";
        // A healthy first game writes db.json and progress.json.
        Outcome first = Stockade("", "--headless --frames 60 --seed 3 --data-dir " + data + " --dump-state " +
                                         (files / "first.json"), files / "first.txt");
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_TRUE(Storage::FileExists(folder + "/db.json"));
        c.setUp(folder);
        const auto before = Snapshot(folder);

        ASSERT_TRUE(Storage::WriteAllText(files / "buy.txt", "at 30 press ShopButton\nat 32 press RESOURCES\n"
                                                               "at 34 press GOLD_MINE\nat 120 quit\n"));
        std::string env;
        if (*c.fault)
            env = std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") + STOCKADE_FAULT_SHIM +
                  " STOCKADE_FAULT=" + c.fault;
        const Outcome r = Stockade(env,
                               "--headless --seed 3 --data-dir " + data + " --script " + (files / "buy.txt") +
                                   " --dump-state " + (files / "state.json"),
                               files / "stderr.txt");
        ::chmod(folder.c_str(), 0755);

        EXPECT_EQ(r.status, 0) << r.err;
        if (c.folderInTheWay) {
            // What stands in the way is kept aside whole, and the game saves again.
            std::map<std::string, std::string> aside;
            for (const auto& [name, bytes] : Snapshot(folder))
                if (name.rfind("db.json.unreadable-", 0) == 0 && name.find('/') != std::string::npos)
                    aside[name.substr(name.find('/'))] = bytes;
            EXPECT_EQ(aside, (std::map<std::string, std::string>{{"/keep.txt", "the player's own file"}})) << r.err;
        } else {
            EXPECT_EQ(Snapshot(folder), before) << "the old files are intact and nothing is left beside them\n"
                                                << r.err;
        }
        // Play goes on from memory: the gold mine bought stands, though it could not be saved.
        const Json state = Json::parse(Storage::ReadAllText(files / "state.json").value_or("{}"), nullptr, false);
        ASSERT_TRUE(state.is_object()) << r.err;
        const Json start = Json::parse(Storage::ReadAllText(files / "first.json").value_or("{}"), nullptr, false);
        ASSERT_TRUE(start.is_object());
        EXPECT_EQ(GoldMines(state.value("items", Json::array())), GoldMines(start.value("items", Json::array())) + 1)
            << r.err;
        // A disk that fails is said once (then once a minute while it lasts).
        EXPECT_EQ(Count(r.err, "Cannot save the game"), 1) << r.err;
    }
}

}  // namespace
