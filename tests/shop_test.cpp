// The shop: its two screens and their list widths, and purchases: what is charged, what is
// placed, what is saved, and that nothing is charged when nothing can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "data/items_collection.h"
#include "ground/ground_manager.h"
#include "host/json.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"
#include "windows/overlay_windows.h"
#include "windows/progress_panel_script.h"
#include "windows/shop_window_script.h"
#include "windows/ui_manager.h"
#include "windows/window_script.h"

namespace {

using Category = ShopWindowScript::Category;
using SubCategory = ShopWindowScript::SubCategory;

// Drives the shop window inside the test process: a test opens it, presses its tiles as a tap
// would, and reads the result from the scene's stocks and items, the open windows, the ground grid
// and the saved db.json. Stocks are charged within the press itself, while windows and old tiles
// are settled by the next Tick, so the order of presses, ticks and checks matters. The home base
// has a single builder, which a purchase sends off, so a second purchase in one test needs time
// for the first to be built.
class ShopTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        Tick(60);  // the curtain is gone and the overlay has counted in
    }
    SceneManager& Scene() { return *SceneManager::instance; }
    UIManager& Ui() { return *UIManager::instance; }
    // Takes the topmost window as the one just opened. The result is null when that window is not
    // a shop, so a caller that is not sure has to check it.
    ShopWindowScript* OpenShop() {
        Ui().ShowShopWidow();
        return dynamic_cast<ShopWindowScript*>(Ui().Windows().back().Get());
    }
    // The labels of the tiles listed now, in order.
    static std::vector<std::string> Labels(const ShopWindowScript& shop) {
        std::vector<std::string> labels;
        for (size_t i = 0; i < shop.ItemsList->ChildCount(); ++i) {
            const SceneObject* tile = shop.ItemsList->Child(i);
            // Tiles of the previous list are switched off at once but stay children until the end
            // of the frame. Without this test, a list read before a Tick would mix both sets of
            // labels.
            if (!tile->ActiveSelf()) continue;
            if (auto* c = tile->GetComponent<CategoryItemScript>()) labels.push_back(c->Name->text);
            if (auto* s = tile->GetComponent<SubCategoryItemScript>()) labels.push_back(s->Name->text);
        }
        return labels;
    }
    static float ListWidth(const ShopWindowScript& shop) {
        return shop.ItemsList->GetComponent<RectTransform>()->sizeDelta.x;
    }
    // Presses the listed tile of that item, as a tap would.
    void Buy(ShopWindowScript& shop, Category category, SubCategory item) {
        // The item's tile exists only while its category is shown, so the category is opened
        // first.
        shop.OnClickCategory(category);
        for (size_t i = 0; i < shop.ItemsList->ChildCount(); ++i) {
            SceneObject* tile = shop.ItemsList->Child(i);
            auto* s = tile->GetComponent<SubCategoryItemScript>();
            // The active check skips tiles left over from an earlier list, which are still
            // children during this frame.
            if (tile->ActiveSelf() && s && s->GetSubCategory() == item) {
                ASSERT_TRUE(tile->GetComponent<Button>()->Press());
                // Leaves right after the press, which can close the shop and so change the list
                // being walked. A failed ASSERT or FAIL also leaves only this helper, and the
                // calling test runs on.
                return;
            }
        }
        FAIL() << "no tile for that item";
    }
    int Count(const std::string& name) {
        int n = 0;
        for (BaseItemScript* item : Scene().GetAllItems()) n += item->itemData->name == name;
        return n;
    }
    // Reads the file anew on each call, so it shows what has really been saved and not what the
    // scene holds.
    size_t SavedItems() { return Json::parse(ReadDb())["sceneData"]["items"].size(); }
    // Looks through all open windows and not just the topmost, so a shop lying under a notice is
    // still found.
    bool ShopOpen() {
        for (const std::string& name : Ui().OpenWindowNames())
            if (name == "ShopWindow") return true;
        return false;
    }
};

