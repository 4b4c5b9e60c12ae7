// The draw list built the plain way, as the frame loop first did it: a dynamic_cast for every
// component of every object, the world matrix of every object multiplied afresh, a sort on
// three fields and a hash look-up of each quad's inked corners. Kept as the yardstick for
// BuildDrawList: the benchmark measures against it and the tests check that both build the
// very same list, vertex for vertex and batch for batch.
//
//   DrawList plain;
//   LiteralDrawList::Build(*camera, plain);
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <vector>

#include "host/camera.h"
#include "host/engine.h"
#include "host/font.h"
#include "host/render.h"
#include "host/scene_object.h"

namespace LiteralDrawList {
enum class Kind : uint8_t { QUAD, SPRITE, TEXT };

struct Entry {
    Mat4 placed;  // the world matrix with the object's place on whole pixels
    const Component* renderer;
    Kind kind;
};

// What orders drawing; `index` (scene order) breaks ties, so the sort needs no stable buffer.
struct SortKey {
    int queue;
    float depth;
    uint32_t index;
    friend bool operator<(const SortKey& a, const SortKey& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.depth != b.depth) return a.depth > b.depth;  // farther first
        return a.index < b.index;
    }
};

// Kept between frames so that a warmed-up frame allocates nothing.
struct Scratch {
    std::vector<Entry> entries;
    std::vector<SortKey> keys;
    std::vector<GlyphQuad> glyphs;
};

struct Rgba {
    uint8_t r, g, b, a;
};

inline uint8_t ToByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }
inline Rgba ToRgba(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
inline Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

class Collector {
public:
    Collector(Scratch& scratch, Vec3 forward, const Mat4& view, int width, int height)
        : _s(scratch), _forward(forward), _view(view), _width(width), _height(height) {}

    // A root and its children are placed on whole pixels by their own place; what lies under
    // a root's child moves with it.
    void Visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentPlaced, int level) {
        if (!o.ActiveSelf()) return;
        const Mat4 local = Mat4::TRS(o.LocalPosition(), o.LocalRotation(), o.LocalScale());
        const Mat4 world = parentWorld * local;
        const Mat4 placed = level <= 1 ? PlacedOnWholePixels(world, _view, _width, _height) : parentPlaced * local;
        const Vec3 position{world.m[3][0], world.m[3][1], world.m[3][2]};
        // Distance along the view, up to the eye's own (the same for everything): leaving
        // that out keeps pictures at equal depth in their order while the view pans.
        const float depth = Vec3::Dot(position, _forward);
        for (size_t i = 0; i < o.ComponentCount(); ++i) {
            const Component* c = o.ComponentAt(i);
            if (!c->enabled) continue;
            if (auto* quad = dynamic_cast<const QuadRenderer*>(c)) {
                if (quad->material && quad->material->mainTexture)
                    Add(placed, c, Kind::QUAD, quad->material->renderQueue, depth);
            } else if (auto* sprite = dynamic_cast<const SpriteRenderer*>(c)) {
                if (sprite->sprite) Add(placed, c, Kind::SPRITE, sprite->renderQueue, depth);
            } else if (auto* text = dynamic_cast<const TextMesh*>(c)) {
                if (!text->text.empty()) Add(placed, c, Kind::TEXT, text->renderQueue, depth);
            }
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) Visit(*o.Child(i), world, placed, level + 1);
    }

private:
    void Add(const Mat4& placed, const Component* c, Kind kind, int queue, float depth) {
        _s.keys.push_back({queue, depth, static_cast<uint32_t>(_s.entries.size())});
        _s.entries.push_back({placed, c, kind});
    }

    Scratch& _s;
    Vec3 _forward;
    const Mat4& _view;
    int _width, _height;
};

// --- Trimming a sheet cell to its ink
// A quad shows a whole cell of its texture, though most cells are largely transparent;
// drawing only the part with ink (and a margin for filtering) gives the same picture for far
// fewer pixels. Each cell is looked at once and remembered.

