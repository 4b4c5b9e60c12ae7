// Text labels, images, texture pictures and buttons: how each turns its rectangle into
// quads, and how a button shows and reports its presses.
#include "host/ui_widgets.h"

#include <algorithm>
#include <cmath>

#include "host/font.h"
#include "host/scene_object.h"

// Relies on Alignment listing its values row by row from the upper left, three to a row. Value 5
// gives x = 5 % 3 * 0.5 = 1 and y = 1 - 1 * 0.5 = 0.5, the middle of the right edge. The results
// are exactly 0, 0.5 or 1, so callers may compare them with ==.
Vec2 AlignmentPoint(Alignment a) {
    const int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f};
}

Color Graphic::Tinted(float alpha) const {
    return {color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a * alpha};
}

// Pictures without a texture all share this one, so they can fall into one batch. The 16 bytes are
// 2 x 2 texels of four channels, all at full value, which leaves the widget's own color unchanged.
const std::shared_ptr<const Texture>& UiWhiteTexture() {
    static const std::shared_ptr<const Texture> white = MakeTexture("UI/White", 2, 2, std::vector<uint8_t>(16, 255));
    return white;
}

// --- Text -----------------------------------------------------------------------------

namespace {
// The atlas a label is baked in: its size on screen, so one font pixel is one screen pixel.
int PixelSizeFor(float fontSize) {
    return std::max(1, static_cast<int>(std::lround(fontSize * Canvas::ScaleFactor())));
}

TextMesh::Anchor AnchorFor(Vec2 point) {
    return point.x == 0 ? TextMesh::Anchor::LEFT : point.x == 1 ? TextMesh::Anchor::RIGHT : TextMesh::Anchor::CENTER;
}
}  // namespace

// Returns a reference to the label's own buffer, which the next call with another text, width or
// pixel size rewrites.
const std::string& Text::Wrapped(float width, int pixelSize) const {
    if (_wrapSource == text && _wrapWidth == width && _wrapPixels == pixelSize) return _wrapped;
    _wrapSource = text, _wrapWidth = width, _wrapPixels = pixelSize;
    const Font* font = Font::Get(pixelSize, bold);
    // Text is measured in font pixels but the width is in canvas units. A font size of 20 in a 40
    // pixel atlas gives k = 0.5, so a line of 300 font pixels takes 150 units.
    const float k = font ? fontSize / static_cast<float>(font->PixelSize()) : 1;
    const auto fits = [&](const std::string& line) { return MeasureText(line, pixelSize, bold).x * k <= width; };
    _wrapped.clear();
    std::string line;
    size_t start = 0;
    // Greedy, word by word; a word longer than the width gets a line of its own.
    while (start <= text.size()) {
        // With no separator left, find_first_of returns npos, and the minimum turns that into the
        // end of the text.
        const size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string word = text.substr(start, end - start);
        const std::string joined = line.empty() ? word : line + " " + word;
        // An empty line takes any word untested, so a word that is too wide can't loop or leave a
        // blank line before it. With room for five characters, "aa bb cc" becomes "aa bb" and
        // "cc"; the space at the break is dropped.
        if (line.empty() || fits(joined)) {
            line = joined;
        } else {
            _wrapped += line + "\n";
            line = word;
        }
        // A newline in the text, or its end, flushes the line being built, so the text's own line
        // breaks survive the wrapping.
        if (end >= text.size() || text[end] == '\n') {
            _wrapped += line;
            if (end < text.size()) _wrapped += "\n";
            line.clear();
        }
        start = end + 1;
    }
    return _wrapped;
}

// Measures the text as written, without wrapping, and converts from font pixels to canvas units.
Vec2 Text::PreferredSize() const {
    const int pixels = PixelSizeFor(fontSize);
    const Font* font = Font::Get(pixels, bold);
    if (!font || text.empty()) return {};
    return MeasureText(text, font->PixelSize(), bold) * (fontSize / static_cast<float>(font->PixelSize()));
}

