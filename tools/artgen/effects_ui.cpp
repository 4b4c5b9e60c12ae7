// Effects (coins, drops, splashes, notes, dust, debris), the overlays the game draws
// over the world (selection arrow, placement grid, bars, collect bubble), resource
// icons, and the ground texture.
#include <algorithm>
#include <cstring>
#include <functional>

#include "art.h"

namespace art {

// Paints small game graphics through a cairo context that the caller supplies. Several of the
// shapes are built around the origin at unit size, then moved and scaled by both the particle
// animation and the icons, so a change to one of them shows in both places. An animation frame
// depends only on its frame number, because the random numbers are seeded again on each call. Soft
// shadows are drawn into a group, blurred there and painted back before the crisp shape goes on
// top. The ground differs: it writes pixels straight into the image first and then adds vector
// plants over them.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starts without a current point; otherwise cairo would draw a line from a leftover point to
    // the first corner arc. The straight sides need no calls of their own, since cairo_arc joins
    // each arc to the end of the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

namespace {

// --- Resource shapes, shared by icons and effects ----------------------------------
// Each is drawn centred on the origin at unit size (about -1..1).

void CoinShape(cairo_t* cr, double turn) {
    // `turn` squeezes the coin as it spins: 1 is face on.
    const double sx = std::max(0.12, std::abs(turn));
    // The squeeze applies only while the path is being built. cairo_restore undoes the scale but
    // keeps the path, so the outline that follows is not thinned along with the coin. The same
    // save, scale, path, restore order is used for each layer below.
    cairo_save(cr);
    cairo_scale(cr, sx, 1);
    // This disc sits 0.1 lower than the face drawn after it, so just a sliver shows below as the
    // coin's thickness.
    cairo_arc(cr, 0.0, 0.1, 1, 0, 2 * kPi);
    cairo_restore(cr);
    FillAndOutline(cr, pal::kGoldDark, 2.5);  // the coin's edge
    cairo_save(cr);
    cairo_scale(cr, sx, 1);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    FillAndOutline(cr, pal::kGold, 2.5);
    cairo_save(cr);
    cairo_scale(cr, sx, 1);
    cairo_arc(cr, 0, 0, 0.72, 0, 2 * kPi);
    SetColor(cr, pal::kGoldDark);
    cairo_restore(cr);
    StrokePx(cr, 2.5);
    // Near edge on, the star would be a smear, so it appears only while the coin is more than half
    // open. With a turn of 0.4 the coin is drawn without it.
    if (sx > 0.5) {
        // A five-pointed star struck in the middle.
        cairo_save(cr);
        cairo_scale(cr, sx, 1);
        for (int i = 0; i < 10; ++i) {
            // Ten points, 36 degrees apart, starting straight up. Even ones lie on the outer
            // radius 0.46 and odd ones on the inner 0.2, which gives five tips.
            double a = -kPi / 2 + i * kPi / 5, r = i % 2 ? 0.2 : 0.46;
            if (i == 0)
                cairo_move_to(cr, r * std::cos(a), r * std::sin(a));
            else
                cairo_line_to(cr, r * std::cos(a), r * std::sin(a));
        }
        cairo_close_path(cr);
        cairo_restore(cr);
        SetColor(cr, Rgb::Hex(0xfff0a0));
        cairo_fill_preserve(cr);
        SetColor(cr, pal::kGoldDark);
        StrokePx(cr, 1.5);
    }
    cairo_save(cr);
    cairo_scale(cr, sx, 1);
    // In cairo y grows downwards, so angles from pi to 1.5 pi run from the left to the top. The
    // glint therefore sits on the upper left, as if lit from there.
    cairo_arc(cr, 0, 0, 0.86, kPi * 1.05, kPi * 1.45);
    cairo_restore(cr);
    SetColor(cr, Rgb{1, 1, 1}, 0.75);
    StrokePx(cr, 2.5);
}

// The outline starts at the tip, goes down the right side, and comes back up the left with the
// same control points mirrored in x. To stay symmetrical, a change to one side needs the matching
// change on the other. The tip is at the top, which the falling particles rely on when they turn
// the drop along its path.
void DropShape(cairo_t* cr, Rgb color, Rgb light) {
    cairo_move_to(cr, 0, -1.05);
    cairo_curve_to(cr, 0.25, -0.6, 0.75, -0.15, 0.75, 0.3);
    cairo_curve_to(cr, 0.75, 0.75, 0.4, 1.0, 0, 1.0);
    cairo_curve_to(cr, -0.4, 1.0, -0.75, 0.75, -0.75, 0.3);
    cairo_curve_to(cr, -0.75, -0.15, -0.25, -0.6, 0, -1.05);
    cairo_close_path(cr);
    ShadeAndOutline(cr, cairo_pattern_create_radial(-0.25, 0.1, 0.05, 0, 0.3, 1.0), light, color,
                    color.Shade(0.55), 2.5);
    cairo_move_to(cr, -0.42, 0.2);
    cairo_curve_to(cr, -0.42, -0.05, -0.25, -0.3, -0.12, -0.45);
    SetColor(cr, Rgb{1, 1, 1}, 0.8);
    StrokePx(cr, 3);
}

void WaveShape(cairo_t* cr, double phase) {
    // Three bands at y = -0.55, 0 and 0.55. Each is shifted by a further 0.9 in phase so that the
    // crests do not line up in columns.
    for (int band = 0; band < 3; ++band) {
        double y = -0.55 + band * 0.55;
        // The wave is sampled at 25 points and laid down afresh for each of the three strokes. The
        // strokes narrow from 17 to 12 to 3, so the dark one shows as a rim of (17 - 12) / 2 = 2.5
        // on each side and the white one runs along the middle.
        auto path = [&] {
            for (int i = 0; i <= 24; ++i) {
                double x = -0.95 + 1.9 * i / 24;
                double yy = y + 0.16 * std::sin(x * 4.2 + phase + band * 0.9);
                if (i == 0)
                    cairo_move_to(cr, x, yy);
                else
                    cairo_line_to(cr, x, yy);
            }
        };
        path();
        SetColor(cr, pal::kWater.Shade(0.55));
        StrokePx(cr, 17);
        path();
        SetColor(cr, band == 0 ? pal::kWaterLight : pal::kWater);
        StrokePx(cr, 12);
        path();
        SetColor(cr, Rgb{1, 1, 1}, 0.45);
        StrokePx(cr, 3);
    }
}

void NoteShape(cairo_t* cr) {
    RoundRect(cr, -1, -0.55, 2, 1.1, 0.1);
    FillAndOutline(cr, pal::kMoney, 2.5);
    RoundRect(cr, -0.85, -0.42, 1.7, 0.84, 0.06);
    SetColor(cr, pal::kMoneyLight);
    StrokePx(cr, 2);
    cairo_arc(cr, 0, 0, 0.3, 0, 2 * kPi);
    FillAndOutline(cr, pal::kMoneyLight, 2);
    cairo_move_to(cr, 0, -0.17);
    cairo_line_to(cr, 0, 0.17);
    SetColor(cr, pal::kMoney.Shade(0.6));
    StrokePx(cr, 2.5);
    // One dot on each side of the medallion, at the same distance from the centre.
    for (double sx : {-0.68, 0.68}) {
        cairo_arc(cr, sx, 0, 0.1, 0, 2 * kPi);
        SetColor(cr, pal::kMoneyLight);
        cairo_fill(cr);
    }
}

void GemShape(cairo_t* cr) {
    // A cut gem: crown on top, pavilion to the point below.
    const V2 crown[] = {{-1, -0.25}, {-0.55, -0.8}, {0.55, -0.8}, {1, -0.25}, {0, 1.0}};
    cairo_move_to(cr, crown[0].x, crown[0].y);
    for (int i = 1; i < 5; ++i) cairo_line_to(cr, crown[i].x, crown[i].y);
    cairo_close_path(cr);
    // The gradient runs from the upper left corner to the lower right, the same light direction as
    // the coin's glint. cairo_set_source takes its own reference, so the pattern can be destroyed
    // once the fill is done.
    cairo_pattern_t* g = cairo_pattern_create_linear(-1, -1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0, pal::kDiamondLight.r, pal::kDiamondLight.g, pal::kDiamondLight.b);
    cairo_pattern_add_color_stop_rgb(g, 1, pal::kDiamond.Shade(0.8).r, pal::kDiamond.Shade(0.8).g, pal::kDiamond.Shade(0.8).b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, pal::kDiamond.Shade(0.5));
    StrokePx(cr, 2.5);
    // Facets.
    cairo_move_to(cr, -1, -0.25);
    cairo_line_to(cr, 1, -0.25);
    cairo_move_to(cr, -0.55, -0.8);
    cairo_line_to(cr, -0.3, -0.25);
    cairo_line_to(cr, 0, 1);
    cairo_line_to(cr, 0.3, -0.25);
    cairo_line_to(cr, 0.55, -0.8);
    cairo_move_to(cr, -0.3, -0.25);
    cairo_line_to(cr, 0, -0.8);
    cairo_line_to(cr, 0.3, -0.25);
    SetColor(cr, pal::kDiamond.Shade(0.7), 0.9);
    StrokePx(cr, 1.6);
    cairo_move_to(cr, -0.55, -0.8);
    cairo_line_to(cr, -0.3, -0.25);
    cairo_line_to(cr, -1, -0.25);
    cairo_close_path(cr);
    SetColor(cr, Rgb{1, 1, 1}, 0.55);
    cairo_fill(cr);
}

// Both control points of every curve lie on the centre, which pulls the sides inwards and leaves
// four thin points at distance r. The alpha is given by the caller so that the star can fade in
// and out.
void Sparkle(cairo_t* cr, double x, double y, double r, double alpha) {
    cairo_move_to(cr, x, y - r);
    cairo_curve_to(cr, x, y, x, y, x + r, y);
    cairo_curve_to(cr, x, y, x, y, x, y + r);
    cairo_curve_to(cr, x, y, x, y, x - r, y);
    cairo_curve_to(cr, x, y, x, y, x, y - r);
    cairo_set_source_rgba(cr, 1, 1, 0.9, alpha);
    cairo_fill(cr);
}

// A particle's path: launched from the ground point, falling back under gravity.
struct Flight {
    double x, y;
};
// Height is vy * t - 130 * t * t, negated because y grows downwards. A launch speed of 140 peaks
// at t = 140 / 260, about 0.54, some 38 pixels up, and is back at its starting height at about
// 1.08, just after the effect has ended.
Flight Fly(double t, double vx, double vy) { return {vx * t, -(vy * t - 0.5 * 260 * t * t)}; }

}  // namespace

// --- Effects ------------------------------------------------------------------------

void Effect(cairo_t* cr, const Cell& cell, Fx fx, int frame, int frames) {
    // Sampling the middle of each frame keeps t strictly between 0 and 1 for frames 0 to frames -
    // 1. With 8 frames the first is at 0.0625 and the last at 0.9375. The frame count must be
    // above zero.
    const double t = (frame + 0.5) / frames;  // 0..1 over the effect
    // Full strength for three quarters of the time, then a straight fade. In the last of 8 frames
    // it is 1 - 0.1875 / 0.25 = 0.25.
    const double fade = t < 0.75 ? 1.0 : 1.0 - (t - 0.75) / 0.25;
    // The seed depends on the effect and not on the frame, so every frame draws the same launch
    // speeds and spins and only t moves the particles. The number and order of random draws must
    // therefore not depend on the frame, or particles would jump between frames.
    Rng rng(static_cast<std::uint64_t>(fx) * 131 + 7);
    const double gx = cell.cx, gy = cell.cy;
    // Everything goes into a group so that the fade at the end applies to the finished picture.
    // Fading each particle separately would let overlapping ones show through one another.
    cairo_push_group(cr);
    switch (fx) {
        case Fx::Coins:
        case Fx::Elixir:
        case Fx::Diamonds: {
            const int n = fx == Fx::Coins ? 7 : 6;
            for (int i = 0; i < n; ++i) {
                double vx = rng.Range(-42, 42), vy = rng.Range(140, 185), spin = rng.Range(0, kPi);
                Flight f = Fly(t, vx, vy);
                cairo_save(cr);
                cairo_translate(cr, gx + f.x, gy - 12 + f.y);
                if (fx == Fx::Coins) {
                    cairo_scale(cr, 9, 9);
                    // The cosine turns a steady angle into the apparent width, so the coin narrows
                    // and widens like one spinning about its upright axis. The random starting
                    // angle keeps the coins out of step.
                    CoinShape(cr, std::cos(spin + t * 9));
                } else if (fx == Fx::Elixir) {
                    // The upward speed at this moment, the derivative of the height in Fly. The
                    // 260 here has to match the gravity used there. The drop leans towards its
                    // direction of travel, but only by 0.6 of the angle: with vx 42 and speed 140
                    // that is about 17 degrees, drawn as 10.
                    double vyNow = vy - 260 * t;
                    cairo_rotate(cr, std::atan2(vx, vyNow) * 0.6);
                    cairo_scale(cr, 7, 9);
                    DropShape(cr, pal::kElixir, pal::kElixirLight);
                } else {
                    cairo_rotate(cr, 0.4 * std::sin(spin + t * 6));
                    cairo_scale(cr, 8, 8);
                    GemShape(cr);
                }
                cairo_restore(cr);
            }
            if (fx == Fx::Diamonds)
                for (int i = 0; i < 4; ++i) {
                    // Each sparkle runs through its cycle twice during the effect, a quarter of a
                    // cycle after the one before. At t = 0.4 the second one is at 1.05, which
                    // wraps to 0.05. The sine is zero at both ends of the cycle, so the wrap
                    // happens while the sparkle is invisible.
                    double a = std::fmod(t * 2 + i * 0.25, 1.0);
                    Sparkle(cr, gx + rng.Range(-40, 40), gy - 30 - rng.Range(0, 60), 4 + 8 * std::sin(a * kPi),
                            std::sin(a * kPi));
                }
            break;
        }
        case Fx::Water: {
            // A ring spreading on the ground and a crown of droplets.
            double r = 12 + 40 * t;
            // The ring's height is 0.45 of its width, which makes it lie flat on the ground as
            // seen at a slant. It thins and fades as it grows.
            EllipsePath(cr, {gx, gy}, r, r * 0.45);
            SetColor(cr, pal::kWaterLight, 0.8 * (1 - t));
            StrokePx(cr, 4 * (1 - t) + 1);
            for (int i = 0; i < 9; ++i) {
                double vx = rng.Range(-45, 45), vy = rng.Range(110, 180);
                Flight f = Fly(t, vx, vy);
                // Drops that have fallen below the ground point are left out. The test comes after
                // the random draws, so leaving one out does not change the speeds of the others.
                if (gy - 8 + f.y > gy) continue;
                cairo_save(cr);
                cairo_translate(cr, gx + f.x, gy - 8 + f.y);
                cairo_scale(cr, 5, 6);
                DropShape(cr, pal::kWater, pal::kWaterLight);
                cairo_restore(cr);
            }
            if (t < 0.5) {
                // The column of water rises and sinks within the first half of the effect, with h
                // at its greatest, 50, at t = 0.25 and at zero again at 0.5. The curve only
                // reaches three quarters of the way to its control points, so the visible top is
                // about 37 pixels up.
                double h = 50 * std::sin(t * 2 * kPi);
                cairo_move_to(cr, gx - 10, gy);
                cairo_curve_to(cr, gx - 8, gy - h, gx + 8, gy - h, gx + 10, gy);
                cairo_close_path(cr);
                SetColor(cr, pal::kWater, 0.85);
                cairo_fill_preserve(cr);
                SetColor(cr, pal::kWaterLight);
                StrokePx(cr, 2);
            }
            break;
        }
        case Fx::Money: {
            for (int i = 0; i < 5; ++i) {
                double x0 = rng.Range(-22, 22), sway = rng.Range(6, 12), ph = rng.Range(0, 2 * kPi);
                double rise = rng.Range(40, 55);
                // The 5 * i * t term makes each later note climb a little faster, so the notes
                // spread out as they rise while swaying from side to side.
                double x = gx + x0 + sway * std::sin(t * 7 + ph), y = gy - 20 - rise * t - 5 * i * t;
                cairo_save(cr);
                cairo_translate(cr, x, y);
                cairo_rotate(cr, 0.5 * std::sin(t * 6 + ph));
                // The height swings between 0.55 and 1 of the full 15, which reads as a note
                // fluttering. It never reaches zero, where cairo would reject the scale.
                cairo_scale(cr, 15, 15 * (0.55 + 0.45 * std::abs(std::cos(t * 5 + ph))));
                NoteShape(cr);
                cairo_restore(cr);
            }
            break;
        }
        case Fx::Dust: {
            for (int i = 0; i < 8; ++i) {
                double a = 2 * kPi * i / 8 + rng.Range(-0.3, 0.3);
                // The square root makes the puffs burst out fast and then slow down: of the 42
                // pixels of spread, half is covered by t = 0.25.
                double d = 10 + 42 * std::sqrt(t);
                double x = gx + std::cos(a) * d, y = gy - 10 + std::sin(a) * d * 0.45 - 18 * t;
                double r = 10 + 14 * t;
                cairo_pattern_t* g = cairo_pattern_create_radial(x - r * 0.3, y - r * 0.3, 1, x, y, r);
                cairo_pattern_add_color_stop_rgba(g, 0, 0.86, 0.76, 0.62, 0.9 * (1 - t));
                // The outer stop is fully transparent and lies at the puff's own radius, so the
                // circle filled below shows no hard edge.
                cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.5, 0.4, 0.0);
                cairo_arc(cr, x, y, r, 0, 2 * kPi);
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
            }
            break;
        }
        case Fx::Debris: {
            for (int i = 0; i < 9; ++i) {
                double vx = rng.Range(-50, 50), vy = rng.Range(130, 185), spin = rng.Range(-8, 8);
                // The flight stops at t = 0.9 and the pieces hold their places after that, while
                // they fade.
                Flight f = Fly(std::min(t, 0.9), vx, vy);
                double y = std::min(gy, gy - 10 + f.y);
                // Pieces 0, 3 and 6 are planks and the other six are stones. The choice goes by
                // index, so the extra random numbers a stone draws are the same in every frame.
                bool wood = i % 3 == 0;
                cairo_save(cr);
                cairo_translate(cr, gx + f.x, y);
                cairo_rotate(cr, spin * t);
                if (wood) {
                    cairo_rectangle(cr, -9, -2.5, 18, 5);
                    FillAndOutline(cr, pal::kWood, 1.5);
                } else {
                    double s = rng.Range(4, 7);
                    cairo_move_to(cr, -s, -s * 0.6);
                    cairo_line_to(cr, s * 0.4, -s);
                    cairo_line_to(cr, s, s * 0.3);
                    cairo_line_to(cr, -s * 0.3, s);
                    cairo_close_path(cr);
                    FillAndOutline(cr, pal::kStone.Shade(rng.Range(0.8, 1.05)), 1.5);
                }
                cairo_restore(cr);
            }
            break;
        }
    }
    cairo_pattern_t* group = cairo_pop_group(cr);
    cairo_set_source(cr, group);
    cairo_paint_with_alpha(cr, fade);
    cairo_pattern_destroy(group);
}

