// Saved files: whole-file replacement that never tears, and where the per-user data folder is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Runs Storage and SavedFile on real files and judges them by what is then on the disk: the bytes
// read back and the names in the folder. A temporary file left behind or an entry lost in a failed
// write shows as a changed set of names, so several tests compare whole listings. The after-write
// hook and the persistent data path are set through static calls, so the tests that set them also
// put them back. In the last test the hook counts real writes, which tells a skipped save from one
// that wrote the same bytes again.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(HostStorage, WriteAllTextReplacesTheWholeFileAndLeavesNothingElse) {
    TempDir dir;
    const std::string save = dir / "save.json";
    // 100000 bytes, against 10 in the next text: a write over the old bytes that did not cut the
    // file would leave a run of x behind them.
    const std::string longText(100000, 'x');
    std::string error;
    ASSERT_TRUE(Storage::WriteAllText(save, longText, &error)) << error;
    EXPECT_EQ(Storage::ReadAllText(save), longText);

    ASSERT_TRUE(Storage::WriteAllText(save, "{\"gold\":3}", &error)) << error;
    EXPECT_EQ(Storage::ReadAllText(save), "{\"gold\":3}") << "no tail of the longer old text";
    // Empty text is valid content. The read must give an optional that holds "", which is not
    // equal to the nullopt of a file that cannot be read.
    ASSERT_TRUE(Storage::WriteAllText(save, "", &error)) << error;
    EXPECT_EQ(Storage::ReadAllText(save), "");
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"save.json"}) << "no temporary files left over";

    // The length 6 is needed because the array holds a NUL: without it the string would end after
    // "a". The CR LF pair would show a newline translation.
    const std::string bytes("a\0b\r\n\xff", 6);
    ASSERT_TRUE(Storage::WriteAllText(save, bytes));
    EXPECT_EQ(Storage::ReadAllText(save), bytes) << "written as bytes, not as text";
    EXPECT_EQ(std::filesystem::file_size(save), 6u);
}

TEST(HostStorage, AFailedWriteSaysWhyAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        const char* target;  // relative to the test folder
    };
    // The parent is missing, the target is itself a directory, or a parent in the path is a
    // regular file. The last two rely on the entries made at the start of each round.
    const Case cases[] = {
        {"missing folder", "no/such/folder/save.json"},
        {"target is a folder", "folder"},
        {"a file used as a folder", "keep.json/save.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(Storage::WriteAllText(dir / "keep.json", "old"));
        ASSERT_TRUE(Storage::CreateDirectory(dir / "folder"));
        // Taken once both entries exist, so it holds "folder" and "keep.json", and compared after
        // two failed writes.
        const auto before = Listing(dir.Path());

        std::string error;
        EXPECT_FALSE(Storage::WriteAllText(dir / c.target, "new", &error));
        EXPECT_FALSE(error.empty()) << "a reason is given";
        EXPECT_FALSE(Storage::WriteAllText(dir / c.target, "new")) << "the reason is optional";
        EXPECT_EQ(Storage::ReadAllText(dir / "keep.json"), "old");
        EXPECT_TRUE(Storage::DirectoryExists(dir / "folder"));
        EXPECT_EQ(Listing(dir.Path()), before) << "nothing left behind";
        // Listing does not go into subfolders, so a temporary file left inside "folder" needs this
        // second look.
        EXPECT_TRUE(Listing(dir / "folder").empty());
    }

    std::string error;
    TempDir dir;
    EXPECT_EQ(Storage::ReadAllText(dir / "absent.json", &error), std::nullopt);
    EXPECT_FALSE(error.empty());
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // The text is copied because the setenv or unsetenv below may change or free what getenv
        // points to.
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was set, even to an empty string, gets its text back; one that was not set
    // is removed again, not left empty.
    ~ScopedEnv() {
        if (_old)
            ::setenv(_name, _old->c_str(), 1);
        else
            ::unsetenv(_name);
    }
    // A copy would restore the variable a second time when it is destroyed, over whatever had been
    // set in between.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the string literals used here do.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(HostStorage, PersistentDataPathPrefersTheOverrideThenXdgThenHome) {
    struct Case {
        const char* name;
        // An empty string stands for no override. The word is a keyword only in a member
        // function's declaration, so it can name a field.
        const char* override;
        const char* xdg;  // null: unset
        const char* expected;
    };
    // An override is used as it is, while an absolute XDG_DATA_HOME gets the game's folder added:
    // /xdg/data becomes /xdg/data/stockade. A relative, empty or unset one falls through to
    // .local/share under HOME.
    const Case cases[] = {
        {"override wins", "/srv/saves", "/xdg", "/srv/saves"},
        {"absolute XDG_DATA_HOME", "", "/xdg/data", "/xdg/data/stockade"},
        {"relative XDG_DATA_HOME is ignored", "", "relative/data", "/home/player/.local/share/stockade"},
        {"empty XDG_DATA_HOME is ignored", "", "", "/home/player/.local/share/stockade"},
        {"no XDG_DATA_HOME", "", nullptr, "/home/player/.local/share/stockade"},
    };
    ScopedEnv home("HOME", "/home/player");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        Storage::SetPersistentDataPath(c.override);
        EXPECT_EQ(Storage::PersistentDataPath(), c.expected);
        Storage::SetPersistentDataPath("");
    }
    // The loop's ScopedEnv is gone, so XDG_DATA_HOME is again what the test was started with and
    // the exact default is unknown. The check can only say that it is not the first case's
    // override.
    EXPECT_NE(Storage::PersistentDataPath(), "/srv/saves") << "an empty override restores the default";
}