struct CellKey {
    uint64_t texture;
    float u0, v0, u1, v1;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        size_t h = std::hash<uint64_t>{}(k.texture);
        for (float f : {k.u0, k.v0, k.u1, k.v1}) h = h * 1000003u ^ std::hash<float>{}(f);
        return h;
    }
};

// The inked part of a cell as fractions of it (left, bottom, right, top); empty when right <= left.
struct Ink {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
};

constexpr size_t kMaxRememberedCells = 1 << 16;
constexpr int kInkMargin = 2;  // texels kept around the ink, so filtering at its edge stays whole

inline Ink FindInk(const Texture& t, float u0, float v0, float u1, float v1) {
    const int w = t.width, h = t.height;
    const size_t words = t.InkWords();
    if (w <= 0 || h <= 0 || t.ink.size() != words * static_cast<size_t>(h)) return {};
    const auto column = [&](float u, bool up) {
        return std::clamp(static_cast<int>(up ? std::ceil(u * w) : std::floor(u * w)), 0, w);
    };
    const auto row = [&](float v, bool up) {  // rows run top first
        return std::clamp(static_cast<int>(up ? std::ceil((1 - v) * h) : std::floor((1 - v) * h)), 0, h);
    };
    const int x0 = column(u0, false), x1 = column(u1, true), y0 = row(v1, false), y1 = row(v0, true);
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y) {
        const uint64_t* line = &t.ink[static_cast<size_t>(y) * words];
        // The first and last inked pixel of the row within [x0, x1), a word at a time.
        int first = -1, last = -1;
        for (int x = x0; x < x1;) {
            const int word = x / 64, bit = x % 64, end = std::min(x1, (word + 1) * 64);
            uint64_t bits = line[word] >> bit;
            if (end - x < 64) bits &= (uint64_t{1} << (end - x)) - 1;
            if (bits) {
                if (first < 0) first = x + std::countr_zero(bits);
                last = x + 63 - std::countl_zero(bits);
            }
            x = end;
        }
        if (first < 0) continue;
        left = std::min(left, first), right = std::max(right, last);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (right < left) return {0, 0, 0, 0};
    left = std::max(x0, left - kInkMargin), right = std::min(x1 - 1, right + kInkMargin);
    top = std::max(y0, top - kInkMargin), bottom = std::min(y1 - 1, bottom + kInkMargin);
    const float du = u1 - u0, dv = v1 - v0;
    const auto fraction = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    return {fraction((static_cast<float>(left) / w - u0) / du),
            fraction((1 - static_cast<float>(bottom + 1) / h - v0) / dv),
            fraction((static_cast<float>(right + 1) / w - u0) / du),
            fraction((1 - static_cast<float>(top) / h - v0) / dv)};
}

inline const Ink& InkOf(const Texture& t, float u0, float v0, float u1, float v1) {
    static std::unordered_map<CellKey, Ink, CellKeyHash> cells;
    const CellKey key{t.id, u0, v0, u1, v1};
    if (auto it = cells.find(key); it != cells.end()) return it->second;
    // Cells come from sheets, so there are few; uv that slides every frame is drawn whole instead.
    static const Ink kWhole;
    if (cells.size() >= kMaxRememberedCells) return kWhole;
    return cells.emplace(key, FindInk(t, u0, v0, u1, v1)).first->second;
}

class Emitter {
public:
    Emitter(DrawList& out, Scratch& scratch) : _out(out), _s(scratch) {}

