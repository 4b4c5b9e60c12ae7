// The pieces every window template is made of, in the game's look: placed and stretched
// rectangles, pictures, labels with shadows, round and long buttons, and the pop clips.
//
//   RectTransform* bar = Place("GoldBar", root, {1, 1}, {1, 1}, {-24, -20}, {290, 40});
//   Label(Fill("Text", &bar->Owner()), "150", 22, Alignment::MIDDLE_RIGHT);
//   RoundButton("ShopButton", root, {1, 0}, {-26, 30}, "UI/ShopButton", "Shop");
#pragma once

#include <memory>
#include <string>

#include "host/render.h"
#include "host/ui.h"

namespace ui {

// --- Look
inline constexpr Color kShadow{0, 0, 0, 0.55f};
inline constexpr Color kInk{0.36f, 0.22f, 0.1f, 1};  // dark brown text on parchment
inline constexpr float kRoundButtonSize = 112;
inline constexpr float kShowSeconds = 0.3f, kHideSeconds = 0.18f;
// The five resources in the order the game lists them, with their bar colours and icons.
inline constexpr const char* kResources[] = {"gold", "elixir", "water", "money", "diamond"};
inline constexpr Color kResourceColours[] = {{1.0f, 0.8f, 0.18f, 1},
                                             {0.86f, 0.3f, 0.76f, 1},
                                             {0.28f, 0.62f, 0.96f, 1},
                                             {0.38f, 0.78f, 0.36f, 1},
                                             {0.4f, 0.88f, 0.95f, 1}};
std::string IconOf(const std::string& resource);  // "UI/Icon_gold" ...

// --- Rectangles
RectTransform* Place(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pivot, Vec2 at,
                     Vec2 size);
RectTransform* Fill(const std::string& name, SceneObject* parent, float left = 0, float bottom = 0,
                    float right = 0, float top = 0);

// --- Widgets
Image* Picture(RectTransform* rt, const std::string& sprite, float border = 0);
Text* Label(RectTransform* rt, std::string text, float size, Alignment alignment, bool bold = true,
            Color colour = Color::White(), bool shadow = true);
// A round button with its picture, its pressed picture ("...Pressed") and a caption under it.
Button* RoundButton(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 at,
                    const std::string& art, const std::string& caption, float size = kRoundButtonSize);
// A long button ("UI/Button", or "UI/Button" + style) with a caption on it.
Button* LongButton(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size,
                   const std::string& caption, const std::string& style = "");
// The round close button at a window's top-right corner.
Button* CloseButton(SceneObject* window);
// A parchment window of `size` in the middle of the screen, with a title ribbon.
RectTransform* WindowPanel(SceneObject* root, Vec2 size, const std::string& title, Vec2 at = {0, 0});

// --- Clips
std::shared_ptr<AnimationClip> PopIn();   // "show": grows and fades in
std::shared_ptr<AnimationClip> PopOut();  // "hide": shrinks and fades out
// Gives a window its "show" (played when it opens) and "hide" clips.
Animator* ShowAndHide(SceneObject& window);

}  // namespace ui
