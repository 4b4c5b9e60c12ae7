// The interface test card: resource bars, the level, round buttons, and a shop window with a
// scrolling grid of building tiles, a title ribbon, pop-in and pop-out clips and a notice.
#include "templates/ui_test_card.h"

#include <algorithm>
#include <memory>
#include <string>

#include "host/engine.h"
#include "host/event_system.h"
#include "host/render.h"
#include "host/scene_object.h"
#include "host/templates.h"
#include "templates/ui_parts.h"

using namespace ui;

namespace {
// --- Look -----------------------------------------------------------------------------
constexpr float kBarWidth = 290, kBarHeight = 40, kBarGap = 10;
constexpr Vec2 kShopSize{760, 340};
// The height must fit the viewport: 340 less insets of 26 and 88 leaves 226, so a tile of 206 has
// 10 units above and below.
constexpr Vec2 kTileSize{150, 206};
constexpr float kTileGap = 16;
// The whole life of a notice, with its rise and its fade. `Flash` counts the fade back from this
// end, so a longer time lengthens the part where the text stands still.
constexpr float kNoticeSeconds = 2.6f;

struct ShopItem {
    const char* name;
    const char* picture;
    int stock;  // what it costs: an index into the card's stocks
    int price;
};
// These values index both the card's stocks and `kResources`, so the three lists must keep one
// order. If they drift apart, a tile shows one resource's icon and charges another.
enum StockIndex { GOLD, ELIXIR, WATER, MONEY, DIAMOND };
const ShopItem kShopItems[] = {
    {"Gold Mine", "Sprites/GoldMine", ELIXIR, 150},       {"Elixir Collector", "Sprites/ElixirCollector", GOLD, 150},
    {"Gold Storage", "Sprites/GoldStorage", ELIXIR, 300}, {"Elixir Storage", "Sprites/ElixirStorage", GOLD, 300},
    {"Windmill", "Sprites/Windmill", GOLD, 250},          {"Cannon", "Sprites/Cannon", GOLD, 250},
    {"Tower", "Sprites/Tower", GOLD, 400},                {"Barrack", "Sprites/Barrack", ELIXIR, 200},
    {"Army Camp", "Sprites/ArmyCamp", ELIXIR, 250},       {"Builder Hut", "Sprites/BuilderHut", DIAMOND, 50},
};

// --- Clips --------------------------------------------------------------------------------

// Rises into place, stays, fades away.
std::shared_ptr<AnimationClip> Flash(Vec2 rest) {
    // The name has to be "show", the trigger that `Say` sets.
    auto clip = std::make_shared<AnimationClip>("show", kNoticeSeconds);
    // The keys hold absolute positions, so `rest` must be the place where the notice was put. For
    // a rest of 34 the notice climbs from 4 to 34 in a quarter of a second, with a slight
    // overshoot.
    clip->Track(AnimationClip::Property::ANCHORED_POSITION)
        .Key(0, {rest.x, rest.y - 30})
        .Key(0.25f, rest, Ease::BACK_OUT);
    // Opaque after 0.2 seconds, held until 2.2, and gone at 2.6.
    clip->Track(AnimationClip::Property::ALPHA)
        .Key(0, 0.0f)
        .Key(0.2f, 1.0f)
        .Key(kNoticeSeconds - 0.4f, 1.0f)
        .Key(kNoticeSeconds, 0.0f, Ease::EASE_IN);
    return clip;
}

// --- Parts of the card ----------------------------------------------------------------

void BuildBars(SceneObject* root, UiTestCardScript& card) {
    // `i` picks the stock, its bar colour and its icon at once, which relies on the stocks being
    // in the order of `kResources`.
    for (size_t i = 0; i < card.stocks.size(); ++i) {
        UiTestCardScript::Stock& stock = card.stocks[i];
        // A capacity of 0 means the stock has no upper limit to show, as with the diamonds. Such a
        // row keeps its frame, value and icon but gets no fill and no "max" text.
        const bool hasBar = stock.capacity > 0;
        // Rows hang from the top right corner, 50 units apart: their tops are at -20, -70, -120,
        // -170 and -220.
        RectTransform* row = Place(stock.name, root, {1, 1}, {1, 1},
                                   {-24, -20 - static_cast<float>(i) * (kBarHeight + kBarGap)}, {kBarWidth, kBarHeight});
        Picture(Fill("Frame", &row->Owner()), "UI/BarFrame", 18);
        if (hasBar) {
            Image* fill = Picture(Fill("Fill", &row->Owner(), 2, 1, 2, 1), "UI/BarFill", 18);
            fill->color = kResourceColours[i];
            fill->fillMethod = Image::FillMethod::HORIZONTAL;
            fill->raycastTarget = false;
            // Kept so that `Update` can set the filled share. In a row without a bar the reference
            // stays empty, and `Update` skips it.
            stock.fill = fill;
            Label(Place("Capacity", &row->Owner(), {0, 0.5f}, {0, 0.5f}, {40, 0}, {120, 30}),
                  "max " + std::to_string(static_cast<int>(stock.capacity)), 16, Alignment::MIDDLE_LEFT, false,
                  {1, 1, 1, 0.9f});
        }
        // Left blank here because `Update` writes the number.
        stock.label = Label(Place("Value", &row->Owner(), {1, 0.5f}, {1, 0.5f}, {-16, 1}, {160, 34}), "", 22,
                            Alignment::MIDDLE_RIGHT);
        // Centred 2 units inside the left edge and 56 wide, the icon runs from -26 to 30. The
        // "max" text starts at 40 to stay clear of it.
        RectTransform* icon = Place("Icon", &row->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {2, 0}, {56, 56});
        Picture(icon, IconOf(kResources[i]))->preserveAspect = true;
    }
}

void BuildLevel(SceneObject* root) {
    RectTransform* plate = Place("LevelPlate", root, {0, 1}, {0, 1}, {64, -26}, {250, 50});
    Picture(plate, "UI/Notice", 44);
    Label(Fill("Text", &plate->Owner(), 38, 0, 12, 2), "Level <color=#ffd34d>3</color>  <color=#c8e6ff>Chief</color>",
          22, Alignment::MIDDLE_LEFT);
    // The star is centred on the middle of the plate's left edge: the plate starts at x 64, and
    // half its height of 50 below -26 is -51. Move the two together.
    RectTransform* star = Place("Star", root, {0, 1}, {0.5f, 0.5f}, {64, -51}, {84, 84});
    Picture(star, "UI/Star");
    Label(Fill("Number", &star->Owner(), 0, 2, 0, 0), "3", 30, Alignment::MIDDLE_CENTER);
}

void BuildTile(SceneObject* list, const ShopItem& item, UiTestCardScript& card) {
    // No place or size is given, because the grid on the list lays the tile out.
    RectTransform* tile = CreateUiObject(item.name, list);
    Picture(tile, "UI/Tile", 40);
    auto* button = tile->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/TilePressed");
    // The stock, price and name are bound here and handed to `Buy` on a click, so the tile needs
    // no script of its own. The name is made a string because `Buy` takes one.
    button->Bind(&card, &UiTestCardScript::Buy, item.stock, item.price, std::string(item.name));
    // The 64 units under the picture hold the texts: the price from 12 to 40 and the name from 40
    // to 68.
    RectTransform* art = Fill("Picture", &tile->Owner(), 8, 64, 8, 8);
    Image* picture = Picture(art, item.picture);
    picture->preserveAspect = true;
    picture->raycastTarget = false;
    Text* name = Label(Place("Name", &tile->Owner(), {0.5f, 0}, {0.5f, 0}, {0, 40}, {134, 28}), item.name, 19,
                       Alignment::MIDDLE_CENTER, true, kInk, false);
    name->shrinkToFit = true;
    RectTransform* price = Place("Price", &tile->Owner(), {0.5f, 0}, {0.5f, 0}, {0, 12}, {120, 28});
    const int stock = item.stock;
    Picture(Place("Icon", &price->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {16, 0}, {30, 30}), IconOf(kResources[stock]))
        ->preserveAspect = true;
    Label(Place("Amount", &price->Owner(), {0, 0.5f}, {0, 0.5f}, {36, 0}, {84, 28}), std::to_string(item.price), 20,
          Alignment::MIDDLE_LEFT, true, Color::White(), true);
}

void BuildShop(SceneObject* root, UiTestCardScript& card) {
    RectTransform* window = Place("ShopWindow", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -90}, kShopSize);
    Picture(window, "UI/Panel", 44);
    auto* animator = window->Owner().AddComponent<Animator>();
    animator->AddClip(PopIn());
    animator->AddClip(PopOut());
    animator->entryClip = "show";
    // Closing takes two steps: the button starts the "hide" clip, and this event at the clip's end
    // calls `HideShop`. Without it the window would stay active after it had faded to nothing.
    animator->AddEvent("hide", kHideSeconds, &card, &UiTestCardScript::HideShop);
    card.shopWindow = animator;