// --- Icons --------------------------------------------------------------------------

void Icon(cairo_t* cr, double size, Resource r) {
    // A soft drop shadow under every icon so it reads over any background.
    const double s = size / 2 * 0.82;
    // Draws the same resource either as a flat translucent silhouette or in full colour. The
    // shadow's offset of 3 and 5 is applied before the scale, so it is in the icon's own pixels
    // and does not grow with the icon.
    auto shape = [&](bool shadowPass) {
        cairo_save(cr);
        cairo_translate(cr, size / 2 + (shadowPass ? 3 : 0), size / 2 + (shadowPass ? 5 : 0));
        switch (r) {
            case Resource::Gold:
                cairo_scale(cr, s * 0.95, s * 0.95);
                if (shadowPass) {
                    cairo_arc(cr, 0, 0.1, 1, 0, 2 * kPi);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    cairo_fill(cr);
                } else {
                    CoinShape(cr, 1.0);
                }
                break;
            case Resource::Elixir:
                cairo_scale(cr, s * 0.95, s * 0.95);
                if (shadowPass) {
                    cairo_arc(cr, 0, 0.3, 0.75, 0, 2 * kPi);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    cairo_fill(cr);
                } else {
                    DropShape(cr, pal::kElixir, pal::kElixirLight);
                }
                break;
            case Resource::Water:
                cairo_scale(cr, s, s * 0.95);
                if (shadowPass) {
                    cairo_rectangle(cr, -0.95, -0.7, 1.9, 1.5);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
                    cairo_fill(cr);
                } else {
                    WaveShape(cr, 0.6);
                }
                break;
            case Resource::Money:
                cairo_scale(cr, s, s);
                cairo_rotate(cr, -0.18);
                if (shadowPass) {
                    RoundRect(cr, -1, -0.55, 2, 1.1, 0.1);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    cairo_fill(cr);
                } else {
                    // The second note is drawn first, so that it lies behind. Its shift and turn
                    // come on top of the tilt set above, so it ends up almost level, at -0.18 +
                    // 0.22 = 0.04 radians.
                    cairo_save(cr);
                    cairo_translate(cr, 0.08, 0.18);
                    cairo_rotate(cr, 0.22);
                    NoteShape(cr);
                    cairo_restore(cr);
                    NoteShape(cr);
                }
                break;
            case Resource::Diamond:
                cairo_scale(cr, s, s);
                if (shadowPass) {
                    cairo_move_to(cr, -1, -0.25);
                    cairo_line_to(cr, -0.55, -0.8);
                    cairo_line_to(cr, 0.55, -0.8);
                    cairo_line_to(cr, 1, -0.25);
                    cairo_line_to(cr, 0, 1);
                    cairo_close_path(cr);
                    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
                    cairo_fill(cr);
                } else {
                    GemShape(cr);
                }
                break;
        }
        cairo_restore(cr);
    };
    // The shadow gets a group of its own so that the blur touches nothing already on the canvas.
    // The surface fetched from the pattern is only borrowed and is valid until the pattern is
    // destroyed. The crisp shape must come last.
    cairo_push_group(cr);
    shape(true);
    cairo_pattern_t* shadow = cairo_pop_group(cr);
    cairo_surface_t* target;
    cairo_pattern_get_surface(shadow, &target);
    BlurSurface(target, 3);
    cairo_set_source(cr, shadow);
    cairo_paint(cr);
    cairo_pattern_destroy(shadow);
    shape(false);
}

