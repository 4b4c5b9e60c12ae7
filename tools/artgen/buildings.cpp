// The buildings, walls, trees, boat and gems. Each model draws its solids back to
// front in world units around the footprint centre; the same code casts the shadow.
#include <algorithm>

#include "art.h"

namespace art {
namespace {

// Brightness factors of the two wall directions that show in this view, taken from the outward
// normals -x and -z. Flat drawings on walls multiply their colours by these, so a painted door or
// window is dimmed as much as the wall direction it belongs to.
const double kLeftLit = Lighting({-1, 0, 0});
const double kRightLit = Lighting({0, 0, -1});

// --- Drawing on walls -------------------------------------------------------------
// Face coordinates: u runs left to right on screen along the wall, v up, in world units.

void OnLeftWall(Painter& p, double x, double z0, double z1, double y0, double y1,
                const std::function<void(cairo_t*, double lit)>& draw) {
    // The origin is the z1 corner and u follows -z, because -z is what runs rightwards on screen
    // here. Positions along a left wall therefore count down from z1: on the great hall, with hz1
    // = 1.5, a window at u = 0.45 is centred at z = 1.05. v counts from y0, not from the ground.
    // The four wall corners go along as the outline of the face.
    p.OnFace({x, y0, z1}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) { draw(cr, kLeftLit); },
             {{x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}});
}

// Here u and x run the same way, so u = 0 is the x0 corner. On the great hall, with hx0 = -1.5, a
// door at u = 0.85 is centred at x = -0.65. The corner where u = 0 on a right wall is the corner
// where u is largest on the matching left wall.
void OnRightWall(Painter& p, double z, double x0, double x1, double y0, double y1,
                 const std::function<void(cairo_t*, double lit)>& draw) {
    p.OnFace({x0, y0, z}, {1, 0, 0}, {0, 1, 0}, [&](cairo_t* cr) { draw(cr, kRightLit); },
             {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// Paints the current path, so the caller must have built one. The fill keeps the path alive for
// the outline, which is the same colour at 0.58 of the light; the edge thus stays in the hue of
// the surface instead of turning black. `outline` is in pixels although the path is in world
// units.
void Fill(cairo_t* cr, Rgb c, double lit, double outline = 1.4) {
    SetColor(cr, c.Shade(lit));
    cairo_fill_preserve(cr);
    SetColor(cr, c.Shade(lit * 0.58));
    StrokePx(cr, outline);
}

void Lines(cairo_t* cr, Rgb c, double lit, double px, double alpha = 1.0) {
    SetColor(cr, c.Shade(lit), alpha);
    StrokePx(cr, px);
}

// An arched plank door standing on v = 0, centred on u.
void Door(cairo_t* cr, double u, double w, double h, double lit, Rgb wood = pal::kWoodDark) {
    // Builds the outline twice, once for the surround and once for the planks. `h` is the height
    // at the top of the arch, so the straight sides end at h - w/2 and h has to be more than half
    // of w. v points up on a face, which is why the negative arc from pi to 0 passes over the top
    // and not under it.
    auto shape = [&] {
        cairo_move_to(cr, u - w / 2, 0);
        cairo_line_to(cr, u - w / 2, h - w / 2);
        cairo_arc_negative(cr, u, h - w / 2, w / 2, kPi, 0);
        cairo_line_to(cr, u + w / 2, 0);
        cairo_close_path(cr);
    };
    // Stone surround, then the planks.
    cairo_save(cr);
    // Moving u to zero, scaling and moving back widens the door about its own middle, while v = 0
    // stays put and the surround still stands on the threshold. For w = 0.36 the surround is 0.425
    // wide, about 0.03 on either side. Cairo keeps a path across restore, so the enlarged outline
    // survives and is filled in normal face units.
    cairo_translate(cr, u, 0);
    cairo_scale(cr, 1.18, 1.08);
    cairo_translate(cr, -u, 0);
    shape();
    cairo_restore(cr);
    Fill(cr, pal::kStoneDark, lit);
    shape();
    Fill(cr, wood, lit);
    for (int i = 1; i < 4; ++i) {
        double x = u - w / 2 + w * i / 4;
        cairo_move_to(cr, x, 0.02);
        // The plank joints end 0.02 below the arch, whose height at x comes from the circle
        // equation. The joints at a quarter and three quarters of the width rise 0.433 w above the
        // springing line, the middle one 0.5 w. The max keeps the root from a negative value
        // should a joint ever fall on or past the edge.
        cairo_line_to(cr, x, h - w / 2 + std::sqrt(std::max(0.0, w * w / 4 - (x - u) * (x - u))) - 0.02);
    }
    Lines(cr, wood, lit * 0.7, 1.2);
    cairo_move_to(cr, u - w / 2, h * 0.3);
    cairo_line_to(cr, u + w / 2, h * 0.3);
    cairo_move_to(cr, u - w / 2, h * 0.62);
    cairo_line_to(cr, u + w / 2, h * 0.62);
    Lines(cr, pal::kIronDark, lit, 2.0);
    cairo_arc(cr, u + w * 0.28, h * 0.45, 0.018, 0, 2 * kPi);
    SetColor(cr, pal::kGold.Shade(lit));
    cairo_fill(cr);
}

// A framed window with shutters open, its bottom at v.
void Window(cairo_t* cr, double u, double v, double w, double h, double lit, bool shutters = true) {
    // Open shutters lie flat on the wall beside the frame, each 0.42 w wide after a gap of 0.03 w.
    // The whole window then spans 1.9 w, so one with w = 0.2 needs 0.38 of free wall centred on u.
    if (shutters) {
        cairo_rectangle(cr, u - w / 2 - w * 0.45, v, w * 0.42, h);
        cairo_rectangle(cr, u + w / 2 + w * 0.03, v, w * 0.42, h);
        Fill(cr, pal::kRoofRed.Shade(0.85), lit, 1.2);
    }
    cairo_rectangle(cr, u - w / 2, v, w, h);
    Fill(cr, pal::kWoodDark, lit, 1.6);
    // The pane is inset by 0.025 on each side and the wood behind it shows as the frame. Width and
    // height must both exceed 0.05, or the pane turns inside out.
    cairo_rectangle(cr, u - w / 2 + 0.025, v + 0.025, w - 0.05, h - 0.05);
    Fill(cr, Rgb::Hex(0x3a4258), lit, 0.8);
    // Glass catching the light, and the cross bars.
    cairo_move_to(cr, u - w / 2 + 0.05, v + h * 0.35);
    cairo_line_to(cr, u - w * 0.05, v + h - 0.05);
    Lines(cr, Rgb::Hex(0x9fb8d8), lit, 2.0, 0.8);
    cairo_move_to(cr, u, v);
    cairo_line_to(cr, u, v + h);
    cairo_move_to(cr, u - w / 2, v + h / 2);
    cairo_line_to(cr, u + w / 2, v + h / 2);
    Lines(cr, pal::kWoodDark, lit, 1.6);
    // The sill comes last and covers the lower frame edge: it reaches from 0.03 below v to 0.01
    // above it and sticks out 0.03 at either end.
    cairo_rectangle(cr, u - w / 2 - 0.03, v - 0.03, w + 0.06, 0.04);
    Fill(cr, pal::kStone, lit, 1.0);
}

// Mortar lines of dressed stone over a wall of this size.
void StoneCourses(cairo_t* cr, double width, double height, double lit, Rgb stone, std::uint64_t seed,
                  double course = 0.14) {
    // A fixed seed makes the joints come out the same on each run, so a redrawn picture only
    // changes where its code or numbers changed. Adding a random draw anywhere in here shifts all
    // the later ones.
    Rng rng(seed);
    for (int r = 0; r * course < height; ++r) {
        double v = r * course;
        cairo_move_to(cr, 0, v);
        cairo_line_to(cr, width, v);
        // Odd rows start 0.11 further in, and each row gets a little random shift, so that upright
        // joints do not line up from course to course. The last course may be cut by the wall top,
        // hence the min on the height of the joint.
        for (double u = (r % 2) * 0.11 + rng.Range(0.0, 0.05); u < width; u += rng.Range(0.18, 0.28)) {
            cairo_move_to(cr, u, v);
            cairo_line_to(cr, u, std::min(height, v + course));
        }
    }
    Lines(cr, stone, lit * 0.7, 1.2, 0.9);
    // A few stones a shade lighter or darker.
    for (int i = 0; i < static_cast<int>(width * height * 10); ++i) {
        // Whole courses are counted here, so a cut top course gets no tinted stone: 2.25 / 0.14
        // gives 16 rows. The max covers a wall lower than one course, where the count would
        // otherwise be 0.
        int row = rng.Int(std::max(1, static_cast<int>(height / course)));
        // The stone starts at u + 0.01 and is 0.14 wide, so stopping at width - 0.15 keeps it on
        // the wall. This asks for a wall at least 0.15 wide.
        double u = rng.Range(0, width - 0.15);
        cairo_rectangle(cr, u + 0.01, row * course + 0.01, 0.14, course - 0.02);
        SetColor(cr, stone.Shade(lit * rng.Range(0.9, 1.08)), 0.6);
        cairo_fill(cr);
    }
}

// A square plinth of dressed stone, `half` from the centre each way and `height` tall, its
// top paved with square flags `flag` wide. The two walls take the courses of `seed` and the next.
void PavedPlinth(Painter& p, double half, double height, Rgb stone, std::uint64_t seed, double course,
                 double flag) {
    // The box goes first and the stonework is laid over its two visible sides. `flag` must be
    // above zero for the paving loop to end, and should divide the full width evenly or the last
    // row is a sliver: the elixir collector's 2.44 divided by 0.305 gives eight whole flags.
    const double w = 2 * half;
    p.Box({-half, 0, -half}, {half, height, half}, stone.Shade(0.95), stone);
    OnLeftWall(p, -half, -half, half, 0, height,
               [&](cairo_t* cr, double lit) { StoneCourses(cr, w, height, lit, stone, seed, course); });
    OnRightWall(p, -half, -half, half, 0, height,
                [&](cairo_t* cr, double lit) { StoneCourses(cr, w, height, lit, stone, seed + 1, course); });
    // The joints are flat marks on a surface that has already cast its shadow as a box, so the
    // shadow pass has nothing to gain from them. The models below leave out their painted details
    // for the same reason.
    if (p.Casting()) return;
    p.OnFace({-half, height, -half}, {1, 0, 0}, {0, 0, 1}, [&](cairo_t* cr) {
        for (double a = flag; a < w; a += flag) {
            cairo_move_to(cr, a, 0);
            cairo_line_to(cr, a, w);
            cairo_move_to(cr, 0, a);
            cairo_line_to(cr, w, a);
        }
        SetColor(cr, stone.Shade(0.78), 0.8);
        StrokePx(cr, 1.2);
    });
}

// Draws only the joints; the wood itself is the box already on the canvas. The first line is one
// step in, so none falls on the starting edge. `step` has to be positive or the loops do not end.
void Planks(cairo_t* cr, double width, double height, double lit, Rgb wood, bool vertical, double step = 0.11) {
    if (vertical)
        for (double u = step; u < width; u += step) {
            cairo_move_to(cr, u, 0);
            cairo_line_to(cr, u, height);
        }
    else
        for (double v = step; v < height; v += step) {
            cairo_move_to(cr, 0, v);
            cairo_line_to(cr, width, v);
        }
    Lines(cr, wood, lit * 0.68, 1.2, 0.9);
}

// Dark oak beams over plaster: a frame, posts and braces.
void TimberFrame(cairo_t* cr, double width, double height, double lit, int bays) {
    // `t` is the nominal beam thickness, used to bring the sill and the top plate half a beam
    // inside the wall so their strokes do not hang over the edge. Callers draw doors and windows
    // after the frame, which lets these cover the beams that cross them.
    const double t = 0.055;
    auto beam = [&](double u0, double v0, double u1, double v1) {
        cairo_move_to(cr, u0, v0);
        cairo_line_to(cr, u1, v1);
    };
    beam(0, t / 2, width, t / 2);
    beam(0, height - t / 2, width, height - t / 2);
    beam(0, height * 0.5, width, height * 0.5);
    // Posts divide the wall into equal bays, with one at either end; `bays` must be at least 1
    // because it is a divisor. Braces fill every second bay from the middle rail to the top. On
    // the hall's 1.8 wide wall with 4 bays, they run from u = 0 to 0.45 and from 0.9 to 1.35.
    for (int i = 0; i <= bays; ++i) beam(width * i / bays, 0, width * i / bays, height);
    for (int i = 0; i < bays; i += 2) beam(width * i / bays, height * 0.5, width * (i + 1) / bays, height);
    SetColor(cr, pal::kWoodDark.Shade(lit * 0.55));
    StrokePx(cr, 7.5);
    SetColor(cr, pal::kWoodDark.Shade(lit));
    StrokePx(cr, 5.0);
}

// A cloth banner on a pole, hanging across the view.
void FlagPole(Painter& p, V3 base, double height, Rgb cloth, double wave = 0) {
    V3 top = base + V3{0, height, 0};
    p.Rod(base, top, 0.025, pal::kWoodDark);
    // Going equally along +x and -z is level on screen, so the cloth faces the viewer squarely and
    // does not follow either wall direction.
    const V3 across = V3{1, 0, -1}.Unit();
    const double len = 0.48, drop = 0.3;
    // The cloth is a flat drawing, not a solid, so its shadow is given as a plain rectangle of the
    // same length and drop. The ripple is left out. The gold ball at the tip also stays out of the
    // shadow because of the early return.
    if (p.Casting()) {
        p.Cast({top, top + across * len, top + across * len - V3{0, drop, 0}, top - V3{0, drop, 0}});
        return;
    }
    p.OnFace(top, across, {0, 1, 0}, [&](cairo_t* cr) {
        // Upper and lower edge share this offset, so the cloth keeps its depth as it ripples.
        // `wave` shifts the phase: flags on one model are given different values so they do not
        // move in step.
        auto edge = [&](double u) { return 0.035 * std::sin(u * 9 + wave); };
        cairo_move_to(cr, 0, -0.02);
        for (double u = 0; u <= len; u += 0.04) cairo_line_to(cr, u, -0.02 + edge(u));
        // The fly end is notched. The outline steps back 0.08 halfway down before going out to the
        // lower corner, which gives two tails. The gold stripe further down stops at len - 0.1 so
        // that it ends before the notch.
        cairo_line_to(cr, len - 0.08, -drop / 2 + edge(len));
        cairo_line_to(cr, len, -drop + edge(len));
        for (double u = len; u >= 0; u -= 0.04) cairo_line_to(cr, u, -drop + edge(u));
        cairo_close_path(cr);
        Fill(cr, cloth, 1.0, 2.2);
        cairo_move_to(cr, 0.02, -0.09);
        for (double u = 0; u <= len - 0.1; u += 0.04) cairo_line_to(cr, u, -0.09 + edge(u));
        Lines(cr, pal::kBannerGold, 1.0, 2.5);
    });
    p.Sphere(top + V3{0, 0.03, 0}, 0.04, pal::kGold);
}

// A tall banner hanging flat against a wall, with an emblem.
void WallBanner(Painter& p, bool leftWall, double at, double across, double y0, double y1, Rgb cloth) {
    // The cloth hangs from v = h down to a point at v = 0, so y0 is the tip and y1 the rod.
    // `across` is the fixed coordinate of the wall plane. `at` is measured from the world origin
    // and not from the wall's corner: it equals x on a right wall and -z on a left wall.
    auto draw = [&](cairo_t* cr, double lit) {
        const double w = 0.26, h = y1 - y0;
        cairo_move_to(cr, at - w / 2, h);
        cairo_line_to(cr, at + w / 2, h);
        cairo_line_to(cr, at + w / 2, 0.08);
        cairo_line_to(cr, at, 0.0);
        cairo_line_to(cr, at - w / 2, 0.08);
        cairo_close_path(cr);
        Fill(cr, cloth, lit, 1.8);
        cairo_move_to(cr, at - w / 2 - 0.03, h);
        cairo_line_to(cr, at + w / 2 + 0.03, h);
        Lines(cr, pal::kWoodDark, lit, 4);
        cairo_arc(cr, at, h * 0.55, w * 0.28, 0, 2 * kPi);
        Fill(cr, pal::kBannerGold, lit, 1.2);
    };
    if (leftWall)
        p.OnFace({across, y0, 0}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) { draw(cr, kLeftLit); });
    else
        p.OnFace({0, y0, across}, {1, 0, 0}, {0, 1, 0}, [&](cairo_t* cr) { draw(cr, kRightLit); });
}

void Barrel(Painter& p, V3 base, double r, double h, Rgb wood = pal::kWood) {
    p.Frustum(base, r * 0.9, r * 0.9, h, wood, wood.Shade(1.1));
    if (p.Casting()) return;
    for (double t : {0.18, 0.82}) {
        V2 c = p.P(base + V3{0, h * t, 0});
        cairo_save(p.cr);
        cairo_translate(p.cr, c.x, c.y);
        // A level circle of radius 1 appears as an ellipse with half axes of 90.5 and 45.25
        // pixels, the factors used for round things throughout. Angles 0 to pi give the lower half
        // on screen, the near side of the hoop. The scale is undone before the stroke so that the
        // line keeps an even width.
        cairo_scale(p.cr, r * 0.9 * 90.5, r * 0.9 * 45.25);
        cairo_arc(p.cr, 0, 0, 1, 0, kPi);
        cairo_restore(p.cr);
        SetColor(p.cr, pal::kIronDark);
        StrokePx(p.cr, 2.2);
    }
}

// `c` is the middle of the bottom face and `s` half the side, so the crate rests on c.y and its
// lid is at c.y + 2s. The two diagonal boards slope opposite ways and meet at the top of the
// corner nearest the viewer.
void Crate(Painter& p, V3 c, double s, Rgb wood = pal::kWoodLight) {
    p.Box(c - V3{s, 0, s}, c + V3{s, 2 * s, s}, wood);
    OnLeftWall(p, c.x - s, c.z - s, c.z + s, c.y, c.y + 2 * s, [&](cairo_t* cr, double lit) {
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 2 * s, 2 * s);
        cairo_rectangle(cr, 0, 0, 2 * s, 2 * s);
        Lines(cr, wood, lit * 0.6, 2);
    });
    OnRightWall(p, c.z - s, c.x - s, c.x + s, c.y, c.y + 2 * s, [&](cairo_t* cr, double lit) {
        cairo_move_to(cr, 0, 2 * s);
        cairo_line_to(cr, 2 * s, 0);
        cairo_rectangle(cr, 0, 0, 2 * s, 2 * s);
        Lines(cr, wood, lit * 0.6, 2);
    });
}

// A vertical wheel, spokes turned by `turn`: in the plane x = const (facing the lit
// side) or, with `alongX`, in the plane z = const (rolling along x).
void Wheel(Painter& p, V3 centre, double r, double turn, int spokes, Rgb wood, bool alongX = false) {
    // u points right on screen in both planes, so a growing `turn` moves the spokes anticlockwise
    // either way. Light follows the same choice: a wheel in a plane of constant x is lit like a
    // left wall, the other like a right wall.
    const V3 u = alongX ? V3{1, 0, 0} : V3{0, 0, -1};
    if (p.Casting()) {
        p.Cast({centre + V3{0, r, 0}, centre - V3{0, r, 0}, centre + u * r + V3{0.03, 0, 0.03}, centre - u * r});
        return;
    }
    const double lit = alongX ? kRightLit : kLeftLit;
    p.OnFace(centre, u, {0, 1, 0}, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
        SetColor(cr, wood.Shade(0.5));
        StrokePx(cr, 11);
        // The new sub-path prevents cairo from joining the circle to an earlier point with a
        // straight line. The rim is stroked 11 pixels wide in dark wood and then 7 in the lit
        // colour, which leaves a dark edge of 2 pixels on both sides.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, r, 0, 2 * kPi);
        SetColor(cr, wood.Shade(lit));
        StrokePx(cr, 7);
        // All dark spokes are drawn before any light one. Done spoke by spoke, the dark edge of a
        // later spoke would cut across the light core of an earlier one near the hub.
        for (int i = 0; i < spokes; ++i) {
            double a = turn + 2 * kPi * i / spokes;
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
        }
        SetColor(cr, wood.Shade(0.5));
        StrokePx(cr, 6);
        for (int i = 0; i < spokes; ++i) {
            double a = turn + 2 * kPi * i / spokes;
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, r * 0.97 * std::cos(a), r * 0.97 * std::sin(a));
        }
        SetColor(cr, wood.Shade(lit * 1.05));
        StrokePx(cr, 3.5);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, r * 0.16, 0, 2 * kPi);
        Fill(cr, pal::kIron, 1.0, 2);
    });
}

