// The item catalogue: the content the game relies on, loading, and the editing operations.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/data_base_manager.h"
#include "data/built_in_layouts.h"
#include "data/items_collection.h"
#include "host/assets.h"
#include "host/log.h"
#include "host/storage.h"
#include "support/temp_dir.h"

namespace {

// Loads a catalogue written into a folder of its own.
class CatalogueFiles : public ::testing::Test {
protected:
    // The search path is static state, so it is pointed at this test's own folder before anything
    // loads. The folder starts without a catalogue, and a test that loads before calling Write
    // gets the missing-file case.
    void SetUp() override { Assets::SetSearchPath({folder.Path()}); }
    // The search path and the registry both outlive the fixture, so they are emptied here;
    // otherwise a later test could search this folder or find these made-up entries.
    void TearDown() override {
        Assets::SetSearchPath({});
        Items::items = {};
    }
    // A failed ASSERT returns from this helper, not from the calling test. A second call puts a
    // new catalogue under the same name, ready for the next LoadItems.
    void Write(const std::string& text) { ASSERT_TRUE(Storage::WriteAllText(folder / "ItemsCollection.json", text)); }

    TempDir folder;
    LogCapture log;
};

TEST(ItemCatalogue, HoldsEveryIdAndNameTheGameReliesOn) {
    Items::LoadItems();
    // An empty string means the loop leaves the name unchecked, while id, size and health are
    // still tested. Id 1502 is listed that way and has its name compared on its own further down.
    const std::map<int, std::string> required = {
        {3635, "BuilderHut"}, {3823, "Builder"}, {2496, ""},      {2728, "ArmyCamp"}, {8833, "Barrack"},
        {4764, "Tower"},      {1502, ""},        {1712, ""},      {3265, ""},         {9074, ""},
        {4856, ""},           {2090, ""},        {6677, ""},      {7666, "Wall"},     {2949, ""},
        {1251, ""},           {5341, ""},        {6871, ""},      {3336, ""},         {6704, "SwordMan"},
        {5492, "Archer"}};
    for (const auto& [id, name] : required) {
        auto entry = Items::GetItem(id);
        ASSERT_TRUE(entry) << id;
        if (!name.empty()) {
            EXPECT_EQ(entry->name, name) << id;
        }
        EXPECT_GE(entry->gridSize, 1) << id;
        EXPECT_GT(entry->configuration.healthPoints, 0) << id;
    }
    // From here on the result of GetItem is used without a null check. That holds because these
    // ids are all in the table above, where a missing one has already ended the test.
    for (int character : {3823, 1502, 6704, 5492})
        EXPECT_TRUE(Items::GetItem(character)->configuration.isCharacter) << character;
    EXPECT_EQ(Items::GetItem(1502)->name, "ArcherTower");
    for (int troop : {6704, 5492}) {
        const auto& c = Items::GetItem(troop)->configuration;
        EXPECT_GT(c.speed, 0);
        EXPECT_GT(c.attackRange, 0);
        EXPECT_GT(c.hitPoints, 0);
        EXPECT_GT(c.buildTime, 0) << "a barrack needs time to train it";
    }
    for (int defender : {4764, 1712}) EXPECT_GT(Items::GetItem(defender)->configuration.defenceRange, 0);
    for (int producer : {3265, 4856}) EXPECT_GT(Items::GetItem(producer)->configuration.productionRate, 0);
    EXPECT_EQ(Items::GetItem(3265)->configuration.product, "gold");
    EXPECT_EQ(Items::GetItem(4856)->configuration.product, "elixir");
}

TEST(ItemCatalogue, BothBuiltInLayoutsFitTheGroundWithoutOverlap) {
    Items::LoadItems();
    for (const char* text : {kDefaultSceneData, kEnemySceneData}) {
        auto scene = SceneData::FromJson(Json::parse(text));
        ASSERT_TRUE(scene);
        // Maps a ground cell to the item that took it first. It starts empty for each layout, so
        // the two layouts cannot collide with each other.
        std::map<std::pair<int, int>, int> occupant;
        for (const ItemData& e : scene->items) {
            auto entry = Items::GetItem(e.itemId);
            ASSERT_TRUE(entry) << e.itemId;
            // Characters claim no cells here, so one may stand on a building's ground or outside
            // these bounds.
            if (entry->configuration.isCharacter) continue;
            // An item covers gridSize cells upwards from its position on both axes. With size 4,
            // posX 40 takes cells 40 to 43 and just fits, while posX 41 would reach 44 and fail.
            for (int x = e.posX; x < e.posX + entry->gridSize; ++x) {
                for (int z = e.posZ; z < e.posZ + entry->gridSize; ++z) {
                    ASSERT_TRUE(x >= 0 && x < 44 && z >= 0 && z < 44) << e.instanceId << " leaves the ground";
                    // emplace leaves an existing entry alone and returns it, so for a taken cell
                    // fresh is false and it->second is the item that was there before.
                    auto [it, fresh] = occupant.emplace(std::pair{x, z}, e.instanceId);
                    EXPECT_TRUE(fresh) << e.instanceId << " overlaps " << it->second << " at " << x << "," << z;
                }
            }
        }
    }
}

TEST_F(CatalogueFiles, LoadingReplacesTheRegistryAndKeepsTheFirstOfTwinIds) {
    Write(R"({"list":[{"id":1001,"name":"A"},{"id":1002,"name":"B"}]})");
    Items::LoadItems();
    ASSERT_TRUE(Items::GetItem(1002));
    // Held across the second load to show that replacing the registry does not change or destroy
    // an entry still in use.
    auto kept = Items::GetItem(1001);

    // One file covers three rules: 1002 is gone, 1003 has nothing but an id, and 1001 comes twice
    // with different names to tell which one was kept.
    Write(R"({"list":[{"id":1001,"name":"First"},{"id":1003},{"id":1001,"name":"Second"}]})");
    Items::LoadItems();
    EXPECT_FALSE(Items::GetItem(1002)) << "entries of the first load are gone";
    EXPECT_EQ(Items::GetItem(1001)->name, "First");
    EXPECT_EQ(Items::GetItem(1003)->name, "New Item");
    EXPECT_EQ(Items::GetItem(1003)->gridSize, 4) << "missing members keep the defaults of a new entry";
    EXPECT_TRUE(log.Contains("ItemsCollection holds the id 1001 twice; the first entry is kept"));
    EXPECT_EQ(kept->name, "A") << "an entry handed out before the reload stays valid";
    EXPECT_EQ(Items::GetItem(4242), nullptr);
}

TEST_F(CatalogueFiles, AMissingOrBrokenCatalogueLeavesTheRegistryEmpty) {
    const std::string missing = "ItemsCollection is missing! please go to 'Windows/Item Editor'";
    Items::LoadItems();
    EXPECT_TRUE(Items::items.Empty());
    EXPECT_TRUE(log.Contains(missing));

    // A text cut off in the middle, a list that is an object, and a top level that is an array:
    // the first is not JSON, the other two are JSON of the wrong shape.
    for (const char* broken : {"{\"list\":[", R"({"list":{"id":1}})", "[]"}) {
        Write(broken);
        Items::LoadItems();
        EXPECT_TRUE(Items::items.Empty()) << broken;
    }
    // One line from the load without a file and one from each of the three broken files.
    EXPECT_EQ(log.Count(missing), 4u);
}

TEST(ItemEntry, SpriteListsPerState) {
    ItemsCollection::ItemData entry;
    SpriteCollection::SpriteData a, b;
    a.id = 101;
    b.id = 102;
    entry.AddSprite(a, Common::State::WALK);
    entry.AddSprite(a, Common::State::WALK);
    entry.AddSprite(b, Common::State::WALK);
    entry.AddSprite(b, Common::State::DESTROYED);
    entry.AddSprite(a, static_cast<Common::State>(9));  // anything else means idle
    EXPECT_EQ(entry.walkSprites, (std::vector<int>{101, 102}));
    EXPECT_EQ(entry.destroyedSprites, (std::vector<int>{102}));
    EXPECT_EQ(entry.idleSprites, (std::vector<int>{101}));
    // Addresses are compared, so GetSprites has to return the entry's own list and not a copy.
    EXPECT_EQ(&entry.GetSprites(Common::State::IDLE), &entry.idleSprites);
    EXPECT_EQ(&entry.GetSprites(Common::State::ATTACK), &entry.attackSprites);

    entry.RemoveSprite(b, Common::State::IDLE);  // not there: nothing changes
    entry.RemoveSprite(a, Common::State::WALK);
    EXPECT_EQ(entry.idleSprites, (std::vector<int>{101}));
    EXPECT_EQ(entry.walkSprites, (std::vector<int>{102}));
}

TEST(ItemCatalogueEditing, NewEntriesGetFreshIdsAndRemovalIsByPosition) {
    Random random(7);
    ItemsCollection catalogue;
    std::set<int> ids;
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(catalogue.AddNewItem(random));
        const auto& e = catalogue.list.back();
        EXPECT_GE(e.id, 1000);
        EXPECT_LE(e.id, 9998);
        EXPECT_EQ(e.name, "New Item");
        EXPECT_EQ(e.gridSize, 4);
        ids.insert(e.id);
    }
    // The set drops duplicates, so 50 members mean 50 different ids.
    EXPECT_EQ(ids.size(), 50u);

