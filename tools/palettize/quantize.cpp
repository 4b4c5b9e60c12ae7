// Median cut and k-means over a picture's premultiplied colours.
#include "quantize.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace palettize {
namespace {

uint32_t Pack(const uint8_t* p) {
    // Every wholly transparent pixel is the same colour: nothing of it shows.
    if (p[3] == 0) return 0;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

Rgba Unpack(uint32_t key) {
    return {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key >> 16),
            static_cast<uint8_t>(key >> 24)};
}

using Premultiplied = std::array<float, 4>;

Premultiplied Premultiply(const Rgba& c) {
    const float a = c[3] / 255.0f;
    return {c[0] * a, c[1] * a, c[2] * a, static_cast<float>(c[3])};
}

float Distance(const Premultiplied& a, const Premultiplied& b) {
    float d = 0;
    for (int i = 0; i < 4; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

// The straight colour a PNG palette holds for the premultiplied centre of colours that show:
// never wholly transparent, so that every pixel with ink keeps some.
Rgba Straighten(const std::array<double, 4>& p) {
    const long a = std::clamp(std::lround(p[3]), 1L, 255L);
    Rgba c{0, 0, 0, static_cast<uint8_t>(a)};
    for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>(std::clamp(std::lround(p[i] * 255.0 / a), 0L, 255L));
    return c;
}

struct Point {
    Premultiplied p;
    float weight;  // pixels of this colour
    uint32_t key;
};

struct Box {
    size_t begin, end;
    double sse;  // weighted squared distance of its points from their mean
    int axis;    // the channel it spreads most along
};

Box Measure(const std::vector<Point>& points, size_t begin, size_t end) {
    double w = 0, sum[4] = {}, sq[4] = {};
    for (size_t i = begin; i < end; ++i) {
        const Point& pt = points[i];
        w += pt.weight;
        for (int c = 0; c < 4; ++c) {
            sum[c] += pt.weight * pt.p[c];
            sq[c] += pt.weight * static_cast<double>(pt.p[c]) * pt.p[c];
        }
    }
    Box box{begin, end, 0, 0};
    double widest = -1;
    for (int c = 0; c < 4; ++c) {
        const double spread = sq[c] - sum[c] * sum[c] / w;
        box.sse += spread;
        if (spread > widest) widest = spread, box.axis = c;
    }
    if (end - begin < 2) box.sse = 0;
    return box;
}

// Splits boxes until there are `count` of them, always the one whose colours are furthest from
// their mean, at the weighted median of its widest channel.
std::vector<Box> MedianCut(std::vector<Point>& points, size_t count) {
    std::vector<Box> boxes{Measure(points, 0, points.size())};
    while (boxes.size() < count) {
        const auto worst = std::max_element(boxes.begin(), boxes.end(),
                                            [](const Box& a, const Box& b) { return a.sse < b.sse; });
        if (worst->sse <= 0) break;
        const Box box = *worst;
        const auto first = points.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = points.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last, [axis = box.axis](const Point& a, const Point& b) { return a.p[axis] < b.p[axis]; });
        double total = 0;
        for (auto it = first; it != last; ++it) total += it->weight;
        double seen = 0;
        size_t cut = box.begin;
        while (cut + 1 < box.end && seen + points[cut].weight <= total / 2) seen += points[cut++].weight;
        cut = std::clamp(cut, box.begin + 1, box.end - 1);
        *worst = Measure(points, box.begin, cut);
        boxes.push_back(Measure(points, cut, box.end));
    }
    return boxes;
}

size_t Nearest(const Premultiplied& p, const std::vector<Premultiplied>& centres, size_t from = 0) {
    size_t best = from;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t k = from; k < centres.size(); ++k) {
        const float d = Distance(p, centres[k]);
        if (d < bestDistance) bestDistance = d, best = k;
    }
    return best;
}

// Lloyd's rounds: each colour to its nearest centre, each centre to the mean of its colours.
std::vector<std::array<double, 4>> Refine(const std::vector<Point>& points, std::vector<std::array<double, 4>> centres,
                                          int rounds) {
    std::vector<Premultiplied> near(centres.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < centres.size(); ++k)
            for (int c = 0; c < 4; ++c) near[k][c] = static_cast<float>(centres[k][c]);
        std::vector<std::array<double, 5>> sums(centres.size(), std::array<double, 5>{});
        for (const Point& pt : points) {
            auto& s = sums[Nearest(pt.p, near)];
            for (int c = 0; c < 4; ++c) s[c] += pt.weight * pt.p[c];
            s[4] += pt.weight;
        }
        for (size_t k = 0; k < centres.size(); ++k)
            if (sums[k][4] > 0)  // a centre nobody chose stays where it was
                for (int c = 0; c < 4; ++c) centres[k][c] = sums[k][c] / sums[k][4];
    }
    return centres;
}

}  // namespace

