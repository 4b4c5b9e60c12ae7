// The input service: frame edges, finger phases and the wheel, and the one entry point every feed takes.
#include "host/input.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {
// Turns fed input actions into the state a frame reads: held flags, one-frame edges, touches,
// pointer and wheel. Each action enters through Apply, which tells the listener and then either
// runs it through Do or queues it in _waiting when MustWait finds it would blur an edge already
// shown. BeginFrame wipes the one-frame state and then replays the queue through the same Do, so
// it has to run before the new frame's feeds. The name table is indexed by Key's value, so its
// order must match the enum.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "left", "right", "up", "down", "w", "a", "s", "d", "plus", "minus",
    "page_up", "page_down", "space", "home", "b", "delete", "escape", "f11"};
}  // namespace

std::string_view KeyName(Key key) { return kKeyNames[static_cast<size_t>(key)]; }

std::optional<Key> KeyNamed(std::string_view name) {
    for (size_t i = 0; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

// The reference points into _touches, so a later feed or BeginFrame may invalidate it; the static
// fallback lives on.
const Touch& Input::GetTouch(int index) const {
    static const Touch kNone;
    return index >= 0 && index < touchCount() ? _touches[static_cast<size_t>(index)] : kNone;
}

void Input::BeginFrame() {
    std::fill(std::begin(_pressed), std::end(_pressed), false);
    std::fill(std::begin(_released), std::end(_released), false);
    std::fill(std::begin(_keyPressed), std::end(_keyPressed), false);
    std::fill(std::begin(_keyReleased), std::end(_keyReleased), false);
    _wheel = 0;
    // Fingers ended last frame go before the queue is replayed, since MustWait would otherwise
    // still find their ids and hold back a new press of them.
    std::erase_if(_touches, [](const Touch& t) {
        return t.phase == TouchPhase::ENDED || t.phase == TouchPhase::CANCELED;
    });
    for (Touch& t : _touches) t.phase = TouchPhase::STATIONARY;
    // What waited since last frame comes first, up to the next thing that must wait again.
    size_t done = 0;
    while (done < _waiting.size() && !MustWait(_waiting[done])) Do(_waiting[done++]);
    // Replayed actions went straight to Do, not Apply, so the listener does not hear them twice.
    _waiting.erase(_waiting.begin(), _waiting.begin() + static_cast<std::ptrdiff_t>(done));
}

namespace {
// A backlog this long means frames have stopped coming fast enough to matter: act at once.
constexpr size_t kMaxWaiting = 4096;
}  // namespace

bool Input::MustWait(const InputAction& a) const {
    switch (a.kind) {
        case Kind::PRESS:
            return Valid(a.button) && _released[a.button];
        case Kind::PRESS_KEY:
            return _keyReleased[Index(a.key)];
        case Kind::MOVE_POINTER: {
            // A move to the same place never waits, so a script's "down X Y" followed by "up X Y"
            // at one spot stays a tap within one frame.
            if (a.position == _pointer) return false;
            // Button edges alone hold back a move: after a press at (10, 10), a move to (20, 20)
            // waits, and the frame still reads the press at (10, 10). Key edges do not matter
            // here.
            for (int b = 0; b < kButtons; ++b)
                if (_pressed[b] || _released[b]) return true;
            return false;
        }
        case Kind::PRESS_FINGER:
            for (const Touch& t : _touches)
                if (t.fingerId == a.fingerId && (t.phase == TouchPhase::ENDED || t.phase == TouchPhase::CANCELED))
                    return true;
            return false;
        default:
            return false;
    }
}

void Input::DoPress(int button) {
    if (!Valid(button)) return;
    // The edge appears only when the button was up, so a repeated press while held changes
    // nothing.
    if (!_held[button]) _pressed[button] = true;
    _held[button] = true;
}

void Input::DoRelease(int button) {
    if (!Valid(button) || !_held[button]) return;
    _held[button] = false;
    _released[button] = true;
}

// Finds only fingers still down; an ended or cancelled entry with the same id is passed over.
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
    // BEGAN outlasts moves in the same frame, so the reader still sees that the finger has just
    // come down.
    if (t->phase != TouchPhase::BEGAN) t->phase = TouchPhase::MOVED;
}

void Input::DoLiftFinger(int64_t fingerId, Vec2 position) {
    Touch* t = Find(fingerId);
    if (!t) return;
    t->position = position;
    t->phase = TouchPhase::ENDED;
}

void Input::DoPressKey(Key key) {
    if (!_keyHeld[Index(key)]) _keyPressed[Index(key)] = true;
    _keyHeld[Index(key)] = true;
}

void Input::DoReleaseKey(Key key) {
    if (!_keyHeld[Index(key)]) return;
    _keyHeld[Index(key)] = false;
    _keyReleased[Index(key)] = true;
}

// Relies on DoRelease and DoReleaseKey ignoring what is not held: only buttons and keys that were
// down get a release edge. Fingers already ENDED keep that phase.
void Input::DoReset() {
    for (int b = 0; b < kButtons; ++b) DoRelease(b);
    for (int k = 0; k < kKeyCount; ++k) DoReleaseKey(static_cast<Key>(k));
    for (Touch& t : _touches)
        if (t.phase != TouchPhase::ENDED) t.phase = TouchPhase::CANCELED;
}

void Input::SetFocus(bool focused) {
    if (!focused) Reset();  // a key or button let go elsewhere must not stay held here
    _focused = focused;
}

void Input::SyncButtons(unsigned buttonsDown) {
    // With buttons 0 and 2 held and buttonsDown = 4 (bit 2), only button 0 is released. Release
    // goes through Apply, so the listener hears it too.
    for (int b = 0; b < kButtons; ++b)
        if (_held[b] && !(buttonsDown & (1u << b))) Release(b);
}

void Input::Apply(const InputAction& a) {
    if (_listener) _listener(a);
    // Once one action waits, all later ones queue behind it to keep their order, even those that
    // would not need to wait themselves.
    if (_waiting.size() < kMaxWaiting && (!_waiting.empty() || MustWait(a))) {
        _waiting.push_back(a);
        return;
    }
    Do(a);
}

void Input::Do(const InputAction& a) {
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
        case Kind::PRESS_KEY: DoPressKey(a.key); break;
        case Kind::RELEASE_KEY: DoReleaseKey(a.key); break;
    }
}
