// Ray casts against box colliders sorted into named layers: how a tap finds the item or
// the ground under the finger.
//
//   int ground = LayerMask::GetMask({"GroundCollider"});
//   RaycastHit hit;
//   if (Physics::Raycast(camera->ScreenPointToRay(p), &hit, 1000, ground)) Use(hit.point);
//
// A collider is a box in its object's local space (so it follows the object's position,
// rotation and scale) on the layer of its object. Disabled colliders and colliders of
// inactive objects are not hit, nor is a box that contains the ray's origin. There are no
// rigid bodies, no overlap queries and no contacts: only rays (the nearest hit, or every hit
// nearest first).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/camera.h"
#include "host/component.h"
#include "host/math.h"

// --- Layers ---------------------------------------------------------------------

// Up to 32 named layers; layer 0 is "Default" and every object starts on it.
class LayerMask {
public:
    static constexpr int kLayerCount = 32;

    // The layer of that name, made on first use; -1 once all 32 are named.
    static int Define(std::string_view name);
    // The layer of that name, or -1 when no layer has it.
    static int NameToLayer(std::string_view name);
    // The name of a layer, empty when it has none.
    static std::string LayerToName(int layer);
    // One bit per named layer; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
};

// --- Colliders ------------------------------------------------------------------

class BoxCollider;

struct RaycastHit {
    Vec3 point;          // where the ray enters the box, in world space
    float distance = 0;  // from the ray's origin, in world units
    BoxCollider* collider = nullptr;
};

class BoxCollider : public Component {
public:
    Vec3 center{0, 0, 0};  // local space of the object
    Vec3 size{1, 1, 1};

    BoxCollider();
    ~BoxCollider() override;

    // The ray against this box alone (enabled or not); false when it misses within maxDistance.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit* hit) const;

private:
    friend class PhysicsScene;
    // The box in world space, refreshed when the object (or a parent) moved or the box changed.
    struct WorldBox {
        uint64_t stamp = UINT64_MAX;
        Vec3 center{}, size{};
        bool valid = false;  // false for a box squashed flat by a zero scale
        // Worked out only for a ray that reaches the bounds: most boxes are passed by on those.
        bool inverted = false;
        Mat4 worldToLocal;
        Vec3 min{}, max{};  // world-aligned bounds, for a cheap first test
    };
    const WorldBox& World() const;
    // The ray against the box itself, once its world bounds were found to be in the way.
    bool RaycastExact(const WorldBox& box, const Ray& ray, float maxDistance, RaycastHit* hit) const;

    mutable WorldBox _world;
    size_t _index = SIZE_MAX;  // position in the engine's collider list
};

// --- Casting --------------------------------------------------------------------

// Every collider of one engine (Engine::physics).
class PhysicsScene {
public:
    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) const;
    // Every hit, as Raycast would judge each box, into `hits` (emptied first), nearest first;
    // boxes hit at the same distance keep the order in which Raycast prefers them.
    size_t RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& hits) const;
    size_t ColliderCount() const { return _colliders.size(); }

private:
    friend class BoxCollider;
    // Calls onHit with every hit of a live box on `layerMask` no farther than `limit`, which
    // the caller may lower as hits come (the nearest-hit search does).
    template <class OnHit>
    void ForEachHit(const Ray& ray, int layerMask, const float& limit, OnHit onHit) const;
    void Add(BoxCollider* collider);
    void Remove(BoxCollider* collider);
    std::vector<BoxCollider*> _colliders;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    // The nearest hit of the ray among the current engine's colliders whose layer is in
    // `layerMask`, no farther than maxDistance; false (hit untouched) when there is none.
    static bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask = kAllLayers);
    // Every such hit, nearest first, into `hits` (its memory reused); how many there are.
    static size_t RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& hits);
};
