// The player's pointer, fingers and wheel as the game reads them during a frame.
//
//   if (GameInput().GetMouseButtonUp(0)) Pick(GameInput().mousePosition());
//   for (int i = 0; i < GameInput().touchCount(); ++i) Use(GameInput().GetTouch(i));
//   float w = GameInput().GetAxis(Input::kScrollWheel);
//
// Backends and input scripts feed it between frames (Press, Release, MoveFinger...);
// the frame loop calls BeginFrame before they do, which ends last frame's edges, wheel
// and lifted fingers. A frame shows each button edge at the pointer's place when it
// happened: a press after a release of the same button, or a pointer move after an edge,
// waits (with everything fed after it) for the next frame, so two quick taps stay two taps
// even when a slow frame gathers both. Positions are drawable pixels with the origin at the
// bottom-left.
// A touch screen also drives the primary pointer with its first finger (the backend
// reports both), so the gestures that read only the pointer work with fingers too.
// Keys work as buttons do: a frame shows a key's press and release edges, and a key pressed
// again after its release in one frame waits for the next.
//
//   if (GameInput().GetKeyDown(Key::ESCAPE)) CloseTopWindow();
//   if (GameInput().GetKey(Key::LEFT)) Pan(-speed * dt, 0);
//
// Every feed is also an InputAction handed to a listener, which is how --record works.
// Whether the window has the focus is told apart: it is not input, and is never recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/math.h"

// The keys the game answers to; each backend maps its own key codes onto these.
enum class Key : uint8_t {
    LEFT, RIGHT, UP, DOWN, W, A, S, D, PLUS, MINUS, PAGE_UP, PAGE_DOWN, SPACE, HOME, B, DELETE, ESCAPE, F11
};
constexpr int kKeyCount = static_cast<int>(Key::F11) + 1;
// A key's name as scripts write it: "left", "w", "plus", "page_up", "delete", "escape", "f11"...
std::string_view KeyName(Key key);
// The key of that name; none for a name the game does not know.
std::optional<Key> KeyNamed(std::string_view name);

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, CANCELED };

struct Touch {
    int64_t fingerId = 0;
    Vec2 position;  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::BEGAN;
};

// One thing fed to the input service, as a backend or an input script hands it over.
struct InputAction {
    enum class Kind {
        MOVE_POINTER, PRESS, RELEASE, SCROLL, PRESS_FINGER, MOVE_FINGER, LIFT_FINGER, CANCEL_FINGER, RESET,
        PRESS_KEY, RELEASE_KEY
    };
    Kind kind = Kind::MOVE_POINTER;
    Vec2 position;       // MOVE_POINTER and the finger kinds but CANCEL_FINGER
    int button = 0;      // PRESS and RELEASE
    float notches = 0;   // SCROLL
    int64_t fingerId = 0;
    Key key = Key::LEFT;  // PRESS_KEY and RELEASE_KEY
    friend bool operator==(const InputAction&, const InputAction&) = default;

    static InputAction Of(Kind kind) {
        InputAction a;
        a.kind = kind;
        return a;
    }
    static InputAction Pointer(Vec2 at) {
        InputAction a = Of(Kind::MOVE_POINTER);
        a.position = at;
        return a;
    }
    static InputAction Button(Kind pressOrRelease, int button) {
        InputAction a = Of(pressOrRelease);
        a.button = button;
        return a;
    }
    static InputAction Wheel(float notches) {
        InputAction a = Of(Kind::SCROLL);
        a.notches = notches;
        return a;
    }
    static InputAction KeyAction(Kind pressOrRelease, Key key) {
        InputAction a = Of(pressOrRelease);
        a.key = key;
        return a;
    }
    static InputAction Finger(Kind kind, int64_t fingerId, Vec2 at = {}) {
        InputAction a = Of(kind);
        a.fingerId = fingerId;
        a.position = at;
        return a;
    }
};

class Input {
public:
    static constexpr std::string_view kScrollWheel = "Mouse ScrollWheel";
    static constexpr int kButtons = 3;  // left, right, middle
    // What one notch of a wheel adds to the scroll axis.
    static constexpr float kWheelPerNotch = 0.1f;