// --- Overlays -----------------------------------------------------------------------

void SelectionArrow(cairo_t* cr, const Cell& cell) {
    const double cx = cell.w / 2.0;
    // The points are fixed pixel offsets, not fractions of the cell. The tip is at y = 116 and its
    // shadow at 121, so the cell has to be taller than that; only the horizontal centre follows
    // the cell's width.
    auto path = [&](double dx, double dy) {
        cairo_move_to(cr, cx - 16 + dx, 10 + dy);
        cairo_line_to(cr, cx + 16 + dx, 10 + dy);
        cairo_line_to(cr, cx + 16 + dx, 62 + dy);
        cairo_line_to(cr, cx + 38 + dx, 62 + dy);
        cairo_line_to(cr, cx + dx, 116 + dy);
        cairo_line_to(cr, cx - 38 + dx, 62 + dy);
        cairo_line_to(cr, cx - 16 + dx, 62 + dy);
        cairo_close_path(cr);
    };
    path(3, 5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_fill(cr);
    path(0, 0);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - 30, 0, cx + 30, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.68, 0.12);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, Rgb::Hex(0x8a5a10));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    StrokePx(cr, 4);
    cairo_move_to(cr, cx - 9, 16);
    cairo_line_to(cr, cx - 9, 66);
    cairo_line_to(cr, cx - 26, 66);
    SetColor(cr, Rgb{1, 1, 1}, 0.7);
    StrokePx(cr, 3);
}

