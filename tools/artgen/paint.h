// Drawing helpers shared by every artgen picture: colours, the isometric projection,
// shaded solids with outlines, soft ground shadows and a tiny deterministic RNG.
//
// World units follow the game: one ground cell is 1 x 1, +x runs up-right on screen,
// +z up-left, +y up. Pictures are drawn at twice the reference zoom, so one cell's
// diamond is 128 x 64 px and one unit of height is 78.4 px (the camera pitch is 30°).
//
//   Painter p(cr, Iso{cx, cy});                         // cx, cy: footprint centre in px
//   p.Box({-1, 0, -1}, {1, 0.8, 1}, kStone);             // shaded faces + outlines
//   p.Gable({-1.1, 0.8, -1.1}, {1.1, 0.8, 1.1}, 0.6, Axis::X, kRoofRed);
//
// The same model code draws the shadow picture: construct the painter with a
// ShadowMask and every solid casts its ground shadow instead of being drawn.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace art {

constexpr double kPi = 3.14159265358979323846;

// --- Geometry -------------------------------------------------------------------

struct V2 {
    double x = 0, y = 0;
    V2 operator+(V2 o) const { return {x + o.x, y + o.y}; }
    V2 operator-(V2 o) const { return {x - o.x, y - o.y}; }
    V2 operator*(double k) const { return {x * k, y * k}; }
};

