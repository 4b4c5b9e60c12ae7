// What the scene does with the player's gestures: selecting, dragging and saving items at
// home, putting a lifted item back, dropping troops in an attack, and the grid display.
#include <gtest/gtest.h>

#include <optional>

#include "data/data_base_manager.h"
#include "economy/production_script.h"
#include "presentation/sound_manager.h"
#include "presentation/ui_script.h"
#include "support/gesture_fixture.h"
#include "windows/ui_manager.h"

namespace {

constexpr int kStorage = 9074;  // 3 x 3
constexpr int kHut = 3635;      // 2 x 2, with its builder
constexpr int kGoldMine = 3265;  // 3 x 3

class SceneGesturesTest : public GestureFixture {
public:
    void SetUp() override {
        GestureFixture::SetUp();
        storage = Add(kStorage, 20, 20);
        ASSERT_TRUE(storage);
    }
    static Vec3 Middle(const BaseItemScript& item) { return item.GetCenterPosition(); }
    size_t Sources(const SoundManager::Clip& clip) {
        size_t n = 0;
        for (AudioSource* s : SoundManager::instance->AudioListener->GetComponents<AudioSource>())
            n += s->clip == clip;
        return n;
    }
    const SceneData& Saved() { return DataBaseManager::instance->Data().sceneData; }
    // Press on the item (its middle unless said), start the drag with a small move, move on
    // by `cells` and a little more (so that the item's cell is never on a boundary), let go.
    void DragBy(BaseItemScript& item, Vec3 cells, std::optional<Vec3> pressAt = std::nullopt) {
        const Vec3 from = pressAt.value_or(Middle(item)), start = from + Vec3{0.3f, 0, 0.3f};
        Down(from);
        Move(start);
        Move(start + cells * 0.5f);
        Move(start + cells + Vec3{0.4f, 0, 0.4f});
        Up(start + cells + Vec3{0.4f, 0, 0.4f});
    }
    bool Selected(const BaseItemScript& item) { return item.UI->selectionUIInstance.Get() != nullptr; }
    BaseItemScript* storage = nullptr;
};

TEST_F(SceneGesturesTest, ATapSelectsWithTheMarkerAndTheSoundAndAnotherTapMovesTheSelection) {
    const size_t sounds = Sources(SoundManager::instance->TapOnItem);
    Tap(Middle(*storage));
    EXPECT_EQ(Scene().selectedItem.Get(), storage);
    EXPECT_TRUE(Selected(*storage));
    EXPECT_EQ(Sources(SoundManager::instance->TapOnItem), sounds + 1);

    BaseItemScript* other = Add(kStorage, 10, 28);
    Tap(Middle(*other));
    Tick();  // the old marker goes at the end of the frame
    EXPECT_EQ(Scene().selectedItem.Get(), other);
    EXPECT_FALSE(Selected(*storage));
    EXPECT_TRUE(Selected(*other));

    Tap({30, 0, 12});
    Tick();
    EXPECT_EQ(Scene().selectedItem.Get(), nullptr);
    EXPECT_FALSE(Selected(*other));
    Tap({30, 0, 12});  // nothing selected: nothing happens
    EXPECT_EQ(Scene().selectedItem.Get(), nullptr);
}

TEST_F(SceneGesturesTest, ADragToAFreeSpotMovesTheItemCellByCellAndSavesExactlyOneEntry) {
    const std::vector<ItemData> before = Saved().items;
    Tap(Middle(*storage));
    DragBy(*storage, {6, 0, 2});
    EXPECT_EQ(storage->GetPosition(), (Vec3{26, 0, 22}));
    EXPECT_EQ(GroundManager::instance->instanceNodes[26][22], storage->instanceId);
    EXPECT_EQ(GroundManager::instance->instanceNodes[20][20], -1);

    ASSERT_EQ(Saved().items.size(), before.size() + 1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Saved().items.begin(), [](auto& a, auto& b) {
        return a.instanceId == b.instanceId && a.posX == b.posX && a.posZ == b.posZ;
    })) << "every other entry as it was";
    const ItemData& entry = Saved().items.back();
    EXPECT_EQ(entry.instanceId, storage->instanceId);
    EXPECT_EQ(entry.itemId, kStorage);
    EXPECT_EQ(entry.posX, 26);
    EXPECT_EQ(entry.posZ, 22);
    EXPECT_NE(ReadDb().find(R"({"instanceId":)" + std::to_string(storage->instanceId) +
                            R"(,"itemId":9074,"posX":26,"posZ":22})"),
              std::string::npos)
        << "and on disk";
    EXPECT_EQ(Scene().DragItem(), nullptr);
    EXPECT_EQ(Scene().selectedItem.Get(), storage) << "still selected";
}