// The placement grid: a square seen from straight above, laid on the ground over the item's
// cells with its middle tiled once a cell (the border keeps its width), so a tint with a rim.
// A blocked place is told by its stripes as well as its red: a player who cannot tell red from
// green still sees them. They run a slope of one in three across the picture, which the
// ground's slant shows as about 45 degrees on the screen, and repeat every kGridTile pixels
// each way, so that tiled copies of the middle join into unbroken stripes.
constexpr int kGridBorder = 6;
// The middle left inside the border of a 64 pixel picture, 64 - 12 = 52. The 64 is written out
// here and not taken from the cell, so a cell of another size needs this changed as well.
constexpr double kGridTile = 64 - 2 * kGridBorder;
constexpr double kGridStripe = 7;  // pixels across; the stripes are kGridTile / sqrt(10) apart

void GridCell(cairo_t* cr, const Cell& cell, bool ok) {
    const double w = cell.w, h = cell.h;
    const Rgb c = ok ? Rgb::Hex(0x49d25a) : Rgb::Hex(0xe2463a);
    cairo_rectangle(cr, 0, 0, w, h);
    SetColor(cr, c, ok ? 0.32 : 0.24);
    cairo_fill(cr);
    if (!ok) {
        cairo_save(cr);
        // The clip keeps the stripes off the border, which is not tiled with the middle. The
        // restore at the end removes both the clip and the shift before the rim is drawn.
        cairo_rectangle(cr, kGridBorder, kGridBorder, kGridTile, kGridTile);
        cairo_clip(cr);
        cairo_translate(cr, kGridBorder, kGridBorder);
        // Each stripe is the band x + 3y = k * kGridTile, sheared so that its width is the same
        // everywhere; those that touch the middle are k = -1 .. 4.
        for (int k = -1; k <= 4; ++k) {
            // The half width is measured along x, hence the sqrt(10) / 2: a 7 pixel stripe covers
            // about 22 pixels on a horizontal line. Moving 52 pixels right turns stripe k into k +
            // 1, and moving 52 down turns it into k + 3, which is why the tiles join. Stripe 4
            // passes through the far corner, 52 + 3 * 52 = 208 = 4 * 52.
            const double at = k * kGridTile, half = kGridStripe * std::sqrt(10.0) / 2;
            cairo_move_to(cr, at - half, 0);
            cairo_line_to(cr, at + half, 0);
            cairo_line_to(cr, at + half - 3 * kGridTile, kGridTile);
            cairo_line_to(cr, at - half - 3 * kGridTile, kGridTile);
            cairo_close_path(cr);
        }
        SetColor(cr, c.Shade(0.85), 0.72);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Inset by half the line's width, so the 4 pixel rim covers the outermost 4 pixels and stays
    // inside the 6 pixel border.
    cairo_rectangle(cr, 2, 2, w - 4, h - 4);
    SetColor(cr, c.Shade(1.25), 0.9);
    StrokePx(cr, 4);
}

void BarFrame(cairo_t* cr, const Cell& cell) {
    const double w = cell.w, h = cell.h;
    RoundRect(cr, 1, 1, w - 2, h - 2, h / 2 - 1);
    SetColor(cr, Rgb::Hex(0x2a211a), 0.92);
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb::Hex(0x120d09));
    StrokePx(cr, 2);
    RoundRect(cr, 3.5, 3.5, w - 7, h - 7, h / 2 - 3.5);
    SetColor(cr, Rgb{1, 1, 1}, 0.22);
    StrokePx(cr, 1.5);
    // The dark trough. Its inset of 5 and its radius are the same as those BarFill uses, so the
    // fill covers it exactly; the two must change together.
    RoundRect(cr, 5, 5, w - 10, h - 10, h / 2 - 5);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
}