void Text::Populate(UiMesh& mesh, const UiNode& node, float alpha) const {
    const Color base = Tinted(alpha);
    if (text.empty() || fontSize <= 0 || base.a <= 0) return;
    const Font* font = Font::Get(PixelSizeFor(fontSize), bold);
    if (!font) return;
    const int pixels = font->PixelSize();
    const UiRect& r = node.rect;
    const std::string& shown = wrap ? Wrapped(r.Width(), pixels) : text;
    const Vec2 block = MeasureText(shown, pixels, bold);
    // Shrinking lowers only this scale, so the block keeps its proportions and the same atlas is
    // used. A block 400 font pixels wide at k = 0.5 needs 200 units; in a rectangle 150 wide, k
    // becomes 0.375.
    float k = fontSize / static_cast<float>(pixels);  // canvas units per font pixel
    if (shrinkToFit && block.x * k > r.Width() && block.x > 0) k = std::max(0.0f, r.Width()) / block.x;

    const Vec2 a = AlignmentPoint(alignment);
    const float halfBlock = block.y * k * 0.5f;
    // The origin is the vertical middle of the block, hence the half block height inward from the
    // top or bottom edge. It must be worked out after the shrink, which changes that height.
    const Vec2 origin{r.xMin + a.x * r.Width(),
                      a.y == 1 ? r.yMax - halfBlock : a.y == 0 ? r.yMin + halfBlock : r.Center().y};

    static std::vector<GlyphQuad> glyphs;  // one frame thread; reused so a frame allocates nothing
    LayoutText(*font, shown, base, AnchorFor(a), glyphs);
    if (glyphs.empty()) return;
    // The texture must be set before the first quad, since the collector drops quads that come
    // without one. Shadow, outline and glyphs share the atlas, so the label stays one element.
    mesh.SetTexture(font->Atlas());
    // Glyphs start on whole pixels: at rest one font pixel is one screen pixel, and stays sharp.
    const Vec2 at = node.toScreen.Apply(origin);
    const Vec2 px{k * node.toScreen.scale.x, k * node.toScreen.scale.y};
    const auto place = [&](const GlyphQuad& g, Vec2 shift) {
        // Only the low corner is rounded; the size is added to it afterwards, so rounding never
        // stretches or squeezes a glyph.
        const Vec2 lo{std::round(at.x + shift.x + g.min.x * px.x), std::round(at.y + shift.y + g.min.y * px.y)};
        return UiRect{lo.x, lo.y, lo.x + (g.max.x - g.min.x) * px.x, lo.y + (g.max.y - g.min.y) * px.y};
    };
    const auto uvOf = [](const GlyphQuad& g) { return UiRect{g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y}; };
    if (shadowColor.a > 0) {
        const Vec2 shift{shadowOffset.x * node.toScreen.scale.x, shadowOffset.y * node.toScreen.scale.y};
        Color shade = shadowColor;
        // The shadow fades with the label, its group and its button state, but keeps its own red,
        // green and blue.
        shade.a *= alpha * stateTint.a * color.a;
        for (const GlyphQuad& g : glyphs) mesh.Quad(place(g, shift), uvOf(g), shade);
    }
    if (outlineColor.a > 0 && outlineWidth > 0) {
        // Eight copies round the text, one outline width away, under it.
        Color ring = outlineColor;
        ring.a *= alpha * stateTint.a * color.a;
        const float dx = outlineWidth * node.toScreen.scale.x, dy = outlineWidth * node.toScreen.scale.y;
        // About one over the square root of two, which puts the diagonal copies as far from the
        // text as the straight ones. The outline adds eight quads for each glyph.
        constexpr float kDiagonal = 0.7071f;
        const Vec2 around[] = {{dx, 0},
                               {-dx, 0},
                               {0, dy},
                               {0, -dy},
                               {dx * kDiagonal, dy * kDiagonal},
                               {-dx * kDiagonal, dy * kDiagonal},
                               {dx * kDiagonal, -dy * kDiagonal},
                               {-dx * kDiagonal, -dy * kDiagonal}};
        for (const Vec2& shift : around)
            for (const GlyphQuad& g : glyphs) mesh.Quad(place(g, shift), uvOf(g), ring);
    }
    // The glyphs come last because later quads of an element are drawn over earlier ones.
    for (const GlyphQuad& g : glyphs) mesh.Quad(place(g, {0, 0}), uvOf(g), g.color);
}

// --- Pictures ---------------------------------------------------------------------------

