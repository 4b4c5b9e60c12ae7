// Inside the interface layer: the walk over a canvas's objects that drawing and pointer
// picking share, carrying each object's rectangle, fade, mask and pointer blocking down.
//
//   WalkUi(canvas, [&](const SceneObject& o, const UiVisit& v) { ... v.node.ScreenRect() ... });
//
// Only the ui_*.cpp files include this; widgets and windows use ui_canvas.h.
#pragma once

#include "host/scene_object.h"
#include "host/ui_canvas.h"

struct UiVisit {
    UiNode node;
    UiRect clip;  // pixels: what masks above leave visible
    float alpha = 1;
    bool blocksRaycasts = true;
    bool interactable = true;
};

// The node of `child` inside its parent's node (the parent's own node when the child has no
// RectTransform).
UiNode ChildUiNode(const UiNode& parent, const SceneObject& child);
// What a canvas's own object starts the walk with.
UiVisit CanvasRootVisit();

namespace ui_detail {
void ApplyGroup(const SceneObject& object, UiVisit& visit);
void ApplyMask(const SceneObject& object, UiVisit& visit);

template <class Visitor>
void WalkChildren(const SceneObject& parent, const UiVisit& state, Visitor& visitor) {
    for (size_t i = 0; i < parent.ChildCount(); ++i) {
        const SceneObject& child = *parent.Child(i);
        if (!child.ActiveSelf()) continue;
        UiVisit v = state;
        v.node = ChildUiNode(state.node, child);
        ApplyGroup(child, v);
        visitor(child, v);
        ApplyMask(child, v);
        WalkChildren(child, v, visitor);
    }
}
}  // namespace ui_detail

// Visits the canvas's object and every active object under it, parents first, siblings in
// order: the drawing order.
template <class Visitor>
void WalkUi(const Canvas& canvas, Visitor&& visitor) {
    const SceneObject& root = canvas.Owner();
    UiVisit v = CanvasRootVisit();
    ui_detail::ApplyGroup(root, v);
    visitor(root, v);
    ui_detail::ApplyMask(root, v);
    ui_detail::WalkChildren(root, v, visitor);
}