    int second = catalogue.list[1].id;
    // Positions count from 1: removing position 1 takes the first entry and brings the former
    // second to the front. Position 0 is therefore outside the list, just like 1000.
    catalogue.RemoveItem(1);
    EXPECT_EQ(catalogue.list.front().id, second);
    catalogue.RemoveItem(0);
    catalogue.RemoveItem(1000);
    EXPECT_EQ(catalogue.list.size(), 49u) << "positions outside the list remove nothing";
}

TEST(ItemCatalogueEditing, TheLastFreeIdIsFoundAndAFullCatalogueSaysSo) {
    Random random(3);
    ItemsCollection catalogue;
    // Fills the id range except for 4321, which makes 8998 entries. The successful add below
    // brings that to 8999, the whole range from 1000 to 9998, and the failed one must leave it
    // there.
    for (int id = 1000; id <= 9998; ++id)
        if (id != 4321) {
            catalogue.list.emplace_back();
            catalogue.list.back().id = id;
        }
    EXPECT_EQ(catalogue._GetUnusedId(random), 4321);
    ASSERT_TRUE(catalogue.AddNewItem(random));
    LogCapture log;
    EXPECT_FALSE(catalogue.AddNewItem(random));
    EXPECT_EQ(catalogue.list.size(), 8999u);
}

TEST(ItemCatalogueEditing, SavedAndReadBackUnchanged) {
    Items::LoadItems();
    auto text = Storage::ReadAllText(std::string(STOCKADE_SOURCE_ASSETS) + "/ItemsCollection.json");
    ASSERT_TRUE(text);
    auto catalogue = ItemsCollection::FromJson(Json::parse(*text));
    ASSERT_TRUE(catalogue);
    // Parsed values are compared rather than text, so spacing does not matter, but a member lost
    // or added on the way through ToJson does.
    EXPECT_EQ(catalogue->ToJson(), Json::parse(*text));
    // The registry keeps one entry per id, so equal counts also show that the catalogue repeats no
    // id.
    EXPECT_EQ(catalogue->list.size(), Items::items.Size());
}

}  // namespace
