// The shop's two screens, its tiles and the purchase.
#include "windows/shop_window_script.h"

#include <array>

#include "camera/camera_manager.h"
#include "data/data_base_manager.h"
#include "data/items_collection.h"
#include "ground/ground_manager.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "host/ui.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "windows/ui_manager.h"

namespace {
using Category = ShopWindowScript::Category;
using SubCategory = ShopWindowScript::SubCategory;
using Offer = ShopWindowScript::Offer;

// By SubCategory value.
constexpr std::array<Offer, 17> kOffers{{
    {"BARRACK", "BARRACK", 8833, "elixir", 1000},
    {"BOAT", "BOAT", 6871, "gold", 10},
    {"BUILDER_HUT", "BUILDER HUT", 3635, "gold", 10},
    {"CAMP", "CAMP", 2728, "gold", 10},
    {"CANNON", "CANNON", 1712, "gold", 100},
    {"ELIXIR_COLLECTOR", "ELIXIR COLLECTOR", 4856, "gold", 10000},
    {"ELIXIR_STORAGE", "ELIXIR STORAGE", 2090, "gold", 100},
    {"GEMS", "GEMS", 3336, "gold", 10},
    {"GOLD_MINE", "GOLD MINE", 3265, "gold", 10},
    {"GOLD_STORAGE", "GOLD STORAGE", 9074, "gold", 100},
    {"TOWER", "TOWER", 4764, "gold", 1},
    {"TOWN_CENTER", "TOWN CENTER", 2496, "gold", 10},
    {"TREE1", "TREE1", 2949, "gold", 1},
    {"TREE2", "TREE2", 1251, "gold", 1},
    {"TREE3", "TREE3", 5341, "gold", 1},
    {"WINDMILL", "WINDMILL", 6677, "gold", 1},
    {"WALL", "WALL", 7666, "gold", 1},
}};

// By Category value.
constexpr const char* kCategoryLabels[] = {"ARMY", "DEFENCE", "RESOURCES", "OTHER", "TREASURE", "DECORATIONS"};

// The order within each list is the order of the tiles on the screen.
constexpr SubCategory kArmy[] = {SubCategory::BARRACK, SubCategory::CAMP, SubCategory::BOAT};
constexpr SubCategory kDefence[] = {SubCategory::CANNON, SubCategory::TOWER};
constexpr SubCategory kResources[] = {SubCategory::ELIXIR_COLLECTOR, SubCategory::ELIXIR_STORAGE,
                                      SubCategory::GOLD_MINE, SubCategory::GOLD_STORAGE, SubCategory::WINDMILL};
constexpr SubCategory kOther[] = {SubCategory::TOWN_CENTER, SubCategory::BUILDER_HUT, SubCategory::WALL};
constexpr SubCategory kTreasure[] = {SubCategory::GEMS};
constexpr SubCategory kDecorations[] = {SubCategory::TREE1, SubCategory::TREE2, SubCategory::TREE3};

// The order of the first screen's tiles, separate from the enum's values. It can be rearranged
// freely, whereas labels and pictures are looked up by value and must stay in enum order.
constexpr Category kCategoryOrder[] = {Category::ARMY,  Category::DECORATIONS, Category::DEFENCE,
                                       Category::OTHER, Category::RESOURCES,   Category::TREASURE};

// Tiles leave the list at once: out of the layout and out of reach this frame, freed at its end.
void ClearChildren(SceneObject* parent) {
    if (!parent) return;
    for (size_t i = 0; i < parent->ChildCount(); ++i) {
        SceneObject* child = parent->Child(i);
        // A destroyed tile remains a child until the frame ends, so a second redraw in the same
        // frame meets it again and must pass over it. For the same reason the index loop skips
        // nobody while it destroys.
        if (child->IsDestroyQueued()) continue;
        child->SetActive(false);
        Destroy(child);
    }
}

// Gives null when there is no list, no instance or no such component on it. Callers count only the
// tiles they get, so the list is not widened for one that failed.
template <class Tile>
Tile* NewTile(const Template& tileTemplate, SceneObject* list) {
    SceneObject* tile = list ? CreateInstance(tileTemplate, list, true) : nullptr;
    return tile ? tile->GetComponent<Tile>() : nullptr;
}
}  // namespace

// --- Tables --------------------------------------------------------------------------

const Offer& ShopWindowScript::OfferOf(SubCategory subCategory) { return kOffers[static_cast<size_t>(subCategory)]; }

const char* ShopWindowScript::LabelOf(Category category) { return kCategoryLabels[static_cast<size_t>(category)]; }