TEST_F(SceneGesturesTest, ADropOnABlockedSpotLeavesItLiftedAndSelectedAndDeselectingPutsItBack) {
    BaseItemScript* blocker = Add(kStorage, 30, 20);
    Tap(Middle(*storage));
    const std::string savedBefore = ReadDb();
    DragBy(*storage, {9, 0, 1});  // onto the blocker
    EXPECT_EQ(storage->GetPosition(), (Vec3{29, 0, 21}));
    EXPECT_EQ(ReadDb(), savedBefore) << "nothing saved";
    EXPECT_EQ(Saved().GetItem(storage->instanceId), nullptr);
    EXPECT_EQ(GroundManager::instance->instanceNodes[20][20], -1) << "its old cells stand free";
    EXPECT_EQ(GroundManager::instance->instanceNodes[30][21], blocker->instanceId);
    EXPECT_EQ(Scene().selectedItem.Get(), storage);
    EXPECT_TRUE(Selected(*storage));

    Tap({8, 0, 8});  // bare ground: deselect
    EXPECT_EQ(storage->GetPosition(), (Vec3{20, 0, 20})) << "back where the drag began";
    EXPECT_EQ(GroundManager::instance->instanceNodes[21][21], storage->instanceId);
    const ItemData* entry = Saved().GetItem(storage->instanceId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->posX, 20);
    EXPECT_EQ(entry->posZ, 20);
}

TEST_F(SceneGesturesTest, WhenItsOldPlaceWasTakenMeanwhileDeselectingFindsAFreeOne) {
    Tap(Middle(*storage));
    Add(kStorage, 30, 20);
    DragBy(*storage, {9, 0, 1});  // dropped on the blocker, lifted
    // A purchase lands where the storage stood.
    BaseItemScript* bought = Add(kHut, 21, 21);
    ASSERT_TRUE(bought);
    Tap({8, 0, 8});
    const Vec3 p = storage->GetPosition();
    EXPECT_NE(p, (Vec3{20, 0, 20}));
    for (int x = 0; x < 3; ++x)
        for (int z = 0; z < 3; ++z)
            EXPECT_EQ(
                GroundManager::instance->instanceNodes[static_cast<int>(p.x) + x][static_cast<int>(p.z) + z],
                storage->instanceId)
                << "standing alone on its own cells";
    const ItemData* entry = Saved().GetItem(storage->instanceId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->posX, static_cast<int>(p.x));
    EXPECT_EQ(entry->posZ, static_cast<int>(p.z));
}

// The shop hands out free cells; those of an item left lifted are where it is still saved, so a
// purchase there made two items share a place in db.json, and the next start left one out.
TEST_F(SceneGesturesTest, OpeningTheShopWithAnItemLiftedPutsItDownFirst) {
    DataBaseManager::instance->UpdateItemData(*storage);  // saved at (20, 20)
    Tap(Middle(*storage));
    Add(kStorage, 30, 20);
    DragBy(*storage, {9, 0, 1});  // dropped on the blocker, lifted
    ASSERT_EQ(GroundManager::instance->instanceNodes[21][21], -1);
    UIManager::instance->ShowShopWidow();
    EXPECT_EQ(storage->GetPosition(), (Vec3{20, 0, 20}));
    EXPECT_EQ(GroundManager::instance->instanceNodes[21][21], storage->instanceId) << "its cells are taken again";
    EXPECT_EQ(Scene().selectedItem.Get(), nullptr);
    const ItemData* entry = Saved().GetItem(storage->instanceId);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->posX, 20);
    EXPECT_EQ(entry->posZ, 20);
}

