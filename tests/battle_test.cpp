// An attack from the home base and back: drops, victory and defeat announced once, and the
// troops that come home.
#include <gtest/gtest.h>

#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/ui_manager.h"

namespace {

// Plays whole attacks in the running game and checks that the scene, the attack overlay, the
// result window and the home base agree on the troops. SetUp loads the home base; Attack, Drop and
// DestroyBuildings then act on the live scene, while Count and Results read it back. Troops used
// in one attack are missing from the next, so the order of attacks within a test matters. Unit 0
// is a sword man and unit 1 an archer.
class BattleTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    void SetUp() override { StartGameAndLoadHome(); }

    // The mode is polled while frames run, with 120 as the limit, and one more frame runs before
    // anything is read. ASSERT_TRUE returns from this helper only, so after a failed wait the
    // calling test still goes on.
    void Attack() {
        Scene().EnterAttackMode();
        ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }, 120));
        Tick();
    }
    // Being home is told by the game overlay existing, not by the mode. This way back does not
    // need the result window's button, so it also serves an attack that has no result.
    void GoHome() {
        Scene().EnterNormalMode();
        ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 120));
        Tick();
    }
    // Drops a troop on the ground far from every building, so it is still walking.
    void Drop(int unit) {
        Scene().selectedUnit = unit;
        auto evt = std::make_shared<CameraEvent>();
        evt->point = {1, 0, 1};
        Scene().OnTapGround(evt);
    }
    // ownedItem separates the player's troops from the enemy base, and each match adds 1. During
    // an attack this counts the troops already dropped; at home, the ones that came back.
    int Count(const char* name, bool owned) {
        int n = 0;
        for (BaseItemScript* item : Scene().GetAllItems())
            n += item->HasName(name) && item->ownedItem == owned;
        return n;
    }
    // Brings down every enemy building (or every wall), hit by hit.
    void DestroyBuildings(bool walls) {
        // The inner loop below has no limit of its own and ends only once hits set isDestroyed, so
        // a missing hitter has to stop the helper here.
        BaseItemScript* hitter = Hitter();
        ASSERT_NE(hitter, nullptr);
        for (BaseItemScript* item : Scene().GetAllItems())
            if (!item->ownedItem && !item->IsCharacter() && item->HasName("Wall") == walls)
                while (!item->isDestroyed) item->OnReceiveHit(hitter);
    }
    // Something that hits: a tower or cannon of the base serves.
    BaseItemScript* Hitter() {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->itemData->configuration.hitPoints > 0) return item;
        return nullptr;
    }
    // Counting the open windows, instead of asking whether one exists, makes a result announced
    // twice show up as 2.
    int Results() {
        int n = 0;
        for (const std::string& name : UIManager::instance->OpenWindowNames()) n += name == "ResultWindow";
        return n;
    }
};

TEST_F(BattleTest, AVictoryUsesUpTheDroppedTroopsAndTheRestComeHome) {
    ASSERT_EQ(Count("SwordMan", true), 10);
    ASSERT_EQ(Count("Archer", true), 10);
    Attack();
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "10x");
    for (int i = 0; i < 3; ++i) Drop(0);
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "7x");
    // Three drops out of 10 leave 7 on the counter and put 3 in the scene: troops still waiting
    // are not scene items.
    EXPECT_EQ(Count("SwordMan", true), 3);

    DestroyBuildings(true);  // walls alone never win
    EXPECT_EQ(Results(), 0);
    DestroyBuildings(false);
    Tick();
    ASSERT_EQ(Results(), 1);
    EXPECT_EQ(AttackOverlayWindowScript::instance, nullptr) << "the attack overlay made way";
    ResultWindowScript* result = ResultWindowScript::instance;
    EXPECT_EQ(result->ResultText->text, "<color=#FFF800FF>Victory</color>");
    // The result window shows troops used, not troops left: 3 sword men and 0 archers, which gives
    // 10 - 3 = 7 at home below.
    EXPECT_EQ(result->SwordManCounter->text, "3");
    EXPECT_EQ(result->ArcherCounter->text, "0");

    result->OnClickReturnHomeButton();
    ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 120));
    Tick();
    EXPECT_EQ(Count("SwordMan", true), 7);
    EXPECT_EQ(Count("Archer", true), 10);

    // An attack with no drops at all changes nothing: no count ever goes below what stands.
    Attack();
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "7x");
    GoHome();
    EXPECT_EQ(Count("SwordMan", true), 7);
    Attack();
    Drop(0);
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "6x");
}