// A low ring of stones, as around a fire or a well.
void StoneRing(Painter& p, V3 c, double r, int count, std::uint64_t seed) {
    // The seed gives the shadow pass the same stones as the picture, so each shadow fits its
    // stone.
    Rng rng(seed);
    std::vector<V3> at;
    for (int i = 0; i < count; ++i) {
        double a = 2 * kPi * i / count;
        at.push_back(c + V3{r * std::cos(a), 0, r * std::sin(a)});
    }
    // Greater depth is further from the viewer, so this order lets near stones overlap far ones.
    // Sizes are drawn after sorting and therefore belong to the place in the drawing order, not to
    // the angle on the ring.
    std::sort(at.begin(), at.end(), [](V3 a, V3 b) { return Iso::Depth(a) > Iso::Depth(b); });
    for (V3 q : at) p.Rock(q, rng.Range(0.07, 0.1), rng.Range(0.06, 0.1), 5, rng.Range(0, 6), pal::kStone);
}

// --- Trees ------------------------------------------------------------------------

struct Blob {
    // One ball of leaves: centre and radius in world units, and the base colour from which its
    // highlights are mixed.
    V3 c;
    double r;
    Rgb color;
};

// The list is taken by value because it is sorted here, so callers may name the blobs in any
// order. The highlights need a second loop after all the balls: drawn together with its own ball,
// a highlight could be covered by the next one.
void Canopy(Painter& p, std::vector<Blob> blobs) {
    std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return Iso::Depth(a.c) > Iso::Depth(b.c); });
    for (const Blob& b : blobs) p.Sphere(b.c, b.r, b.color);
    if (p.Casting()) return;
    // Clumps of leaves catching the light on the upper left of each blob.
    for (const Blob& b : blobs) {
        V2 c = p.P(b.c);
        double R = b.r * 90.5;
        for (int i = 0; i < 3; ++i) {
            // Screen y points down, so negative angles lie above the centre: -2.3, -1.85 and -1.4
            // radians go from the upper left to almost straight up. A blob of radius 0.5 is about
            // 45 pixels on screen, which puts its clumps 25 pixels out with a radius of 9.
            double a = -2.3 + i * 0.45;
            V2 q = c + V2{std::cos(a) * R * 0.55, std::sin(a) * R * 0.55};
            cairo_new_sub_path(p.cr);
            cairo_arc(p.cr, q.x, q.y, R * 0.2, kPi * 0.9, kPi * 2.1);
            SetColor(p.cr, b.color.Shade(1.25), 0.55);
            StrokePx(p.cr, 2.2);
        }
    }
}

// The foot is a quarter wider than `r`, the top radius. The roots lie on the ground, run out to
// 2.2 r on the sides that can be seen, and are drawn over the foot of the trunk. They take no part
// in the shadow.
void Trunk(Painter& p, double r, double h) {
    p.Frustum({0, 0, 0}, r * 1.25, r, h, Rgb::Hex(0x8a5a34), Rgb::Hex(0xc08c5a));
    if (p.Casting()) return;
    // Roots.
    for (double a : {2.3, 3.5, 4.6}) p.Rod({0, 0.05, 0}, {r * 2.2 * std::cos(a), 0.0, r * 2.2 * std::sin(a)}, r * 0.3, Rgb::Hex(0x8a5a34));
}

}  // namespace

// --- Town centre ------------------------------------------------------------------

void TownCenter(Painter& p, int) {
    const Rgb stone = pal::kStone, plaster = pal::kPlaster, roof = pal::kRoofRed;
    const double plinth = 0.2;
    // `plinth` is the floor level of the whole model. Walls, doors and yard goods below start from
    // it, so changing it lifts or sinks them together while the fixed wall tops stay where they
    // are.
    PavedPlinth(p, 1.8, plinth, stone, 11, 0.1, 0.3);  // the flagstones of the yard

    // The keep at the back corner.
    const double k0 = 0.35, k1 = 1.5, kTop = 2.45;
    p.Box({k0, plinth, k0}, {k1, kTop, k1}, stone);
    OnLeftWall(p, k0, k0, k1, plinth, kTop, [&](cairo_t* cr, double lit) {
        StoneCourses(cr, k1 - k0, kTop - plinth, lit, stone, 21);
        Window(cr, (k1 - k0) / 2, 1.45, 0.2, 0.3, lit, false);
    });
    OnRightWall(p, k0, k0, k1, plinth, kTop, [&](cairo_t* cr, double lit) {
        StoneCourses(cr, k1 - k0, kTop - plinth, lit, stone, 22);
    });
    WallBanner(p, false, (k0 + k1) / 2, k0, 1.5, 2.3, pal::kBanner);
    // Battlements and a steep roof with the flag.
    p.Box({k0 - 0.08, kTop, k0 - 0.08}, {k1 + 0.08, kTop + 0.1, k1 + 0.08}, stone.Shade(0.92), stone);
    // The first corner carries the base height and the second has y = 0, here and in the gable
    // calls below. The apex is at 2.45 + 0.1 + 1.0 = 3.55, and the flagpole starts at 3.5 so that
    // its foot is sunk into the tip and leaves no gap.
    p.Pyramid({k0 - 0.12, kTop + 0.1, k0 - 0.12}, {k1 + 0.12, 0, k1 + 0.12}, 1.0, roof);
    FlagPole(p, {(k0 + k1) / 2, kTop + 1.05, (k0 + k1) / 2}, 0.55, pal::kBanner);

    // The great hall along x, left of the keep.
    const double hx0 = -1.5, hx1 = 0.35, hz0 = -0.3, hz1 = 1.5, hTop = 1.25;
    p.Box({hx0, plinth, hz0}, {hx1, hTop, hz1}, plaster);
    OnLeftWall(p, hx0, hz0, hz1, plinth, hTop, [&](cairo_t* cr, double lit) {
        TimberFrame(cr, hz1 - hz0, hTop - plinth, lit, 4);
        Window(cr, 0.45, 0.25, 0.2, 0.28, lit);
        Window(cr, 1.35, 0.25, 0.2, 0.28, lit);
    });
    OnRightWall(p, hz0, hx0, hx1, plinth, hTop, [&](cairo_t* cr, double lit) {
        TimberFrame(cr, hx1 - hx0, hTop - plinth, lit, 4);
        Window(cr, 0.3, 0.25, 0.2, 0.28, lit);
        Door(cr, 0.85, 0.36, 0.62, lit);
    });
    // The roof overhangs the walls on three sides but stops flush at hx1, where it meets the keep;
    // an overhang there would be painted over the keep's wall.
    p.Gable({hx0 - 0.12, hTop, hz0 - 0.15}, {hx1, 0, hz1 + 0.1}, 0.85, Axis::X, roof, plaster);
    // A chimney on the hall roof.
    p.Box({-0.95, hTop + 0.35, 0.1}, {-0.75, hTop + 1.1, 0.3}, stone);
    p.Box({-0.98, hTop + 1.1, 0.07}, {-0.72, hTop + 1.16, 0.33}, stone.Shade(0.9));

    // The front wing along z, right of the keep.
    const double wx0 = -0.3, wx1 = 1.5, wz0 = -1.5, wz1 = -0.3, wTop = 1.1;
    p.Box({wx0, plinth, wz0}, {wx1, wTop, wz1}, plaster);
    OnLeftWall(p, wx0, wz0, wz1, plinth, wTop, [&](cairo_t* cr, double lit) {
        TimberFrame(cr, wz1 - wz0, wTop - plinth, lit, 2);
        Door(cr, (wz1 - wz0) / 2, 0.4, 0.66, lit);
    });
    OnRightWall(p, wz0, wx0, wx1, plinth, wTop, [&](cairo_t* cr, double lit) {
        TimberFrame(cr, wx1 - wx0, wTop - plinth, lit, 4);
        Window(cr, 0.45, 0.22, 0.2, 0.28, lit);
        Window(cr, 1.35, 0.22, 0.2, 0.28, lit);
    });
    p.Gable({wx0 - 0.15, wTop, wz0 - 0.12}, {wx1 + 0.05, 0, wz1 + 0.05}, 0.8, Axis::Z, roof, plaster);

    // The yard in front: banners, barrels and a crate.
    FlagPole(p, {-1.55, plinth, -0.7}, 1.3, pal::kBanner, 1.0);
    FlagPole(p, {-0.7, plinth, -1.55}, 1.3, pal::kBanner, 2.0);
    Barrel(p, {-1.45, plinth, -1.35}, 0.13, 0.3);
    Crate(p, {-1.1, plinth, -1.5}, 0.11);
}

