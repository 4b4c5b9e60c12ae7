// The interface test card, driven as a player would: the toolkit's pieces working together
// in a template (clips with events, buttons bound with arguments, the list under a tap).
#include <gtest/gtest.h>

#include "host/engine.h"
#include "host/event_system.h"
#include "host/ui.h"
#include "templates/ui_test_card.h"

namespace {

TEST(UiTestCard, TheShopClosesAndOpensWithItsClipsAndTilesSpendTheirPrice) {
    Engine engine;
    Canvas::SetScreenSize(1280, 720);
    BuildUiTestCard();
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            engine.input.BeginFrame();
            engine.Tick(1.0 / 60, 1.0 / 60);
        }
    };
    frames(30);
    SceneObject* card = nullptr;
    for (size_t i = 0; i < engine.RootCount(); ++i)
        if (engine.Root(i)->name == "InterfaceTestCard") card = engine.Root(i);
    ASSERT_NE(card, nullptr);
    SceneObject* shop = card->FindChild("ShopWindow");
    ASSERT_NE(shop, nullptr);
    EventSystem* events = EventSystem::current;
    ASSERT_NE(events, nullptr);
    EXPECT_FLOAT_EQ(shop->LocalScale().x, 1) << "popped in";

    ASSERT_TRUE(events->PressWidget("CloseButton"));
    frames(20);
    EXPECT_FALSE(shop->ActiveSelf()) << "the hide clip's last event puts it away";
    ASSERT_TRUE(events->PressWidget("ShopButton"));
    EXPECT_TRUE(shop->ActiveSelf());
    frames(30);
    EXPECT_FLOAT_EQ(shop->LocalScale().x, 1);

    auto* script = card->GetComponent<UiTestCardScript>();
    const float gold = script->stocks[0].value, elixir = script->stocks[1].value;
    ASSERT_TRUE(events->PressWidget("Elixir Collector"));  // 150 gold
    EXPECT_FLOAT_EQ(script->stocks[0].value, gold - 150);

    // A tap on a tile, through the pointer; the window keeps it from the world.
    const UiRect tile = shop->FindChild("ScrollView")->FindChild("ItemsList")->FindChild("Gold Mine")
                            ->GetComponent<RectTransform>()->ScreenRect();
    engine.input.MovePointer(tile.Center());
    EXPECT_TRUE(events->IsPointerOverGameObject());
    engine.input.BeginFrame();
    engine.input.Press(0);
    engine.input.Release(0);
    engine.Tick(1.0 / 60, 1.0 / 60);
    EXPECT_FLOAT_EQ(script->stocks[1].value, elixir - 150);
    frames(1);
    EXPECT_EQ(script->stocks[1].label->text, std::to_string(static_cast<int>(elixir - 150)));
    engine.input.MovePointer({640, 700});
    EXPECT_FALSE(events->IsPointerOverGameObject());
}

}  // namespace
