// The player's pointer, fingers and wheel as the game reads them during a frame.
//
//   if (GameInput().GetMouseButtonUp(0)) Pick(GameInput().mousePosition());
//   for (int i = 0; i < GameInput().touchCount(); ++i) Use(GameInput().GetTouch(i));
//   float w = GameInput().GetAxis(Input::kScrollWheel);
//
// Backends and input scripts feed it between frames (Press, Release, MoveFinger...);
// the frame loop calls BeginFrame before they do, which ends last frame's edges, wheel
// and lifted fingers. Positions are drawable pixels with the origin at the bottom-left.
// A touch screen also drives the primary pointer with its first finger (the backend
// reports both), so the gestures that read only the pointer work with fingers too.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/math.h"

enum class TouchPhase { BEGAN, MOVED, STATIONARY, ENDED, CANCELED };

struct Touch {
    int64_t fingerId = 0;
    Vec2 position;  // pixels, origin bottom-left
    TouchPhase phase = TouchPhase::BEGAN;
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

    // --- Fed between frames
    void BeginFrame();
    void MovePointer(Vec2 position) { _pointer = position; }
    void Press(int button);    // a press and a release in one frame show both edges
    void Release(int button);
    void Scroll(float notches) { _wheel += notches * kWheelPerNotch; }
    void PressFinger(int64_t fingerId, Vec2 position);
    void MoveFinger(int64_t fingerId, Vec2 position);
    void LiftFinger(int64_t fingerId, Vec2 position);
    void CancelFinger(int64_t fingerId);
    // Everything up, nothing moving: when the window loses focus or a script starts afresh.
    void Reset();

private:
    static bool Valid(int button) { return button >= 0 && button < kButtons; }
    Touch* Find(int64_t fingerId);

    bool _held[kButtons] = {};
    bool _pressed[kButtons] = {};
    bool _released[kButtons] = {};
    Vec2 _pointer;
    float _wheel = 0;
    std::vector<Touch> _touches;
};
