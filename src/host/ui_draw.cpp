// The interface's part of the frame's draw list: every widget's quads in pixels, cut by the
// masks above it, then regrouped by texture as far as overlaps allow, and batched.
//
// Each widget is one element with one texture. An element must come after every earlier
// element it overlaps; it gets a depth one above the deepest such element with another
// texture (equal to one with its own texture). Elements of one depth and different textures
// never overlap, so they can be drawn texture by texture: a list of tiles made of a frame,
// an icon and a label costs three batches, not three per tile.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/render.h"
#include "host/scene_object.h"
#include "host/ui_canvas.h"
#include "host/ui_tree.h"
#include "host/ui_widgets.h"

namespace {
struct Rgba {
    uint8_t r, g, b, a;
};

uint8_t ToByte(float f) { return static_cast<uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); }

struct UiQuad {
    UiRect screen, uv;
    Rgba color;
};

struct Element {
    std::shared_ptr<const Texture> texture;
    uint32_t firstQuad = 0, quadCount = 0;
    UiRect bounds;
    uint32_t depth = 0, textureRank = 0;
};

// Kept between frames so that a warmed-up frame allocates nothing.
struct Scratch {
    std::vector<UiQuad> quads;
    std::vector<Element> elements;
    std::vector<uint32_t> order;
    std::vector<uint64_t> ranks;  // texture ids in the order they first appear
};

class Collector final : public UiMesh {
public:
    explicit Collector(Scratch& s) : _s(s) {}

    void Begin(const UiRect& clip) {
        _clip = clip;
        _texture = nullptr;
        _element = Element{};
        _element.firstQuad = static_cast<uint32_t>(_s.quads.size());
    }
    void SetTexture(const std::shared_ptr<const Texture>& texture) override {
        // One texture per element: a widget that changed its mind starts a new one.
        if (_element.quadCount > 0 && texture != _texture) End(), Begin(_clip);
        _texture = texture;
    }
    void Quad(const UiRect& screen, const UiRect& uv, Color color) override {
        if (!_texture) return;
        UiRect r = screen, u = uv;
        if (!ClipQuad(r, u, _clip)) return;
        _s.quads.push_back({r, u, {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)}});
        UiRect& b = _element.bounds;
        if (_element.quadCount == 0) b = r;
        b.xMin = std::min(b.xMin, r.xMin), b.yMin = std::min(b.yMin, r.yMin);
        b.xMax = std::max(b.xMax, r.xMax), b.yMax = std::max(b.yMax, r.yMax);
        ++_element.quadCount;
    }
    void End() {
        if (_element.quadCount == 0 || !_texture) return;
        _element.texture = _texture;
        _s.elements.push_back(_element);
    }

private:
    Scratch& _s;
    UiRect _clip;
    std::shared_ptr<const Texture> _texture;
    Element _element;
};

void AssignDepths(Scratch& s) {
    std::vector<Element>& e = s.elements;
    for (size_t i = 0; i < e.size(); ++i) {
        uint32_t depth = 0;
        for (size_t j = 0; j < i; ++j) {
            if (!e[i].bounds.Overlaps(e[j].bounds)) continue;
            const bool same = e[i].texture->id == e[j].texture->id;
            depth = std::max(depth, e[j].depth + (same ? 0u : 1u));
        }
        e[i].depth = depth;
        const uint64_t id = e[i].texture->id;
        auto it = std::find(s.ranks.begin(), s.ranks.end(), id);
        e[i].textureRank = static_cast<uint32_t>(it - s.ranks.begin());
        if (it == s.ranks.end()) s.ranks.push_back(id);
    }
    s.order.resize(e.size());
    for (size_t i = 0; i < e.size(); ++i) s.order[i] = static_cast<uint32_t>(i);
    std::sort(s.order.begin(), s.order.end(), [&](uint32_t a, uint32_t b) {
        if (e[a].depth != e[b].depth) return e[a].depth < e[b].depth;
        if (e[a].textureRank != e[b].textureRank) return e[a].textureRank < e[b].textureRank;
        return a < b;
    });
}

void Emit(const Scratch& s, DrawList& out) {
    for (uint32_t index : s.order) {
        const Element& e = s.elements[index];
        const bool joins = out.batches.size() > out.uiFirstBatch && out.batches.back().texture->id == e.texture->id;
        if (!joins) out.batches.push_back({e.texture, static_cast<uint32_t>(out.vertices.size()), 0});
        for (uint32_t q = e.firstQuad; q < e.firstQuad + e.quadCount; ++q) {
            const UiQuad& quad = s.quads[q];
            const UiRect& r = quad.screen;
            const UiRect& uv = quad.uv;
            const Rgba c = quad.color;
            const auto vertex = [&](float x, float y, float u, float v) {
                out.vertices.push_back({x, y, 0, u, v, c.r, c.g, c.b, c.a});
            };
            vertex(r.xMin, r.yMin, uv.xMin, uv.yMin);
            vertex(r.xMin, r.yMax, uv.xMin, uv.yMax);
            vertex(r.xMax, r.yMax, uv.xMax, uv.yMax);
            vertex(r.xMin, r.yMin, uv.xMin, uv.yMin);
            vertex(r.xMax, r.yMax, uv.xMax, uv.yMax);
            vertex(r.xMax, r.yMin, uv.xMax, uv.yMin);
        }
        out.batches.back().vertexCount += 6 * e.quadCount;
    }
}

Mat4 PixelProjection(Vec2 size) {
    Mat4 p;
    p.m = {{{2 / size.x, 0, 0, 0}, {0, 2 / size.y, 0, 0}, {0, 0, -1, 0}, {-1, -1, 0, 1}}};
    return p;
}
}  // namespace

void BuildUiDrawList(DrawList& out) {
    static Scratch s;
    s.quads.clear();
    s.elements.clear();
    s.ranks.clear();
    out.uiProjection = PixelProjection(Canvas::ScreenSize());
    out.uiFirstBatch = out.batches.size();

    Collector collector(s);
    for (const Canvas* canvas : Canvas::All()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        WalkUi(*canvas, [&](const SceneObject& o, const UiVisit& v) {
            if (v.alpha <= 0 || v.clip.Empty()) return;
            for (size_t i = 0; i < o.ComponentCount(); ++i) {
                const auto* g = dynamic_cast<const Graphic*>(o.ComponentAt(i));
                if (!g || !g->enabled) continue;
                collector.Begin(v.clip);
                g->Populate(collector, v.node, v.alpha);
                collector.End();
            }
        });
    }
    AssignDepths(s);
    Emit(s, out);
}
