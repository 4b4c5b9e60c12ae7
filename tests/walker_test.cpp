// Walking: frame steps, the events on the way, empty walks, and the way round walls.
#include <gtest/gtest.h>

#include "ground/ground_manager.h"
#include "ground/walker_script.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Walks characters over an emptied ground and checks their steps, their events and the path they
// choose. Walker() builds a character by hand, a test gives it a path or a target, and Frame()
// moves it on by a chosen time. The path tests leave the frames out and compare the chosen path
// with those GroundManager gives for the same two points. Starting a walk drops earlier listeners,
// so a test that wants the events subscribes after the start.
class WalkerTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        // The order matters: the frame lets the cleared items go, and only then are the nodes
        // brought up to date, so that no path bends round something already removed.
        SceneManager::instance->ClearScene();
        Tick();
        GroundManager::instance->UpdateAllNodes();
    }
    // A character of speed 5 standing at `at`, outside the registry.
    BaseItemScript* Walker(Vec3 at) {
        auto entry = std::make_shared<ItemsCollection::ItemData>();
        entry->gridSize = 1;
        entry->configuration.isCharacter = true;
        entry->configuration.speed = 5;
        SceneObject* o = SceneObject::Create("Walker");
        auto* item = o->AddComponent<BaseItemScript>();
        item->Walker = o->AddComponent<WalkerScript>();
        // The item has its Walker and its itemData before SetData and SetPosition are called, so
        // both see a complete character.
        item->itemData = entry;
        item->Walker->SetData(item);
        item->SetPosition(at);
        return item;
    }
    // Runs the whole time as one frame. At speed 5, Frame(0.1) is a step of half a cell, which
    // makes the positions easy to predict.
    void Frame(double seconds) { engine->Tick(seconds, seconds); }
};

TEST_F(WalkerTest, StepsAtItsSpeedAndReportsEachCellAndTheEnd) {
    BaseItemScript* item = Walker({0, 0, 0});
    Frame(0.1);  // the walker joins the frame passes
    int between = 0, finished = 0;
    ASSERT_TRUE(item->Walker->WalkThePath({{{1, 0, 0}, {2, 0, 0}}}));
    item->Walker->OnBetweenWalk.Subscribe([&] { ++between; });
    item->Walker->OnFinishWalk.Subscribe([&] { ++finished; });
    EXPECT_EQ(item->state, Common::State::WALK);

    // Half a cell a frame: 0.5, then 1.0 with the cell event, then 1.5, then 2.0 with the finish
    // event. The last cell raises only the finish, so between stays at 1.
    Frame(0.1);
    EXPECT_EQ(between, 0);
    Frame(0.1);
    EXPECT_EQ(item->GetPosition(), (Vec3{1, 0, 0}));
    EXPECT_EQ(between, 1);
    Frame(0.1);
    EXPECT_EQ(item->state, Common::State::WALK);
    EXPECT_EQ(finished, 0);
    Frame(0.1);
    EXPECT_EQ(item->GetPosition(), (Vec3{2, 0, 0}));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(between, 1);
    EXPECT_EQ(item->state, Common::State::IDLE);
    EXPECT_EQ(item->Walker->OnBetweenWalk.Count(), 0u) << "the end of a walk drops the cell listeners";
    EXPECT_EQ(item->Walker->OnFinishWalk.Count(), 1u);

    // A diagonal step of about 1.41 cells takes three frames at 0.5 cells a frame.
    ASSERT_TRUE(item->Walker->WalkThePath({{{3, 0, 1}}}));
    Frame(0.1);
    Frame(0.1);
    EXPECT_EQ(item->state, Common::State::WALK);
    Frame(0.1);
    EXPECT_EQ(item->state, Common::State::IDLE);
    // Three steps could cover 1.5 cells, more than the 1.41 there are; the walker must stop on the
    // node and not run past it.
    EXPECT_EQ(item->GetPosition(), (Vec3{3, 0, 1}));
}

