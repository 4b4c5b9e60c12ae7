// The atlas of pictures' cells copied at the sizes they are drawn.
#include "host/backends/gl/scaled_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {
// A settled quad's corner lies on one of these places within a pixel, across and up, and its
// size is a whole number of 1/16ths of a pixel.
constexpr float kPlacesAPixel = 2;
constexpr float kSizeSteps = 16;

// An upright quad's left, bottom, right and top, and the texture coordinates there. Its corners
// 0 and 2 lie across from each other, 0 and 1 on one column.
struct Extent {
    float x0, y0, x1, y1;
    float u0, u1, v0, v1;
};
Extent ExtentOf(const DrawVertex* q) {
    const DrawVertex &a = q[0], &across = q[2], &above = q[1];
    const bool leftFirst = a.x < across.x, bottomFirst = a.y < above.y;
    return {leftFirst ? a.x : across.x,  bottomFirst ? a.y : above.y,  leftFirst ? across.x : a.x,
            bottomFirst ? above.y : a.y, leftFirst ? a.u : across.u,   leftFirst ? across.u : a.u,
            bottomFirst ? a.v : above.v, bottomFirst ? above.v : a.v};
}
int32_t Steps(float pixels) { return static_cast<int32_t>(std::lround(pixels * kSizeSteps)); }
}  // namespace

size_t ScaledCells::KeyHash::operator()(const Key& k) const {
    uint64_t h = k.texture * 0x9e3779b97f4a7c15ull;
    for (uint32_t word : {k.u0, k.u1, k.v0, k.v1, static_cast<uint32_t>(k.x), static_cast<uint32_t>(k.y),
                          static_cast<uint32_t>(k.w), static_cast<uint32_t>(k.h)})
        h = (h ^ word) * 0x100000001b3ull;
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
    if (!ExactlyUpright(quad)) return Found::NOT_KEPT;
    const Extent e = ExtentOf(quad);
    const float fx = e.x0 - std::floor(e.x0), fy = e.y0 - std::floor(e.y0);
    // Every pixel whose centre the quad may cover, from the first one it reaches into.
    const int columns = static_cast<int>(std::ceil(e.x1 - std::floor(e.x0)));
    const int rows = static_cast<int>(std::ceil(e.y1 - std::floor(e.y0)));
    if (columns > kMostCellSide || rows > kMostCellSide) return Found::NOT_KEPT;
    const Key key{texture,
                  std::bit_cast<uint32_t>(e.u0),
                  std::bit_cast<uint32_t>(e.u1),
                  std::bit_cast<uint32_t>(e.v0),
                  std::bit_cast<uint32_t>(e.v1),
                  Steps(fx),
                  Steps(fy),
                  Steps(e.x1 - e.x0),
                  Steps(e.y1 - e.y0)};
    if (auto it = _cells.find(key); it != _cells.end()) {
        slot = it->second;
        return Found::YES;
    }
    const long pixels = static_cast<long>(columns) * rows;
    if (_newPixels > 0 && _newPixels + pixels > kNewPixelsAFrame) return Found::LATER;
    int x = 0, y = 0;
    if (_full || !Allocate(columns + 1, rows + 1, x, y)) {  // a pixel apart from the next copy
        _full = true;
        return Found::NO_ROOM;
    }
    _newPixels += pixels;
    slot = {static_cast<float>(x) + fx, static_cast<float>(y) + fy};
    _cells.emplace(key, slot);
    NewCopy& copy = _new.emplace_back();
    copy.texture = texture;
    for (int k = 0; k < 6; ++k) {
        DrawVertex& v = copy.quad[k];
        v = quad[k];
        v.x = slot.x + (v.x - e.x0);
        v.y = slot.y + (v.y - e.y0);
        v.r = v.g = v.b = v.a = 255;
    }
    return Found::YES;
}

void ScaledCells::Redirect(DrawVertex* quad, const Slot& slot) {
    const Extent e = ExtentOf(quad);
    constexpr float side = kSide;
    for (int k = 0; k < 6; ++k) {
        DrawVertex& v = quad[k];
        v.u = (slot.x + (v.x - e.x0)) / side;
        // The atlas is drawn into with rows from the bottom, and its first row is a picture's
        // top (pictures are stored top row first, v running up from the bottom).
        v.v = 1 - (slot.y + (v.y - e.y0)) / side;
    }
}

// Shelves of copies of about one height, stacked from the bottom.
bool ScaledCells::Allocate(int w, int h, int& x, int& y) {
    if (w > kSide || h > kSide) return false;
    Shelf* best = nullptr;
    for (Shelf& s : _shelves)
        if (s.height >= h && s.height <= h + h / 4 + 4 && s.x + w <= kSide && (!best || s.height < best->height))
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
