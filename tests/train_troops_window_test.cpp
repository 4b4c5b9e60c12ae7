// The troop training window: paying for orders (all three prices or none), the queue's
// tiles with their counts and countdown, cancelling from a tile, the window following the
// stock and the barrack, and a trained troop walking to the nearest camp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy/training_script.h"
#include "ground/walker_script.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/progress_panel_script.h"
#include "windows/train_troops_window_script.h"
#include "windows/ui_manager.h"

namespace {

constexpr int kSwordMan = 6704, kArcher = 5492;  // trained in 5 and 8 seconds

// Each test starts with the home base loaded, one barrack selected and its training window open,
// with 150 each of elixir, water and money in stock. A sword man costs 10 of each; an archer costs
// 10 elixir, 20 water and 30 money.
class TrainTroopsWindowTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Barrack")) barrack = item;
        // A fatal failure here keeps the test body from running, so the tests use the barrack and
        // the window without checking them for null.
        ASSERT_NE(barrack, nullptr);
        // The selection comes before the window is opened, since the orders placed there have to
        // land in this barrack's queue.
        Scene().selectedItem = barrack;
        window = Open();
        ASSERT_NE(window, nullptr);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    // Hands back the shared instance, which is null when no window is open; a pointer from an
    // earlier call goes stale once that window has closed.
    TrainTroopsWindowScript* Open() {
        UIManager::instance->ShowTrainTroopsWindow();
        return TrainTroopsWindowScript::instance;
    }
    TrainingScript& Queue() { return *barrack->Training; }
    // Collects the active children in container order, which the tests read as queue order. The
    // list is a snapshot: after a change to the queue it has to be gathered again.
    std::vector<TrainingQueueTroopItemCtrl*> Tiles() {
        std::vector<TrainingQueueTroopItemCtrl*> tiles;
        SceneObject* container = window->TrainingTroopsContainer;
        for (size_t i = 0; i < container->ChildCount(); ++i)
            if (container->Child(i)->ActiveSelf())
                tiles.push_back(container->Child(i)->GetComponent<TrainingQueueTroopItemCtrl>());
        return tiles;
    }
    void Stock(int elixir, int water, int money) {
        Scene().numberOfElixirInStorage = elixir;
        Scene().numberOfWaterInStorage = water;
        Scene().numberOfMoneyInStorage = money;
    }
    void ExpectStock(int elixir, int water, int money) {
        EXPECT_EQ(Scene().numberOfElixirInStorage, elixir);
        EXPECT_EQ(Scene().numberOfWaterInStorage, water);
        EXPECT_EQ(Scene().numberOfMoneyInStorage, money);
    }
    // Rounds to the nearest whole frame, so 5.1 seconds become 306 frames.
    void Seconds(double s) { Tick(static_cast<int>(s / kStep + 0.5)); }
    int Count(const char* name) {
        int n = 0;
        for (BaseItemScript* item : Scene().GetAllItems()) n += item->HasName(name);
        return n;
    }
    BaseItemScript* barrack = nullptr;
    TrainTroopsWindowScript* window = nullptr;
};

TEST_F(TrainTroopsWindowTest, AnOrderIsPaidQueuedAndShownWithItsCountdown) {
    // The order button, pressed by its name as a script would.
    ASSERT_TRUE(EventSystem::current->PressWidget("TrainSwordManButton"));
    ExpectStock(140, 140, 140);
    EXPECT_EQ(Queue().trainingQueue, std::vector<int>{kSwordMan});
    EXPECT_EQ(window->swordManCountBu->text, "1x");
    EXPECT_EQ(window->_swordManCount, 1) << "read from the label's number before its x";
    // Gold is a stock of its own and no part of the price, so it stays at 150 while elixir drops
    // to 140.
    EXPECT_EQ(window->GoldInfo->value(), 150);
    EXPECT_EQ(window->ElixirInfo->value(), 140) << "the panels follow the stock";
    const auto tiles = Tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->CountText->text, "1x");
    EXPECT_TRUE(tiles[0]->ProgressPanel->ActiveSelf());
    EXPECT_EQ(tiles[0]->TimeText->text, "0m 5s");
    Seconds(1);
    EXPECT_EQ(tiles[0]->TimeText->text, "0m 4s");
}

