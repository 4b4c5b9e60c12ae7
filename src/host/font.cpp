// Glyph atlases baked with stb_truetype, and text layout with colour tags.
#include "host/font.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <chrono>
#include <map>
#include <string>

#include "host/assets.h"
#include "host/frame_notes.h"
#include "host/log.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace {
// Debian's fonts-dejavu-core puts the two faces here; an asset folder may carry its own copy.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kMinPixelSize = 6;
constexpr int kMaxPixelSize = 200;
constexpr int kAtlasPadding = 2;  // keeps neighbours apart in the smaller mipmap levels

// Looks among the assets first and falls back on the system folder. `path` is set before the file
// is opened, so that the caller can name it when reading fails; an empty file counts as
// unreadable.
std::optional<std::vector<uint8_t>> ReadFontFile(const std::string& face, std::string* path) {
    auto found = Assets::Find("Fonts/" + face, ".ttf");
    *path = found ? *found : kSystemFontFolder + face + ".ttf";
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return std::nullopt;
    return bytes;
}
}  // namespace

// --- Checking a font file ----------------------------------------------------

namespace {
// TrueType stores numbers high byte first. Joining them byte by byte works on any host and needs
// no alignment; the caller must have checked that the bytes are there.
uint32_t BigU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t BigU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Whether one glyph's outline lies within its `length` bytes, as the baker walks it: a simple
// glyph's contour ends, instructions, flags (with repeats) and coordinates; a compound glyph's
// components, each naming a glyph below `glyphs` and placed by offsets (the baker cannot place
// one by matching points).
bool GlyphFits(const uint8_t* g, size_t length, size_t glyphs, std::vector<uint16_t>* components) {
    // The contour count is signed: above zero for a simple glyph, negative for a compound one. The
    // header is this count and the four box edges, ten bytes that the caller has made sure exist.
    const auto contours = static_cast<int16_t>(BigU16(g));
    size_t at = 10;
    if (contours > 0) {
        const auto n = static_cast<size_t>(contours);
        if (length < at + 2 * n + 2) return false;
        // Each contour names its last point, so the last contour gives the total: two contours
        // ending at points 3 and 7 make 8 points.
        const size_t points = size_t{BigU16(g + at + 2 * n - 2)} + 1;
        at += 2 * n;
        // This may step past the end. There is at least one point, so the loop below tests `at`
        // before it reads anything.
        at += 2 + BigU16(g + at);  // the instructions, which the baker skips
        size_t xBytes = 0, yBytes = 0;
        for (size_t p = 0; p < points;) {
            if (at >= length) return false;
            const uint8_t flags = g[at++];
            size_t repeat = 1;
            if (flags & 8) {
                if (at >= length) return false;
                repeat += g[at++];
            }
            // A short coordinate takes one byte, a repeated one none, any other two. Flags of 10
            // (8 + 2) with a repeat byte of 3 cover four points: 4 bytes of x and, with neither y
            // bit set, 8 bytes of y.
            xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
            yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
            p += repeat;
        }
        return at + xBytes + yBytes <= length;
    }
    if (contours < 0) {
        for (bool more = true; more;) {
            if (length < at + 4) return false;
            const uint16_t flags = BigU16(g + at), index = BigU16(g + at + 2);
            if (!(flags & 2) || index >= glyphs) return false;
            // Flags and index take 4 bytes, the offsets 4 as words or 2 as bytes, a scale 2, 4 or
            // 8 more. Flags of 35 (1 + 2 + 32) give 4 + 4 + 0 = 8 bytes, with another part to
            // follow.
            at += 4 + ((flags & 1) ? 4 : 2) + ((flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0);
            if (at > length) return false;
            components->push_back(index);
            more = flags & 32;
        }
    }
    return true;
}
}  // namespace

// Works from the outside in: the table directory, the needed tables, each glyph's bytes, the
// nesting of compound glyphs, then metrics, encodings and kerning. Later steps rely on ranges that
// earlier ones have proved, so the order matters.
bool CheckFontFile(const uint8_t* data, size_t size, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!data || size < 12) return fail("the file is too short for a font");
    const uint32_t version = BigU32(data);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */) return fail("not a TrueType font");
    const size_t tables = BigU16(data + 4);
    if (12 + tables * 16 > size) return fail("the table directory runs past the end of the file");
    struct Table {
        const char* tag;
        size_t minLength;  // what the baker reads from it
        const uint8_t* at = nullptr;
        size_t length = 0;
    };
    Table cmap{"cmap", 4}, head{"head", 54}, hhea{"hhea", 36}, hmtx{"hmtx", 4}, loca{"loca", 2}, glyf{"glyf", 0},
        maxp{"maxp", 6};
    Table kern{"kern", 0};  // kerning pairs, when the face has them (optional)
    Table* const needed[] = {&cmap, &head, &hhea, &hmtx, &loca, &glyf, &maxp};
    for (size_t i = 0; i < tables; ++i) {
        const uint8_t* entry = data + 12 + i * 16;
        const size_t offset = BigU32(entry + 8), length = BigU32(entry + 12);
        // Comparing with `size - offset` avoids the sum `offset + length`, which could wrap where
        // size_t has 32 bits; the first test keeps the subtraction from going below zero.
        if (offset > size || length > size - offset)
            return fail("the table '" + std::string(reinterpret_cast<const char*>(entry), 4) +
                        "' runs past the end of the file");
        for (Table* t : {&cmap, &head, &hhea, &hmtx, &loca, &glyf, &maxp, &kern})
            if (std::memcmp(entry, t->tag, 4) == 0) {
                t->at = data + offset;
                t->length = length;
            }
    }
    for (const Table* t : needed) {
        if (!t->at) return fail(std::string("no '") + t->tag + "' table");
        if (t->length < t->minLength) return fail(std::string("the '") + t->tag + "' table is too short");
    }
    const size_t glyphs = BigU16(maxp.at + 4);
    const bool shortLoca = BigU16(head.at + 50) == 0;
    // One entry more than there are glyphs, since a glyph ends where the next begins: 100 glyphs
    // need 202 bytes in the short form, 404 in the long.
    if (loca.length < (glyphs + 1) * (shortLoca ? 2 : 4)) return fail("the 'loca' table is shorter than the glyph count");
    // Each glyph runs from its entry to the next; one that has an outline starts with a
    // header whose box the packer sizes its rectangle by.
    std::vector<std::vector<uint16_t>> components(glyphs);  // the parts of each compound glyph
    // The short form stores half the offset, so an entry of 150 means byte 300.
    auto locaAt = [&](size_t g) { return shortLoca ? BigU16(loca.at + g * 2) * size_t{2} : size_t{BigU32(loca.at + g * 4)}; };
    for (size_t g = 0; g < glyphs; ++g) {
        const size_t start = locaAt(g), end = locaAt(g + 1);
        if (start > end || end > glyf.length) return fail("a glyph lies outside the 'glyf' table");
        if (start == end) continue;
        if (end - start < 10) return fail("a glyph is shorter than its header");
        const uint8_t* box = glyf.at + start + 2;
        const auto xMin = static_cast<int16_t>(BigU16(box)), yMin = static_cast<int16_t>(BigU16(box + 2));
        const auto xMax = static_cast<int16_t>(BigU16(box + 4)), yMax = static_cast<int16_t>(BigU16(box + 6));
        if (xMin > xMax || yMin > yMax) return fail("a glyph's box is inside out");
        if (!GlyphFits(glyf.at + start, end - start, glyphs, &components[g]))
            return fail("the outline of glyph " + std::to_string(g) + " runs outside it");
    }
    // The baker draws a compound glyph's parts by calling itself: a part that contains its
    // whole again would never end, and a deep chain runs out of stack.
    constexpr int kMaxNesting = 8;
    std::vector<int8_t> depth(glyphs, -1);  // -1: not yet known
    // Returns how many levels of parts lie below a glyph: 0 for a simple one, 1 for a compound of
    // simple ones. `level` counts the way down and cuts off a loop: a glyph that contains itself
    // reaches level 9, which returns 9, and the cap below carries 9 back up, above the limit of 8.
    // Known depths are kept, so a shared part is not walked again.
    std::function<int(size_t, int)> nesting = [&](size_t g, int level) -> int {
        if (level > kMaxNesting) return kMaxNesting + 1;
        if (depth[g] >= 0) return depth[g];
        int deepest = 0;
        for (uint16_t part : components[g]) deepest = std::max(deepest, 1 + nesting(part, level + 1));
        depth[g] = static_cast<int8_t>(std::min(deepest, kMaxNesting + 1));
        return depth[g];
    };
    for (size_t g = 0; g < glyphs; ++g)
        if (nesting(g, 0) > kMaxNesting) return fail("glyph " + std::to_string(g) + " is nested too deeply in itself");
    // A long metric takes 4 bytes: 300 glyphs with 250 long metrics need 250 * 4 + 50 * 2 = 1100
    // bytes.
    const size_t metrics = BigU16(hhea.at + 34);
    // Glyphs past the long metrics keep only a side bearing each.
    if (metrics == 0 || hmtx.length < metrics * 4 + (glyphs > metrics ? (glyphs - metrics) * 2 : 0))
        return fail("the 'hmtx' table is shorter than its metrics count");
    const size_t encodings = BigU16(cmap.at + 2);
    if (cmap.length < 4 + encodings * 8) return fail("the 'cmap' table is shorter than its encodings");
    for (size_t i = 0; i < encodings; ++i)
        if (BigU32(cmap.at + 4 + i * 8 + 4) + size_t{4} > cmap.length)
            return fail("a 'cmap' encoding lies outside the table");
    // The pairs follow 18 bytes of headers, 6 bytes each. The plain length test comes first
    // because the pair count is itself read from inside those 18. A face without this table
    // passes.
    if (kern.at && (kern.length < 18 || kern.length < 18 + size_t{BigU16(kern.at + 10)} * 6))
        return fail("the 'kern' table is shorter than its pairs");
    return true;
}

