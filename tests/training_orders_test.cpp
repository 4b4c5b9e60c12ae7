// Training orders under random play: whatever the player does between orders (cancel from a
// tile, close and reopen the window, remove the barrack, go to an attack and back, quit and
// start again, wait), every
// order paid for is trained, cancelled, refunded or still queued, and the window's tiles show
// the queue as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/items_collection.h"
#include "economy/training_script.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/train_troops_window_script.h"
#include "windows/ui_manager.h"

namespace {

constexpr int kSwordMan = 6704, kArcher = 5492;
constexpr std::array<int, 2> kTroops{kSwordMan, kArcher};
constexpr std::array<const char*, 2> kNames{"SwordMan", "Archer"};
constexpr int kStartStock = 9000;  // room for every order of a run, and under the cap for refunds

int KindOf(int troopId) { return troopId == kArcher ? 1 : 0; }

class TrainingOrdersTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }

    BaseItemScript* Barrack() {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Barrack") && !item->Owner().IsDestroyQueued()) return item;
        return nullptr;
    }
    int Count(const char* name) {
        int n = 0;
        for (BaseItemScript* item : Scene().GetAllItems()) n += item->HasName(name);
        return n;
    }
    bool AtHome() {
        return Scene().gameMode == Common::GameMode::NORMAL && GameOverlayWindowScript::instance != nullptr &&
               Barrack() != nullptr;
    }
    TrainTroopsWindowScript* OpenWindow() {
        if (TrainTroopsWindowScript* open = TrainTroopsWindowScript::instance;
            open && open->SelectedBarrack())
            return open;
        BaseItemScript* barrack = Barrack();
        if (!barrack) return nullptr;
        Scene().selectedItem = barrack;
        UIManager::instance->ShowTrainTroopsWindow();
        return TrainTroopsWindowScript::instance;
    }
    std::vector<TrainingQueueTroopItemCtrl*> Tiles(TrainTroopsWindowScript& window) {
        std::vector<TrainingQueueTroopItemCtrl*> tiles;
        SceneObject* container = window.TrainingTroopsContainer;
        for (size_t i = 0; i < container->ChildCount(); ++i)
            if (container->Child(i)->ActiveSelf())
                tiles.push_back(container->Child(i)->GetComponent<TrainingQueueTroopItemCtrl>());
        return tiles;
    }
    void Reload() {
        Scene().EnterAttackMode();
        ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }, 120));
        Tick(5);
        Scene().EnterNormalMode();
        ASSERT_TRUE(TickUntil([&] { return AtHome(); }, 120));
        Tick();
    }
    // The program closed and started again on the same data folder.
    void Restart() {
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->random.Seed(12345);
        StartGameAndLoadHome();
        ASSERT_TRUE(TickUntil([&] { return AtHome(); }, 120));
        Tick();
    }

    // Frames until the barrack's troop in training is done; 0 when none is.
    int FramesToTheHead() {
        BaseItemScript* barrack = Barrack();
        if (!barrack || barrack->Training->trainingQueue.empty()) return 0;
        const TrainingScript& training = *barrack->Training;
        const double left = training.trainingStartTime +
                            Items::GetItem(training.trainingQueue.front())->configuration.buildTime -
                            GameClock().realtimeSinceStartup;
        return static_cast<int>(std::lround(left * 60));
    }

    // What the test itself saw happen, by kind.
    std::array<int, 2> paid{}, cancelled{};
    std::array<int, 2> troopsAtStart{};

    // paid = trained + cancelled + refunded + queued, for each kind, summed over barracks.
    void ExpectOrdersConserved(const std::string& step) {
        std::array<int, 2> queued{};
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->Training)
                for (int troop : item->Training->trainingQueue) ++queued[KindOf(troop)];
        // Refunds are what the stock holds beyond what the orders left of it: elixir counts
        // them all, water (10 a sword man, 20 an archer) tells the archers apart.
        int spentElixir = 0, spentWater = 0, spentMoney = 0;
        for (int k = 0; k < 2; ++k) {
            const TroopPrice price = TroopPrice::Of(kNames[k]);
            spentElixir += paid[k] * price.elixir;
            spentWater += paid[k] * price.water;
            spentMoney += paid[k] * price.money;
        }
        const int backElixir = Scene().numberOfElixirInStorage - (kStartStock - spentElixir);
        const int backWater = Scene().numberOfWaterInStorage - (kStartStock - spentWater);
        const int backMoney = Scene().numberOfMoneyInStorage - (kStartStock - spentMoney);
        const int refundedArchers = backWater / 10 - backElixir / 10;
        const std::array<int, 2> refunded{backElixir / 10 - refundedArchers, refundedArchers};
        ASSERT_EQ(backMoney, refunded[0] * 10 + refunded[1] * 30) << step << ": a refund not of whole orders";
        for (int k = 0; k < 2; ++k) {
            const int trained = Count(kNames[k]) - troopsAtStart[k];
            ASSERT_EQ(paid[k], trained + cancelled[k] + refunded[k] + queued[k])
                << step << ": " << kNames[k] << " orders paid " << paid[k] << ", trained " << trained
                << ", cancelled " << cancelled[k] << ", refunded " << refunded[k] << ", queued " << queued[k];
        }
    }

    // One tile per run of one troop, counting it, the first counting down the troop in training.
    void ExpectTilesShowTheQueue(const std::string& step) {
        TrainTroopsWindowScript* window = TrainTroopsWindowScript::instance;
        if (!window || !window->SelectedBarrack()) return;
        const TrainingScript& training = *window->SelectedBarrack()->Training;
        const std::vector<int>& queue = training.trainingQueue;
        struct Run {
            int troop, count, last;
        };
        std::vector<Run> runs;
        for (size_t i = 0; i < queue.size(); ++i) {
            if (runs.empty() || runs.back().troop != queue[i]) runs.push_back({queue[i], 0, 0});
            ++runs.back().count;
            runs.back().last = static_cast<int>(i);
        }
        const auto tiles = Tiles(*window);
        ASSERT_EQ(tiles.size(), runs.size()) << step << ": tiles for a queue of " << queue.size();
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(tiles[i]->TroopId(), runs[i].troop) << step << ", tile " << i;
            EXPECT_EQ(tiles[i]->CountText->text, std::to_string(runs[i].count) + "x")
                << step << ", tile " << i;
            EXPECT_EQ(tiles[i]->TroopIndex(), runs[i].last) << step << ", tile " << i;
            EXPECT_EQ(tiles[i]->ProgressPanel->ActiveSelf(), i == 0) << step << ", tile " << i;
        }
        if (tiles.empty()) return;
        // The countdown ticks once a second, so it may lag by up to one.
        const auto entry = Items::GetItem(queue.front());
        const double left =
            training.trainingStartTime + entry->configuration.buildTime - GameClock().realtimeSinceStartup;
        int minutes = -1, seconds = -1;
        ASSERT_EQ(std::sscanf(tiles[0]->TimeText->text.c_str(), "%dm %ds", &minutes, &seconds), 2) << step;
        EXPECT_NEAR(minutes * 60 + seconds, left, 1.01) << step << ": the countdown";
    }

    // Random play from one seed, checked after every step that ends at home; stops at the first fault.
    void Play(unsigned seed, int steps) {
        std::mt19937 random(seed);
        auto draw = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            if (!AtHome()) {
                ASSERT_NO_FATAL_FAILURE(Reload());
            }
            std::string what;
            switch (draw(12)) {
                case 0:
                case 1:
                case 2:
                case 3: {  // an order, paid at the window
                    const int kind = draw(2);
                    TrainTroopsWindowScript* window = OpenWindow();
                    ASSERT_NE(window, nullptr);
                    const int elixir = Scene().numberOfElixirInStorage;
                    window->AddToTrainingQueue(kTroops[kind]);
                    ASSERT_EQ(Scene().numberOfElixirInStorage, elixir - 10) << "an order with a full stock";
                    ++paid[kind];
                    what = std::string("order ") + kNames[kind];
                    break;
                }
                case 4:
                case 5: {  // a tile's minus button
                    TrainTroopsWindowScript* window = OpenWindow();
                    ASSERT_NE(window, nullptr);
                    const auto tiles = Tiles(*window);
                    if (tiles.empty()) continue;
                    TrainingQueueTroopItemCtrl* tile =
                        tiles[static_cast<size_t>(draw(static_cast<int>(tiles.size())))];
                    ++cancelled[KindOf(tile->TroopId())];
                    ASSERT_TRUE(
                        tile->Owner().FindChild("RemoveTroopButton")->GetComponent<Button>()->Press());
                    what = std::string("cancel ") + kNames[KindOf(tile->TroopId())];
                    break;
                }
                case 6: {  // closed, and opened again a little later
                    if (TrainTroopsWindowScript* window = TrainTroopsWindowScript::instance) window->Close();
                    Tick(1 + draw(180));
                    OpenWindow();
                    what = "close and reopen";
                    break;
                }
                case 7:
                    if (const int how = draw(4); how == 0) {
                        Scene().RemoveItem(Barrack());  // out of the scene only: a reload brings it back
                        what = "remove the barrack";
                    } else if (how == 1) {
                        Tick(std::max(0, FramesToTheHead() - draw(30)));
                        ASSERT_NO_FATAL_FAILURE(Restart());
                        what = "restart";
                    } else {
                        // Set off in the last half second of a troop, where the swap may meet its end.
                        Tick(std::max(0, FramesToTheHead() - draw(30)));
                        ASSERT_NO_FATAL_FAILURE(Reload());
                        what = "reload";
                    }
                    break;
                default:
                    what = "wait";
                    Tick(draw(400));
                    break;
            }
            const int gap = draw(20);
            Tick(gap);
            if (gap == 0) continue;
            const std::string where =
                "seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + what + ")";
            if (!AtHome()) continue;
            ASSERT_NO_FATAL_FAILURE(ExpectOrdersConserved(where));
            ASSERT_NO_FATAL_FAILURE(ExpectTilesShowTheQueue(where));
        }
    }
};

class TrainingOrdersSeedTest : public TrainingOrdersTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TrainingOrdersSeedTest, EveryOrderPaidIsTrainedCancelledRefundedOrQueued) {
    StartGameAndLoadHome();
    ASSERT_TRUE(TickUntil([&] { return AtHome(); }, 120));
    Scene().numberOfElixirInStorage = Scene().numberOfWaterInStorage = Scene().numberOfMoneyInStorage =
        kStartStock;
    for (int k = 0; k < 2; ++k) troopsAtStart[k] = Count(kNames[k]);
    Play(GetParam(), 120);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TrainingOrdersSeedTest, ::testing::Range(1u, 33u));

}  // namespace
