// The scroll view: drags and wheel turns move the content, the glide slows it down, and
// the bounds keep it over the viewport.
#include "host/ui_scroll.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/scene_object.h"

namespace {
// How much of each frame's drag speed goes into the fling's speed: the speed of the last
// few frames of a drag, so a finger held still before it lifts leaves nothing to glide.
constexpr float kDragSpeedBlend = 0.5f;
constexpr float kClampSlack = 1e-3f;  // pixels: a correction smaller than this is rounding

// The shift (pixels) that keeps [cMin, cMax] over [vMin, vMax]: a longer content covers the
// viewport, a shorter one sits at the start (the low end, or the high end for `startHigh`).
float Correction(float cMin, float cMax, float vMin, float vMax, bool startHigh) {
    if (cMax - cMin <= vMax - vMin) return startHigh ? vMax - cMax : vMin - cMin;
    if (cMin > vMin) return vMin - cMin;
    if (cMax < vMax) return vMax - cMax;
    return 0;
}

// Pixels per canvas unit of the content's anchoredPosition.
Vec2 ContentScale(const RectTransform& content) {
    UiNode parent;
    if (const SceneObject* p = content.Owner().Parent()) ResolveUiNode(*p, parent);
    return parent.toScreen.scale;
}
}  // namespace

void ScrollRect::Awake() {
    RectTransform* vp = Viewport();
    if (vp && !vp->Owner().GetComponent<RectMask>()) vp->Owner().AddComponent<RectMask>();
}

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

Vec2 ScrollRect::MoveContent(Vec2 units) {
    RectTransform* c = content.Get();
    RectTransform* vp = Viewport();
    if (!c || !vp) return {};
    if (!horizontal) units.x = 0;
    if (!vertical) units.y = 0;
    c->anchoredPosition = c->anchoredPosition + units;
    const Vec2 scale = ContentScale(*c);
    const UiRect cr = c->ScreenRect(), vr = vp->ScreenRect();
    Vec2 fix;
    if (horizontal && scale.x > 1e-6f) fix.x = Correction(cr.xMin, cr.xMax, vr.xMin, vr.xMax, false) / scale.x;
    if (vertical && scale.y > 1e-6f) fix.y = Correction(cr.yMin, cr.yMax, vr.yMin, vr.yMax, true) / scale.y;
    c->anchoredPosition = c->anchoredPosition + fix;
    return {std::fabs(fix.x * scale.x) > kClampSlack ? fix.x : 0, std::fabs(fix.y * scale.y) > kClampSlack ? fix.y : 0};
}

float ScrollRect::HorizontalNormalizedPosition() const {
    const RectTransform* c = content.Get();
    const RectTransform* vp = Viewport();
    if (!c || !vp) return 0;
    const UiRect cr = c->ScreenRect(), vr = vp->ScreenRect();
    if (cr.Width() <= vr.Width()) return 0;
    return std::clamp((vr.xMin - cr.xMin) / (cr.Width() - vr.Width()), 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
    velocity = {};
    RectTransform* c = content.Get();
    RectTransform* vp = Viewport();
    if (!c || !vp) return;
    const UiRect cr = c->ScreenRect(), vr = vp->ScreenRect();
    const float n = std::clamp(position, 0.0f, 1.0f);
    const float wanted = vr.xMin - n * std::max(0.0f, cr.Width() - vr.Width());
    const Vec2 scale = ContentScale(*c);
    if (scale.x > 1e-6f) c->anchoredPosition.x += (wanted - cr.xMin) / scale.x;
    MoveContent({});
}

void ScrollRect::BeginDrag() {
    _dragging = true;
    velocity = {};
    _dragUnits = {};
}

void ScrollRect::Drag(Vec2 screenDelta) {
    const RectTransform* c = content.Get();
    if (!c) return;
    const Vec2 scale = ContentScale(*c);
    const Vec2 units{scale.x > 1e-6f ? screenDelta.x / scale.x : 0, scale.y > 1e-6f ? screenDelta.y / scale.y : 0};
    _dragUnits = _dragUnits + units;
    MoveContent(units);
}

void ScrollRect::EndDrag() { _dragging = false; }

void ScrollRect::Scroll(float wheel) {
    const float push = wheel / Input::kWheelPerNotch * wheelSpeed;
    // Turning the wheel up goes toward the start: the content moves right, or down.
    const Vec2 push2 = horizontal ? Vec2{push, 0} : Vec2{0, -push};
    if (inertia)
        velocity = velocity + push2;
    else if (decelerationRate > 0)
        MoveContent(push2 / decelerationRate);
}

void ScrollRect::LateUpdate() {
    const float dt = GameClock().deltaTime;
    if (_dragging) {
        if (dt > 0) {
            const Vec2 now = _dragUnits / dt;
            velocity = velocity + (now - velocity) * kDragSpeedBlend;
        }
        _dragUnits = {};
        MoveContent({});
        return;
    }
    _dragUnits = {};
    if (!inertia || velocity.Magnitude() < kStopSpeed) velocity = {};
    if (dt <= 0 || velocity.SqrMagnitude() == 0) {
        MoveContent({});
        return;
    }
    velocity = velocity * (1 - std::min(1.0f, decelerationRate * dt));
    const Vec2 refused = MoveContent(velocity * dt);
    if (refused.x != 0) velocity.x = 0;
    if (refused.y != 0) velocity.y = 0;
}
