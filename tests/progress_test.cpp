// Kept progress: stock, army, a barrack's orders and a building going up outlast a restart and
// a trip to an attack; a bad progress.json is kept aside or checked; writes are throttled; and
// none of it touches db.json.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/data_base_manager.h"
#include "economy/training_script.h"
#include "host/json.h"
#include "items/base_item_script.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Plays the home base, changes its stock, army, training orders and a building going up, then
// restarts the engine or goes to an attack and back, and checks what returns. Two files in the
// data folder carry state over a restart: db.json holds the base and progress.json the rest.
// Destroying the engine writes the current progress, so a test that puts its own progress.json in
// place ends the engine first. Tests carry instance ids, not item pointers, over a restart or an
// attack and look the items up again.
constexpr int kSwordMan = 6704, kArcher = 5492;  // trained in 5 and 8 seconds
constexpr int kGoldMine = 3265;                  // built in 30 seconds
constexpr float kFrame = 1.0f / 60;

class ProgressTest : public GameFixture {
protected:
    SceneManager& Scene() { return *SceneManager::instance; }
    // The program closed and started again on the same data folder.
    void Restart() {
        // The old engine must be gone before the new one is made: its end writes the last
        // progress, which the new one is to read. Assigning the new engine straight away would
        // construct it while the old one still lives.
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->random.Seed(12345);
        StartGameAndLoadHome();
    }
    // Adding 0.5 makes the cast round to the nearest frame; without it a quotient just under a
    // whole number would lose a frame.
    void Seconds(double s) { Tick(static_cast<int>(s / kStep + 0.5)); }
    // Ids are unique within one base, not between bases: during an attack this can find an enemy
    // item with the id of a home one.
    BaseItemScript* Find(int instanceId) {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->instanceId == instanceId) return item;
        return nullptr;
    }
    BaseItemScript* Barrack() {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Barrack")) return item;
        return nullptr;
    }
    BaseItemScript* BuilderOf(const BaseItemScript* building) {
        for (BaseItemScript* item : Scene().GetAllItems())
            if (item->HasName("Builder") && item->buildingItem.Get() == building) return item;
        return nullptr;
    }
    // A gold mine bought as the shop buys one: a builder sent to it and the base saved.
    BaseItemScript* BuyMine() {
        BaseItemScript* mine = Scene().AddItem(kGoldMine, false, true);
        if (mine) DataBaseManager::instance->UpdateItemData(*mine);
        return mine;
    }
    std::string ProgressPath() const { return dataDir.Path() + "/StreamingAssets/progress.json"; }
    // Does not throw: a missing file is read as JSON null and broken text gives a discarded value.
    // Neither is an object, which is what the callers can test for.
    Json KeptProgress() const {
        return Json::parse(Storage::ReadAllText(ProgressPath()).value_or("null"), nullptr, false);
    }
    // The order is gold, elixir, water, money, diamonds; the expected vectors in the tests rely on
    // it.
    std::vector<int> Stock() {
        SceneManager& s = Scene();
        return {s.numberOfGoldInStorage, s.numberOfElixirInStorage, s.numberOfWaterInStorage,
                s.numberOfMoneyInStorage, s.numberOfDiamondsInStorage};
    }
    std::vector<std::string> Unreadable() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dataDir.Path() + "/StreamingAssets"))
            if (e.path().filename().string().rfind("progress.json.unreadable-", 0) == 0)
                names.push_back(e.path().string());
        return names;
    }
};

