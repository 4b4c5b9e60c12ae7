// The shop window with its category and item tiles, and the bank window. Canvas units;
// both windows keep within the middle 960 units.
#include <utility>

#include "host/scene_object.h"
#include "host/templates.h"
#include "templates/ui_parts.h"
#include "templates/window_templates.h"
#include "windows/bank.h"
#include "windows/progress_panel_script.h"
#include "windows/shop_window_script.h"
#include "windows/window_script.h"

using namespace ui;

namespace {
using Category = ShopWindowScript::Category;
using SubCategory = ShopWindowScript::SubCategory;

// --- Look -----------------------------------------------------------------------------
constexpr Vec2 kShopSize{900, 430};
// The width comes from the script, so the grid here and the script's own sums use one number. The
// height has to fit the viewport: 430 less insets of 26 and 70 leaves 334, so a 300 tile centred
// in it has 17 to spare above and below.
constexpr Vec2 kTileCell{ShopWindowScript::kTileWidth, 300};
constexpr float kTileGap = 12;
constexpr Vec2 kBankSize{900, 520};
constexpr Color kPriceShadow{0.2f, 0.1f, 0.05f, 0.8f};

// A card of the list with its pressed look; the template's root.
Button* TileBase(SceneObject& root) {
    // The rectangle is added first because the next line fetches it from the root to hang the card
    // picture on.
    root.AddComponent<RectTransform>()->sizeDelta = kTileCell;
    Picture(root.GetComponent<RectTransform>(), "UI/Tile", 40);
    auto* button = root.AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/TilePressed");
    button->pressedColor = Color::White();
    return button;
}

// An image the tile's script fills in.
Image* Blank(RectTransform* rt) {
    auto* image = rt->Owner().AddComponent<Image>();
    image->preserveAspect = true;
    // The picture lies over the card, and as a raycast target it could take the presses meant for
    // the button on the root.
    image->raycastTarget = false;
    return image;
}

// `bottom` is the room kept under the picture for the texts. On a 300 high card, 70 leaves the
// picture 212 units of height and 100 leaves it 182.
Image* TilePicture(SceneObject& root, float bottom) { return Blank(Fill("Picture", &root, 18, bottom, 18, 18)); }

// `y` is the height of the label's middle above the card's foot, since the anchor is at the bottom
// and the pivot in the centre. With 84 the 34 high label runs from 67 to 101.
Text* TileName(SceneObject& root, float y) {
    Text* name = Label(Place("Name", &root, {0.5f, 0}, {0.5f, 0.5f}, {0, y}, {220, 34}), "", 24,
                       Alignment::MIDDLE_CENTER, true, kInk, false);
    name->shrinkToFit = true;
    return name;
}

// A round button at a window's top-left corner, over its edge like the close button.
Button* CornerButton(const char* name, SceneObject* window, const char* art) {
    // The centre lies 18 units in from both edges and half the button is 28, so it sticks out 10
    // units past the panel on the top and the left.
    RectTransform* rt = Place(name, window, {0, 1}, {0.5f, 0.5f}, {18, -18}, {56, 56});
    Picture(rt, art);
    auto* button = rt->Owner().AddComponent<Button>();
    // The pressed art is found by its name: "UI/BackButton" needs a "UI/BackButtonPressed" beside
    // it.
    button->pressedSprite = LoadTexture(std::string(art) + "Pressed");
    button->pressedColor = Color::White();
    return button;
}

// --- Shop -------------------------------------------------------------------------------

void BuildCategoryItem(SceneObject& root) {
    Button* button = TileBase(root);
    auto* tile = root.AddComponent<CategoryItemScript>();
    // A category is shown by the thumbnail of one chosen item, looked up through that item's
    // offer. If the offer gets another item id, the category's picture follows it without a change
    // here.
    tile->ArmySprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::BARRACK).itemId);
    tile->DefenceSprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::CANNON).itemId);
    tile->ResourcesSprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::GOLD_MINE).itemId);
    tile->OtherSprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::TOWN_CENTER).itemId);
    tile->TreasureSprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::GEMS).itemId);
    tile->DecorationsSprite = ThumbOf(ShopWindowScript::OfferOf(SubCategory::TREE1).itemId);
    // The picture's area starts at 70, while the ribbon, 62 high around 44, reaches from 13 to 75.
    // The ribbon so covers the lowest 5 units of that area.
    tile->Image = TilePicture(root, 70);
    // The label sits on a ribbon across the card's foot.
    RectTransform* ribbon = Place("Ribbon", &root, {0.5f, 0}, {0.5f, 0.5f}, {0, 44}, {250, 62});
    Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
    // The side insets keep the text off the ribbon's ends and leave 178 of its 250 units. The
    // bottom inset is larger than the top one, which lifts the text 8 units above the ribbon's
    // middle.
    tile->Name = Label(Fill("Name", &ribbon->Owner(), 36, 18, 36, 2), "", 22, Alignment::MIDDLE_CENTER);
    tile->Name->shrinkToFit = true;
    button->onClick.Subscribe(tile, &CategoryItemScript::OnClick);
}