struct V3 {
    double x = 0, y = 0, z = 0;
    V3 operator+(V3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    V3 operator-(V3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    V3 operator*(double k) const { return {x * k, y * k, z * k}; }
    double Dot(V3 o) const { return x * o.x + y * o.y + z * o.z; }
    V3 Cross(V3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
    V3 Unit() const {
        double l = Length();
        return l > 1e-12 ? *this * (1.0 / l) : V3{};
    }
};

// Pixels (at 2x) per world unit: half a diamond across, half a diamond down, and height.
constexpr double kPxX = 64.0;
constexpr double kPxZ = 32.0;
constexpr double kPxY = 78.3837;  // 128 / sqrt(2) * cos(30°)
// Toward the camera, and the art's light (from the upper left).
const V3 kToCamera{-0.6124, 0.5, -0.6124};
const V3 kLight = V3{-0.55, 0.75, -0.1}.Unit();
// Ground displacement of a shadow per unit of height: down and to the right on screen.
constexpr double kShadowDx = -0.1, kShadowDz = -0.72;

struct Iso {
    double ox = 0, oy = 0;  // screen position of the world origin (the footprint centre)
    V2 operator()(V3 p) const { return {ox + kPxX * (p.x - p.z), oy - kPxZ * (p.x + p.z) - kPxY * p.y}; }
    static V2 Dir(V3 v) { return {kPxX * (v.x - v.z), -kPxZ * (v.x + v.z) - kPxY * v.y}; }
    // Distance along the view ray: larger is farther away, drawn first.
    static double Depth(V3 p) { return -p.Dot(kToCamera); }
};

enum class Axis { X, Z };

// --- Colour ---------------------------------------------------------------------

struct Rgb {
    double r = 0, g = 0, b = 0;
    static constexpr Rgb Hex(std::uint32_t h) {
        return {((h >> 16) & 255) / 255.0, ((h >> 8) & 255) / 255.0, (h & 255) / 255.0};
    }
    // k < 1 darkens; k > 1 lightens, lifting toward white a little so bright colours still move.
    Rgb Shade(double k) const;
    Rgb Mix(Rgb o, double t) const { return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t}; }
};

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0);
// Brightness of a surface with this outward normal under the art's light.
double Lighting(V3 normal);

// --- Palette --------------------------------------------------------------------
namespace pal {
constexpr Rgb kGrass = Rgb::Hex(0x7cae48), kGrassDark = Rgb::Hex(0x5f9138), kGrassLight = Rgb::Hex(0x92c257);
constexpr Rgb kDirt = Rgb::Hex(0xb98b5b), kDirtDark = Rgb::Hex(0x93683f), kDirtLight = Rgb::Hex(0xcfa577);
constexpr Rgb kStone = Rgb::Hex(0xc3b9a8), kStoneDark = Rgb::Hex(0x8f8778), kStoneWarm = Rgb::Hex(0xcdb999);
constexpr Rgb kSlate = Rgb::Hex(0x8c96a0);
constexpr Rgb kWood = Rgb::Hex(0xa86f3c), kWoodDark = Rgb::Hex(0x7a4b27), kWoodLight = Rgb::Hex(0xc99258);
constexpr Rgb kPlaster = Rgb::Hex(0xeadcc0);
constexpr Rgb kRoofRed = Rgb::Hex(0xcf4a32), kRoofOrange = Rgb::Hex(0xe27a34), kThatch = Rgb::Hex(0xd9ad55);
constexpr Rgb kBanner = Rgb::Hex(0xd8402e), kBannerGold = Rgb::Hex(0xf0b43c);
constexpr Rgb kIron = Rgb::Hex(0x6d7078), kIronDark = Rgb::Hex(0x4c4f57), kSteel = Rgb::Hex(0xb9c0c8);
constexpr Rgb kGold = Rgb::Hex(0xf5c431), kGoldDark = Rgb::Hex(0xc7901c);
constexpr Rgb kElixir = Rgb::Hex(0xd43fb2), kElixirLight = Rgb::Hex(0xf08ada);
constexpr Rgb kWater = Rgb::Hex(0x3f92d8), kWaterLight = Rgb::Hex(0x8fd0f2);
constexpr Rgb kMoney = Rgb::Hex(0x4cae55), kMoneyLight = Rgb::Hex(0x9fdc8f);
constexpr Rgb kDiamond = Rgb::Hex(0x42d6e6), kDiamondLight = Rgb::Hex(0xb8f6fb);
constexpr Rgb kLeaf = Rgb::Hex(0x4f9a3a), kLeafDark = Rgb::Hex(0x3b7a2e), kPine = Rgb::Hex(0x2f7a4a);
constexpr Rgb kSkin = Rgb::Hex(0xf0c08f), kCanvas = Rgb::Hex(0xeee2c4), kFire = Rgb::Hex(0xffa52e);
constexpr Rgb kShadow = Rgb::Hex(0x1c2a16);
}  // namespace pal

// --- Randomness -----------------------------------------------------------------

// xorshift64: tiny and the same on every machine, unlike the standard distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    double Unit();                                         // [0, 1)
    double Range(double a, double b) { return a + (b - a) * Unit(); }
    int Int(int n) { return static_cast<int>(Unit() * n); }  // [0, n)

private:
    std::uint64_t state_;
};

// --- Shadows --------------------------------------------------------------------

// Collects ground shadow shapes in an alpha mask and paints them blurred and dim.
class ShadowMask {
public:
    ShadowMask(int width, int height);
    ~ShadowMask();
    ShadowMask(const ShadowMask&) = delete;
    ShadowMask& operator=(const ShadowMask&) = delete;

    void AddPolygon(const std::vector<V2>& points);  // filled, unioned with earlier ones
    void AddEllipse(V2 centre, double rx, double ry);
    // Blurs the mask and paints the shadow colour through it onto `cr`.
    void Paint(cairo_t* cr, double opacity = 0.42, int blurRadius = 5);

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Blurs the alpha of an A8 or ARGB32 surface in place (three box passes ≈ a gaussian).
void BlurSurface(cairo_surface_t* surface, int radius);

// --- Painter --------------------------------------------------------------------

std::vector<V2> ConvexHull(std::vector<V2> points);
void PathPolygon(cairo_t* cr, const std::vector<V2>& points);

class Painter {
public:
    Painter(cairo_t* cr, Iso iso, ShadowMask* shadow = nullptr) : cr(cr), iso(iso), shadow_(shadow) {}

    cairo_t* cr;
    Iso iso;