TEST(HostStorage, FilesMovedAsideInTheSameSecondAreAllKept) {
    TempDir dir;
    const std::string save = dir / "db.json";
    std::set<std::string> aside;
    // Five quick rounds normally fall within one second, so a name made from the time to the
    // second alone would repeat.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(Storage::WriteAllText(save, "broken " + std::to_string(i)));
        std::string error;
        auto moved = Storage::MoveAside(save, &error);
        ASSERT_TRUE(moved) << error;
        EXPECT_EQ(Storage::ReadAllText(*moved), "broken " + std::to_string(i));
        aside.insert(*moved);
    }
    EXPECT_EQ(aside.size(), 5u);
    // rfind from position 0 can match only at the start, so a result of 0 means that the name
    // begins with the save's full path and the suffix.
    for (const std::string& name : aside) EXPECT_EQ(name.rfind(save + ".unreadable-", 0), 0u) << name;
    std::set<std::string> contents;
    // The read in the loop proves a file only at the time of its own move. Reading all five again
    // would show one that a later move replaced, as fewer than five different texts.
    for (const std::string& name : aside) contents.insert(*Storage::ReadAllText(name));
    EXPECT_EQ(contents.size(), 5u) << "no file replaced another";
    EXPECT_FALSE(Storage::FileExists(save));
}

TEST(HostStorage, AWriteThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    TempDir dir;
    ASSERT_TRUE(Storage::CreateDirectory(dir / "elsewhere"));
    ASSERT_TRUE(Storage::WriteAllText(dir / "elsewhere/db.json", "old"));
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory.
    std::filesystem::create_symlink("elsewhere/db.json", dir / "db.json");
    // This link leads to another link, so following a single step would replace db.json itself and
    // lose that link.
    std::filesystem::create_symlink(dir / "db.json", dir / "link-to-link.json");
    ASSERT_TRUE(Storage::WriteAllText(dir / "db.json", "new"));
    ASSERT_TRUE(Storage::WriteAllText(dir / "link-to-link.json", "newer"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "db.json"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link-to-link.json"));
    EXPECT_EQ(Storage::ReadAllText(dir / "elsewhere/db.json"), "newer");
    EXPECT_EQ(Listing(dir / "elsewhere"), std::set<std::string>{"db.json"}) << "the temp file went beside the target";
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"db.json", "elsewhere", "link-to-link.json"}));
}

}  // namespace

