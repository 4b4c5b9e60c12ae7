// The scene graph: named objects with a transform, an active flag, children and components.
//
//   SceneObject* hut = SceneObject::Create("Hut", itemsContainer);
//   hut->SetLocalPosition({37, 0, 19});
//   auto* item = hut->AddComponent<BaseItemScript>();
//
// A parent owns its children and its components. Objects are freed only by
// Engine::Destroy, at the end of the frame; Ref<T> tells whether one still lives.
// World transforms are computed from the parent chain on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/object.h"

class Engine;
struct Template;

class SceneObject final : public Object {
public:
    ~SceneObject() override;

    // Creates an object under `parent` (a root of the current engine when null).
    // Its components wake as soon as they are added, unless it is being built from a template.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);

    std::string name;
    // The collision layer of the object's colliders (see LayerMask); 0 is "Default".
    int layer = 0;

    // --- Active flags
    bool ActiveSelf() const { return _activeSelf; }
    // Remembered until an active flag or a parent changes above it (the engine asks it of every
    // updating component every pass).
    bool ActiveInHierarchy() const { return _activeKnown ? _activeInHierarchy : RefreshActiveInHierarchy(); }
    void SetActive(bool active);
    // True once it or a parent is destroyed, until it is freed at the end of the frame; its
    // components (and their routines) still run in between.
    bool IsLeaving() const;

    // --- Hierarchy
    SceneObject* Parent() const { return _parent; }
    // Moves the object under `parent` (a root when null). With worldPositionStays the
    // world position, rotation and scale are kept; otherwise the local ones are.
    void SetParent(SceneObject* parent, bool worldPositionStays = false);
    size_t ChildCount() const { return _children.size(); }
    SceneObject* Child(size_t i) const { return _children[i].get(); }
    SceneObject* FindChild(const std::string& childName) const;

    // --- Transform
    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat r);
    void SetLocalScale(Vec3 s);
    Mat4 LocalToWorld() const;
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    Quat WorldRotation() const;
    void SetWorldRotation(Quat r);
    Vec3 TransformPoint(Vec3 p) const { return LocalToWorld().MultiplyPoint(p); }
    Vec3 TransformDirection(Vec3 d) const { return WorldRotation() * d; }
    // Set whenever the transform changes; whoever consumes it clears it.
    bool hasChanged = true;
    // Grows whenever the world transform may have changed (its own or a parent's), for
    // caches of world-space shapes; unlike hasChanged nobody clears it.
    uint64_t TransformStamp() const { return _transformStamp; }

    // --- Components
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    size_t ComponentCount() const { return _components.size(); }
    Component* ComponentAt(size_t i) const { return _components[i].get(); }

private:
    friend class Engine;
    friend struct DrawListMemo;
    friend SceneObject* CreateInstance(const Template& original, SceneObject* parent, bool isActive);
    explicit SceneObject(std::string n) : name(std::move(n)) {}
    void AttachComponent(std::unique_ptr<Component> c, bool wantsUpdate, bool wantsLateUpdate);
    void MarkChanged();
    // Forgets the remembered ActiveInHierarchy of the object and all below it: SetActive and
    // SetParent call it (a new object has no answer yet, and a freed one changes no other's).
    void ForgetActiveInHierarchy();
    bool RefreshActiveInHierarchy() const;
    // True while a template builder is still assembling this object or one of its parents.
    bool BeingBuilt() const;

    Engine* _engine = nullptr;
    SceneObject* _parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vec3 _localPosition{};
    Quat _localRotation{};
    Vec3 _localScale{1, 1, 1};
    bool _activeSelf = true;
    mutable bool _activeKnown = false;  // whether _activeInHierarchy holds the answer
    mutable bool _activeInHierarchy = true;
    bool _building = false;  // set while a template builder assembles the object
    uint64_t _transformStamp = 0;
    // LocalToWorld as last worked out, and the transform stamp it belongs to, plus one (0: none
    // yet): asked again and again of things that stand still (buildings, their boxes).
    mutable Mat4 _world;
    mutable uint64_t _worldStamp = 0;
    // The world matrix as the draw list works it out (the parent's times the local one, from
    // the identity at a root) and the transform stamp it belongs to, plus one (0: none yet):
    // objects that stand still are not multiplied out again every frame.
    mutable Mat4 _drawWorld;
    mutable uint64_t _drawWorldStamp = 0;
    // The matrix the draw list draws the object's pictures with (its place on whole pixels),
    // the transform stamp it belongs to plus one, and the view it was placed for.
    mutable Mat4 _drawPlaced;
    mutable uint64_t _drawPlacedStamp = 0;
    mutable uint64_t _drawPlacedView = 0;
    // How many of its components draw (Component::DrawingKind): the draw list looks at the
    // components of those objects only, most of a troop's objects hold none.
    uint32_t _drawingComponents = 0;
};

// --- Template implementations --------------------------------------------------

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    // A component takes part in a pass only if it overrides that callback.
    constexpr bool wantsUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    constexpr bool wantsLate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    AttachComponent(std::move(owned), wantsUpdate, wantsLate);
    return raw;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInParent() const {
    return _owner->GetComponentInParent<T>();
}
