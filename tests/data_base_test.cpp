// The saved game: exact bytes of db.json, the built-in layouts, and keeping a broken save.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/built_in_layouts.h"
#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "support/game_fixture.h"

namespace {

// Each test drives a DataBaseManager over db.json in the fixture's data folder and compares the
// bytes in the file with the scene held in memory. Opening the manager reads the file, or writes
// an empty base when there is none. GetScene turns an empty base into the default layout and saves
// that, while UpdateItemData and RemoveItem change one entry and write the file again. A test that
// needs a prepared file must therefore write it before it calls OpenDatabase.
class DataBaseTest : public GameFixture {
protected:
    // Each call makes a new object with its own manager, so a second call in one test reads the
    // file afresh.
    DataBaseManager* OpenDatabase() {
        return SceneObject::Create("DataBaseManager")->AddComponent<DataBaseManager>();
    }
    // A bare item standing at a position, as the registry would make it.
    BaseItemScript* MakeItem(int instanceId, int itemId, Vec3 position) {
        // The item table must be filled before GetItem looks an id up; later calls in the same
        // test find it loaded.
        if (Items::items.Empty()) Items::LoadItems();
        auto* item = SceneObject::Create("Item")->AddComponent<BaseItemScript>();
        item->instanceId = instanceId;
        item->itemData = Items::GetItem(itemId);
        item->SetPosition(position);
        return item;
    }
    std::vector<std::string> FilesInStorage() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dataDir.Path() + "/StreamingAssets"))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted to give the same list on
        // every run.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DataBaseTest, FirstStartWritesTheEmptyBaseThenTheDefaultLayout) {
    DataBaseManager* db = OpenDatabase();
    // Opening alone writes the empty list; the layout arrives only with the GetScene call below.
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[]}})");

    SceneData& home = db->GetScene();
    ASSERT_EQ(home.items.size(), 117u);
    EXPECT_EQ(home.items.front().instanceId, 1);
    EXPECT_EQ(home.items.back().instanceId, 25391);
    // The file is exactly the default layout, compact, under "sceneData".
    Json layout = Json::parse(kDefaultSceneData);
    EXPECT_EQ(ReadDb(), R"({"sceneData":)" + layout.dump() + "}");
    EXPECT_EQ(&db->GetScene(), &home) << "GetScene hands out the live scene";
}

TEST_F(DataBaseTest, OneSavedItemHasTheseExactBytes) {
    DataBaseManager* db = OpenDatabase();
    db->UpdateItemData(*MakeItem(1, 3635, {37, 0, 19}));
    // Only x and z are stored, as whole numbers: {37, 0, 19} becomes posX 37 and posZ 19, and the
    // height is dropped.
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[{"instanceId":1,"itemId":3635,"posX":37,"posZ":19}]}})");
}

TEST_F(DataBaseTest, PositionsAreTruncatedAndAMovedItemKeepsItsEntry) {
    DataBaseManager* db = OpenDatabase();
    BaseItemScript* wall = MakeItem(40000, 7666, {12.7f, 0, 3.2f});
    BaseItemScript* hut = MakeItem(40001, 3635, {5, 0, 5});
    db->UpdateItemData(*wall);
    db->UpdateItemData(*hut);
    EXPECT_EQ(db->Data().sceneData.items[0].posX, 12) << "12.7 is written as 12, never rounded up";
    EXPECT_EQ(db->Data().sceneData.items[0].posZ, 3);

    // Two moves of one item must overwrite its entry, found by instance id. The wall ends at 30
    // and 31, still ahead of the hut; an append would leave extra entries or change the order.
    wall->SetPosition({20, 0, 21});
    db->UpdateItemData(*wall);
    wall->SetPosition({30.9f, 0, 31.9f});
    db->UpdateItemData(*wall);
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[{"instanceId":40000,"itemId":7666,"posX":30,"posZ":31},)"
                        R"({"instanceId":40001,"itemId":3635,"posX":5,"posZ":5}]}})");

    db->RemoveItem(*wall);
    db->RemoveItem(*wall);  // a second removal finds nothing
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[{"instanceId":40001,"itemId":3635,"posX":5,"posZ":5}]}})");
}

TEST_F(DataBaseTest, AnEmptiedBaseGetsTheDefaultLayoutBack) {
    DataBaseManager* db = OpenDatabase();
    BaseItemScript* hut = MakeItem(1, 3635, {37, 0, 19});
    db->UpdateItemData(*hut);
    // A base with even one item is returned as it is; the default layout replaces only an empty
    // one.
    EXPECT_EQ(db->GetScene().items.size(), 1u);
    db->RemoveItem(*hut);
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[]}})");
    EXPECT_EQ(db->GetScene().items.size(), 117u);
}

TEST_F(DataBaseTest, ReadingIgnoresUnknownMembersOfAnEntry) {
    std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
    // The unknown "colour" stands between known members, so posX and posZ after it show that
    // reading went on past it.
    ASSERT_TRUE(Storage::WriteAllText(
        DbPath(), R"({"sceneData":{"items":[{"instanceId":7,"itemId":2496,"colour":"red","posX":3,"posZ":4},)"
                  R"({"instanceId":8,"itemId":7666,"posX":4,"posZ":9}]}})"));
    DataBaseManager* db = OpenDatabase();
    const auto& items = db->Data().sceneData.items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].posX, 3);
    EXPECT_EQ(items[1].posZ, 9);

    // A document without the scene reads as an empty base.
    ASSERT_TRUE(Storage::WriteAllText(DbPath(), R"({"other":1})"));
    EXPECT_TRUE(OpenDatabase()->Data().sceneData.items.empty());
}

