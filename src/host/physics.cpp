// Layer names, box colliders and the ray casts: the nearest hit, or every hit in order.
#include "host/physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "host/engine.h"
#include "host/scene_object.h"

// --- Layers ---------------------------------------------------------------------

namespace {
// An empty string marks a free layer. Layer 0 is named from the start, so Define hands out new
// names from layer 1 on.
std::array<std::string, LayerMask::kLayerCount>& LayerNames() {
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
}  // namespace

// Defining a name again returns the layer it already has. The result is -1 for an empty name or
// when no layer is free.
int LayerMask::Define(std::string_view name) {
    if (name.empty()) return -1;
    auto& names = LayerNames();
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    for (int i = 0; i < kLayerCount; ++i) {
        if (names[static_cast<size_t>(i)].empty()) {
            names[static_cast<size_t>(i)] = std::string(name);
            return i;
        }
    }
    return -1;
}

int LayerMask::NameToLayer(std::string_view name) {
    // Without this check an empty name would match the first free layer.
    if (name.empty()) return -1;
    const auto& names = LayerNames();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < kLayerCount ? LayerNames()[static_cast<size_t>(layer)] : std::string();
}

// Sets one bit per known name and skips unknown ones: names on layers 0 and 3 give 1 | 8 = 9.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (std::string_view n : names)
        if (int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
    return static_cast<int>(mask);
}

// --- Colliders ------------------------------------------------------------------

namespace {
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Determinant of the part that rotates and scales, without the translation. It is zero when the
// transform flattens space.
float Det3(const Mat4& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
           m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
           m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
}

// A ray with the reciprocals of its direction worked out once, for many boxes.
struct FastRay {
    // inv is 0 where the direction is 0. Slabs checks d before it reads inv, so that 0 never
    // enters a result.
    float o[3], d[3], inv[3];
    FastRay(Vec3 origin, Vec3 dir)
        : o{origin.x, origin.y, origin.z},
          d{dir.x, dir.y, dir.z},
          inv{dir.x != 0 ? 1 / dir.x : 0, dir.y != 0 ? 1 / dir.y : 0, dir.z != 0 ? 1 / dir.z : 0} {}
};

// The entry and exit parameters of a ray against an axis-aligned box; false when it misses.
bool Slabs(const FastRay& r, Vec3 min, Vec3 max, float* enter, float* exit) {
    // Starts with the whole line and cuts it down axis by axis. From (0,0,-5) along (0,0,1), a box
    // from -0.5 to 0.5 gives enter 4.5 and exit 5.5. Either may be negative, so callers must check
    // for boxes behind the origin.
    float t0 = -kInfinity, t1 = kInfinity;
    const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these two faces never crosses them: it misses if it starts outside
        // them, and otherwise this axis sets no bound.
        if (r.d[a] == 0.0f) {
            if (r.o[a] < lo[a] || r.o[a] > hi[a]) return false;
            continue;
        }
        float near = (lo[a] - r.o[a]) * r.inv[a], far = (hi[a] - r.o[a]) * r.inv[a];
        // A ray running in the negative direction meets the high face first.
        if (near > far) std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1) return false;
    }
    *enter = t0;
    *exit = t1;
    return true;
}
}  // namespace

BoxCollider::BoxCollider() { Engine::Current().physics.Add(this); }

BoxCollider::~BoxCollider() {
    // A collider can be destroyed when no engine is current, and then there is no scene to leave.
    if (Engine::HasCurrent()) Engine::Current().physics.Remove(this);
}

// Returns the cached world bounds, rebuilding them only when the owner's transform stamp, the
// center or the size has changed. The reference points into this collider, so a later call may
// change what it shows.
const BoxCollider::WorldBox& BoxCollider::World() const {
    const SceneObject& o = Owner();
    if (_world.stamp == o.TransformStamp() && _world.center == center && _world.size == size) return _world;
    _world.stamp = o.TransformStamp();
    _world.center = center;
    _world.size = size;
    const Mat4 localToWorld = o.LocalToWorld();
    // A flattened transform has no inverse, and Mat4::Inverse would answer with the identity.
    // Marking the box invalid makes both casting paths skip it. A uniform scale of 0.00001, with a
    // determinant of 1e-15, falls under the limit.
    _world.valid = std::fabs(Det3(localToWorld)) > 1e-12f;
    // The old inverse no longer fits. RaycastExact computes a new one when a ray first gets that
    // far.
    _world.inverted = false;
    if (!_world.valid) return _world;
    const Vec3 half = size / 2.0f;
    Vec3 lo{kInfinity, kInfinity, kInfinity}, hi = -lo;
    // Bits 0, 1 and 2 of the corner number pick the sign of x, y and z: corner 5 is +x, -y, +z.
    // Under rotation any corner can be the extreme one, so all eight are transformed.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local = center + Vec3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                         corner & 4 ? half.z : -half.z};
        const Vec3 w = localToWorld.MultiplyPoint(local);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    _world.min = lo;
    _world.max = hi;
    return _world;
}

bool BoxCollider::Raycast(const Ray& ray, float maxDistance, RaycastHit* hit) const {
    const WorldBox& box = World();
    float enter = 0, exit = 0;
    // The world bounds enclose a rotated box loosely, so passing here only means that the exact
    // test is worth its cost.
    if (!box.valid || !Slabs(FastRay(ray.origin, ray.direction), box.min, box.max, &enter, &exit) ||
        exit < 0 || enter > maxDistance)
        return false;
    return RaycastExact(box, ray, maxDistance, hit);
}

