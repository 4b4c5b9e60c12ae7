// Troops against buildings and defenders against troops: targets, timing, falls.
#include <gtest/gtest.h>

#include "ground/ground_manager.h"
#include "items/attacker_script.h"
#include "items/base_item_script.h"
#include "items/defender_script.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

constexpr int kTree1 = 2949, kWall = 7666, kGoldMine = 3265, kTower = 4764, kSwordMan = 6704, kArcher = 5492;

// An empty battlefield in attack mode; items are placed by hand.
class CombatTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Scene().ClearScene();
        Tick();
        Scene().gameMode = Common::GameMode::ATTACK;
        GroundManager::instance->UpdateAllNodes();
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    BaseItemScript* Add(int id, int x, int z, bool owned) {
        return Scene().AddItem(id, -1, x, z, true, owned);
    }
    // Steps until `done`, returning the seconds it took (or -1).
    template <class F>
    double SecondsUntil(F done, int limit = 3600) {
        for (int i = 0; i <= limit; ++i) {
            if (done()) return i * kStep;
            Tick();
        }
        return -1;
    }
};

TEST_F(CombatTest, ATroopPicksTheNearestBuildingFirstInRegistryOrderOnATie) {
    BaseItemScript* troop = Add(kSwordMan, 20, 20, true);
    Add(kWall, 21, 20, false);    // walls are never chosen
    Add(kArcher, 20, 21, false);  // nor characters
    BaseItemScript* first = Add(kTree1, 24, 20, false);
    Add(kTree1, 16, 20, false);  // as far, later in the registry
    BaseItemScript* far = Add(kGoldMine, 30, 30, false);
    EXPECT_EQ(troop->Attacker->GetNearestTargetItem(), first);
    first->isDestroyed = true;  // a fallen building is no target
    EXPECT_NE(troop->Attacker->GetNearestTargetItem(), first);
    EXPECT_NE(troop->Attacker->GetNearestTargetItem(), far);
}

TEST_F(CombatTest, ATroopInRangeHitsOnceASecondUntilTheBuildingFallsThenMovesOn) {
    BaseItemScript* tree = Add(kTree1, 10, 10, false);  // 50 health, centre (11, 11)
    BaseItemScript* next = Add(kTree1, 20, 10, false);
    BaseItemScript* troop = Add(kSwordMan, 12, 11, true);  // 12 a hit, range 1.5: in range at once
    int destroyedEvents = 0;
    tree->OnItemDestroy.Subscribe([&](BaseItemScript* item) { destroyedEvents += item == tree; });
    const size_t effectsBefore = Scene().ParticlesContainer->ChildCount();

    troop->Attacker->AttackNearestTarget();
    EXPECT_EQ(troop->state, Common::State::ATTACK);
    EXPECT_EQ(SecondsUntil([&] { return tree->healthPoints < 50; }), 1.0);
    EXPECT_FLOAT_EQ(tree->healthPoints, 38);
    ASSERT_TRUE(tree->UI->energyBarUIInstance.Get()) << "a hit item shows its energy bar";
    const double fall = SecondsUntil([&] { return tree->isDestroyed; });
    EXPECT_NEAR(fall, 4.0, 2 * kStep);  // hits at 1, 2, 3, 4 and 5 s: 50 - 5 x 12 < 0
    EXPECT_EQ(tree->healthPoints, 0);
    EXPECT_EQ(tree->state, Common::State::DESTROYED);
    EXPECT_EQ(destroyedEvents, 1);
    EXPECT_FALSE(tree->UI->energyBarUIInstance.Get());
    EXPECT_EQ(GroundManager::instance->GetItemInPosition({10, 0, 10}), nullptr)
        << "a fallen building frees its cells";
    EXPECT_GT(Scene().ParticlesContainer->ChildCount(), effectsBefore) << "debris where it stood";
    EXPECT_EQ(troop->Attacker->CurrentTarget(), next);

    tree->OnReceiveHit(troop);  // a hit on a ruin changes nothing
    EXPECT_EQ(tree->healthPoints, 0);
    EXPECT_EQ(destroyedEvents, 1);
}

