// Reading, writing and editing the item catalogue, and the registry built from it.
#include "data/items_collection.h"

#include <algorithm>

#include "data/catalogue_files.h"
#include "host/log.h"

namespace {
constexpr int kFirstId = 1000;
// Ids therefore run from 1000 to 9998, which is 8999 entries at most; the message in AddNewItem
// repeats these limits as text and must follow any change.
constexpr int kIdBound = 9999;  // excluded

// False with `why` when a number is outside its range.
bool ReadConfiguration(const Json& j, ItemsCollection::Configuration& c, std::string& why) {
    using C = ItemsCollection;
    // These two have no range to check. The chain below stops at the first number refused, leaving
    // the later fields at their defaults; the caller then drops the whole entry, so a half-filled
    // configuration is not kept.
    JsonRead(j, "isCharacter", c.isCharacter);
    JsonRead(j, "product", c.product);
    return ReadInRange(j, "buildTime", c.buildTime, 0.0f, C::kMaxValue, why) &&
           ReadInRange(j, "speed", c.speed, 0.0f, C::kMaxValue, why) &&
           ReadInRange(j, "attackRange", c.attackRange, 0.0f, C::kMaxRange, why) &&
           ReadInRange(j, "defenceRange", c.defenceRange, 0.0f, C::kMaxRange, why) &&
           ReadInRange(j, "healthPoints", c.healthPoints, 0.0f, C::kMaxValue, why) &&
           ReadInRange(j, "hitPoints", c.hitPoints, 0.0f, C::kMaxValue, why) &&
           ReadInRange(j, "productionRate", c.productionRate, 0.0f, C::kMaxValue, why);
}

// The keys must stay the same as those ReadConfiguration looks up, so a renamed one has to change
// in both.
Json WriteConfiguration(const ItemsCollection::Configuration& c) {
    return Json{{"buildTime", JsonFloat(c.buildTime)},     {"isCharacter", c.isCharacter}, {"speed", JsonFloat(c.speed)},
                {"attackRange", JsonFloat(c.attackRange)}, {"defenceRange", JsonFloat(c.defenceRange)}, {"healthPoints", JsonFloat(c.healthPoints)},
                {"hitPoints", JsonFloat(c.hitPoints)},     {"productionRate", JsonFloat(c.productionRate)}, {"product", c.product}};
}
}  // namespace

// --- Entries ------------------------------------------------------------------

std::vector<int>& ItemsCollection::ItemData::GetSprites(Common::State state) {
    switch (state) {
        case Common::State::WALK: return walkSprites;
        case Common::State::ATTACK: return attackSprites;
        case Common::State::DESTROYED: return destroyedSprites;
        default: return idleSprites;
    }
}

const std::vector<int>& ItemsCollection::ItemData::GetSprites(Common::State state) const {
    // Casting const away is harmless here because the other overload only picks a member, and the
    // result is const again on return.
    return const_cast<ItemData*>(this)->GetSprites(state);
}

void ItemsCollection::ItemData::AddSprite(const SpriteCollection::SpriteData& sprite, Common::State state) {
    auto& sprites = GetSprites(state);
    // Each id is added at most once per state, at the end, so the order of the sprites already
    // there is kept.
    if (std::find(sprites.begin(), sprites.end(), sprite.id) == sprites.end()) sprites.push_back(sprite.id);
}

void ItemsCollection::ItemData::RemoveSprite(const SpriteCollection::SpriteData& sprite, Common::State state) {
    auto& sprites = GetSprites(state);
    auto it = std::find(sprites.begin(), sprites.end(), sprite.id);
    // Takes out the first match only; a list that came with the same id twice still holds the
    // other.
    if (it != sprites.end()) sprites.erase(it);
}

// --- Editing ------------------------------------------------------------------

int ItemsCollection::_GetUnusedId(Random& random) const { return DrawUnusedId(list, kFirstId, kIdBound, random); }

bool ItemsCollection::AddNewItem(Random& random) {
    int id = _GetUnusedId(random);
    // 0 can stand for a full catalogue because it lies below kFirstId and is no possible id.
    if (id == 0) {
        Log::Error("The item catalogue is full: every id from 1000 to 9998 is taken.");
        return false;
    }
    // Apart from its id the entry has the struct's defaults: the name "New Item", a grid size of 4
    // and no sprites.
    ItemData entry;
    entry.id = id;
    list.push_back(std::move(entry));
    return true;
}