// --- Builder's hut ----------------------------------------------------------------

void BuilderHut(Painter& p, int) {
    const Rgb wood = pal::kWood;
    // The stone base takes the full rectangle and the plank walls stand 0.03 inside it on all
    // sides. Every wall call repeats that inset, and the plank widths subtract it twice as 0.06,
    // so the numbers have to change together.
    const double x0 = -0.62, x1 = 0.6, z0 = -0.55, z1 = 0.65, top = 0.72;
    // A log pile at the back.
    for (int i = 0; i < 3; ++i) p.Rod({0.75, 0.07 + i * 0.01, 0.15 + i * 0.14}, {0.75, 0.07, 0.15 + i * 0.14}, 0.07, pal::kWood);
    p.Box({x0, 0, z0}, {x1, 0.12, z1}, pal::kStone);
    p.Box({x0 + 0.03, 0.12, z0 + 0.03}, {x1 - 0.03, top, z1 - 0.03}, wood);
    OnLeftWall(p, x0 + 0.03, z0 + 0.03, z1 - 0.03, 0.12, top, [&](cairo_t* cr, double lit) {
        Planks(cr, z1 - z0 - 0.06, top - 0.12, lit, wood, true);
        Door(cr, 0.58, 0.3, 0.48, lit, pal::kWoodDark);
    });
    OnRightWall(p, z0 + 0.03, x0 + 0.03, x1 - 0.03, 0.12, top, [&](cairo_t* cr, double lit) {
        Planks(cr, x1 - x0 - 0.06, top - 0.12, lit, wood, true);
        Window(cr, 0.6, 0.18, 0.2, 0.2, lit);
    });
    p.Gable({x0 - 0.12, top, z0 - 0.12}, {x1 + 0.1, 0, z1 + 0.1}, 0.62, Axis::Z, pal::kRoofOrange, wood);
    p.Box({-0.36, 0.95, 0.28}, {-0.2, 1.45, 0.44}, pal::kStone);
    p.Box({-0.38, 1.45, 0.26}, {-0.18, 1.5, 0.46}, pal::kStone.Shade(0.9));
    // The builder's sign by the door, a stack of planks and a chopping block.
    const V3 sign{-0.85, 0, 0.55};
    p.Rod(sign, sign + V3{0, 0.75, 0}, 0.025, pal::kWoodDark);
    if (p.Casting()) {
        p.Cast({sign + V3{0, 0.72, 0}, sign + V3{0, 0.45, 0}, sign + V3{0, 0.45, -0.36}, sign + V3{0, 0.72, -0.36}});
    } else {
        // The board is 0.36 wide and starts 0.18 to the left of the post, which centres it there.
        // The step of 0.01 toward -x puts its plane just in front of the post.
        p.OnFace(sign + V3{-0.01, 0.45, 0.18}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
            cairo_rectangle(cr, 0, 0, 0.36, 0.26);
            Fill(cr, pal::kWoodLight, kLeftLit, 2);
            // A hammer painted on it.
            cairo_move_to(cr, 0.1, 0.05);
            cairo_line_to(cr, 0.24, 0.19);
            Lines(cr, pal::kWoodDark, 1.0, 4);
            cairo_move_to(cr, 0.18, 0.22);
            cairo_line_to(cr, 0.3, 0.1);
            Lines(cr, pal::kIronDark, 1.0, 7);
        });
    }
    // Built from the ground up, each board 0.05 thick and a little shorter and darker than the one
    // below, so the edges of the stack stay readable. The top ends at 0.2.
    for (int i = 0; i < 4; ++i)
        p.Box({-0.1 - i * 0.01, i * 0.05, -0.95 + i * 0.02}, {0.75 - i * 0.03, (i + 1) * 0.05, -0.78 + i * 0.02},
              pal::kWoodLight.Shade(1 - i * 0.03));
    p.Frustum({-0.72, 0, -0.82}, 0.13, 0.12, 0.18, pal::kWood, Rgb::Hex(0xd2a46c));
    p.Rod({-0.72, 0.18, -0.82}, {-0.6, 0.45, -0.9}, 0.018, pal::kWoodDark);
    p.Box({-0.66, 0.16, -0.86}, {-0.58, 0.24, -0.76}, pal::kSteel);
}

// --- Army camp --------------------------------------------------------------------

namespace {

// The gable solid takes its height from c.y, while the flap, the stripe and the pole use heights
// counted from zero. The tent is therefore right only on the ground, with c.y = 0, as in the calls
// below.
void Tent(Painter& p, V3 c, double halfX, double halfZ, double rise, Axis ridge, Rgb cloth, Rgb stripe) {
    V3 lo = c - V3{halfX, 0, halfZ}, hi = c + V3{halfX, 0, halfZ};
    p.Gable(lo, hi, rise, ridge, cloth, cloth.Shade(0.95), false);
    if (p.Casting()) return;
    // The door flap on the gable that faces us, and a stripe along the eaves.
    if (ridge == Axis::X) {
        p.OnFace({lo.x, 0, c.z}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
            cairo_move_to(cr, -halfZ * 0.45, 0);
            cairo_line_to(cr, 0, rise * 0.75);
            cairo_line_to(cr, halfZ * 0.45, 0);
            cairo_close_path(cr);
            Fill(cr, Rgb::Hex(0x4a3526), 1.0, 1.5);
        });
    } else {
        p.OnFace({c.x, 0, lo.z}, {1, 0, 0}, {0, 1, 0}, [&](cairo_t* cr) {
            cairo_move_to(cr, -halfX * 0.45, 0);
            cairo_line_to(cr, 0, rise * 0.75);
            cairo_line_to(cr, halfX * 0.45, 0);
            cairo_close_path(cr);
            Fill(cr, Rgb::Hex(0x4a3526), 1.0, 1.5);
        });
    }
    // The stripe follows the long side nearest the viewer. With the ridge along x that is the edge
    // at lo.z, and with the ridge along z the edge at lo.x. It is drawn straight in screen pixels,
    // slightly above the ground.
    V3 a = ridge == Axis::X ? V3{lo.x, 0.06, lo.z} : V3{lo.x, 0.06, hi.z};
    V3 b = ridge == Axis::X ? V3{hi.x, 0.06, lo.z} : V3{lo.x, 0.06, lo.z};
    V2 sa = p.P(a), sb = p.P(b);
    cairo_move_to(p.cr, sa.x, sa.y);
    cairo_line_to(p.cr, sb.x, sb.y);
    SetColor(p.cr, stripe);
    StrokePx(p.cr, 5);
    V3 ridgeA = ridge == Axis::X ? V3{lo.x, rise, c.z} : V3{c.x, rise, hi.z};
    p.Rod(ridgeA, ridgeA + V3{0, 0.18, 0}, 0.02, pal::kWoodDark);
}

// Weapons alternate between steel and wood and lean forward, their feet 0.04 behind the posts and
// their tips 0.02 in front. The cross bar is drawn last, so it passes over them and appears to
// hold them.
void WeaponRack(Painter& p, V3 c) {
    p.Rod(c + V3{-0.3, 0, 0}, c + V3{-0.3, 0.45, 0}, 0.022, pal::kWoodDark);
    p.Rod(c + V3{0.3, 0, 0}, c + V3{0.3, 0.45, 0}, 0.022, pal::kWoodDark);
    for (int i = 0; i < 4; ++i) {
        double x = -0.22 + i * 0.15;
        p.Rod(c + V3{x, 0.02, 0.04}, c + V3{x + 0.02, 0.62, -0.02}, 0.014, i % 2 ? pal::kWood : pal::kSteel);
    }
    p.Rod(c + V3{-0.32, 0.4, 0}, c + V3{0.32, 0.4, 0}, 0.02, pal::kWood);
}

}  // namespace

void ArmyCamp(Painter& p, int) {
    // A low fence of posts and ropes round the two back edges.
    for (int i = 0; i <= 6; ++i) p.Rod({1.38, 0, -1.35 + i * 0.45}, {1.38, 0.3, -1.35 + i * 0.45}, 0.03, pal::kWood);
    // One post fewer than on the other side: a seventh would stand at (1.35, 1.38), beside the
    // corner post that the first row already put at (1.38, 1.35).
    for (int i = 0; i < 6; ++i) p.Rod({-1.35 + i * 0.45, 0, 1.38}, {-1.35 + i * 0.45, 0.3, 1.38}, 0.03, pal::kWood);
    p.Rod({1.38, 0.24, -1.35}, {1.38, 0.24, 1.35}, 0.012, Rgb::Hex(0xc9b48a));
    p.Rod({-1.35, 0.24, 1.38}, {1.38, 0.24, 1.38}, 0.012, Rgb::Hex(0xc9b48a));
    // Tents in the back, left and right corners; the middle stays clear for the troops.
    FlagPole(p, {1.15, 0, 1.2}, 1.35, pal::kBanner);
    Tent(p, {0.78, 0, 0.78}, 0.5, 0.45, 0.8, Axis::X, pal::kCanvas, pal::kBanner);
    WeaponRack(p, {-0.25, 0, 1.12});
    Tent(p, {-0.88, 0, 0.82}, 0.38, 0.46, 0.66, Axis::Z, pal::kCanvas.Shade(0.96), pal::kRoofOrange);
    Tent(p, {0.82, 0, -0.88}, 0.46, 0.38, 0.66, Axis::X, pal::kCanvas.Shade(0.97), pal::kRoofOrange);
    FlagPole(p, {-1.32, 0, 0.05}, 0.95, pal::kBanner, 1.3);
    FlagPole(p, {0.05, 0, -1.32}, 0.95, pal::kBanner, 2.1);
    // The fire pit near the front corner, with logs to sit on.
    StoneRing(p, {-0.85, 0, -0.85}, 0.2, 9, 7);
    p.Rod({-0.95, 0.04, -0.95}, {-0.75, 0.04, -0.78}, 0.035, pal::kWoodDark);
    p.Rod({-0.75, 0.04, -0.95}, {-0.95, 0.04, -0.75}, 0.035, pal::kWoodDark);
    p.Rod({-0.6, 0.06, -1.28}, {-1.1, 0.06, -1.28}, 0.06, pal::kWood);
    p.Rod({-1.28, 0.06, -0.6}, {-1.28, 0.06, -1.1}, 0.06, pal::kWood);
}

// One frame of a loop of six, drawn directly in screen pixels around the projected middle of the
// pit. It gives off light, so it adds nothing to the shadow pass. The frame number is part of the
// seed, giving each frame its own spark positions that are still the same on the next run.
void CampFire(Painter& p, int frame) {
    if (p.Casting()) return;
    cairo_t* cr = p.cr;
    V2 base = p.P({-0.85, 0.05, -0.85});
    Rng rng(1000 + frame);
    // Glow on the ground.
    cairo_pattern_t* g = cairo_pattern_create_radial(base.x, base.y, 0, base.x, base.y, 40);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.7, 0.3, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.6, 0.2, 0);
    cairo_save(cr);
    cairo_translate(cr, base.x, base.y);
    cairo_scale(cr, 1, 0.55);
    cairo_translate(cr, -base.x, -base.y);
    cairo_arc(cr, base.x, base.y, 40, 0, 2 * kPi);
    // Cairo fixes a pattern to the coordinates in force when it is set as the source. Setting it
    // while the vertical scale of 0.55 is active flattens the gradient along with the circle, so
    // the glow lies on the ground as an ellipse of 40 by 22 pixels.
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(g);
    // Three tongues of flame, each flickering on its own.
    const Rgb colors[3] = {Rgb::Hex(0xe8502a), pal::kFire, Rgb::Hex(0xffe27a)};
    // The layers go from red to yellow, each complete before the next, so the hot core lies on top
    // of all three tongues. Their scales are 1, 0.72 and 0.44. With the sine at zero, the middle
    // tongue is 34 pixels high in red and about 15 in yellow; the side tongues reach 0.7 of that.
    for (int layer = 0; layer < 3; ++layer) {
        double scale = 1.0 - layer * 0.28;
        for (int t = -1; t <= 1; ++t) {
            // The phase moves on by 60 degrees a frame, so the height comes round again after six.
            // Adding 2.1 per tongue and 1 per layer keeps them from rising and falling together.
            double ph = frame * 2 * kPi / 6 + t * 2.1 + layer;
            double h = (34 + 10 * std::sin(ph)) * scale * (t == 0 ? 1.0 : 0.7);
            double w = 9 * scale;
            double x = base.x + t * 7 * scale + 2 * std::sin(ph * 1.3);
            cairo_move_to(cr, x - w, base.y);
            cairo_curve_to(cr, x - w, base.y - h * 0.5, x - w * 0.2 + 3 * std::sin(ph), base.y - h * 0.7, x + 2 * std::sin(ph), base.y - h);
            cairo_curve_to(cr, x + w * 0.3, base.y - h * 0.6, x + w, base.y - h * 0.4, x + w, base.y);
            cairo_close_path(cr);
            SetColor(cr, colors[layer], 0.95);
            cairo_fill(cr);
        }
    }
    // Sparks.
    for (int i = 0; i < 3; ++i) {
        // Sparks are a third of a cycle apart: frame 0 has them at t = 0, 0.33 and 0.67. They
        // climb 40 pixels and fade as they go, so one that wraps back to the start is almost
        // invisible just before it jumps.
        double t = std::fmod(frame / 6.0 + i / 3.0, 1.0);
        double x = base.x + rng.Range(-12, 12), y = base.y - 30 - t * 40;
        cairo_arc(cr, x, y, 1.8, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 0.85, 0.4, 1 - t);
        cairo_fill(cr);
    }
}