// The hook a browser copies its data folder with hears of every file that changed on the
// disk, written or moved aside, and of nothing that failed.
TEST(HostStorage, TheAfterWriteHookHearsOfEachFileReplacedOrMovedAsideAndNotOfFailures) {
    TempDir dir;
    std::vector<std::string> heard;
    Storage::SetAfterWrite([&](const std::string& path) { heard.push_back(path); });
    const std::string save = dir / "db.json";
    EXPECT_TRUE(Storage::WriteAllText(save, "one"));
    EXPECT_FALSE(Storage::WriteAllText(dir / "no/such/folder/db.json", "two"));
    const std::optional<std::string> aside = Storage::MoveAside(save);
    EXPECT_FALSE(Storage::MoveAside(save)) << "nothing left to move";
    // The hook refers to the local vector, so it must be gone before the test returns. The ASSERT
    // on the moved path waits until after this line because a failed one returns at once.
    Storage::SetAfterWrite(nullptr);
    EXPECT_TRUE(Storage::WriteAllText(save, "three")) << "a hook taken away hears nothing";
    ASSERT_TRUE(aside);
    // Four calls ran under the hook and two of them failed, which leaves two entries. For a file
    // moved aside the hook is given the new path.
    EXPECT_EQ(heard, (std::vector<std::string>{save, *aside}));
}

// A save of the bytes the file already holds, as this game read or wrote them, writes nothing;
// whatever someone else did to the file since (replaced, rewritten, touched, removed) makes it
// write again, so the file never keeps their bytes in place of the game's.
TEST(HostStorage, ASavedFileWritesOnlyWhatTheFileDoesNotHoldAlready) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        // Runs between the two saves and changes the file without going through the SavedFile.
        std::function<void(const std::string& path)> meanwhile;
        bool writes;
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"nothing changed", nothing, false},
        {"replaced with other bytes", [](const std::string& p) { ASSERT_TRUE(Storage::WriteAllText(p, "theirs")); },
         true},
        {"rewritten in place, the same size",
         [](const std::string& p) {
             // Opening with in as well keeps ofstream from truncating the file, so the four new
             // bytes land on the four old ones and the size stays 4.
             std::ofstream(p, std::ios::binary | std::ios::in) << "OURS";
             // With the size unchanged the time has to tell the change. It is moved a whole second
             // so that a coarse file clock cannot give the same time twice.
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(1));
         },
         true},
        {"touched", [](const std::string& p) { fs::last_write_time(p, fs::last_write_time(p) - std::chrono::hours(1)); },
         true},
        {"removed", [](const std::string& p) { fs::remove(p); }, true},
    };
    for (const bool fromRead : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fromRead ? ", known from a read" : ", known from a write"));
            TempDir dir;
            const std::string path = dir / "db.json";
            SavedFile file;
            if (fromRead) {
                // Written past the SavedFile, so that all it knows of the file comes from the Read
                // below.
                ASSERT_TRUE(Storage::WriteAllText(path, "ours"));
                ASSERT_EQ(file.Read(path), "ours");
            } else {
                ASSERT_TRUE(file.Write(path, "ours"));
            }
            c.meanwhile(path);
            std::vector<std::string> heard;
            // Set after the preparation and the change, which may write through Storage too, so
            // that it counts the second save alone.
            Storage::SetAfterWrite([&](const std::string& p) { heard.push_back(p); });
            // A save that is skipped succeeds as well: true means that the file holds the bytes,
            // not that they were written now.
            EXPECT_TRUE(file.Write(path, "ours"));
            Storage::SetAfterWrite(nullptr);
            EXPECT_EQ(heard.size(), c.writes ? 1u : 0u);
            EXPECT_EQ(Storage::ReadAllText(path), "ours");
            EXPECT_TRUE(file.Holds(path, "ours")) << "known again once written";
            EXPECT_FALSE(file.Holds(path, "other bytes"));
            // What is known belongs to one path; the same bytes asked about at another path are
            // not held.
            EXPECT_FALSE(file.Holds(dir / "elsewhere.json", "ours"));
        }
    }
}
