// The shop: one horizontally scrolling list showing either the six categories or the items
// of one; choosing an item pays its price, puts it on a free spot of the ground, sends a
// builder to build it, saves it and closes the shop.
//
//   UIManager::instance->ShowShopWidow();                           // opens on the categories
//   shop->OnClickCategory(ShopWindowScript::Category::RESOURCES);   // lists that category
//   tile->OnClick();                                                // buys, then closes the shop
//
// A purchase charges nothing unless an item is made: with too little in stock, no free
// spot that fits the item or no free builder, nothing is charged and nothing is placed.
// A bought item is brought into view: the camera glides until it shows.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>

#include "host/component.h"
#include "host/templates.h"
#include "windows/window_script.h"

class Image;
class ScrollRect;
class SceneObject;
class Text;
struct Texture;

class ShopWindowScript : public WindowScript {
public:
    enum class Category { ARMY = 0, DEFENCE = 1, RESOURCES = 2, OTHER = 3, TREASURE = 4, DECORATIONS = 5 };
    enum class SubCategory {
        BARRACK = 0, BOAT = 1, BUILDER_HUT = 2, CAMP = 3, CANNON = 4, ELIXIR_COLLECTOR = 5,
        ELIXIR_STORAGE = 6, GEMS = 7, GOLD_MINE = 8, GOLD_STORAGE = 9, TOWER = 10, TOWN_CENTER = 11,
        TREE1 = 12, TREE2 = 13, TREE3 = 14, WINDMILL = 15, WALL = 16
    };

    // What an item tile sells and for how much.
    struct Offer {
        const char* name;   // the member's name, which the tile's object takes
        const char* label;  // the tile's text
        int itemId;         // the catalogue id bought
        const char* resource;
        int price;
    };
    static const Offer& OfferOf(SubCategory subCategory);
    static const char* LabelOf(Category category);
    static std::span<const SubCategory> ItemsOf(Category category);
    // The category screen's order.
    static std::span<const Category> CategoryOrder();
    // The width each tile counts for when the list is sized.
    static constexpr float kTileWidth = 250;

    // Set in the template.
    Template CategoryItem;     // root carries CategoryItemScript
    Template SubCategoryItem;  // root carries SubCategoryItemScript
    ScrollRect* ScrollView = nullptr;
    SceneObject* ItemsList = nullptr;  // a rectangle with a grid layout; the tiles are its children
    SceneObject* BackButton = nullptr;

    void Awake() override;

    void Init();
    void RenderCategories();
    void RenderSubCategories(Category category);
    void ClearItemsList();
    void ResetScrollPosition();
    void OnClickCategory(Category category);
    void OnClickBackButton();

private:
    // The list's width for n tiles: the grid's spacing and one tile width per tile.
    void SizeItemsList(int tiles);
};

// A category tile: its picture and label; a press lists the category's items.
class CategoryItemScript : public Component {
public:
    // Set in the template.
    std::shared_ptr<const Texture> ArmySprite, DefenceSprite, OtherSprite, ResourcesSprite, TreasureSprite,
        DecorationsSprite;
    Text* Name = nullptr;
    ::Image* Image = nullptr;

    void SetCategory(ShopWindowScript::Category category);
    void OnClick();
    ShopWindowScript::Category GetCategory() const { return _category; }

private:
    ShopWindowScript::Category _category = ShopWindowScript::Category::ARMY;
};

// An item tile: picture, label and price; a press buys the item.
class SubCategoryItemScript : public Component {
public:
    using SubCategory = ShopWindowScript::SubCategory;

    // Set in the template.
    std::shared_ptr<const Texture> BarrackSprite, BoatSprite, BuilderHutSprite, CampSprite, CannonSprite,
        ElixirCollectorSprite, ElixirStorageSprite, GemsSprite, GoldMineSprite, GoldStorageSprite, TowerSprite,
        TownCenterSprite, Tree1Sprite, Tree2Sprite, WindMillSprite, WallSprite, Tree3Sprite;
    Text* Name = nullptr;
    ::Image* Image = nullptr;
    // The price under the picture: its amount (red while the stock does not cover it) and
    // the icon of its resource, from `resourceIcons` by resource name.
    Text* Price = nullptr;
    ::Image* PriceIcon = nullptr;
    std::map<std::string, std::shared_ptr<const Texture>> resourceIcons;

    void Update() override;

    void SetSubCategory(SubCategory subCategory);
    // Buys the tile's item, then closes the shop; with too little in stock it says so and the
    // shop stays open.
    void OnClick();
    SubCategory GetSubCategory() const { return _subCategory; }

private:
    std::shared_ptr<const Texture> PictureOf(SubCategory subCategory) const;
    // False when the shop should stay open (the stock cannot pay).
    bool Buy() const;

    SubCategory _subCategory = SubCategory::BARRACK;
};