void BuildSubCategoryItem(SceneObject& root) {
    Button* button = TileBase(root);
    auto* tile = root.AddComponent<SubCategoryItemScript>();
    // Pairs the address of a sprite field in the script with the item whose thumbnail goes there,
    // so that one loop can fill them. A new item needs a row here, or nothing in this function
    // sets its sprite.
    const std::pair<std::shared_ptr<const Texture>*, SubCategory> pictures[] = {
        {&tile->BarrackSprite, SubCategory::BARRACK},
        {&tile->BoatSprite, SubCategory::BOAT},
        {&tile->BuilderHutSprite, SubCategory::BUILDER_HUT},
        {&tile->CampSprite, SubCategory::CAMP},
        {&tile->CannonSprite, SubCategory::CANNON},
        {&tile->ElixirCollectorSprite, SubCategory::ELIXIR_COLLECTOR},
        {&tile->ElixirStorageSprite, SubCategory::ELIXIR_STORAGE},
        {&tile->GemsSprite, SubCategory::GEMS},
        {&tile->GoldMineSprite, SubCategory::GOLD_MINE},
        {&tile->GoldStorageSprite, SubCategory::GOLD_STORAGE},
        {&tile->TowerSprite, SubCategory::TOWER},
        {&tile->TownCenterSprite, SubCategory::TOWN_CENTER},
        {&tile->Tree1Sprite, SubCategory::TREE1},
        {&tile->Tree2Sprite, SubCategory::TREE2},
        {&tile->WindMillSprite, SubCategory::WINDMILL},
        {&tile->WallSprite, SubCategory::WALL},
        {&tile->Tree3Sprite, SubCategory::TREE3},
    };
    // The binding copies the pair, but `field` is a pointer, so the assignment still lands in the
    // tile's own member.
    for (auto [field, item] : pictures) *field = ThumbOf(ShopWindowScript::OfferOf(item).itemId);
    // The icons are keyed by the plain resource name, such as "gold", and not by the texture path.
    // Lookups in this map must use the spelling in `kResources`.
    for (const char* resource : kResources) tile->resourceIcons[resource] = LoadTexture(IconOf(resource));
    tile->Image = TilePicture(root, 100);
    // The parts stack from the foot up: the price pill from 19 to 65, the name from 67 to 101, and
    // the picture's area from 100. Moving one means moving its neighbours too.
    tile->Name = TileName(root, 84);
    // The price on a dark pill: the resource's icon and the amount.
    RectTransform* price = Place("Price", &root, {0.5f, 0}, {0.5f, 0.5f}, {0, 42}, {170, 46});
    Picture(price, "UI/Notice", 44)->raycastTarget = false;
    // Centred 20 units from the pill's left end and 48 wide, the icon runs from -4 to 44. The
    // amount's inset of 46 starts just past it.
    tile->PriceIcon = Blank(Place("Icon", &price->Owner(), {0, 0.5f}, {0.5f, 0.5f}, {20, 0}, {48, 48}));
    tile->Price = Label(Fill("Amount", &price->Owner(), 46, 2, 16, 0), "", 24, Alignment::MIDDLE_RIGHT);
    // Replaces the shadow colour that `Label` has just set, so it must come after that call.
    tile->Price->shadowColor = kPriceShadow;
    button->onClick.Subscribe(tile, &SubCategoryItemScript::OnClick);
}