void BarFill(cairo_t* cr, const Cell& cell) {
    const double w = cell.w, h = cell.h;
    RoundRect(cr, 5, 5, w - 10, h - 10, h / 2 - 5);
    // The fill is shaded only in white and neutral greys, brightest at the top, and carries no hue
    // of its own.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 5, 0, h - 5);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.93, 0.93, 0.93);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.74, 0.74, 0.74);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    RoundRect(cr, 10, 8, w - 20, (h - 16) * 0.35, (h - 16) * 0.17);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_fill(cr);
}

void CollectBubble(cairo_t* cr, const Cell& cell) {
    const double cx = cell.w / 2.0, cy = cell.cy, r = 50;
    auto path = [&](double dx, double dy) {
        cairo_new_sub_path(cr);
        // The circle is left open 0.32 radians on either side of straight down. The first arc
        // stops there, a line goes to the tail's tip 74 pixels below the centre, and cairo joins
        // the tip to the start of the second arc. The tail's base is about 2 * 50 * sin(0.32) = 31
        // pixels wide.
        cairo_arc(cr, cx + dx, cy + dy, r, -kPi / 2 + 0.0, kPi / 2 - 0.32);
        cairo_line_to(cr, cx + dx, cy + dy + r + 24);
        cairo_arc(cr, cx + dx, cy + dy, r, kPi / 2 + 0.32, 3 * kPi / 2);
        cairo_close_path(cr);
    };
    cairo_push_group(cr);
    path(2, 6);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    cairo_fill(cr);
    cairo_pattern_t* sh = cairo_pop_group(cr);
    cairo_surface_t* target;
    cairo_pattern_get_surface(sh, &target);
    BlurSurface(target, 4);
    cairo_set_source(cr, sh);
    cairo_paint(cr);
    cairo_pattern_destroy(sh);
    path(0, 0);
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - 18, cy - 22, 4, cx, cy, r + 20);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.9, 0.94);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, Rgb::Hex(0x6f8296));
    StrokePx(cr, 3);
    cairo_arc(cr, cx, cy, r - 6, kPi * 1.05, kPi * 1.4);
    SetColor(cr, Rgb{1, 1, 1}, 0.9);
    StrokePx(cr, 4);
}

