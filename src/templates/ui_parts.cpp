/*
 * Builds the widgets that the window templates share, as new objects under a given parent with
 * their components attached. `Place` and `Fill` make a rectangle, `Picture` and `Label` add a
 * component to that rectangle's object, and the buttons and the window panel are put together from
 * these. The functions hand back what they have just added, so a caller can adjust it or subscribe
 * to its click. `ShowAndHide` gives a window two clips that are built once and shared between
 * windows.
 */
#include "templates/ui_parts.h"

#include "host/scene_object.h"

namespace ui {

std::string IconOf(const std::string& resource) { return "UI/Icon_" + resource; }

RectTransform* Place(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pivot, Vec2 at,
                     Vec2 size) {
    RectTransform* rt = CreateUiObject(name, parent);
    rt->Place(anchor, pivot, at, size);
    return rt;
}

RectTransform* Fill(const std::string& name, SceneObject* parent, float left, float bottom, float right,
                    float top) {
    RectTransform* rt = CreateUiObject(name, parent);
    // The anchors sit on the parent's opposite corners, so the rectangle follows the parent's size
    // less the four insets. Unlike `Place`, it has no size of its own.
    rt->Stretch({0, 0}, {1, 1}, left, bottom, right, top);
    return rt;
}

Image* Picture(RectTransform* rt, const std::string& sprite, float border) {
    auto* image = rt->Owner().AddComponent<Image>();
    image->sprite = LoadTexture(sprite);
    // A sliced picture keeps its border at a constant size while the middle stretches. The comma
    // puts both assignments under the `if`, so a border of 0 leaves the image's type as it was.
    if (border > 0) image->type = Image::Type::SLICED, image->border = border;
    return image;
}

Text* Label(RectTransform* rt, std::string text, float size, Alignment alignment, bool bold, Color colour,
            bool shadow) {
    auto* label = rt->Owner().AddComponent<Text>();
    label->text = std::move(text);
    label->fontSize = size;
    label->alignment = alignment;
    label->bold = bold;
    label->color = colour;
    if (shadow) label->shadowColor = kShadow;
    return label;
}

Button* RoundButton(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 at,
                    const std::string& art, const std::string& caption, float size) {
    // The anchor doubles as the pivot, so `at` is the gap between a corner of the button and the
    // same corner of the parent. `LongButton` differs: there `at` places the button's centre.
    RectTransform* rt = Place(name, parent, anchor, anchor, at, {size, size});
    Picture(rt, art);
    auto* button = rt->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture(art + "Pressed");
    button->pressedColor = Color::White();  // the pressed picture says it already
    // The caption is 34 high around a point 6 above the button's foot, so it hangs 11 units below
    // the button.
    if (!caption.empty())
        Label(Place("Caption", &rt->Owner(), {0.5f, 0}, {0.5f, 0.5f}, {0, 6}, {160, 34}), caption, 24,
              Alignment::MIDDLE_CENTER);
    return button;
}

Button* LongButton(const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size,
                   const std::string& caption, const std::string& style) {
    RectTransform* rt = Place(name, parent, anchor, {0.5f, 0.5f}, at, size);
    Picture(rt, "UI/Button" + style, 30);
    auto* button = rt->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/Button" + style + "Pressed");
    button->pressedColor = Color::White();
    Text* text = Label(Fill("Caption", &rt->Owner(), 10, 6, 10, 0), caption, 24, Alignment::MIDDLE_CENTER);
    text->shrinkToFit = true;
    return button;
}

Button* CloseButton(SceneObject* window) {
    RectTransform* close = Place("CloseButton", window, {1, 1}, {0.5f, 0.5f}, {-18, -18}, {56, 56});
    Picture(close, "UI/CloseButton");
    auto* button = close->Owner().AddComponent<Button>();
    button->pressedSprite = LoadTexture("UI/CloseButtonPressed");
    button->pressedColor = Color::White();
    return button;
}

RectTransform* WindowPanel(SceneObject* root, Vec2 size, const std::string& title, Vec2 at) {
    RectTransform* panel = Place("Panel", root, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
    Picture(panel, "UI/Panel", 44);
    // An empty title gives a panel without a ribbon. Otherwise the ribbon is centred 4 units above
    // the panel's top edge, so callers need to leave its lower 41 units free inside.
    if (!title.empty()) {
        RectTransform* ribbon = Place("Title", &panel->Owner(), {0.5f, 1}, {0.5f, 0.5f}, {0, 4}, {380, 90});
        Picture(ribbon, "UI/Ribbon", 60)->raycastTarget = false;
        Label(Fill("Text", &ribbon->Owner(), 0, 22, 0, 0), title, 34, Alignment::MIDDLE_CENTER);
    }
    return panel;
}

std::shared_ptr<AnimationClip> PopIn() {
    // Made on the first call and shared from then on, so a change to the clip would show in every
    // window using it. What one window needs for itself belongs on its Animator.
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("show", kShowSeconds);
        // `BACK_OUT` runs a little past full size before it settles. The fade below is over at
        // half time, 0.15 of 0.3 seconds, so the overshoot is seen fully opaque.
        c->Track(AnimationClip::Property::SCALE).Key(0, 0.7f).Key(kShowSeconds, 1.0f, Ease::BACK_OUT);
        c->Track(AnimationClip::Property::ALPHA).Key(0, 0.0f).Key(kShowSeconds * 0.5f, 1.0f, Ease::EASE_OUT);
        return c;
    }();
    return clip;
}

std::shared_ptr<AnimationClip> PopOut() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("hide", kHideSeconds);
        c->Track(AnimationClip::Property::SCALE).Key(0, 1.0f).Key(kHideSeconds, 0.8f, Ease::EASE_IN);
        c->Track(AnimationClip::Property::ALPHA).Key(0, 1.0f).Key(kHideSeconds, 0.0f, Ease::EASE_IN);
        return c;
    }();
    return clip;
}

Animator* ShowAndHide(SceneObject& window) {
    auto* animator = window.AddComponent<Animator>();
    animator->AddClip(PopIn());
    animator->AddClip(PopOut());
    // This must be the name given to the clip in `PopIn`.
    animator->entryClip = "show";
    return animator;
}

}  // namespace ui