void BuildShop(SceneObject& root) {
    WindowScreen(root);
    Backdrop(root);
    // The script is added before the widgets because the lines below store them in its fields and
    // subscribe its methods to their clicks.
    auto* shop = root.AddComponent<ShopWindowScript>();
    // The tiles are fetched by name when the window is built, so both names must be registered by
    // then.
    shop->CategoryItem = Templates::Get("CategoryItem");
    shop->SubCategoryItem = Templates::Get("SubCategoryItem");
    RectTransform* panel = WindowPanel(&root, kShopSize, "SHOP");
    SceneObject* p = &panel->Owner();

    // The list: a masked viewport scrolling one row of tiles.
    RectTransform* viewport = Fill("ScrollView", p, 24, 26, 24, 70);
    auto* scroll = viewport->Owner().AddComponent<ScrollRect>();
    // The list starts with no width, as it has no tiles yet. Anchor and pivot are at the left
    // edge, so a width set later extends to the right from the viewport's left side.
    RectTransform* list = Place("ItemsList", &viewport->Owner(), {0, 0.5f}, {0, 0.5f}, {0, 0}, {0, kTileCell.y});
    auto* grid = list->Owner().AddComponent<GridLayoutGroup>();
    grid->cellSize = kTileCell;
    grid->spacing = {kTileGap, 0};
    // One fixed row makes further tiles extend the list sideways, the direction in which the
    // viewport has to scroll.
    grid->constraint = GridLayoutGroup::Constraint::FIXED_ROW_COUNT;
    grid->constraintCount = 1;
    grid->childAlignment = Alignment::MIDDLE_LEFT;
    scroll->content = list;
    shop->ScrollView = scroll;
    shop->ItemsList = &list->Owner();

    Button* back = CornerButton("BackButton", p, "UI/BackButton");
    back->onClick.Subscribe(shop, &ShopWindowScript::OnClickBackButton);
    // The script gets the button's object and not the component, because an object is what can be
    // switched on and off as a whole.
    shop->BackButton = &back->Owner();
    // The cast makes the object's type match `WindowScript`, the class named in the method
    // pointer.
    CloseButton(p)->onClick.Subscribe(static_cast<WindowScript*>(shop), &WindowScript::Close);
    ShowAndHide(root);
}

// --- Bank -------------------------------------------------------------------------------

struct ExchangeRow {
    const char* name;  // of the button
    const char* pays;
    // `paid` and `received` are words for the player and take no part in the exchange. The Bank
    // method in the same row moves the stock, so a change of rate has to be made in both places.
    const char* paid;
    const char* receives;
    const char* received;
    void (Bank::*exchange)();
};
// The order here is the order of the rows from top to bottom. `receives` also names the row's
// object, as in "waterExchange", so it should differ from row to row.
constexpr ExchangeRow kExchanges[] = {
    {"BuyWaterButton", "money", "1000", "water", "1000", &Bank::buyWATER},
    {"BuyElixirButton", "money", "1000", "elixir", "2000", &Bank::buyenergy},
    {"BuyDiamondButton", "money", "1000", "diamond", "1000", &Bank::buygim},
    {"BuyGoldButton", "money", "8000", "gold", "1", &Bank::buygold},
    {"BuyMoneyButton", "gold", "1", "money", "8000", &Bank::buymoney},
};

