// Damage tracking between two frames' draw lists.
#include "host/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr uint32_t kQuadVertices = 6;

uint64_t HashQuad(const DrawVertex* v, uint64_t texture) {
    // Six vertices are 144 bytes: eighteen words, mixed one at a time.
    static_assert(sizeof(DrawVertex) * kQuadVertices % sizeof(uint64_t) == 0);
    uint64_t h = texture * 0x9e3779b97f4a7c15ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(v);
    for (size_t i = 0; i < sizeof(DrawVertex) * kQuadVertices; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

// The pixels a quad can touch: its corners through `m` (an orthographic projection), rounded
// outward with a pixel to spare, within the screen.
ScreenRect BoxOf(const DrawVertex* v, const Mat4& m, int width, int height) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (uint32_t k = 0; k < kQuadVertices; ++k) {
        const Vec3 p = m.MultiplyPoint({v[k].x, v[k].y, v[k].z});
        const float x = (p.x * 0.5f + 0.5f) * static_cast<float>(width);
        const float y = (p.y * 0.5f + 0.5f) * static_cast<float>(height);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (!(x0 <= x1 && y0 <= y1)) return {};  // not a number: nothing to say where it is
    const auto clampTo = [](float f, int limit) {
        return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(limit)));
    };
    return {clampTo(std::floor(x0) - 1, width), clampTo(std::floor(y0) - 1, height),
            clampTo(std::ceil(x1) + 1, width), clampTo(std::ceil(y1) + 1, height)};
}

ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
}  // namespace

std::pair<size_t, size_t> FrameDamage::Batches(const DrawList& list) const {
    const size_t world = std::min(list.batches.size(), list.uiFirstBatch);
    return _layer == Layer::WORLD ? std::pair{size_t{0}, world} : std::pair{world, list.batches.size()};
}

// False when the layer holds something other than whole quads, which this cannot follow.
bool FrameDamage::Collect(const DrawList& list, int width, int height, Frame& f) const {
    f.quads.clear();
    f.boxes.clear();
    f.batchFirstQuad.clear();
    const Mat4& projection = _layer == Layer::WORLD ? list.viewProjection : list.uiProjection;
    f.viewProjection = projection;
    f.clear = list.clearColor;
    f.width = width;
    f.height = height;
    bool whole = true;
    const auto [first, end] = Batches(list);
    // Only the layer's own vertices are kept for the next frame to compare with (the world's
    // and the interface's each keep their part of the list, not all of it).
    size_t lo = list.vertices.size(), hi = 0;
    for (size_t b = first; b < end; ++b) {
        const DrawBatch& batch = list.batches[b];
        const size_t stop = std::min<size_t>(size_t{batch.firstVertex} + batch.vertexCount, list.vertices.size());
        if (batch.firstVertex < stop) lo = std::min<size_t>(lo, batch.firstVertex), hi = std::max(hi, stop);
    }
    if (lo > hi) lo = hi = 0;
    f.vertices.assign(list.vertices.begin() + static_cast<std::ptrdiff_t>(lo),
                      list.vertices.begin() + static_cast<std::ptrdiff_t>(hi));
    for (size_t b = first; b < end; ++b) {
        const DrawBatch& batch = list.batches[b];
        f.batchFirstQuad.push_back(f.quads.size());
        const uint64_t texture = batch.texture ? batch.texture->id : 0;
        const uint32_t end = batch.firstVertex + batch.vertexCount;
        whole = whole && batch.vertexCount % kQuadVertices == 0 && end <= list.vertices.size();
        for (uint32_t v = batch.firstVertex; v + kQuadVertices <= end && end <= list.vertices.size();
             v += kQuadVertices) {
            const DrawVertex* q = &list.vertices[v];
            f.quads.push_back({HashQuad(q, texture), texture, static_cast<uint32_t>(v - lo)});
            f.boxes.push_back(BoxOf(q, projection, width, height));
        }
    }
    f.batchFirstQuad.push_back(f.quads.size());
    return whole;
}

