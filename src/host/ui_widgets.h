// The widgets windows are made of: text labels with colour tags, images (plain, nine-sliced
// or filled like a bar), texture pictures, and buttons bound to operations.
//
//   auto* label = CreateUiObject("Title", panel)->Owner().AddComponent<Text>();
//   label->text = "Gold <color=#ffd700>150</color>";  label->fontSize = 28;
//   auto* button = shopButton->AddComponent<Button>();
//   button->onClick.Subscribe(window, &GameOverlayWindowScript::OnClickShopButton);
//   button->Bind(window, &TrainTroopsWindowScript::AddToTrainingQueue, 6704);   // with arguments
//
// Sizes are canvas units (ui_canvas.h). Every widget sits on an object with a RectTransform
// and fills that rectangle; text is baked at the size it shows on screen, so it stays sharp
// at every window size. Widgets do not lay themselves out (see ui_layout.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "host/component.h"
#include "host/event.h"
#include "host/object.h"
#include "host/render.h"
#include "host/ui_canvas.h"

// Where one of the nine points of a rectangle is: a text's alignment, a grid's block.
enum class Alignment {
    UPPER_LEFT, UPPER_CENTER, UPPER_RIGHT,
    MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT,
    LOWER_LEFT, LOWER_CENTER, LOWER_RIGHT
};
// The alignment as fractions of the rectangle: (0, 0) lower left, (1, 1) upper right.
Vec2 AlignmentPoint(Alignment a);

// What a widget hands the draw list: one texture and quads in pixels with their texture
// coordinates ((0, 0) is the texture's bottom-left).
class UiMesh {
public:
    virtual ~UiMesh() = default;
    virtual void SetTexture(const std::shared_ptr<const Texture>& texture) = 0;
    virtual void Quad(const UiRect& screen, const UiRect& uv, Color color) = 0;
};

// The base of everything that draws: a colour and whether it catches the pointer.
class Graphic : public Component {
public:
    Graphic() { _uiRole = UiRole::GRAPHIC; }
    Color color = Color::White();
    bool raycastTarget = true;  // catches the pointer (and keeps it from the scene behind)
    Color stateTint = Color::White();  // set by a Button that shows its state with this graphic

    // Adds this widget's quads for its node; `alpha` is what the groups above leave of it.
    virtual void Populate(UiMesh& mesh, const UiNode& node, float alpha) const = 0;

protected:
    Color Tinted(float alpha) const;
};

// --- Text -----------------------------------------------------------------------------

// A label. Colour tags colour a run ("Level <color=#ffcc00>3</color>", also #rrggbbaa;
// they nest); "\n" breaks lines. The block is placed in the rectangle by `alignment`.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 24;  // the font's pixel size at 1280 x 720, in canvas units
    bool bold = false;
    Alignment alignment = Alignment::MIDDLE_CENTER;
    bool wrap = false;          // break lines at spaces to fit the width
    bool shrinkToFit = false;   // scale the whole block down when it is wider than the rectangle
    Color shadowColor{0, 0, 0, 0};  // drawn under the text at shadowOffset when not transparent
    Vec2 shadowOffset{1.5f, -2};
    // A ring round every glyph, when not transparent: light text stays readable on any ground.
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 2;  // canvas units

    void Populate(UiMesh& mesh, const UiNode& node, float alpha) const override;
    // The text's block in canvas units (unwrapped, before shrinking).
    Vec2 PreferredSize() const;

private:
    const std::string& Wrapped(float width, int pixelSize) const;
    mutable std::string _wrapSource, _wrapped;
    mutable float _wrapWidth = -1;
    mutable int _wrapPixels = 0;
};

// --- Pictures ---------------------------------------------------------------------------

// A sprite filling the rectangle. Without a sprite it is a plain rectangle of its colour.
class Image : public Graphic {
public:
    enum class Type { SIMPLE, SLICED };
    enum class FillMethod { NONE, HORIZONTAL, VERTICAL };

