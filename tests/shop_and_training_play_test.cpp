// A session played through the windows' widgets by name, as an input script presses them:
// a gold mine bought in the shop, two sword men and an archer trained in the barrack, all
// of them found in the game's state snapshot.
#include <gtest/gtest.h>

#include <string>

#include "host/json.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

class ShopAndTrainingPlayTest : public GameFixture {
protected:
    void Press(const char* widget) { ASSERT_TRUE(EventSystem::current->PressWidget(widget)) << widget; }
    static int CountIn(const Json& state, const std::string& name) {
        int n = 0;
        for (const Json& item : state["items"]) n += item["name"] == name;
        return n;
    }
};

TEST_F(ShopAndTrainingPlayTest, AGoldMineBoughtAndThreeTroopsTrainedAreInTheSnapshot) {
    StartGameAndLoadHome();
    Tick(60);
    SceneManager& scene = *SceneManager::instance;
    const Json before = scene.DumpState();

    for (const char* widget : {"ShopButton", "RESOURCES", "GOLD_MINE"}) {
        Press(widget);
        Tick();
    }
    // The barrack selected, as a tap on it does.
    BaseItemScript* barrack = nullptr;
    for (BaseItemScript* item : scene.GetAllItems())
        if (item->HasName("Barrack")) barrack = item;
    ASSERT_NE(barrack, nullptr);
    scene.selectedItem = barrack;
    barrack->SetSelected(true);
    Tick(30);  // the option buttons pop in
    for (const char* widget : {"TrainButton", "TrainSwordManButton", "TrainSwordManButton", "TrainArcherButton"}) {
        Press(widget);
        Tick();
    }
    Tick(static_cast<int>((5 + 5 + 8 + 1) / kStep));

    const Json after = scene.DumpState();
    EXPECT_EQ(CountIn(after, "GoldMine"), CountIn(before, "GoldMine") + 1);
    EXPECT_EQ(CountIn(after, "SwordMan"), CountIn(before, "SwordMan") + 2);
    EXPECT_EQ(CountIn(after, "Archer"), CountIn(before, "Archer") + 1);
    EXPECT_EQ(after["troops"]["swordMan"], before["troops"]["swordMan"].get<int>() + 2);
    EXPECT_EQ(after["troops"]["archer"], before["troops"]["archer"].get<int>() + 1);
    EXPECT_EQ(after["resources"]["gold"], 140);
    EXPECT_EQ(after["resources"]["elixir"], 150 - 30);
    EXPECT_EQ(after["resources"]["water"], 150 - 40);
    EXPECT_EQ(after["resources"]["money"], 150 - 50);
}

}  // namespace