// A soft shadow of the current path, blurred, under what comes next.
void DropShadow(cairo_t* cr, const std::function<void()>& path, double dy, double alpha, int blur) {
    cairo_push_group(cr);
    cairo_save(cr);
    cairo_translate(cr, 0, dy);
    path();
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_fill(cr);
    cairo_pattern_t* shadow = cairo_pop_group(cr);
    cairo_surface_t* target;
    cairo_pattern_get_surface(shadow, &target);
    BlurSurface(target, blur);
    cairo_set_source(cr, shadow);
    cairo_paint(cr);
    cairo_pattern_destroy(shadow);
}

void Panel(cairo_t* cr, const Cell& cell) {
    const double m = 14, w = cell.w - 2 * m, h = cell.h - 2 * m, r = 22;
    // Raised 4 pixels from the even margin, which leaves 10 above and 18 below. The shadow falls 7
    // lower, so 11 pixels remain under it for the blur to spread into.
    auto path = [&] { RoundRect(cr, m, m - 4, w, h, r); };
    DropShadow(cr, path, 7, 0.45, 5);
    path();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, m, 0, m + h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.97, 0.92, 0.8);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.88, 0.8, 0.64);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, Rgb::Hex(0x6b4a2a));
    StrokePx(cr, 4);
    RoundRect(cr, m + 5, m + 1, w - 10, h - 10, r - 5);
    SetColor(cr, Rgb{1, 1, 1}, 0.7);
    StrokePx(cr, 2.5);
}