TEST_F(TrainTroopsWindowTest, AnOrderIsPaidInFullOrNotAtAll) {
    struct Case {
        const char* what;
        int troop;
        int elixir, water, money;
        bool placed;
    };
    // The first three rows fall short in one resource each: water 15 of 20, money 29 of 30, elixir
    // 9 of 10. The last has exactly the price, so a stock equal to the price must be enough and
    // end at zero.
    const Case cases[] = {
        {"an archer with 15 water", kArcher, 150, 15, 150, false},
        {"an archer short of money", kArcher, 150, 150, 29, false},
        {"a sword man short of elixir", kSwordMan, 9, 150, 150, false},
        {"an archer for exactly its price", kArcher, 10, 20, 30, true},
    };
    for (const Case& c : cases) {
        Stock(c.elixir, c.water, c.money);
        // The rows share one window and one queue, so each is judged against the state just before
        // its order, not against an empty queue.
        const size_t queued = Queue().trainingQueue.size();
        const std::string archers = window->archerCountBu->text, swordMen = window->swordManCountBu->text;
        window->AddToTrainingQueue(c.troop);
        if (c.placed) {
            ExpectStock(0, 0, 0);
            EXPECT_EQ(Queue().trainingQueue.size(), queued + 1) << c.what;
            EXPECT_EQ(window->archerCountBu->text, "1x") << c.what;
            EXPECT_EQ(window->_archerCount, 1) << c.what;
        } else {
            ExpectStock(c.elixir, c.water, c.money);
            EXPECT_EQ(Queue().trainingQueue.size(), queued) << c.what;
            EXPECT_EQ(window->archerCountBu->text, archers) << c.what;
            EXPECT_EQ(window->swordManCountBu->text, swordMen) << c.what;
        }
    }
}

TEST_F(TrainTroopsWindowTest, RunsOfOneTroopShareATileThatCancelsItsLastOrder) {
    Stock(1000, 1000, 1000);
    for (int troop : {kSwordMan, kSwordMan, kArcher, kSwordMan}) window->AddToTrainingQueue(troop);
    auto tiles = Tiles();
    ASSERT_EQ(tiles.size(), 3u);
    struct Expected {
        int troop, count, index;
        bool countdown;
    };
    // The queue is sword man, sword man, archer, sword man at indices 0 to 3. Neighbours of one
    // kind merge, and a tile's index is that of the last order in its run: 1, 2 and 3. The later
    // sword man stays apart because the archer stands between, and only the first tile counts
    // down.
    const Expected expected[] = {{kSwordMan, 2, 1, true}, {kArcher, 1, 2, false}, {kSwordMan, 1, 3, false}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tiles[i]->TroopId(), expected[i].troop) << i;
        EXPECT_EQ(tiles[i]->CountText->text, std::to_string(expected[i].count) + "x") << i;
        EXPECT_EQ(tiles[i]->TroopIndex(), expected[i].index) << i;
        EXPECT_EQ(tiles[i]->ProgressPanel->ActiveSelf(), expected[i].countdown) << i;
    }
    EXPECT_EQ(tiles[0]->TroopImage->sprite, tiles[0]->SwordManThumb);
    EXPECT_EQ(tiles[1]->TroopImage->sprite, tiles[1]->ArcherThumb);
    Tick();
    // The labels inside a tile cover its own run alone: the archer's tile shows 0 sword men
    // although the queue holds three.
    EXPECT_EQ(tiles[1]->archerCountBu->text, "1");
    EXPECT_EQ(tiles[1]->swordManCountBu->text, "0");

    // The 2x tile's button cancels the second sword man; the first goes on training.
    const float started = Queue().trainingStartTime;
    Seconds(2);
    ASSERT_TRUE(tiles[0]->Owner().FindChild("RemoveTroopButton")->GetComponent<Button>()->Press());
    EXPECT_EQ(Queue().trainingQueue, (std::vector<int>{kSwordMan, kArcher, kSwordMan}));
    // Removing index 0 or index 1 would leave the same list, so the unchanged start time is what
    // shows that the order in training was spared.
    EXPECT_EQ(Queue().trainingStartTime, started);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), kSwordMan);
    tiles = Tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->CountText->text, "1x");
    // One tick and two seconds make 121 frames, about 2.02 seconds; of the 5 some 2.98 are left,
    // shown as 2 whole seconds.
    EXPECT_EQ(tiles[0]->TimeText->text, "0m 2s") << "the countdown keeps to the barrack's start";
    // Three sword men and one archer cost 30 + 10 elixir, 30 + 20 water and 30 + 30 money.
    ExpectStock(1000 - 40, 1000 - 50, 1000 - 60);  // a cancelled order is not refunded
}

TEST_F(TrainTroopsWindowTest, CancellingTheOnlyOrderStopsTheBarrackAndTheNextStartsAtOnce) {
    window->AddToTrainingQueue(kArcher);
    Seconds(3);
    Tiles()[0]->RemoveFromQueue();
    EXPECT_TRUE(Queue().trainingQueue.empty());
    // -1 means that nothing is in training.
    EXPECT_EQ(Queue().CurrentTrainingTroop(), -1);
    EXPECT_TRUE(Tiles().empty());
    window->AddToTrainingQueue(kSwordMan);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), kSwordMan);
    // The sword man starts from the present moment; the 3 seconds spent on the cancelled archer do
    // not carry over.
    EXPECT_FLOAT_EQ(Queue().trainingStartTime, static_cast<float>(GameClock().realtimeSinceStartup));
}

