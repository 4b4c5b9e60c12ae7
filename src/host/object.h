// Identity of scene objects and components, and the weak handles that name them.
//
//   Ref<BaseItemScript> target = item;      // remembers the item's id
//   if (BaseItemScript* t = target.Get()) t->OnReceiveHit(...);   // empty once freed
//
// Every SceneObject and Component registers in one table of index + generation
// slots. A freed slot bumps its generation, so a stale Ref resolves to nothing.
// A slot whose generation would wrap is retired for good instead of reused.
// This file does not own objects: the scene graph does (scene_object.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object
    friend bool operator==(ObjectId, ObjectId) = default;
    explicit operator bool() const { return generation != 0; }
};

class Object;

// The table of live objects. One per process; the game runs on one thread.
class ObjectTable {
public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    static Object* Lookup(ObjectId id);
    static size_t LiveCount();
    // For tests of generation overflow: sets the generation a slot will hand out next.
    static void ForceGeneration(uint32_t index, uint32_t generation);

private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static std::vector<uint32_t>& FreeSlots();
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return _id; }
    // True once Destroy was called; the object still works until the end of the frame.
    bool IsDestroyQueued() const { return _destroyQueued; }

protected:
    Object() : _id(ObjectTable::Register(this)) {}
    virtual ~Object() { ObjectTable::Unregister(_id); }

private:
    friend class Engine;
    ObjectId _id;
    bool _destroyQueued = false;
};

// A weak handle to a SceneObject or Component: empty after the object was freed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _ptr(object), _id(object ? object->Id() : ObjectId{}) {}

    T* Get() const { return _ptr && ObjectTable::Lookup(_id) == static_cast<const Object*>(_ptr) ? _ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return _id; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    T* _ptr = nullptr;
    ObjectId _id{};
};
