// Troop training: orders in turn, cancellations, orders kept through a reload, and the refund
// of the orders of a barrack taken away.
#include <gtest/gtest.h>

#include "data/data_base_manager.h"
#include "economy/training_script.h"
#include "ground/walker_script.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Runs a barrack's training queue inside a loaded home base, frame by frame, and checks what comes
// out of it. Each test puts orders straight into the queue of the barrack that SetUp found, lets
// game time pass and then reads the queue, the troop counts, the log or the stores. The first
// entry of the queue is the order in training, and its start time decides when the troop is due.
// Orders put in this way cost nothing, so a refund shows as a plain rise in the stores.
constexpr int kSwordMan = 6704, kArcher = 5492;  // trained in 5 and 8 seconds

class TrainingTest : public GameFixture {
protected:
    // The game is loaded first because Scene() dereferences SceneManager::instance. If the base
    // has several barracks, the last one listed is used. A failed assertion here keeps the test
    // body from running, so Queue() can dereference barrack unchecked.
    void SetUp() override {
        StartGameAndLoadHome();
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Barrack")) barrack = item;
        ASSERT_NE(barrack, nullptr);
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    TrainingScript& Queue() { return *barrack->Training; }
    int Count(const char* name) {
        int n = 0;
        for (BaseItemScript* item : Scene().GetAllItems()) n += item->HasName(name);
        return n;
    }
    // Rounds to the nearest whole frame, so a quotient a hair under a whole number loses no frame.
    // At 300 frames to a five-second troop, Seconds(4.9) runs 294 frames and Seconds(5.1) runs
    // 306.
    void Seconds(double s) { Tick(static_cast<int>(s / kStep + 0.5)); }
    BaseItemScript* barrack = nullptr;
};

TEST_F(TrainingTest, OrdersTrainOneAfterAnotherAndWalkToACamp) {
    const int before = Count("SwordMan");
    for (int i = 0; i < 3; ++i) Queue().AddToTrainingQueue(kSwordMan);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), kSwordMan);
    Seconds(4.9);
    EXPECT_EQ(Count("SwordMan"), before);
    Seconds(0.2);
    EXPECT_EQ(Count("SwordMan"), before + 1);
    EXPECT_EQ(Queue().trainingQueue.size(), 2u);
    // Relies on a new item going to the end of the list; the name assertion guards that before
    // Walker is used.
    BaseItemScript* fresh = Scene().GetAllItems().back();
    ASSERT_TRUE(fresh->HasName("SwordMan"));
    EXPECT_TRUE(fresh->ownedItem);
    EXPECT_TRUE(fresh->Walker->IsWalking()) << "off to the nearest camp";
    Seconds(10);
    EXPECT_EQ(Count("SwordMan"), before + 3);
    EXPECT_TRUE(Queue().trainingQueue.empty());
    EXPECT_EQ(Queue().CurrentTrainingTroop(), -1);
}

TEST_F(TrainingTest, ATroopWithNoFreeInstanceIdStaysThePaidHeadOrderUntilOneIsFree) {
    std::vector<ItemData>& saved = DataBaseManager::instance->GetScene().items;
    const std::vector<ItemData> base = saved;
    // Since saved is a reference, this fills the manager's own records with ids 10000 to 99998;
    // base holds the copy to put back.
    for (int id = 10000; id < 99999; ++id) saved.push_back({id, 7666, 0, 0});  // every id taken
    const int before = Count("SwordMan");
    Queue().AddToTrainingQueue(kSwordMan);
    Seconds(5.1);
    EXPECT_EQ(Count("SwordMan"), before);
    EXPECT_EQ(Queue().trainingQueue, std::vector<int>{kSwordMan}) << "the order is kept, paid for";
    EXPECT_TRUE(log.Contains("Every instance id is taken; the SwordMan is not made"));

    saved = base;
    Seconds(5.1);
    EXPECT_EQ(Count("SwordMan"), before + 1);
    EXPECT_TRUE(Queue().trainingQueue.empty());
}

TEST_F(TrainingTest, CancellingBehindTheHeadLeavesItsTrainingAlone) {
    Queue().AddToTrainingQueue(kArcher);
    Queue().AddToTrainingQueue(kSwordMan);
    Queue().AddToTrainingQueue(kSwordMan);
    const float started = Queue().trainingStartTime;
    Seconds(3);
    // Index 2 is the second sword man, so the archer in training and the sword man behind it stay.
    Queue().RemoveFromTrainingQueue(2);
    // Exact equality is meant: the start time must be untouched, not set again to a close value.
    // The archer is then due at 8 s, and 3 + 5.1 = 8.1 s passes it.
    EXPECT_EQ(Queue().trainingStartTime, started);
    EXPECT_EQ(Queue().trainingQueue, (std::vector<int>{kArcher, kSwordMan}));
    const int archers = Count("Archer");
    Seconds(5.1);  // the archer finishes on its own time
    EXPECT_EQ(Count("Archer"), archers + 1);
}