    // --- Read during a frame
    bool GetMouseButtonDown(int button) const { return Valid(button) && _pressed[button]; }
    bool GetMouseButton(int button) const { return Valid(button) && _held[button]; }
    bool GetMouseButtonUp(int button) const { return Valid(button) && _released[button]; }
    Vec2 mousePosition() const { return _pointer; }
    int touchCount() const { return static_cast<int>(_touches.size()); }
    // Fingers in the order they came down; a lifted one is still listed, ENDED, in the
    // frame it was lifted. Out of range gives a default touch.
    const Touch& GetTouch(int index) const;
    // Kept for the length of one frame: the wheel's notches times kWheelPerNotch (up is
    // positive); any other axis reads 0.
    float GetAxis(std::string_view axis) const { return axis == kScrollWheel ? _wheel : 0.0f; }
    bool GetKeyDown(Key key) const { return _keyPressed[Index(key)]; }
    bool GetKey(Key key) const { return _keyHeld[Index(key)]; }
    bool GetKeyUp(Key key) const { return _keyReleased[Index(key)]; }
    // Whether the window has the keyboard's focus (always, without a window).
    bool HasFocus() const { return _focused; }

    // --- Fed between frames
    void BeginFrame();
    void MovePointer(Vec2 position) { Apply(InputAction::Pointer(position)); }
    // A press and then a release in one frame show both edges (a tap); a release and then
    // a press are two frames.
    void Press(int button) { Apply(InputAction::Button(Kind::PRESS, button)); }
    void Release(int button) { Apply(InputAction::Button(Kind::RELEASE, button)); }
    void Scroll(float notches) { Apply(InputAction::Wheel(notches)); }
    void PressFinger(int64_t fingerId, Vec2 at) { Apply(InputAction::Finger(Kind::PRESS_FINGER, fingerId, at)); }
    void MoveFinger(int64_t fingerId, Vec2 at) { Apply(InputAction::Finger(Kind::MOVE_FINGER, fingerId, at)); }
    void LiftFinger(int64_t fingerId, Vec2 at) { Apply(InputAction::Finger(Kind::LIFT_FINGER, fingerId, at)); }
    void CancelFinger(int64_t fingerId) { Apply(InputAction::Finger(Kind::CANCEL_FINGER, fingerId)); }
    void PressKey(Key key) { Apply(InputAction::KeyAction(Kind::PRESS_KEY, key)); }
    void ReleaseKey(Key key) { Apply(InputAction::KeyAction(Kind::RELEASE_KEY, key)); }
    // The window gained or lost the focus (or was minimised); losing it also lets everything go.
    void SetFocus(bool focused);
    // Everything up, keys included, nothing moving: when the window loses focus or a script starts afresh.
    void Reset() { Apply(InputAction::Of(Kind::RESET)); }
    // The pointer left the window (or came back, or moved) with only the buttons in
    // `buttonsDown` (bit b for button b) still down: each held button not among them was let
    // go where nobody saw it, and is released here.
    void SyncButtons(unsigned buttonsDown);
    // What every feed above comes down to.
    void Apply(const InputAction& action);
    // Actions fed this frame that wait for the next one.
    size_t WaitingCount() const { return _waiting.size(); }
    // Told of every action from now on, in order, before it takes effect; empty for nobody.
    void SetListener(std::function<void(const InputAction&)> listener) { _listener = std::move(listener); }

private:
    using Kind = InputAction::Kind;
    static bool Valid(int button) { return button >= 0 && button < kButtons; }
    static size_t Index(Key key) { return static_cast<size_t>(key); }
    Touch* Find(int64_t fingerId);
    void DoPress(int button);
    void DoRelease(int button);
    void DoPressFinger(int64_t fingerId, Vec2 position);
    void DoMoveFinger(int64_t fingerId, Vec2 position);
    void DoLiftFinger(int64_t fingerId, Vec2 position);
    void DoPressKey(Key key);
    void DoReleaseKey(Key key);
    void DoReset();
    void Do(const InputAction& action);
    bool MustWait(const InputAction& action) const;

    bool _held[kButtons] = {};
    bool _pressed[kButtons] = {};
    bool _released[kButtons] = {};
    Vec2 _pointer;
    float _wheel = 0;
    bool _keyHeld[kKeyCount] = {};
    bool _keyPressed[kKeyCount] = {};
    bool _keyReleased[kKeyCount] = {};
    bool _focused = true;
    std::vector<Touch> _touches;
    std::vector<InputAction> _waiting;  // in the order they were fed
    std::function<void(const InputAction&)> _listener;
};
