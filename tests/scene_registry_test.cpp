// The scene registry: start-up, slot order and fresh ids, free builders, removal and clearing.
#include <gtest/gtest.h>

#include <set>

#include "data/data_base_manager.h"
#include "ground/ground_manager.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/ui_manager.h"

namespace {

// Adds, removes and clears items in a running scene and checks the registry's order and ids, the
// ground cells and the links between huts and builders. Each fixture test starts the game before
// it reaches for the scene, and those that need known slots or builders clear the loaded home base
// first. Removal has two stages: the registry entry and the cells go at once, while the object
// lives until the next tick ends its frame. For that reason the tests hold weak references, or
// copy ids beforehand, wherever they look at an item after its removal. The storage capacity table
// at the end needs no scene.
class SceneRegistryTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    // Instance ids in registry order; characters (builders, troops, tower archers) left out
    // unless asked for.
    std::vector<int> Ids(bool withCharacters = false) {
        std::vector<int> ids;
        for (BaseItemScript* item : Scene().GetAllItems())
            if (withCharacters || !item->IsCharacter()) ids.push_back(item->instanceId);
        return ids;
    }
    // A hut gets its builder as it is added at home.
    BaseItemScript* AddHutWithBuilder(int x, int z) {
        // An instance id of -1 asks for a fresh one. The first true lets the item be placed
        // without a free builder, which matters here because the scene may have none yet.
        BaseItemScript* hut = Scene().AddItem(3635, -1, x, z, true, true);
        EXPECT_EQ(hut->connectedItems.size(), 1u);
        return hut;
    }
    // The cast gives null for any other window and for a reference that is already empty, so only
    // living windows of this kind are counted.
    int BuildersBusyWindows() {
        int n = 0;
        for (const auto& w : UIManager::instance->Windows())
            n += dynamic_cast<BuildersBusyWindowScript*>(w.Get()) != nullptr;
        return n;
    }
};

TEST_F(SceneRegistryTest, StartUpEntersTheHomeBaseBehindTheCurtain) {
    StartGame();
    EXPECT_EQ(Scene().GetItemInstances().Size(), 0u) << "the layout waits for the curtain";
    // The save file already exists at this point, but with no items; the default layout enters the
    // data only when the home base loads.
    EXPECT_EQ(ReadDb(), R"({"sceneData":{"items":[]}})");
    Tick();
    EXPECT_EQ(Scene().GetItemInstances().Size(), 0u) << "not on the first frame";

    ASSERT_TRUE(TickUntil([&] { return Scene().GetItemInstances().Size() > 0; }));
    EXPECT_EQ(Scene().gameMode, Common::GameMode::NORMAL);
    const auto& saved = DataBaseManager::instance->Data().sceneData.items;
    ASSERT_EQ(saved.size(), 117u);
    std::vector<int> expected;
    for (const ItemData& e : saved) expected.push_back(e.instanceId);
    EXPECT_EQ(Ids(), expected) << "items register in layout order";
    EXPECT_EQ(Scene().numberOfGoldInStorage, 150);
    // The capacity follows from an amount of 20, not from the 150 in storage: 20 gives 10000,
    // while 150 would give 1000000.
    EXPECT_EQ(Scene().goldStorageCapacity, SceneManager::StorageCapacityFor(20));
}

TEST_F(SceneRegistryTest, NewItemsTakeTheMostRecentlyFreedSlotAndFreshIds) {
    StartGameAndLoadHome();
    Scene().ClearScene();
    BaseItemScript* a = Scene().AddItem(7666, -1, 1, 1, true, true);
    BaseItemScript* b = Scene().AddItem(7666, -1, 2, 1, true, true);
    BaseItemScript* c = Scene().AddItem(7666, -1, 3, 1, true, true);
    BaseItemScript* d = Scene().AddItem(7666, -1, 4, 1, true, true);
    std::set<int> ids;
    for (BaseItemScript* item : {a, b, c, d}) {
        // Fresh ids have five digits, and 99999 itself is not handed out.
        EXPECT_GE(item->instanceId, 10000);
        EXPECT_LE(item->instanceId, 99998);
        EXPECT_FALSE(DataBaseManager::instance->GetScene().GetItem(item->instanceId))
            << "a fresh id never names a saved item";
        ids.insert(item->instanceId);
    }
    EXPECT_EQ(ids.size(), 4u);

    const int idB = b->instanceId, idD = d->instanceId;
    // The order of these two removals decides the outcome below: d's slot is freed last and is
    // therefore reused first.
    Scene().RemoveItem(b);
    Scene().RemoveItem(d);
    BaseItemScript* e = Scene().AddItem(7666, -1, 5, 1, true, true);
    BaseItemScript* f = Scene().AddItem(7666, -1, 6, 1, true, true);
    // The four walls held slots 0 to 3. Removing b and then d frees 1 and then 3, so e takes slot
    // 3 and f takes slot 1, which reads as a, f, c, e.
    EXPECT_EQ(Ids(), (std::vector<int>{a->instanceId, f->instanceId, c->instanceId, e->instanceId}));
    // A slot is reused but its id is not, so an id remembered from a removed item does not lead to
    // the newcomer.
    EXPECT_NE(e->instanceId, idD);
    EXPECT_NE(f->instanceId, idB);

    // An id already in use is not handed to a second item.
    BaseItemScript* twin = Scene().AddItem(7666, a->instanceId, 7, 1, true, true);
    // A clash of ids does not refuse the item; it is added under another id, and the lookup below
    // still finds the first owner.
    ASSERT_TRUE(twin);
    EXPECT_NE(twin->instanceId, a->instanceId);
    EXPECT_EQ(*Scene().GetItemInstances().Find(a->instanceId), a);
}