TEST_F(ProgressTest, StockArmyOrdersAndABuildingGoingUpOutlastARestart) {
    StartGameAndLoadHome();
    BaseItemScript* mine = BuyMine();
    ASSERT_NE(mine, nullptr);
    const int mineId = mine->instanceId;
    TrainingScript& queue = *Barrack()->Training;
    const int barrackId = Barrack()->instanceId;
    for (int troop : {kSwordMan, kArcher, kArcher}) queue.AddToTrainingQueue(troop);
    Seconds(6);  // the sword man is out; the first archer has 7 s to go
    ASSERT_EQ(queue.trainingQueue, (std::vector<int>{kArcher, kArcher}));
    SceneManager& s = Scene();
    // Five different values, so that two kinds of stock swapped on the way to the file or back
    // would show.
    s.numberOfGoldInStorage = 1234;
    s.numberOfElixirInStorage = 567;
    s.numberOfWaterInStorage = 89;
    s.numberOfMoneyInStorage = 4321;
    s.numberOfDiamondsInStorage = 7;
    const std::vector<int> stock = Stock();
    const int swordMen = s.SwordManCount(), archers = s.ArcherCount();
    ASSERT_EQ(swordMen, 11);
    const std::string db = ReadDb();

    Restart();
    EXPECT_EQ(Stock(), stock);
    EXPECT_EQ(Scene().SwordManCount(), swordMen);
    EXPECT_EQ(Scene().ArcherCount(), archers);
    TrainingScript& kept = *Find(barrackId)->Training;
    EXPECT_EQ(kept.trainingQueue, (std::vector<int>{kArcher, kArcher}));
    EXPECT_NEAR(kept.HeadTimeLeft(), 7, 2 * kFrame) << "the time before the base loaded does not count";
    BaseItemScript* building = Find(mineId);
    ASSERT_NE(building, nullptr);
    // Of the mine's 30 seconds, 6 passed before the restart, which leaves 24.
    EXPECT_NEAR(building->ConstructionTimeLeft(), 24, 2 * kFrame);
    EXPECT_NE(BuilderOf(building), nullptr) << "a builder goes back to it";
    Tick(2);
    BaseItemProgressUIScript* bar = building->UI->progressUIInstance.Get();
    ASSERT_NE(bar, nullptr);
    // Two frames into the 24 seconds about 23.97 are left, and the label shows the whole seconds
    // of that.
    EXPECT_EQ(bar->TimerLabel->text, "23") << "the bar counts down what was left";
    EXPECT_EQ(ReadDb(), db) << "db.json keeps its bytes";

    // The archer at the head had 7 seconds left, so it comes out now. The 18 seconds that follow
    // make 25 since the restart, past the 24 the mine still needed.
    Seconds(7);
    EXPECT_EQ(Scene().ArcherCount(), archers + 1) << "the head trained in the time it had left";
    Seconds(18);
    EXPECT_EQ(building->ConstructionTimeLeft(), 0);
    EXPECT_FALSE(building->UI->progressUIInstance) << "finished: the bar is gone";
    EXPECT_EQ(ReadDb(), db);
}

TEST_F(ProgressTest, AnAttackAndBackKeepsTheOrdersAndTheBuildingAsTheyWere) {
    StartGameAndLoadHome();
    const int mineId = BuyMine()->instanceId;
    BaseItemScript* barrack = Barrack();
    const int barrackId = barrack->instanceId;
    barrack->Training->AddToTrainingQueue(kArcher);
    barrack->Training->AddToTrainingQueue(kSwordMan);
    Seconds(2);
    const std::vector<int> stock = Stock();
    const std::string db = ReadDb();

    Scene().EnterAttackMode();
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::ATTACK; }));
    // The home base plays on for some frames until the mode changes, so the times to expect later
    // are read here and not worked out from the 2 seconds above.
    const Progress left = Scene().CurrentProgress();  // as the home base went
    ASSERT_EQ(left.training.size(), 1u);
    ASSERT_EQ(left.construction.size(), 1u);
    // Longer than an archer's 8 seconds, so if this time counted the head of the queue would be
    // finished and the check of its time left would fail.
    Seconds(10);  // time away from home does not count
    Scene().EnterNormalMode();
    // The enemy base may hold items of the same ids: wait for home.
    ASSERT_TRUE(TickUntil([&] { return Scene().gameMode == Common::GameMode::NORMAL; }));

    TrainingScript& queue = *Find(barrackId)->Training;
    EXPECT_EQ(queue.trainingQueue, (std::vector<int>{kArcher, kSwordMan}));
    EXPECT_NEAR(queue.HeadTimeLeft(), left.training[0].headTimeLeft, 2 * kFrame);
    EXPECT_NEAR(Find(mineId)->ConstructionTimeLeft(), left.construction[0].timeLeft, 2 * kFrame);
    EXPECT_NE(BuilderOf(Find(mineId)), nullptr);
    EXPECT_EQ(Stock(), stock) << "nothing was refunded";
    EXPECT_FALSE(log.Contains("Returned the price"));
    EXPECT_EQ(ReadDb(), db);
}