// --- Barrack ----------------------------------------------------------------------

void Barrack(Painter& p, int) {
    const Rgb stone = pal::kStone, wood = pal::kWood;
    // The stone base is as wide as the plan and the plank storey above is set in by 0.04. `base`
    // is where they meet, and v = 0 of the upper wall drawings lies there, so the windows at v =
    // 0.22 begin at a height of 0.6.
    const double x0 = -1.05, x1 = 1.3, z0 = -0.95, z1 = 1.3, base = 0.38, top = 1.15;
    p.Box({x0, 0, z0}, {x1, base, z1}, stone);
    OnLeftWall(p, x0, z0, z1, 0, base, [&](cairo_t* cr, double lit) { StoneCourses(cr, z1 - z0, base, lit, stone, 31); });
    OnRightWall(p, z0, x0, x1, 0, base, [&](cairo_t* cr, double lit) { StoneCourses(cr, x1 - x0, base, lit, stone, 32); });
    p.Box({x0 + 0.04, base, z0 + 0.04}, {x1 - 0.04, top, z1 - 0.04}, wood);
    OnLeftWall(p, x0 + 0.04, z0 + 0.04, z1 - 0.04, base, top, [&](cairo_t* cr, double lit) {
        Planks(cr, z1 - z0, top - base, lit, wood, false, 0.1);
        Window(cr, 0.45, 0.22, 0.2, 0.26, lit);
        Window(cr, 1.75, 0.22, 0.2, 0.26, lit);
    });
    OnRightWall(p, z0 + 0.04, x0 + 0.04, x1 - 0.04, base, top, [&](cairo_t* cr, double lit) {
        Planks(cr, x1 - x0, top - base, lit, wood, false, 0.1);
        Window(cr, 1.8, 0.22, 0.2, 0.26, lit);
    });
    // The big door in the stone base, under a shield with crossed swords.
    OnLeftWall(p, x0, z0, z1, 0, top, [&](cairo_t* cr, double lit) {
        Door(cr, 1.12, 0.5, 0.72, lit);
        double u = 1.12, v = 0.95;
        cairo_move_to(cr, u - 0.18, v - 0.15);
        cairo_line_to(cr, u + 0.18, v + 0.15);
        cairo_move_to(cr, u + 0.18, v - 0.15);
        cairo_line_to(cr, u - 0.18, v + 0.15);
        Lines(cr, pal::kSteel, lit * 0.6, 6);
        Lines(cr, pal::kSteel, lit, 3.5);
        cairo_move_to(cr, u - 0.11, v + 0.1);
        cairo_line_to(cr, u + 0.11, v + 0.1);
        cairo_line_to(cr, u + 0.11, v - 0.02);
        cairo_curve_to(cr, u + 0.11, v - 0.1, u, v - 0.14, u, v - 0.14);
        cairo_curve_to(cr, u, v - 0.14, u - 0.11, v - 0.1, u - 0.11, v - 0.02);
        cairo_close_path(cr);
        Fill(cr, pal::kBanner, lit, 2);
        cairo_arc(cr, u, v - 0.01, 0.04, 0, 2 * kPi);
        Fill(cr, pal::kBannerGold, lit, 1);
    });
    p.Gable({x0 - 0.14, top, z0 - 0.14}, {x1 + 0.1, 0, z1 + 0.12}, 0.9, Axis::X, pal::kRoofRed, wood);
    // A watch lantern at the gable's peak.
    p.Rod({x0 - 0.16, top + 0.78, (z0 + z1) / 2}, {x0 - 0.16, top + 1.15, (z0 + z1) / 2}, 0.02, pal::kWoodDark);
    p.Sphere({x0 - 0.16, top + 1.17, (z0 + z1) / 2}, 0.05, pal::kGold);
    // A straw practice dummy and a rack of spears in the yard.
    p.Rod({-1.3, 0, -1.25}, {-1.3, 0.55, -1.25}, 0.025, pal::kWoodDark);
    p.Rod({-1.3, 0.45, -1.45}, {-1.3, 0.45, -1.05}, 0.02, pal::kWoodDark);
    p.Frustum({-1.3, 0.25, -1.25}, 0.1, 0.09, 0.26, pal::kThatch, pal::kThatch);
    p.Sphere({-1.3, 0.62, -1.25}, 0.08, pal::kThatch);
    WeaponRack(p, {0.2, 0, -1.25});
}

// --- Archer tower -----------------------------------------------------------------

void Tower(Painter& p, int) {
    const Rgb stone = pal::kStone, wood = pal::kWood;
    const double deck = 1.2;  // the archer stands here
    p.Box({-0.85, 0, -0.85}, {0.85, 0.22, 0.85}, stone.Shade(0.92), stone);
    p.Box({-0.62, 0.22, -0.62}, {0.62, deck - 0.14, 0.62}, stone);
    OnLeftWall(p, -0.62, -0.62, 0.62, 0.22, deck - 0.14, [&](cairo_t* cr, double lit) {
        // 1.24 is the width of the shaft, twice 0.62, and deck - 0.36 is its height: from 0.22 up
        // to deck - 0.14. These are written out again here and do not follow the box if it is
        // resized.
        StoneCourses(cr, 1.24, deck - 0.36, lit, stone, 41);
        Door(cr, 0.62, 0.3, 0.5, lit);
    });
    OnRightWall(p, -0.62, -0.62, 0.62, 0.22, deck - 0.14, [&](cairo_t* cr, double lit) {
        StoneCourses(cr, 1.24, deck - 0.36, lit, stone, 42);
        cairo_rectangle(cr, 0.58, 0.45, 0.08, 0.24);  // arrow slit
        Fill(cr, Rgb::Hex(0x2c2824), lit, 1.5);
    });
    // Brackets under the deck.
    for (double t : {-0.4, 0.0, 0.4}) {
        p.Rod({-0.62, deck - 0.4, t}, {-0.8, deck - 0.15, t}, 0.025, wood);
        p.Rod({t, deck - 0.4, -0.62}, {t, deck - 0.15, -0.8}, 0.025, wood);
    }
    // Back posts and rails first, then the deck, then the front posts.
    const double e = 0.78;
    p.Rod({e, deck, e}, {e, deck + 0.5, e}, 0.035, wood);
    p.Rod({e, deck, -e}, {e, deck + 0.5, -e}, 0.035, wood);
    p.Rod({-e, deck, e}, {-e, deck + 0.5, e}, 0.035, wood);
    p.Box({-0.85, deck - 0.14, -0.85}, {0.85, deck, 0.85}, wood.Shade(0.95), pal::kWoodLight);
    if (!p.Casting()) {
        p.OnFace({-0.85, deck, -0.85}, {1, 0, 0}, {0, 0, 1}, [&](cairo_t* cr) {
            for (double a = 0.17; a < 1.7; a += 0.17) {
                cairo_move_to(cr, a, 0);
                cairo_line_to(cr, a, 1.7);
            }
            SetColor(cr, pal::kWoodLight.Shade(0.7), 0.9);
            StrokePx(cr, 1.2);
        });
    }
    // Rails run only along the two far edges. Together with a near corner post of 0.22 instead of
    // 0.5, this leaves the view onto the deck open.
    p.Rod({e, deck + 0.42, -e}, {e, deck + 0.42, e}, 0.025, wood);
    p.Rod({-e, deck + 0.42, e}, {e, deck + 0.42, e}, 0.025, wood);
    // A shield hung on the back rail and the flag above it.
    if (!p.Casting()) {
        p.OnFace({e - 0.01, deck + 0.25, 0.0}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
            cairo_arc(cr, 0, 0, 0.16, 0, 2 * kPi);
            Fill(cr, pal::kBanner, kLeftLit, 2.5);
            cairo_arc(cr, 0, 0, 0.06, 0, 2 * kPi);
            Fill(cr, pal::kBannerGold, kLeftLit, 1.5);
        });
    }
    FlagPole(p, {e, deck + 0.5, e}, 0.7, pal::kBanner);
    p.Rod({-e, deck, -e}, {-e, deck + 0.22, -e}, 0.035, wood);
}

// --- Cannon -----------------------------------------------------------------------

namespace {
// Shared by Cannon, which ends the barrel here, and CannonBlast, which starts the flash and the
// smoke here. Keeping it in one place lets the two separately drawn pictures line up.
const V3 kMuzzle{-1.1, 1.15, 0.0};
}

// The gun lies along x and points toward -x, rising from the breech at 0.98 to the muzzle at 1.15.
// One wheel is drawn before the carriage and the other after the barrel, so the body sits between
// them.
void Cannon(Painter& p, int) {
    const Rgb stone = pal::kStone, iron = pal::kIronDark;
    p.Frustum({0, 0, 0}, 1.25, 1.15, 0.3, stone, stone);
    if (!p.Casting()) {
        V2 c = p.P({0, 0.3, 0});
        for (double r : {0.95, 0.55}) {
            EllipsePath(p.cr, c, r * 90.5, r * 45.25);
            SetColor(p.cr, stone.Shade(0.8), 0.8);
            StrokePx(p.cr, 1.5);
        }
        // Block joints on the rim's side.
        for (int i = 0; i < 12; ++i) {
            // Angles from 135 to 315 degrees in the x-z plane cover the half of the rim turned to
            // the viewer; joints on the other half would show through the stone. Dividing by 11
            // puts the twelve joints on both ends of that range. The radius 1.2 is midway between
            // the foot's 1.25 and the top's 1.15.
            double a = kPi * 0.75 + kPi * i / 11.0;
            V3 q{1.2 * std::cos(a), 0, 1.2 * std::sin(a)};
            V2 s0 = p.P(q + V3{0, 0.02, 0}), s1 = p.P(q + V3{0, 0.28, 0});
            cairo_move_to(p.cr, s0.x, s0.y);
            cairo_line_to(p.cr, s1.x, s1.y);
        }
        SetColor(p.cr, stone.Shade(0.62), 0.8);
        StrokePx(p.cr, 1.3);
    }
    const double y = 0.3;
    // Cannonballs stacked behind the gun.
    for (V3 c : {V3{0.75, y + 0.09, 0.55}, V3{0.95, y + 0.09, 0.4}, V3{0.95, y + 0.09, 0.65}, V3{0.88, y + 0.24, 0.53}})
        p.Sphere(c, 0.09, pal::kIronDark);
    // The carriage: far wheel, body, barrel, near wheel.
    const double wheelR = 0.3;
    Wheel(p, {0.1, y + wheelR, 0.36}, wheelR, 0.3, 8, pal::kWood, true);
    p.Box({-0.4, y + 0.12, -0.28}, {0.6, y + 0.5, 0.28}, pal::kWood);
    OnRightWall(p, -0.28, -0.4, 0.6, y + 0.12, y + 0.5, [&](cairo_t* cr, double lit) {
        Planks(cr, 1.0, 0.38, lit, pal::kWood, false, 0.13);
    });
    const V3 breech{0.62, y + 0.68, 0};
    p.Rod(breech, kMuzzle + V3{0.08, 0, 0}, 0.2, iron);
    p.Sphere(breech + V3{0.1, 0, 0}, 0.13, iron);
    if (!p.Casting()) {
        // Bands round the barrel and the dark bore facing us.
        for (double t : {0.12, 0.45, 0.8}) {
            // Walks along the barrel axis by fraction, 0 at the breech and 1 at the muzzle, so the
            // bands follow when either end is moved. The middle one, at 0.45, is at x = -0.154.
            V3 q = breech + (kMuzzle - breech) * t;
            p.OnFace(q, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
                cairo_arc(cr, 0, 0, 0.215, 0.6 * kPi, 1.9 * kPi);
                SetColor(cr, pal::kIron.Shade(0.75));
                StrokePx(cr, 4.5);
            });
        }
        p.OnFace(kMuzzle, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
            cairo_arc(cr, 0, 0, 0.23, 0, 2 * kPi);
            Fill(cr, pal::kIron, kLeftLit, 2.5);
            cairo_arc(cr, 0, 0, 0.12, 0, 2 * kPi);
            Fill(cr, Rgb::Hex(0x1e1e22), 1.0, 1);
        });
    }
    Wheel(p, {0.1, y + wheelR, -0.36}, wheelR, 0.3, 8, pal::kWood, true);
    // The gold trim of the player's guns.
    p.Sphere(breech + V3{0.25, 0, 0}, 0.055, pal::kGold);
}

