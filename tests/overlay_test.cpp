// Item overlays: at most one of each, the countdown and its end, bar colours, grid pictures, icons.
#include <gtest/gtest.h>

#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "presentation/ui_script.h"
#include "scene/scene_manager.h"
#include "support/game_fixture.h"

namespace {

// Loads the home scene and then clears it, so the overlays under test belong to items the test
// adds itself. The extra frame lets the removal finish first.
class OverlayTest : public GameFixture {
protected:
    void SetUp() override {
        StartGameAndLoadHome();
        SceneManager::instance->ClearScene();
        Tick();
    }
    BaseItemScript* Add(int itemId) { return SceneManager::instance->AddItem(itemId, -1, 10, 10, true, true); }
    static std::string Text(const TextMesh* t) { return t ? t->text : "<none>"; }
};

TEST_F(OverlayTest, EachKindIsShownOnceAndHiddenOnce) {
    BaseItemScript* camp = Add(2728);
    UIScript& ui = *camp->UI;
    ui.ShowSelectionUI(true);
    // The repeated call must find the marker already there; a second one would make the child
    // count 2.
    ui.ShowSelectionUI(true);
    EXPECT_EQ(ui.UIRoot->ChildCount(), 1u);
    Ref<BaseItemSelectionUIScript> marker = ui.selectionUIInstance;
    Tick();
    EXPECT_EQ(Text(marker->NameLabel), "Army Camp");
    EXPECT_EQ(Text(marker->NameLabelShadow), "Army Camp");
    EXPECT_EQ(Text(marker->LevelLabel), "Level 1");
    EXPECT_FALSE(marker->Grid->Owner().ActiveSelf()) << "the grid waits for a drag";
    EXPECT_EQ(marker->Grid->size, (Vec2{3, 3}));
    // The arrow's scale has to be the inverse of the item's size: on an item of size 3 it is about
    // 0.333, and the product is 1.
    EXPECT_NEAR(marker->ArrowTop->LocalScale().x * camp->GetSize().x, 1.0f, 1e-6) << "template size on any item";

    marker->SetGridColor(kRed);
    EXPECT_EQ(marker->Grid->sprite, marker->GridRed);
    marker->SetGridColor({0, 0.9f, 0, 1});
    EXPECT_EQ(marker->Grid->sprite, marker->GridRed) << "only pure green or red switch the picture";
    marker->SetGridColor(kGreen);
    EXPECT_EQ(marker->Grid->sprite, marker->GridGreen);

    ui.ShowSelectionUI(false);
    ui.ShowSelectionUI(false);
    // The marker is checked after a frame has passed, when its removal has taken effect.
    Tick();
    EXPECT_FALSE(marker);
    EXPECT_EQ(ui.UIRoot->ChildCount(), 0u);
}

TEST_F(OverlayTest, TheBuildBarCountsDownWholeSecondsAndGoesAtTheEnd) {
    BaseItemScript* wall = Add(7666);  // 5 seconds to build
    wall->UI->ShowProgressUI(true);
    Ref<BaseItemProgressUIScript> bar = wall->UI->progressUIInstance;
    Tick();
    EXPECT_EQ(Text(bar->TimerLabel), "5");
    // With the frame above this makes 31 frames, a little over half a second.
    Tick(30);
    EXPECT_EQ(Text(bar->TimerLabel), "4");
    EXPECT_EQ(Text(bar->TimerLabelShadow), "4");
    // Copied now because the bar no longer exists when the width is checked at the end.
    const float half = bar->ProgressFiller->size.x;
    // Now 271 frames, about 4.52 s. The 30 frames that follow make 301, about 5.02 s, just past
    // the five seconds.
    Tick(240);
    EXPECT_TRUE(bar) << "still there at 4.5 s";
    Tick(30);
    EXPECT_FALSE(bar) << "gone at 5 s";
    EXPECT_FALSE(wall->UI->progressUIInstance);
    EXPECT_GT(half, 0);

    // An item that takes no time to build loses its bar on the first frame.
    BaseItemScript* builder = Add(3823);
    builder->UI->ShowProgressUI(true);
    Tick(2);
    EXPECT_FALSE(builder->UI->progressUIInstance);
}

TEST_F(OverlayTest, TheEnergyBarTurnsYellowThenRed) {
    BaseItemScript* tower = Add(4764);
    tower->UI->ShowEnergyBarUI(true);
    BaseItemEnergyBarUIScript* bar = tower->UI->energyBarUIInstance.Get();
    ASSERT_TRUE(bar);
    // Taken before SetProgress is first called, so it is the width of a full bar that the cases
    // are measured against.
    const float full = bar->ProgressFiller->size.x;
    // Both limits belong to the better colour: 0.8 is still green and 0.5 still yellow, while 0.79
    // and 0.49 fall to the next one.
    const std::pair<float, Color> cases[] = {{1, kGreen}, {0.8f, kGreen}, {0.79f, kYellow}, {0.5f, kYellow}, {0.49f, kRed}};
    for (auto [p, colour] : cases) {
        bar->SetProgress(p);
        EXPECT_EQ(bar->ProgressFiller->color, colour) << p;
        EXPECT_FLOAT_EQ(bar->ProgressFiller->size.x, full * p);
    }
}

TEST_F(OverlayTest, TheCollectNoticeKeepsItsFirstIconAndDiamondsHaveNone) {
    BaseItemScript* mine = Add(3265);
    UIScript& ui = *mine->UI;
    ui.ShowCollectNotificationUI(true, "gold");
    // The notice is already up, so this call must not switch its icon to elixir.
    ui.ShowCollectNotificationUI(true, "elixir");
    BaseItemCollectNotificationUIScript* notice = ui.collectNotificationUIInstance.Get();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->GoldIcon->ActiveSelf());
    EXPECT_FALSE(notice->ElixirIcon->ActiveSelf());
    ui.ShowCollectNotificationUI(false, "gold");
    Tick();
    ui.ShowCollectNotificationUI(true, "diamond");
    // Fetched again because the earlier notice was hidden and this is a new one. It must not
    // inherit the gold icon.
    notice = ui.collectNotificationUIInstance.Get();
    for (SceneObject* icon : {notice->GoldIcon, notice->ElixirIcon, notice->moneyIcon, notice->watercoolingIcon})
        EXPECT_FALSE(icon->ActiveSelf());
}

}  // namespace
