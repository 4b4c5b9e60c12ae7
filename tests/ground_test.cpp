// The ground grid: occupancy, the two walkability maps, placement tests and free places.
#include <gtest/gtest.h>

#include "ground/ground_manager.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

class GroundTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        SceneManager::instance->ClearScene();
        // Clearing takes the items out of the registry but leaves their cells marked. The tick
        // lets the removed objects go, and the rebuild that follows frees the cells; without it
        // the tests would start on a partly taken ground.
        Tick();
        ground().UpdateAllNodes();
    }
    GroundManager& ground() { return *GroundManager::instance; }
    // The position is the item's lowest corner: a 3 x 3 item added at (10, 10) covers 10 to 12 on
    // both axes.
    BaseItemScript* Add(int itemId, int x, int z) {
        return SceneManager::instance->AddItem(itemId, -1, x, z, true, true);
    }
    // The cells of one map that block, as (x, z) pairs.
    static std::vector<std::pair<int, int>> Blocked(const WalkMap& map) {
        // Walks x first and z inside it, so the pairs come out sorted and the expected lists must
        // be written in that order.
        std::vector<std::pair<int, int>> cells;
        for (int x = 0; x < kGroundSize; ++x)
            for (int z = 0; z < kGroundSize; ++z)
                if (!map[x][z]) cells.emplace_back(x, z);
        return cells;
    }
};

TEST_F(GroundTest, EachKindOfItemMarksItsCellsInItsOwnWay) {
    EXPECT_TRUE(Blocked(ground().pathNodesWithoutWall).empty());
    EXPECT_TRUE(Blocked(ground().pathNodesWithWall).empty());

    // All nine cells carry the item's id, but only (11, 11) stops a path, so units can walk along
    // the rim of a building.
    BaseItemScript* barrack = Add(8833, 10, 10);  // 3 x 3: only the middle blocks
    for (int x = 10; x <= 12; ++x)
        for (int z = 10; z <= 12; ++z) EXPECT_EQ(ground().instanceNodes[x][z], barrack->instanceId);
    EXPECT_EQ(Blocked(ground().pathNodesWithoutWall), (std::vector<std::pair<int, int>>{{11, 11}}));

    Add(2496, 20, 20);  // 4 x 4: the inner 2 x 2
    Add(3635, 30, 30);  // 2 x 2: all of it
    Add(2728, 1, 30);   // a camp blocks nowhere
    // The list grows with each item, as the earlier ones still stand. The 4 x 4 item covers 20 to
    // 23 and blocks 21 and 22; the camp adds nothing.
    EXPECT_EQ(Blocked(ground().pathNodesWithoutWall),
              (std::vector<std::pair<int, int>>{{11, 11}, {21, 21}, {21, 22}, {22, 21}, {22, 22},
                                                {30, 30}, {30, 31}, {31, 30}, {31, 31}}));
    EXPECT_TRUE(Blocked(ground().pathNodesWithWall).empty()) << "only walls block the way round";

    // A wall is the reverse of the buildings: it blocks the map with walls and leaves the other
    // one open. Neither map contains the other, so a change to one must not be copied to both.
    BaseItemScript* wall = Add(7666, 5, 7);
    EXPECT_EQ(ground().instanceNodes[5][7], wall->instanceId);
    EXPECT_TRUE(ground().pathNodesWithoutWall[5][7]);
    EXPECT_EQ(Blocked(ground().pathNodesWithWall), (std::vector<std::pair<int, int>>{{5, 7}}));
    SceneManager::instance->RemoveItem(wall);
    EXPECT_EQ(ground().instanceNodes[5][7], -1);
    EXPECT_TRUE(Blocked(ground().pathNodesWithWall).empty());

    // Removing an item whose cells another one took over frees only its own.
    BaseItemScript* under = Add(7666, 40, 40);
    // The 2 x 2 item covers 40 and 41 and takes over the wall's only cell. Removing the wall must
    // compare the id in the cell with its own before freeing it.
    BaseItemScript* over = Add(3635, 40, 40);
    SceneManager::instance->RemoveItem(under);
    EXPECT_EQ(ground().instanceNodes[40][40], over->instanceId);

    ground().UpdateAllNodes();
    EXPECT_EQ(ground().instanceNodes[11][11], barrack->instanceId) << "a rebuild follows the registry";
}

