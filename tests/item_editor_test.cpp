// The catalogue editor edits a copy of the catalogue through the game's own operations.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "data/items_collection.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Runs the catalogue editor as a child process on a scratch copy of the shipped catalogue and
// judges it by its exit status, its stderr and the file it leaves behind. SetUp writes that copy
// together with a sprite list of two entries, 412 and 413. Edit then runs one command on them, and
// Catalogue parses the resulting file again. The text kept in original lets a test compare the
// file byte for byte.
class ItemEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto text = Storage::ReadAllText(std::string(STOCKADE_SOURCE_ASSETS) + "/ItemsCollection.json");
        ASSERT_TRUE(text);
        original = *text;
        ASSERT_TRUE(Storage::WriteAllText(dir / "items.json", original));
        ASSERT_TRUE(Storage::WriteAllText(
            dir / "sprites.json", R"({"list":[{"id":412,"name":"Hut roof"},{"id":413,"name":"Hut door"}]})"));
    }
    // The arguments pass through a shell, which splits them at spaces. Each call overwrites
    // err.txt, so it holds the latest command's messages. A child that did not exit normally gives
    // -1, which matches neither of the statuses the tests expect, 0 and 2.
    int Edit(const std::string& args) {
        std::string cmd = std::string(STOCKADE_ITEM_EDITOR) + " --file " + (dir / "items.json") + " --sprites " +
                          (dir / "sprites.json") + " " + args + " >/dev/null 2>" + (dir / "err.txt");
        int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    ItemsCollection Catalogue() {
        auto c = ItemsCollection::FromJson(Json::parse(*Storage::ReadAllText(dir / "items.json")));
        return c ? *c : ItemsCollection{};
    }
    TempDir dir;
    std::string original;
};

TEST_F(ItemEditorTest, AddsRemovesAndDrawsSpritesThenRestoresTheFileExactly) {
    const size_t count = Catalogue().list.size();
    ASSERT_EQ(Edit("add --name Statue --seed 5"), 0);
    ItemsCollection c = Catalogue();
    ASSERT_EQ(c.list.size(), count + 1);
    EXPECT_EQ(c.list.back().name, "Statue");

    ASSERT_EQ(Edit("add-sprite 3635 walk 412"), 0);
    // Repeating the sprite still succeeds, yet the one removal below must leave no 412 behind,
    // just 413.
    ASSERT_EQ(Edit("add-sprite 3635 walk 412"), 0);
    ASSERT_EQ(Edit("add-sprite 3635 walk 413"), 0);
    ASSERT_EQ(Edit("remove-sprite 3635 walk 412"), 0);
    for (const auto& e : Catalogue().list) {
        if (e.id == 3635) {
            EXPECT_EQ(e.walkSprites, (std::vector<int>{413}));
        }
    }

    ASSERT_EQ(Edit("set-thumb 3635 Thumbs/Statue"), 0);
    for (const auto& e : Catalogue().list) {
        if (e.id == 3635) {
            EXPECT_EQ(e.thumb, "Thumbs/Statue");
        }
    }
    // The thumb goes back to its first value, or the exact comparison at the end would fail.
    ASSERT_EQ(Edit("set-thumb 3635 Thumbs/BuilderHut"), 0);

    ASSERT_EQ(Edit("remove-sprite 3635 walk 413"), 0);
    ASSERT_EQ(Edit("remove " + std::to_string(count + 1)), 0);
    EXPECT_EQ(Storage::ReadAllText(dir / "items.json"), original) << "the catalogue is written in its own layout";
}

TEST_F(ItemEditorTest, RefusesWhatItCannotDoAndLeavesTheFileAlone) {
    for (const char* args : {"remove 0", "remove 999", "add-sprite 4242 idle 412", "add-sprite 3635 flying 412",
                             "add-sprite 3635 idle 999", "set-thumb 4242 Thumbs/Statue", "set-thumb 3635",
                             "frobnicate"}) {
        EXPECT_EQ(Edit(args), 2) << args;
    }
    EXPECT_EQ(Storage::ReadAllText(dir / "items.json"), original);

    // An entry the game would leave out is not dropped by writing the catalogue back.
    const std::string hostile = R"({"list":[{"id":1000},{"id":1001,"gridSize":1000000}]})";
    ASSERT_TRUE(Storage::WriteAllText(dir / "items.json", hostile));
    // The refusal comes from entry 1001, already in the file, and not from the command's
    // arguments.
    EXPECT_EQ(Edit("add"), 2);
    EXPECT_EQ(Storage::ReadAllText(dir / "items.json"), hostile);
    EXPECT_NE(Storage::ReadAllText(dir / "err.txt").value_or("").find("the entry 1001 is left out"), std::string::npos);
}

}  // namespace