bool FrameDamage::SameQuad(const Frame& a, size_t i, const Frame& b, size_t j) {
    return a.quads[i].texture == b.quads[j].texture &&
           std::memcmp(&a.vertices[a.quads[i].firstVertex], &b.vertices[b.quads[j].firstVertex],
                       sizeof(DrawVertex) * kQuadVertices) == 0;
}

void FrameDamage::Update(const DrawList& list, int width, int height) {
    std::swap(_now, _last);
    const bool whole = Collect(list, width, height, _now);
    _rects.clear();
    _columns = (width + kTile - 1) / kTile;
    _rows = (height + kTile - 1) / kTile;
    // A new screen or no last frame: nothing can be kept; the world seen another way than by
    // a pan of whole pixels, neither. (The interface is drawn over the world, whatever colour
    // clears it.)
    _scrollX = _scrollY = 0;
    _full = !whole || _last.width == 0 || _last.width != width || _last.height != height ||
            (_layer == Layer::WORLD && !(_last.clear == _now.clear)) ||
            (std::memcmp(&_last.viewProjection, &_now.viewProjection, sizeof(Mat4)) != 0 &&
             (_layer == Layer::INTERFACE || !FindScroll()));
    _share = 1;
    _prefix = 0;
    if (_full || width <= 0 || height <= 0) {
        _full = true;
        return;
    }
    while (_prefix < _now.quads.size() && _prefix < _last.quads.size() &&
           _now.quads[_prefix].hash == _last.quads[_prefix].hash && SameQuad(_now, _prefix, _last, _prefix))
        ++_prefix;

    IndexLastFrame();
    _lastMatched.assign(_last.quads.size(), 0);
    _tiles.assign(static_cast<size_t>(_columns) * _rows, 0);
    // A quad is kept when it was there last frame and after every quad kept before it.
    int64_t lastKept = -1;
    for (size_t i = 0; i < _now.quads.size(); ++i) {
        const int64_t j = LastIndexOf(_now.quads[i].hash);
        if (j > lastKept && SameQuad(_now, i, _last, static_cast<size_t>(j))) {
            lastKept = j;
            _lastMatched[static_cast<size_t>(lastKept)] = 1;
            continue;
        }
        Damage(_now.boxes[i]);
    }
    // What went is where the moved picture now shows it.
    for (size_t j = 0; j < _last.quads.size(); ++j) {
        if (_lastMatched[j]) continue;
        const ScreenRect& r = _last.boxes[j];
        Damage({std::clamp(r.x0 + _scrollX, 0, width), std::clamp(r.y0 + _scrollY, 0, height),
                std::clamp(r.x1 + _scrollX, 0, width), std::clamp(r.y1 + _scrollY, 0, height)});
    }
    // Along the edges the move uncovered, the last picture has nothing to show.
    for (const ScreenRect& r : EdgesUncovered(_scrollX, _scrollY, width, height)) Damage(r);

    const auto damaged = static_cast<size_t>(std::count(_tiles.begin(), _tiles.end(), 1));
    if (damaged > kFullShare * static_cast<float>(_tiles.size())) {
        _full = true;
        return;
    }
    RectsOfTiles(_tiles, width, height, kMaxRects, _rects);
    long area = 0;
    for (const ScreenRect& r : _rects) area += r.Area();
    _share = static_cast<float>(area) / (static_cast<float>(width) * static_cast<float>(height));
    if (_rects.size() > kManyRects && _share > kManyRectsShare) {
        _full = true;
        _share = 1;
    }
}

void FrameDamage::IndexLastFrame() {
    size_t size = 16;
    while (size < _last.quads.size() * 2) size *= 2;
    _lastByHash.assign(size, Slot{});
    for (size_t j = 0; j < _last.quads.size(); ++j) {
        const uint64_t hash = _last.quads[j].hash;
        for (size_t k = hash & (size - 1);; k = (k + 1) & (size - 1)) {
            Slot& slot = _lastByHash[k];
            if (slot.index == kEmpty) {
                slot = {hash, static_cast<int64_t>(j)};
                break;
            }
            if (slot.hash == hash) {
                slot.index = kTwice;  // two alike: neither can be told apart, both count as new
                break;
            }
        }
    }
}