ButtonColors ColorsOf(ButtonStyle style) {
    switch (style) {
        case ButtonStyle::Orange:
            return {Rgb::Hex(0xf2a43c), Rgb::Hex(0x8a4a16)};
        case ButtonStyle::Green:
            return {Rgb::Hex(0x6cc04a), Rgb::Hex(0x2f6a1c)};
        case ButtonStyle::Red:
            return {Rgb::Hex(0xe2563f), Rgb::Hex(0x7c2214)};
        case ButtonStyle::Blue:
            return {Rgb::Hex(0x4f9fe0), Rgb::Hex(0x1e4c80)};
    }
    // Reached only by a value outside the four styles. With no default case in the switch, a
    // compiler can still warn when a new style is not handled.
    return {};
}

void Button(cairo_t* cr, const Cell& cell, bool pressed, ButtonStyle style) {
    const ButtonColors colors = ColorsOf(style);
    const double m = 8, w = cell.w - 2 * m, h = cell.h - 2 * m - 6, r = h / 2.6;
    // Only the face moves; the lip stays 6 pixels below the raised position. Raised, 6 pixels of
    // lip show under the face, and pressed down by 5, just 1. The height gives up 6 pixels for
    // this, so the lip ends at the normal margin.
    const double y = m + (pressed ? 5 : 0);
    const Rgb face = pressed ? colors.face.Shade(0.9) : colors.face;
    // The lip under the button is what it sinks into when pressed.
    RoundRect(cr, m, m + 6, w, h, r);
    SetColor(cr, colors.rim);
    cairo_fill(cr);
    if (!pressed) DropShadow(cr, [&] { RoundRect(cr, m, m + 6, w, h, r); }, 3, 0.35, 3);
    RoundRect(cr, m, y, w, h, r);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    Rgb top = face.Shade(1.15), bottom = face.Shade(0.88);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, colors.rim);
    StrokePx(cr, 3);
    RoundRect(cr, m + 6, y + 4, w - 12, h * 0.42, r * 0.7);
    SetColor(cr, Rgb{1, 1, 1}, pressed ? 0.2 : 0.35);
    cairo_fill(cr);
}

void Projectile(cairo_t* cr, const Cell& cell, bool arrow) {
    const double cx = cell.w / 2.0, cy = cell.h / 2.0;
    if (!arrow) {
        cairo_arc(cr, cx, cy, 13, 0, 2 * kPi);
        // The bright centre is set to the upper left, which makes the flat disc look round. The
        // gradient ends at 14, just beyond the ball's radius of 13.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - 5, cy - 5, 1, cx, cy, 14);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.62, 0.64, 0.7);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.16, 0.17, 0.2);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        SetColor(cr, Rgb::Hex(0x101114));
        StrokePx(cr, 2);
        return;
    }
    // Pointing right.
    cairo_move_to(cr, cx - 26, cy);
    cairo_line_to(cr, cx + 20, cy);
    SetColor(cr, Rgb::Hex(0x3e2614));
    StrokePx(cr, 5);
    SetColor(cr, Rgb::Hex(0xa8743e));
    StrokePx(cr, 3);
    cairo_move_to(cr, cx + 28, cy);
    cairo_line_to(cr, cx + 17, cy - 6);
    cairo_line_to(cr, cx + 17, cy + 6);
    cairo_close_path(cr);
    FillAndOutline(cr, pal::kSteel, 1.5);
    // The two feathers are mirror images across the shaft, with their inner corners on the shaft
    // line.
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, cx - 27, cy);
        cairo_line_to(cr, cx - 20, cy + s * 8);
        cairo_line_to(cr, cx - 12, cy + s * 8);
        cairo_line_to(cr, cx - 17, cy);
        cairo_close_path(cr);
        FillAndOutline(cr, Rgb::Hex(0xe8e2d0), 1.2);
    }
}

// --- Ground -------------------------------------------------------------------------

namespace {

// Gives a repeatable value from 0 up to but not including 1 for a grid point. The arithmetic is
// unsigned so that overflow wraps in a defined way, and the low 24 bits are divided by 2 to the
// 24th. Different seeds give separate patterns on the same grid.
double Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xffffff) / 16777216.0;
}