TEST_F(TrainingTest, CancellingTheHeadStartsTheNextWithAFullTime) {
    const int before = Count("SwordMan") + Count("Archer");
    Queue().AddToTrainingQueue(kArcher);
    Queue().AddToTrainingQueue(kSwordMan);
    Seconds(4);
    // Cancelled at 4 s, so the sword man is due at 4 + 5 = 9 s: none at 8.9 s, one at 9.1 s. Had
    // he inherited the archer's start time, he would have come at 5 s.
    Queue().RemoveFromTrainingQueue(0);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), kSwordMan);
    Seconds(4.9);
    EXPECT_EQ(Count("SwordMan") + Count("Archer"), before) << "the archer never comes";
    Seconds(0.2);
    // The total has just been shown unchanged, so before minus the archers is the number of sword
    // men at the start.
    EXPECT_EQ(Count("SwordMan"), before - Count("Archer") + 1);

    // The only order cancelled: idle, and the next order starts at once.
    Queue().AddToTrainingQueue(kArcher);
    Queue().RemoveFromTrainingQueue(0);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), -1);
    Seconds(1);
    Queue().AddToTrainingQueue(kSwordMan);
    EXPECT_EQ(Queue().CurrentTrainingTroop(), kSwordMan);
}

TEST_F(TrainingTest, ATroopDueInTheFrameTheHomeBaseIsSwappedOutIsNotLost) {
    Scene().numberOfElixirInStorage = 100;
    const int swordMen = Scene().SwordManCount();
    Queue().AddToTrainingQueue(kSwordMan);  // as if paid: 10 elixir
    Tick(299);                              // one frame short of the troop
    Scene().LoadEnemyScene();               // the barrack goes at the end of the next frame
    Tick();
    EXPECT_EQ(Count("SwordMan"), 0) << "no troop of ours turns up in the enemy base";
    Scene().EnterNormalMode();
    // The home base is back once its troops stand at their camps again.
    ASSERT_TRUE(TickUntil([&] { return Count("SwordMan") >= swordMen; }));
    Tick();
    // Looks in all queues because the barrack pointer from before the swap can no longer be used.
    // A sword man refunds 10 elixir, so stores of 110 count as one refund. The sum must be exactly
    // 1: 0 means the order was lost, 2 that it was honoured twice.
    size_t queued = 0;
    for (BaseItemScript* item : Scene().GetAllItems()) queued += item->Training->trainingQueue.size();
    const int trained = Count("SwordMan") - swordMen, refunded = (Scene().numberOfElixirInStorage - 100) / 10;
    EXPECT_EQ(trained + refunded + static_cast<int>(queued), 1) << "trained, refunded or still queued";
}

TEST_F(TrainingTest, OrdersOutlastAReloadAndARemovedBarrackRefundsThem) {
    Scene().numberOfElixirInStorage = Scene().numberOfWaterInStorage = Scene().numberOfMoneyInStorage = 100;
    Queue().AddToTrainingQueue(kSwordMan);
    Queue().AddToTrainingQueue(kArcher);
    const int id = barrack->instanceId;
    Scene().LoadUserScene();
    Tick();
    // Cleared so that the assertion below can't pass on the pointer from before the reload; the
    // instance id is what carries over.
    barrack = nullptr;
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->instanceId == id) barrack = item;
    ASSERT_NE(barrack, nullptr);
    EXPECT_EQ(Queue().trainingQueue, (std::vector<int>{kSwordMan, kArcher})) << "the orders came back with it";
    EXPECT_EQ(Scene().numberOfElixirInStorage, 100) << "and nothing was refunded";

    Scene().RemoveItem(barrack);
    Tick();
    EXPECT_EQ(Scene().numberOfElixirInStorage, 120);
    EXPECT_EQ(Scene().numberOfWaterInStorage, 130);
    EXPECT_EQ(Scene().numberOfMoneyInStorage, 140);
    EXPECT_TRUE(log.Contains("Returned the price of 2 troop orders left untrained"));
}

}  // namespace