// --- Atlases ------------------------------------------------------------------

const Font* Font::Get(int pixelSize, bool bold) {
    // The pointer returned stays valid for the rest of the run, as the map keeps its atlases; it
    // is null when the face cannot be read or baked.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    static std::map<int, std::unique_ptr<Font>> atlases;  // a failure is kept too: said once
    // Doubling the size leaves the low bit for the weight: 12 pixels is 24 regular, 25 bold.
    const int key = pixelSize * 2 + (bold ? 1 : 0);
    if (auto it = atlases.find(key); it != atlases.end()) return it->second.get();
    // The entry exists, empty, from here on. An early return below leaves it so, and the next call
    // for this size finds the null at once.
    std::unique_ptr<Font>& slot = atlases[key];

    // One copy of each face's file, kept for the run.
    static std::map<std::string, std::optional<std::vector<uint8_t>>> files;
    const std::string face = bold ? "DejaVuSans-Bold" : "DejaVuSans";
    auto file = files.find(face);
    std::string path;
    if (file == files.end()) {
        file = files.emplace(face, ReadFontFile(face, &path)).first;
        std::string error;
        if (!file->second) {
            Log::Error("Cannot read the font " + path);
        } else if (!CheckFontFile(file->second->data(), file->second->size(), &error)) {
            Log::Error("Cannot read the font " + path + ": " + error);
            // Dropping the bytes makes a rejected file look like an unreadable one to later calls
            // for other sizes.
            file->second.reset();
        }
    }
    if (!file->second) return nullptr;

    auto font = std::make_unique<Font>();
    const auto started = std::chrono::steady_clock::now();
    const bool baked = font->Bake(*file->second, pixelSize, face + "-" + std::to_string(pixelSize));
    FrameNotes::Note("font baked", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    if (!baked) {
        Log::Error("Cannot bake the font " + face + " at " + std::to_string(pixelSize) + " pixels");
        return nullptr;
    }
    slot = std::move(font);
    return slot.get();
}

// Expects a file that has passed CheckFontFile. Its bytes must stay where they are for the run,
// since the kerning below is remembered by their address.
bool Font::Bake(const std::vector<uint8_t>& file, int pixelSize, const std::string& name) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0))) return false;
    // The scale makes ascent minus descent equal the pixel size. With 1900 and -500 units at 24
    // pixels it is 0.01: ascent 19, descent -5, negative because it lies below the baseline.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    _pixelSize = pixelSize;
    _ascent = static_cast<float>(ascent) * scale;
    _descent = static_cast<float>(descent) * scale;
    _lineHeight = static_cast<float>(ascent - descent + lineGap) * scale;

    // Printable ASCII and printable Latin-1; the C1 controls between them have no pictures.
    constexpr int kAsciiCount = 127 - 32, kLatinFirst = 160, kLatinCount = 256 - 160;
    stbtt_packedchar ascii[kAsciiCount], latin[kLatinCount];
    std::vector<uint8_t> coverage;
    int size = 128;
    // Tries 128, 256 and so on up to 4096 until all glyphs fit. Each try starts from a cleared
    // buffer, since a failed one may have drawn some glyphs already.
    for (;; size *= 2) {
        if (size > 4096) return false;
        coverage.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, coverage.data(), size, size, 0, kAtlasPadding, nullptr)) return false;
        stbtt_pack_range ranges[2] = {};
        ranges[0].font_size = static_cast<float>(pixelSize);
        ranges[0].first_unicode_codepoint_in_range = 32;
        ranges[0].num_chars = kAsciiCount;
        ranges[0].chardata_for_range = ascii;
        ranges[1].font_size = static_cast<float>(pixelSize);
        ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
        ranges[1].num_chars = kLatinCount;
        ranges[1].chardata_for_range = latin;
        const int packed = stbtt_PackFontRanges(&pack, file.data(), 0, ranges, 2);
        stbtt_PackEnd(&pack);
        if (packed) break;
    }

    const float inv = 1.0f / static_cast<float>(size);
    // A glyph reaching 10 pixels above the baseline and 2 below has yoff = -10 and yoff2 = 2,
    // which become y1 = 10 and y0 = -2. In a 256-pixel atlas a lower edge at row 64 becomes v0 =
    // 0.75.
    auto toGlyph = [&](const stbtt_packedchar& c) {
        Glyph g;
        g.x0 = c.xoff;
        g.x1 = c.xoff2;
        g.y0 = -c.yoff2;  // the font's y runs down, ours up
        g.y1 = -c.yoff;
        g.u0 = c.x0 * inv;
        g.u1 = c.x1 * inv;
        g.v0 = 1.0f - c.y1 * inv;  // atlas rows run top first; v = 0 is the bottom
        g.v1 = 1.0f - c.y0 * inv;
        g.advance = c.xadvance;
        return g;
    };
    // Slot 0 is codepoint 32, so 'A' (65) goes to slot 33. Latin-1 keeps the same rule: 233 lands
    // in slot 160 - 32 + 73 = 201.
    for (int i = 0; i < kAsciiCount; ++i) _glyphs[static_cast<size_t>(i)] = toGlyph(ascii[i]);
    for (int i = 0; i < kLatinCount; ++i)
        _glyphs[static_cast<size_t>(kLatinFirst - 32 + i)] = toGlyph(latin[i]);
    // Comes after the loops above because it copies the fallback's finished glyph.
    for (uint32_t c = 127; c < 160; ++c) _glyphs[c - kFirstChar] = _glyphs[kFallbackChar - kFirstChar];

    // Kerning in the face's own units is the same at every size and slow to look up (nine
    // thousand pairs, each a search of the font's tables): worked out once a face, then scaled.
    static std::map<const uint8_t*, std::vector<int>> unscaled;  // by the face's file, kept for the run
    std::vector<int>& kern = unscaled[file.data()];
    // Empty only on the first bake of a face. Rows are left characters and columns right ones, the
    // layout that Kerning reads.
    if (kern.empty()) {
        kern.resize(kKernCount * kKernCount);
        for (uint32_t a = 0; a < kKernCount; ++a)
            for (uint32_t b = 0; b < kKernCount; ++b)
                kern[a * kKernCount + b] = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a + kKernFirst),
                                                                         static_cast<int>(b + kKernFirst));
    }
    _kerning.resize(kern.size());
    for (size_t i = 0; i < kern.size(); ++i) _kerning[i] = static_cast<float>(kern[i]) * scale;

    // White glyphs; the coverage goes into alpha.
    std::vector<uint8_t> rgba(coverage.size() * 4);
    for (size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    _atlas = MakeTexture("Font/" + name, size, size, std::move(rgba));
    return true;
}