void ItemsCollection::RemoveItem(int index) {
    // Position 1 is list[0]. Zero, negative and too large positions are ignored, which also covers
    // an empty list.
    if (index < 1 || index > static_cast<int>(list.size())) return;
    list.erase(list.begin() + (index - 1));
}

// --- JSON ---------------------------------------------------------------------

std::optional<ItemsCollection> ItemsCollection::FromText(std::string_view text, std::string* error,
                                                         std::vector<std::string>* refused) {
    const Json j = JsonParse(text, error);
    if (j.is_discarded()) return std::nullopt;
    return FromJson(j, error, refused);
}

// A wrong shape of the catalogue or of an entry fails the whole read, whereas a number out of
// range costs that entry alone and adds a line to `refused`.
std::optional<ItemsCollection> ItemsCollection::FromJson(const Json& j, std::string* error,
                                                         std::vector<std::string>* refused) {
    auto fail = [&](const char* why) -> std::optional<ItemsCollection> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("the catalogue is not a JSON object");
    ItemsCollection collection;
    auto it = j.find("list");
    // A catalogue without "list" is an empty one; a null "list" fails the array test below.
    if (it == j.end()) return collection;
    if (!it->is_array()) return fail("\"list\" is not an array");
    size_t position = 0;
    for (const Json& e : *it) {
        // Counted from one and raised for refused entries too, so the place in a message matches
        // the file.
        ++position;
        if (!e.is_object()) return fail("an entry of \"list\" is not an object");
        ItemData d;
        JsonRead(e, "id", d.id);
        JsonRead(e, "name", d.name);
        JsonRead(e, "thumb", d.thumb);
        std::string why;
        auto c = e.find("configuration");
        // gridSize is tested first, and if it fails the configuration is not looked at, so one
        // reason is given per entry. An entry without a configuration is accepted with the default
        // values.
        if (!ReadInRange(e, "gridSize", d.gridSize, kMinGridSize, kMaxGridSize, why) ||
            (c != e.end() && !ReadConfiguration(*c, d.configuration, why))) {
            if (refused) refused->push_back(EntryName(e, position) + " is left out: " + why);
            continue;
        }
        JsonRead(e, "idleSprites", d.idleSprites);
        JsonRead(e, "walkSprites", d.walkSprites);
        JsonRead(e, "attackSprites", d.attackSprites);
        JsonRead(e, "destroyedSprites", d.destroyedSprites);
        collection.list.push_back(std::move(d));
    }
    return collection;
}

Json ItemsCollection::ToJson() const {
    Json entries = Json::array();
    for (const auto& d : list) {
        entries.push_back(Json{{"id", d.id},
                               {"name", d.name},
                               {"thumb", d.thumb},
                               {"gridSize", d.gridSize},
                               {"configuration", WriteConfiguration(d.configuration)},
                               {"idleSprites", d.idleSprites},
                               {"walkSprites", d.walkSprites},
                               {"attackSprites", d.attackSprites},
                               {"destroyedSprites", d.destroyedSprites}});
    }
    return Json{{"list", std::move(entries)}};
}

// --- Registry -----------------------------------------------------------------

SlotMap<int, std::shared_ptr<const ItemsCollection::ItemData>> Items::items;

void Items::LoadItems() {
    // Emptied before reading, so a failed load leaves no entries instead of the old ones.
    items = {};
    std::optional<ItemsCollection> collection = ReadCatalogue<ItemsCollection>("ItemsCollection");
    if (!collection) {
        Log::Error("ItemsCollection is missing! please go to 'Windows/Item Editor'");
        return;
    }
    for (auto& entry : collection->list) {
        // Copied out first: the entry is moved into the shared pointer even when Insert refuses
        // it, and the message still needs the id.
        int id = entry.id;
        if (!items.Insert(id, std::make_shared<const ItemsCollection::ItemData>(std::move(entry))))
            Log::Error("ItemsCollection holds the id " + std::to_string(id) + " twice; the first entry is kept");
    }
}

std::shared_ptr<const ItemsCollection::ItemData> Items::GetItem(int itemId) {
    // Find gives a pointer to the stored shared pointer; returning a copy of that gives the caller
    // its own share in the entry.
    auto* found = items.Find(itemId);
    return found ? *found : nullptr;
}
