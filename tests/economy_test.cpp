// The player's stock: collection shares, spending, and production over real time.
#include <gtest/gtest.h>

#include <array>

#include "economy/production_script.h"
#include "items/base_item_script.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// gold, elixir, water, money, diamond
using Stock = std::array<int, 5>;

// Checks the rules of the five-resource stock against a running game scene. Each test starts a
// game, puts the stock in a known state or takes the starting one, acts through the scene or a
// building's production script, and compares the counts afterwards. The stock lives in the single
// SceneManager instance, so the helpers read and write its fields directly. Production tests move
// the real clock in large jumps, because readiness follows real time and not the number of frames
// played.
class EconomyTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    void SetStock(const Stock& s) {
        Scene().numberOfGoldInStorage = s[0], Scene().numberOfElixirInStorage = s[1];
        Scene().numberOfWaterInStorage = s[2], Scene().numberOfMoneyInStorage = s[3];
        Scene().numberOfDiamondsInStorage = s[4];
    }
    Stock GetStock() {
        return {Scene().numberOfGoldInStorage, Scene().numberOfElixirInStorage,
                Scene().numberOfWaterInStorage, Scene().numberOfMoneyInStorage,
                Scene().numberOfDiamondsInStorage};
    }
    // Diamonds get no capacity here, which is why the diamond case below can grow with the
    // capacity set to 0.
    void SetCapacities(int cap) {
        Scene().goldStorageCapacity = Scene().elixirStorageCapacity = Scene().watertorageCapacity =
            Scene().moneyStorageCapacity = cap;
    }
    // Returns the first match in the scene's own order, or null when no item has the name, so
    // callers assert on the result before using it.
    BaseItemScript* FirstNamed(const char* name) {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName(name)) return item;
        return nullptr;
    }
    // Real time passes without game frames in between (as on a device left alone).
    void WaitRealSeconds(double seconds) {
        // One frame in which the game advances a single step while the real clock jumps by the
        // whole wait.
        engine->Tick(kStep, seconds);
        Tick();
    }
};

TEST_F(EconomyTest, CollectingTakesItsSharesFromTheOtherStocks) {
    StartGame();
    struct Case {
        const char* type;
        int amount;
        Stock before;
        int capacity;
        Stock after;
    };
    // Collecting 100 gold costs 20 elixir and 20 water, a fifth each; 7 gold costs 1 of each, as
    // 1.4 is cut down. Money instead takes its full amount from elixir alone. A share the stock
    // can't cover is skipped whole, yet the collected amount is still added: with 10 elixir and 30
    // water, elixir stays 10 and water drops to 10.
    const Case cases[] = {
        {"gold", 100, {150, 150, 150, 150, 0}, 10000, {250, 130, 130, 150, 0}},
        {"elixir", 100, {150, 150, 150, 150, 0}, 10000, {150, 250, 130, 130, 0}},
        {"water", 100, {150, 150, 150, 150, 0}, 10000, {150, 130, 250, 130, 0}},
        {"money", 100, {150, 150, 150, 150, 0}, 10000, {150, 50, 150, 250, 0}},
        {"money", 100, {150, 50, 150, 150, 0}, 10000, {150, 50, 150, 250, 0}},       // too little elixir
        {"gold", 100, {150, 10, 30, 150, 0}, 10000, {250, 10, 10, 150, 0}},          // one share fails
        {"gold", 7, {0, 5, 5, 0, 0}, 10000, {7, 4, 4, 0, 0}},                        // a share of 1
        {"gold", 100, {9990, 150, 150, 150, 0}, 10000, {10000, 130, 130, 150, 0}},   // up to the capacity
        {"gold", 100, {50000, 150, 150, 150, 0}, 10000, {10000, 130, 130, 150, 0}},  // brought down to it
        {"elixir", 100, {150, 150, 150, 150, 0}, 0, {150, 0, 130, 130, 0}},          // no capacity at all
        {"diamond", 7, {150, 150, 150, 150, 2147483640}, 0, {150, 150, 150, 150, 2147483647}},
        {"Gold", 100, {150, 150, 150, 150, 0}, 10000, {150, 150, 150, 150, 0}},  // names are exact
    };
    for (const Case& c : cases) {
        // All five counts and the capacities are set again for each row, so no case depends on the
        // one before it.
        SetStock(c.before);
        SetCapacities(c.capacity);
        Scene().CollectResource(c.type, c.amount);
        EXPECT_EQ(GetStock(), c.after) << c.type << " " << c.amount;
    }
}