TEST_F(WalkerTest, AWalkToItsOwnCellEndsAtOnceAndSaysSo) {
    BaseItemScript* item = Walker({6.5f, 0, 6.5f});
    int finished = 0;
    item->Walker->OnFinishWalk.Subscribe([&] { ++finished; });
    // Both points fall in cell (6, 6), so there is nothing to walk and the call returns false.
    EXPECT_FALSE(item->Walker->WalkToPosition({6, 0, 6}));
    EXPECT_EQ(finished, 0) << "earlier listeners were dropped by the new walk";
    EXPECT_FALSE(item->Walker->IsWalking());
    EXPECT_EQ(item->state, Common::State::IDLE);
    EXPECT_EQ(item->Walker->GetNearestWallOnPath(), nullptr) << "no walk yet";

    EXPECT_TRUE(item->Walker->WalkToPosition({9, 0, 6}));
    EXPECT_TRUE(item->Walker->IsWalking());
    // IsWalking and state part here: a caller that cancels a walk has to set the next state
    // itself.
    item->Walker->CancelWalk();
    EXPECT_FALSE(item->Walker->IsWalking());
    EXPECT_EQ(item->state, Common::State::WALK) << "cancelling leaves the state alone";
}

TEST_F(WalkerTest, InAnAttackTheWayRoundWallsIsTakenOnlyWhenItIsAtMostFourCellsLonger) {
    SceneManager::instance->gameMode = Common::GameMode::ATTACK;
    // A wall across x = 20 reaching `reach` cells either side of z = 20, walked over from
    // (18, 20) to (22, 20); the longer the wall, the longer the way round it.
    int round = 0, through = 0;
    for (int reach : {0, 1, 2, 3, 4, 6, 10, 25}) {
        SceneManager::instance->ClearScene();
        Tick();
        GroundManager::instance->UpdateAllNodes();
        // The ends are clamped to 0 and 43, so reach 25 gives a wall over that whole range and
        // reach 0 a single piece.
        for (int z = std::max(0, 20 - reach); z <= std::min(43, 20 + reach); ++z)
            SceneManager::instance->AddItem(7666, -1, 20, z, true, false);
        BaseItemScript* troop = Walker({18, 0, 20});
        GroundManager::Path direct = GroundManager::instance->GetPath({18, 0, 20}, {22, 0, 20}, false);
        GroundManager::Path detour = GroundManager::instance->GetPath({18, 0, 20}, {22, 0, 20}, true);
        const float extra = detour.GetDistanceAlongPath() - direct.GetDistanceAlongPath();
        // An empty detour has no length worth comparing, so it is ruled out before the difference
        // counts. A difference of 0 goes to the direct path, and one of exactly 4 still goes to
        // the detour.
        const bool takesDetour = !detour.nodes.empty() && extra > 0 && extra <= 4;
        ASSERT_TRUE(troop->Walker->WalkToPosition({22, 0, 20}));
        EXPECT_EQ(troop->Walker->CurrentPath().nodes, takesDetour ? detour.nodes : direct.nodes)
            << "reach " << reach << ": the way round is " << extra << " longer";
        EXPECT_EQ(troop->Walker->GetNearestWallOnPath() != nullptr, !takesDetour) << "reach " << reach;
        (takesDetour ? round : through) += 1;
        // The troop is outside the registry, so each round removes its own and doesn't leave it to
        // ClearScene.
        Destroy(&troop->Owner());
    }
    // The expected choice is worked out per wall, so the loop would also pass if all walls led to
    // the same choice; these counts make sure both were seen.
    EXPECT_GE(round, 2);
    EXPECT_GE(through, 2);
}

TEST_F(WalkerTest, AnEmptyWayIsNeverPreferredToOneThatExists) {
    SceneManager::instance->gameMode = Common::GameMode::ATTACK;
    // Walls all round the target: no way round, but a way through.
    for (int x = 29; x <= 31; ++x)
        for (int z = 29; z <= 31; ++z)
            if (x != 30 || z != 30) SceneManager::instance->AddItem(7666, -1, x, z, true, false);
    // Starts five cells to the side of the target, outside the ring of eight walls, so any path to
    // (30, 30) has to cross one.
    BaseItemScript* troop = Walker({25, 0, 30});
    ASSERT_TRUE(troop->Walker->WalkToPosition({30, 0, 30}));
    EXPECT_EQ(troop->Walker->CurrentPath().nodes.back(), (Vec3{30, 0, 30}));
    ASSERT_NE(troop->Walker->GetNearestWallOnPath(), nullptr);
}

}  // namespace