// One of six frames laid over the standing gun. Everything is measured in screen pixels from the
// projected muzzle, and nothing is cast, since flash and smoke are not solids.
void CannonBlast(Painter& p, int frame) {
    if (p.Casting()) return;
    cairo_t* cr = p.cr;
    V2 m = p.P(kMuzzle + V3{-0.05, 0, 0});
    const V2 out = V2{-0.9, 0.45};  // along the barrel on screen
    if (frame <= 1) {
        // The flash.
        double s = frame == 0 ? 1.0 : 0.7;
        cairo_save(cr);
        cairo_translate(cr, m.x + out.x * 20 * s, m.y + out.y * 20 * s);
        // Turning the axes along the barrel makes the star 1.2 times longer in the line of fire
        // and 0.8 times narrower across it. Its points alternate between 34 and 14 pixels, and the
        // one at angle 0 reaches 40.8 pixels straight ahead in frame 0.
        cairo_rotate(cr, std::atan2(out.y, out.x));
        cairo_move_to(cr, -10, 0);
        for (int i = 0; i < 10; ++i) {
            double a = i * kPi / 5, r = (i % 2 ? 14 : 34) * s;
            cairo_line_to(cr, r * std::cos(a) * 1.2, r * std::sin(a) * 0.8);
        }
        cairo_close_path(cr);
        SetColor(cr, pal::kFire);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb::Hex(0xd0461e));
        StrokePx(cr, 2);
        cairo_arc(cr, 0, 0, 12 * s, 0, 2 * kPi);
        SetColor(cr, Rgb::Hex(0xfff3b0));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Smoke that grows, drifts and fades over the six frames.
    for (int k = 0; k < 4; ++k) {
        // Half a frame is added so that the six values lie in the middle of their steps, from
        // 0.083 to 0.917. The puff's strength then goes from about 0.79 to 0.16: never fully solid
        // at the start, and still faintly there in the last frame.
        double t = (frame + 0.5) / 6.0;
        double d = 20 + k * 14 + t * 30;
        V2 c = m + out * d + V2{0, -t * 26 - k * 4};
        double r = 10 + k * 3 + t * 16;
        double a = 0.75 * (1 - t) + 0.1;
        // The inner circle is shifted up and to the left, which puts the bright part of the puff
        // on the lit side. It has to stay inside the outer circle: the shift is about 0.42 r and
        // its own radius 0.1 r.
        cairo_pattern_t* g = cairo_pattern_create_radial(c.x - r * 0.3, c.y - r * 0.3, r * 0.1, c.x, c.y, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.95, 0.94, 0.9, a);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.62, 0.62, 0.62, a * 0.8);
        cairo_arc(cr, c.x, c.y, r, 0, 2 * kPi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// --- Gold mine --------------------------------------------------------------------

namespace {
// Axle of the winding wheel. GoldMine builds the frame around it and MineWheel turns the wheel on
// it, so moving this point moves both.
const V3 kWheelAt{-0.05, 1.38, 0.1};
constexpr double kWheelR = 0.36;
}  // namespace

// Draws everything that stands still; the wheel and its rope are left to MineWheel. The front rock
// comes after the headframe so that it covers the feet of the posts, and the dark mouth is then
// laid over that rock.
void GoldMine(Painter& p, int) {
    const Rgb rock = Rgb::Hex(0xab8d66), rockDark = Rgb::Hex(0x94774f);
    // The hill: big rocks from the back to the front.
    p.Rock({0.55, 0, 0.55}, 0.95, 1.05, 7, 0.3, rockDark);
    p.Rock({-0.2, 0, 0.75}, 0.75, 0.8, 6, 1.0, rock);
    p.Rock({0.75, 0, -0.3}, 0.7, 0.75, 6, 0.5, rock);
    // The headframe holding the winding wheel.
    const V3 w = kWheelAt;
    p.Rod({w.x + 0.05, 0.55, w.z + 0.42}, {w.x + 0.05, w.y + 0.05, w.z + 0.12}, 0.035, pal::kWood);
    p.Rod({w.x + 0.05, 0.55, w.z - 0.42}, {w.x + 0.05, w.y + 0.05, w.z - 0.12}, 0.035, pal::kWood);
    p.Rod({w.x + 0.1, w.y, w.z + 0.15}, {w.x + 0.1, w.y, w.z - 0.15}, 0.03, pal::kIron);
    // The entrance: a timber frame over a dark mouth in the front rock.
    p.Rock({-0.3, 0, -0.1}, 0.62, 0.6, 6, 0.2, rock);
    // ex is the plane of the mouth, ez0 and ez1 its sides and eh its height. The timbers, rails,
    // sleepers, cart and lantern are all placed from these, so the entrance can be moved as one
    // piece.
    const double ex = -0.72, ez0 = -0.42, ez1 = 0.2, eh = 0.55;
    p.Face({{ex, 0, ez1}, {ex, 0, ez0}, {ex, eh, ez0}, {ex, eh, ez1}}, Rgb::Hex(0x2a2018), {0, 0.3, -0.1});
    p.Rod({ex - 0.02, 0, ez0}, {ex - 0.02, eh + 0.05, ez0}, 0.045, pal::kWood);
    p.Rod({ex - 0.02, 0, ez1}, {ex - 0.02, eh + 0.05, ez1}, 0.045, pal::kWood);
    p.Rod({ex - 0.04, eh + 0.05, ez0 - 0.08}, {ex - 0.04, eh + 0.05, ez1 + 0.08}, 0.05, pal::kWood);
    // Rails out of the mouth to the edge, and a cart full of gold on them.
    if (!p.Casting()) {
        for (double z : {ez0 + 0.12, ez1 - 0.12}) {
            V2 a = p.P({ex, 0.01, z}), b = p.P({-1.5, 0.01, z});
            cairo_move_to(p.cr, a.x, a.y);
            cairo_line_to(p.cr, b.x, b.y);
            SetColor(p.cr, pal::kIronDark);
            StrokePx(p.cr, 3);
        }
        for (double x = ex - 0.1; x > -1.5; x -= 0.16) {
            V2 a = p.P({x, 0.0, ez0 + 0.04}), b = p.P({x, 0.0, ez1 - 0.04});
            cairo_move_to(p.cr, a.x, a.y);
            cairo_line_to(p.cr, b.x, b.y);
        }
        SetColor(p.cr, pal::kWoodDark);
        StrokePx(p.cr, 4);
    }
    // The cart is centred between the sides of the mouth: cz = (-0.42 + 0.2) / 2 = -0.11. Its half
    // width of 0.19 brings its sides to -0.30 and 0.08, exactly over the two rails. The wheels are
    // just outside the near side, as those on the far side would be hidden.
    const double cx = -1.12, cz = (ez0 + ez1) / 2;
    p.Box({cx - 0.22, 0.08, cz - 0.19}, {cx + 0.22, 0.36, cz + 0.19}, pal::kWood, pal::kWoodDark);
    for (V3 g : {V3{cx + 0.08, 0.38, cz + 0.06}, V3{cx - 0.08, 0.38, cz + 0.06}, V3{cx, 0.38, cz - 0.08},
                 V3{cx, 0.44, cz + 0.02}})
        p.Sphere(g, 0.085, pal::kGold);
    Wheel(p, {cx - 0.12, 0.08, cz - 0.2}, 0.07, 0, 4, pal::kIronDark, true);
    Wheel(p, {cx + 0.12, 0.08, cz - 0.2}, 0.07, 0, 4, pal::kIronDark, true);
    // Gold veins glinting in the rocks.
    if (!p.Casting()) {
        Rng rng(51);
        for (int i = 0; i < 9; ++i) {
            // Values in braces are evaluated from left to right, so the draws go to x, y and z in
            // that order and the pattern does not depend on the compiler.
            V2 s = p.P({rng.Range(-0.4, 0.9), rng.Range(0.25, 0.8), rng.Range(-0.6, 0.2)});
            // The first three glints get fixed places on the upper part of the hill: (0.35, 0.5),
            // (0.5, 0.3) and (0.65, 0.1) in x and z. Their random draws have still been made, so
            // switching this line off would leave the other six where they are.
            if (i < 3) s = p.P({0.35 + i * 0.15, 0.75, 0.5 - i * 0.2});
            cairo_move_to(p.cr, s.x - 4, s.y);
            cairo_line_to(p.cr, s.x, s.y - 5);
            cairo_line_to(p.cr, s.x + 5, s.y + 1);
            cairo_line_to(p.cr, s.x + 1, s.y + 4);
            cairo_close_path(p.cr);
            FillAndOutline(p.cr, pal::kGold, 1.2);
        }
    }
    // A heap of nuggets waiting for the cart, and a lantern over the mouth.
    {
        Rng rng(52);
        std::vector<V3> heap;
        for (int i = 0; i < 9; ++i) {
            // The square root spreads the nuggets evenly over the disc; without it they would
            // crowd in the middle. The height falls with the distance, from 0.17 at the centre to
            // 0.06 at the edge, which makes a heap. The fixed seed gives the shadow pass the same
            // heap.
            double a = rng.Range(0, 2 * kPi), r = std::sqrt(rng.Unit()) * 0.22;
            heap.push_back({-1.0 + r * std::cos(a), 0.06 + (0.22 - r) * 0.5, 0.55 + r * std::sin(a)});
        }
        std::sort(heap.begin(), heap.end(), [](V3 a, V3 b) { return Iso::Depth(a) > Iso::Depth(b); });
        for (V3 g : heap) p.Sphere(g, 0.075, pal::kGold);
    }
    p.Sphere({ex - 0.08, eh - 0.02, (ez0 + ez1) / 2}, 0.05, Rgb::Hex(0xffd75a));
    // A pickaxe leaning on the cart.
    p.Rod({-1.32, 0, -0.45}, {-1.28, 0.45, -0.25}, 0.015, pal::kWoodDark);
    p.Rod({-1.3, 0.47, -0.15}, {-1.26, 0.44, -0.35}, 0.02, pal::kSteel);
}

void MineWheel(Painter& p, int frame) {
    // Six spokes: turning 60° over the loop looks like turning for ever.
    Wheel(p, kWheelAt, kWheelR, frame * (kPi / 3) / 8, 6, pal::kWoodLight);
    if (p.Casting()) return;
    // The rope from the wheel down into the mine.
    V2 a = p.P(kWheelAt + V3{0, -kWheelR, -0.0}), b = p.P({-0.55, 0.55, -0.1});
    cairo_move_to(p.cr, a.x, a.y);
    cairo_line_to(p.cr, b.x, b.y);
    SetColor(p.cr, Rgb::Hex(0x6b5a3c));
    StrokePx(p.cr, 2.5);
}

// --- Gold storage -----------------------------------------------------------------

void GoldStorage(Painter& p, int) {
    const Rgb stone = pal::kStone;
    // `h` is the height of the walls and `e` half the width. On the wall faces u runs from 0 to
    // 2e, so u = e is the middle, where the emblem and the gate are placed.
    const double h = 0.62, e = 1.15;
    p.Box({-e, 0, -e}, {e, h, e}, stone);
    OnLeftWall(p, -e, -e, e, 0, h, [&](cairo_t* cr, double lit) {
        StoneCourses(cr, 2 * e, h, lit, stone, 61);
        // A coin emblem.
        cairo_arc(cr, e, h * 0.5, 0.19, 0, 2 * kPi);
        Fill(cr, pal::kGold, lit, 2.5);
        cairo_arc(cr, e, h * 0.5, 0.12, 0, 2 * kPi);
        Lines(cr, pal::kGoldDark, lit, 2.5);
    });
    OnRightWall(p, -e, -e, e, 0, h, [&](cairo_t* cr, double lit) {
        StoneCourses(cr, 2 * e, h, lit, stone, 62);
        cairo_rectangle(cr, e - 0.28, 0, 0.56, 0.44);
        Fill(cr, pal::kIronDark, lit, 2);
        for (double u = e - 0.2; u < e + 0.25; u += 0.1) {
            cairo_move_to(cr, u, 0);
            cairo_line_to(cr, u, 0.44);
        }
        Lines(cr, pal::kIron, lit * 1.2, 2);
    });
    // Inside the rim: the hoard.
    if (!p.Casting()) {
        const double in = e - 0.12;
        p.Face({{-in, h, -in}, {in, h, -in}, {in, h, in}, {-in, h, in}}, Rgb::Hex(0x5a4a38), {0, 0, 0});
    }
    p.Frustum({0.05, h - 0.15, 0.05}, 0.95, 0.35, 0.62, pal::kGold, pal::kGold.Shade(1.1));
    if (!p.Casting()) {
        Rng rng(63);
        for (int i = 0; i < 60; ++i) {
            double a = rng.Range(0, 2 * kPi), r = std::sqrt(rng.Unit());
            // The coins lie on the slope of the mound. r = 0 puts one at its upper edge, 0.35 from
            // the axis, and r = 1 at the foot, 0.95 out and at the height of the base. The square
            // root sends more of them to the wider, lower part.
            double y = h - 0.15 + 0.62 * (1 - r) * 0.95;
            V2 s = p.P({0.05 + std::cos(a) * (0.35 + 0.6 * r), y, 0.05 + std::sin(a) * (0.35 + 0.6 * r)});
            EllipsePath(p.cr, s, 6, 3);
            FillAndOutline(p.cr, pal::kGold.Shade(rng.Range(0.95, 1.15)), 1.0);
        }
        V2 s = p.P({0.05, h + 0.5, 0.05});
        cairo_move_to(p.cr, s.x - 10, s.y);
        cairo_line_to(p.cr, s.x + 10, s.y);
        cairo_move_to(p.cr, s.x, s.y - 10);
        cairo_line_to(p.cr, s.x, s.y + 10);
        SetColor(p.cr, Rgb::Hex(0xfffbe0));
        StrokePx(p.cr, 2.5);
    }
    // Rim posts with iron caps at the corners.
    for (V3 c : {V3{e, 0, e}, V3{e, 0, -e}, V3{-e, 0, e}}) {
        p.Box(c - V3{0.12, 0, 0.12}, c + V3{0.12, h + 0.2, 0.12}, stone.Shade(0.95));
        p.Pyramid(c + V3{-0.14, h + 0.2, -0.14}, c + V3{0.14, 0, 0.14}, 0.14, pal::kIron, false);
    }
    // Gold bars stacked in front.
    const V3 b{-1.3, 0, -0.2};
    for (int i = 0; i < 3; ++i) p.Box(b + V3{-0.1, 0, -0.35 + i * 0.24}, b + V3{0.1, 0.09, -0.17 + i * 0.24}, pal::kGold);
    // The second layer is moved by 0.12, half the spacing of 0.24, so each bar bridges two of
    // those below. It starts at 0.09, the thickness of one bar.
    for (int i = 0; i < 2; ++i) p.Box(b + V3{-0.1, 0.09, -0.23 + i * 0.24}, b + V3{0.1, 0.18, -0.05 + i * 0.24}, pal::kGold);
    p.Box({-e - 0.12, 0, -e - 0.12}, {-e + 0.12, h + 0.2, -e + 0.12}, stone.Shade(0.95));
    p.Pyramid({-e - 0.14, h + 0.2, -e - 0.14}, {-e + 0.14, 0, -e + 0.14}, 0.14, pal::kIron, false);
}

// --- Elixir collector -------------------------------------------------------------

namespace {
// The well's foot and the pump's bearing, shared by the standing collector and the moving pump.
// The well's height has to equal the collector's `deck` of 0.12, or it would float above the
// paving or sink into it.
const V3 kWell{0.3, 0.12, 0.3};
const V3 kPivot{0.3, 1.45, 0.3};
}  // namespace

void ElixirCollector(Painter& p, int) {
    const Rgb stone = pal::kStone;
    const double deck = 0.12;
    PavedPlinth(p, 1.22, deck, stone, 71, 0.12, 0.305);
    // The frame's back post, the well, then the front post and the cross beam.
    p.Rod(kWell + V3{0, 0, 0.82}, kPivot + V3{0, 0.05, 0.12}, 0.05, pal::kWood);
    p.Frustum(kWell, 0.74, 0.72, 0.45, stone, stone.Shade(1.05));
    if (!p.Casting()) {
        p.GroundEllipse(kWell + V3{0, 0.45, 0}, 0.6, Rgb::Hex(0x6e2a62), false);
        p.GroundEllipse(kWell + V3{0, 0.45, 0}, 0.54, pal::kElixir, false);
        V2 c = p.P(kWell + V3{-0.12, 0.45, -0.1});
        EllipsePath(p.cr, c, 24, 9);
        SetColor(p.cr, pal::kElixirLight, 0.8);
        cairo_fill(p.cr);
        for (int i = 0; i < 10; ++i) {
            double a = kPi * 0.75 + kPi * i / 9.0;
            V3 q = kWell + V3{0.73 * std::cos(a), 0, 0.73 * std::sin(a)};
            V2 s0 = p.P(q + V3{0, 0.02, 0}), s1 = p.P(q + V3{0, 0.43, 0});
            cairo_move_to(p.cr, s0.x, s0.y);
            cairo_line_to(p.cr, s1.x, s1.y);
        }
        SetColor(p.cr, stone.Shade(0.62), 0.8);
        StrokePx(p.cr, 1.3);
    }
    p.Rod(kWell + V3{0, 0, -0.82}, kPivot + V3{0, 0.05, -0.12}, 0.05, pal::kWood);
    p.Rod(kPivot + V3{0, 0.05, 0.2}, kPivot + V3{0, 0.05, -0.2}, 0.035, pal::kIron);
    // A pipe from the well to the vat the elixir collects in.
    p.Rod(kWell + V3{-0.55, 0.35, -0.45}, {-0.72, deck + 0.4, -0.75}, 0.055, pal::kIron);
    const V3 vat{-0.82, deck, -0.82};
    p.Frustum(vat, 0.36, 0.38, 0.62, pal::kWood, pal::kWood);
    if (!p.Casting()) {
        p.GroundEllipse(vat + V3{0, 0.62, 0}, 0.31, pal::kElixir, false);
        V2 hl = p.P(vat + V3{-0.08, 0.62, -0.05});
        EllipsePath(p.cr, hl, 10, 4);
        SetColor(p.cr, pal::kElixirLight, 0.8);
        cairo_fill(p.cr);
        for (double t : {0.12, 0.5, 0.88}) {
            V2 c = p.P(vat + V3{0, t * 0.62, 0});
            // The vat widens from 0.36 to 0.38, and the hoop radius grows with it so that the
            // hoops stay on the staves.
            double r = 0.36 + 0.02 * t;
            cairo_save(p.cr);
            cairo_translate(p.cr, c.x, c.y);
            cairo_scale(p.cr, r * 90.5, r * 45.25);
            cairo_arc(p.cr, 0, 0, 1, 0, kPi);
            cairo_restore(p.cr);
            SetColor(p.cr, pal::kIronDark);
            StrokePx(p.cr, 3);
        }
    }
    // A crate of full bottles waiting to be carried off.
    Crate(p, {0.8, deck, -0.85}, 0.16, pal::kWoodLight);
    if (!p.Casting())
        for (int i = 0; i < 4; ++i) {
            V3 b{0.8 + (i % 2 ? 0.07 : -0.07), deck + 0.32, -0.85 + (i / 2 ? 0.07 : -0.07)};
            p.Frustum(b, 0.04, 0.02, 0.12, pal::kElixir, pal::kElixirLight, 12);
        }
}

void ElixirPump(Painter& p, int frame) {
    // A sine over eight frames, so the beam slows at the ends of its stroke and the loop closes.
    // The swing is 0.22 radians to either side, about 12.6 degrees.
    const double swing = 0.22 * std::sin(2 * kPi * frame / 8);
    const V3 arm{std::cos(swing), std::sin(swing), 0};
    // The beam turns about a point 0.05 above the pivot, with 1.0 on the outer side and 0.5 on the
    // inner. At frame 2 the outer end is 0.22 lower and the inner end 0.11 higher than when level.
    const V3 outer = kPivot + V3{0, 0.05, 0} - arm * 1.0, inner = kPivot + V3{0, 0.05, 0} + arm * 0.5;
    // The plunger hangs from the inner end into the well.
    p.Rod(inner, {inner.x, kWell.y + 0.45, inner.z}, 0.028, pal::kIron);
    p.Rod(outer, inner, 0.05, pal::kWoodLight);
    p.Rod(outer, outer + V3{0, 0, -0.18}, 0.03, pal::kWoodDark);
    p.Sphere(outer + V3{0, 0, -0.18}, 0.05, pal::kIronDark);
    p.Sphere(kPivot + V3{0, 0.05, 0}, 0.05, pal::kIron);
    if (p.Casting()) return;
    // Bubbles rising in the well.
    for (int i = 0; i < 4; ++i) {
        // The bubbles start at different points of the cycle. Over eight frames each passes
        // through one whole cycle, rising 10 pixels, growing from 2 to 7 and fading out, so the
        // loop has no visible break.
        double t = std::fmod(frame / 8.0 + i * 0.27, 1.0);
        V3 q = kWell + V3{-0.25 + i * 0.15, 0.45, 0.1 - i * 0.08};
        V2 s = p.P(q) + V2{0, -t * 10};
        cairo_arc(p.cr, s.x, s.y, 2 + 5 * t, 0, 2 * kPi);
        SetColor(p.cr, pal::kElixirLight, 1 - t);
        StrokePx(p.cr, 1.8);
    }
}

// --- Elixir storage ---------------------------------------------------------------

void ElixirStorage(Painter& p, int) {
    const Rgb stone = pal::kStone;
    const V3 c{0.05, 0, 0.05};
    p.Frustum(c, 1.2, 1.12, 0.32, stone, stone);
    // The same four angles are used again after the tank. Posts deeper than the centre are drawn
    // here and the rest there, with opposite tests, so each post is drawn exactly once and on the
    // right side of the tank. Both points have the same height, which leaves the ground position
    // to decide.
    for (double a : {0.75, 2.3, 3.9, 5.45}) {
        V3 q = c + V3{0.88 * std::cos(a), 0.32, 0.88 * std::sin(a)};
        if (Iso::Depth(q) > Iso::Depth(c + V3{0, 0.32, 0})) p.Rod(q, q + V3{0, 1.45, 0}, 0.05, pal::kIron);
    }
    const double y0 = 0.32, h = 1.3, r = 0.82;
    p.Frustum(c + V3{0, y0, 0}, r, r, h, pal::kElixir, pal::kElixirLight);
    if (!p.Casting()) {
        cairo_t* cr = p.cr;
        // The empty glass above the liquid, bands, and a reflection.
        V2 top = p.P(c + V3{0, y0 + h, 0});
        V2 lvl = p.P(c + V3{0, y0 + h * 0.78, 0});
        const double R = r * 90.5, Ry = r * 45.25;
        cairo_save(cr);
        cairo_translate(cr, top.x, top.y);
        cairo_scale(cr, R, Ry);
        // The glass is one closed path: the far half of the top rim, down the right side, the near
        // half of the rim at the liquid's level, and back up. Restoring the scale does not discard
        // the path, so the squashed arcs and the straight sides can be joined. The level is at
        // 0.78 of the tank.
        cairo_arc(cr, 0, 0, 1, kPi, 2 * kPi);
        cairo_restore(cr);
        cairo_line_to(cr, lvl.x + R, lvl.y);
        cairo_save(cr);
        cairo_translate(cr, lvl.x, lvl.y);
        cairo_scale(cr, R, Ry);
        cairo_arc(cr, 0, 0, 1, 0, kPi);
        cairo_restore(cr);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 0.86, 0.93, 1.0, 0.6);
        cairo_fill(cr);
        EllipsePath(cr, lvl, R, Ry);
        SetColor(cr, pal::kElixirLight);
        cairo_fill_preserve(cr);
        SetColor(cr, pal::kElixir.Shade(0.8));
        StrokePx(cr, 1.5);
        for (double t : {0.05, 0.5, 0.95}) {
            V2 b = p.P(c + V3{0, y0 + h * t, 0});
            cairo_save(cr);
            cairo_translate(cr, b.x, b.y);
            cairo_scale(cr, r * 90.5, r * 45.25);
            // Slightly wider than the tank, so the band stands out from the glass. It is built
            // twice, first 7 pixels dark and then 4 pixels lighter, which edges the iron with dark
            // lines.
            cairo_arc(cr, 0, 0, 1.02, 0, kPi);
            cairo_restore(cr);
            SetColor(cr, pal::kIronDark);
            StrokePx(cr, 7);
            cairo_save(cr);
            cairo_translate(cr, b.x, b.y);
            cairo_scale(cr, r * 90.5, r * 45.25);
            cairo_arc(cr, 0, 0, 1.02, 0, kPi);
            cairo_restore(cr);
            SetColor(cr, pal::kIron);
            StrokePx(cr, 4);
        }
        V2 hl = p.P(c + V3{-0.45, y0 + 0.2, -0.45});
        cairo_move_to(cr, hl.x - 10, hl.y);
        cairo_line_to(cr, hl.x - 10, hl.y - h * 78 * 0.82);
        SetColor(cr, Rgb{1, 1, 1}, 0.55);
        StrokePx(cr, 7);
    }
    // The front posts and the lid.
    for (double a : {0.75, 2.3, 3.9, 5.45}) {
        V3 q = c + V3{0.88 * std::cos(a), 0.32, 0.88 * std::sin(a)};
        if (Iso::Depth(q) <= Iso::Depth(c + V3{0, 0.32, 0})) p.Rod(q, q + V3{0, 1.45, 0}, 0.05, pal::kIron);
    }
    // Lid, neck and knob are stacked on the tank's top by adding up their heights: 0.3 for the
    // lid, 0.12 for the neck. The knob's centre is 0.06 higher still, less than its radius of
    // 0.09, so it sinks into the neck.
    p.Frustum(c + V3{0, y0 + h, 0}, r + 0.04, 0.3, 0.3, pal::kIron, pal::kIron);
    p.Frustum(c + V3{0, y0 + h + 0.3, 0}, 0.1, 0.1, 0.12, pal::kIronDark, pal::kIron);
    p.Sphere(c + V3{0, y0 + h + 0.48, 0}, 0.09, pal::kElixirLight);
}

// --- Windmill ---------------------------------------------------------------------

namespace {
const V3 kHub{-0.62, 2.45, -0.62};
constexpr double kSail = 1.45;
}  // namespace

void Windmill(Painter& p, int) {
    const Rgb stone = pal::kStoneWarm;
    const double h = 2.35;
    p.Frustum({0, 0, 0}, 0.95, 0.68, h, stone, stone);
    if (!p.Casting()) {
        cairo_t* cr = p.cr;
        for (int i = 1; i < 12; ++i) {
            // The wall narrows evenly from 0.95 to 0.68, and each course takes the radius at its
            // own height: halfway up, at 1.175, it is 0.815.
            double y = h * i / 12, r = 0.95 + (0.68 - 0.95) * i / 12;
            V2 c = p.P({0, y, 0});
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            cairo_scale(cr, r * 90.5, r * 45.25);
            cairo_arc(cr, 0, 0, 1, 0.05, kPi - 0.05);
            cairo_restore(cr);
        }
        SetColor(cr, stone.Shade(0.68), 0.8);
        StrokePx(cr, 1.3);
        // Door and windows facing us.
        p.OnFace({-0.67, 0, -0.67}, V3{1, 0, -1}.Unit(), {0, 1, 0}, [&](cairo_t* c2) {
            Door(c2, 0.0, 0.36, 0.62, 1.0);
            Window(c2, 0.0, 1.05, 0.2, 0.26, 0.98, false);
        });
    }
    // The cap, its shingles, and the hub the sails turn on.
    p.Frustum({0, h, 0}, 0.78, 0.72, 0.08, pal::kWoodDark, pal::kWoodDark);
    p.Cone({0, h + 0.08, 0}, 0.82, 0.95, pal::kRoofRed);
    if (!p.Casting()) {
        // The cone starts at h + 0.08 and is 0.95 high, so this is its tip. The lines fan out from
        // it over the half of the roof that can be seen; changing the cone means changing this
        // height too.
        V2 apex = p.P({0, h + 1.03, 0});
        for (int i = 0; i <= 8; ++i) {
            double a = kPi * 0.75 + kPi * i / 8.0;
            V2 b = p.P({0.8 * std::cos(a), h + 0.1, 0.8 * std::sin(a)});
            cairo_move_to(p.cr, apex.x, apex.y);
            cairo_line_to(p.cr, b.x, b.y);
        }
        SetColor(p.cr, pal::kRoofRed.Shade(0.7), 0.7);
        StrokePx(p.cr, 1.3);
    }
    p.Sphere({0, h + 1.05, 0}, 0.06, pal::kGold);
    p.Rod({-0.3, kHub.y, -0.3}, kHub, 0.07, pal::kWoodDark);
    // Sacks of flour by the door.
    p.Sphere({-1.1, 0.14, -0.45}, 0.15, pal::kCanvas);
    p.Sphere({-0.95, 0.13, -0.72}, 0.14, pal::kCanvas.Shade(0.95));
    p.Sphere({-1.05, 0.33, -0.6}, 0.12, pal::kCanvas);
}

void WindmillSails(Painter& p, int frame) {
    const V3 across = V3{1, 0, -1}.Unit(), up{0, 1, 0};
    // One frame turns the sails by 11.25 degrees. After eight, each sail stands where the next one
    // was, and since all four look alike the loop can start again.
    const double turn = frame * (kPi / 2) / 8;  // four sails: a quarter turn loops
    if (p.Casting()) {
        for (int i = 0; i < 4; ++i) {
            double a = turn + i * kPi / 2;
            // The shadow is cast from points in space, so the rotation is worked out by hand:
            // `dir` points along the spar and `side` across it, the same way as cairo_rotate turns
            // the axes in the picture. The cloth lies on the same side of the spar in both.
            V3 dir = across * std::cos(a) + up * std::sin(a), side = across * -std::sin(a) + up * std::cos(a);
            p.Cast({kHub + dir * 0.3, kHub + dir * kSail, kHub + dir * kSail + side * 0.32, kHub + dir * 0.3 + side * 0.32});
        }
        return;
    }
    p.OnFace(kHub + V3{-0.03, 0, -0.03}, across, up, [&](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            cairo_save(cr);
            cairo_rotate(cr, turn + i * kPi / 2);
            // Cloth on a lattice, then the spar.
            cairo_rectangle(cr, 0.3, 0.03, kSail - 0.32, 0.3);
            Fill(cr, pal::kCanvas, 1.0, 2.2);
            for (double u = 0.3; u <= kSail; u += (kSail - 0.3) / 5) {
                cairo_move_to(cr, u, 0.03);
                cairo_line_to(cr, u, 0.33);
            }
            cairo_move_to(cr, 0.3, 0.18);
            cairo_line_to(cr, kSail - 0.02, 0.18);
            Lines(cr, pal::kWood, 0.9, 1.8);
            cairo_move_to(cr, 0, 0);
            cairo_line_to(cr, kSail, 0);
            Lines(cr, pal::kWoodDark, 0.6, 7);
            Lines(cr, pal::kWood, 1.0, 4);
            cairo_restore(cr);
        }
        cairo_arc(cr, 0, 0, 0.1, 0, 2 * kPi);
        Fill(cr, pal::kWoodDark, 1.0, 2.5);
        cairo_arc(cr, 0, 0, 0.04, 0, 2 * kPi);
        Fill(cr, pal::kIron, 1.0, 1.2);
    });
}

