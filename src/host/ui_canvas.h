// The interface's frame: the canvas that maps the 1280 x 720 design onto the window, the
// rectangles widgets are laid out in, groups that fade or mask a subtree, and the routing of
// the pointer and fingers to the widget under them.
//
//   SceneObject* root = SceneObject::Create("Canvas");
//   root->AddComponent<Canvas>();                                   // 1280 x 720 units at 16:9
//   RectTransform* bar = CreateUiObject("GoldBar", root);
//   bar->Place({1, 1}, {1, 1}, {-20, -20}, {300, 48});              // top-right corner, 20 units in
//
// Scale rule: one canvas unit is min(width / 960, height / 720) pixels. A 16:9 window shows
// exactly the 1280 x 720 design; any window keeps the middle 960 x 720 whole, and a wider,
// narrower or taller one moves whatever is anchored to its edges. So windows stay within
// 960 units of width and bars and buttons hang on the edges: a 4:3 window is 960 x 720
// units, a portrait 720 x 1280 one 960 x 1707 (text a third larger than if the whole 1280
// had to fit), an ultrawide 2560 x 1080 one 1707 x 720.
// Rectangles stay axis-aligned: an object's local scale (x, y) scales its widget and its
// children about the pivot; the objects' positions and rotations are not used.
// Objects under a canvas without a RectTransform pass their parent's rectangle through.
//
// Pointer routing: a press (mouse button 0 or a finger) belongs to the topmost widget under
// it until it is released: a Button clicks if the release is over it too, a ScrollRect takes
// the press over once it has moved ten canvas units, a Slider follows it from the first moment. While fingers are down the mouse pointer
// is left alone, since touch screens report their first finger as the pointer as well.
// Which widget a press belongs to is settled once, by the first canvas to see it, so a click
// that opens something under the pointer (even on another canvas) is not clicked again.
// A ModalLayer is the top of the interface while it is up: nothing drawn before it answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/event_system.h"
#include "host/math.h"
#include "host/object.h"

class SceneObject;
class Button;
class ScrollRect;
class Slider;
struct DrawList;

// --- Rectangles ------------------------------------------------------------------

struct UiRect {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    static UiRect FromMinSize(Vec2 min, Vec2 size) { return {min.x, min.y, min.x + size.x, min.y + size.y}; }
    float Width() const { return xMax - xMin; }
    float Height() const { return yMax - yMin; }
    Vec2 Min() const { return {xMin, yMin}; }
    Vec2 Max() const { return {xMax, yMax}; }
    Vec2 Size() const { return {Width(), Height()}; }
    Vec2 Center() const { return {(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f}; }
    bool Empty() const { return xMax <= xMin || yMax <= yMin; }
    bool Contains(Vec2 p) const { return p.x >= xMin && p.x < xMax && p.y >= yMin && p.y < yMax; }
    bool Overlaps(const UiRect& o) const { return xMin < o.xMax && o.xMin < xMax && yMin < o.yMax && o.yMin < yMax; }
    UiRect Intersect(const UiRect& o) const;
    UiRect Union(const UiRect& o) const;
    friend bool operator==(const UiRect& a, const UiRect& b) { return a.Min() == b.Min() && a.Max() == b.Max(); }
};

// Maps canvas units to pixels: p * scale + offset (the scales are never negative).
struct UiTransform {
    Vec2 scale{1, 1};
    Vec2 offset;
    Vec2 Apply(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    UiRect Apply(const UiRect& r) const;
    // This transform after `inner`: Apply(inner.Apply(p)).
    UiTransform After(const UiTransform& inner) const;
    static UiTransform ScaleAbout(Vec2 point, Vec2 s) { return {s, {point.x * (1 - s.x), point.y * (1 - s.y)}}; }
};

// Cuts a quad down to `clip`, moving its texture coordinates with its edges; false when
// nothing is left.
bool ClipQuad(UiRect& rect, UiRect& uv, const UiRect& clip);

// Where a widget's object sits: its rectangle in canvas units (in the space of its parent's
// rectangle) and the transform that takes that space, with the object's own scale, to pixels.
struct UiNode {
    UiRect rect;
    UiTransform toScreen;
    UiRect ScreenRect() const { return toScreen.Apply(rect); }
};

// Resolves an object against its parents up to its canvas; false (and the whole screen at
// scale 1) when no canvas is above it.
bool ResolveUiNode(const SceneObject& object, UiNode& out);

// --- The rectangle of a widget ----------------------------------------------------------

// Anchors are fractions of the parent's rectangle; with both anchors at one point the size
// is `sizeDelta`, with them apart the rectangle stretches with the parent and `sizeDelta` is
// added to the stretch. `anchoredPosition` places the pivot relative to the anchors' point.
class RectTransform : public Component {
public:
    RectTransform() { _uiRole = UiRole::RECT_TRANSFORM; }
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // A fixed-size rectangle hung from one anchor point.
    void Place(Vec2 anchor, Vec2 pivotPoint, Vec2 position, Vec2 size);
    // Stretched between two anchors, inset by the given margins (canvas units).
    void Stretch(Vec2 min = {0, 0}, Vec2 max = {1, 1}, float left = 0, float bottom = 0, float right = 0,
                 float top = 0);