    bool Casting() const { return shadow_ != nullptr; }
    V2 P(V3 p) const { return iso(p); }

    // A flat polygon, shaded by its normal; skipped when it faces away from the camera.
    // The normal is oriented away from `inside`. Returns whether it was drawn.
    bool Face(const std::vector<V3>& pts, Rgb color, V3 inside, bool outline = true);
    // An axis-aligned box between two corners.
    void Box(V3 lo, V3 hi, Rgb color);
    void Box(V3 lo, V3 hi, Rgb sides, Rgb top);
    // A pitched roof over the rectangle lo..hi (y of lo = the eaves), ridge `rise` above.
    void Gable(V3 lo, V3 hi, double rise, Axis ridge, Rgb roof, Rgb gableWall, bool tiles = true);
    // A four-sided pyramid roof over the rectangle lo..hi (y of lo = the eaves).
    void Pyramid(V3 lo, V3 hi, double rise, Rgb roof, bool tiles = true);
    // A vertical round solid: radius r0 at the base, r1 at the top (0 gives a cone).
    void Frustum(V3 base, double r0, double r1, double height, Rgb side, Rgb top, int segments = 40);
    void Cone(V3 base, double r, double height, Rgb side) { Frustum(base, r, 0, height, side, side); }
    void Sphere(V3 centre, double r, Rgb color, bool outline = true);
    // A flat disc lying on the ground (or at height), e.g. a well's water.
    void GroundEllipse(V3 centre, double r, Rgb color, bool outline = true);
    // A convex solid between two rings of as many points (a rock, a hull, a crystal).
    void Prism(const std::vector<V3>& bottom, const std::vector<V3>& top, Rgb side, Rgb cap);
    // A convex point from a ring to an apex (a crystal's tip, a stake's point).
    void Spike(const std::vector<V3>& ring, V3 apex, Rgb color);
    // A low faceted rock: a ring of `segments` corners, narrower at the top.
    void Rock(V3 base, double r, double height, int segments, double turn, Rgb color, double squash = 1.0);
    // A thin round bar between two points (poles, beams, ropes).
    void Rod(V3 a, V3 b, double radius, Rgb color);

    // Draws in a face's own coordinates: (u, v) in world units along `u` and `v` from
    // `origin`. Clipped to the polygon `clip` when given. Skipped when casting shadows.
    void OnFace(V3 origin, V3 u, V3 v, const std::function<void(cairo_t*)>& draw,
                const std::vector<V3>& clip = {});

    // Adds the ground shadow of these points' convex hull.
    void Cast(const std::vector<V3>& pts);
    void CastSphere(V3 centre, double r);

    // Outline widths in device pixels: silhouettes, and edges between faces.
    static constexpr double kOutline = 2.6;
    static constexpr double kInner = 1.4;

private:
    ShadowMask* shadow_;
};

// Strokes the current path with a width in device pixels, whatever the current matrix.
void StrokePx(cairo_t* cr, double px, bool preserve = false);
void EllipsePath(cairo_t* cr, V2 centre, double rx, double ry);

// Fills the current path and outlines it in a darker shade of `fill`.
void FillAndOutline(cairo_t* cr, Rgb fill, double width = Painter::kOutline, double alpha = 1.0);
// Fills the current path with `gradient` running from `from` to `to` (the pattern is used up)
// and outlines it in `outline`, `width` device pixels wide.
void ShadeAndOutline(cairo_t* cr, cairo_pattern_t* gradient, Rgb from, Rgb to, Rgb outline, double width);

// Flat ground patch under a building: a diamond of n cells, inset, with a soft edge.
enum class PatchStyle { Dirt, Flagstones, Camp, Rock, Pond, Leaves };
void GroundPatch(cairo_t* cr, Iso iso, double n, PatchStyle style, std::uint64_t seed);

// Rubble left by a destroyed building of n cells.
void Rubble(Painter& p, double n, Rgb stone, Rgb wood, std::uint64_t seed);

}  // namespace art
