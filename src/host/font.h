// Fonts: glyph atlases baked from DejaVu Sans with stb_truetype, and the layout of a
// label's text (lines, colour tags, anchor) into glyph quads.
//
//   const Font* font = Font::Get(32, false);                 // baked once, then shared
//   LayoutText(*font, "Level <color=#ffcc00>3</color>", Color::White(), TextMesh::Anchor::CENTER, quads);
//   Vec2 size = MeasureText("Gold: 150", 32, false);          // font pixels
//
// Covers ASCII and Latin-1 (text is UTF-8; other characters show as '?'). Positions are in
// font pixels with y up; the caller scales them into the world. Not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/math.h"
#include "host/render.h"

class Font {
public:
    static constexpr uint32_t kFirstChar = 32;
    static constexpr uint32_t kLastChar = 255;
    static constexpr uint32_t kFallbackChar = '?';

    struct Glyph {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box relative to the pen on the baseline, y up
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas coordinates, (0, 0) bottom-left
        float advance = 0;
    };

    // The atlas for a pixel size (clamped to 6 .. 200) and weight; null when the font file is
    // missing or unreadable (said once).
    static const Font* Get(int pixelSize, bool bold);

    int PixelSize() const { return _pixelSize; }
    const std::shared_ptr<const Texture>& Atlas() const { return _atlas; }
    // A glyph for every code point; those the atlas lacks get the fallback's.
    const Glyph& GlyphFor(uint32_t codepoint) const;
    // Extra advance between two printable ASCII characters (0 for anything else).
    float Kerning(uint32_t left, uint32_t right) const;
    float Ascent() const { return _ascent; }    // above the baseline, positive
    float Descent() const { return _descent; }  // below the baseline, negative
    float LineHeight() const { return _lineHeight; }

private:
    static constexpr uint32_t kKernFirst = 32, kKernCount = 95;  // ' ' .. '~'
    bool Bake(const std::vector<uint8_t>& file, int pixelSize, const std::string& name);

    int _pixelSize = 0;
    float _ascent = 0, _descent = 0, _lineHeight = 0;
    std::array<Glyph, kLastChar - kFirstChar + 1> _glyphs{};
    std::vector<float> _kerning;  // kKernCount x kKernCount
    std::shared_ptr<const Texture> _atlas;
};

// Whether font bytes hold a table directory the glyph baker can walk: every table within the
// file, the tables it reads present and long enough for what it takes from them, the glyph
// index within `loca`. Glyph outlines themselves are not walked: the faces come from the game's
// asset folder or the system, never from the data folder.
bool CheckFontFile(const uint8_t* data, size_t size, std::string* error = nullptr);

struct GlyphQuad {
    Vec2 min, max;      // font pixels, y up, relative to the label's origin
    Vec2 uvMin, uvMax;  // atlas coordinates, (0, 0) bottom-left
    Color color;
};

// Lays out `text` into `out` (cleared first; its memory is reused). `\n` breaks lines; the
// block of lines is centred vertically on the origin and placed by `anchor` horizontally.
// Colour tags <color=#rrggbb> and <color=#rrggbbaa> ... </color> nest; the base colour's
// alpha still applies inside them. Any other tag is ordinary text.
void LayoutText(const Font& font, std::string_view text, Color base, TextMesh::Anchor anchor,
                std::vector<GlyphQuad>& out);

// The size of a text's block in font pixels: its widest line and its lines' height.
// Tags take no room. Zero when the font cannot be loaded.
Vec2 MeasureText(std::string_view text, int pixelSize, bool bold);