TEST_F(DataBaseTest, AnUnreadableSaveIsMovedAsideBeforeAnythingOverwritesIt) {
    // The first text is cut off and is not JSON at all. The other three are valid JSON of the
    // wrong shape: a list at the root, a string for the items, and a number for an entry. A syntax
    // check alone would let them through.
    const char* broken[] = {"{\"sceneData\":{\"items\":[{\"instanceId\":1,", "[1,2,3]",
                            R"({"sceneData":{"items":"all of them"}})", R"({"sceneData":{"items":[5]}})"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // The folder is emptied for each text, so the file counts below cover this round only.
        std::filesystem::remove_all(dataDir.Path() + "/StreamingAssets");
        std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
        ASSERT_TRUE(Storage::WriteAllText(DbPath(), text));

        DataBaseManager* db = OpenDatabase();
        EXPECT_TRUE(db->Data().sceneData.items.empty());
        auto files = FilesInStorage();
        // One file means db.json itself is gone and, unlike on a first start, no empty base has
        // been written in its place yet.
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files[0].rfind("db.json.unreadable-", 0), 0u) << files[0];
        EXPECT_EQ(Storage::ReadAllText(dataDir.Path() + "/StreamingAssets/" + files[0]), std::string(text));
        EXPECT_TRUE(log.Contains("The unreadable saved game was moved to " + dataDir.Path() +
                                 "/StreamingAssets/" + files[0]));

        EXPECT_EQ(db->GetScene().items.size(), 117u) << "the next load starts from the default base";
        EXPECT_EQ(FilesInStorage().size(), 2u) << "the moved file is still there next to the new save";
    }
}

TEST_F(DataBaseTest, AFailedSaveIsLoggedAndPlayGoesOnFromMemory) {
    // A folder where the file should be: the save cannot replace it.
    std::filesystem::create_directories(DbPath());
    DataBaseManager* db = OpenDatabase();
    db->UpdateItemData(*MakeItem(1, 3635, {37, 0, 19}));
    EXPECT_EQ(db->Data().sceneData.items.size(), 1u);
    bool logged = false;
    // Only the start of the line is compared, so the reason that follows the path may vary.
    for (const auto& line : log.Lines()) logged |= line.text.rfind("Cannot save the game to " + DbPath(), 0) == 0;
    EXPECT_TRUE(logged);
    EXPECT_TRUE(std::filesystem::is_directory(DbPath()));
}

TEST_F(DataBaseTest, TheEnemyLayoutIsAFreshCopyThatIsNeverSaved) {
    DataBaseManager* db = OpenDatabase();
    SceneData first = db->GetEnemyScene();
    ASSERT_EQ(first.items.size(), 44u);
    EXPECT_EQ(first.items.front().itemId, 2496);
    EXPECT_EQ(first.items.back().instanceId, 31911);
    first.items.clear();
    // Clearing the first copy must not reach the layout the next call returns.
    EXPECT_EQ(db->GetEnemyScene().items.size(), 44u);
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[]}})");
}

// A browser saves in its data folder as a desktop does, and copies it to lasting storage after
// each file written.
TEST_F(DataBaseTest, AWebBuildSavesAsTheDesktopDoesAndSaysWhatItWrote) {
    Storage::SetKind(HostKind::WEB);
    std::vector<std::string> written;
    Storage::SetAfterWrite([&](const std::string& path) { written.push_back(path); });
    DataBaseManager* db = OpenDatabase();
    // The hook refers to a local vector, so it is taken off before the test ends. Taking it off
    // before GetScene also keeps the save of the default layout out of the list, which leaves the
    // single write made by opening.
    Storage::SetAfterWrite(nullptr);
    EXPECT_EQ(db->GetScene().items.size(), 117u);
    const std::string file = dataDir.Path() + "/StreamingAssets/db.json";
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(written, std::vector<std::string>{file});
}

TEST(SceneDataTest, GetItemFindsTheLastOfSharedIdsAndUpdatesKeepTheItemId) {
    SceneData scene;
    scene.items = {{5, 100, 1, 1}, {6, 200, 2, 2}, {5, 300, 3, 3}};
    EXPECT_EQ(scene.GetItem(5)->itemId, 300);
    EXPECT_EQ(scene.GetItem(9), nullptr);
    // The id 999 is ignored for an entry that exists: item 6 stays a 200 and only its position
    // becomes 8, 9.
    scene.AddOrUpdateItem(6, 999, 8, 9);
    EXPECT_EQ(scene.items[1].itemId, 200);
    EXPECT_EQ(scene.items[1].posX, 8);
    // Of the two entries with id 5, the later one (300) goes and the earlier one (100) stays.
    scene.RemoveItem(5);
    ASSERT_EQ(scene.items.size(), 2u);
    EXPECT_EQ(scene.items[0].itemId, 100) << "the entry GetItem finds is the one removed";
}

}  // namespace