TEST_F(SceneGesturesTest, LeavingHomeWithAnItemLiftedPutsItDownFirst) {
    Tap(Middle(*storage));
    Add(kStorage, 30, 20);
    DragBy(*storage, {9, 0, 1});
    const int id = storage->instanceId;  // the storage leaves with the home base
    Scene().EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
    const ItemData* entry = Saved().GetItem(id);
    ASSERT_NE(entry, nullptr) << "saved where it may stand";
    EXPECT_EQ(entry->posX, 20);
    EXPECT_EQ(Scene().selectedItem.Get(), nullptr);
}

// A tap that collects from a mine leaves the selection as it was, so a drag starting on the
// mine right after must not lift it: it would stay where it was let go, on other items' cells,
// with no selection to put it back.
TEST_F(SceneGesturesTest, ADragOnAMineJustCollectedFromMovesNothing) {
    BaseItemScript* mine = Add(kGoldMine, 10, 10);
    BaseItemScript* blocker = Add(kStorage, 16, 10);
    ASSERT_TRUE(mine && blocker && mine->Production);
    Tap(Middle(*storage));
    engine->Tick(kStep, 120);  // two minutes of real time: the mine has gold ready
    Tick();
    ASSERT_TRUE(mine->Production->readyForCollection);
    Tap(Middle(*mine));
    ASSERT_FALSE(mine->Production->readyForCollection) << "the tap collected";
    ASSERT_EQ(Scene().selectedItem.Get(), storage);

    DragBy(*mine, {6, 0, 0});  // onto the blocker
    EXPECT_EQ(mine->GetPosition(), (Vec3{10, 0, 10}));
    EXPECT_EQ(GroundManager::instance->instanceNodes[11][11], mine->instanceId);
    EXPECT_EQ(Scene().DragItem(), nullptr);
    EXPECT_EQ(Scene().selectedItem.Get(), storage);
}

TEST_F(SceneGesturesTest, DraggingAWallRejoinsTheWalls) {
    BaseItemScript* a = Add(7666, 5, 5);
    BaseItemScript* b = Add(7666, 6, 5);
    ASSERT_EQ(a->wallFrame, 1);
    // Pressed where no other wall stands in front of it on the screen.
    const Vec3 onB = b->GetPosition() + Vec3{0.8f, 0, 0.2f};
    Tap(onB);
    ASSERT_EQ(Scene().selectedItem.Get(), b);
    DragBy(*b, {0, 0, 4}, onB);
    EXPECT_EQ(b->GetPosition(), (Vec3{6, 0, 9}));
    EXPECT_EQ(a->wallFrame, 0) << "no neighbour at +x any more";
}

class AttackGesturesTest : public SceneGesturesTest {
public:
    void SetUp() override {
        SceneGesturesTest::SetUp();
        Scene().EnterAttackMode();
        ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
        Tick();
    }
    std::vector<BaseItemScript*> Troops(const char* name) {
        std::vector<BaseItemScript*> out;
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName(name)) out.push_back(item);
        return out;
    }
    // A tap on the ground in the attack, straight to the scene.
    void DropAt(Vec3 point) {
        Scene().OnTapGround(std::make_shared<CameraEvent>(CameraEvent{point, nullptr}));
    }
    int Left(const char* counter) { return Scene().DumpState()["troops"][counter].get<int>(); }
};

