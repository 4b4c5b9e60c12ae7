// The atlas of pictures' cells copied at the sizes they are drawn.
#include "host/backends/gl/scaled_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
// A settled quad's corner lies on one of these places within a pixel, across and up, and its
// size is a whole number of 1/16ths of a pixel.
constexpr float kPlacesAPixel = 2;
constexpr float kSizeSteps = 16;

// An upright quad's left, bottom, right and top. Its corners 0 and 2 lie across from each other,
// 0 and 1 on one column.
struct Extent {
    float x0, y0, x1, y1;
};
Extent ExtentOf(const DrawVertex* q) {
    return {std::min(q[0].x, q[2].x), std::min(q[0].y, q[1].y), std::max(q[0].x, q[2].x),
            std::max(q[0].y, q[1].y)};
}

// The whole pixels any quad reaches into: the first one's column and row, and how many.
struct Pixels {
    int x, y, columns, rows;
};
Pixels PixelsOf(const DrawVertex* q) {
    float x0 = q[0].x, y0 = q[0].y, x1 = q[0].x, y1 = q[0].y;
    for (int k = 1; k < 6; ++k) {
        x0 = std::min(x0, q[k].x), x1 = std::max(x1, q[k].x);
        y0 = std::min(y0, q[k].y), y1 = std::max(y1, q[k].y);
    }
    const float fx = std::floor(x0), fy = std::floor(y0);
    return {static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(std::ceil(x1) - fx),
            static_cast<int>(std::ceil(y1) - fy)};
}

// A quad's four corners among its six vertices (two triangles): bottom-left, top-left,
// top-right and bottom-right as the draw list lays them.
constexpr int kCorners[4] = {0, 1, 2, 5};
}  // namespace

size_t ScaledCells::KeyHash::operator()(const Key& k) const {
    uint64_t h = k.texture * 0x9e3779b97f4a7c15ull;
    for (uint32_t word : k.corners) h = (h ^ word) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

bool ScaledCells::BeginFrame() {
    ++_frame;
    _newPixels = 0;
    _new.clear();
    if (!_full || _frame - _emptiedAt < kFramesBetweenEmptyings) return false;
    _cells.clear();
    _shelves.clear();
    _top = 0;
    _full = false;
    _emptiedAt = _frame;
    return true;
}

bool ScaledCells::Settle(DrawVertex* quad) {
    if (!ExactlyUpright(quad)) return false;
    const Extent e = ExtentOf(quad);
    const float x0 = std::round(e.x0 * kPlacesAPixel) / kPlacesAPixel;
    const float y0 = std::round(e.y0 * kPlacesAPixel) / kPlacesAPixel;
    const float x1 = x0 + std::max(1.0f, std::round((e.x1 - e.x0) * kSizeSteps)) / kSizeSteps;
    const float y1 = y0 + std::max(1.0f, std::round((e.y1 - e.y0) * kSizeSteps)) / kSizeSteps;
    for (int k = 0; k < 6; ++k) {
        quad[k].x = quad[k].x == e.x0 ? x0 : x1;
        quad[k].y = quad[k].y == e.y0 ? y0 : y1;
    }
    return true;
}

ScaledCells::Found ScaledCells::Find(uint64_t texture, const DrawVertex* quad, Slot& slot) {
    const Pixels p = PixelsOf(quad);
    if (p.columns > kMostCellSide || p.rows > kMostCellSide) return Found::NOT_KEPT;
    // A turned quad drawn as the rectangle around it takes one colour for all of it.
    const bool upright = ExactlyUpright(quad);
    for (int k = 1; k < 6 && !upright; ++k)
        if (std::memcmp(&quad[k].r, &quad[0].r, 4) != 0) return Found::NOT_KEPT;
    Key key{texture, {}};
    for (int c = 0; c < 4; ++c) {
        const DrawVertex& v = quad[kCorners[c]];
        key.corners[c * 4] = static_cast<uint32_t>(std::lround((v.x - static_cast<float>(p.x)) * 256));
        key.corners[c * 4 + 1] = static_cast<uint32_t>(std::lround((v.y - static_cast<float>(p.y)) * 256));
        key.corners[c * 4 + 2] = std::bit_cast<uint32_t>(v.u);
        key.corners[c * 4 + 3] = std::bit_cast<uint32_t>(v.v);
    }
    if (auto it = _cells.find(key); it != _cells.end()) {
        slot = it->second;
        return Found::YES;
    }
    const long pixels = static_cast<long>(p.columns) * p.rows;
    if (_newPixels > 0 && _newPixels + pixels > kNewPixelsAFrame) return Found::LATER;
    if (_full || !Allocate(p.columns + 1, p.rows + 1, slot.x, slot.y)) {  // a pixel apart from the next
        _full = true;
        return Found::NO_ROOM;
    }
    _newPixels += pixels;
    _cells.emplace(key, slot);
    NewCopy& copy = _new.emplace_back();
    copy.texture = texture;
    copy.x = slot.x;
    copy.y = slot.y;
    copy.columns = p.columns;
    copy.rows = p.rows;
    copy.clearFirst = !upright;
    for (int k = 0; k < 6; ++k) {
        DrawVertex& v = copy.quad[k];
        v = quad[k];
        v.x = static_cast<float>(slot.x) + (v.x - static_cast<float>(p.x));
        v.y = static_cast<float>(slot.y) + (v.y - static_cast<float>(p.y));
        v.r = v.g = v.b = v.a = 255;
    }
    return Found::YES;
}

void ScaledCells::Redirect(DrawVertex* quad, const Slot& slot) {
    const Pixels p = PixelsOf(quad);
    if (!ExactlyUpright(quad)) {
        // The rectangle of the pixels it reaches into, in the draw list's order of corners.
        const float x0 = static_cast<float>(p.x), y0 = static_cast<float>(p.y);
        const float x1 = x0 + static_cast<float>(p.columns), y1 = y0 + static_cast<float>(p.rows);
        const DrawVertex shade = quad[0];
        const float xs[6] = {x0, x0, x1, x0, x1, x1}, ys[6] = {y0, y1, y1, y0, y1, y0};
        for (int k = 0; k < 6; ++k) {
            quad[k] = shade;
            quad[k].x = xs[k];
            quad[k].y = ys[k];
        }
    }
    constexpr float side = kSide;
    for (int k = 0; k < 6; ++k) {
        DrawVertex& v = quad[k];
        v.u = (static_cast<float>(slot.x) + (v.x - static_cast<float>(p.x))) / side;
        // The atlas is drawn into with rows from the bottom, and its first row is a picture's
        // top (pictures are stored top row first, v running up from the bottom).
        v.v = 1 - (static_cast<float>(slot.y) + (v.y - static_cast<float>(p.y))) / side;
    }
}

// Shelves of copies of about one height, stacked from the bottom.
bool ScaledCells::Allocate(int w, int h, int& x, int& y) {
    if (w > kSide || h > kSide) return false;
    Shelf* best = nullptr;
    for (Shelf& s : _shelves)
        if (s.height >= h && s.height <= h + h / 4 + 4 && s.x + w <= kSide &&
            (!best || s.height < best->height))
            best = &s;
    if (!best) {
        const int height = (h + 7) / 8 * 8;
        if (_top + height > kSide) return false;
        best = &_shelves.emplace_back(Shelf{_top, height, 0});
        _top += height;
    }
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
}
