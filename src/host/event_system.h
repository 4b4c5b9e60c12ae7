// The pointer-over-widget test: before the camera controller treats a press as a gesture
// it asks whether a window widget lies under the pointer. Widget layers (a canvas) register
// as pointer targets; input scripts also press widgets by name through here.
//
//   scene->AddComponent<EventSystem>();               // EventSystem::current from then on
//   EventSystem::current->AddTarget(&canvas);         // canvas implements PointerTarget
//   if (EventSystem::current->IsPointerOverGameObject()) return;
//
// It does not deliver clicks itself: each target reads Input for its own widgets.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/math.h"

class PointerTarget {
public:
    virtual ~PointerTarget() = default;
    // Whether a widget that takes pointer input lies under the screen point (pixels, bottom-left).
    virtual bool IsOver(Vec2 screenPoint) const = 0;
    // Presses and releases the active widget of that name as a tap would; false if none.
    virtual bool PressByName(std::string_view) { return false; }
    // Takes the whole screen's pointer now (a modal window is up): the world gets nothing.
    virtual bool IsModal() const { return false; }
    // Holds a press (even one let go this frame), so IsOver may change without new input.
    virtual bool HoldsPress() const { return false; }
};

class EventSystem : public Component {
public:
    static EventSystem* current;

    void Awake() override;
    void OnDestroy() override;

    void AddTarget(PointerTarget* target);
    void RemoveTarget(PointerTarget* target);

    bool IsPointerOverGameObject() const;                  // the mouse pointer
    bool IsPointerOverGameObject(int64_t fingerId) const;  // that finger, if it is down
    bool PressWidget(std::string_view name);
    // A target takes the whole screen's pointer: no gesture of the world's goes on.
    bool IsModal() const;

private:
    bool AnyOver(Vec2 screenPoint) const;
    std::vector<PointerTarget*> _targets;
    // The mouse pointer's last answer. It is worked out at most once a frame, and not at all
    // in a frame without input (no button or finger down, held or let go, no wheel, the
    // pointer where it was) once one such frame has worked it out with no press held: the
    // pointer is then over what it was over when last asked.
    struct PointerAnswer {
        bool known = false;
        bool steady = false;  // worked out in a frame without input or presses
        uint64_t frame = 0;
        Vec2 point;
        bool over = false;
    };
    mutable PointerAnswer _mouse;
};