// "[icon] amount", an amount of a resource on an exchange row.
void Amount(SceneObject* row, float x, const char* resource, const char* amount) {
    // The icon reaches 24 units to either side of `x`, and the text starts at `x + 30`. For `x` =
    // 44 that is an icon from 20 to 68 and a text box from 74 to 194.
    Picture(Place("Icon", row, {0, 0.5f}, {0.5f, 0.5f}, {x, 0}, {48, 48}), IconOf(resource))->preserveAspect = true;
    Label(Place("Amount", row, {0, 0.5f}, {0, 0.5f}, {x + 30, 1}, {120, 40}), amount, 26, Alignment::MIDDLE_LEFT,
          true, kInk, false);
}

void BuildBank(SceneObject& root) {
    WindowScreen(root);
    Backdrop(root);
    auto* window = root.AddComponent<WindowScript>();
    auto* bank = root.AddComponent<Bank>();
    RectTransform* panel = WindowPanel(&root, kBankSize, "BANK");
    SceneObject* p = &panel->Owner();

    // The stock, numbers only.
    const auto panels = bank->Slots();
    constexpr float kPanelWidth = 140, kPanelGap = 36;  // room for each icon, which hangs off its panel
    // `Slots` must list its fields in the order of `kResources`, because `i` picks the field, the
    // icon and the colour together. Taking 2 from `i` centres the row: the offsets are -352, -176,
    // 0, 176 and 352, which puts the outer edges 422 from the middle of a panel 450 to each side.
    for (int i = 0; i < 5; ++i)
        *panels[i] = ResourcePanel(p, kResources[i], kResourceColours[i], false, {0.5f, 1},
                                   {(i - 2) * (kPanelWidth + kPanelGap), -84}, {kPanelWidth, kBarHeight});

    // Rows start 72 units apart, measured down from the panel's top. The fifth begins at -418 and
    // ends at -482, which leaves 38 units of the 520 high panel; a sixth would not fit.
    constexpr float kRowHeight = 64, kRowGap = 8, kFirstRow = -130;
    for (size_t i = 0; i < std::size(kExchanges); ++i) {
        const ExchangeRow& e = kExchanges[i];
        RectTransform* row = Place(std::string(e.receives) + "Exchange", p, {0.5f, 1}, {0.5f, 1},
                                   {0, kFirstRow - static_cast<float>(i) * (kRowHeight + kRowGap)}, {720, kRowHeight});
        Picture(row, "UI/Row", 24)->raycastTarget = false;
        SceneObject* r = &row->Owner();
        Amount(r, 44, e.pays, e.paid);
        Picture(Place("Arrow", r, {0, 0.5f}, {0.5f, 0.5f}, {250, 0}, {56, 56}), "UI/ExchangeArrow")->raycastTarget =
            false;
        Amount(r, 330, e.receives, e.received);
        // The method pointer from the table is bound to this window's own Bank, so five rows need
        // no handlers of their own. The button spans 539 to 709 of the row's 720 units, clear of
        // the received amount, whose box ends at 480.
        LongButton(e.name, r, {1, 0.5f}, {-96, 2}, {170, 58}, "Exchange", "Green")->Bind(bank, e.exchange);
    }
    CloseButton(p)->onClick.Subscribe(window, &WindowScript::Close);
    ShowAndHide(root);
}
}  // namespace

// The names are lookup keys. `BuildShop` asks for the two tile templates by these exact strings,
// so a rename has to be made there as well.
void RegisterShopTemplates() {
    Templates::Register("CategoryItem", BuildCategoryItem);
    Templates::Register("SubCategoryItem", BuildSubCategoryItem);
    Templates::Register("ShopWindow", BuildShop);
    Templates::Register("ShowBankWindow", BuildBank);
}