const Font::Glyph& Font::GlyphFor(uint32_t codepoint) const {
    // Replaced before the subtraction, which is unsigned and would wrap to a huge index for a
    // codepoint below the first.
    if (codepoint < kFirstChar || codepoint > kLastChar) codepoint = kFallbackChar;
    return _glyphs[codepoint - kFirstChar];
}

float Font::Kerning(uint32_t left, uint32_t right) const {
    if (left < kKernFirst || right < kKernFirst || left >= kKernFirst + kKernCount ||
        right >= kKernFirst + kKernCount)
        return 0;
    return _kerning[(left - kKernFirst) * kKernCount + (right - kKernFirst)];
}

// --- Reading text -------------------------------------------------------------

namespace {
constexpr uint32_t kNewLine = '\n';
constexpr int kMaxColorDepth = 16;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An opening colour tag at the start of `s`: its length and colour, or 0.
size_t ParseColorTag(std::string_view s, Color* color) {
    // `color` is written only when the whole tag is valid. "<color=#FF8000>" gives 1, 0.502 and 0,
    // leaves alpha at 1 and returns 8 + 6 + 1 = 15.
    constexpr std::string_view kOpen = "<color=#";
    if (!s.starts_with(kOpen)) return 0;
    size_t digits = 0;
    while (kOpen.size() + digits < s.size() && HexDigit(s[kOpen.size() + digits]) >= 0) ++digits;
    if ((digits != 6 && digits != 8) || kOpen.size() + digits >= s.size() || s[kOpen.size() + digits] != '>')
        return 0;
    float channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < digits / 2; ++i)
        channel[i] = static_cast<float>(HexDigit(s[kOpen.size() + i * 2]) * 16 +
                                        HexDigit(s[kOpen.size() + i * 2 + 1])) /
                     255.0f;
    *color = {channel[0], channel[1], channel[2], channel[3]};
    return kOpen.size() + digits + 1;
}