// The spans point at constant tables that live as long as the program, so callers may keep them.
std::span<const SubCategory> ShopWindowScript::ItemsOf(Category category) {
    switch (category) {
        case Category::ARMY:
            return kArmy;
        case Category::DEFENCE:
            return kDefence;
        case Category::RESOURCES:
            return kResources;
        case Category::OTHER:
            return kOther;
        case Category::TREASURE:
            return kTreasure;
        case Category::DECORATIONS:
            return kDecorations;
    }
    // Reached only by a value outside the enum, which gives an empty screen.
    return {};
}

std::span<const Category> ShopWindowScript::CategoryOrder() { return kCategoryOrder; }

// --- The window ------------------------------------------------------------------------

void ShopWindowScript::Awake() { Init(); }

void ShopWindowScript::Init() { RenderCategories(); }

// Both screens are built the same way: clear, create, size by the number created, then scroll to
// the start. The Back button shows only on the second, since this one has nothing to go back to.
void ShopWindowScript::RenderCategories() {
    if (BackButton) BackButton->SetActive(false);
    ClearItemsList();
    int tiles = 0;
    for (Category category : kCategoryOrder) {
        if (auto* tile = NewTile<CategoryItemScript>(CategoryItem, ItemsList)) {
            tile->SetCategory(category);
            ++tiles;
        }
    }
    SizeItemsList(tiles);
    ResetScrollPosition();
}

void ShopWindowScript::RenderSubCategories(Category category) {
    if (BackButton) BackButton->SetActive(true);
    ClearItemsList();
    int tiles = 0;
    for (SubCategory item : ItemsOf(category)) {
        if (auto* tile = NewTile<SubCategoryItemScript>(SubCategoryItem, ItemsList)) {
            tile->SetSubCategory(item);
            ++tiles;
        }
    }
    SizeItemsList(tiles);
    ResetScrollPosition();
}

// The count is passed in because the list's own child count would still include the old tiles
// waiting to be freed. Each tile brings its width and one gap, so three tiles take three widths
// and three gaps; zero tiles give zero width.
void ShopWindowScript::SizeItemsList(int tiles) {
    auto* list = ItemsList ? ItemsList->GetComponent<RectTransform>() : nullptr;
    if (!list) return;
    const auto* grid = ItemsList->GetComponent<GridLayoutGroup>();
    const float spacing = grid ? grid->spacing.x : 0;
    list->SetWidth(spacing * static_cast<float>(tiles) + kTileWidth * static_cast<float>(tiles));
}

void ShopWindowScript::ClearItemsList() { ClearChildren(ItemsList); }

// Without this, a list scrolled far along would open the next screen partway through.
void ShopWindowScript::ResetScrollPosition() {
    if (ScrollView) ScrollView->SetHorizontalNormalizedPosition(0);
}

void ShopWindowScript::OnClickCategory(Category category) { RenderSubCategories(category); }

void ShopWindowScript::OnClickBackButton() { RenderCategories(); }

// --- Category tiles ----------------------------------------------------------------------

void CategoryItemScript::SetCategory(Category category) {
    // Kept for OnClick, which reports it to the shop.
    _category = category;
    Owner().name = ShopWindowScript::LabelOf(category);  // scripts press a tile by its name
    if (Name) Name->text = ShopWindowScript::LabelOf(category);
    // In Category value order, as the index below is the enum's value. Pointers are held so that
    // choosing one picture does not copy all six.
    const std::shared_ptr<const Texture>* const pictures[] = {&ArmySprite,    &DefenceSprite,  &ResourcesSprite,
                                                              &OtherSprite,   &TreasureSprite, &DecorationsSprite};
    if (Image) Image->sprite = *pictures[static_cast<size_t>(category)];
}

// The shop answers by clearing the list this tile stands in. The tile is only queued for
// destruction, so it still exists while this call returns.
void CategoryItemScript::OnClick() {
    if (auto* shop = Owner().GetComponentInParent<ShopWindowScript>()) shop->OnClickCategory(_category);
}

// --- Item tiles ------------------------------------------------------------------------------

