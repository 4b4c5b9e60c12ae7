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

void Input::Press(int button) {
    if (!Valid(button)) return;
    if (!_held[button]) _pressed[button] = true;
    _held[button] = true;
}

void Input::Release(int button) {
    if (!Valid(button) || !_held[button]) return;
    _held[button] = false;
    _released[button] = true;
}

Touch* Input::Find(int64_t fingerId) {
    for (Touch& t : _touches)
        if (t.fingerId == fingerId && t.phase != TouchPhase::ENDED && t.phase != TouchPhase::CANCELED) return &t;
    return nullptr;
}

void Input::PressFinger(int64_t fingerId, Vec2 position) {
    if (Find(fingerId)) {  // a repeated press is a move
        MoveFinger(fingerId, position);
        return;
    }
    _touches.push_back({fingerId, position, TouchPhase::BEGAN});
}

void Input::MoveFinger(int64_t fingerId, Vec2 position) {
    Touch* t = Find(fingerId);
    if (!t) return;
    t->position = position;
    if (t->phase != TouchPhase::BEGAN) t->phase = TouchPhase::MOVED;
}

void Input::LiftFinger(int64_t fingerId, Vec2 position) {
    Touch* t = Find(fingerId);
    if (!t) return;
    t->position = position;
    t->phase = TouchPhase::ENDED;
}

void Input::CancelFinger(int64_t fingerId) {
    if (Touch* t = Find(fingerId)) t->phase = TouchPhase::CANCELED;
}

void Input::Reset() {
    for (int b = 0; b < kButtons; ++b) Release(b);
    for (Touch& t : _touches)
        if (t.phase != TouchPhase::ENDED) t.phase = TouchPhase::CANCELED;
}