// One UTF-8 character at `s[i]`; advances `i`. Malformed bytes read as the fallback.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // A byte from 0x80 to 0xBF cannot begin a character and gets 0. The size test below catches a
    // character cut off by the end of the text.
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return Font::kFallbackChar;
    }
    // Keeps the lead byte's payload: 5 bits for a length of two, 4 for three, 3 for four. C3 A9
    // gives 3, then 3 * 64 + 41 = 233.
    uint32_t cp = b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so that the byte that broke the sequence is read on
            // its own: C3 followed by 'A' gives the fallback, then 'A'.
            ++i;
            return Font::kFallbackChar;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return cp;
}

// Calls `emit(codepoint, colour)` for every character to show (and '\n'), with the tags taken out.
template <class Emit>
void WalkText(std::string_view text, Color base, Emit&& emit) {
    Color stack[kMaxColorDepth];
    int depth = 0;
    Color current = base;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            Color tagged;
            if (size_t n = ParseColorTag(text.substr(i), &tagged)) {
                // Text faded through its base colour fades in its tagged parts too: with a base
                // alpha of 0.5, a six-digit tag ends at 0.5 and one with alpha 80 at about 0.25.
                tagged.a *= base.a;
                // Beyond sixteen levels a tag still colours the text but saves nothing, which
                // keeps the array in bounds.
                if (depth < kMaxColorDepth) stack[depth++] = current;
                current = tagged;
                i += n;
                continue;
            }
            constexpr std::string_view kClose = "</color>";
            // With no tag open, a closing one falls through and is shown as text, as a malformed
            // opening tag is.
            if (depth > 0 && text.substr(i).starts_with(kClose)) {
                current = stack[--depth];
                i += kClose.size();
                continue;
            }
        }
        emit(DecodeUtf8(text, i), current);
    }
}
}  // namespace