TEST_F(TrainTroopsWindowTest, TheCountdownShowsMinutesAndSeconds) {
    window->AddToTrainingQueue(kSwordMan);
    TrainingQueueTroopItemCtrl* tile = Tiles()[0];
    // A troop of 5 seconds begun 60 seconds ahead: 65 seconds left.
    tile->StartProgress(static_cast<float>(GameClock().realtimeSinceStartup) + 60);
    EXPECT_EQ(tile->TimeText->text, "1m 5s");
    Seconds(1);
    EXPECT_EQ(tile->TimeText->text, "1m 4s");
}

TEST_F(TrainTroopsWindowTest, AFinishedTroopShortensTheQueueShownAndWalksToTheNearestCamp) {
    window->AddToTrainingQueue(kSwordMan);
    window->AddToTrainingQueue(kArcher);
    // Counted beforehand, so that sword men already in the base do not matter.
    const int swordMen = Count("SwordMan");
    // Just past the sword man's 5 seconds, so the archer has only begun and its label still reads
    // the full 8.
    Seconds(5.1);
    EXPECT_EQ(Count("SwordMan"), swordMen + 1);
    auto tiles = Tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->TroopId(), kArcher);
    EXPECT_TRUE(tiles[0]->ProgressPanel->ActiveSelf()) << "the troop now in training counts down";
    EXPECT_EQ(tiles[0]->TimeText->text, "0m 8s");

    // The newest item is expected at the end of the list; the name check guards that before the
    // test follows it.
    BaseItemScript* troop = Scene().GetAllItems().back();
    ASSERT_TRUE(troop->HasName("SwordMan"));
    BaseItemScript* camp = Scene().GetNearestArmyCamp(troop->GetPosition());
    ASSERT_NE(camp, nullptr);
    auto inCamp = [&] {
        const Vec3 p = troop->GetPosition(), c = camp->GetPosition(), s = camp->GetSize();
        // The camp's far edges are excluded: one at x 10 with size 4 takes in 10 up to, but not
        // including, 14. Height is ignored.
        return p.x >= c.x && p.x < c.x + s.x && p.z >= c.z && p.z < c.z + s.z;
    };
    // The limit is 3600 frames, a minute of game time; the wait ends as soon as the troop is
    // inside.
    EXPECT_TRUE(TickUntil(inCamp, 60 * 60)) << "the troop reaches the camp nearest the barrack";
}

TEST_F(TrainTroopsWindowTest, ReopenedItShowsTheSameQueueAndCountsOrdersAfresh) {
    window->AddToTrainingQueue(kSwordMan);
    window->AddToTrainingQueue(kSwordMan);
    Seconds(2);
    window->Close();
    // The instance is expected to be gone only after this frame, and the old window pointer must
    // not be used from here until it is replaced below.
    Tick();
    EXPECT_EQ(TrainTroopsWindowScript::instance, nullptr);
    window = Open();
    auto tiles = Tiles();
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->CountText->text, "2x");
    EXPECT_EQ(tiles[0]->TimeText->text, "0m 2s");
    // The tile counts what is queued, 2, while this label counts the orders placed since the
    // window was opened, so it is back at 0.
    EXPECT_EQ(window->swordManCountBu->text, "0x");
    EXPECT_EQ(window->_swordManCountBu, 0);
}

TEST_F(TrainTroopsWindowTest, RemovingTheBarrackReturnsThePriceOfItsOrdersAndClosesTheWindow) {
    window->AddToTrainingQueue(kSwordMan);
    window->AddToTrainingQueue(kArcher);
    // Both prices are taken from 150: 10 + 10 elixir, 10 + 20 water, 10 + 30 money.
    ExpectStock(130, 120, 110);
    // Unlike a cancel from a tile, removal pays back both orders, the one already in training
    // included.
    Scene().RemoveItem(barrack);
    Tick();
    ExpectStock(150, 150, 150);
    window->AddToTrainingQueue(kSwordMan);  // pressed before it goes: no barrack, nothing charged
    ExpectStock(150, 150, 150);
    // The window is still used one frame after the removal; after these two more it is gone and
    // its pointer is dead.
    Tick(2);
    EXPECT_EQ(TrainTroopsWindowScript::instance, nullptr);
}

// No frame is stepped between a change and its check, so the panels have to follow within the call
// itself. Gold starts at 150, hence 100 after spending 50.
TEST_F(TrainTroopsWindowTest, ItsPanelsFollowEveryChangeOfTheStock) {
    Scene().CollectResource("diamond", 12);
    EXPECT_EQ(window->DiamondInfo->value(), 12);
    EXPECT_FALSE(window->DiamondInfo->hasMaxValue);
    Scene().ConsumeResource("gold", 50);
    EXPECT_EQ(window->GoldInfo->ValueLabel->text, "100");
}

}  // namespace