Error Compare(const std::vector<uint8_t>& rgba, const std::vector<Rgba>& palette, const std::vector<uint8_t>& indices) {
    Error error;
    double total = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const Rgba original{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        const Premultiplied a = Premultiply(original), b = Premultiply(palette[indices[i]]);
        for (int c = 0; c < 4; ++c) {
            const float d = std::fabs(a[c] - b[c]);
            total += d;
            error.max = std::max(error.max, static_cast<int>(std::lround(d)));
        }
    }
    if (!indices.empty()) error.mean = total / (4.0 * static_cast<double>(indices.size()));
    return error;
}

Quantized Quantize(int width, int height, const std::vector<uint8_t>& rgba, int maxColours) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unordered_map<uint32_t, uint32_t> counts;
    for (size_t i = 0; i < pixels; ++i) ++counts[Pack(&rgba[i * 4])];

    // The palette, before ordering: the colours themselves when few enough, else the centres.
    std::vector<Rgba> palette;
    std::unordered_map<uint32_t, uint8_t> entryOf;
    const size_t limit = static_cast<size_t>(std::clamp(maxColours, 2, 256));
    if (counts.size() <= limit) {
        for (const auto& [key, n] : counts) {
            entryOf[key] = static_cast<uint8_t>(palette.size());
            palette.push_back(Unpack(key));
        }
    } else {
        const bool clear = counts.contains(0);
        std::vector<Point> points;
        points.reserve(counts.size());
        for (const auto& [key, n] : counts)
            if (key != 0) points.push_back({Premultiply(Unpack(key)), std::sqrt(static_cast<float>(n)), key});
        std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.key < b.key; });
        std::vector<std::array<double, 4>> centres;
        for (const Box& box : MedianCut(points, limit - (clear ? 1 : 0))) {
            std::array<double, 5> s{};
            for (size_t i = box.begin; i < box.end; ++i) {
                for (int c = 0; c < 4; ++c) s[c] += points[i].weight * points[i].p[c];
                s[4] += points[i].weight;
            }
            centres.push_back({s[0] / s[4], s[1] / s[4], s[2] / s[4], s[3] / s[4]});
        }
        centres = Refine(points, std::move(centres), 6);
        // The entries as written, and each colour mapped to the entry nearest as it will show.
        if (clear) palette.push_back({0, 0, 0, 0});
        for (const auto& c : centres) palette.push_back(Straighten(c));
        std::vector<Premultiplied> shown(palette.size());
        std::transform(palette.begin(), palette.end(), shown.begin(), Premultiply);
        if (clear) entryOf[0] = 0;
        // A pixel with any ink never becomes wholly transparent (nor the other way round).
        for (const Point& pt : points) entryOf[pt.key] = static_cast<uint8_t>(Nearest(pt.p, shown, clear ? 1 : 0));
    }

    // Translucent entries first (the transparency chunk then stops where they do), each part
    // from dark to light so that neighbouring entries look alike.
    std::vector<size_t> order(palette.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto rank = [&](size_t i) {
        const Rgba& c = palette[i];
        return std::make_tuple(c[3] == 255, c[3], 299 * c[0] + 587 * c[1] + 114 * c[2], c[0], c[1], c[2]);
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(a) < rank(b); });
    std::vector<uint8_t> position(palette.size());
    Quantized q;
    for (size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = static_cast<uint8_t>(i);
        q.palette.push_back(palette[order[i]]);
    }
    q.indices.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) q.indices[i] = position[entryOf.at(Pack(&rgba[i * 4]))];
    q.error = Compare(rgba, q.palette, q.indices);
    return q;
}

}  // namespace palettize
