// Loading the home and enemy bases: what stands where, the army at its camps, bad saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "data/data_base_manager.h"
#include "ground/ground_manager.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Starts the game on the default data or on a hand-written save, then compares what the scene
// registry holds with what should stand there. A test with its own save writes it before the game
// starts, because the base is loaded from that file. Loading runs over several frames, so the
// enemy base is awaited with ticks and not read right after the call. Saved entries are only part
// of the result: huts bring builders, towers bring archers, and the troops appear only where a
// camp stands.
class SceneLoadingTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    // Counts by catalogue name over the whole registry, characters included, so comparing the full
    // map catches an unexpected kind as well as a missing one.
    std::map<std::string, int> Kinds() {
        std::map<std::string, int> kinds;
        for (BaseItemScript* item : Scene().GetAllItems()) ++kinds[item->itemData->name];
        return kinds;
    }
    // Takes the entries as comma-separated JSON objects without the outer brackets. The assertion
    // ends only this helper on failure, not the test that called it.
    void Save(const std::string& items) {
        std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
        ASSERT_TRUE(Storage::WriteAllText(DbPath(), R"({"sceneData":{"items":[)" + items + "]}}"));
    }
    // The camp's position is its low corner and the upper bounds are exclusive: a camp at x = 10
    // holds a troop at 12.9 but not one at 13.
    static bool Inside(const BaseItemScript& troop, const BaseItemScript& camp) {
        const Vec3 t = troop.GetPosition(), c = camp.GetPosition();
        return t.x >= c.x && t.x < c.x + 3 && t.z >= c.z && t.z < c.z + 3;
    }
};

TEST_F(SceneLoadingTest, TheDefaultHomeBaseWithItsArmyAtTheCamps) {
    StartGameAndLoadHome();
    // These add up to 142 items, of which 117 come from the saved layout. The other 25 are
    // characters: 20 troops, one builder for the hut and one ArcherTower for each of the four
    // Towers.
    const std::map<std::string, int> expected = {
        {"ArmyCamp", 3},  {"Archer", 10},    {"ArcherTower", 4},    {"Barrack", 1}, {"Builder", 1},
        {"BuilderHut", 1}, {"Cannon", 2},    {"ElixirCollector", 1}, {"GoldMine", 1}, {"GoldStorage", 1},
        {"SwordMan", 10}, {"TownCenter", 1}, {"Tower", 4},           {"Tree1", 1},    {"Tree2", 1},
        {"Tree3", 34},    {"Wall", 66}};
    EXPECT_EQ(Kinds(), expected);
    std::vector<BaseItemScript*> camps = Scene().GetArmyCamps();
    ASSERT_EQ(camps.size(), 3u);
    for (BaseItemScript* item : Scene().GetAllItems()) {
        if (!item->HasName("SwordMan") && !item->HasName("Archer")) continue;
        EXPECT_TRUE(std::any_of(camps.begin(), camps.end(), [&](auto* c) { return Inside(*item, *c); }))
            << "a troop stands outside every camp";
        EXPECT_TRUE(item->ownedItem);
    }
    Tick();
    Tick();
    EXPECT_EQ(Scene().SwordManCount(), 10);
    EXPECT_EQ(Scene().ArcherCount(), 10);
    // Compared as text, so key order and spacing count too: the file must be the compact dump of
    // the scene held in memory.
    EXPECT_EQ(ReadDb(), R"({"sceneData":)" + DataBaseManager::instance->GetScene().ToJson().dump() + "}");

    // The walls are joined once the base is in.
    int joined = 0;
    // Each wall adds 0 or 1. Frame 0 is legal, for instance for a wall with no neighbour, hence
    // the loose bound of 50 out of 66.
    for (BaseItemScript* item : Scene().GetAllItems()) joined += item->HasName("Wall") && item->wallFrame != 0;
    EXPECT_GT(joined, 50);
}

TEST_F(SceneLoadingTest, AHomeBaseWithoutCampsHasNoTroops) {
    Save(R"({"instanceId":1,"itemId":3635,"posX":37,"posZ":19},{"instanceId":2,"itemId":2496,"posX":22,"posZ":23})");
    StartGameAndLoadHome();
    // Two saved entries give three items, as the builder comes with its hut.
    EXPECT_EQ(Kinds(), (std::map<std::string, int>{{"Builder", 1}, {"BuilderHut", 1}, {"TownCenter", 1}}));
}