// Smooth value noise with a period of `cell` pixels, wrapping every `wrap` cells.
double Noise(double x, double y, double cell, int wrap, int seed) {
    double fx = x / cell, fy = y / cell;
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // Smoothstep easing: the slope is zero at the grid points, so neighbouring squares meet
    // without visible creases.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Adding wrap and taking the remainder again handles negative indices, for which C++ gives a
    // negative remainder. With a wrap of 16, index -1 becomes 15 and 16 becomes 0, so the last
    // column blends into the first and the noise repeats without a seam.
    auto at = [&](int a, int b) { return Hash(((a % wrap) + wrap) % wrap, ((b % wrap) + wrap) % wrap, seed); };
    double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace

void GroundTexture(cairo_t* cr, int size, int cells) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Pending drawing must be finished before the pixels are touched directly, and cairo must be
    // told afterwards through cairo_surface_mark_dirty. The target has to be an image surface with
    // 32 bit pixels, at least size by size.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const Rgb greens[3] = {pal::kGrass, pal::kGrass.Mix(pal::kGrassDark, 0.45), pal::kGrass.Mix(pal::kGrassLight, 0.5)};
    const double cellPx = static_cast<double>(size) / cells;
    // Noise that tiles with the texture: periods divide the size.
    const int wideWrap = 16, midWrap = 64;
    // At a size of 1024 the broad noise has squares of 64 pixels and the fine noise squares of 16.
    const double wide = size / static_cast<double>(wideWrap), mid = size / static_cast<double>(midWrap);
    std::vector<double> row(size);
    for (int y = 0; y < size; ++y) {
        auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride);
        const int cy = static_cast<int>(y / cellPx);
        const double ey = std::fmod(y, cellPx);
        for (int x = 0; x < size; ++x) {
            const double n1 = Noise(x, y, wide, wideWrap, 1);
            const double n2 = Noise(x, y, mid, midWrap, 2);
            // The broad noise picks the green in two halves that meet at the plain grass colour,
            // so there is no step at 0.5. A value of 0.25 lies midway between the darker green and
            // plain grass, and 0.75 midway between plain grass and the lighter one.
            Rgb c = n1 < 0.5 ? greens[1].Mix(greens[0], n1 * 2) : greens[0].Mix(greens[2], (n1 - 0.5) * 2);
            double k = 0.96 + 0.08 * n2;
            const int cx = static_cast<int>(x / cellPx);
            // A faint checkerboard, 2.5 percent darker on every other cell. It carries on
            // correctly across the repeat only when the number of cells is even.
            if ((cx + cy) % 2) k *= 0.975;
            const double ex = std::fmod(x, cellPx);
            // Distance to the nearest cell line. With 64 pixel cells, offsets 63, 0 and 1 are
            // below 1.2, so a slightly darker line three pixels wide runs along each boundary.
            const double edge = std::min({ex, cellPx - ex, ey, cellPx - ey});
            if (edge < 1.2) k *= 0.955;
            c = c.Shade(k);
            // Packs an opaque pixel, rounding each channel to the nearest whole number. The
            // channels must lie within 0 to 1, since a larger one would spill into the bits of its
            // neighbour.
            px[x] = 0xff000000u | (static_cast<std::uint32_t>(c.r * 255 + 0.5) << 16) |
                    (static_cast<std::uint32_t>(c.g * 255 + 0.5) << 8) | static_cast<std::uint32_t>(c.b * 255 + 0.5);
        }
    }
    cairo_surface_mark_dirty(target);
    // Tufts, clover and a few flowers, seen from above.
    Rng rng(2024);
    for (int i = 0; i < 2600; ++i) {
        double x = rng.Range(0, size), y = rng.Range(0, size);
        Rgb c = pal::kGrassDark.Mix(pal::kGrassLight, rng.Unit());
        for (int b = 0; b < 4; ++b) {
            double a = rng.Range(0, 2 * kPi), l = rng.Range(3, 6);
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + std::cos(a) * l, y + std::sin(a) * l);
        }
        // The four blades form one path and are stroked together, so the translucent colour does
        // not build up where they meet at the base.
        SetColor(cr, c, 0.7);
        StrokePx(cr, 1.4);
    }
    for (int i = 0; i < 500; ++i) {
        double x = rng.Range(0, size), y = rng.Range(0, size);
        bool flower = rng.Unit() < 0.4;
        if (flower) {
            Rgb c = rng.Unit() < 0.5 ? Rgb::Hex(0xfaf6e8) : Rgb::Hex(0xf5d54a);
            for (int p = 0; p < 5; ++p) {
                double a = p * 2 * kPi / 5;
                cairo_arc(cr, x + 2.2 * std::cos(a), y + 2.2 * std::sin(a), 1.6, 0, 2 * kPi);
                SetColor(cr, c);
                cairo_fill(cr);
            }
            cairo_arc(cr, x, y, 1.2, 0, 2 * kPi);
            SetColor(cr, Rgb::Hex(0xe0a030));
            cairo_fill(cr);
        } else {
            // Clover: three round leaves 120 degrees apart, turned by 0.4 radians. Each is filled
            // on its own, as the petals are, so that no line joins one circle to the next.
            for (int p = 0; p < 3; ++p) {
                double a = p * 2 * kPi / 3 + 0.4;
                cairo_arc(cr, x + 2.5 * std::cos(a), y + 2.5 * std::sin(a), 2.4, 0, 2 * kPi);
                SetColor(cr, pal::kGrassDark.Shade(0.95), 0.8);
                cairo_fill(cr);
            }
        }
    }
}

}  // namespace art