TEST_F(ShopTest, OpensOnTheCategoriesAndListsEachCategorysItems) {
    ShopWindowScript* shop = OpenShop();
    ASSERT_NE(shop, nullptr);
    // The share of the list's width that one tile takes, gap included. The last tile counts its
    // gap too, so six categories make exactly six of these and the three ARMY items three.
    const float tile = shop->ItemsList->GetComponent<GridLayoutGroup>()->spacing.x + 250;
    EXPECT_EQ(Labels(*shop), (std::vector<std::string>{"ARMY", "DECORATIONS", "DEFENCE", "OTHER", "RESOURCES",
                                                       "TREASURE"}));
    EXPECT_FALSE(shop->BackButton->ActiveSelf());
    EXPECT_FLOAT_EQ(ListWidth(*shop), 6 * tile);
    EXPECT_FLOAT_EQ(shop->ScrollView->HorizontalNormalizedPosition(), 0);

    struct Case {
        Category category;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {Category::ARMY, {"BARRACK", "CAMP", "BOAT"}},
        {Category::DEFENCE, {"CANNON", "TOWER"}},
        {Category::RESOURCES, {"ELIXIR COLLECTOR", "ELIXIR STORAGE", "GOLD MINE", "GOLD STORAGE", "WINDMILL"}},
        {Category::OTHER, {"TOWN CENTER", "BUILDER HUT", "WALL"}},
        {Category::TREASURE, {"GEMS"}},
        {Category::DECORATIONS, {"TREE1", "TREE2", "TREE3"}},
    };
    // Each pass must end back on the categories, because the next press looks for a category's
    // tile by name.
    for (const Case& c : cases) {
        // A press on the category's tile, found by its name as a script would.
        ASSERT_TRUE(EventSystem::current->PressWidget(ShopWindowScript::LabelOf(c.category)));
        // Checked before the Tick, so the new list must be right in the very frame of the press.
        EXPECT_EQ(Labels(*shop), c.items);
        EXPECT_TRUE(shop->BackButton->ActiveSelf());
        EXPECT_FLOAT_EQ(ListWidth(*shop), static_cast<float>(c.items.size()) * tile);
        EXPECT_FLOAT_EQ(shop->ScrollView->HorizontalNormalizedPosition(), 0);
        Tick();  // the old tiles are gone at the end of the frame
        // Counts children without regard to whether they are active, which is why it has to wait
        // for the Tick.
        EXPECT_EQ(shop->ItemsList->ChildCount(), c.items.size());
        shop->BackButton->GetComponent<Button>()->Press();
        EXPECT_EQ(Labels(*shop).size(), 6u);
        EXPECT_FALSE(shop->BackButton->ActiveSelf());
    }
}

// One purchase in a fresh home base each: the stocks, then what the tile of `item` does.
struct Purchase {
    const char* what;
    SubCategory item;
    int gold, elixir;        // the stock before
    int goldAfter, elixirAfter;
    // Empty means the purchase must be refused, and then neither the scene nor the saved file may
    // grow.
    const char* built;       // the catalogue name of the new item, or "" for none
    // Has a default so that rows for successful purchases can leave it out; the test takes a
    // filled notice as the sign of a refusal.
    const char* notice = "";  // the fading notice that says why nothing was bought; the shop stays open
};

// GoogleTest finds this by argument type when it prints a failing row, so it has to stay in the
// same namespace as Purchase.
void PrintTo(const Purchase& p, std::ostream* os) { *os << p.what; }

class ShopPurchaseTest : public ShopTest, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ShopPurchaseTest, ChargesPlacesSavesAndCloses) {
    const Purchase& p = GetParam();
    // The row's stock replaces the 150 of each that the game starts with, and is set before the
    // shop opens.
    Scene().numberOfGoldInStorage = p.gold;
    Scene().numberOfElixirInStorage = p.elixir;
    // The name comes from the shop's own offer and not from `built`, so a refused row still has an
    // item whose count must not change.
    const std::string name = Items::GetItem(ShopWindowScript::OfferOf(p.item).itemId)->name;
    const int before = Count(name);
    const size_t saved = SavedItems();
    const size_t items = Scene().GetAllItems().size();
    ShopWindowScript* shop = OpenShop();
    // ARMY is only a starting value. If no category listed the item, Buy would find no tile there
    // and fail.
    Category category = Category::ARMY;
    for (Category c : ShopWindowScript::CategoryOrder())
        for (SubCategory s : ShopWindowScript::ItemsOf(c))
            if (s == p.item) category = c;
    Buy(*shop, category, p.item);
    // Read before the Tick: the charge belongs to the press and not to a later frame.
    EXPECT_EQ(Scene().numberOfGoldInStorage, p.goldAfter);
    EXPECT_EQ(Scene().numberOfElixirInStorage, p.elixirAfter);
    Tick();
    const bool refused = *p.notice != 0;
    EXPECT_EQ(ShopOpen(), refused) << "a purchase closes the shop; one the stock cannot pay keeps it open";
    ToastWindowScript* toast = Ui().Toast();
    // No toast at all counts as an empty message, so a successful purchase must show no notice.
    EXPECT_EQ(toast ? toast->MessageText() : "", p.notice);
    const bool bought = *p.built != 0;
    EXPECT_EQ(Count(name), before + (bought ? 1 : 0));
    // Has to stop the test on failure, because the last saved entry is taken as the new item
    // below.
    ASSERT_EQ(SavedItems(), saved + (bought ? 1 : 0));
    if (!bought) {
        EXPECT_EQ(Scene().GetAllItems().size(), items);
        return;
    }
    // The new item: owned, on free cells, handed to the builder, and saved where it stands.
    BaseItemScript* fresh = nullptr;
    const Json last = Json::parse(ReadDb())["sceneData"]["items"].back();
    // Finds the live item by the saved id, which also proves that file and scene agree on it.
    for (BaseItemScript* item : Scene().GetAllItems())
        if (item->instanceId == last["instanceId"]) fresh = item;
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->itemData->name, std::string(p.built));
    EXPECT_TRUE(fresh->ownedItem);
    EXPECT_EQ(last["posX"], fresh->GetPositionX());
    EXPECT_EQ(last["posZ"], fresh->GetPositionZ());
    // The ground grid must know the item as well, or its cells would still look free to the next
    // purchase.
    EXPECT_EQ(GroundManager::instance->GetItemInPosition(fresh->GetPosition()), fresh);
    EXPECT_EQ(Scene().GetFreeBuilder(), nullptr) << "the only builder went to build it";
}