void Image::Populate(UiMesh& mesh, const UiNode& node, float alpha) const {
    const Color c = Tinted(alpha);
    if (c.a <= 0) return;
    // The override wins over the sprite. With neither, picture stays null and the white texture
    // gives a plain colored rectangle, with no aspect fitting or slicing.
    const std::shared_ptr<const Texture>& picture = overrideSprite ? overrideSprite : sprite;
    const std::shared_ptr<const Texture>& texture = picture ? picture : UiWhiteTexture();
    UiRect r = node.rect;
    if (r.Empty()) return;
    if (preserveAspect && picture && picture->width > 0 && picture->height > 0) {
        // Fits the largest rectangle of the picture's shape, centered. A 200 x 100 picture has
        // aspect 2; in a 100 x 100 rectangle it is drawn 100 x 50.
        const float aspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
        const Vec2 mid = r.Center();
        const Vec2 size = r.Width() > r.Height() * aspect ? Vec2{r.Height() * aspect, r.Height()}
                                                          : Vec2{r.Width(), r.Width() / aspect};
        r = UiRect::FromMinSize(mid - size * 0.5f, size);
    }
    // The fill is a cutting rectangle, so a partly filled picture is uncovered rather than
    // squashed. For a rectangle from 0 to 200, an amount of 0.25 shows 0 to 50, or 150 to 200 from
    // the end.
    UiRect fill = r;
    if (fillMethod != FillMethod::NONE) {
        const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
        if (amount <= 0) return;
        if (fillMethod == FillMethod::HORIZONTAL)
            (fillFromEnd ? fill.xMin : fill.xMax) =
                fillFromEnd ? r.xMax - amount * r.Width() : r.xMin + amount * r.Width();
        else
            (fillFromEnd ? fill.yMin : fill.yMax) =
                fillFromEnd ? r.yMax - amount * r.Height() : r.yMin + amount * r.Height();
    }
    mesh.SetTexture(texture);
    // Cuts in canvas units, before the change to pixels, and trims the texture coordinates with
    // the quad.
    const auto emit = [&](UiRect quad, UiRect uv) {
        if (ClipQuad(quad, uv, fill)) mesh.Quad(node.toScreen.Apply(quad), uv, c);
    };
    if (type != Type::SLICED || !picture || border <= 0 || pixelsPerUnit <= 0) {
        emit(r, {0, 0, 1, 1});
        return;
    }
    // The borders keep their size; in a rectangle smaller than two borders they shrink
    // together, texture and all, so the corners never overlap.
    const float b = border / pixelsPerUnit;
    const float bx = std::min(b, r.Width() * 0.5f), by = std::min(b, r.Height() * 0.5f);
    // The factor bx / b shrinks the texture's border as much as the drawn one. With a border of
    // 20, one pixel per unit, a rectangle 30 wide and a picture 100 wide, bx is 15 and ub is 0.2 *
    // 0.75 = 0.15.
    const float ub = std::min(0.5f, border / static_cast<float>(std::max(1, picture->width)) * (bx / b));
    const float vb = std::min(0.5f, border / static_cast<float>(std::max(1, picture->height)) * (by / b));
    const float xs[4] = {r.xMin, r.xMin + bx, r.xMax - bx, r.xMax}, ys[4] = {r.yMin, r.yMin + by, r.yMax - by, r.yMax};
    const float us[4] = {0, ub, 1 - ub, 1}, vs[4] = {0, vb, 1 - vb, 1};
    // Cells without area are skipped, such as the middle column when the two borders use up the
    // whole width.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                emit({xs[i], ys[j], xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]});
}

void Image::SetNativeSize() {
    auto* rt = GetComponent<RectTransform>();
    const std::shared_ptr<const Texture>& picture = overrideSprite ? overrideSprite : sprite;
    if (!rt || !picture || pixelsPerUnit <= 0) return;
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = {static_cast<float>(picture->width) / pixelsPerUnit,
                     static_cast<float>(picture->height) / pixelsPerUnit};
}

// Unlike Image, it draws nothing without a texture.
void RawImage::Populate(UiMesh& mesh, const UiNode& node, float alpha) const {
    const Color c = Tinted(alpha);
    if (!texture || c.a <= 0 || node.rect.Empty()) return;
    mesh.SetTexture(texture);
    mesh.Quad(node.ScreenRect(), uvRect, c);
}

// --- Buttons ----------------------------------------------------------------------------

