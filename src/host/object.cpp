// The process-wide table of live objects.
#include "host/object.h"

#include <limits>

std::vector<ObjectTable::Slot>& ObjectTable::Slots() {
    static std::vector<Slot> slots;
    return slots;
}

std::vector<uint32_t>& ObjectTable::FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}

ObjectId ObjectTable::Register(Object* object) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    // The slot freed last is reused first, and the table grows only when no freed slot is waiting.
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[index].object = object;
    // Unregister has already raised the generation of a reused slot: after {5, 1} is freed, slot 5
    // is handed out as {5, 2}.
    return {index, slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
    auto& slots = Slots();
    // Ignores stale ids, so a repeated call cannot put one slot on the free list twice and give it
    // to two objects.
    if (id.index >= slots.size() || slots[id.index].generation != id.generation) return;
    Slot& slot = slots[id.index];
    slot.object = nullptr;
    if (slot.generation == std::numeric_limits<uint32_t>::max()) {
        // Reusing the slot would wrap to a generation an old Ref may still hold: retire it.
        slot.generation = 0;
        return;
    }
    ++slot.generation;
    FreeSlots().push_back(id.index);
}

Object* ObjectTable::Lookup(ObjectId id) {
    auto& slots = Slots();
    if (!id || id.index >= slots.size()) return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

size_t ObjectTable::LiveCount() {
    size_t n = 0;
    for (const Slot& s : Slots()) n += s.object != nullptr;
    return n;
}

// Touches only empty slots: changing a live object's generation would make its Refs resolve to
// nothing and its Unregister do nothing.
void ObjectTable::ForceGeneration(uint32_t index, uint32_t generation) {
    auto& slots = Slots();
    if (index < slots.size() && !slots[index].object) slots[index].generation = generation;
}
