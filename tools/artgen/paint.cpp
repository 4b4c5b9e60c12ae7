/*
 * Draws isometric artwork through cairo, from colour and path helpers up to shaded solids, ground
 * patches and heaps of rubble. While a Painter is casting, its solids flatten their points onto
 * the ground and fill the hull into a ShadowMask instead of painting; otherwise they project,
 * light and outline their visible surfaces. The mask gathers shapes first and is blurred and laid
 * down by one Paint call. The helpers share cairo's current path: one adds to it and a later fill
 * or stroke must use it up, or it leaks into the next shape. Nothing is depth-buffered, so later
 * drawing covers earlier drawing.
 */
#include "paint.h"

#include <algorithm>
#include <cstring>

namespace art {

// --- Colour ---------------------------------------------------------------------

Rgb Rgb::Shade(double k) const {
    // Factors up to 1 only scale the channel. Above 1 a little white is added as well, so that
    // even a zero channel brightens: c = 0.2 with k = 1.2 gives 0.24 + 0.05 = 0.29. The clamp
    // keeps bright colours within cairo's 0 to 1 range.
    auto f = [k](double c) {
        double v = k <= 1.0 ? c * k : c * k + (k - 1.0) * 0.25;
        return std::clamp(v, 0.0, 1.0);
    };
    return {f(r), f(g), f(b)};
}

void SetColor(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Gives a factor for Rgb::Shade. Surfaces turned away from the light all get the 0.70 floor, so
// they stay readable instead of going black. The normal may have any length but must not be zero,
// as it has no direction then.
double Lighting(V3 normal) { return 0.70 + 0.42 * std::max(0.0, normal.Unit().Dot(kLight)); }

// An xorshift step: each call advances the state, so the order of calls decides every later value.
// A zero state maps to itself and would return 0 forever. The top 53 bits fill a double's
// precision exactly, and dividing by 2 to the 53rd gives a result from 0 up to but not including
// 1.
double Rng::Unit() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
}

// --- Paths ----------------------------------------------------------------------

std::vector<V2> ConvexHull(std::vector<V2> p) {
    // Fewer than three points are returned as they came, so callers must cope with hulls of zero,
    // one or two points.
    if (p.size() < 3) return p;
    // The scans below need the points in order of x, with ties broken by y.
    std::sort(p.begin(), p.end(), [](V2 a, V2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](V2 o, V2 a, V2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // Both chains are built in one buffer, and k is the number of points held so far. Twice the
    // input size leaves room for the two chains and the repeated start point.
    std::vector<V2> h(2 * p.size());
    size_t k = 0;
    // Builds one chain from left to right, dropping the last point while it fails to make a strict
    // turn. Because a zero cross product also drops it, collinear and duplicate points vanish;
    // points all on one line end up as just their two ends.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Comes back from right to left for the other chain. The limit t stops it from popping points
    // that belong to the finished first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The return scan ends on the starting point again, so the last entry is a repeat and is cut
    // off.
    h.resize(k - 1);
    return h;
}

// Adds a closed outline to the current path without clearing what is already there, so the caller
// must start from an empty path unless it wants both shapes. An empty list adds nothing.
void PathPolygon(cairo_t* cr, const std::vector<V2>& points) {
    if (points.empty()) return;
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_close_path(cr);
}

// Strokes with a width in device pixels whatever matrix is active. Cairo stores path points
// already transformed, so resetting the matrix changes only the pen and not the shape. The restore
// brings back the matrix and line settings but not the path, which survives only if preserve is
// set.
void StrokePx(cairo_t* cr, double width, bool preserve) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (preserve)
        cairo_stroke_preserve(cr);
    else
        cairo_stroke(cr);
    cairo_restore(cr);
}

void FillAndOutline(cairo_t* cr, Rgb fill, double width, double alpha) {
    SetColor(cr, fill, alpha);
    cairo_fill_preserve(cr);
    SetColor(cr, fill.Shade(0.55), alpha);
    StrokePx(cr, width);
}

// Takes over the caller's reference to the gradient and releases it, so the caller must not use or
// destroy it afterwards. The gradient should arrive with its geometry set, since the two end
// colours are added here.
void ShadeAndOutline(cairo_t* cr, cairo_pattern_t* gradient, Rgb from, Rgb to, Rgb outline, double width) {
    cairo_pattern_add_color_stop_rgb(gradient, 0, from.r, from.g, from.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, to.r, to.g, to.b);
    cairo_set_source(cr, gradient);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
    SetColor(cr, outline);
    StrokePx(cr, width);
}

// Builds a unit circle under a scaled matrix, then restores the matrix so that a later stroke is
// not stretched. The new sub-path prevents a line from the previous point to the arc. Neither
// radius may be zero, because a matrix that cannot be inverted puts the cairo context into an
// error state.
void EllipsePath(cairo_t* cr, V2 c, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// --- Shadows --------------------------------------------------------------------

ShadowMask::ShadowMask(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height)), cr_(cairo_create(surface_)) {
    // Every shape is filled with full alpha, so overlapping shadows merge into one even area
    // rather than getting darker where they cross.
    cairo_set_source_rgba(cr_, 0, 0, 0, 1);
}

ShadowMask::~ShadowMask() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// A hull that collapsed to a point or a line, such as the shadow of a flat shape seen edge-on,
// encloses no area and is skipped.
void ShadowMask::AddPolygon(const std::vector<V2>& points) {
    if (points.size() < 3) return;
    PathPolygon(cr_, points);
    cairo_fill(cr_);
}

void ShadowMask::AddEllipse(V2 centre, double rx, double ry) {
    EllipsePath(cr_, centre, rx, ry);
    cairo_fill(cr_);
}

// Blurs the mask in place, so this is meant to be the last step after all shapes are added: a
// second call would blur the blurred result again. The mask only supplies coverage; the colour
// comes from pal::kShadow, scaled by opacity.
void ShadowMask::Paint(cairo_t* cr, double opacity, int blurRadius) {
    cairo_surface_flush(surface_);
    BlurSurface(surface_, blurRadius);
    SetColor(cr, pal::kShadow, opacity);
    cairo_mask_surface(cr, surface_, 0, 0);
}

// Runs three box blurs in each direction, which together come close to a Gaussian. A radius of
// zero or less leaves the surface as it is.
void BlurSurface(cairo_surface_t* surface, int radius) {
    if (radius <= 0) return;
    // The pixels are edited directly, so cairo must finish pending drawing first and be told about
    // the change at the end through cairo_surface_mark_dirty.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Any format other than A8 is handled as four bytes per pixel, so formats with other pixel
    // sizes must not be passed in.
    const int bpp = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8 ? 1 : 4;
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<int> line(std::max(w, h) + 1);
    std::vector<unsigned char> tmp(std::max(w, h));
    auto pass = [&](unsigned char* first, int count, int step) {
        // One box pass along a row or a column, for every channel.
        for (int c = 0; c < bpp; ++c) {
            line[0] = 0;
            // line[i] holds the sum of the first i samples, so any window's sum is one subtraction
            // and the cost does not grow with the radius.
            for (int i = 0; i < count; ++i) line[i + 1] = line[i] + first[i * step + c];
            for (int i = 0; i < count; ++i) {
                int a = std::max(0, i - radius), b = std::min(count, i + radius + 1);
                // The divisor stays at the full window size even where the window is cut off, so
                // samples beyond the edge count as zero and the image fades there. With radius 1
                // and all samples 255, an inner pixel gives (765 + 1) / 3 = 255 and an edge pixel
                // (510 + 1) / 3 = 170.
                tmp[i] = static_cast<unsigned char>((line[b] - line[a] + (b - a) / 2) / (2 * radius + 1));
            }
            for (int i = 0; i < count; ++i) first[i * step + c] = tmp[i];
        }
    };
    for (int iteration = 0; iteration < 3; ++iteration) {
        // A row steps by the pixel size and a column by the stride, which can be larger than the
        // width in bytes because cairo pads its rows.
        for (int y = 0; y < h; ++y) pass(data + y * stride, w, bpp);
        for (int x = 0; x < w; ++x) pass(data + x * bpp, h, stride);
    }
    cairo_surface_mark_dirty(surface);
}

// --- Painter --------------------------------------------------------------------

void Painter::Cast(const std::vector<V3>& pts) {
    // Flattens a solid onto the ground plane and adds the hull of the result to the mask. The hull
    // is exact only for convex shapes; hollows get filled in.
    if (!shadow_) return;
    std::vector<V2> flat;
    flat.reserve(pts.size());
    for (V3 p : pts) {
        // Each point slides sideways in proportion to its height, so points on the ground stay
        // put. Points below ground are treated as lying on it, or their shadow would run the
        // opposite way.
        double h = std::max(0.0, p.y);
        flat.push_back(iso({p.x + h * kShadowDx, 0, p.z + h * kShadowDz}));
    }
    shadow_->AddPolygon(ConvexHull(flat));
}

// Approximates the sphere by 16 points around its equator plus its two poles, and leaves it to the
// hull in Cast to join them.
void Painter::CastSphere(V3 c, double r) {
    std::vector<V3> pts;
    for (int i = 0; i < 16; ++i) {
        double a = 2 * kPi * i / 16;
        pts.push_back(c + V3{r * std::cos(a), 0, r * std::sin(a)});
    }
    pts.push_back(c + V3{0, r, 0});
    pts.push_back(c - V3{0, r, 0});
    Cast(pts);
}

// Paints one flat polygon of a solid and reports whether it was drawn, which Pyramid uses to
// decide on shingles. The points may go round either way, because inside, a point within the
// solid, settles which side faces out. Skipping faces that look away lets convex solids be drawn
// without sorting their faces.
bool Painter::Face(const std::vector<V3>& pts, Rgb color, V3 inside, bool outline) {
    if (pts.size() < 3) return false;
    if (Casting()) {
        Cast(pts);
        return true;
    }
    V3 n{}, c{};
    // Sums Newell's terms over all edges, which also works if the points are not quite in one
    // plane. For a unit cube's top as listed in Box, the sum is (0, -2, 0).
    for (size_t i = 0; i < pts.size(); ++i) {
        V3 a = pts[i], b = pts[(i + 1) % pts.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
        c = c + a;
    }
    c = c * (1.0 / pts.size());
    n = n.Unit();
    // In the cube example the unit normal is (0, -1, 0), while the face centre lies 0.5 above the
    // middle. The dot product is -0.5, so the normal is flipped to point up.
    if ((c - inside).Dot(n) < 0) n = n * -1.0;
    // The small threshold also drops faces seen exactly edge-on, which would otherwise leave a
    // stray line.
    if (n.Dot(kToCamera) <= 1e-6) return false;
    Rgb shaded = color.Shade(Lighting(n));
    std::vector<V2> s;
    for (V3 p : pts) s.push_back(iso(p));
    PathPolygon(cr, s);
    SetColor(cr, shaded);
    if (!outline) {
        cairo_fill(cr);
        return true;
    }
    cairo_fill_preserve(cr);
    SetColor(cr, shaded.Shade(0.72));
    StrokePx(cr, kInner);
    return true;
}

// Strokes the hull of the projected points, which is the true outline only for convex solids. It
// goes last so that the heavy line covers the thinner face edges at the rim. It does not check for
// casting itself, so callers must have returned by then.
static void Silhouette(Painter& p, const std::vector<V3>& pts, Rgb color) {
    std::vector<V2> s;
    for (V3 q : pts) s.push_back(p.iso(q));
    PathPolygon(p.cr, ConvexHull(s));
    SetColor(p.cr, color.Shade(0.5));
    StrokePx(p.cr, Painter::kOutline);
}

// The three low bits of i choose between lo and hi for x, y and z. For example, i = 5 is binary
// 101 and gives hi.x, lo.y, hi.z.
static std::vector<V3> Corners(V3 lo, V3 hi) {
    std::vector<V3> c;
    for (int i = 0; i < 8; ++i)
        c.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    return c;
}

void Painter::Box(V3 lo, V3 hi, Rgb color) { Box(lo, hi, color, color); }

void Painter::Box(V3 lo, V3 hi, Rgb sides, Rgb top) {
    if (Casting()) {
        Cast(Corners(lo, hi));
        return;
    }
    V3 mid = (lo + hi) * 0.5;
    // Only the low-x, low-z and top faces are listed, since these are the ones turned to the
    // camera.
    Face({{lo.x, lo.y, hi.z}, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}}, sides, mid);
    Face({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, sides, mid);
    Face({{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, top, mid);
    Silhouette(*this, Corners(lo, hi), sides);
}

// Rows of shingles on a slope, drawn in the slope's own coordinates.
static void Shingles(cairo_t* cr, double width, double length, Rgb base) {
    const double row = 0.16, tile = 0.2;
    // Here x runs along the eaves and y up the slope, in world units. With a length of 0.4 the
    // rows start at 0, 0.16 and 0.32, and the joints of the last row stop at 0.4 instead of 0.48.
    // Odd rows shift by half a tile so that joints do not line up.
    for (int r = 0; r * row < length; ++r) {
        double v = r * row;
        cairo_move_to(cr, 0, v);
        cairo_line_to(cr, width, v);
        double shift = (r % 2) ? tile * 0.5 : 0;
        for (double u = shift; u < width; u += tile) {
            cairo_move_to(cr, u, v);
            cairo_line_to(cr, u, std::min(length, v + row));
        }
    }
    // All rows and joints are one path with one stroke, so the translucent lines do not darken
    // where they meet.
    SetColor(cr, base.Shade(0.78), 0.8);
    StrokePx(cr, 1.3);
}

// The thick lower edge of a roof along the given points.
static void Eaves(Painter& p, const std::vector<V3>& pts, Rgb roof) {
    // The line is left open, and it sits slightly below the given points so that it reads as the
    // roof's underside.
    for (size_t i = 0; i < pts.size(); ++i) {
        V2 s = p.iso(pts[i] + V3{0, -0.02, 0});
        if (i == 0)
            cairo_move_to(p.cr, s.x, s.y);
        else
            cairo_line_to(p.cr, s.x, s.y);
    }
    SetColor(p.cr, roof.Shade(0.5));
    StrokePx(p.cr, 4.5);
}

// Draws a pitched roof whose eaves lie at lo.y and whose ridge runs along the chosen axis, rise
// higher and midway between the sides. hi.y has no effect. The bottom is left open, so the roof is
// expected to sit on something.
void Painter::Gable(V3 lo, V3 hi, double rise, Axis ridge, Rgb roof, Rgb gableWall, bool tiles) {
    const double ye = lo.y, yr = lo.y + rise;
    std::vector<V3> all;
    V3 inside;
    if (ridge == Axis::X) {
        double zm = (lo.z + hi.z) * 0.5;
        // A point 0.3 of the way up under the ridge is within the wedge, which Face needs to turn
        // the normals outward.
        inside = {(lo.x + hi.x) * 0.5, ye + rise * 0.3, zm};
        all = {{lo.x, ye, lo.z}, {hi.x, ye, lo.z}, {hi.x, ye, hi.z}, {lo.x, ye, hi.z}, {lo.x, yr, zm}, {hi.x, yr, zm}};
        if (Casting()) return Cast(all);
        Face({{hi.x, ye, hi.z}, {lo.x, ye, hi.z}, {lo.x, yr, zm}, {hi.x, yr, zm}}, roof, inside);
        Face({{hi.x, ye, lo.z}, {hi.x, ye, hi.z}, {hi.x, yr, zm}}, gableWall, inside);
        Face({{lo.x, ye, hi.z}, {lo.x, ye, lo.z}, {lo.x, yr, zm}}, gableWall, inside);
        std::vector<V3> front{{lo.x, ye, lo.z}, {hi.x, ye, lo.z}, {hi.x, yr, zm}, {lo.x, yr, zm}};
        Face(front, roof, inside);
        Eaves(*this, {{lo.x, ye, lo.z}, {hi.x, ye, lo.z}}, roof);
        Eaves(*this, {{lo.x, ye, lo.z}, {lo.x, yr, zm}, {lo.x, ye, hi.z}}, roof);
        if (tiles) {
            V3 up = V3{0, rise, zm - lo.z};
            double len = up.Length();
            V3 vUnit = up * (1.0 / len);
            // This vector is at right angles to the slope: its dot product with up is rise * dz -
            // dz * rise = 0, where dz is zm - lo.z. It points up and toward low z, so the shingles
            // get the same light as the face below them.
            Rgb shaded = roof.Shade(Lighting(V3{0, zm - lo.z, -rise}));
            // vUnit has length 1, so the shingles keep their real size on any pitch, and len tells
            // them where the ridge is. Clipping to the slope cuts off strokes that would spill
            // over its edges.
            OnFace({lo.x, ye, lo.z}, {1, 0, 0}, vUnit, [&](cairo_t* c) { Shingles(c, hi.x - lo.x, len, shaded); },
                   front);
        }
    } else {
        double xm = (lo.x + hi.x) * 0.5;
        inside = {xm, ye + rise * 0.3, (lo.z + hi.z) * 0.5};
        all = {{lo.x, ye, lo.z}, {hi.x, ye, lo.z}, {hi.x, ye, hi.z}, {lo.x, ye, hi.z}, {xm, yr, lo.z}, {xm, yr, hi.z}};
        if (Casting()) return Cast(all);
        Face({{hi.x, ye, lo.z}, {hi.x, ye, hi.z}, {xm, yr, hi.z}, {xm, yr, lo.z}}, roof, inside);
        Face({{lo.x, ye, hi.z}, {hi.x, ye, hi.z}, {xm, yr, hi.z}}, gableWall, inside);
        Face({{hi.x, ye, lo.z}, {lo.x, ye, lo.z}, {xm, yr, lo.z}}, gableWall, inside);
        std::vector<V3> front{{lo.x, ye, hi.z}, {lo.x, ye, lo.z}, {xm, yr, lo.z}, {xm, yr, hi.z}};
        Face(front, roof, inside);
        Eaves(*this, {{lo.x, ye, hi.z}, {lo.x, ye, lo.z}}, roof);
        Eaves(*this, {{lo.x, ye, lo.z}, {xm, yr, lo.z}, {hi.x, ye, lo.z}}, roof);
        if (tiles) {
            V3 up = V3{xm - lo.x, rise, 0};
            double len = up.Length();
            V3 vUnit = up * (1.0 / len);
            Rgb shaded = roof.Shade(Lighting(V3{-rise, xm - lo.x, 0}));
            // The same as for the other ridge direction, but starting at the hi.z end and running
            // toward low z, so the width is the depth of the roof.
            OnFace({lo.x, ye, hi.z}, {0, 0, -1}, vUnit, [&](cairo_t* c) { Shingles(c, hi.z - lo.z, len, shaded); },
                   front);
        }
    }
    Silhouette(*this, all, roof);
}

void Painter::Pyramid(V3 lo, V3 hi, double rise, Rgb roof, bool tiles) {
    const double ye = lo.y;
    V3 apex{(lo.x + hi.x) * 0.5, ye + rise, (lo.z + hi.z) * 0.5};
    V3 a{lo.x, ye, lo.z}, b{hi.x, ye, lo.z}, c{hi.x, ye, hi.z}, d{lo.x, ye, hi.z};
    std::vector<V3> all{a, b, c, d, apex};
    if (Casting()) return Cast(all);
    V3 inside{apex.x, ye + rise * 0.25, apex.z};
    Face({b, c, apex}, roof, inside);
    Face({c, d, apex}, roof, inside);
    // The results are kept because a front slope that is not drawn must not get shingles either.
    const bool leftDrawn = Face({d, a, apex}, roof, inside);
    const bool rightDrawn = Face({a, b, apex}, roof, inside);
    Eaves(*this, {d, a, b}, roof);
    if (tiles) {
        // Shingle rows as lines parallel to the eaves on the two front slopes.
        for (int side = 0; side < 2; ++side) {
            if (!(side == 0 ? leftDrawn : rightDrawn)) continue;
            V3 e0 = side == 0 ? d : a, e1 = side == 0 ? a : b;
            V3 n = side == 0 ? V3{-rise, (hi.x - lo.x) * 0.5, 0} : V3{0, (hi.z - lo.z) * 0.5, -rise};
            Rgb shaded = roof.Shade(Lighting(n));
            cairo_save(cr);
            PathPolygon(cr, {iso(e0), iso(e1), iso(apex)});
            cairo_clip(cr);
            for (int r = 1; r < 8; ++r) {
                double t = r / 8.0;
                // Both ends move the same fraction toward the apex, so each row stays parallel to
                // the eaves and shrinks with height: at r = 4 it is half as long as the eaves.
                V3 p0 = e0 + (apex - e0) * t, p1 = e1 + (apex - e1) * t;
                V2 s0 = iso(p0), s1 = iso(p1);
                cairo_move_to(cr, s0.x, s0.y);
                cairo_line_to(cr, s1.x, s1.y);
            }
            SetColor(cr, shaded.Shade(0.78), 0.8);
            StrokePx(cr, 1.3);
            cairo_restore(cr);
        }
    }
    Silhouette(*this, all, roof);
}

// Both rings need the same number of points in matching order, because each side joins points i
// and i + 1 of one ring to the same indices of the other. The shape should be convex, as neither
// the face order nor the outline allows for hollows.
void Painter::Prism(const std::vector<V3>& bottom, const std::vector<V3>& top, Rgb side, Rgb cap) {
    std::vector<V3> all(bottom);
    all.insert(all.end(), top.begin(), top.end());
    if (Casting()) return Cast(all);
    V3 inside{};
    for (V3 q : all) inside = inside + q;
    inside = inside * (1.0 / all.size());
    const size_t n = bottom.size();
    Face(bottom, side, inside);
    for (size_t i = 0; i < n; ++i) Face({bottom[i], bottom[(i + 1) % n], top[(i + 1) % n], top[i]}, side, inside);
    Face(top, cap, inside);
    Silhouette(*this, all, side);
}

void Painter::Spike(const std::vector<V3>& ring, V3 apex, Rgb color) {
    std::vector<V3> all(ring);
    all.push_back(apex);
    if (Casting()) return Cast(all);
    V3 inside{};
    for (V3 q : ring) inside = inside + q;
    // The reference point is moved off the ring's plane toward the apex. At the ring's own centre,
    // Face would get a zero offset for the ring and could not tell which side is outside. It works
    // for spikes pointing in any direction.
    inside = (inside * (1.0 / ring.size())) * 0.7 + apex * 0.3;
    const size_t n = ring.size();
    Face(ring, color, inside);
    for (size_t i = 0; i < n; ++i) Face({ring[i], ring[(i + 1) % n], apex}, color, inside);
    Silhouette(*this, all, color);
}

void Painter::Rock(V3 base, double r, double height, int segments, double turn, Rgb color, double squash) {
    std::vector<V3> bottom, top;
    for (int i = 0; i < segments; ++i) {
        double a = turn + 2 * kPi * i / segments;
        bottom.push_back(base + V3{r * std::cos(a), 0, r * squash * std::sin(a)});
        // The top ring is smaller and turned by half a segment, so each top point sits between two
        // bottom points. With 6 segments the points are 60 degrees apart and the rings are offset
        // by 30.
        double b = a + kPi / segments;
        top.push_back(base + V3{0.55 * r * std::cos(b), height, 0.55 * r * squash * std::sin(b)});
    }
    // Sides alternate between the two rings, which gives the rock its facets.
    std::vector<V3> all(bottom);
    all.insert(all.end(), top.begin(), top.end());
    if (Casting()) return Cast(all);
    V3 inside = base + V3{0, height * 0.4, 0};
    const int n = segments;
    for (int i = 0; i < n; ++i) {
        Face({bottom[i], bottom[(i + 1) % n], top[i]}, color, inside);
        Face({top[i], bottom[(i + 1) % n], top[(i + 1) % n]}, color, inside);
    }
    Face(top, color, inside);
    Silhouette(*this, all, color);
}

// Draws a round tapered body as one gradient-filled hull instead of many facets. If r1 is zero or
// less, the top ring becomes a single apex and the cap is skipped, which gives a cone.
void Painter::Frustum(V3 base, double r0, double r1, double height, Rgb side, Rgb top, int segments) {
    std::vector<V3> pts;
    for (int i = 0; i < segments; ++i) {
        double a = 2 * kPi * i / segments;
        pts.push_back(base + V3{r0 * std::cos(a), 0, r0 * std::sin(a)});
        if (r1 > 0) pts.push_back(base + V3{r1 * std::cos(a), height, r1 * std::sin(a)});
    }
    if (r1 <= 0) pts.push_back(base + V3{0, height, 0});
    if (Casting()) return Cast(pts);

    std::vector<V2> s;
    for (V3 p : pts) s.push_back(iso(p));
    std::vector<V2> hull = ConvexHull(s);
    double minX = 1e9, maxX = -1e9;
    for (V2 q : hull) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    // This is the upward part of the side's normal: zero for a cylinder, and 0.5 for r0 = 0.5, r1
    // = 0.3 and height 0.4. A flat body has no side to tilt, so it avoids the division.
    const double slope = height > 0 ? (r0 - r1) / height : 0;
    cairo_pattern_t* g = cairo_pattern_create_linear(minX, 0, maxX, 0);
    for (int k = 0; k <= 8; ++k) {
        // Walks around the half of the body that faces the viewer, lighting nine directions. The
        // cosine places each one where it appears on screen: 135 degrees gives t = 0 at the left
        // edge, 180 gives about 0.15, 225 gives 0.5 and 315 gives 1 at the right edge.
        double theta = (135.0 + 180.0 * k / 8.0) * kPi / 180.0;
        double t = (std::cos(theta + kPi / 4) + 1) * 0.5;
        Rgb c = side.Shade(Lighting({std::cos(theta), slope, std::sin(theta)}));
        cairo_pattern_add_color_stop_rgb(g, t, c.r, c.g, c.b);
    }
    PathPolygon(cr, hull);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, side.Shade(0.5));
    StrokePx(cr, kOutline);
    if (r1 > 0) {
        // A ground circle is widest on screen along the x/z diagonal, where both axes contribute r
        // / sqrt(2). Together that makes sqrt(2) * r, which is where the factor comes from.
        EllipsePath(cr, iso(base + V3{0, height, 0}), r1 * kPxX * std::sqrt(2.0), r1 * kPxZ * std::sqrt(2.0));
        Rgb t = top.Shade(Lighting({0, 1, 0}));
        SetColor(cr, t);
        cairo_fill_preserve(cr);
        SetColor(cr, t.Shade(0.62));
        StrokePx(cr, kInner + 0.4);
    }
}

void Painter::Sphere(V3 centre, double r, Rgb color, bool outline) {
    if (Casting()) return CastSphere(centre, r);
    V2 c = iso(centre);
    double R = r * kPxX * std::sqrt(2.0);
    // The bright spot is moved up and to the left, but its small circle still lies within the
    // outer one (about 0.55 R away plus 0.05 R), so the gradient covers the whole disc.
    cairo_pattern_t* g = cairo_pattern_create_radial(c.x - 0.35 * R, c.y - 0.42 * R, 0.05 * R, c.x, c.y, R);
    Rgb hi = color.Shade(1.22), lo = color.Shade(0.72);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, color.r, color.g, color.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, R, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    if (outline) {
        SetColor(cr, color.Shade(0.5));
        StrokePx(cr, kOutline);
    } else {
        // The fill kept the path for an outline; without one it has to be cleared, or the circle
        // would join the next shape.
        cairo_new_path(cr);
    }
}

void Painter::GroundEllipse(V3 centre, double r, Rgb color, bool outline) {
    // It lies flat on the ground and so has no shadow to cast.
    if (Casting()) return;
    EllipsePath(cr, iso(centre), r * kPxX * std::sqrt(2.0), r * kPxZ * std::sqrt(2.0));
    Rgb c = color.Shade(Lighting({0, 1, 0}));
    SetColor(cr, c);
    if (!outline) return cairo_fill(cr);
    cairo_fill_preserve(cr);
    SetColor(cr, c.Shade(0.6));
    StrokePx(cr, kInner + 0.4);
}

void Painter::Rod(V3 a, V3 b, double radius, Rgb color) {
    if (Casting()) {
        // Four points around each end stand in for the rod's thickness; the hull in Cast joins
        // them into a bar.
        Cast({a + V3{radius, 0, 0}, a - V3{radius, 0, 0}, a + V3{0, 0, radius}, a - V3{0, 0, radius},
              b + V3{radius, 0, 0}, b - V3{radius, 0, 0}, b + V3{0, 0, radius}, b - V3{0, 0, radius}});
        return;
    }
    V2 sa = iso(a), sb = iso(b);
    double w = 2 * radius * kPxX * std::sqrt(2.0);
    cairo_move_to(cr, sa.x, sa.y);
    cairo_line_to(cr, sb.x, sb.y);
    SetColor(cr, color.Shade(0.5));
    // The rod is one line stroked twice: first wide and dark, then narrower in its own colour,
    // leaving a dark rim of 0.8 * kOutline on each side. The path is kept through both strokes and
    // must be cleared afterwards.
    StrokePx(cr, w + 2 * kOutline * 0.8, true);
    SetColor(cr, color);
    StrokePx(cr, w, true);
    cairo_new_path(cr);
    // A highlight along the lit side.
    V2 d = sb - sa;
    double len = std::hypot(d.x, d.y);
    // A rod seen end-on has no direction to offset along, and a very thin one has no room for a
    // highlight.
    if (len > 1e-6 && w > 3) {
        V2 n{-d.y / len, d.x / len};
        // Screen y grows downward, so a negative sum points up or left. For a line going right, n
        // starts as (0, 1) and is flipped to (0, -1), above the rod.
        if (n.x + n.y > 0) n = n * -1.0;  // toward the upper left
        V2 off = n * (w * 0.22);
        cairo_move_to(cr, sa.x + off.x, sa.y + off.y);
        cairo_line_to(cr, sb.x + off.x, sb.y + off.y);
        SetColor(cr, color.Shade(1.25), 0.7);
        StrokePx(cr, w * 0.3);
    }
}

// Lets draw work in flat coordinates on a slanted surface: (x, y) lands at origin + u * x + v * y,
// so unit vectors keep world scale. u and v must not fall on one line on screen, or the matrix
// cannot be inverted. The callback should use up its path, because the restore does not clear it.
void Painter::OnFace(V3 origin, V3 u, V3 v, const std::function<void(cairo_t*)>& draw, const std::vector<V3>& clip) {
    if (Casting()) return;
    cairo_save(cr);
    // The clip outline is already in projected coordinates, so it has to be set before the face
    // matrix is applied.
    if (!clip.empty()) {
        std::vector<V2> s;
        for (V3 p : clip) s.push_back(iso(p));
        PathPolygon(cr, s);
        cairo_clip(cr);
    }
    V2 o = iso(origin), su = Iso::Dir(u), sv = Iso::Dir(v);
    cairo_matrix_t m;
    cairo_matrix_init(&m, su.x, su.y, sv.x, sv.y, o.x, o.y);
    cairo_transform(cr, &m);
    draw(cr);
    cairo_restore(cr);
}

// --- Ground patches -------------------------------------------------------------

namespace {

// Outline of a footprint diamond of half-size h with rounded corners, in screen space.
void DiamondPath(cairo_t* cr, Iso iso, double h, double wobble, Rng* rng) {
    const V3 corners[4] = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    std::vector<V2> pts;
    for (int side = 0; side < 4; ++side) {
        V3 a = corners[side], b = corners[(side + 1) % 4];
        for (int i = 0; i < 12; ++i) {
            double t = i / 12.0;
            V3 p = a + (b - a) * t;
            // Pull corners in a little so the patch reads as trodden, not cut out.
            double cornerPull = 0.18 * std::pow(std::abs(std::cos(t * kPi)), 6.0);
            p = p * (1.0 - cornerPull / std::max(h, 0.5));
            if (rng && i > 0) p = p + V3{rng->Range(-wobble, wobble), 0, rng->Range(-wobble, wobble)};
            pts.push_back(iso(p));
        }
    }
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (size_t i = 0; i < pts.size(); ++i) {
        V2 p = pts[i], q = pts[(i + 1) % pts.size()];
        V2 m = (p + q) * 0.5;
        // Both control points sit on p and the curve ends midway to q, so the line bends toward
        // each point without reaching it and neighbouring curves meet without a kink.
        cairo_curve_to(cr, p.x, p.y, p.x, p.y, m.x, m.y);
    }
    cairo_close_path(cr);
}

// Scatters over the full square of half-size h without clipping, so callers pass a slightly
// reduced h to hold most flecks within the patch. The sizes are in pixels and do not grow with the
// patch.
void Flecks(cairo_t* cr, Iso iso, double h, Rng& rng, int count, Rgb a, Rgb b, double size, double alpha) {
    for (int i = 0; i < count; ++i) {
        V3 p{rng.Range(-h, h), 0, rng.Range(-h, h)};
        V2 s = iso(p);
        double r = size * rng.Range(0.5, 1.3);
        EllipsePath(cr, s, r * 1.6, r * 0.8);
        SetColor(cr, a.Mix(b, rng.Unit()), alpha * rng.Range(0.5, 1.0));
        cairo_fill(cr);
    }
}

void Pebbles(cairo_t* cr, Iso iso, double h, Rng& rng, int count, Rgb stone) {
    for (int i = 0; i < count; ++i) {
        V2 s = iso({rng.Range(-h, h), 0, rng.Range(-h, h)});
        double r = rng.Range(2.0, 4.5);
        EllipsePath(cr, s, r * 1.5, r);
        FillAndOutline(cr, stone.Shade(rng.Range(0.85, 1.1)), 1.0);
        EllipsePath(cr, s + V2{-r * 0.4, -r * 0.35}, r * 0.5, r * 0.3);
        SetColor(cr, stone.Shade(1.3), 0.8);
        cairo_fill(cr);
    }
}

void GrassTufts(cairo_t* cr, Iso iso, double h, Rng& rng, int count, bool edgeOnly) {
    for (int i = 0; i < count; ++i) {
        V3 p{rng.Range(-h, h), 0, rng.Range(-h, h)};
        if (edgeOnly) {
            // Push toward the rim of the diamond.
            double m = std::max(std::abs(p.x), std::abs(p.z));
            if (m < 1e-6) continue;
            // Scales the point so that its larger coordinate lands at 0.9 to 1.02 of h. With h = 2
            // and p = (0.5, -1), a draw of 0.95 gives a factor of 1.9 and moves it to (0.95,
            // -1.9). Points at the very centre have no direction and were skipped, so count is an
            // upper limit.
            p = p * (h / m * rng.Range(0.9, 1.02));
        }
        V2 s = iso(p);
        Rgb c = pal::kGrassDark.Mix(pal::kGrassLight, rng.Unit());
        for (int blade = -2; blade <= 2; ++blade) {
            cairo_move_to(cr, s.x + blade * 1.6, s.y);
            cairo_line_to(cr, s.x + blade * 2.6, s.y - rng.Range(5, 9));
        }
        SetColor(cr, c);
        StrokePx(cr, 1.6);
    }
}

void Flagstones(cairo_t* cr, Iso iso, double h, Rng& rng, Rgb stone) {
    const double size = 0.5;
    // Rounds to whole slabs and centres the grid. For h = 0.95 that is 3.8 rounded to 4 slabs from
    // -1 to 1, which reaches past the patch, so the caller has to clip.
    int n = static_cast<int>(std::round(2 * h / size));
    double start = -n * size / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double x0 = start + i * size, z0 = start + j * size;
            // Every call draws fresh values, so each corner moves by itself and the slabs become
            // uneven. The gaps between them show whatever was painted underneath.
            auto jit = [&] { return rng.Range(-0.04, 0.04); };
            const double g = 0.035;
            std::vector<V2> q{iso({x0 + g + jit(), 0, z0 + g + jit()}), iso({x0 + size - g + jit(), 0, z0 + g + jit()}),
                              iso({x0 + size - g + jit(), 0, z0 + size - g + jit()}),
                              iso({x0 + g + jit(), 0, z0 + size - g + jit()})};
            PathPolygon(cr, q);
            Rgb c = stone.Shade(rng.Range(0.88, 1.08)).Mix(pal::kStoneWarm, rng.Range(0, 0.4));
            SetColor(cr, c);
            cairo_fill_preserve(cr);
            SetColor(cr, c.Shade(0.7));
            StrokePx(cr, 1.2);
            // Lit upper-left edge.
            cairo_move_to(cr, q[3].x + 1, q[3].y + 1);
            cairo_line_to(cr, q[0].x + 1, q[0].y);
            cairo_line_to(cr, q[1].x, q[1].y + 1);
            SetColor(cr, c.Shade(1.2), 0.7);
            StrokePx(cr, 1.2);
        }
}

}  // namespace

// Paints an n by n ground patch centred on the origin. All variation comes from one generator, so
// adding or removing a random draw changes everything drawn after it for the same seed.
void GroundPatch(cairo_t* cr, Iso iso, double n, PatchStyle style, std::uint64_t seed) {
    Rng rng(seed);
    const double h = n * 0.5 - (style == PatchStyle::Leaves ? 0.12 : 0.05);
    cairo_push_group(cr);
    switch (style) {
        case PatchStyle::Dirt:
        case PatchStyle::Camp: {
            DiamondPath(cr, iso, h, 0.03, &rng);
            SetColor(cr, pal::kDirt);
            cairo_fill(cr);
            // Counts that cover the area grow with n * n and those along the rim with n, which
            // keeps the density steady: n = 2 gives 240 flecks here but 20 tufts at the end.
            Flecks(cr, iso, h * 0.95, rng, static_cast<int>(60 * n * n), pal::kDirtDark, pal::kDirtLight, 4.5,
                     0.35);
            if (style == PatchStyle::Camp) {
                // A trodden ring where the troops drill.
                cairo_save(cr);
                V2 c = iso({0, 0, 0});
                cairo_translate(cr, c.x, c.y);
                cairo_scale(cr, 1.0, 0.5);
                cairo_arc(cr, 0, 0, h * 64 * 1.05, 0, 2 * kPi);
                // Restoring before the stroke leaves the ring squashed to half height, since its
                // points were transformed when added.
                cairo_restore(cr);
                SetColor(cr, pal::kDirtDark, 0.28);
                StrokePx(cr, 20);
            }
            Pebbles(cr, iso, h * 0.9, rng, static_cast<int>(5 * n * n), pal::kStone);
            break;
        }
        case PatchStyle::Flagstones: {
            DiamondPath(cr, iso, h, 0.0, nullptr);
            SetColor(cr, pal::kStoneDark);
            // The outline is kept so that it can also serve as the clip for the slabs; the dark
            // fill shows through as joints.
            cairo_fill_preserve(cr);
            cairo_save(cr);
            cairo_clip(cr);
            Flagstones(cr, iso, h, rng, pal::kStone);
            cairo_restore(cr);
            break;
        }
        case PatchStyle::Rock: {
            DiamondPath(cr, iso, h, 0.05, &rng);
            SetColor(cr, Rgb::Hex(0xa39178));
            cairo_fill(cr);
            Flecks(cr, iso, h * 0.95, rng, static_cast<int>(60 * n * n), Rgb::Hex(0x7d6d59), Rgb::Hex(0xc2b298),
                     5, 0.4);
            Pebbles(cr, iso, h * 0.9, rng, static_cast<int>(10 * n * n), pal::kSlate);
            break;
        }
        case PatchStyle::Pond: {
            DiamondPath(cr, iso, h, 0.03, &rng);
            SetColor(cr, Rgb::Hex(0xd8c08a));  // sandy bank
            cairo_fill(cr);
            // Each smaller shape covers the middle of the one before, leaving a band of sand and
            // then a band of darker water. Each outline draws its own wobble, so the bands vary in
            // width.
            DiamondPath(cr, iso, h * 0.82, 0.04, &rng);
            SetColor(cr, Rgb::Hex(0x2f78b8));
            cairo_fill_preserve(cr);
            SetColor(cr, Rgb::Hex(0x245f94));
            StrokePx(cr, 4);
            DiamondPath(cr, iso, h * 0.7, 0.03, &rng);
            SetColor(cr, pal::kWater);
            cairo_fill(cr);
            for (int i = 0; i < 14; ++i) {
                V2 s = iso({rng.Range(-h * 0.6, h * 0.6), 0, rng.Range(-h * 0.6, h * 0.6)});
                double w = rng.Range(8, 18);
                cairo_move_to(cr, s.x - w, s.y);
                cairo_curve_to(cr, s.x - w * 0.3, s.y - 3, s.x + w * 0.3, s.y - 3, s.x + w, s.y);
                SetColor(cr, pal::kWaterLight, 0.7);
                StrokePx(cr, 2);
            }
            GrassTufts(cr, iso, h * 0.9, rng, static_cast<int>(14 * n), true);
            Pebbles(cr, iso, h * 0.92, rng, 10, pal::kStone);
            break;
        }
        case PatchStyle::Leaves: {
            V2 c = iso({0, 0, 0});
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            cairo_scale(cr, 1.0, 0.5);
            cairo_arc(cr, 0, 0, h * 90, 0, 2 * kPi);
            cairo_restore(cr);
            SetColor(cr, pal::kGrassDark, 0.55);
            cairo_fill(cr);
            for (int i = 0; i < static_cast<int>(26 * n); ++i) {
                // The square root spreads leaves evenly by area instead of bunching them in the
                // middle: a draw of 0.25 gives half the radius, and that inner circle holds a
                // quarter of the area.
                double a = rng.Range(0, 2 * kPi), r = std::sqrt(rng.Unit()) * h * 0.95;
                V2 s = c + V2{std::cos(a) * r * 90, std::sin(a) * r * 45};
                EllipsePath(cr, s, rng.Range(2, 3.5), rng.Range(1, 2));
                SetColor(cr, pal::kLeaf.Mix(Rgb::Hex(0xc9a33a), rng.Range(0, 0.6)), 0.9);
                cairo_fill(cr);
            }
            break;
        }
    }
    // The caller owns the pattern returned here. Setting it as the source takes another reference,
    // so this one has to be released after painting.
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_paint(cr);
    cairo_pattern_destroy(content);
    if (style != PatchStyle::Leaves && style != PatchStyle::Pond)
        GrassTufts(cr, iso, h * 0.98, rng, static_cast<int>(10 * n), true);
}

// --- Rubble ---------------------------------------------------------------------

void Rubble(Painter& p, double n, Rgb stone, Rgb wood, std::uint64_t seed) {
    // The generator starts afresh on each call and the pieces are built whether or not the painter
    // is casting, so a shadow pass and a paint pass with the same arguments produce the same heap.
    // The soot must not draw from it, or the two would differ.
    Rng rng(seed);
    const double h = n * 0.5 * 0.78;
    if (!p.Casting()) {
        // Soot under the heap.
        V2 c = p.P({0, 0, 0});
        cairo_save(p.cr);
        cairo_translate(p.cr, c.x, c.y);
        cairo_scale(p.cr, 1.0, 0.5);
        cairo_arc(p.cr, 0, 0, h * 100, 0, 2 * kPi);
        cairo_restore(p.cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(c.x, c.y, 0, c.x, c.y, h * 100);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.18, 0.14, 0.11, 0.65);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.18, 0.14, 0.11, 0.0);
        cairo_set_source(p.cr, g);
        cairo_fill(p.cr);
        cairo_pattern_destroy(g);
    }
    struct Piece {
        V3 at;
        int kind;  // 0 stone, 1 plank, 2 beam, 3 tiles
        // The meaning depends on kind: a is a half-width or a beam's lean, b a height, lift or
        // sideways lean, and c a plank's half-length or a beam's rise. All four are drawn for
        // every piece.
        double a, b, c, shade;
    };
    std::vector<Piece> pieces;
    auto place = [&](int kind, int count, double spread) {
        for (int i = 0; i < count; ++i) {
            double r = std::sqrt(rng.Unit()) * spread, ang = rng.Range(0, 2 * kPi);
            // The heap is highest in the middle and falls to the ground at r = 1. With n = 2 the
            // centre is 0.24 high and a piece at r = 0.5 starts at 0.12.
            V3 at{std::cos(ang) * r * h, (1 - r) * 0.12 * n, std::sin(ang) * r * h};
            pieces.push_back({at, kind, rng.Range(0.07, 0.17), rng.Range(0.05, 0.12), rng.Range(0.18, 0.4),
                              rng.Range(0.85, 1.1)});
        }
    };
    place(0, static_cast<int>(9 * n * n), 1.0);
    place(3, static_cast<int>(2 * n * n), 0.8);
    place(1, static_cast<int>(3 * n), 0.9);
    place(2, static_cast<int>(n) + 1, 0.6);
    // Pieces are painted whole, from the greatest depth to the least, so that nearer ones cover
    // those behind.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& l, const Piece& r) { return Iso::Depth(l.at) > Iso::Depth(r.at); });
    for (const Piece& q : pieces) {
        V3 a = q.at;
        switch (q.kind) {
            case 0: {  // a stone block, sitting on the heap
                // The block reaches down to the ground instead of starting at a.y, so no gap shows
                // beneath it.
                V3 lo{a.x - q.a, 0, a.z - q.a * 0.8}, hi{a.x + q.a, a.y + q.b, a.z + q.a * 0.8};
                p.Box(lo, hi, stone.Shade(q.shade));
                break;
            }
            case 1: {  // a broken plank lying across
                // The shade doubles as the choice of direction. It lies between 0.85 and 1.1, so
                // about half the planks run along x, and those are the lighter ones.
                bool alongX = q.shade > 0.97;
                V3 lo = alongX ? V3{a.x - q.c, a.y, a.z - 0.05} : V3{a.x - 0.05, a.y, a.z - q.c};
                V3 hi = alongX ? V3{a.x + q.c, a.y + 0.05, a.z + 0.05} : V3{a.x + 0.05, a.y + 0.05, a.z + q.c};
                p.Box(lo, hi, wood.Shade(q.shade));
                break;
            }
            case 3: {  // a shard of roof tiles
                V3 lo{a.x - q.a * 0.8, a.y + q.b * 0.5, a.z - q.a * 0.6}, hi{a.x + q.a * 0.8, a.y + q.b * 0.5 + 0.03, a.z + q.a * 0.6};
                p.Box(lo, hi, pal::kRoofRed.Shade(q.shade * 0.9));
                break;
            }
            case 2: {  // a charred beam sticking out
                V3 top = a + V3{q.a * 1.5, q.c * 0.8 + 0.1, -q.b};
                p.Rod(a, top, 0.04, wood.Shade(0.55));
                break;
            }
        }
    }
}

}  // namespace art