TEST_F(GroundTest, PlacementTestsAtTheEdgesAndAgainstOccupants) {
    BaseItemScript* camp = Add(2728, 10, 10);
    struct Case {
        Vec3 at;
        // The id names the item being moved, whose own cells count as free; -1 stands for no item.
        int size, id;
        bool placeable;
    };
    // The grid runs from 0 to 43: size 3 at 41 ends on 43 and fits, at 42 it would need 44.
    // Fractions are cut towards zero, so -0.5 counts as cell 0 and 43.9 as 43. The camp starts at
    // 10: size 3 at 8 reaches it, at 7 it ends on 9.
    const Case cases[] = {
        {{0, 0, 0}, 3, -1, true},        {{41, 0, 41}, 3, -1, true},   {{42, 0, 0}, 3, -1, false},
        {{0, 0, 42}, 3, -1, false},      {{-0.5f, 0, 3}, 1, -1, true}, {{-1, 0, 3}, 1, -1, false},
        {{43.9f, 0, 43.9f}, 1, -1, true}, {{44, 0, 0}, 1, -1, false},  {{8, 0, 8}, 3, -1, false},
        {{8, 0, 8}, 3, camp->instanceId, true},                         {{7, 0, 7}, 3, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ground().IsPositionPlacable(c.at, c.size, c.size, c.id), c.placeable)
            << c.at.x << "," << c.at.z << " size " << c.size;

    // The point falls in cell (11, 12), which belongs to the camp.
    EXPECT_EQ(ground().GetItemInPosition({11.5f, 0, 12.9f}), camp);
    EXPECT_EQ(ground().GetItemInPosition({44, 0, 3}), nullptr);
    EXPECT_EQ(ground().GetItemInPosition({-0.5f, 0, 3}), nullptr);
    SceneManager::instance->ClearScene();
    EXPECT_EQ(ground().GetItemInPosition({11, 0, 11}), nullptr) << "an id the registry no longer knows";
    EXPECT_FALSE(ground().IsPositionPlacable({11, 0, 11}, 1, 1, -1)) << "but its cells stay taken until a rebuild";
}

TEST_F(GroundTest, FreePlacesAreFoundAndAFullGroundSaysThereIsNone) {
    // On an empty ground the search gives the middle, 44 / 2 on both axes.
    EXPECT_EQ(ground().GetFreePositionForItem(1, 1), (Vec3{22, 0, 22}));
    // The places are random, so one try would prove little; fifty are checked against the rules.
    for (int i = 0; i < 50; ++i) {
        Vec3 p = ground().GetRandomFreePositionForItem(3, 3);
        ASSERT_TRUE(ground().IsPositionPlacable(p, 3, 3, -1));
        Vec3 c = ground().GetRandomFreePosition();
        EXPECT_TRUE(c.x >= 5 && c.x <= 38 && c.z >= 5 && c.z <= 38);
    }
    // Walls everywhere but one cell.
    for (int x = 0; x < kGroundSize; ++x)
        for (int z = 0; z < kGroundSize; ++z)
            if (x != 20 || z != 21) ground().instanceNodes[x][z] = 99;
    EXPECT_EQ(ground().GetRandomFreePosition(), (Vec3{20, 0, 21}));
    EXPECT_EQ(ground().GetRandomFreePositionForItem(1, 1), (Vec3{20, 0, 21}));
    // A 2 x 2 item needs four free cells and there is one, so the search must give up and not try
    // for ever.
    EXPECT_EQ(ground().GetRandomFreePositionForItem(2, 2), GroundManager::kNoPosition);
    ground().instanceNodes[20][21] = 99;
    EXPECT_EQ(ground().GetRandomFreePosition(), GroundManager::kNoPosition);
    EXPECT_EQ(ground().GetFreePositionForItem(1, 1), GroundManager::kNoPosition);
}

TEST_F(GroundTest, PathsAreRejectedOffTheGridAndMeasuredAlongTheirCells) {
    EXPECT_TRUE(ground().GetPath({0, 0, 0}, {44, 0, 10}, false).nodes.empty());
    // A target at -0.5 is refused here, although the placement test takes it as cell 0.
    EXPECT_TRUE(ground().GetPath({0, 0, 0}, {-0.5f, 0, 10}, false).nodes.empty());
    EXPECT_EQ(log.Count("The target point is out of the grid!"), 2u);
    GroundManager::Path edge = ground().GetPath({40, 0, 10}, {43.9f, 0, 10}, false);
    ASSERT_FALSE(edge.nodes.empty());
    // The target is brought down to its whole cell, 43.
    EXPECT_EQ(edge.nodes.back(), (Vec3{43, 0, 10}));
    // A path leaves out the cell it starts from and ends with the target.
    EXPECT_EQ(ground().GetPath({0, 0, 0}, {0, 0, 3}, false).nodes,
              (std::vector<Vec3>{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}));

    GroundManager::Path p{{{1, 0, 1}, {2, 0, 2}, {3, 0, 2}}};
    // The first leg is diagonal and the second straight. Only the legs between nodes count, so a
    // single node measures 0.
    EXPECT_FLOAT_EQ(p.GetDistanceAlongPath(), std::sqrt(2.0f) + 1);
    GroundManager::Path single{{{1, 0, 1}}};
    EXPECT_EQ(single.GetDistanceAlongPath(), 0);

    // A wall blocks only the way round.
    Add(7666, 0, 2);
    EXPECT_TRUE(ground().GetPath({0, 0, 0}, {0, 0, 2}, true).nodes.empty());
    EXPECT_FALSE(ground().GetPath({0, 0, 0}, {0, 0, 2}, false).nodes.empty());
}

}  // namespace