// The rows test both sides of a price: 1000 elixir buys the barrack and 999 does not, and 10000
// gold buys the elixir collector where 9999 fails. The text in `what` becomes part of the test's
// name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Prices, ShopPurchaseTest,
    ::testing::Values(
        Purchase{"Wall", SubCategory::WALL, 150, 150, 149, 150, "Wall"},
        Purchase{"GoldMineForTheExactPrice", SubCategory::GOLD_MINE, 10, 150, 0, 150, "GoldMine"},
        Purchase{"BarrackPaysElixir", SubCategory::BARRACK, 5000, 1000, 5000, 0, "Barrack"},
        Purchase{"BarrackShortOfElixir", SubCategory::BARRACK, 5000, 999, 5000, 999, "", "Not enough elixir"},
        Purchase{"ElixirCollectorShortOfGold", SubCategory::ELIXIR_COLLECTOR, 9999, 150, 9999, 150, "",
                 "Not enough gold"},
        Purchase{"ElixirCollector", SubCategory::ELIXIR_COLLECTOR, 10000, 150, 0, 150, "ElixirCollector"},
        Purchase{"Cannon", SubCategory::CANNON, 100, 150, 0, 150, "Cannon"},
        Purchase{"TownCenter", SubCategory::TOWN_CENTER, 150, 150, 140, 150, "TownCenter"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ShopTest, WithEveryBuilderBusyNothingIsChargedAndTheNoticeShows) {
    ShopWindowScript* shop = OpenShop();
    Buy(*shop, Category::OTHER, SubCategory::WALL);  // the only builder goes off to build it
    ASSERT_EQ(Scene().GetFreeBuilder(), nullptr);
    Tick();
    // Taken after the wall was paid for, so the comparison is with 149 gold and concerns the
    // second purchase alone.
    const int gold = Scene().numberOfGoldInStorage;
    const size_t items = Scene().GetAllItems().size(), saved = SavedItems();
    // Opened again because the first purchase closed its shop, and the old pointer must not be
    // used after that.
    shop = OpenShop();
    Buy(*shop, Category::RESOURCES, SubCategory::GOLD_MINE);
    Tick();
    EXPECT_EQ(Scene().numberOfGoldInStorage, gold);
    EXPECT_EQ(Scene().GetAllItems().size(), items);
    EXPECT_EQ(SavedItems(), saved);
    EXPECT_EQ(Ui().OpenWindowNames().back(), "BuildersBusyWindow");
    EXPECT_FALSE(ShopOpen());
    EXPECT_TRUE(log.Contains("All builders are busy!"));
    // Gives the counter in the overlay time to reach its value before it is read.
    Tick(30);
    EXPECT_EQ(GameOverlayWindowScript::instance->GoldInfo->value(), static_cast<float>(gold))
        << "the home overlay shows what the player has";
}

TEST_F(ShopTest, WithNoFreePlaceNothingIsChargedAndThePlayerIsTold) {
    // Every free cell taken, as by items that are not in the scene.
    GroundManager& ground = *GroundManager::instance;
    // A cell of -1 is free. The loop needs references, since it changes the grid itself; cells
    // that already hold an item keep their id.
    for (auto& column : ground.instanceNodes)
        for (int& cell : column)
            if (cell == -1) cell = 0;
    const size_t items = Scene().GetAllItems().size(), saved = SavedItems();
    ShopWindowScript* shop = OpenShop();
    Buy(*shop, Category::DECORATIONS, SubCategory::TREE2);
    Tick();
    EXPECT_EQ(Scene().numberOfGoldInStorage, 150);
    EXPECT_EQ(Scene().GetAllItems().size(), items);
    EXPECT_EQ(SavedItems(), saved);
    // Stops the test on failure, because the window on top is cast to the notice next.
    ASSERT_EQ(Ui().OpenWindowNames().back(), "NoSpaceWindow");
    auto* notice = dynamic_cast<NoSpaceWindowScript*>(Ui().Windows().back().Get());
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->Message->text.find("TREE2"), std::string::npos) << notice->Message->text;
    // With the builder still free, a refusal for lack of space must not have claimed him on the
    // way.
    EXPECT_NE(Scene().GetFreeBuilder(), nullptr) << "no builder was sent anywhere";
    EXPECT_FALSE(ShopOpen());
}

