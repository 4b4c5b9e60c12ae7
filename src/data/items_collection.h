// The item catalogue: every kind of thing that can stand on the ground, with its
// footprint, tuning values and the sprites that draw it in each state.
//
//   Items::LoadItems();                                   // from the asset "ItemsCollection"
//   auto hut = Items::GetItem(3635);                      // null for an unknown id
//   int side = hut->gridSize;  float t = hut->configuration.buildTime;
//
// The registry keeps its entries alive through shared pointers, so an item placed
// before a reload keeps the entry it was made from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/common.h"
#include "data/sprite_collection.h"
#include "host/json.h"
#include "host/random.h"
#include "host/slot_map.h"

struct ItemsCollection {
    struct Configuration {
        float buildTime = 0;
        bool isCharacter = false;
        float speed = 0;
        float attackRange = 0;
        float defenceRange = 0;
        float healthPoints = 0;
        float hitPoints = 0;
        float productionRate = 0;
        std::string product;
    };

    struct ItemData {
        int id = 0;
        std::string name = "New Item";
        std::string thumb;  // asset name of the info-window picture; empty for none
        int gridSize = 4;
        Configuration configuration;
        std::vector<int> idleSprites, walkSprites, attackSprites, destroyedSprites;

        // The sprite list of a state (IDLE for anything but WALK, ATTACK and DESTROYED).
        std::vector<int>& GetSprites(Common::State state);
        const std::vector<int>& GetSprites(Common::State state) const;
        void AddSprite(const SpriteCollection::SpriteData& sprite, Common::State state);
        void RemoveSprite(const SpriteCollection::SpriteData& sprite, Common::State state);
    };

    std::vector<ItemData> list;

    // --- Editing (the running game only reads the catalogue)
    // Appends a new entry with a fresh id; false when every id of the range is taken.
    bool AddNewItem(Random& random);
    int _GetUnusedId(Random& random) const;  // 0 when every id of the range is taken
    void RemoveItem(int index);              // one-based position in the list, not an id

    // Sane ranges of an entry's numbers; an entry with one outside them is left out of the
    // collection read, and why goes to `refused` (one line each).
    static constexpr int kMinGridSize = 1, kMaxGridSize = 8;
    static constexpr float kMaxRange = 100;   // attack and defence ranges, in cells
    static constexpr float kMaxValue = 1e6f;  // times, speeds, points, rates

    static std::optional<ItemsCollection> FromJson(const Json& j, std::string* error = nullptr,
                                                   std::vector<std::string>* refused = nullptr);
    // The same from the bytes of a catalogue file; none when they are not valid JSON, are
    // too deeply nested or are not a catalogue (why in `error`).
    static std::optional<ItemsCollection> FromText(std::string_view text, std::string* error = nullptr,
                                                   std::vector<std::string>* refused = nullptr);
    Json ToJson() const;
};

class Items {
public:
    static SlotMap<int, std::shared_ptr<const ItemsCollection::ItemData>> items;

    static void LoadItems();
    static std::shared_ptr<const ItemsCollection::ItemData> GetItem(int itemId);
};
