// Saved bases far larger than the ground can hold, and ones that take every instance id. They
// run in their own test binary with a time bound, so a load that stops being linear or an id
// search that never ends fails here instead of hanging the suite. (tests/fuzz/corpus/db/ holds
// the same saves cut short.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/data_base_manager.h"
#include "ground/walk_map.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/shop_window_script.h"
#include "windows/ui_manager.h"

namespace {

using Category = ShopWindowScript::Category;
using SubCategory = ShopWindowScript::SubCategory;
constexpr int kWall = 7666;

std::string Entry(int instanceId, int itemId, int x, int z) {
    return "{\"instanceId\":" + std::to_string(instanceId) + ",\"itemId\":" + std::to_string(itemId) +
           ",\"posX\":" + std::to_string(x) + ",\"posZ\":" + std::to_string(z) + "}";
}

class LargeSaveTest : public GameFixture {
protected:
    void Save(const std::vector<std::string>& entries) {
        std::string text = R"({"sceneData":{"items":[)";
        for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
        text += "]}}";
        std::filesystem::create_directories(dataDir.Path() + "/StreamingAssets");
        ASSERT_TRUE(Storage::WriteAllText(DbPath(), text));
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (BaseItemScript* item : SceneManager::instance->GetAllItems()) n += item->itemData->name == name;
        return n;
    }
    int Errors(size_t from) const {
        int n = 0;
        for (size_t i = from; i < log.Lines().size(); ++i) n += log.Lines()[i].level == LogLevel::ERROR;
        return n;
    }
};

// The first file is as large as a db.json may be (300,000 entries, 15.6 MB): loaded in linear
// time it takes a fraction of a second, where a load that grows with the square of the entries
// (as one parse callback of the JSON library does) takes many times the bound set on this test.
TEST_F(LargeSaveTest, EntriesPastWhatTheGroundHoldsLoadWithOneSummaryLine) {
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> entries;
        int walls;                // standing once loaded
        int entryLines;           // lines naming one saved item
        const char* summary;      // the one line for all the rest
    };
    const Case cases[] = {
        {"all on one cell",
         [] {
             std::vector<std::string> e{Entry(1, 3635, 37, 19)};
             for (int i = 0; i < 300000; ++i) e.push_back(Entry(100000 + i, kWall, 5, 5));
             return e;
         },
         1, 10, "299989 more saved items are left out as well"},
        {"after a full ground",
         [] {
             std::vector<std::string> e{Entry(1, 3635, 0, 0)};  // the hut takes the four cells at 0, 0
             int id = 100;
             for (int x = 0; x < kGroundSize; ++x)
                 for (int z = 0; z < kGroundSize; ++z)
                     if (x > 1 || z > 1) e.push_back(Entry(id++, kWall, x, z));
             for (int i = 0; i < 100000; ++i) e.push_back(Entry(200000 + i, kWall, i % kGroundSize, 7));
             return e;
         },
         kGroundSize * kGroundSize - 4, 0, "The ground is full; the last 100000 saved items are left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        engine = std::make_unique<Engine>();
        Save(c.entries());
        const size_t from = log.Lines().size();
        StartGameAndLoadHome();
        EXPECT_EQ(Count("Wall"), c.walls);
        EXPECT_EQ(Count("BuilderHut"), 1);
        int entryLines = 0, summaries = 0;
        for (size_t i = from; i < log.Lines().size(); ++i) {
            entryLines += log.Lines()[i].text.rfind("The saved item ", 0) == 0;
            summaries += log.Lines()[i].text == c.summary;
        }
        EXPECT_EQ(entryLines, c.entryLines);
        EXPECT_EQ(summaries, 1);
        EXPECT_EQ(Errors(from), c.entryLines + 1) << "nothing else is said";
    }
}

// Every id from 10,000 to 99,999 held by a saved entry.
TEST_F(LargeSaveTest, AFullIdSpaceStartsAndAPurchaseWithNoFreeIdIsRefusedAndCostsNothing) {
    std::vector<std::string> entries{Entry(10000, 3635, 37, 30), Entry(10001, 2728, 20, 30)};
    std::vector<ItemData> all{{10000, 3635, 37, 30}, {10001, 2728, 20, 30}};
    for (int id = 10002; id < 100000; ++id) {
        // Walls over the first twenty rows, most of them on cells taken already.
        const int x = id % kGroundSize, z = (id / kGroundSize) % 20;
        entries.push_back(Entry(id, kWall, x, z));
        all.push_back({id, kWall, x, z});
    }
    Save(entries);
    StartGameAndLoadHome();
    Tick(60);  // the curtain is gone
    EXPECT_EQ(Count("BuilderHut"), 1);
    EXPECT_EQ(Count("SwordMan"), 10) << "the army found ids of its own";

    // Now every id is taken: what the saved base holds and what stands in the scene.
    SceneManager& scene = *SceneManager::instance;
    DataBaseManager::instance->GetScene().items = all;
    EXPECT_EQ(scene._GetUnusedInstanceId(), -1);
    int& stock = *scene.StockOf(ShopWindowScript::OfferOf(SubCategory::WALL).resource);
    const int paidWith = stock, walls = Count("Wall");
    UIManager::instance->ShowShopWidow();
    auto* shop = dynamic_cast<ShopWindowScript*>(UIManager::instance->Windows().back().Get());
    ASSERT_NE(shop, nullptr);
    shop->OnClickCategory(Category::OTHER);
    bool pressed = false;
    for (size_t i = 0; i < shop->ItemsList->ChildCount() && !pressed; ++i) {
        SceneObject* tile = shop->ItemsList->Child(i);
        auto* s = tile->GetComponent<SubCategoryItemScript>();
        if (tile->ActiveSelf() && s && s->GetSubCategory() == SubCategory::WALL)
            pressed = tile->GetComponent<Button>()->Press();
    }
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(log.Contains("Every instance id is taken; the Wall is not made"));
    EXPECT_EQ(stock, paidWith) << "nothing made, nothing paid";
    EXPECT_EQ(Count("Wall"), walls);
}

}  // namespace