std::shared_ptr<const Texture> SubCategoryItemScript::PictureOf(SubCategory subCategory) const {
    switch (subCategory) {
        case SubCategory::BARRACK: return BarrackSprite;
        case SubCategory::BOAT: return BoatSprite;
        case SubCategory::BUILDER_HUT: return BuilderHutSprite;
        case SubCategory::CAMP: return CampSprite;
        case SubCategory::CANNON: return CannonSprite;
        case SubCategory::ELIXIR_COLLECTOR: return ElixirCollectorSprite;
        case SubCategory::ELIXIR_STORAGE: return ElixirStorageSprite;
        case SubCategory::GEMS: return GemsSprite;
        case SubCategory::GOLD_MINE: return GoldMineSprite;
        case SubCategory::GOLD_STORAGE: return GoldStorageSprite;
        case SubCategory::TOWER: return TowerSprite;
        case SubCategory::TOWN_CENTER: return TownCenterSprite;
        case SubCategory::TREE1: return Tree1Sprite;
        case SubCategory::TREE2: return Tree2Sprite;
        case SubCategory::TREE3: return Tree3Sprite;
        case SubCategory::WINDMILL: return WindMillSprite;
        case SubCategory::WALL: return WallSprite;
    }
    // A value outside the enum gets no picture.
    return nullptr;
}

void SubCategoryItemScript::SetSubCategory(SubCategory subCategory) {
    _subCategory = subCategory;
    const Offer& offer = ShopWindowScript::OfferOf(subCategory);
    Owner().name = offer.name;
    if (Name) Name->text = offer.label;
    if (Image) Image->sprite = PictureOf(subCategory);
    if (Price) Price->text = std::to_string(offer.price);
    if (PriceIcon) {
        auto icon = resourceIcons.find(offer.resource);
        // A resource without an icon shows none.
        PriceIcon->sprite = icon != resourceIcons.end() ? icon->second : nullptr;
    }
}

// Checked every frame, so the price turns red or white as the stock changes while the shop is
// open. A stock equal to the price is enough: 100 gold shows a price of 100 in white.
void SubCategoryItemScript::Update() {
    if (!Price || !SceneManager::instance) return;
    const Offer& offer = ShopWindowScript::OfferOf(_subCategory);
    const int* stock = SceneManager::instance->StockOf(offer.resource);
    Price->color = stock && *stock >= offer.price ? Color::White() : Color{1, 0.42f, 0.36f, 1};
}

void SubCategoryItemScript::OnClick() {
    if (!Buy()) return;
    if (auto* shop = Owner().GetComponentInParent<ShopWindowScript>()) shop->Close();
}

// The result says whether the shop should close, not whether something was bought. Only too small
// a stock returns false and keeps it open; no free place, busy builders or a missing catalogue
// entry return true, and the shop gives way to whatever window explains it.
bool SubCategoryItemScript::Buy() const {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return true;
    UIManager* ui = UIManager::instance;
    const Offer& offer = ShopWindowScript::OfferOf(_subCategory);
    const int* stock = scene->StockOf(offer.resource);
    // A resource the scene does not know gives null and counts as not enough.
    if (!stock || *stock < offer.price) {
        // The player may want something cheaper: the shop stays open and says why.
        if (ui) ui->ShowToast(std::string("Not enough ") + offer.resource);
        return false;
    }
    const auto entry = Items::GetItem(offer.itemId);
    if (!entry) {
        Log::Error("The catalogue has no item with the id " + std::to_string(offer.itemId) + "; nothing is sold");
        return true;
    }
    // Whatever would keep the item from being made is found out before anything is charged,
    // so a purchase that cannot happen never touches the stock (nor makes its panel count).
    GroundManager* ground = GroundManager::instance;
    // The footprint is square, so the one grid size serves as both width and depth. Without a
    // ground the answer is the same as for a full one.
    const Vec3 spot = ground ? ground->GetRandomFreePositionForItem(entry->gridSize, entry->gridSize)
                             : GroundManager::kNoPosition;
    if (spot == GroundManager::kNoPosition) {
        Log::Info("There is no free place for " + entry->name + "!");
        if (ui) ui->ShowNoSpaceWindow(offer.label);
        return true;
    }
    if (!scene->GetFreeBuilder()) {
        Log::Info("All builders are busy!");
        if (ui) ui->ShowBuildersBusyWindow();
        return true;
    }
    // The charge can still be refused; then no item is made.
    if (!scene->ConsumeResource(offer.resource, offer.price)) return true;
    BaseItemScript* item =
        scene->AddItem(offer.itemId, -1, static_cast<int>(spot.x), static_cast<int>(spot.z), false, true);
    if (!item) {
        scene->AddResource(offer.resource, offer.price);  // nothing was made: nothing is paid
        return true;
    }
    // Recorded only once the item exists, so a failed purchase leaves no entry behind.
    if (DataBaseManager::instance) DataBaseManager::instance->UpdateItemData(*item);
    // The free spot is often off screen or behind other buildings: show the player what was bought.
    if (CameraManager::instance) CameraManager::instance->GlideToShow(item->GetCenterPosition());
    return true;
}