// --- Walls ------------------------------------------------------------------------
// A palisade: a thick post in the middle of the cell and, toward each joined
// neighbour (+x, +z), a run of sharpened stakes reaching that neighbour's post.

namespace {

// Radii and heights in cells. The heights stop where the pointed tip begins, so a stake or post is
// taller than its number by 1.7 times its radius. The rubble uses the same radii so that it fits
// the wall it replaces.
constexpr double kPostR = 0.13, kStakeR = 0.068, kStakeH = 0.62, kPostH = 0.78;

void Stake(Painter& p, V3 at, double r, double h, Rgb wood) {
    p.Frustum(at, r, r, h, wood, wood.Shade(1.1), 24);
    p.Cone(at + V3{0, h, 0}, r, r * 1.7, wood.Shade(1.05));
}

// Draws what lies between this cell's post and the next one in a single direction; `at` turns a
// distance along the run into a position, so that the same code serves both.
void WallRun(Painter& p, bool alongX) {
    auto at = [&](double t, double y = 0) { return alongX ? V3{t, y, 0} : V3{0, y, t}; };
    // Stone footing from this post to the next one.
    const double from = kPostR * 0.6, to = 1.0 - kPostR;
    V3 lo = alongX ? V3{from, 0, -0.1} : V3{-0.1, 0, from}, hi = alongX ? V3{to, 0.08, 0.1} : V3{0.1, 0.08, to};
    p.Box(lo, hi, pal::kStone.Shade(0.95), pal::kStone);
    const int stakes = 6;
    // From the far end to the near one, so closer stakes overlap those behind. The centres go from
    // 0.146 to 0.802 in steps of about 0.131, a little less than a stake's width of 0.136, so no
    // gap shows. Every second stake is shorter by 0.05.
    for (int i = stakes - 1; i >= 0; --i) {
        double t = from + kStakeR + (to - from - 2 * kStakeR) * i / (stakes - 1);
        Stake(p, at(t, 0.06), kStakeR, kStakeH - (i % 2) * 0.05, i % 2 ? pal::kWood : pal::kWood.Shade(0.93));
    }
    // Two binding rails on the side that faces us.
    for (double y : {0.22, 0.48}) {
        V3 a = alongX ? V3{from, y, -kStakeR - 0.01} : V3{-kStakeR - 0.01, y, from};
        V3 b = alongX ? V3{to, y, -kStakeR - 0.01} : V3{-kStakeR - 0.01, y, to};
        p.Rod(a, b, 0.022, pal::kWoodDark);
    }
}

}  // namespace

