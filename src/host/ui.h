// The interface toolkit in one include: canvas and rectangles, widgets, the scroll view,
// the grid layout and widget animation. Windows are built from these in src/windows/.
//
//   SceneObject* canvas = SceneObject::Create("Canvas");  canvas->AddComponent<Canvas>();
//   RectTransform* panel = CreateUiObject("Panel", canvas);
//   panel->Owner().AddComponent<Image>()->sprite = LoadTexture("UI/Panel");
//
// What lives where: ui_canvas.h (Canvas, RectTransform, CanvasGroup, RectMask, pointer
// routing, the draw list), ui_widgets.h (Text, Image, RawImage, Button), ui_scroll.h
// (ScrollRect), ui_layout.h (GridLayoutGroup), ui_animation.h (AnimationClip, Animator).
// Drawn after the world in screen pixels, in hierarchy order; see BuildUiDrawList.
#pragma once

#include "host/ui_animation.h"
#include "host/ui_canvas.h"
#include "host/ui_layout.h"
#include "host/ui_scroll.h"
#include "host/ui_widgets.h"
