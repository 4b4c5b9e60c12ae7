// A map that iterates in slot order: entries sit in a row of slots, a removal frees
// its slot, and the next insertion takes the slot freed most recently (else a new
// slot at the end). Iteration, and so every "first match" search over the game's
// registries, follows the slots.
//
//   SlotMap<int, Item*> items;
//   items.Insert(7, a); items.Insert(9, b); items.Erase(7); items.Insert(3, c);   // order: 3, 9
//   for (auto& [id, item] : items) ...
//
// Lookup by key is a hash map; the slot row never shrinks until Clear.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class SlotMap {
    struct Slot {
        std::optional<std::pair<const K, V>> entry;
    };

public:
    template <bool Const>
    class Iterator {
        using SlotVec = std::conditional_t<Const, const std::vector<Slot>, std::vector<Slot>>;

    public:
        using value_type = std::pair<const K, V>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        Iterator(SlotVec* slots, size_t i) : _slots(slots), _i(i) { Skip(); }
        reference operator*() const { return *(*_slots)[_i].entry; }
        auto* operator->() const { return &*(*_slots)[_i].entry; }
        Iterator& operator++() {
            ++_i;
            Skip();
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a._i == b._i; }

    private:
        void Skip() {
            while (_i < _slots->size() && !(*_slots)[_i].entry) ++_i;
        }
        SlotVec* _slots = nullptr;
        size_t _i = 0;
    };

    // Adds the entry; false (and nothing changes) when the key is already there.
    bool Insert(const K& key, V value) {
        if (_index.count(key)) return false;
        uint32_t slot;
        if (!_free.empty()) {
            slot = _free.back();
            _free.pop_back();
        } else {
            slot = static_cast<uint32_t>(_slots.size());
            _slots.emplace_back();
        }
        _slots[slot].entry.emplace(key, std::move(value));
        _index.emplace(key, slot);
        return true;
    }
    // Sets the value of an existing key in place, or inserts it.
    void Set(const K& key, V value) {
        if (V* v = Find(key)) *v = std::move(value);
        else Insert(key, std::move(value));
    }
    bool Erase(const K& key) {
        auto it = _index.find(key);
        if (it == _index.end()) return false;
        _slots[it->second].entry.reset();
        _free.push_back(it->second);
        _index.erase(it);
        return true;
    }
    V* Find(const K& key) {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_slots[it->second].entry->second;
    }
    const V* Find(const K& key) const {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_slots[it->second].entry->second;
    }
    bool Contains(const K& key) const { return _index.count(key) != 0; }
    size_t Size() const { return _index.size(); }
    bool Empty() const { return _index.empty(); }
    void Clear() {
        _slots.clear();
        _free.clear();
        _index.clear();
    }

    Iterator<false> begin() { return {&_slots, 0}; }
    Iterator<false> end() { return {&_slots, _slots.size()}; }
    Iterator<true> begin() const { return {&_slots, 0}; }
    Iterator<true> end() const { return {&_slots, _slots.size()}; }

private:
    std::vector<Slot> _slots;
    std::vector<uint32_t> _free;  // most recently freed last
    std::unordered_map<K, uint32_t> _index;
};