    void Draw(const Entry& e) {
        switch (e.kind) {
            case Kind::QUAD:
                Quad(e.placed, static_cast<const QuadRenderer&>(*e.renderer));
                break;
            case Kind::SPRITE:
                Sprite(e.placed, static_cast<const SpriteRenderer&>(*e.renderer));
                break;
            case Kind::TEXT:
                Text(e.placed, static_cast<const TextMesh&>(*e.renderer));
                break;
        }
    }

private:
    void Quad(const Mat4& m, const QuadRenderer& q) {
        const Texture& texture = *q.material->mainTexture;
        const Rgba c = ToRgba(Multiply(q.material->color, q.color));
        // Corners in QuadUv's order: bottom-left, top-right, bottom-right, top-left.
        const QuadUv& uv = q.uv;
        const float uLeft = uv[0].x, uRight = uv[2].x, vBottom = uv[0].y, vTop = uv[3].y;
        const bool rectangle = uv[3].x == uLeft && uv[1].x == uRight && uv[2].y == vBottom &&
                               uv[1].y == vTop && uLeft != uRight && vBottom != vTop;
        if (!rectangle) {  // a turned or sheared cell is drawn whole
            Use(q.material->mainTexture);
            const Vec3 corners[4] = {m.MultiplyPoint({-0.5f, -0.5f, 0}), m.MultiplyPoint({0.5f, 0.5f, 0}),
                                     m.MultiplyPoint({0.5f, -0.5f, 0}), m.MultiplyPoint({-0.5f, 0.5f, 0})};
            for (int k : {0, 3, 1, 0, 1, 2}) Vertex(corners[k], uv[static_cast<size_t>(k)], c);
            _out.batches.back().vertexCount += 6;
            return;
        }
        const Ink& ink = InkOf(texture, std::min(uLeft, uRight), std::min(vBottom, vTop),
                               std::max(uLeft, uRight), std::max(vBottom, vTop));
        if (ink.s1 <= ink.s0 || ink.t1 <= ink.t0) return;  // nothing but transparency
        // The ink in the quad's own terms: a mirrored cell has it on the other side.
        const float s0 = uRight > uLeft ? ink.s0 : 1 - ink.s1, s1 = uRight > uLeft ? ink.s1 : 1 - ink.s0;
        const float t0 = vTop > vBottom ? ink.t0 : 1 - ink.t1, t1 = vTop > vBottom ? ink.t1 : 1 - ink.t0;
        const auto u = [&](float s) { return uLeft + (uRight - uLeft) * s; };
        const auto v = [&](float t) { return vBottom + (vTop - vBottom) * t; };
        Use(q.material->mainTexture);
        Rect(m, {s0 - 0.5f, t0 - 0.5f}, {s1 - 0.5f, t1 - 0.5f}, {u(s0), v(t0)}, {u(s1), v(t1)}, c);
    }