void Button::Awake() {
    // A graphic chosen beforehand is kept. If there is no Image either, the target stays empty and
    // LateUpdate changes nothing.
    if (!targetGraphic) targetGraphic = GetComponent<Image>();
}

void Button::LateUpdate() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    const bool can = IsInteractable();
    const bool held = can && IsPressed();
    // Written every frame, so a tint set elsewhere on this graphic does not last. Disabled takes
    // precedence over pressed.
    g->stateTint = !can ? disabledColor : held ? pressedColor : normalColor;
    if (pressedSprite)
        if (auto* image = dynamic_cast<Image*>(g)) image->overrideSprite = held ? pressedSprite : nullptr;
}

namespace {
// The button whose onClick is running, null outside a click.
Ref<Button> g_clicking;
}  // namespace

Button* Button::Clicking() { return g_clicking.Get(); }

// Drops the objects that are gone before adding the new one, so the list doesn't grow with every
// window opened. Passing null only does the dropping.
void Button::InertWhile(SceneObject* opened) {
    std::erase_if(_opened, [](const Ref<SceneObject>& o) { return !o.Get(); });
    if (opened) _opened.emplace_back(opened);
}

bool Button::Press() {
    if (!CanClick()) return false;
    // Saved and put back so that clicks can nest: if A's handler presses B, Clicking gives A, then
    // B, then A again.
    Ref<Button> outer = g_clicking;  // a click may press another button
    g_clicking = this;
    onClick.Invoke();
    g_clicking = outer;
    return true;
}

bool Button::CanClick() const {
    if (!IsInteractable() || Owner().IsLeaving()) return false;
    // An opened object blocks clicks until it is gone or leaving. LateUpdate asks only
    // IsInteractable, so the button doesn't take its disabled color meanwhile.
    for (const Ref<SceneObject>& o : _opened)
        if (const SceneObject* up = o.Get(); up && !up->IsLeaving()) return false;
    return true;
}

bool Button::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    // Spares the climb through the parents when no group is inert. Otherwise one enabled,
    // non-interactable group on the object or any ancestor is enough to refuse.
    if (!CanvasGroup::AnyInert()) return true;
    for (const SceneObject* o = &Owner(); o; o = o->Parent())
        for (size_t i = 0; i < o->ComponentCount(); ++i)
            if (const Component* c = o->ComponentAt(i); c->InterfaceRole() == UiRole::CANVAS_GROUP && c->enabled &&
                                                        !static_cast<const CanvasGroup*>(c)->interactable)
                return false;
    return true;
}

bool Button::IsPressed() const {
    if (!Canvas::AnyPressHeld()) return false;
    const auto* canvas = GetComponentInParent<Canvas>();
    return canvas && canvas->IsHolding(*this);
}

// --- Sliders ----------------------------------------------------------------------------

void Slider::SetValue(float value) {
    // The limits are sorted because std::clamp needs the lower one first, so a slider may run from
    // 10 down to 0. Setting the value here does not raise onValueChanged.
    float v = std::clamp(value, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (wholeNumbers) v = std::round(v);
    _value = v;
}

float Slider::NormalizedValue() const {
    // Equal limits would divide by zero. A reversed range works: from 10 to 0, a value of 4 gives
    // -6 / -10 = 0.6.
    return maxValue == minValue ? 0 : std::clamp((_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetFromScreenPoint(Vec2 point) {
    const auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    const UiRect track = rt->ScreenRect();
    if (track.Width() <= 0) return;
    // Points beyond the track count as its ends. On a track from 100 to 300, x = 250 gives 0.75;
    // with limits 0 to 10 and whole numbers, 7.5 becomes 8.
    const float share = std::clamp((point.x - track.xMin) / track.Width(), 0.0f, 1.0f);
    const float before = _value;
    SetValue(minValue + share * (maxValue - minValue));
    // Compared after rounding, so a drag that stays on the same whole number reports nothing.
    if (_value != before) onValueChanged.Invoke(_value);
}

void Slider::LateUpdate() {
    const float n = NormalizedValue();
    // Anchors follow the value every frame, so it shows however it was set. The fill moves only
    // its right anchor, while the handle moves both and keeps its width.
    if (RectTransform* f = fill.Get()) f->anchorMax.x = n;
    if (RectTransform* h = handle.Get()) h->anchorMin.x = h->anchorMax.x = n;
}