    std::shared_ptr<const Texture> sprite;
    std::shared_ptr<const Texture> overrideSprite;  // drawn instead of `sprite` when set
    Type type = Type::SIMPLE;
    float border = 0;          // sliced: texture pixels kept unstretched on each side
    float pixelsPerUnit = 2;   // texture pixels per canvas unit (the art is drawn at twice size)
    bool preserveAspect = false;  // fit the sprite inside the rectangle without stretching it
    // A bar: only the first fillAmount of the picture is drawn, from the left (or the
    // bottom), or from the other end with fillFromEnd. The picture is cut, not squeezed.
    FillMethod fillMethod = FillMethod::NONE;
    float fillAmount = 1;
    bool fillFromEnd = false;

    void Populate(UiMesh& mesh, const UiNode& node, float alpha) const override;
    // Sizes the rectangle to the sprite's pixels at pixelsPerUnit.
    void SetNativeSize();
};

// A texture, or the part of it in `uvRect` ((0, 0, 1, 1) is the whole), filling the rectangle.
class RawImage : public Graphic {
public:
    RawImage() { raycastTarget = false; }

    std::shared_ptr<const Texture> texture;
    UiRect uvRect{0, 0, 1, 1};

    void Populate(UiMesh& mesh, const UiNode& node, float alpha) const override;
};

// A texture of plain white, for rectangles drawn in a colour.
const std::shared_ptr<const Texture>& UiWhiteTexture();

// --- Buttons ----------------------------------------------------------------------------

// Clicks when a press that began on it is released over it (mouse or finger), or by name
// from a script. Shows its state on `targetGraphic` (the Image on its object unless set):
// tinted by the state's colour, and with `pressedSprite` while held if one is given.
// What its click opens (a window shown through InertWhile by whoever shows it) keeps it from
// clicking again until that is gone, so a burst of clicks opens one window.
class Button : public Component {
public:
    Button() { _uiRole = UiRole::BUTTON; }
    Event<> onClick;
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    std::shared_ptr<const Texture> pressedSprite;
    Color normalColor = Color::White();
    Color pressedColor{0.85f, 0.85f, 0.85f, 1};
    Color disabledColor{0.62f, 0.62f, 0.62f, 0.85f};

    // Binds a public operation with fixed arguments; skipped once `target` is gone.
    template <class T, class... Params, class... Values>
    void Bind(T* target, void (T::*method)(Params...), Values... values) {
        static_assert(std::is_base_of_v<Object, T>);
        onClick.Subscribe([ref = Ref<T>(target), method, values...] {
            if (T* t = ref.Get()) (t->*method)(values...);
        });
    }

    void Awake() override;
    void LateUpdate() override;

    // Clicks as a tap would; false (and nothing happens) when it cannot click now.
    bool Press();
    // Enabled, active, interactable, and no group above makes it inert.
    bool IsInteractable() const;
    // Interactable, not on its way out with its window, and nothing its click opened still up.
    bool CanClick() const;
    // Held by a press that is over it.
    bool IsPressed() const;

    // The button whose click is running now; null outside a click.
    static Button* Clicking();
    // This button clicks no more while `opened` stands (something its click brought up).
    void InertWhile(SceneObject* opened);

private:
    std::vector<Ref<SceneObject>> _opened;
};

// --- Sliders ----------------------------------------------------------------------------

// A value from minValue to maxValue along a track (its object's rectangle): a press sets the
// value where it lands and dragging moves it, with the mouse or a finger. Each frame it sizes
// `fill` from the track's left end to the value and puts `handle`'s anchor at the value.
//
//   auto* volume = track->Owner().AddComponent<Slider>();
//   volume->onValueChanged.Subscribe([](float v) { GameSettings().masterVolume = int(v); });
class Slider : public Component {
public:
    Slider() { _uiRole = UiRole::SLIDER; }
    float minValue = 0, maxValue = 100;
    bool wholeNumbers = true;
    bool interactable = true;
    Ref<RectTransform> fill;
    Ref<RectTransform> handle;
    Event<float> onValueChanged;  // raised by the player's change, not by SetValue's

    void LateUpdate() override;

    float Value() const { return _value; }
    // Sets the value (clamped, rounded when whole) without telling anyone.
    void SetValue(float value);
    // Where the value stands on the track, 0 to 1.
    float NormalizedValue() const;
    // The value under a screen point (pixels) along the track, as the player set it: subscribers hear of it.
    void SetFromScreenPoint(Vec2 point);
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

private:
    float _value = 0;
};