bool BoxCollider::RaycastExact(const WorldBox& box, const Ray& ray, float maxDistance,
                               RaycastHit* hit) const {
    // Callers pass the box that World() returned, which is _world itself, so the inverse stored
    // here is visible through box below.
    if (!box.inverted) {
        _world.worldToLocal = Owner().LocalToWorld().Inverse();
        _world.inverted = true;
    }
    // The same parameter measures the ray in both spaces, since the map between them is affine.
    const Vec3 localOrigin = box.worldToLocal.MultiplyPoint(ray.origin);
    // Must stay unnormalized, or enter would no longer measure the world ray. For a unit box
    // scaled by 2 and a ray from z = -5 along z, the local origin is -2.5 and the local step 0.5,
    // so enter is 4, matching the world face at z = -1.
    const Vec3 localDir = box.worldToLocal.MultiplyVector(ray.direction);
    const Vec3 half = box.size / 2.0f;
    float enter = 0, exit = 0;
    if (!Slabs(FastRay(localOrigin, localDir), box.center - half, box.center + half, &enter, &exit))
        return false;
    if (enter < 0 || enter > maxDistance) return false;  // behind, inside, or too far
    if (hit) {
        hit->point = ray.GetPoint(enter);
        hit->distance = enter;
        hit->collider = const_cast<BoxCollider*>(this);
    }
    return true;
}

// --- Casting --------------------------------------------------------------------

void PhysicsScene::Add(BoxCollider* collider) {
    // The collider remembers its position, so Remove needs no search.
    collider->_index = _colliders.size();
    _colliders.push_back(collider);
}

void PhysicsScene::Remove(BoxCollider* collider) {
    const size_t i = collider->_index;
    // Ignores a collider that is not in this table, including one already removed, whose index is
    // SIZE_MAX.
    if (i >= _colliders.size() || _colliders[i] != collider) return;
    // Fills the gap with the last collider: removing A from [A, B, C] leaves [C, B]. Casting order
    // can therefore change after a removal, and with it the winner between equal distances.
    _colliders[i] = _colliders.back();
    _colliders[i]->_index = i;
    _colliders.pop_back();
    // Comes after the index update above, which writes to this same collider when it was the last
    // one.
    collider->_index = SIZE_MAX;
}

// limit is a reference that is read again for each collider. Raycast passes its best distance, so
// every closer hit shortens the ray for the boxes that follow; RaycastAll passes a fixed value.
template <class OnHit>
void PhysicsScene::ForEachHit(const Ray& ray, int layerMask, const float& limit, OnHit onHit) const {
    const uint32_t mask = static_cast<uint32_t>(layerMask);
    const FastRay fast(ray.origin, ray.direction);
    for (const BoxCollider* c : _colliders) {
        // Cheapest tests first: the layer, then the box's world bounds, then whether it is live.
        const SceneObject& o = c->Owner();
        // The range check must come before the shift, which is undefined for negative or too large
        // counts.
        if (o.layer < 0 || o.layer >= LayerMask::kLayerCount || !(mask & (1u << o.layer))) continue;
        const BoxCollider::WorldBox& box = c->World();
        float enter = 0, exit = 0;
        if (!box.valid || !Slabs(fast, box.min, box.max, &enter, &exit) || exit < 0 || enter > limit) continue;
        if (!c->IsActiveAndEnabled()) continue;
        RaycastHit candidate;
        if (c->RaycastExact(box, ray, limit, &candidate)) onHit(candidate);
    }
}

bool PhysicsScene::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) const {
    RaycastHit best;
    best.distance = std::min(maxDistance, kInfinity);
    ForEachHit(ray, layerMask, best.distance, [&best](const RaycastHit& candidate) {
        // best.distance starts at the maximum distance, so the collider test is needed to accept a
        // first hit exactly at that range. After that, the strict comparison keeps the earlier of
        // two equal hits.
        if (!best.collider || candidate.distance < best.distance) best = candidate;
    });
    if (!best.collider) return false;
    // On a miss the caller's hit is left unchanged.
    if (hit) *hit = best;
    return true;
}

size_t PhysicsScene::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                std::vector<RaycastHit>& hits) const {
    hits.clear();
    const float limit = std::min(maxDistance, kInfinity);
    ForEachHit(ray, layerMask, limit, [&hits](const RaycastHit& candidate) {
        // A ray crosses few boxes, so an insertion keeps them in order cheaply; after the
        // equal ones, so the first of a tie is the one Raycast picks.
        hits.push_back(candidate);
        // Moves the new hit forward past farther ones: adding 3 to [2, 5] gives [2, 5, 3], then
        // [2, 3, 5].
        for (size_t i = hits.size() - 1; i > 0 && hits[i - 1].distance > hits[i].distance; --i)
            std::swap(hits[i - 1], hits[i]);
    });
    return hits.size();
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) {
    return Engine::Current().physics.Raycast(ray, hit, maxDistance, layerMask);
}

size_t Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, std::vector<RaycastHit>& hits) {
    return Engine::Current().physics.RaycastAll(ray, maxDistance, layerMask, hits);
}
