// Rectangles and their resolution against the canvas, and the canvas itself: the list of
// live canvases, the screen's scale, picking the widget under a point, and routing presses.
#include "host/ui_canvas.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/scene_object.h"
#include "host/ui_scroll.h"
#include "host/ui_tree.h"
#include "host/ui_widgets.h"

// --- Rectangles -----------------------------------------------------------------

UiRect UiRect::Intersect(const UiRect& o) const {
    // Rectangles that do not meet give an inverted result: x 0..10 against 20..30 yields xMin 20
    // and xMax 10. Empty() reports that and Contains() rejects every point of it, so callers need
    // no separate overlap test.
    return {std::max(xMin, o.xMin), std::max(yMin, o.yMin), std::min(xMax, o.xMax), std::min(yMax, o.yMax)};
}

UiRect UiRect::Union(const UiRect& o) const {
    // An empty rectangle is not ignored here: its corners still stretch the result.
    return {std::min(xMin, o.xMin), std::min(yMin, o.yMin), std::max(xMax, o.xMax), std::max(yMax, o.yMax)};
}

UiRect UiTransform::Apply(const UiRect& r) const {
    // Two opposite corners are enough because the transform only scales and shifts. The min and
    // max keep the result's edges in order.
    const Vec2 a = Apply(r.Min()), b = Apply(r.Max());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

UiTransform UiTransform::After(const UiTransform& inner) const {
    // Expands scale * (inner.scale * p + inner.offset) + offset. With outer scale 2, offset 10 and
    // inner scale 0.5, offset 4, the result is scale 1, offset 18: p = 6 gives 7 inside, then 24
    // either way.
    return {{scale.x * inner.scale.x, scale.y * inner.scale.y},
            {scale.x * inner.offset.x + offset.x, scale.y * inner.offset.y + offset.y}};
}

bool ClipQuad(UiRect& rect, UiRect& uv, const UiRect& clip) {
    const UiRect cut = rect.Intersect(clip);
    if (cut.Empty()) return false;
    // An uncut quad leaves early, so its texture coordinates stay exactly as given.
    if (cut == rect) return true;
    // Neither divisor can be zero here: the cut is not empty and lies inside rect, so rect has
    // width and height.
    const float w = rect.Width(), h = rect.Height();
    const auto u = [&](float x) { return uv.xMin + (uv.xMax - uv.xMin) * (x - rect.xMin) / w; };
    const auto v = [&](float y) { return uv.yMin + (uv.yMax - uv.yMin) * (y - rect.yMin) / h; };
    // The lambdas read rect and uv by reference, so uv has to be worked out before rect is
    // replaced. A quad at x 0..100 with u 0..1, cut from x = 25, starts at u = 0.25.
    uv = {u(cut.xMin), v(cut.yMin), u(cut.xMax), v(cut.yMax)};
    rect = cut;
    return true;
}

// --- Resolution -------------------------------------------------------------------

namespace {
float g_screenWidth = Canvas::kReferenceWidth, g_screenHeight = Canvas::kReferenceHeight;
// Pixels per canvas unit; 0 means that no fixed scale is set and ScaleFactor follows the window
// alone.
float g_fixedScale = 0;

UiNode ScreenNode() {
    UiNode n;
    n.rect = {0, 0, g_screenWidth, g_screenHeight};
    return n;
}
}  // namespace

namespace {
// The first component of `o` in that role, as GetComponent would find it.
template <class T>
const T* FirstInRole(const SceneObject& o, Component::UiRole role) {
    // The cast relies on the role alone, so a component may report a role only if it really is of
    // the matching type. Disabled components are returned too; callers that care check `enabled`
    // themselves.
    for (size_t i = 0; i < o.ComponentCount(); ++i)
        if (o.ComponentAt(i)->InterfaceRole() == role) return static_cast<const T*>(o.ComponentAt(i));
    return nullptr;
}
}  // namespace

UiNode ChildUiNode(const UiNode& parent, const SceneObject& child) {
    const auto* rt = FirstInRole<RectTransform>(child, Component::UiRole::RECT_TRANSFORM);
    // Without a RectTransform the object's own scale is skipped as well, not just its rectangle.
    if (!rt) return parent;
    UiNode n;
    n.rect = rt->RectIn(parent.rect);
    const Vec3 s = child.LocalScale();
    const Vec2 pivotPoint{n.rect.xMin + rt->pivot.x * n.rect.Width(), n.rect.yMin + rt->pivot.y * n.rect.Height()};
    // The scale goes into the transform and never into `rect`, so children are laid out in the
    // unscaled rectangle and shrink or grow with it on screen. For x 100..300, pivot 0.5 and scale
    // 0.5, the pivot stays at 200 and the edges land on 150 and 250. The absolute value keeps
    // scales from going negative, so a negative local scale does not mirror a widget.
    n.toScreen = parent.toScreen.After(UiTransform::ScaleAbout(pivotPoint, {std::fabs(s.x), std::fabs(s.y)}));
    return n;
}

UiVisit CanvasRootVisit() {
    UiVisit v;
    const float f = Canvas::ScaleFactor();
    const Vec2 size = Canvas::Size();
    v.node.rect = {0, 0, size.x, size.y};
    v.node.toScreen = {{f, f}, {0, 0}};
    // The clip is in pixels, unlike node.rect, which is in canvas units. Masks and picking compare
    // it with screen rectangles.
    v.clip = {0, 0, g_screenWidth, g_screenHeight};
    return v;
}

bool ResolveUiNode(const SceneObject& object, UiNode& out) {
    // The canvas object ends the climb and takes the whole canvas, whatever RectTransform it may
    // carry.
    if (object.GetComponent<Canvas>()) {
        out = CanvasRootVisit().node;
        return true;
    }
    const SceneObject* parent = object.Parent();
    if (!parent) {
        // A top object without a canvas stands for the screen itself, and its own RectTransform is
        // not applied. `out` is filled even when the result is false, which lets Rect() and
        // ScreenRect() ignore the return value.
        out = ScreenNode();
        return false;
    }
    UiNode above;
    const bool found = ResolveUiNode(*parent, above);
    out = ChildUiNode(above, object);
    return found;
}

namespace ui_detail {
void ApplyGroup(const SceneObject& object, UiVisit& visit) {
    for (size_t i = 0; i < object.ComponentCount(); ++i) {
        const Component* c = object.ComponentAt(i);
        if (c->InterfaceRole() != Component::UiRole::CANVAS_GROUP || !c->enabled) continue;
        const auto* g = static_cast<const CanvasGroup*>(c);
        // Groups combine, both on one object and down the tree: alphas multiply (0.5 under 0.5
        // shows at 0.25), and a flag once false stays false, so an inner group cannot undo an
        // outer one.
        visit.alpha *= g->alpha;
        visit.blocksRaycasts = visit.blocksRaycasts && g->blocksRaycasts;
        visit.interactable = visit.interactable && g->interactable;
    }
}

void ApplyMask(const SceneObject& object, UiVisit& visit) {
    // Needs visit.node to be this object's own node already, since the clip is cut by its screen
    // rectangle. Nested masks can only shrink the clip.
    if (auto* m = FirstInRole<RectMask>(object, Component::UiRole::RECT_MASK); m && m->enabled)
        visit.clip = visit.clip.Intersect(visit.node.ScreenRect());
}
}  // namespace ui_detail

// --- RectTransform ------------------------------------------------------------------

void RectTransform::Place(Vec2 anchor, Vec2 pivotPoint, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = anchor;
    pivot = pivotPoint;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(Vec2 min, Vec2 max, float left, float bottom, float right, float top) {
    anchorMin = min;
    anchorMax = max;
    pivot = {0.5f, 0.5f};
    // With the pivot in the middle, unequal margins shift the centre by half their difference.
    // Left 20 and right 10 in a parent 100 wide give sizeDelta.x -30 and position 5: width 70,
    // centre 55, edges at 20 and 90.
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

// Finds the two anchor points, sizes the rectangle from their distance plus sizeDelta, then puts
// the pivot in place. Anchor and pivot {1, 1}, position {-20, -20} and size {300, 48} in a 1280 x
// 720 parent put the pivot at (1260, 700), so the rectangle runs from (960, 652) to (1260, 700).
UiRect RectTransform::RectIn(const UiRect& parent) const {
    const Vec2 p = parent.Size();
    const Vec2 lo{parent.xMin + anchorMin.x * p.x, parent.yMin + anchorMin.y * p.y};
    const Vec2 hi{parent.xMin + anchorMax.x * p.x, parent.yMin + anchorMax.y * p.y};
    const Vec2 size{hi.x - lo.x + sizeDelta.x, hi.y - lo.y + sizeDelta.y};
    const Vec2 at{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                  lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
    return UiRect::FromMinSize({at.x - pivot.x * size.x, at.y - pivot.y * size.y}, size);
}

UiRect RectTransform::Rect() const {
    // Nothing is cached: each call climbs the parents again, so Width() followed by Height()
    // resolves the chain twice.
    UiNode n;
    ResolveUiNode(Owner(), n);
    return n.rect;
}

UiRect RectTransform::ScreenRect() const {
    UiNode n;
    ResolveUiNode(Owner(), n);
    return n.ScreenRect();
}

// Adds the difference instead of assigning, because between separated anchors sizeDelta is not the
// width. Stretched over 500 with sizeDelta.x -30 the width is 470; asking for 400 makes
// sizeDelta.x -100. The width is in canvas units, before any local scale.
void RectTransform::SetWidth(float width) { sizeDelta.x += width - Width(); }
void RectTransform::SetHeight(float height) { sizeDelta.y += height - Height(); }

RectTransform* CreateUiObject(std::string name, SceneObject* parent) {
    return SceneObject::Create(std::move(name), parent)->AddComponent<RectTransform>();
}

// --- The canvas list and the screen ----------------------------------------------------

namespace {
std::vector<Canvas*>& Canvases() {
    // The pointers are not owned: Awake adds a canvas, and OnDestroy and the destructor take it
    // out. Being a local static, the list exists from its first use, whatever the order of static
    // construction.
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

void Canvas::SetScreenSize(int width, int height) {
    // At least one pixel, or a window of zero size would make ScaleFactor 0 and Size() divide by
    // it.
    g_screenWidth = static_cast<float>(std::max(1, width));
    g_screenHeight = static_cast<float>(std::max(1, height));
}

Vec2 Canvas::ScreenSize() { return {g_screenWidth, g_screenHeight}; }

float Canvas::ScaleFactor() {
    const float fits = std::min(g_screenWidth / kSafeWidth, g_screenHeight / kReferenceHeight);
    // The fixed scale can only lower the fitting one. At 1920 x 1080 the fit is min(2, 1.5) = 1.5:
    // a fixed 1 gives 1 and a canvas of 1920 x 1080 units, while a fixed 2 still gives 1.5.
    return g_fixedScale > 0 ? std::min(fits, g_fixedScale) : fits;
}

void Canvas::SetFixedScale(float pixelsPerUnit) { g_fixedScale = std::max(0.0f, pixelsPerUnit); }

Vec2 Canvas::Size() { return ScreenSize() / ScaleFactor(); }

const std::vector<Canvas*>& Canvas::All() {
    // Few canvases, and the order may change while they live: sorted when asked.
    auto& list = Canvases();
    // Sorts the shared list in place and hands out a reference to it, so a canvas that wakes or
    // goes while a caller iterates would invalidate the caller's iterators. Stability keeps equal
    // orders as they already stand.
    std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder < b->sortingOrder;
    });
    return list;
}

bool Canvas::AnyPressHeld() {
    return std::any_of(Canvases().begin(), Canvases().end(), [](const Canvas* c) { return !c->_presses.empty(); });
}

Canvas::~Canvas() { std::erase(Canvases(), this); }

// --- Groups -------------------------------------------------------------------------

namespace {
std::vector<const CanvasGroup*>& Groups() {
    static std::vector<const CanvasGroup*> list;
    return list;
}
}  // namespace

CanvasGroup::CanvasGroup() {
    _uiRole = UiRole::CANVAS_GROUP;
    // Listed from construction, not from Awake, so a group counts for AnyInert before it wakes.
    Groups().push_back(this);
}

CanvasGroup::~CanvasGroup() { std::erase(Groups(), this); }

bool CanvasGroup::AnyInert() {
    // Looks at the `enabled` flag alone, not at whether the object is active. A true answer
    // therefore means that a group above may be inert, not that one is.
    return std::any_of(Groups().begin(), Groups().end(),
                       [](const CanvasGroup* g) { return g->enabled && !g->interactable; });
}

void Canvas::Awake() {
    if (!_listed) Canvases().push_back(this);
    _listed = true;
    JoinEventSystem();
}

void Canvas::OnDestroy() {
    std::erase(Canvases(), this);
    _listed = false;
    // The event system was given a bare pointer to this canvas, so it must be taken back before
    // the canvas goes.
    if (EventSystem* es = _eventSystem.Get()) es->RemoveTarget(this);
    _eventSystem = nullptr;
}

void Canvas::JoinEventSystem() {
    EventSystem* es = EventSystem::current;
    // Runs at Awake and again on every Update, so a canvas that woke before there was an event
    // system, or whose event system was replaced, joins at its next turn. While there is no
    // current one, it stays with the old.
    if (!es || _eventSystem.Get() == es) return;
    if (EventSystem* old = _eventSystem.Get()) old->RemoveTarget(this);
    es->AddTarget(this);
    _eventSystem = es;
}

// --- Picking ------------------------------------------------------------------------

namespace {
bool CatchesPointer(const SceneObject& o) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        const Component* c = o.ComponentAt(i);
        if (!c->enabled) continue;
        switch (c->InterfaceRole()) {
            case Component::UiRole::GRAPHIC:
                // A graphic that is not a raycast target does not settle the matter; a later
                // component on the same object may still catch the pointer.
                if (static_cast<const Graphic*>(c)->raycastTarget) return true;
                break;
            case Component::UiRole::BUTTON:
            case Component::UiRole::SCROLL_RECT:
            case Component::UiRole::SLIDER:
                // Whether the widget is interactable is not asked, so an inert button still covers
                // what lies beneath it.
                return true;
            default:
                break;
        }
    }
    return false;
}

std::vector<ModalLayer*>& ModalLayers() {
    static std::vector<ModalLayer*> list;
    return list;
}

bool IsModalRoot(const SceneObject& o) {
    if (ModalLayers().empty()) return false;  // the common case, asked of every widget
    const auto* layer = o.GetComponent<ModalLayer>();
    return layer && layer->IsUp();
}
}  // namespace

ModalLayer::~ModalLayer() { std::erase(ModalLayers(), this); }

void ModalLayer::Awake() {
    if (std::find(ModalLayers().begin(), ModalLayers().end(), this) == ModalLayers().end())
        ModalLayers().push_back(this);
}

void ModalLayer::OnDestroy() { std::erase(ModalLayers(), this); }

bool ModalLayer::IsUp() const {
    if (!IsActiveAndEnabled()) return false;
    // The climb starts at the layer's own object, so a CanvasGroup beside the layer counts too.
    // Turning off blocksRaycasts there or on any ancestor lets the layer go at once, even while
    // its widgets are still drawn.
    for (const SceneObject* o = &Owner(); o; o = o->Parent()) {
        if (o->IsDestroyQueued()) return false;  // closed this frame
        for (size_t i = 0; i < o->ComponentCount(); ++i)
            if (const Component* c = o->ComponentAt(i); c->InterfaceRole() == UiRole::CANVAS_GROUP && c->enabled &&
                                                        !static_cast<const CanvasGroup*>(c)->blocksRaycasts)
                return false;
    }
    return true;
}

bool Canvas::IsModal() const {
    if (!IsActiveAndEnabled()) return false;
    return std::any_of(ModalLayers().begin(), ModalLayers().end(), [this](const ModalLayer* layer) {
        return layer->IsUp() && layer->GetComponentInParent<Canvas>() == this;
    });
}

SceneObject* Canvas::PickInThis(Vec2 screenPoint) const {
    if (!IsActiveAndEnabled()) return nullptr;
    // Each later match overwrites this, so the last one in the walk, the topmost, is what remains.
    // A modal root is stored without testing the point, so a point beside the layer's widgets
    // returns the layer's object and not null.
    const SceneObject* hit = nullptr;
    WalkUi(*this, [&](const SceneObject& o, const UiVisit& v) {
        // A modal layer covers everything before it, wherever the point is.
        if (IsModalRoot(o)) hit = &o;
        // The point, the clip and the screen rectangle are all in pixels. The clip test is what
        // keeps the parts of a widget outside its mask from being hit.
        if (v.blocksRaycasts && v.clip.Contains(screenPoint) && v.node.ScreenRect().Contains(screenPoint) &&
            CatchesPointer(o))
            hit = &o;
    });
    return const_cast<SceneObject*>(hit);
}

SceneObject* Canvas::PickAt(Vec2 screenPoint) {
    const auto& list = All();
    // Goes from the top canvas down and stops at the first hit. A canvas with a modal layer up has
    // a hit at every point, so the canvases below it are not reached.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (SceneObject* hit = (*it)->PickInThis(screenPoint)) return hit;
    return nullptr;
}

bool Canvas::IsOver(Vec2 screenPoint) const {
    if (!IsActiveAndEnabled()) return false;
    // Where the press is now, from the input itself: the canvas may not have had its turn yet.
    const Input& input = GameInput();
    // Released presses are still in the list until the next Update, so the point counts as covered
    // even when the click has just closed the widget under it.
    for (const Press& p : _presses) {
        if (p.mouse && input.mousePosition() == screenPoint) return true;
        for (int i = 0; !p.mouse && i < input.touchCount(); ++i)
            if (input.GetTouch(i).fingerId == p.finger && input.GetTouch(i).position == screenPoint) return true;
    }
    return PickInThis(screenPoint) != nullptr;
}

bool Canvas::PressByName(std::string_view name) {
    if (!IsActiveAndEnabled()) return false;
    // A canvas drawn over this one with a modal layer up covers all of it.
    const auto& canvases = All();
    // Starts at this canvas's place in the sorted list, so modal layers on canvases below it do
    // not matter.
    for (auto it = std::find(canvases.begin(), canvases.end(), this); it != canvases.end(); ++it)
        if (*it != this && (*it)->IsModal()) return false;
    Button* found = nullptr;
    WalkUi(*this, [&](const SceneObject& o, const UiVisit&) {
        if (IsModalRoot(o)) found = nullptr;  // what came before is under it
        // The first clickable match in drawing order is kept; one that cannot be clicked is passed
        // over in favour of a later one of the same name.
        if (found || o.name != name) return;
        if (auto* b = o.GetComponent<Button>(); b && b->CanClick()) found = b;
    });
    // Pressed after the walk has ended, so a handler that adds or removes objects does not change
    // the tree being walked.
    return found && found->Press();
}

bool Canvas::IsHolding(const Button& button) const {
    for (const Press& p : _presses) {
        if (p.ended || p.button.Get() != &button) continue;
        // Picks over all canvases, so the pressed look goes when something comes up over the
        // button, although the press itself is kept.
        SceneObject* over = PickAt(p.position);
        if (over && over->GetComponentInParent<Button>() == &button) return true;
    }
    return false;
}

// --- Routing presses ------------------------------------------------------------------

namespace {
Button* ButtonAt(Vec2 point) {
    SceneObject* hit = Canvas::PickAt(point);
    return hit ? hit->GetComponentInParent<Button>() : nullptr;
}

// Where the presses that began this frame belong, settled by the first canvas to route each:
// a click on one canvas may bring up a widget under the same point on a canvas routed later
// in the frame, which must not take the same press.
struct Claim {
    bool mouse = false;
    int64_t finger = 0;
    const Canvas* owner = nullptr;  // compared, never followed; null: the world's
    Ref<SceneObject> hit;
};
std::vector<Claim> g_claims;
uint64_t g_claimsFrame = 0;

const Claim& ClaimOf(bool mouse, int64_t finger, Vec2 position) {
    // Claims from an earlier frame are dropped at the first request of a new one.
    if (g_claimsFrame != GameClock().frameCount) {
        g_claims.clear();
        g_claimsFrame = GameClock().frameCount;
    }
    for (const Claim& c : g_claims)
        if (c.mouse == mouse && (mouse || c.finger == finger)) return c;
    Claim c;
    c.mouse = mouse;
    c.finger = finger;
    // A press on the world is recorded too, with a null owner, so a widget that appears under the
    // point later in the frame does not take it.
    if (SceneObject* hit = Canvas::PickAt(position)) {
        c.owner = hit->GetComponentInParent<Canvas>();
        c.hit = hit;
    }
    g_claims.push_back(c);
    // The reference points into the vector and holds only until another claim is added.
    return g_claims.back();
}
}  // namespace

void Canvas::Update() {
    JoinEventSystem();
    // Presses released last frame are forgotten before routing, so one that ends in this turn
    // stays visible to AnyPressHeld, HoldsPress and IsOver until the next.
    std::erase_if(_presses, [](const Press& p) { return p.ended; });
    RouteFingers();
    RouteMouse();
    RouteWheel();
}

// Every canvas has routed this frame's presses by now.
void Canvas::LateUpdate() { g_claims.clear(); }

Canvas::Press* Canvas::Find(bool mouse, int64_t finger) {
    for (Press& p : _presses)
        if (!p.ended && p.mouse == mouse && (mouse || p.finger == finger)) return &p;
    return nullptr;
}

void Canvas::Begin(bool mouse, int64_t finger, Vec2 position) {
    // A press of the same pointer that was never released is replaced, which keeps at most one
    // live press per pointer.
    std::erase_if(_presses, [&](const Press& p) { return !p.ended && p.mouse == mouse && (mouse || p.finger == finger); });
    const Claim& claim = ClaimOf(mouse, finger, position);
    SceneObject* hit = claim.hit.Get();
    if (!hit || claim.owner != this) return;  // another canvas's, or the world's
    Press p;
    p.mouse = mouse;
    p.finger = finger;
    p.start = p.position = position;
    // An interactable slider takes the press alone, so a scroll view around it will not drag. One
    // that is not interactable falls through to the button and scroll view above it.
    if (auto* slider = hit->GetComponentInParent<Slider>(); slider && slider->IsInteractable()) {
        // A slider takes its value where it is pressed, and follows the press from then on.
        p.slider = slider;
        slider->SetFromScreenPoint(position);
        _presses.push_back(p);
        return;
    }
    if (Button* b = hit->GetComponentInParent<Button>(); b && b->CanClick()) p.button = b;
    if (auto* s = hit->GetComponentInParent<ScrollRect>(); s && s->IsActiveAndEnabled()) p.scroll = s;
    // Kept even with neither a button nor a scroll view: a press on a plain panel still belongs to
    // the interface. When both are set, the distance moved decides between click and drag.
    _presses.push_back(p);
}

void Canvas::Move(Press& press, Vec2 position) {
    const Vec2 from = press.position;
    press.position = position;
    if (Slider* slider = press.slider.Get()) {
        // A pointer at rest does not set the value again.
        if (position != from && slider->IsInteractable()) slider->SetFromScreenPoint(position);
        return;
    }
    ScrollRect* scroll = press.scroll.Get();
    if (!scroll) return;
    if (!press.dragging) {
        // Straight distance from the start, in pixels: at scale 1.5 the press must move 15. At
        // scale 1, a press at x 100 seen at 106, 118 and 121 does nothing, then drags by 18, then
        // by 3.
        if ((position - press.start).Magnitude() < kDragThreshold * ScaleFactor()) return;
        // The list takes the press over: no click, and it catches up with the whole movement.
        press.dragging = true;
        press.button = nullptr;
        scroll->BeginDrag();
        scroll->Drag(position - press.start);
        return;
    }
    scroll->Drag(position - from);
}

void Canvas::End(bool mouse, int64_t finger, Vec2 position, bool completed) {
    Press* found = Find(mouse, finger);
    if (!found) return;
    // The last movement counts before the release is judged, so one that crosses the threshold in
    // this very step ends as a drag and not as a click.
    Move(*found, position);
    found->ended = true;
    // Works on a copy from here on, since a click handler may run code that changes _presses and
    // leaves `found` dangling.
    const Press p = *found;
    if (p.dragging) {
        if (ScrollRect* s = p.scroll.Get()) s->EndDrag();
    } else if (Button* b = p.button.Get(); b && completed && ButtonAt(position) == b) {
        // Reached only when the press never became a drag, was not cancelled, and the topmost
        // widget at the release point still belongs to the same button.
        b->Press();
    }
}

void Canvas::RouteFingers() {
    const Input& input = GameInput();
    for (int i = 0; i < input.touchCount(); ++i) {
        const Touch& t = input.GetTouch(i);
        switch (t.phase) {
            case TouchPhase::BEGAN:
                Begin(false, t.fingerId, t.position);
                break;
            case TouchPhase::MOVED:
            case TouchPhase::STATIONARY:
                // A finger without a press here began on the world or on another canvas, and its
                // movement is ignored.
                if (Press* p = Find(false, t.fingerId)) Move(*p, t.position);
                break;
            case TouchPhase::ENDED:
            case TouchPhase::CANCELED:
                // A cancelled finger still ends a drag, but does not click.
                End(false, t.fingerId, t.position, t.phase == TouchPhase::ENDED);
                break;
        }
    }
    // A finger that is no longer listed went without a word (the window lost focus, say).
    std::erase_if(_presses, [&](const Press& p) {
        // The mouse has its own check in RouteMouse, and released presses wait for the next
        // Update.
        if (p.mouse || p.ended) return false;
        for (int i = 0; i < input.touchCount(); ++i)
            if (input.GetTouch(i).fingerId == p.finger) return false;
        return true;
    });
}

void Canvas::RouteMouse() {
    const Input& input = GameInput();
    const Vec2 at = input.mousePosition();
    // Touches stop a mouse press from beginning, but one already held goes on.
    if (input.GetMouseButtonDown(0) && input.touchCount() == 0) Begin(true, 0, at);
    Press* p = Find(true, 0);
    if (!p) return;
    // A button found up without an up event counts as a release too, so no press is left hanging.
    // A press and release within one frame begin and end in this same call, and can click.
    if (input.GetMouseButtonUp(0) || !input.GetMouseButton(0))
        End(true, 0, at, true);
    else
        Move(*p, at);
}

void Canvas::RouteWheel() {
    const float wheel = GameInput().GetAxis(Input::kScrollWheel);
    if (wheel == 0) return;
    SceneObject* hit = PickAt(GameInput().mousePosition());
    // Every canvas asks the same question, and the one that owns the topmost widget scrolls, so
    // one turn of the wheel is not applied twice.
    if (!hit || hit->GetComponentInParent<Canvas>() != this) return;
    if (auto* s = hit->GetComponentInParent<ScrollRect>(); s && s->IsActiveAndEnabled()) s->Scroll(wheel);
}
