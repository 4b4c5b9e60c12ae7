// The base of every behaviour attached to a SceneObject.
//
//   class Spinner : public Component { void Update() override { ... } };
//   Spinner* s = obj->AddComponent<Spinner>();
//   s->StartRoutine(s->Blink());
//
// Callbacks: Awake when the component comes to life in an active hierarchy, Start
// before its first Update, Update and LateUpdate every frame while it is enabled and
// its object is active, OnDestroy just before it is freed. Destroy is deferred to the
// end of the frame (Engine). A component owns the routines it started.
#pragma once

#include <cstdint>
#include <vector>

#include "host/object.h"
#include "host/routine.h"

class SceneObject;

class Component : public Object {
public:
    ~Component() override;

    SceneObject& Owner() const { return *_owner; }
    bool enabled = true;
    // True when enabled and the owner is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    // Which kind of picture it draws (render.h), so that the draw list tells the drawing
    // components from the rest without asking each its type every frame; NONE for the rest.
    enum class Drawing : uint8_t { NONE, QUAD, SPRITE, TEXT };
    Drawing DrawingKind() const { return _drawing; }

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // Runs `routine` now up to its first wait; it goes on every frame until it ends,
    // is stopped, or this component is destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent() const;

    // What the interface's walks (picking, above all, which runs whenever the pointer moves)
    // need to know of a component without asking its type: set by the interface's own
    // classes (host/ui_*), NONE for every other component.
    enum class UiRole : uint8_t { NONE, RECT_TRANSFORM, GRAPHIC, BUTTON, SCROLL_RECT, CANVAS_GROUP, RECT_MASK, SLIDER };
    UiRole InterfaceRole() const { return _uiRole; }

protected:
    Component() = default;
    explicit Component(Drawing drawing) : _drawing(drawing) {}
    UiRole _uiRole = UiRole::NONE;

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* _owner = nullptr;
    bool _awoken = false;
    bool _started = false;
    bool _wantsUpdate = false;
    bool _wantsLateUpdate = false;
    Drawing _drawing = Drawing::NONE;
    size_t _updateIndex = SIZE_MAX;  // position in the engine's pass lists
    size_t _lateIndex = SIZE_MAX;
    std::vector<detail::RoutineTask*> _routines;
};