// Last frame's index of the quad with this hash; negative when none (or two) had it.
int64_t FrameDamage::LastIndexOf(uint64_t hash) const {
    const size_t size = _lastByHash.size();
    for (size_t k = hash & (size - 1);; k = (k + 1) & (size - 1)) {
        const Slot& slot = _lastByHash[k];
        if (slot.index == kEmpty) return kEmpty;
        if (slot.hash == hash) return slot.index;
    }
}

// Whether the world's projection is last frame's moved across the screen by whole pixels
// (a pan; depth may change with it), with the offset in _scrollX/_scrollY.
bool FrameDamage::FindScroll() {
    const Mat4& a = _last.viewProjection;
    const Mat4& b = _now.viewProjection;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            if (a.m[c][r] != b.m[c][r]) return false;
    if (a.m[3][3] != b.m[3][3]) return false;
    const float dx = (b.m[3][0] - a.m[3][0]) * 0.5f * static_cast<float>(_now.width);
    const float dy = (b.m[3][1] - a.m[3][1]) * 0.5f * static_cast<float>(_now.height);
    constexpr float kWhole = 0.01f;  // pixels off a whole number that still count as whole (float rounding)
    if (std::fabs(dx - std::round(dx)) > kWhole || std::fabs(dy - std::round(dy)) > kWhole) return false;
    _scrollX = static_cast<int>(std::round(dx));
    _scrollY = static_cast<int>(std::round(dy));
    // A move of half the screen or more leaves too little worth keeping.
    if (std::abs(_scrollX) * 2 >= _now.width || std::abs(_scrollY) * 2 >= _now.height) {
        _scrollX = _scrollY = 0;
        return false;
    }
    return true;
}

void FrameDamage::Damage(const ScreenRect& r) {
    if (r.Empty()) return;
    for (int ty = r.y0 / kTile; ty <= (r.y1 - 1) / kTile; ++ty)
        for (int tx = r.x0 / kTile; tx <= (r.x1 - 1) / kTile; ++tx) _tiles[static_cast<size_t>(ty) * _columns + tx] = 1;
}

void RectsOfTiles(const std::vector<uint8_t>& tiles, int width, int height, size_t maxRects,
                  std::vector<ScreenRect>& rects) {
    constexpr int kTile = FrameDamage::kTile;
    const int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
    rects.clear();
    if (tiles.size() != static_cast<size_t>(columns) * rows) return;
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < columns;) {
            if (!tiles[static_cast<size_t>(ty) * columns + tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < columns && tiles[static_cast<size_t>(ty) * columns + tx]) ++tx;
            const ScreenRect run{start * kTile, ty * kTile, std::min(width, tx * kTile),
                                 std::min(height, (ty + 1) * kTile)};
            auto above = std::find_if(rects.begin(), rects.end(), [&](const ScreenRect& r) {
                return r.x0 == run.x0 && r.x1 == run.x1 && r.y1 == run.y0;
            });
            if (above != rects.end())
                above->y1 = run.y1;
            else
                rects.push_back(run);
        }
    }
    MergeRects(rects, maxRects, std::numeric_limits<long>::min());
}

std::array<ScreenRect, 4> EdgesUncovered(int dx, int dy, int width, int height) {
    return {{{0, 0, std::clamp(dx, 0, width), height},
             {std::clamp(width + dx, 0, width), 0, width, height},
             {0, 0, width, std::clamp(dy, 0, height)},
             {0, std::clamp(height + dy, 0, height), width, height}}};
}

void MergeRects(std::vector<ScreenRect>& rects, size_t maxRects, long freeArea) {
    while (rects.size() > 1) {
        size_t bestA = 0, bestB = 1;
        long bestCost = std::numeric_limits<long>::max();
        for (size_t a = 0; a < rects.size(); ++a)
            for (size_t b = a + 1; b < rects.size(); ++b) {
                const long cost =
                    static_cast<long>(Union(rects[a], rects[b]).Area()) - rects[a].Area() - rects[b].Area();
                if (cost < bestCost) bestCost = cost, bestA = a, bestB = b;
            }
        if (rects.size() <= maxRects && bestCost > freeArea) return;
        rects[bestA] = Union(rects[bestA], rects[bestB]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}