TEST_F(SceneRegistryTest, TheFirstHutsFreeBuilderIsChosenAndBusyBuildersBlockPurchases) {
    StartGameAndLoadHome();
    Scene().ClearScene();
    BaseItemScript* first = AddHutWithBuilder(2, 2);
    BaseItemScript* second = AddHutWithBuilder(10, 10);
    BaseItemScript* firstBuilder = first->connectedItems[0].Get();
    BaseItemScript* secondBuilder = second->connectedItems[0].Get();
    // The link runs both ways: the hut lists its builder and the builder lists its hut.
    EXPECT_EQ(firstBuilder->connectedItems[0].Get(), first);
    EXPECT_EQ(firstBuilder->ownedItem, first->ownedItem);
    EXPECT_EQ(Scene().GetFreeBuilder(), firstBuilder);

    BaseItemScript* site = Scene().AddItem(2496, -1, 30, 30, true, true);
    // Set by hand, so that the test decides which builder is busy. A builder counts as free while
    // this refers to no living building.
    firstBuilder->buildingItem = site;
    EXPECT_EQ(Scene().GetFreeBuilder(), secondBuilder);
    secondBuilder->buildingItem = site;
    EXPECT_EQ(Scene().GetFreeBuilder(), nullptr);

    const size_t before = Scene().GetItemInstances().Size();
    // With false as the fifth argument the item needs a free builder. With none, nothing is
    // registered, and the player gets a log line and a window instead.
    EXPECT_EQ(Scene().AddItem(2728, -1, 5, 30, false, true), nullptr);
    EXPECT_EQ(Scene().GetItemInstances().Size(), before);
    EXPECT_TRUE(log.Contains("All builders are busy!"));
    EXPECT_EQ(BuildersBusyWindows(), 1);

    // A building that has left the scene frees its builder.
    Scene().RemoveItem(site);
    // The site object is destroyed only at the end of the frame, and then both builders are free.
    // The first hut's builder is chosen again because its hut comes first.
    Tick();
    EXPECT_EQ(Scene().GetFreeBuilder(), firstBuilder);
}

TEST_F(SceneRegistryTest, RemovingFreesTheCellsAtOnceAndTheObjectAtTheEndOfTheFrame) {
    StartGameAndLoadHome();
    GroundManager& ground = *GroundManager::instance;
    BaseItemScript* centre = Scene().GetItemInstances().Find(2)->Get();  // the town centre at (22, 23)
    ASSERT_TRUE(centre);
    ASSERT_EQ(ground.instanceNodes[23][24], 2);
    // Becomes empty when the object is destroyed, whereas the plain pointer would dangle after the
    // tick and must not be used there.
    Ref<BaseItemScript> ref = centre;

    Scene().RemoveItem(centre);
    EXPECT_EQ(ground.instanceNodes[23][24], -1);
    EXPECT_FALSE(Scene().GetItemInstances().Contains(2));
    EXPECT_TRUE(ref) << "still there until the frame ends";
    Tick();
    EXPECT_FALSE(ref);

    // A hut goes with its builder.
    BaseItemScript* hut = AddHutWithBuilder(2, 2);
    Ref<BaseItemScript> builder = hut->connectedItems[0];
    // Copied while the builder still exists, since it can no longer be asked for its id after the
    // tick.
    const int builderId = builder->instanceId;
    Scene().RemoveItem(hut);
    Tick();
    EXPECT_FALSE(builder);
    EXPECT_FALSE(Scene().GetItemInstances().Contains(builderId));
}