TEST_F(AttackGesturesTest, EachGroundTapDropsOneTroopOfTheChosenKindWhereItWasTapped) {
    const size_t cheers = Sources(SoundManager::instance->Yeah);
    Tap({2.5f, 0, 40.5f});
    ASSERT_EQ(Troops("SwordMan").size(), 1u);
    EXPECT_LT(Vec3::Distance(Troops("SwordMan")[0]->GetPosition(), {2.5f, 0, 40.5f}), 1e-3f) << "not rounded";
    EXPECT_TRUE(Troops("SwordMan")[0]->ownedItem);
    EXPECT_EQ(Left("swordManLeft"), 9);
    EXPECT_EQ(Left("swordManExpended"), 1);
    EXPECT_EQ(Sources(SoundManager::instance->Yeah), cheers + 1);

    Scene().selectedUnit = 1;
    DropAt({3, 0, 3});
    EXPECT_EQ(Troops("Archer").size(), 1u);
    EXPECT_EQ(Left("archerLeft"), 9);
    EXPECT_EQ(Left("swordManLeft"), 9);
}

TEST_F(AttackGesturesTest, ATapOffTheGroundDropsOnTheNearestEdge) {
    auto evt = std::make_shared<CameraEvent>(CameraEvent{{-5, 0, 60.5f}, nullptr});
    Scene().OnTapGround(evt);
    ASSERT_EQ(Troops("SwordMan").size(), 1u);
    EXPECT_EQ(Troops("SwordMan")[0]->GetPosition(), (Vec3{0, 0, 43}));
    EXPECT_EQ(evt->point, (Vec3{0, 0, 43})) << "the event's own point is clamped";
}

TEST_F(AttackGesturesTest, WithNoTroopLeftATapDropsNothing) {
    for (int i = 0; i < 10; ++i) DropAt({3, 0, 3 + 0.5f * i});
    ASSERT_EQ(Troops("SwordMan").size(), 10u);
    EXPECT_EQ(Left("swordManLeft"), 0);
    const size_t cheers = Sources(SoundManager::instance->Yeah);
    DropAt({3, 0, 9});
    EXPECT_EQ(Troops("SwordMan").size(), 10u);
    EXPECT_EQ(Left("swordManLeft"), 0);
    EXPECT_EQ(Left("swordManExpended"), 10);
    EXPECT_EQ(Sources(SoundManager::instance->Yeah), cheers);
}

TEST_F(AttackGesturesTest, TapsAndDragsOnItemsDoNothing) {
    BaseItemScript* enemy = nullptr;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (!item->IsCharacter() && !item->HasName("Wall")) enemy = item;
    ASSERT_TRUE(enemy);
    const Vec3 at = enemy->GetPosition();
    auto evt = std::make_shared<CameraEvent>(CameraEvent{Middle(*enemy), enemy});
    Scene().OnItemTap(evt);
    Scene().OnItemDragStart(evt);
    evt->point = evt->point + Vec3{5, 0, 5};
    Scene().OnItemDrag(evt);
    Scene().OnItemDragStop(nullptr);
    EXPECT_EQ(Scene().selectedItem.Get(), nullptr);
    EXPECT_EQ(Scene().DragItem(), nullptr);
    EXPECT_EQ(enemy->GetPosition(), at);
    EXPECT_FALSE(Selected(*enemy));
}

TEST_F(SceneGesturesTest, TheGridShowsUntilThreeSecondsAfterTheLatestCall) {
    SceneObject* grid = Scene().Grid;
    ASSERT_FALSE(grid->ActiveSelf());
    int shown = 0;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        if (frame % 60 == 0 && frame < 180) Scene().ShowGrid();  // three calls, a second apart
        shown += grid->ActiveSelf();
        Tick();
    }
    EXPECT_NEAR(shown, 5 * 60, 1) << "five seconds in all";
    EXPECT_FALSE(grid->ActiveSelf());
    EXPECT_FALSE(Scene().IsShowingGrid());
}

}  // namespace
