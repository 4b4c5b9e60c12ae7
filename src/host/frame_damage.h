// Which parts of the world's picture a frame changes, found by comparing its draw list with
// the last one's: a renderer that keeps the last picture redraws only those parts. One follows
// the world, another the interface drawn over it.
//
//   FrameDamage damage;
//   damage.Update(list, width, height);
//   if (damage.Full()) ...draw the world whole...
//   else { ...move the kept picture by Scroll()...
//          for (const ScreenRect& r : damage.Rects()) ...scissor to r, draw the quads crossing it... }
//
// A quad is the same as last frame's when it has the same texture and the same six vertices,
// seen through the same projection. Where a quad appeared, vanished, changed or moved in the
// drawing order, the screen under it (last frame's place and this one's) is damaged. Any pixel
// outside the damage is then covered by the same quads in the same order as before, so it
// would be drawn the same. The damage is kept on a grid of tiles and handed out as a few
// rectangles.
//
// A view that panned by whole pixels (the draw list snaps the world to them) scrolls: the last
// picture, moved by Scroll(), holds the world that stayed, and the damage is what the move
// uncovered along the edges and what changed in the world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/render.h"

// Pixels, bottom-left origin (as GL's scissor), half-open: [x0, x1) x [y0, y1).
struct ScreenRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    int Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
};

// Damaged tiles (kTile pixels square) of a screen, row by row from the bottom (1: damaged), as the few
// rectangles a renderer scissors to: runs along each row stacked with the same run above, then
// merged where that adds the least area until there are at most `maxRects`; into `out`
// (reusing its memory).
void RectsOfTiles(const std::vector<uint8_t>& tiles, int width, int height, size_t maxRects,
                  std::vector<ScreenRect>& out);
// The strips along the edges of a `width` x `height` screen that a picture moved by (dx, dy)
// whole pixels (x right, y up) no longer covers: left or right, then bottom or top; empty where
// it did not move that way.
std::array<ScreenRect, 4> EdgesUncovered(int dx, int dy, int width, int height);
// Merges pairs of `rects` into the rectangle around both, the pair that adds the least area
// first, until at most `maxRects` are left and any further merge would add more than
// `freeArea` pixels.
void MergeRects(std::vector<ScreenRect>& rects, size_t maxRects, long freeArea);

class FrameDamage {
public:
    static constexpr int kTile = 16;  // damage is tracked per square of this many pixels
    // More of the screen damaged than this share: redrawing it all costs about the same.
    static constexpr float kFullShare = 0.6f;
    // At most this many rectangles; more are merged where that adds the least area.
    static constexpr size_t kMaxRects = 64;
    // More rectangles than this over more of the screen than kManyRectsShare: each rectangle
    // draws every picture reaching into it, and a whole redraw costs less (a new base coming in).
    static constexpr size_t kManyRects = 16;
    static constexpr float kManyRectsShare = 0.4f;

    // Which part of a list it follows: the world (seen through the camera, which may pan) or
    // the interface drawn over it (in screen pixels).
    enum class Layer { WORLD, INTERFACE };
    FrameDamage() = default;
    explicit FrameDamage(Layer layer) : _layer(layer) {}

    // Compares `list`, to be drawn on a `width` x `height` screen, with the list given last.
    void Update(const DrawList& list, int width, int height);
    // Forget the last frame: the next Update is a full one (say, the kept picture was lost).
    void Reset() { _now.width = 0; }  // the frame the next Update compares with

    bool Full() const { return _full; }
    // When not Full(): how far the last picture moved on the screen, in whole pixels (x right,
    // y up); the Rects() are to be redrawn after moving it.
    bool Scrolled() const { return _scrollX != 0 || _scrollY != 0; }
    std::pair<int, int> Scroll() const { return {_scrollX, _scrollY}; }
    // What to redraw when not Full(); empty when nothing changed.
    const std::vector<ScreenRect>& Rects() const { return _rects; }
    // Where this frame's world quads fall on the screen, for culling: batch `b` of the list
    // (before its interface) holds the quads [BatchQuads(b).first, BatchQuads(b).second).
    const ScreenRect& QuadBox(size_t quad) const { return _now.boxes[quad]; }
    std::pair<size_t, size_t> BatchQuads(size_t batch) const {
        return {_now.batchFirstQuad[batch], _now.batchFirstQuad[batch + 1]};
    }
    // The share of the screen Rects() cover.
    float Share() const { return _share; }
    // How many of this frame's first quads are last frame's first quads, unchanged and in the
    // same order (0 after a Full() one).
    size_t UnchangedPrefix() const { return _prefix; }
    // When not Full(): the damaged tiles the Rects() were made of (see RectsOfTiles).
    const std::vector<uint8_t>& Tiles() const { return _tiles; }
    // The batches of the list this follows: [first, end).
    std::pair<size_t, size_t> Batches(const DrawList& list) const;

private:
    struct Quad {
        uint64_t hash = 0;
        uint64_t texture = 0;
        uint32_t firstVertex = 0;  // in the frame's own vertices (its layer's part of the list)
    };
    struct Frame {
        std::vector<Quad> quads;
        std::vector<ScreenRect> boxes;
        std::vector<size_t> batchFirstQuad;  // one more than the batches: the end
        std::vector<DrawVertex> vertices;
        Mat4 viewProjection;
        Color clear;
        int width = 0, height = 0;
    };

    bool Collect(const DrawList& list, int width, int height, Frame& out) const;
    static bool SameQuad(const Frame& a, size_t i, const Frame& b, size_t j);
    bool FindScroll();
    void Damage(const ScreenRect& r);

    Layer _layer = Layer::WORLD;
    Frame _now, _last;
    // Last frame's quads by hash, open addressing (reused, so a frame allocates nothing once
    // warmed up): the index of the quad, or kTwice when two share the hash.
    struct Slot {
        uint64_t hash = 0;
        int64_t index = kEmpty;
    };
    static constexpr int64_t kEmpty = -2, kTwice = -1;
    void IndexLastFrame();
    int64_t LastIndexOf(uint64_t hash) const;
    std::vector<Slot> _lastByHash;
    std::vector<uint8_t> _lastMatched;
    std::vector<uint8_t> _tiles;  // 1: damaged
    int _columns = 0, _rows = 0;
    bool _full = true;
    int _scrollX = 0, _scrollY = 0;
    float _share = 1;
    size_t _prefix = 0;
    std::vector<ScreenRect> _rects;
};