// --- Layout -------------------------------------------------------------------

void LayoutText(const Font& font, std::string_view text, Color base, TextMesh::Anchor anchor,
                std::vector<GlyphQuad>& out) {
    // Each line is laid from x = 0, the first on baseline 0. A line moves sideways once its width
    // is known, and the whole block moves vertically once the number of lines is.
    out.clear();
    const float anchorShare = anchor == TextMesh::Anchor::LEFT     ? 0.0f
                              : anchor == TextMesh::Anchor::CENTER ? 0.5f
                                                                   : 1.0f;
    size_t lineStart = 0;
    int lines = 1;
    float penX = 0, baseline = 0;
    uint32_t previous = 0;
    auto endLine = [&] {
        const float shift = -penX * anchorShare;
        for (size_t q = lineStart; q < out.size(); ++q) {
            out[q].min.x += shift;
            out[q].max.x += shift;
        }
        lineStart = out.size();
    };
    WalkText(text, base, [&](uint32_t cp, Color color) {
        if (cp == kNewLine) {
            endLine();
            penX = 0;
            baseline -= font.LineHeight();
            previous = 0;
            ++lines;
            return;
        }
        // Skipped without touching the pen or `previous`, so "\r\n" counts as one break.
        if (cp == '\r') return;
        // Added before the quad is placed, so that the pair's adjustment moves this glyph and
        // those after it on the line.
        penX += font.Kerning(previous, cp);
        const Font::Glyph& g = font.GlyphFor(cp);
        // A glyph with an empty box, such as a space, makes no quad but still moves the pen.
        if (g.x1 > g.x0 && g.y1 > g.y0)
            out.push_back({{penX + g.x0, baseline + g.y0},
                           {penX + g.x1, baseline + g.y1},
                           {g.u0, g.v0},
                           {g.u1, g.v1},
                           color});
        penX += g.advance;
        previous = cp;
    });
    endLine();
    // Centre the block: from the first line's ascent to the last line's descent.
    const float top = font.Ascent(),
                bottom = -font.LineHeight() * static_cast<float>(lines - 1) + font.Descent();
    // With ascent 19, descent -5, line height 24 and two lines, top is 19 and bottom -29. The
    // shift of 5 makes the block run from 24 down to -24.
    const float shiftY = -(top + bottom) * 0.5f;
    for (GlyphQuad& q : out) {
        q.min.y += shiftY;
        q.max.y += shiftY;
    }
}

// Repeats LayoutText's pen rules for breaks, '\r' and kerning; a change to one must be made in the
// other, or measured and drawn widths part. The width is the pen's travel, not the ink's extent.
Vec2 MeasureText(std::string_view text, int pixelSize, bool bold) {
    const Font* font = Font::Get(pixelSize, bold);
    if (!font) return {};
    float width = 0, penX = 0;
    int lines = 1;
    uint32_t previous = 0;
    WalkText(text, Color::White(), [&](uint32_t cp, Color) {
        if (cp == kNewLine) {
            width = std::max(width, penX);
            penX = 0;
            previous = 0;
            ++lines;
            return;
        }
        if (cp == '\r') return;
        penX += font->Kerning(previous, cp) + font->GlyphFor(cp).advance;
        previous = cp;
    });
    // The last line has no newline to record its width.
    width = std::max(width, penX);
    // Empty text still has the height of one line. Two lines with ascent 19, descent -5 and line
    // height 24 give 19 + 5 + 24 = 48.
    return {width, font->Ascent() - font->Descent() + font->LineHeight() * static_cast<float>(lines - 1)};
}
