// The scroll view: a viewport that shows part of a larger content rectangle, dragged by the
// pointer or a finger and turned by the wheel, gliding on after a fling.
//
//   auto* scroll = viewport->Owner().AddComponent<ScrollRect>();
//   scroll->content = list;                          // a child of the viewport, anchored left
//   scroll->SetHorizontalNormalizedPosition(0);       // back to the start of the list
//
// The content is moved through its anchoredPosition and always kept over the viewport: a
// content wider than the viewport never shows a gap at either end, a narrower one sits at
// the start. After a drag (or a wheel turn) the speed falls off the way the camera's glide
// does: each second it loses decelerationRate times itself, frame by frame, until it is
// slower than a few units a second. Time is game time. The viewport masks its children.
#pragma once

#include "host/component.h"
#include "host/math.h"
#include "host/object.h"
#include "host/ui_canvas.h"

class ScrollRect : public Component {
public:
    ScrollRect() { _uiRole = UiRole::SCROLL_RECT; }
    static constexpr float kStopSpeed = 5;  // canvas units per second: slower than this stops

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // the scroll view's own rectangle when empty
    bool horizontal = true;
    bool vertical = false;
    bool inertia = true;
    float decelerationRate = 2;  // per second, as the camera's glide
    float wheelSpeed = 500;      // canvas units per second that one wheel notch adds
    Vec2 velocity;               // canvas units per second

    void Awake() override;
    void LateUpdate() override;

    // 0 with the content's start in view, 1 with its end; 0 when it all fits.
    float HorizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float position);  // also stops any glide
    void StopMovement() { velocity = {}; }
    bool IsDragging() const { return _dragging; }

    // Fed by the canvas that routes the pointer (pixels).
    void BeginDrag();
    void Drag(Vec2 screenDelta);
    void EndDrag();
    void Scroll(float wheel);  // the wheel axis: positive turns toward the start

private:
    RectTransform* Viewport() const;
    // Moves the content by `units` (canvas units, in the content's parent space) and keeps it
    // over the viewport; returns the movement that the bounds refused, per axis.
    Vec2 MoveContent(Vec2 units);
    bool _dragging = false;
    Vec2 _dragUnits;  // moved by drags since the last LateUpdate
};
