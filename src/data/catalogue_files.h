// What the item and the sprite catalogues share: drawing fresh ids, reading the catalogue
// asset by name, and reading an entry's numbers within the ranges the game can use.
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/assets.h"
#include "host/json.h"
#include "host/log.h"
#include "host/random.h"

// A uniformly drawn id in [first, bound) that no entry of `list` has; 0 when every id of
// the range is taken (drawing again would never end).
template <class List>
int DrawUnusedId(const List& list, int first, int bound, Random& random) {
    std::unordered_set<int> taken;
    for (const auto& e : list)
        if (e.id >= first && e.id < bound) taken.insert(e.id);
    if (taken.size() >= static_cast<size_t>(bound - first)) return 0;
    for (;;) {
        const int id = random.Range(first, bound);
        if (!taken.count(id)) return id;
    }
}

// Reads the number `key` of the entry `e` into `out` when it is there. A member that is not
// a number from `low` to `high` leaves `out` as it is, says why in `why` and gives false:
// one such value (a footprint of a million cells, a negative build time) refuses the entry.
template <class T>
bool ReadInRange(const Json& e, const char* key, T& out, T low, T high, std::string& why) {
    auto it = e.find(key);
    if (it == e.end()) return true;
    T value{};
    if (JsonValue(*it, value) && value >= low && value <= high) {
        out = value;
        return true;
    }
    std::string shown = it->dump();
    if (shown.size() > 24) shown = shown.substr(0, 21) + "...";
    why = fmt::format("\"{}\" is {}, not a number from {} to {}", key, shown, low, high);
    return false;
}

// The entry's id as it is shown in a refusal line, or its position when it has none.
inline std::string EntryName(const Json& e, size_t position) {
    int id = 0;
    return JsonRead(e, "id", id) ? "the entry " + std::to_string(id) : "entry " + std::to_string(position);
}

// The catalogue asset `name`, or none: missing, or unreadable (then the reason is logged).
template <class Collection>
std::optional<Collection> ReadCatalogue(const std::string& name) {
    auto text = Assets::LoadText(name);
    if (!text) return std::nullopt;
    std::string why;
    std::vector<std::string> refused;
    std::optional<Collection> collection = Collection::FromText(*text, &why, &refused);
    if (!collection) Log::Error(name + " cannot be read: " + why);
    for (const std::string& line : refused) Log::Error(name + ": " + line);
    return collection;
}
