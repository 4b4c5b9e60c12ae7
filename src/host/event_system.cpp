/*
 * Answers whether a widget lies under the mouse or a finger by asking the registered targets in
 * turn. The list keeps bare pointers and owns nothing, so a target must be removed before it dies.
 * Mouse queries go through the answer kept in `_mouse`, finger queries test afresh, and Awake and
 * OnDestroy publish and withdraw the instance in `current`.
 */
#include "host/event_system.h"

#include <algorithm>

#include "host/engine.h"

EventSystem* EventSystem::current = nullptr;

void EventSystem::Awake() { current = this; }

void EventSystem::OnDestroy() {
    // A newer system may have taken over `current`; the older one's end must leave it alone.
    if (current == this) current = nullptr;
}

void EventSystem::AddTarget(PointerTarget* target) {
    if (target && std::find(_targets.begin(), _targets.end(), target) == _targets.end())
        _targets.push_back(target);
}

void EventSystem::RemoveTarget(PointerTarget* target) { std::erase(_targets, target); }

bool EventSystem::AnyOver(Vec2 screenPoint) const {
    return std::any_of(_targets.begin(), _targets.end(),
                       [&](const PointerTarget* t) { return t->IsOver(screenPoint); });
}

namespace {
bool Quiet(const Input& input) {
    if (input.touchCount() > 0 || input.GetAxis(Input::kScrollWheel) != 0) return false;
    for (int b = 0; b < Input::kButtons; ++b)
        if (input.GetMouseButton(b) || input.GetMouseButtonDown(b) || input.GetMouseButtonUp(b)) return false;
    return true;
}
}  // namespace

bool EventSystem::IsPointerOverGameObject() const {
    const Input& input = GameInput();
    const Vec2 point = input.mousePosition();
    const uint64_t frame = GameClock().frameCount;
    const bool quiet = Quiet(input);
    // A moved pointer voids the kept answer. Otherwise it serves again within its own frame, or in
    // a later quiet frame if it was itself worked out as steady.
    if (_mouse.known && _mouse.point == point && (_mouse.frame == frame || (quiet && _mouse.steady)))
        return _mouse.over;
    const bool steady = quiet && std::none_of(_targets.begin(), _targets.end(),
                                              [](const PointerTarget* t) { return t->HoldsPress(); });
    _mouse = {true, steady, frame, point, AnyOver(point)};
    return _mouse.over;
}

bool EventSystem::IsPointerOverGameObject(int64_t fingerId) const {
    const Input& input = GameInput();
    for (int i = 0; i < input.touchCount(); ++i)
        if (input.GetTouch(i).fingerId == fingerId) return AnyOver(input.GetTouch(i).position);
    return false;
}

bool EventSystem::PressWidget(std::string_view name) {
    for (PointerTarget* t : _targets)
        if (t->PressByName(name)) return true;
    return false;
}

bool EventSystem::IsModal() const {
    return std::any_of(_targets.begin(), _targets.end(), [](const PointerTarget* t) { return t->IsModal(); });
}