TEST_F(EconomyTest, SpendingNeedsTheWholeCountAndAKnownName) {
    StartGame();
    SetStock({150, 150, 150, 150, 3});
    // One more than the stock holds is refused outright, and the next check shows that nothing was
    // taken in part.
    EXPECT_FALSE(Scene().ConsumeResource("gold", 151));
    EXPECT_EQ(Scene().numberOfGoldInStorage, 150);
    EXPECT_TRUE(Scene().ConsumeResource("gold", 150));
    EXPECT_EQ(Scene().numberOfGoldInStorage, 0);
    EXPECT_TRUE(Scene().ConsumeResource("diamond", 3));
    EXPECT_FALSE(Scene().ConsumeResource("wood", 1));
    // A negative count would add to the stock: refused.
    EXPECT_FALSE(Scene().ConsumeResource("elixir", -50));
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(GetStock(), (Stock{0, 150, 150, 150, 0}));
}

TEST_F(EconomyTest, AMineShowsItsNoticeOnceAUnitIsReadyAndATapCollectsAHundred) {
    StartGameAndLoadHome();
    BaseItemScript* mine = FirstNamed("GoldMine");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(mine->Production, nullptr);
    EXPECT_FALSE(mine->Production->readyForCollection);
    mine->Production->Collect();  // nothing made yet: nothing happens
    const int gold = Scene().numberOfGoldInStorage;
    EXPECT_EQ(gold, 150);

    WaitRealSeconds(58);  // 60 an hour: the first unit takes a minute
    EXPECT_FALSE(mine->Production->readyForCollection);
    // Brings the wait to 61 seconds, just past the 60 that the first unit needs.
    WaitRealSeconds(3);
    EXPECT_TRUE(mine->Production->readyForCollection);
    ASSERT_TRUE(mine->UI->collectNotificationUIInstance.Get());
    // Kept to compare addresses later: a notice that was replaced rather than left standing would
    // show up as a different pointer.
    const auto* notice = mine->UI->collectNotificationUIInstance.Get();
    WaitRealSeconds(36000);  // ten hours more: still one notice, still 100 to collect
    EXPECT_EQ(mine->UI->collectNotificationUIInstance.Get(), notice);

    mine->Production->Collect();
    Tick();
    EXPECT_FALSE(mine->Production->readyForCollection);
    EXPECT_EQ(mine->UI->collectNotificationUIInstance.Get(), nullptr);
    // Ten hours at 60 an hour would come to about 600, but one collection pays 100.
    EXPECT_EQ(Scene().numberOfGoldInStorage, gold + 100);
    // The usual share applies to a mine as well: 150 less a fifth of 100.
    EXPECT_EQ(Scene().numberOfElixirInStorage, 130);
    // A fresh period starts at the collection.
    WaitRealSeconds(30);
    EXPECT_FALSE(mine->Production->readyForCollection);
}

TEST_F(EconomyTest, BuildingsWithoutARateNeverProduceAndAttacksDoNotCount) {
    StartGameAndLoadHome();
    BaseItemScript* storage = FirstNamed("GoldStorage");
    ASSERT_NE(storage, nullptr);
    Scene().gameMode = Common::GameMode::ATTACK;  // no readiness test runs during an attack
    // Two hours is far beyond the minute a mine needs, so only the attack mode can be holding
    // readiness back.
    WaitRealSeconds(7200);
    EXPECT_FALSE(FirstNamed("GoldMine")->Production->readyForCollection);
    Scene().gameMode = Common::GameMode::NORMAL;
    // A single ordinary frame is enough for the mine to become ready, so the real time that passed
    // during the attack still counts; only the test for it was held up.
    Tick();
    EXPECT_TRUE(FirstNamed("GoldMine")->Production->readyForCollection);
    EXPECT_FALSE(storage->Production->readyForCollection);
}

}  // namespace