TEST_F(BattleTest, TheLastTroopFallingWhenNoneIsLeftLosesTheAttackOnce) {
    Attack();
    for (int i = 0; i < 10; ++i) Drop(0);
    for (int i = 0; i < 9; ++i) Drop(1);
    Drop(0);  // none left of that kind: nothing happens
    EXPECT_EQ(Count("SwordMan", true), 10);
    std::vector<BaseItemScript*> troops;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->ownedItem && item->IsCharacter()) troops.push_back(item);
    // No frame runs between here and the last hit on the tenth archer, so one hitter serves both
    // rounds.
    BaseItemScript* enemy = Hitter();
    ASSERT_NE(enemy, nullptr);
    for (BaseItemScript* troop : troops)
        while (!troop->isDestroyed) troop->OnReceiveHit(enemy);
    // All 19 troops sent in have fallen, 10 sword men and 9 archers, but one waiting archer is
    // enough to keep the attack open.
    EXPECT_EQ(Results(), 0) << "an archer is still to be sent in";
    Drop(1);
    // Troops from the first round may still be listed, so the isDestroyed test narrows this to the
    // archer just dropped.
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->ownedItem && item->IsCharacter() && !item->isDestroyed)
            while (!item->isDestroyed) item->OnReceiveHit(enemy);
    Tick();
    ASSERT_EQ(Results(), 1);
    EXPECT_EQ(ResultWindowScript::instance->ResultText->text, "<color=#FFE2DAFF>Defeat</color>");
    EXPECT_EQ(ResultWindowScript::instance->SwordManCounter->text, "10");
    EXPECT_EQ(ResultWindowScript::instance->ArcherCounter->text, "10");
    DestroyBuildings(false);  // a victory after the defeat is not announced
    Tick();
    EXPECT_EQ(Results(), 1);
    GoHome();
    EXPECT_EQ(Count("SwordMan", true) + Count("Archer", true), 0);
}

TEST_F(BattleTest, CountsNeverFallBelowZeroWhenNoTroopOfAKindCameHome) {
    Attack();
    for (int i = 0; i < 10; ++i) Drop(1);  // every archer
    DestroyBuildings(false);
    Tick();
    ASSERT_EQ(Results(), 1);
    ResultWindowScript::instance->OnClickReturnHomeButton();
    ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 120));
    Tick();
    EXPECT_EQ(Count("Archer", true), 0);
    Attack();
    // Nothing is dropped this time, so the used count must be 0 and the stock of 0 archers must
    // stay at 0.
    DestroyBuildings(false);  // won again, with sword men standing by
    Tick();
    ASSERT_EQ(Results(), 1);
    EXPECT_EQ(ResultWindowScript::instance->ArcherCounter->text, "0");
    ResultWindowScript::instance->OnClickReturnHomeButton();
    ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 120));
    Attack();
    EXPECT_EQ(AttackOverlayWindowScript::instance->ArcherCounter->text, "0x");
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "10x");
}

TEST_F(BattleTest, TapsOnTheGroundOnceTheResultShowsDropNothing) {
    Attack();
    Drop(0);
    DestroyBuildings(false);
    Tick();
    ASSERT_EQ(Results(), 1);
    // One sword man was used before the victory, so after these taps the stock must still be 10
    // archers and 10 - 1 = 9 sword men.
    Drop(1);
    Drop(0);
    Tick();
    EXPECT_EQ(Count("Archer", true), 0);
    EXPECT_EQ(Count("SwordMan", true), 1);
    EXPECT_EQ(ResultWindowScript::instance->ArcherCounter->text, "0");
    ResultWindowScript::instance->OnClickReturnHomeButton();
    ASSERT_TRUE(TickUntil([&] { return GameOverlayWindowScript::instance != nullptr; }, 120));
    Tick();
    EXPECT_EQ(Count("Archer", true), 10) << "no archer was used";
    EXPECT_EQ(Count("SwordMan", true), 9);
    Attack();
    EXPECT_EQ(AttackOverlayWindowScript::instance->ArcherCounter->text, "10x");
    EXPECT_EQ(AttackOverlayWindowScript::instance->SwordManCounter->text, "9x");
}

TEST_F(BattleTest, TheNextBaseKeepsWhatWasDropped) {
    Attack();
    Drop(1);
    Drop(1);
    AttackOverlayWindowScript::instance->OnClickNextButton();
    ASSERT_TRUE(TickUntil([&] { return AttackOverlayWindowScript::instance != nullptr; }, 120));
    Tick(30);
    EXPECT_EQ(AttackOverlayWindowScript::instance->ArcherCounter->text, "10x")
        << "the counts, not what is left";
    // The new overlay opens with 10, yet the two archers dropped at the previous base still count:
    // this drop makes three used, so the text becomes 10 - 3 = 7, not 9.
    Drop(1);
    EXPECT_EQ(AttackOverlayWindowScript::instance->ArcherCounter->text, "7x");
}

}  // namespace