TEST_F(ShopTest, TheCameraGlidesWithinItsBoundUntilTheBoughtItemIsInView) {
    Camera& camera = *CameraManager::instance->MainCamera;
    // Points exactly on the edge of the screen count as visible. Depth is not looked at.
    const auto onScreen = [&](Vec3 p) {
        const Vec3 s = camera.WorldToScreenPoint(p);
        return s.x >= 0 && s.x <= camera.PixelWidth() && s.y >= 0 && s.y <= camera.PixelHeight();
    };
    // Zoomed in at each far corner of the base in turn, until the bought item lands out of view.
    const Vec3 corners[] = {{-100, 0, -100}, {100, 0, 100}, {100, 0, -100}, {-100, 0, 100}};
    BaseItemScript* fresh = nullptr;
    for (const Vec3& corner : corners) {
        camera.orthographicSize = 6;
        // The step of 100 units overshoots the base, and the clamp then pulls the camera back to
        // its bound. The zoom is set first, so the clamp works with the size that the test uses.
        camera.Owner().SetLocalPosition(camera.Owner().LocalPosition() + corner);
        CameraManager::instance->ClampCamera();
        Tick();
        // A copy of the list from before the purchase; the one item missing from it afterwards is
        // the bought wall.
        const std::vector<BaseItemScript*> before = Scene().GetAllItems();
        // Filled up in each round, so earlier walls cannot leave too little gold for this one.
        Scene().numberOfGoldInStorage = 150;
        ShopWindowScript* shop = OpenShop();
        Buy(*shop, Category::OTHER, SubCategory::WALL);
        for (BaseItemScript* item : Scene().GetAllItems())
            if (std::find(before.begin(), before.end(), item) == before.end()) fresh = item;
        ASSERT_NE(fresh, nullptr);
        // No Tick has passed since the purchase, so the camera still stands where it was and the
        // glide has not yet brought the wall into view.
        if (!onScreen(fresh->GetCenterPosition())) break;
        // Cleared so that a wall from a round that landed in view is not taken for a find after
        // the last corner.
        fresh = nullptr;
        Tick(400);  // the wall is built in 5 s, and its builder is free for the next try
    }
    ASSERT_NE(fresh, nullptr) << "every try landed in view";
    EXPECT_TRUE(CameraManager::instance->IsGliding());
    // The glide may take up to 180 ticks; one that never settles fails here and does not hang the
    // test.
    EXPECT_TRUE(TickUntil([] { return !CameraManager::instance->IsGliding(); }, 180)) << "a glide ends";
    EXPECT_TRUE(onScreen(fresh->GetCenterPosition()));
    const Vec3 at = camera.Owner().LocalPosition();
    // Clamping again must change nothing, which shows that the glide stopped within the bound.
    CameraManager::instance->ClampCamera();
    EXPECT_TRUE(camera.Owner().LocalPosition() == at) << "the glide kept within the bound";
}

TEST_F(ShopTest, APriceTheStockDoesNotCoverShowsInRed) {
    // With 100 gold the list has tiles of both kinds: the gold mine at 10 is covered, the elixir
    // collector at 10000 is not.
    Scene().numberOfGoldInStorage = 100;
    ShopWindowScript* shop = OpenShop();
    shop->OnClickCategory(Category::RESOURCES);
    // Clears away the old category tiles, which have no SubCategoryItemScript and would give a
    // null tile in the loop.
    Tick();
    for (size_t i = 0; i < shop->ItemsList->ChildCount(); ++i) {
        const auto* tile = shop->ItemsList->Child(i)->GetComponent<SubCategoryItemScript>();
        // A price equal to the stock counts as covered, just as a purchase for the exact price
        // goes through.
        const bool covered = ShopWindowScript::OfferOf(tile->GetSubCategory()).price <= 100;
        EXPECT_EQ(tile->Price->color == Color::White(), covered) << tile->Name->text;
    }
}

}  // namespace