// `frame` is a set of joins, not a moment in time: bit 0 adds the run toward +x, bit 1 the run
// toward +z, which makes four pictures from 0 to 3. The post comes after the runs because it
// stands at their near end. Joins toward -x and -z belong to the neighbours there.
void Wall(Painter& p, int frame) {
    if (frame & 1) WallRun(p, true);
    if (frame & 2) WallRun(p, false);
    p.Frustum({0, 0, 0}, kPostR + 0.07, kPostR + 0.05, 0.12, pal::kStone, pal::kStone);
    Stake(p, {0, 0.12, 0}, kPostR, kPostH - 0.12, pal::kWood.Shade(1.02));
    // An iron band round the post.
    if (!p.Casting()) {
        V2 c = p.P({0, 0.55, 0});
        cairo_save(p.cr);
        cairo_translate(p.cr, c.x, c.y);
        cairo_scale(p.cr, kPostR * 90.5, kPostR * 45.25);
        cairo_arc(p.cr, 0, 0, 1, 0, kPi);
        cairo_restore(p.cr);
        SetColor(p.cr, pal::kIronDark);
        StrokePx(p.cr, 4);
    }
}

void WallRubble(Painter& p, int frame) {
    // Broken stakes where each run stood, and a splintered post.
    Rng rng(300 + frame);
    for (int axis = 0; axis < 2; ++axis) {
        // The same bits as in Wall: 1 for the run along x and 2 for the run along z, so a ruin
        // covers just the ground its wall did.
        if (!(frame & (1 << axis))) continue;
        const bool alongX = axis == 0;
        auto at = [&](double t) { return alongX ? V3{t, 0, 0} : V3{0, 0, t}; };
        V3 lo = alongX ? V3{0.1, 0, -0.1} : V3{-0.1, 0, 0.1}, hi = alongX ? V3{0.87, 0.06, 0.1} : V3{0.1, 0.06, 0.87};
        p.Box(lo, hi, pal::kStone.Shade(0.85), pal::kStone.Shade(0.9));
        for (int i = 4; i >= 0; --i) {
            double t = 0.22 + 0.14 * i;
            // About a third of the stakes are gone altogether. Such a stake skips the second
            // random draw for its height, so changing the 0.35 also alters the lengths of the
            // stakes that remain.
            if (rng.Unit() < 0.35) continue;
            p.Frustum(at(t) + V3{0, 0.06, 0}, kStakeR, kStakeR * 0.85, rng.Range(0.06, 0.2), pal::kWood.Shade(0.75),
                      Rgb::Hex(0x4a3a2c), 16);
        }
        V3 a = at(0.35) + (alongX ? V3{0, 0.04, -0.2} : V3{-0.2, 0.04, 0});
        p.Rod(a, a + (alongX ? V3{0.35, 0, 0.05} : V3{0.05, 0, 0.35}), 0.055, pal::kWood.Shade(0.8));
    }
    p.Frustum({0, 0, 0}, kPostR + 0.07, kPostR + 0.05, 0.1, pal::kStone, pal::kStone);
    p.Frustum({0, 0.1, 0}, kPostR, kPostR * 0.9, 0.16, pal::kWood.Shade(0.7), Rgb::Hex(0x4a3a2c));
    p.Rod({-0.35, 0.04, -0.15}, {-0.2, 0.1, -0.35}, 0.05, pal::kWood.Shade(0.7));
    p.Rock({-0.3, 0, 0.3}, 0.08, 0.06, 5, 1.4, pal::kStone);
}

// --- Trees ------------------------------------------------------------------------

void BigTree(Painter& p, int) {
    Trunk(p, 0.16, 1.1);
    p.Rod({0, 0.8, 0}, {0.35, 1.2, 0.1}, 0.05, Rgb::Hex(0x8a5a34));
    p.Rod({0, 0.85, 0}, {-0.3, 1.25, 0.2}, 0.05, Rgb::Hex(0x8a5a34));
    const Rgb a = pal::kLeaf, b = pal::kLeafDark, c = Rgb::Hex(0x5fae45);
    // Canopy puts the blobs in drawing order, so this list can be edited freely. Darker leaves are
    // given to the far blobs and lighter ones to the crown.
    Canopy(p, {{{0.25, 1.55, 0.35}, 0.52, b},
               {{-0.35, 1.45, 0.3}, 0.48, b},
               {{0.35, 1.4, -0.3}, 0.48, a},
               {{-0.2, 1.35, -0.35}, 0.5, a},
               {{0.0, 1.95, 0.05}, 0.55, c},
               {{-0.25, 1.8, -0.05}, 0.42, a},
               {{0.3, 1.85, -0.05}, 0.4, c},
               {{-0.05, 1.3, -0.05}, 0.5, a}});
}

void RoundTree(Painter& p, int) {
    Trunk(p, 0.08, 0.75);
    const Rgb a = Rgb::Hex(0x68b445), b = Rgb::Hex(0x57a03c);
    Canopy(p, {{{0.1, 1.05, 0.12}, 0.3, b}, {{-0.14, 1.0, -0.05}, 0.28, a}, {{0.12, 0.95, -0.14}, 0.27, a},
               {{0.0, 1.3, 0.0}, 0.3, a.Shade(1.05)}});
    if (p.Casting()) return;
    // A few red apples.
    Rng rng(71);
    for (int i = 0; i < 6; ++i) {
        // The ranges lean toward negative x and z, the viewer's side, so the apples lie on the
        // visible face of the crown. They are dots of fixed pixel size painted over the leaves.
        V2 s = p.P({rng.Range(-0.25, 0.1), rng.Range(0.85, 1.35), rng.Range(-0.3, 0.0)});
        cairo_arc(p.cr, s.x, s.y, 3.5, 0, 2 * kPi);
        FillAndOutline(p.cr, Rgb::Hex(0xd8402e), 1.2);
    }
}

void PineTree(Painter& p, int) {
    p.Frustum({0, 0, 0}, 0.08, 0.06, 0.4, Rgb::Hex(0x7a4e2e), Rgb::Hex(0xb08050));
    const Rgb pine = pal::kPine;
    // The tiers go from the bottom up. Each starts below the tip of the one before, 0.7 against a
    // tip at 1.08, and is drawn over it, which gives the stepped outline.
    p.Cone({0, 0.28, 0}, 0.48, 0.8, pine.Shade(0.95));
    p.Cone({0, 0.7, 0}, 0.38, 0.7, pine);
    p.Cone({0, 1.1, 0}, 0.27, 0.62, pine.Shade(1.08));
    if (p.Casting()) return;
    // Light catching the left edge of each tier.
    for (auto [y, r] : {std::pair{0.28, 0.48}, {0.7, 0.38}, {1.1, 0.27}}) {
        V2 a = p.P({-r * 0.7, y + 0.04, r * 0.7}), b = p.P({-r * 0.2, y + 0.45, r * 0.2});
        cairo_move_to(p.cr, a.x + 5, a.y - 2);
        cairo_line_to(p.cr, b.x + 3, b.y + 2);
        SetColor(p.cr, pine.Shade(1.35), 0.5);
        StrokePx(p.cr, 3);
    }
}

void Stump(Painter& p, int) {
    p.Frustum({0, 0, 0}, 0.14, 0.11, 0.16, Rgb::Hex(0x8a5a34), Rgb::Hex(0xd2a46c));
    if (!p.Casting()) {
        V2 c = p.P({0, 0.16, 0});
        for (double r : {0.35, 0.7}) {
            // 0.11 is the stump's top radius and r a fraction of it, so the growth rings stay
            // inside the cut.
            EllipsePath(p.cr, c, 0.11 * 90.5 * r, 0.11 * 45.25 * r);
            SetColor(p.cr, Rgb::Hex(0x9c6a3a));
            StrokePx(p.cr, 1.2);
        }
    }
    p.Rod({0.12, 0.04, -0.05}, {0.3, 0.03, -0.2}, 0.03, Rgb::Hex(0x8a5a34));
    p.Sphere({-0.22, 0.03, -0.18}, 0.04, pal::kLeaf);
}

void BigStump(Painter& p, int) {
    // The roots come before the stump here, so its foot covers their inner ends. They are also
    // part of the shadow.
    for (double a : {2.3, 3.5, 4.6, 0.8}) p.Rod({0, 0.05, 0}, {0.4 * std::cos(a), 0.0, 0.4 * std::sin(a)}, 0.05, Rgb::Hex(0x8a5a34));
    p.Frustum({0, 0, 0}, 0.24, 0.2, 0.24, Rgb::Hex(0x8a5a34), Rgb::Hex(0xd2a46c));
    if (!p.Casting()) {
        V2 c = p.P({0, 0.24, 0});
        for (double r : {0.3, 0.6, 0.85}) {
            EllipsePath(p.cr, c, 0.2 * 90.5 * r, 0.2 * 45.25 * r);
            SetColor(p.cr, Rgb::Hex(0x9c6a3a));
            StrokePx(p.cr, 1.2);
        }
    }
    p.Rod({-0.3, 0.06, -0.5}, {0.3, 0.06, -0.7}, 0.06, Rgb::Hex(0x8a5a34));
}

// --- Boat -------------------------------------------------------------------------

namespace {

// The hull's outline at one height: flat stern at -x, pointed bow at +x.
std::vector<V3> HullRing(double y, double shrink) {
    // `shrink` takes its full share from the beam but only a quarter of it from the length: 0.55
    // leaves a beam of 0.189 and a half length of about 0.906. The ring starts at the near stern
    // corner, passes the bow as its third point and returns on the far side. Rings made here match
    // point for point, so two of them can be joined into a hull.
    const double len = 1.05 * (1 - shrink * 0.25), beam = 0.42 * (1 - shrink);
    return {{-len, y, -beam * 0.85}, {len * 0.45, y, -beam}, {len, y, 0}, {len * 0.45, y, beam}, {-len, y, beam * 0.85}};
}

// Planks across a deck (the top ring of a hull), which rises by `tilt` per unit of x.
void DeckPlanks(Painter& p, const std::vector<V3>& deck, double tilt, Rgb wood) {
    if (p.Casting()) return;
    const V3 o = deck[0];
    // The u axis is deliberately not of unit length: one step still covers one unit of x and
    // climbs by `tilt`. Lines begin 0.2 behind the stern and run to 2.4 on a hull 2.1 long,
    // relying on the deck outline to trim them.
    p.OnFace(o, V3{1, tilt, 0}, {0, 0, 1}, [&](cairo_t* cr) {
        for (double v = -0.6; v < 0.6; v += 0.11) {
            cairo_move_to(cr, -0.2, v);
            cairo_line_to(cr, 2.4, v);
        }
        for (double u = 0.25; u < 2.2; u += 0.55) {
            cairo_move_to(cr, u, -0.6);
            cairo_line_to(cr, u, 0.6);
        }
        SetColor(cr, wood.Shade(0.62), 0.85);
        StrokePx(cr, 1.3);
    }, deck);
}

}  // namespace