TEST_F(ProgressTest, AMissingOrUnreadableFileStartsANewGamesStockAndArmy) {
    struct Case {
        const char* text;  // null: no file, as in a data folder from before progress was kept
        bool keptAside;
    };
    // An absent file is a normal start, while an empty one counts as unreadable. The third text
    // breaks off in the middle; the last two are valid JSON but no object.
    const Case cases[] = {{nullptr, false},
                          {"", true},
                          {"{\"stock\":{\"gold\":", true},
                          {"[1,2,3]", true},
                          {"\"stock\"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        // Ended before the folder is emptied, because its end writes progress.json and would put a
        // file back. The reset inside Restart then finds nothing to do.
        engine.reset();
        std::filesystem::remove_all(dataDir.Path() + "/StreamingAssets");
        std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
        if (c.text) {
            ASSERT_TRUE(Storage::WriteAllText(ProgressPath(), c.text));
        }
        // A capture for this case alone, so that a line logged for an earlier case cannot satisfy
        // the check below.
        LogCapture caseLog;
        Restart();

        EXPECT_EQ(Stock(), (std::vector<int>{150, 150, 150, 150, 0}));
        EXPECT_EQ(Scene().SwordManCount(), 10);
        EXPECT_EQ(Scene().ArcherCount(), 10);
        const std::vector<std::string> aside = Unreadable();
        ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
        if (!c.keptAside) continue;
        EXPECT_EQ(Storage::ReadAllText(aside[0]), std::string(c.text)) << "kept as it was";
        EXPECT_TRUE(caseLog.Contains("The unreadable kept progress was moved to " + aside[0]));
        Tick();
        EXPECT_TRUE(KeptProgress().is_object()) << "a fresh file takes its place";
    }
}

TEST_F(ProgressTest, KeptValuesAreCheckedEachWithOneLine) {
    StartGameAndLoadHome();
    const int barrackId = Barrack()->instanceId;
    // The first start is needed for the barrack's id and the saved base. The engine has to end
    // before the file is written, or its last write would replace the text below.
    engine.reset();
    ASSERT_TRUE(Storage::WriteAllText(
        ProgressPath(),
        R"({"stock":{"gold":20000,"elixir":-5,"water":"lots","money":100,"diamond":-1},)"
        R"("army":{"swordMan":-3,"archer":5},"future":true,)"
        R"("training":[{"barrack":424242,"orders":[6704,5492],"headTimeLeft":1},)"
        R"({"barrack":)" + std::to_string(barrackId) + R"(,"orders":[5492,9999],"headTimeLeft":50},)"
        R"({"orders":[6704]}],)"
        R"("construction":[{"instanceId":424243,"timeLeft":3}]})"));
    Restart();

    // Elixir, water and money get the two orders of the missing barrack back (20, 30 and 40).
    EXPECT_EQ(Stock(), (std::vector<int>{10000, 20, 180, 140, 0}));
    EXPECT_EQ(Scene().SwordManCount(), 0);
    EXPECT_EQ(Scene().ArcherCount(), 5);
    TrainingScript& queue = *Find(barrackId)->Training;
    EXPECT_EQ(queue.trainingQueue, (std::vector<int>{kArcher})) << "the unknown troop is left out";
    EXPECT_NEAR(queue.HeadTimeLeft(), 8, 2 * kFrame) << "more than its build time: trained in full";
    const std::string file = "The kept progress " + ProgressPath() + ": ";
    const std::string lines[] = {
        "The kept gold stock 20000 is outside 0 to 10000; it is set to 10000",
        "The kept elixir stock -5 is outside 0 to 10000; it is set to 0",
        file + "In \"stock\", \"water\" is not what it should be; it is left out",
        "The kept diamond stock -1 is outside 0 to 2147483647; it is set to 0",
        "The kept count of sword men -3 is outside 0 to 1000; it is set to 0",
        "The barrack 424242 is not in the base any more: the price of its 2 troop orders was returned",
        "The barrack " + std::to_string(barrackId) +
            " kept orders for troops that cannot be trained (1); they are left out",
        file + "An entry of \"training\" is not a barrack's orders; it is left out",
        "The building 424243 has construction time kept but is no building of the base going up; it is left out",
    };
    // A count of exactly 1 also fails when the same problem is reported twice.
    for (const std::string& line : lines) EXPECT_EQ(log.Count(line), 1u) << line;
}

TEST_F(ProgressTest, WritesAtMostOnceASecondAndTheLastStateOnExit) {
    StartGameAndLoadHome();
    Seconds(2);  // whatever the start wrote is a second old
    auto keptGold = [&] { return KeptProgress()["stock"]["gold"]; };
    Scene().numberOfGoldInStorage = 301;
    Tick();
    EXPECT_EQ(keptGold(), 301) << "a change is written at once when the last write is old";
    Scene().numberOfGoldInStorage = 302;
    // Two frames short of the interval, so that rounding in the clock cannot bring the write into
    // the loop: an interval of 60 frames gives 58. The three frames after the loop make 61 and
    // pass it.
    const int within = static_cast<int>(ProgressFile::kSecondsBetweenWrites / kStep) - 2;
    for (int i = 0; i < within; ++i) {
        Tick();
        ASSERT_EQ(keptGold(), 301) << "frame " << i << ": not again within the second";
    }
    Tick(3);
    EXPECT_EQ(keptGold(), 302) << "the second change is written once its second is up";
    Scene().numberOfGoldInStorage = 303;
    Scene().numberOfWaterInStorage = 77;
    // The write of 302 is a few frames old at most, so 303 and 77 are still waiting here and the
    // engine's end has to write them.
    Tick();
    engine.reset();
    EXPECT_EQ(keptGold(), 303) << "the state at exit is written";
    EXPECT_EQ(KeptProgress()["stock"]["water"], 77);
}

}  // namespace