    // This rectangle inside a parent rectangle (both in canvas units).
    UiRect RectIn(const UiRect& parent) const;
    // Resolved against the parents as they are now.
    UiRect Rect() const;
    UiRect ScreenRect() const;
    float Width() const { return Rect().Width(); }
    float Height() const { return Rect().Height(); }
    // Changes the size along one axis, keeping anchors and pivot.
    void SetWidth(float width);
    void SetHeight(float height);
};

// Creates an object with a RectTransform (centred, 100 x 100) under `parent`.
RectTransform* CreateUiObject(std::string name, SceneObject* parent);

// Fades a subtree (alpha multiplies every widget under it) and can take it out of the
// pointer's reach or make its buttons inert.
class CanvasGroup : public Component {
public:
    CanvasGroup();
    ~CanvasGroup() override;
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;
    // Whether any group, anywhere, is enabled and makes its buttons inert: while none is, a
    // button need not look for one above it (the question every button asks every frame).
    static bool AnyInert();
};

// Widgets under this object are drawn, and reached by the pointer, only inside its rectangle.
class RectMask : public Component {
public:
    RectMask() { _uiRole = UiRole::RECT_MASK; }
};

// Makes its object's subtree the one thing the pointer reaches while it is up: widgets drawn
// before it (earlier on its canvas, or on any canvas under it) answer neither the pointer nor
// a press by name, and the whole screen counts as covered, so the world hears no taps, drags
// or pans. Widgets drawn after it (its own, a window shown over it) answer as ever.
class ModalLayer : public Component {
public:
    ~ModalLayer() override;
    void Awake() override;
    void OnDestroy() override;
    // Active, not on its way out, and no group above takes it out of the pointer's reach.
    bool IsUp() const;
};

// --- The canvas -------------------------------------------------------------------------

class Canvas : public Component, public PointerTarget {
public:
    static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
    static constexpr float kSafeWidth = 960;  // the width every window shows whole
    static constexpr float kDragThreshold = 10;  // canvas units a press moves before it drags

    int sortingOrder = 0;  // higher is drawn over lower; equal ones in the order they woke

    ~Canvas() override;
    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The drawable's size, shared by every canvas; the frame loop sets it each frame.
    static void SetScreenSize(int width, int height);
    static Vec2 ScreenSize();
    static float ScaleFactor();  // pixels per canvas unit
    // The player's interface size in pixels per canvas unit, never more than the rule above gives
    // (so every window still fits); 0 for the rule alone.
    static void SetFixedScale(float pixelsPerUnit);
    static Vec2 Size();          // the screen in canvas units
    // Live canvases, bottom first.
    static const std::vector<Canvas*>& All();
    // Whether any canvas holds a press (one let go this frame included).
    static bool AnyPressHeld();

    // The object the pointer would take at a point: the last widget in drawing order that
    // catches the pointer (an image or picture marked as a raycast target, a button, a scroll
    // view) and contains it, over every canvas; null when the point is on the world.
    static SceneObject* PickAt(Vec2 screenPoint);
    SceneObject* PickInThis(Vec2 screenPoint) const;

    // PointerTarget: a widget is under the point, or the point is where a press that began on
    // this canvas's widgets is now (until the end of the frame it is released in, so whoever
    // asks, before or after the canvas's turn, hears the same).
    bool IsOver(Vec2 screenPoint) const override;
    // Clicks the active, interactable button of that name as a tap would, unless a modal
    // layer is drawn over it.
    bool PressByName(std::string_view name) override;
    // A modal layer is up on this canvas.
    bool IsModal() const override;
    bool HoldsPress() const override { return !_presses.empty(); }

    // True while a press holds `button` and is over it (the pressed look).
    bool IsHolding(const Button& button) const;

private:
    struct Press {
        bool mouse = false;
        int64_t finger = 0;
        Vec2 start, position;
        Ref<Button> button;
        Ref<ScrollRect> scroll;
        Ref<Slider> slider;  // set where the press is, as long as it is held
        bool dragging = false;
        bool ended = false;  // released this frame; forgotten at the canvas's next turn
    };
    Press* Find(bool mouse, int64_t finger);
    void Begin(bool mouse, int64_t finger, Vec2 position);
    void Move(Press& press, Vec2 position);
    void End(bool mouse, int64_t finger, Vec2 position, bool completed);
    void RouteFingers();
    void RouteMouse();
    void RouteWheel();
    void JoinEventSystem();

    std::vector<Press> _presses;
    Ref<EventSystem> _eventSystem;
    bool _listed = false;
};

// Appends every active canvas's widgets to `out`, after whatever it holds, as batches drawn
// in screen pixels from `out.uiFirstBatch` on. Widgets draw in hierarchy order (parents
// under children, later siblings on top); pictures that do not overlap are regrouped so that
// those sharing a texture go in one batch.
void BuildUiDrawList(DrawList& out);