void Boat(Painter& p, int) {
    const V3 at{0.1, 0, -0.05};
    // A short jetty from the bank.
    p.Box({-1.45, 0.0, 0.25}, {-0.7, 0.08, 0.55}, pal::kWoodLight);
    for (double x : {-1.3, -0.85}) p.Rod({x, -0.05, 0.23}, {x, 0.16, 0.23}, 0.03, pal::kWoodDark);
    // The keel is the narrow ring at the waterline and the deck the full ring 0.42 above it, so
    // the sides flare outward. Both are moved by `at` before use; the stripe's ring further down
    // gets the same shift when it is projected.
    std::vector<V3> keel = HullRing(0.0, 0.55), deck = HullRing(0.42, 0.0);
    for (V3& q : keel) q = q + at;
    for (V3& q : deck) q = q + at;
    p.Prism(keel, deck, pal::kWood, pal::kWoodLight);
    DeckPlanks(p, deck, 0, pal::kWoodLight);
    if (!p.Casting()) {
        // A red stripe under the gunwale and the deck planks.
        std::vector<V3> stripe = HullRing(0.34, 0.05);
        cairo_t* cr = p.cr;
        for (size_t i = 0; i + 1 < stripe.size(); ++i) {
            V2 a = p.P(stripe[i] + at), b = p.P(stripe[i + 1] + at);
            // Edges 0 and 1 are the two along the near side, from the stern to the widest point
            // and on to the bow. The others are turned away or belong to the stern.
            if (i == 0 || i == 1) {
                cairo_move_to(cr, a.x, a.y);
                cairo_line_to(cr, b.x, b.y);
            }
        }
        SetColor(cr, pal::kBanner);
        StrokePx(cr, 5);
        // Foam along the waterline.
        V2 w0 = p.P(keel[0] + V3{0, 0.02, -0.06}), w1 = p.P(keel[1] + V3{0, 0.02, -0.06}), w2 = p.P(keel[2] + V3{0.06, 0.02, 0});
        cairo_move_to(cr, w0.x, w0.y);
        cairo_line_to(cr, w1.x, w1.y);
        cairo_line_to(cr, w2.x, w2.y);
        SetColor(cr, Rgb{1, 1, 1}, 0.75);
        StrokePx(cr, 3);
    }
    // Cargo: a chest and a sack of money, then the mast and its sail.
    const double d = 0.42;
    Crate(p, at + V3{-0.65, d, 0.05}, 0.14, pal::kWoodDark);
    p.Sphere(at + V3{0.45, d + 0.12, 0.0}, 0.14, pal::kMoney);
    p.Rod(at + V3{0.45, d + 0.24, 0}, at + V3{0.45, d + 0.3, 0}, 0.03, pal::kWoodDark);
    const V3 mast = at + V3{-0.05, d, 0};
    p.Rod(mast, mast + V3{0, 1.75, 0}, 0.04, pal::kWoodDark);
    // These are heights above the water, while `mast` already stands on the deck. That is why d is
    // taken off again wherever they are added to it.
    const double y0 = d + 0.45, y1 = d + 1.6, half = 0.55;
    p.Rod(mast + V3{0, y1 - d + 0.02, -half - 0.05}, mast + V3{0, y1 - d + 0.02, half + 0.05}, 0.025, pal::kWood);
    if (p.Casting()) {
        p.Cast({mast + V3{0, y0 - d, -half}, mast + V3{0, y1 - d, -half}, mast + V3{0, y1 - d, half}, mast + V3{0, y0 - d, half}});
    } else {
        // The sail hangs 0.06 in front of the mast, across the boat, and so takes the light of a
        // left wall. Its sides belly out past the half width; the shadow uses a plain rectangle
        // instead.
        p.OnFace(mast + V3{-0.06, y0 - d, 0}, {0, 0, -1}, {0, 1, 0}, [&](cairo_t* cr) {
            const double hgt = y1 - y0;
            cairo_move_to(cr, -half, hgt);
            cairo_line_to(cr, half, hgt);
            cairo_curve_to(cr, half + 0.08, hgt * 0.6, half + 0.08, hgt * 0.3, half - 0.02, 0);
            cairo_line_to(cr, -half + 0.02, 0);
            cairo_curve_to(cr, -half - 0.08, hgt * 0.3, -half - 0.08, hgt * 0.6, -half, hgt);
            cairo_close_path(cr);
            Fill(cr, pal::kCanvas, kLeftLit, 2.4);
            cairo_save(cr);
            cairo_move_to(cr, -half, hgt);
            cairo_line_to(cr, half, hgt);
            cairo_line_to(cr, half, 0);
            cairo_line_to(cr, -half, 0);
            cairo_close_path(cr);
            cairo_clip(cr);
            for (double u : {-0.3, 0.0, 0.3}) cairo_rectangle(cr, u - 0.07, 0, 0.14, hgt);
            SetColor(cr, pal::kBanner.Shade(kLeftLit), 0.9);
            cairo_fill(cr);
            cairo_restore(cr);
            // A green coin-and-note badge for the trade it brings home.
            cairo_arc(cr, 0, hgt * 0.52, 0.16, 0, 2 * kPi);
            Fill(cr, pal::kMoney, 1.0, 2);
            cairo_rectangle(cr, -0.08, hgt * 0.52 - 0.05, 0.16, 0.1);
            Fill(cr, pal::kMoneyLight, 1.0, 1.2);
        });
    }
    FlagPole(p, mast + V3{0, 1.75, 0}, 0.25, pal::kBanner, 0.5);
}

void BoatWreck(Painter& p, int) {
    const V3 at{0.1, 0, -0.05};
    if (!p.Casting()) {
        // Rings on the water round the sunken stern.
        for (double r : {0.55, 0.85}) {
            EllipsePath(p.cr, p.P(at + V3{-0.3, 0, 0}), r * 90.5, r * 45.25);
            SetColor(p.cr, pal::kWaterLight, 0.6);
            StrokePx(p.cr, 2.5);
        }
    }
    // The fallen mast and a torn sail floating behind the hull.
    p.Rod(at + V3{-0.2, 0.02, 0.35}, at + V3{-1.05, 0.02, 0.75}, 0.04, pal::kWoodDark);
    p.Face({at + V3{-0.5, 0.01, 0.5}, at + V3{-0.95, 0.01, 0.62}, at + V3{-0.85, 0.01, 1.05}, at + V3{-0.45, 0.01, 0.9}},
           pal::kCanvas.Shade(0.9), at + V3{0, -1, 0});
    // The hull, stern under water and bow in the air.
    std::vector<V3> keel = HullRing(0.0, 0.5), deck = HullRing(0.3, 0.0);
    for (V3& q : keel) q = q + at;
    // Tips the deck by its own x, read before the shift by `at`: the stern at x = -1.05 sinks by
    // 0.3 to the waterline, and the bow rises by 0.14 to 0.44. The planks are given the same
    // slope, 0.22 / 1.05, so that they lie in this tilted surface.
    for (V3& q : deck) q = q + at + V3{0, 0.22 * (q.x / 1.05) - 0.08, 0};
    p.Prism(keel, deck, pal::kWood.Shade(0.8), pal::kWood.Shade(0.65));
    DeckPlanks(p, deck, 0.22 / 1.05, pal::kWood.Shade(0.65));
    // Ribs of the broken stern.
    for (int i = 0; i < 3; ++i) {
        V3 q = at + V3{-0.85 + i * 0.18, 0.05, -0.3};
        p.Rod(q, q + V3{0.05, 0.28, -0.05}, 0.025, pal::kWood.Shade(0.7));
    }
    p.Rod(at + V3{-0.05, 0.25, 0}, at + V3{-0.02, 0.62, 0.03}, 0.04, pal::kWoodDark);
    for (int i = 0; i < 3; ++i) {
        V3 q = at + V3{-0.9 + i * 0.3, 0, -0.75 + (i % 2) * 0.15};
        p.Box(q, q + V3{0.26, 0.03, 0.07}, pal::kWood.Shade(0.85));
    }
    Crate(p, at + V3{0.75, 0, -0.7}, 0.09, pal::kWoodDark);
}

// --- Gems -------------------------------------------------------------------------

namespace {

void Crystal(Painter& p, V3 base, V3 axis, double r, double len, Rgb color) {
    axis = axis.Unit();
    // Builds two directions at right angles to the axis, on which the six-sided section is laid
    // out. An axis close to z gives a cross product near zero, so x is used in that case. The axis
    // itself must not be zero, as it is scaled to unit length first.
    V3 side = axis.Cross({0, 0, 1});
    if (side.Length() < 0.1) side = axis.Cross({1, 0, 0});
    side = side.Unit();
    V3 other = axis.Cross(side).Unit();
    std::vector<V3> bottom, top;
    for (int i = 0; i < 6; ++i) {
        double a = 2 * kPi * i / 6;
        V3 off = side * (r * std::cos(a)) + other * (r * std::sin(a));
        bottom.push_back(base + off);
        top.push_back(base + off + axis * len);
    }
    p.Prism(bottom, top, color, color.Shade(1.15));
    // The point starts on the ring that closes the prism and rises 1.4 r beyond it. The largest
    // crystal of Gems, with r = 0.22 and a length of 0.9, thus measures about 1.21 from base to
    // tip.
    p.Spike(top, base + axis * (len + r * 1.4), color.Shade(1.1));
    if (p.Casting()) return;
    V2 a = p.P(base + axis * (len * 0.2) - side * (r * 0.3)), b = p.P(base + axis * (len * 0.9) - side * (r * 0.3));
    cairo_move_to(p.cr, a.x, a.y);
    cairo_line_to(p.cr, b.x, b.y);
    SetColor(p.cr, pal::kDiamondLight, 0.85);
    StrokePx(p.cr, 3);
}

}  // namespace

void Gems(Painter& p, int) {
    const Rgb rock = pal::kSlate;
    // Rocks and crystals alternate from back to front. A rock hides the foot of the crystal behind
    // it, while those that follow appear to grow out of it.
    p.Rock({0.3, 0, 0.35}, 0.62, 0.42, 7, 0.2, rock.Shade(0.9));
    Crystal(p, {0.4, 0.25, 0.45}, {0.2, 1, 0.3}, 0.16, 0.6, pal::kDiamond.Shade(0.9));
    p.Rock({-0.3, 0, 0.1}, 0.52, 0.32, 6, 0.7, rock);
    Crystal(p, {0.05, 0.15, 0.1}, {0, 1, 0}, 0.22, 0.9, pal::kDiamond);
    Crystal(p, {-0.3, 0.12, 0.28}, {-0.6, 1, 0.2}, 0.15, 0.55, pal::kDiamond.Shade(0.95));
    Crystal(p, {0.35, 0.1, -0.2}, {0.5, 1, -0.4}, 0.14, 0.5, pal::kDiamond);
    p.Rock({-0.2, 0, -0.5}, 0.36, 0.2, 6, 1.1, rock);
    Crystal(p, {-0.45, 0.05, -0.35}, {-0.5, 1, -0.6}, 0.1, 0.32, pal::kDiamond.Shade(1.05));
    Crystal(p, {0.05, 0.03, -0.6}, {0.2, 1, -0.5}, 0.08, 0.22, pal::kDiamond.Shade(1.05));
    if (p.Casting()) return;
    // A sparkle.
    V2 s = p.P({0.05, 1.3, 0.1});
    for (double a : {0.0, kPi / 2}) {
        cairo_move_to(p.cr, s.x + 14 * std::cos(a), s.y + 14 * std::sin(a));
        cairo_line_to(p.cr, s.x - 14 * std::cos(a), s.y - 14 * std::sin(a));
    }
    SetColor(p.cr, Rgb{1, 1, 1}, 0.9);
    StrokePx(p.cr, 2.5);
}

void GemShards(Painter& p, int) {
    p.Rock({0.25, 0, 0.3}, 0.5, 0.22, 7, 0.2, pal::kSlate.Shade(0.85));
    p.Rock({-0.25, 0, 0.0}, 0.38, 0.18, 6, 0.7, pal::kSlate.Shade(0.8));
    Rng rng(81);
    for (int i = 0; i < 7; ++i) {
        V3 b{rng.Range(-0.6, 0.6), 0, rng.Range(-0.6, 0.5)};
        // The fixed 0.4 keeps the shards pointing upward at least a little and also makes a zero
        // axis impossible, whatever the random parts are.
        Crystal(p, b, {rng.Range(-1, 1), 0.4, rng.Range(-1, 1)}, 0.05, 0.1, pal::kDiamond.Shade(0.9));
    }
    Crystal(p, {0.05, 0.1, 0.1}, {0.2, 1, 0}, 0.13, 0.12, pal::kDiamond.Shade(0.85));
}

// --- Smoke over ruins -------------------------------------------------------------

void Smoke(cairo_t* cr, const Cell& cell, int frame, int frames) {
    // The same seed in every frame gives each puff its own lasting phase, drift and starting
    // place. If the frame number entered the seed, the puffs would jump about instead of rising.
    Rng rng(91);
    for (int k = 0; k < 7; ++k) {
        const double phase = rng.Unit(), sway = rng.Range(-40, 40), x0 = rng.Range(-60, 60);
        // Without the cast this would be a whole-number division and stay at 0 for all frames
        // below `frames`. Each puff passes through one full cycle in the loop, starting at its own
        // phase. `frames` must not be 0.
        double t = std::fmod(frame / static_cast<double>(frames) + phase, 1.0);
        double x = cell.cx + x0 + sway * t, y = cell.cy - 20 - t * 215;
        double r = 16 + 34 * t;
        // The puff appears over the first sixth of its climb and then thins out, with a peak of
        // about 0.46 at t = 1/6. It is fully transparent at both ends, so its jump from the top
        // back to the bottom is not seen.
        double a = 0.55 * std::min(1.0, t * 6) * (1 - t);
        cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.35, r * 0.1, x, y, r);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.62, 0.6, 0.58, a);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.3, 0.29, 0.28, a * 0.8);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

}  // namespace art
