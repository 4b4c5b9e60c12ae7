// What the item and the sprite catalogues share: drawing fresh ids, and reading the
// catalogue asset by name.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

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

// The catalogue asset `name`, or none: missing, or unreadable (then the reason is logged).
template <class Collection>
std::optional<Collection> ReadCatalogue(const std::string& name) {
    auto text = Assets::LoadText(name);
    if (!text) return std::nullopt;
    Json j = Json::parse(*text, nullptr, false);
    std::string why = "not valid JSON";
    std::optional<Collection> collection;
    if (!j.is_discarded()) collection = Collection::FromJson(j, &why);
    if (!collection) Log::Error(name + " cannot be read: " + why);
    return collection;
}