    RectTransform* ribbon = Place("Title", &window->Owner(), {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {380, 90});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    Label(Fill("Text", &ribbon->Owner(), 0, 22, 0, 0), "SHOP", 34, Alignment::MIDDLE_CENTER);
    Label(Place("Hint", &window->Owner(), {0.5f, 1}, {0.5f, 1}, {0, -52}, {600, 30}),
          "Choose a building: it costs <color=#b2401e>gold</color> or <color=#a02c8c>elixir</color>", 20,
          Alignment::MIDDLE_CENTER, false, kInk, false);

    auto* close = Place("CloseButton", &window->Owner(), {1, 1}, {0.5f, 0.5f}, {-18, -18}, {56, 56});
    Picture(close, "UI/CloseButton");
    auto* closeButton = close->Owner().AddComponent<Button>();
    closeButton->pressedSprite = LoadTexture("UI/CloseButtonPressed");
    closeButton->onClick.Subscribe(&card, &UiTestCardScript::OnClickCloseButton);

    // The list: a masked viewport, and the tiles in one row of a grid that it scrolls.
    RectTransform* viewport = Fill("ScrollView", &window->Owner(), 22, 26, 22, 88);
    auto* scroll = viewport->Owner().AddComponent<ScrollRect>();
    // The width is 0 for now and is set once the tiles are in.
    RectTransform* list = Place("ItemsList", &viewport->Owner(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {0, kTileSize.y});
    auto* grid = list->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = kTileSize;
    grid->spacing = {kTileGap, 0};
    grid->padding.left = grid->padding.right = 6;
    grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;
    grid->constraintCount = 1;
    grid->childAlignment = Alignment::MIDDLE_LEFT;
    scroll->content = list;
    for (const ShopItem& item : kShopItems) BuildTile(&list->Owner(), item, card);
    // This has to follow the loop, because the grid measures the tiles it holds. Ten tiles of 150,
    // nine gaps of 16 and 12 of padding make 1656, against a viewport of 716, so the list scrolls.
    list->sizeDelta.x = grid->PreferredSize().x;
}

void BuildNotice(SceneObject* root, UiTestCardScript& card) {
    // One value serves both the rectangle and the clip, so the animation ends exactly where the
    // notice was placed.
    const Vec2 rest{0, 34};
    RectTransform* notice = Place("Notice", root, {0.5f, 0}, {0.5f, 0}, rest, {440, 54});
    Picture(notice, "UI/Notice", 44)->raycastTarget = false;
    card.noticeText = Label(Fill("Text", &notice->Owner(), 20, 2, 20, 0), "", 22, Alignment::MIDDLE_CENTER);
    auto* animator = notice->Owner().AddComponent<Animator>();
    animator->AddClip(Flash(rest));
    card.notice = animator;
}
}  // namespace

// --- What the buttons do -------------------------------------------------------------

void UiTestCardScript::OnClickShopButton() {
    Animator* shop = shopWindow.Get();
    if (!shop) return;
    // A click while the window is open, or still popping in, is ignored and does not start the
    // clip again. During "hide" the current clip differs, so a click then brings the window back.
    if (shop->Owner().ActiveSelf() && shop->CurrentClip() == "show") return;
    // `HideShop` may have switched the object off, so it is switched on before its Animator gets
    // the trigger.
    shop->Owner().SetActive(true);
    shop->SetTrigger("show");
}

void UiTestCardScript::OnClickCloseButton() {
    // The object stays active here so that the clip can be seen; `HideShop` switches it off at the
    // end.
    if (Animator* shop = shopWindow.Get()) shop->SetTrigger("hide");
}

void UiTestCardScript::HideShop() {
    if (Animator* shop = shopWindow.Get()) shop->Owner().SetActive(false);
}

void UiTestCardScript::OnClickAttackButton() { Say("<color=#ff7a5c>Attack!</color> No enemy on a test card"); }

void UiTestCardScript::OnClickBankButton() {
    Stock& gold = stocks[GOLD];
    // The stock stops at its capacity: 3250 becomes 3750, but 4800 becomes 5000 and not 5300.
    gold.value = std::min(gold.capacity, gold.value + 500);
    Say("The bank pays <color=#ffd34d>500 gold</color>");
}

void UiTestCardScript::Buy(int stock, int price, std::string item) {
    // `stock` is used as an index without a check, so callers must pass a `StockIndex` value.
    Stock& s = stocks[static_cast<size_t>(stock)];
    // A stock equal to the price is enough and leaves 0. With 75 diamonds the first Builder Hut at
    // 50 leaves 25, and a second is refused with the stock unchanged.
    if (s.value < static_cast<float>(price)) {
        Say("Not enough " + std::string(s.name) + " for a " + item);
        return;
    }
    s.value -= static_cast<float>(price);
    Say("Bought a <color=#ffd34d>" + item + "</color>");
}

void UiTestCardScript::Say(std::string message) {
    Animator* n = notice.Get();
    Text* text = noticeText.Get();
    // Without the notice or its text the message is dropped, so `Say` shows nothing before
    // `BuildNotice` has run.
    if (!n || !text) return;
    text->text = std::move(message);
    n->SetTrigger("show");
}

// The bars are refreshed from the stocks here, so `Buy` and the bank button just change a value
// and leave the widgets alone.
void UiTestCardScript::Update() {
    for (Stock& s : stocks) {
        if (Text* label = s.label.Get()) label->text = std::to_string(static_cast<int>(s.value));
        // The share is value over capacity, so 3250 of 5000 fills 0.65 of the bar. The test for a
        // capacity above 0 keeps the division from having a zero divisor.
        if (Image* fill = s.fill.Get()) fill->fillAmount = s.capacity > 0 ? s.value / s.capacity : 0;
    }
}

void BuildUiTestCard() {
    // Clicks need an event system, and one that already exists is used instead of adding a second.
    if (!EventSystem::current) SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Built as a template is, so every widget wakes once the whole card is wired.
    CreateInstance(Template{"InterfaceTestCard", [](SceneObject& root) {
                                auto* card = root.AddComponent<UiTestCardScript>();
                                // The stocks are filled before `BuildBars`, which reads their
                                // names and capacities and stores its widgets in them. Assigning
                                // the list again later would lose those references and freeze the
                                // bars.
                                card->stocks = {{{"gold", 3250, 5000, {}, {}},
                                                 {"elixir", 1840, 5000, {}, {}},
                                                 {"water", 960, 3000, {}, {}},
                                                 {"money", 420, 2000, {}, {}},
                                                 {"diamond", 75, 0, {}, {}}}};
                                root.AddComponent<Canvas>()->sortingOrder = 10;
                                BuildLevel(&root);
                                BuildBars(&root, *card);
                                BuildShop(&root, *card);
                                RoundButton("AttackButton", &root, {0, 0}, {26, 30}, "UI/AttackButton", "Attack!")
                                    ->onClick.Subscribe(card, &UiTestCardScript::OnClickAttackButton);
                                RoundButton("ShopButton", &root, {1, 0}, {-26, 30}, "UI/ShopButton", "Shop")
                                    ->onClick.Subscribe(card, &UiTestCardScript::OnClickShopButton);
                                // Shop's right margin of 26, its width of 112 and a gap of 16 put
                                // this button's right edge at -154, just left of Shop.
                                RoundButton("BankButton", &root, {1, 0}, {-26 - kRoundButtonSize - 16, 30},
                                            "UI/BankButton", "Bank")
                                    ->onClick.Subscribe(card, &UiTestCardScript::OnClickBankButton);
                                BuildNotice(&root, *card);
                                // The greeting comes last because `Say` needs the notice built on
                                // the line before.
                                card->Say("Welcome back, <color=#ffd34d>Chief</color>!");
                            }},
                   nullptr, true);
}