TEST_F(SceneLoadingTest, TheEnemyBaseIsLoadedAfreshWithEveryItemWatched) {
    StartGameAndLoadHome();
    for (int attack = 0; attack < 2; ++attack) {
        Scene().EnterAttackMode();
        // Neither base already in the scene can end this wait early: the home base has far more
        // than 46 items, and on the second round the old enemy base has already lost one.
        ASSERT_TRUE(TickUntil([&] { return Scene().GetAllItems().size() == 46u; }));
        EXPECT_EQ(Scene().gameMode, Common::GameMode::ATTACK);
        EXPECT_EQ(Kinds(), (std::map<std::string, int>{{"ArcherTower", 2},
                                                       {"ArmyCamp", 2},
                                                       {"Barrack", 1},
                                                       {"GoldMine", 1},
                                                       {"GoldStorage", 1},
                                                       {"TownCenter", 1},
                                                       {"Tower", 2},
                                                       {"Wall", 36}}));
        for (BaseItemScript* item : Scene().GetAllItems()) {
            EXPECT_FALSE(item->ownedItem);
            // Exactly one handler, so that a destroyed building is reported once. The tower
            // archers have none.
            EXPECT_EQ(item->OnItemDestroy.Count(), item->HasName("ArcherTower") ? 0u : 1u) << item->instanceId;
        }
        Scene().RemoveItem(Scene().GetAllItems().front());  // gone only until the next attack
    }
}

TEST_F(SceneLoadingTest, TheNearestCampWinsAndTiesGoToTheFirst) {
    StartGameAndLoadHome();
    // The camps of the loaded home base have to go, or they would compete with the ones placed
    // here.
    Scene().ClearScene();
    BaseItemScript* far = Scene().AddItem(2728, -1, 40, 40, true, true);
    // The huge distance would expose a search that starts from a fixed maximum and so finds
    // nothing beyond it.
    EXPECT_EQ(Scene().GetNearestArmyCamp({-5000000, 0, 0}), far) << "a single camp, however far";
    BaseItemScript* a = Scene().AddItem(2728, -1, 10, 0, true, true);
    BaseItemScript* b = Scene().AddItem(2728, -1, 0, 10, true, true);
    // Camps a and b mirror each other across the diagonal, so both are equally far from the origin
    // and the one added first has to win.
    EXPECT_EQ(Scene().GetNearestArmyCamp({0, 0, 0}), a);
    EXPECT_EQ(Scene().GetNearestArmyCamp({0, 0, 9}), b);
    EXPECT_EQ(Scene().GetNearestArmyCamp({38, 0, 38}), far);
    Scene().ClearScene();
    EXPECT_EQ(Scene().GetNearestArmyCamp({0, 0, 0}), nullptr);
}

TEST_F(SceneLoadingTest, BadSavedEntriesAreLeftOutOneLineEachAndTheFileIsKept) {
    // Eleven entries, of which only the first hut and wall 10 may stand. Each of the other nine
    // breaks one rule, so a failure points at the check that let it through.
    const std::string items =
        R"({"instanceId":1,"itemId":3635,"posX":37,"posZ":19},)"
        R"({"instanceId":5,"itemId":4242,"posX":1,"posZ":1},)"    // unknown catalogue id
        R"({"instanceId":6,"posX":2,"posZ":2},)"                  // no catalogue id at all
        R"({"instanceId":7,"itemId":2728,"posX":42,"posZ":10},)"  // a 3 x 3 camp reaching x = 44
        R"({"instanceId":8,"itemId":2728,"posX":-3,"posZ":10},)"
        R"({"instanceId":9,"itemId":2496,"posX":36,"posZ":18},)"  // on the hut's cells
        R"({"instanceId":1,"itemId":7666,"posX":5,"posZ":5},)"    // the hut's id again
        R"({"instanceId":10,"itemId":7666,"posX":5,"posZ":6},)"
        R"({"instanceId":11,"itemId":6704,"posX":8,"posZ":8},)"   // troops: the army, not the file, has them
        R"({"instanceId":12,"itemId":6704,"posX":8,"posZ":9},)"
        R"({"instanceId":13,"itemId":5492,"posX":9,"posZ":9})";
    Save(items);
    const std::string before = ReadDb();
    StartGameAndLoadHome();
    std::vector<int> ids;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (!item->IsCharacter()) ids.push_back(item->instanceId);
    EXPECT_EQ(ids, (std::vector<int>{1, 10}));
    EXPECT_EQ(Kinds()["SwordMan"] + Kinds()["Archer"], 0) << "no camp, so no army either";
    Tick();
    // The army's size does not depend on troops standing in the scene: none were placed, yet the
    // counts are full.
    EXPECT_EQ(Scene().SwordManCount(), 10);
    EXPECT_EQ(Scene().ArcherCount(), 10);
    int lines = 0;
    // A match at position 0 means the line starts with this text, so each rejected entry must give
    // one such line, nine in all.
    for (const auto& l : log.Lines()) lines += l.text.rfind("The saved item ", 0) == 0;
    EXPECT_EQ(lines, 9);
    EXPECT_EQ(ReadDb(), before) << "nothing is rewritten until the player changes the base";

    // The player's next change writes the base that was loaded.
    BaseItemScript* wall = Scene().GetItemInstances().Find(10)->Get();
    DataBaseManager::instance->UpdateItemData(*wall);
    // The hut and the wall. The rejected entries are dropped from the data with this first change,
    // not during loading.
    EXPECT_EQ(DataBaseManager::instance->Data().sceneData.items.size(), 2u);
}

}  // namespace