TEST_F(SceneRegistryTest, ClearingEmptiesTheRegistryAndAKeptListSurvivesChanges) {
    StartGameAndLoadHome();
    std::vector<BaseItemScript*> kept = Scene().GetAllItems();
    const size_t count = kept.size();
    // Taken before anything is removed, because the plain pointers in the kept list can't be
    // tested once their objects are destroyed.
    std::vector<Ref<BaseItemScript>> refs(kept.begin(), kept.end());
    Scene().AddItem(7666, -1, 0, 0, true, true);
    Scene().RemoveItem(kept[5]);
    // The list is a copy of the registry, so neither the added wall nor the removed item changes
    // its length.
    EXPECT_EQ(kept.size(), count);

    // A hut takes its builder along when removed, so clearing meets an item whose removal also
    // removes another one from the registry being emptied.
    AddHutWithBuilder(2, 2);
    Scene().ClearScene();
    EXPECT_EQ(Scene().GetItemInstances().Size(), 0u);
    Tick();
    for (const auto& r : refs) EXPECT_FALSE(r);
    EXPECT_EQ(Scene().GetItemInstances().Size(), 0u) << "connected items removed while clearing stay out";
}

TEST_F(SceneRegistryTest, TroopsAddedAtHomeBecomeTheArmy) {
    StartGameAndLoadHome();
    Tick();
    EXPECT_EQ(Scene().SwordManCount(), 10);
    EXPECT_EQ(Scene().ArcherCount(), 10);
    for (int i = 0; i < 3; ++i) Scene().AddItem(SceneManager::_swordMan_ID, -1, 5, 5, true, true);
    Scene().AddItem(SceneManager::_archer_ID, -1, 5, 5, true, true);
    Tick();
    // The 10 swordsmen of the starting army plus the 3 added; the single archer makes 11 in the
    // same way.
    EXPECT_EQ(Scene().SwordManCount(), 13);
    EXPECT_EQ(Scene().ArcherCount(), 11);
}

TEST_F(SceneRegistryTest, AnUnknownSavedItemIsLeftOutWithoutBringingTheGameDown) {
    std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
    ASSERT_TRUE(Storage::WriteAllText(DbPath(), R"({"sceneData":{"items":[{"instanceId":1,"itemId":3635,)"
                                                R"("posX":37,"posZ":19},{"instanceId":2,"itemId":4242,"posX":1,"posZ":1}]}})"));
    StartGameAndLoadHome();
    // The hut's builder is in the scene as well, but Ids() leaves characters out.
    EXPECT_EQ(Ids(), (std::vector<int>{1}));
    EXPECT_TRUE(log.Contains("The saved item 2 names the unknown catalogue id 4242; it is left out"));
}

TEST_F(SceneRegistryTest, AnAttackLoadsTheEnemyBaseAfreshEveryTime) {
    StartGameAndLoadHome();
    Scene().EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
    std::vector<int> first = Ids();
    // The enemy base has 46 items; its two tower archers are characters and not counted here.
    EXPECT_EQ(first.size(), 44u);
    for (BaseItemScript* item : Scene().GetAllItems()) EXPECT_FALSE(item->ownedItem);
    Scene().RemoveItem(Scene().GetAllItems()[0]);

    Scene().EnterAttackMode();
    // Comparing the ids in order, not just their number, shows that the removed item is back under
    // its old id and in its old slot.
    ASSERT_TRUE(TickUntil([&] { return Ids().size() == 44u && Ids() == first; }));
    EXPECT_EQ(DataBaseManager::instance->Data().sceneData.items.size(), 117u) << "the home base is untouched";

    Scene().EnterNormalMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::NORMAL; }));
    EXPECT_EQ(Ids().size(), 117u);
}

// The values fit 10 to the power of round(ln gold) + 1. For 12, ln is 2.48, which rounds to 2 and
// gives 1000; for 13 it is 2.56, which rounds to 3 and gives 10000. The pairs sit on both sides of
// each such step. From 4915 on the power would be 10^10, too large for an int, so the largest int
// is returned. Zero and negative amounts, which have no logarithm, give 0.
TEST(StorageCapacity, GrowsByPowersOfTenWithTheStartingGold) {
    const std::pair<int, int> cases[] = {{0, 0},          {1, 10},         {2, 100},         {4, 100},
                                         {5, 1000},       {12, 1000},      {13, 10000},      {33, 10000},
                                         {34, 100000},    {90, 100000},    {91, 1000000},    {244, 1000000},
                                         {245, 10000000}, {665, 10000000}, {666, 100000000}, {1808, 100000000},
                                         {1809, 1000000000}, {4914, 1000000000}, {4915, 2147483647}, {-5, 0}};
    for (auto [gold, cap] : cases) EXPECT_EQ(SceneManager::StorageCapacityFor(gold), cap) << gold;
}

}  // namespace
