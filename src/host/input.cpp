// The input service: frame edges, finger phases and the wheel, and the one entry point every feed takes.
#include "host/input.h"

#include <algorithm>

const Touch& Input::GetTouch(int index) const {
    static const Touch kNone;
    return index >= 0 && index < touchCount() ? _touches[static_cast<size_t>(index)] : kNone;
}

void Input::BeginFrame() {
    std::fill(std::begin(_pressed), std::end(_pressed), false);
    std::fill(std::begin(_released), std::end(_released), false);
    _wheel = 0;
    std::erase_if(_touches, [](const Touch& t) {
        return t.phase == TouchPhase::ENDED || t.phase == TouchPhase::CANCELED;
    });
    for (Touch& t : _touches) t.phase = TouchPhase::STATIONARY;
}

void Input::DoPress(int button) {
    if (!Valid(button)) return;
    if (!_held[button]) _pressed[button] = true;
    _held[button] = true;
}

void Input::DoRelease(int button) {
    if (!Valid(button) || !_held[button]) return;
    _held[button] = false;
    _released[button] = true;
}

Touch* Input::Find(int64_t fingerId) {
    for (Touch& t : _touches)
        if (t.fingerId == fingerId && t.phase != TouchPhase::ENDED && t.phase != TouchPhase::CANCELED) return &t;
    return nullptr;
}

void Input::DoPressFinger(int64_t fingerId, Vec2 position) {
    if (Find(fingerId)) {  // a repeated press is a move
        DoMoveFinger(fingerId, position);
        return;
    }
    _touches.push_back({fingerId, position, TouchPhase::BEGAN});
}

void Input::DoMoveFinger(int64_t fingerId, Vec2 position) {
    Touch* t = Find(fingerId);
    if (!t) return;
    t->position = position;
    if (t->phase != TouchPhase::BEGAN) t->phase = TouchPhase::MOVED;
}

void Input::DoLiftFinger(int64_t fingerId, Vec2 position) {
    Touch* t = Find(fingerId);
    if (!t) return;
    t->position = position;
    t->phase = TouchPhase::ENDED;
}

void Input::DoReset() {
    for (int b = 0; b < kButtons; ++b) DoRelease(b);
    for (Touch& t : _touches)
        if (t.phase != TouchPhase::ENDED) t.phase = TouchPhase::CANCELED;
}

void Input::Apply(const InputAction& a) {
    if (_listener) _listener(a);
    using Kind = InputAction::Kind;
    switch (a.kind) {
        case Kind::MOVE_POINTER: _pointer = a.position; break;
        case Kind::PRESS: DoPress(a.button); break;
        case Kind::RELEASE: DoRelease(a.button); break;
        case Kind::SCROLL: _wheel += a.notches * kWheelPerNotch; break;
        case Kind::PRESS_FINGER: DoPressFinger(a.fingerId, a.position); break;
        case Kind::MOVE_FINGER: DoMoveFinger(a.fingerId, a.position); break;
        case Kind::LIFT_FINGER: DoLiftFinger(a.fingerId, a.position); break;
        case Kind::CANCEL_FINGER:
            if (Touch* t = Find(a.fingerId)) t->phase = TouchPhase::CANCELED;
            break;
        case Kind::RESET: DoReset(); break;
    }
}