TEST_F(CombatTest, ATroopOutOfRangeWalksToTheRingAndAttacksOnArrival) {
    BaseItemScript* mine = Add(kGoldMine, 20, 20, false);  // centre (21.5, 21.5)
    BaseItemScript* troop = Add(kSwordMan, 4, 4, true);
    troop->Attacker->AttackNearestTarget();
    EXPECT_EQ(troop->state, Common::State::WALK);
    ASSERT_GT(SecondsUntil([&] { return mine->healthPoints < 300; }), 0);
    // The ring's nearest point is the corner at (20, 20), farther than the sword's reach.
    EXPECT_EQ(troop->GetPosition(), (Vec3{20, 0, 20}));
    EXPECT_EQ(troop->state, Common::State::ATTACK);
}

TEST_F(CombatTest, ATroopGoesThroughAWallOnlyWhenTheWayRoundIsMuchLonger) {
    // A mine behind a wall: with the wall closed all round, the troop's target becomes the first
    // wall on its path; with a gap on its side, it walks round to the mine itself.
    for (bool gap : {false, true}) {
        Scene().ClearScene();
        Tick();
        GroundManager::instance->UpdateAllNodes();
        BaseItemScript* mine = Add(kGoldMine, 20, 20, false);  // cells 20..22
        for (int i = 17; i <= 25; ++i)
            for (int j = 17; j <= 25; ++j) {
                const bool ring = i == 17 || i == 25 || j == 17 || j == 25;
                const bool opening = gap && i == 17 && j >= 20 && j <= 22;
                if (ring && !opening) Add(kWall, i, j, false);
            }
        BaseItemScript* troop = Add(kSwordMan, 10, 21, true);
        troop->Attacker->AttackNearestTarget();
        BaseItemScript* target = troop->Attacker->CurrentTarget();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->HasName("Wall"), !gap) << (gap ? "with a gap" : "closed");
        if (gap) {
            EXPECT_EQ(target, mine);
        } else {
            EXPECT_EQ(target->GetPositionX(), 17) << "the wall on the troop's side";
        }
    }
}

TEST_F(CombatTest, AFallingWallRaisesItsEventWithoutDebris) {
    BaseItemScript* wall = Add(kWall, 10, 10, false);  // 200 health
    BaseItemScript* troop = Add(kArcher, 12, 12, true);
    bool destroyed = false;
    wall->OnItemDestroy.Subscribe([&](BaseItemScript*) { destroyed = true; });
    const size_t effectsBefore = Scene().ParticlesContainer->ChildCount();
    for (int i = 0; i < 25; ++i) wall->OnReceiveHit(troop);  // 8 a hit
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Scene().ParticlesContainer->ChildCount(), effectsBefore);
}

TEST_F(CombatTest, ADefenderFiresAtTheLastTroopInRangeAndKeepsFiringWhereverItGoes) {
    BaseItemScript* tower = Add(kTower, 10, 10, false);  // range 8, 10 a hit
    Add(kTower, 30, 30, true);                           // same side as the troops: never fires
    BaseItemScript* near = Add(kSwordMan, 12, 10, true);
    BaseItemScript* edge = Add(kArcher, 18, 10, true);  // exactly at the range
    Add(kArcher, 19, 10, true);                         // beyond it
    Add(kSwordMan, 11, 10, false);                      // the tower's own side
    EXPECT_EQ(tower->Defender->GetNearestTargetItem(), edge);

    // Twice a second it searches; then a hit every second.
    EXPECT_NEAR(SecondsUntil([&] { return edge->healthPoints < 80; }), 1.5, 2 * kStep);
    EXPECT_EQ(tower->state, Common::State::ATTACK);
    edge->SetPosition({40, 0, 40});  // out of range, still the target
    EXPECT_NEAR(SecondsUntil([&] { return edge->healthPoints < 70; }), 1.0, 2 * kStep);
    EXPECT_FLOAT_EQ(near->healthPoints, 120);

    // A fallen defender stops at its next step.
    tower->isDestroyed = true;
    Tick(180);
    EXPECT_FLOAT_EQ(edge->healthPoints, 60);
}

}  // namespace
