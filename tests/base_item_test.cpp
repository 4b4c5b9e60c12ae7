// Placed items: footprints, the tower's archer, builders at work, wanderers, walls and dragging.
#include <gtest/gtest.h>

#include <map>

#include "camera/camera_event.h"
#include "data/data_base_manager.h"
#include "host/frame_notes.h"
#include "ground/ground_manager.h"
#include "ground/walker_script.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

class BaseItemTest : public GameFixture {
protected:
    // Empties the home scene so that the tests can choose cells freely. The frame lets the removed
    // items go before the map of occupied cells is rebuilt; otherwise their cells could still
    // count as taken.
    void SetUp() override {
        StartGameAndLoadHome();
        Scene().ClearScene();
        Tick();
        GroundManager::instance->UpdateAllNodes();
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    // Places a finished item: with true as the fifth argument no builder is needed. Tests that
    // pass false there have a builder sent to the site, or get null when none is free.
    BaseItemScript* Add(int itemId, int x, int z, bool owned = true) {
        return Scene().AddItem(itemId, -1, x, z, true, owned);
    }
    // Counts the sources on the listener that hold this clip. A sound played adds one, so a test
    // compares the count before and after a step.
    size_t Sources(const SoundManager::Clip& clip) {
        size_t n = 0;
        for (AudioSource* s : SoundManager::instance->AudioListener->GetComponents<AudioSource>()) n += s->clip == clip;
        return n;
    }
};

TEST_F(BaseItemTest, FootprintOuterAndFrontCells) {
    BaseItemScript* camp = Add(2728, 10, 10);  // 3 x 3
    EXPECT_EQ(camp->GetCenterPosition(), (Vec3{11.5f, 0, 11.5f}));
    std::vector<Vec3> outer = camp->GetOuterCells();
    // The cells form the border of a 4 x 4 square from 10 to 13 on both axes: 16 less the 4 inside
    // gives 12.
    ASSERT_EQ(outer.size(), 12u);
    EXPECT_EQ(std::vector<Vec3>(outer.begin(), outer.begin() + 4),
              (std::vector<Vec3>{{10, 0, 10}, {10, 0, 11}, {10, 0, 12}, {10, 0, 13}}));
    EXPECT_EQ(outer.back(), (Vec3{13, 0, 13}));
    // The front is the far row and the far column, z = 13 and x = 13. They share the corner (13,
    // 13), so there are 4 + 4 - 1 = 7 cells.
    EXPECT_EQ(camp->GetFrontCells(), (std::vector<Vec3>{{10, 0, 13}, {11, 0, 13}, {12, 0, 13}, {13, 0, 10},
                                                         {13, 0, 11}, {13, 0, 12}, {13, 0, 13}}));
    // The last front cell is left out of the draw. The pick is random, hence many tries.
    for (int i = 0; i < 200; ++i) EXPECT_NE(camp->GetRandomFrontCellPosition(), (Vec3{13, 0, 13}));

    // Here the far column would be x = 41 + 3 = 44, off the ground, so just the row at z = 13
    // remains. Its last cell, (43, 13), is left out of the draw as before.
    BaseItemScript* edge = Add(2728, 41, 10);
    EXPECT_EQ(edge->GetFrontCells(), (std::vector<Vec3>{{41, 0, 13}, {42, 0, 13}, {43, 0, 13}}));
    for (int i = 0; i < 50; ++i) EXPECT_NE(edge->GetRandomFrontCellPosition(), (Vec3{43, 0, 13}));

    EXPECT_TRUE(Add(7666, 0, 0)->GetOuterCells().empty());
    // A 4 x 4 footprint has its centre two cells in on both axes: 10 + 2 and 20 + 2.
    EXPECT_EQ(Add(2496, 10, 20)->GetCenterPosition(), (Vec3{12, 0, 22}));
}

TEST_F(BaseItemTest, TheTowersArcherRidesOnTopAndFollowsItsStateAndFacing) {
    BaseItemScript* tower = Add(4764, 20, 20);
    ASSERT_EQ(tower->connectedItems.size(), 1u);
    BaseItemScript* archer = tower->connectedItems[0].Get();
    EXPECT_EQ(archer->itemData->id, 1502);
    // The archer stands at the tower's centre, 1.5 cells in from its corner, and is raised by 1.2.
    EXPECT_EQ(archer->GetPosition(), (Vec3{21.5f, 1.2f, 21.5f}));
    tower->SetState(Common::State::ATTACK);
    tower->SetDirection(Common::Direction::LEFT);
    EXPECT_EQ(archer->state, Common::State::ATTACK);
    EXPECT_EQ(archer->direction, Common::Direction::LEFT);

    tower->OnItemDragStart({{20.5f, 0, 20.5f}, tower});
    // The grab was 0.5 inside the tower's corner on both axes, and that offset is kept: 25.2 - 0.5
    // = 24.7 gives cell 24, and 30.9 - 0.5 = 30.4 gives 30. The archer is then 1.5 further on.
    tower->OnItemDrag({{25.2f, 0, 30.9f}, tower});
    EXPECT_EQ(tower->GetPosition(), (Vec3{24, 0, 30}));
    EXPECT_EQ(archer->GetPosition(), (Vec3{25.5f, 1.2f, 31.5f}));

    BaseItemScript* enemyTower = Add(4764, 30, 5, false);
    EXPECT_FALSE(enemyTower->connectedItems[0]->ownedItem);
}

TEST_F(BaseItemTest, DraggingMovesCellByCellRoundingDownAndSavesOnlyWhereItMayStand) {
    BaseItemScript* hut = Add(3635, 10, 10);
    BaseItemScript* blocker = Add(2496, 20, 10);
    const size_t taps = Sources(SoundManager::instance->Tap1);
    // The distance from the item's corner to the finger, 0.7 and 0.2, is taken off each later drag
    // position before it is rounded.
    hut->OnItemDragStart({{10.7f, 0, 10.2f}, hut});
    EXPECT_EQ(GroundManager::instance->instanceNodes[10][10], -1) << "lifted off the ground";
    hut->OnItemDrag({{10.9f, 0, 10.9f}, hut});  // still the same cell
    EXPECT_EQ(Sources(SoundManager::instance->Tap1), taps);
    hut->OnItemDrag({{9.6f, 0, 10.2f}, hut});   // 9.6 - 0.7 = 8.9: cell 8
    EXPECT_EQ(hut->GetPosition(), (Vec3{8, 0, 10}));
    // Cutting off the fraction would turn -0.5 into 0 and put the hut back on the ground; rounding
    // down keeps it outside.
    hut->OnItemDrag({{0.2f, 0, 10.2f}, hut});   // -0.5 rounds down to -1, off the ground
    EXPECT_EQ(hut->GetPosition(), (Vec3{-1, 0, 10}));
    EXPECT_EQ(Sources(SoundManager::instance->Tap1), taps + 2);

    // The hut ends inside the town centre's 4 x 4 cells, so the drop is refused and the hut stays
    // unsaved until it is deselected.
    hut->OnItemDrag({{21.7f, 0, 11.2f}, hut});  // onto the town centre
    hut->OnItemDragStop(nullptr);
    EXPECT_EQ(DataBaseManager::instance->Data().sceneData.GetItem(hut->instanceId), nullptr) << "nothing saved";
    hut->SetSelected(false);  // back to where the drag began, and put down there
    EXPECT_EQ(hut->GetPosition(), (Vec3{10, 0, 10}));
    EXPECT_EQ(GroundManager::instance->instanceNodes[10][10], hut->instanceId);
    ASSERT_NE(DataBaseManager::instance->Data().sceneData.GetItem(hut->instanceId), nullptr);

    hut->OnItemDragStart({{10.5f, 0, 10.5f}, hut});
    hut->OnItemDrag({{30.5f, 0, 30.5f}, hut});
    hut->OnItemDragStop(nullptr);
    const ItemData* saved = DataBaseManager::instance->Data().sceneData.GetItem(hut->instanceId);
    EXPECT_EQ(saved->posX, 30);
    EXPECT_EQ(GroundManager::instance->instanceNodes[30][30], hut->instanceId);
    EXPECT_EQ(blocker->GetPosition(), (Vec3{20, 0, 10}));
}

TEST_F(BaseItemTest, AHutGetsOneBuilderAtHomeWhoBuildsForTheBuildTimeAndGoesHome) {
    BaseItemScript* hut = Add(3635, 30, 30);
    ASSERT_EQ(hut->connectedItems.size(), 1u);
    BaseItemScript* builder = hut->connectedItems[0].Get();
    const auto front = hut->GetFrontCells();
    EXPECT_NE(std::find(front.begin(), front.end(), builder->GetPosition()), front.end());
    // He has to have settled before the order, or his first steps into the scene would mix with
    // the walk to the site.
    EXPECT_TRUE(TickUntil([&] { return !builder->Walker->IsWalking(); }));

    // Bought next door: the builder walks over and hammers until the build time (40 s for a
    // barrack) has passed. He checks the time only when he arrives somewhere.
    const double ordered = GameClock().time;
    BaseItemScript* site = Scene().AddItem(8833, -1, 34, 30, false, true);
    ASSERT_TRUE(site);
    EXPECT_EQ(builder->buildingItem.Get(), site);
    EXPECT_EQ(Scene().AddItem(7666, -1, 12, 10, false, true), nullptr) << "his only builder is busy";

    // Gathered over all the frames, because he may be walking again in the frame where the wait
    // ends.
    bool hammered = false;
    ASSERT_TRUE(TickUntil([&] {
        hammered |= builder->state == Common::State::ATTACK;
        return !builder->buildingItem;
    }, 60 * 60));
    EXPECT_TRUE(hammered);
    // Greater than, not equal: the finished time is noticed at an arrival, which comes some time
    // after the build time has run out.
    EXPECT_GT(GameClock().time - ordered, site->itemData->configuration.buildTime);
    EXPECT_EQ(Scene().GetFreeBuilder(), builder) << "free again while still walking home";
    ASSERT_TRUE(TickUntil([&] { return !builder->Walker->IsWalking(); }, 60 * 60));
    EXPECT_NE(std::find(front.begin(), front.end(), builder->GetPosition()), front.end());
    EXPECT_EQ(builder->state, Common::State::IDLE);
}

TEST_F(BaseItemTest, ABuilderWhoHasNowhereToWalkStillFinishes) {
    BaseItemScript* hut = Add(3635, 30, 30);
    BaseItemScript* builder = hut->connectedItems[0].Get();
    TickUntil([&] { return !builder->Walker->IsWalking(); });
    // A wall in the corner has a single front cell, (43, 43), and the builder already stands
    // there: every walk to the site is empty.
    BaseItemScript* wall = Add(7666, 43, 42);
    builder->SetPosition({43, 0, 43});
    builder->BuilderAction(wall);
    EXPECT_EQ(builder->state, Common::State::ATTACK) << "hammering where he stands";
    // He never walks, so the end of the work must be noticed without an arrival from a walk, or he
    // would stay busy for ever.
    ASSERT_TRUE(TickUntil([&] { return !builder->buildingItem; }, 60 * 20));
    EXPECT_EQ(Scene().GetFreeBuilder(), builder);
}

TEST_F(BaseItemTest, ABuilderWhoseBuildingIsRemovedGoesHome) {
    BaseItemScript* hut = Add(3635, 30, 30);
    BaseItemScript* builder = hut->connectedItems[0].Get();
    BaseItemScript* centre = Scene().AddItem(2496, -1, 5, 5, false, true);
    ASSERT_EQ(builder->buildingItem.Get(), centre);
    Tick(30);
    // The site goes while the builder is still assigned to it. He must notice that it is gone,
    // become free and walk home instead of staying tied to a missing building.
    Scene().RemoveItem(centre);
    ASSERT_TRUE(TickUntil([&] { return Scene().GetFreeBuilder() == builder && !builder->Walker->IsWalking(); },
                          60 * 60));
}

TEST_F(BaseItemTest, NoBuilderIsMadeInAnAttack) {
    // The mode is set before the hut is placed, because the builder is made as part of placing it.
    Scene().gameMode = Common::GameMode::ATTACK;
    EXPECT_TRUE(Add(3635, 30, 30)->connectedItems.empty());
}

TEST_F(BaseItemTest, WanderersStayInsideTheirCamp) {
    BaseItemScript* camp = Add(2728, 10, 10);
    BaseItemScript* troop = Add(SceneManager::_swordMan_ID, 10, 10);
    troop->WalkRandom(camp);
    int walks = 0;
    bool wasWalking = false;
    for (int f = 0; f < 60 * 40; ++f) {
        Tick();
        // Checked in every frame and not just at the end of a walk, so a path that leaves the camp
        // on the way is caught. The camp's cells are 10 to 12 on both axes.
        const Vec3 p = troop->GetPosition();
        ASSERT_TRUE(p.x >= 10 && p.x <= 12 && p.z >= 10 && p.z <= 12) << p.x << "," << p.z;
        const bool walking = troop->Walker->IsWalking();
        // Counts the starts of walks: 1 is added only in a frame where it walks and did not in the
        // frame before.
        walks += walking && !wasWalking;
        wasWalking = walking;
    }
    EXPECT_GE(walks, 3) << "it keeps wandering, also after drawing its own cell";
}

TEST_F(BaseItemTest, WallSegmentsJoinTowardTheirNeighboursAtPlusXAndPlusZ) {
    BaseItemScript* a = Add(7666, 5, 5);
    EXPECT_EQ(a->wallFrame, 0);
    // A segment looks toward +x and +z alone. The new wall gives `a` the value 1 for +x, while `b`
    // has its neighbour on the -x side and stays 0.
    BaseItemScript* b = Add(7666, 6, 5);
    EXPECT_EQ(a->wallFrame, 1);
    EXPECT_EQ(b->wallFrame, 0);
    Add(7666, 5, 6);
    EXPECT_EQ(a->wallFrame, 3);
    // The neighbour at x = 44 would be off the ground and has to count as no wall.
    BaseItemScript* edge = Add(7666, 43, 20);
    EXPECT_EQ(edge->wallFrame, 0);
    BaseItemScript* c = Add(7666, 20, 20);
    Add(3635, 21, 20);  // a hut is no wall
    Scene().UpdateWalls();
    EXPECT_EQ(c->wallFrame, 0);

    // While b is lifted by a drag, a shows no join toward it.
    b->OnItemDragStart({{6, 0, 5}, b});
    Scene().UpdateWalls();
    // With `b` lifted, the 1 for +x goes and the 2 for the wall at +z stays.
    EXPECT_EQ(a->wallFrame, 2);
}

// Walls placed, moved and removed one at a time join only around the wall concerned, and a
// base that is loaded joins its walls once: each shape must be what joining every wall gives.
TEST_F(BaseItemTest, WallsJoinedOneAtATimeOrOncePerLoadTakeTheShapesOfAWholeJoin) {
    constexpr int kWall = 7666;
    // An L, a square and a lone segment:  frame = +x neighbour (1) + +z neighbour (2).
    const std::pair<int, int> cells[] = {{5, 5}, {6, 5}, {7, 5}, {5, 6}, {5, 7},
                                         {10, 10}, {11, 10}, {10, 11}, {11, 11}, {20, 20}};
    std::map<std::pair<int, int>, BaseItemScript*> walls;
    for (auto [x, z] : cells) walls[{x, z}] = Add(kWall, x, z);
    auto at = [&](int x, int z) { return walls[{x, z}]; };
    auto frames = [&] {
        std::map<std::pair<int, int>, int> f;
        // A removed wall may still be listed while its object waits to be destroyed, so such walls
        // are skipped.
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Wall") && !item->Owner().IsDestroyQueued())
                f[{static_cast<int>(item->GetPosition().x), static_cast<int>(item->GetPosition().z)}] = item->wallFrame;
        return f;
    };
    auto expectWholeJoin = [&](const char* after) {
        // The shapes must be copied before UpdateWalls, which joins every wall and overwrites
        // them. If the copy differs from the result, the step before missed a wall.
        const auto joined = frames();
        Scene().UpdateWalls();
        EXPECT_EQ(joined, frames()) << after;
    };
    const std::map<std::pair<int, int>, int> shapes = {{{5, 5}, 3},   {{6, 5}, 1},   {{7, 5}, 0},   {{5, 6}, 2},
                                                       {{5, 7}, 0},   {{10, 10}, 3}, {{11, 10}, 2}, {{10, 11}, 1},
                                                       {{11, 11}, 0}, {{20, 20}, 0}};
    EXPECT_EQ(frames(), shapes);
    expectWholeJoin("placed one by one");

    // The corner is dragged away and dropped beside the lone segment, then the square loses one.
    BaseItemScript* corner = at(5, 5);
    Scene().OnItemTap(std::make_shared<CameraEvent>(CameraEvent{{5.5f, 0, 5.5f}, corner}));
    auto drag = std::make_shared<CameraEvent>(CameraEvent{{5.5f, 0, 5.5f}, corner});
    // The drag goes through the scene, which must rejoin the walls around by itself. The test
    // above lifts the item directly and then calls UpdateWalls.
    Scene().OnItemDragStart(drag);
    EXPECT_EQ(at(6, 5)->wallFrame, 1) << "the lifted corner is no neighbour, but 7,5 still is";
    expectWholeJoin("lifted");
    // The corner was grabbed 0.5 inside its cell, so 19.5 and 20.5 become cell (19, 20). The lone
    // segment at (20, 20) is then its +x neighbour, which gives frame 1.
    Scene().OnItemDrag(std::make_shared<CameraEvent>(CameraEvent{{19.5f, 0, 20.5f}, corner}));
    Scene().OnItemDragStop(nullptr);
    ASSERT_EQ(corner->GetPosition(), (Vec3{19, 0, 20}));
    EXPECT_EQ(corner->wallFrame, 1);
    expectWholeJoin("put down beside the lone segment");
    Scene().RemoveItem(at(11, 10));
    // It had both neighbours, 1 + 2 = 3. Losing the one at +x leaves 2.
    EXPECT_EQ(at(10, 10)->wallFrame, 2);
    expectWholeJoin("removed");

    // Entering the enemy base joins its walls in one pass, however many it has.
    FrameNotes::Enable(true);
    Scene().LoadEnemyScene();
    const std::string notes = FrameNotes::Take();
    FrameNotes::Enable(false);
    // A single join is noted with its details in brackets; a repeated one would show as "x" and a
    // count. The first check proves that the join happened, the second that it was not done once
    // per wall.
    EXPECT_NE(notes.find("walls joined ("), std::string::npos) << notes;
    EXPECT_EQ(notes.find("walls joined x"), std::string::npos) << notes;
    expectWholeJoin("the enemy base loaded");
}

}  // namespace