    void Sprite(const Mat4& m, const SpriteRenderer& s) {
        Use(s.sprite);
        const Rgba c = ToRgba(s.color);
        const float x0 = -s.pivot.x * s.size.x, x1 = x0 + s.size.x;
        const float y0 = -s.pivot.y * s.size.y, y1 = y0 + s.size.y;
        if (!s.sliced || s.border <= 0 || s.pixelsPerUnit <= 0) {
            Rect(m, {x0, y0}, {x1, y1}, {0, 0}, {1, 1}, c);
            return;
        }
        // The borders keep their size; if the sprite is smaller than two borders they shrink
        // together, texture and all, so the corners never overlap.
        const float b = s.border / s.pixelsPerUnit;
        const float bx = std::min(b, std::fabs(s.size.x) * 0.5f),
                    by = std::min(b, std::fabs(s.size.y) * 0.5f);
        const float ub =
            std::min(0.5f, s.border / static_cast<float>(std::max(1, s.sprite->width)) * (bx / b));
        const float vb =
            std::min(0.5f, s.border / static_cast<float>(std::max(1, s.sprite->height)) * (by / b));
        const float xs[4] = {x0, x0 + bx, x1 - bx, x1}, ys[4] = {y0, y0 + by, y1 - by, y1};
        const float us[4] = {0, ub, 1 - ub, 1}, vs[4] = {0, vb, 1 - vb, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const int across = i == 1 ? s.MiddleCopies(xs[2] - xs[1]) : 1;
                const int down = j == 1 ? s.MiddleCopies(ys[2] - ys[1]) : 1;
                const float w = xs[i + 1] - xs[i], h = ys[j + 1] - ys[j];
                for (int row = 0; row < down; ++row) {
                    const float ya = row == 0 ? ys[j] : ys[j] + h * row / down;
                    const float yb = row + 1 == down ? ys[j + 1] : ys[j] + h * (row + 1) / down;
                    for (int column = 0; column < across; ++column) {
                        const float xa = column == 0 ? xs[i] : xs[i] + w * column / across;
                        const float xb = column + 1 == across ? xs[i + 1] : xs[i] + w * (column + 1) / across;
                        Rect(m, {xa, ya}, {xb, yb}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
                    }
                }
            }
    }

    void Text(const Mat4& m, const TextMesh& t) {
        const Font* font = Font::Get(t.fontSize, t.bold);
        if (!font) return;
        LayoutText(*font, t.text, t.color, t.anchor, _s.glyphs);
        if (_s.glyphs.empty()) return;
        Use(font->Atlas());
        const float k = t.characterSize;
        for (const GlyphQuad& g : _s.glyphs) Rect(m, g.min * k, g.max * k, g.uvMin, g.uvMax, ToRgba(g.color));
    }

    // Starts a new batch unless the last one already draws with `texture`.
    void Use(const std::shared_ptr<const Texture>& texture) {
        if (!_out.batches.empty() && _out.batches.back().texture->id == texture->id) return;
        _out.batches.push_back({texture, static_cast<uint32_t>(_out.vertices.size()), 0});
    }

    void Rect(const Mat4& m, Vec2 lo, Vec2 hi, Vec2 uvLo, Vec2 uvHi, Rgba c) {
        const Vec3 bl = m.MultiplyPoint({lo.x, lo.y, 0}), tr = m.MultiplyPoint({hi.x, hi.y, 0});
        const Vec3 br = m.MultiplyPoint({hi.x, lo.y, 0}), tl = m.MultiplyPoint({lo.x, hi.y, 0});
        Vertex(bl, uvLo, c);
        Vertex(tl, {uvLo.x, uvHi.y}, c);
        Vertex(tr, uvHi, c);
        Vertex(bl, uvLo, c);
        Vertex(tr, uvHi, c);
        Vertex(br, {uvHi.x, uvLo.y}, c);
        _out.batches.back().vertexCount += 6;
    }

    void Vertex(Vec3 p, Vec2 uv, Rgba c) {
        _out.vertices.push_back({p.x, p.y, p.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    }

    DrawList& _out;
    Scratch& _s;
};

// The world lands on the screen offset by whole pixels only: a pan then moves every picture
// by whole pixels, so textures do not shimmer as the view glides and a window can scroll
// the last picture instead of drawing it again. (At most half a pixel from the exact place.)
inline void SnapToPixels(Mat4& viewProjection, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const float halfW = 0.5f * static_cast<float>(width), halfH = 0.5f * static_cast<float>(height);
    viewProjection.m[3][0] = std::round(viewProjection.m[3][0] * halfW) / halfW;
    viewProjection.m[3][1] = std::round(viewProjection.m[3][1] * halfH) / halfH;
}

inline void Build(const Camera& camera, DrawList& out) {
    static Scratch scratch;
    out.Clear();
    scratch.entries.clear();
    scratch.keys.clear();
    out.viewProjection = camera.Projection() * camera.WorldToCamera();
    SnapToPixels(out.viewProjection, camera.PixelWidth(), camera.PixelHeight());
    if (!Engine::HasCurrent()) return;

    const SceneObject& eye = camera.Owner();
    Collector collector(scratch, eye.WorldRotation() * Vec3{0, 0, 1}, out.viewProjection, camera.PixelWidth(),
                        camera.PixelHeight());
    const Engine& engine = Engine::Current();
    for (size_t i = 0; i < engine.RootCount(); ++i)
        collector.Visit(*engine.Root(i), Mat4::Identity(), Mat4::Identity(), 0);

    std::sort(scratch.keys.begin(), scratch.keys.end());
    Emitter emitter(out, scratch);
    for (const SortKey& key : scratch.keys) emitter.Draw(scratch.entries[key.index]);
}
}  // namespace LiteralDrawList

