// Window parts: round buttons with their symbols, shop cards, title ribbons, stars and the
// notice pill, drawn like the panel and the long buttons: a darker rim, a lip to sink into,
// a light inner edge, a soft shadow, light from the upper left.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace art {
namespace {

// Fills the current path with a top-to-bottom gradient and keeps the path, so that the caller can
// outline the same shape straight after. The y values are in the user space of the moment: call it
// under the same transform as the path, or the shading slides off the shape. Above y0 and below y1
// the end colours simply carry on.
void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the source, so the local one can be dropped here;
    // without this each call would leak a pattern.
    cairo_pattern_destroy(g);
}

// --- Symbols, centred on the origin at unit size (about -1..1) ----------------------

constexpr Rgb kSymbolOutline = Rgb::Hex(0x3a2616);

// Drawn upright and turned by the rotation alone. Tip at -1.02 and pommel end at 0.94 + 0.12 =
// 1.06 put the middle close to the origin, so two swords turned opposite ways cross near their
// centres.
void Sword(cairo_t* cr, double angle) {
    cairo_save(cr);
    cairo_rotate(cr, angle);
    // Blade, tip up.
    cairo_move_to(cr, 0, -1.02);
    cairo_line_to(cr, 0.14, -0.82);
    cairo_line_to(cr, 0.14, 0.36);
    cairo_line_to(cr, -0.14, 0.36);
    cairo_line_to(cr, -0.14, -0.82);
    cairo_close_path(cr);
    // The gradient runs across the blade, from its left edge to its right, and is set inside the
    // rotation, so the bright edge turns with the sword.
    cairo_pattern_t* g = cairo_pattern_create_linear(-0.14, 0, 0.14, 0);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.96, 0.97, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.82, 0.85, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.6, 0.64, 0.7);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    SetColor(cr, kSymbolOutline);
    // StrokePx takes its width in device pixels, which is why Mark has to convert before calling
    // it. The outline therefore keeps its thickness however far the symbol is scaled.
    StrokePx(cr, 3);
    cairo_move_to(cr, 0, -0.78);
    cairo_line_to(cr, 0, 0.3);
    SetColor(cr, Rgb{1, 1, 1}, 0.8);
    StrokePx(cr, 2);
    // Guard, grip and pommel.
    RoundRect(cr, -0.44, 0.34, 0.88, 0.16, 0.07);
    FillAndOutline(cr, pal::kGold, 3);
    cairo_rectangle(cr, -0.085, 0.5, 0.17, 0.36);
    FillAndOutline(cr, pal::kWood, 3);
    cairo_arc(cr, 0, 0.94, 0.12, 0, 2 * kPi);
    FillAndOutline(cr, pal::kGold, 3);
    cairo_restore(cr);
}

// Painted back to front. The counter starts at 0.2 and hides the feet of the posts, which end at
// 0.3. The awning hides their tops at -0.4: where two scallops meet, at x = -0.653, its edge is at
// -0.38, so only 0.02 is to spare if either is moved.
void Stall(cairo_t* cr) {
    // Posts and counter.
    for (double x : {-0.66, 0.66}) {
        cairo_rectangle(cr, x - 0.06, -0.4, 0.12, 0.7);
        FillAndOutline(cr, pal::kWoodDark, 3);
    }
    RoundRect(cr, -0.82, 0.2, 1.64, 0.68, 0.08);
    FillAndOutline(cr, pal::kWood, 3);
    cairo_rectangle(cr, -0.82, 0.2, 1.64, 0.14);
    FillAndOutline(cr, pal::kWoodLight, 2.5);
    for (double x : {-0.4, 0.0, 0.4}) {
        cairo_move_to(cr, x, 0.38);
        cairo_line_to(cr, x, 0.84);
    }
    SetColor(cr, pal::kWoodDark);
    StrokePx(cr, 2);
    // Goods on the counter: a coin, a drop of elixir and an apple.
    const std::pair<double, Rgb> goods[] = {{-0.42, pal::kGold}, {0.0, pal::kElixir}, {0.42, Rgb::Hex(0xd8402e)}};
    for (auto [x, colour] : goods) {
        // Centre 0.06 plus radius 0.15 gives 0.21, just past the counter top at 0.2, so the goods
        // rest on it instead of floating.
        cairo_arc(cr, x, 0.06, 0.15, 0, 2 * kPi);
        FillAndOutline(cr, colour, 2.5);
        cairo_arc(cr, x - 0.05, 0.01, 0.05, 0, 2 * kPi);
        SetColor(cr, Rgb{1, 1, 1}, 0.7);
        cairo_fill(cr);
    }
    // The striped awning with a scalloped edge.
    auto awning = [&] {
        cairo_move_to(cr, -0.7, -0.92);
        cairo_line_to(cr, 0.7, -0.92);
        cairo_line_to(cr, 0.98, -0.38);
        // Counts down because the outline has just reached the right-hand corner. With y pointing
        // down, an arc from 0 to pi runs from right to left through the bottom. For i = 5, x0 is
        // 0.653 and the arc starts at 0.98, exactly at that corner; each later arc starts where
        // the one before ended.
        for (int i = 5; i >= 0; --i) {
            const double x0 = -0.98 + i * (1.96 / 6);
            cairo_arc(cr, x0 + 1.96 / 12, -0.38, 1.96 / 12, 0, kPi);
        }
        cairo_close_path(cr);
    };
    awning();
    cairo_save(cr);
    cairo_clip_preserve(cr);
    for (int i = 0; i < 6; ++i) {
        const double x0 = -0.98 + i * (1.96 / 6);
        // The stripes narrow toward the top by 0.72 to follow the slanted sides: 0.98 * 0.72 =
        // 0.706, just beyond the corner at 0.7. They end at -0.2, just below the lowest point of
        // the scallops at -0.217, so no gap shows inside the clip.
        cairo_move_to(cr, x0 * 0.72, -0.95);
        cairo_line_to(cr, (x0 + 1.96 / 6) * 0.72, -0.95);
        cairo_line_to(cr, x0 + 1.96 / 6, -0.2);
        cairo_line_to(cr, x0, -0.2);
        cairo_close_path(cr);
        SetColor(cr, i % 2 ? Rgb::Hex(0xfff3e0) : Rgb::Hex(0xd8402e));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3);
}

void Chest(cairo_t* cr) {
    // Body and lid, with iron-gold bands and a lock.
    RoundRect(cr, -0.86, -0.12, 1.72, 0.9, 0.1);
    FillVertical(cr, -0.12, 0.78, pal::kWood, pal::kWoodDark);
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3);
    cairo_move_to(cr, -0.86, -0.12);
    cairo_line_to(cr, -0.86, -0.4);
    // Both control points lie at -0.86, but the curve only gets three quarters of the way there:
    // -0.4 - 0.75 * 0.46 = -0.745. The lid's gradient starts at -0.76 to match that crest, so
    // change the two together.
    cairo_curve_to(cr, -0.86, -0.86, 0.86, -0.86, 0.86, -0.4);
    cairo_line_to(cr, 0.86, -0.12);
    cairo_close_path(cr);
    FillVertical(cr, -0.76, -0.12, pal::kWoodLight, pal::kWood);
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3);
    // Coins spilling from under the lid.
    for (auto [x, y] : {std::pair{-0.5, -0.16}, {-0.28, -0.2}, {0.5, -0.16}}) {
        // The coins must come before the bands and the strap: those cover parts of them, which
        // makes the coins look caught under the lid.
        cairo_arc(cr, x, y, 0.12, 0, 2 * kPi);
        FillAndOutline(cr, pal::kGold, 2);
    }
    for (double x : {-0.56, 0.56}) {
        cairo_rectangle(cr, x - 0.08, -0.74, 0.16, 1.5);
        FillAndOutline(cr, pal::kGold, 2.5);
    }
    cairo_rectangle(cr, -0.86, -0.16, 1.72, 0.1);
    FillAndOutline(cr, pal::kGoldDark, 2.5);
    RoundRect(cr, -0.17, -0.24, 0.34, 0.38, 0.06);
    FillAndOutline(cr, pal::kGold, 2.5);
    // The keyhole is a circle and a wedge in one path with one fill. Both run the same way round,
    // so their overlap stays solid.
    cairo_arc(cr, 0, -0.1, 0.055, 0, 2 * kPi);
    cairo_move_to(cr, -0.03, -0.08);
    cairo_line_to(cr, 0.03, -0.08);
    cairo_line_to(cr, 0.04, 0.05);
    cairo_line_to(cr, -0.04, 0.05);
    cairo_close_path(cr);
    SetColor(cr, kSymbolOutline);
    cairo_fill(cr);
}

// A white mark with a dark edge, read on any button: a cross, a back arrow or a minus.
void Mark(cairo_t* cr, Symbol symbol) {
    // The last branch is the back arrow, and it takes whatever is neither Minus nor Close.
    // DrawSymbol sends only those three here; a new mark needs a branch of its own or it will come
    // out as an arrow.
    auto path = [&] {
        if (symbol == Symbol::Minus) {
            cairo_move_to(cr, -0.5, 0);
            cairo_line_to(cr, 0.5, 0);
        } else if (symbol == Symbol::Close) {
            cairo_move_to(cr, -0.5, -0.5);
            cairo_line_to(cr, 0.5, 0.5);
            cairo_move_to(cr, 0.5, -0.5);
            cairo_line_to(cr, -0.5, 0.5);
        } else {
            cairo_move_to(cr, 0.45, 0);
            cairo_line_to(cr, -0.45, 0);
            cairo_move_to(cr, -0.05, -0.45);
            cairo_line_to(cr, -0.5, 0);
            cairo_line_to(cr, -0.05, 0.45);
        }
    };
    // Measures how many device pixels one symbol unit covers. These strokes are the shape itself,
    // so unlike the outlines elsewhere they must grow with the symbol. Taking the length of the
    // transformed vector gives the right answer under a rotation too.
    double unit = 1;
    {
        double dx = 1, dy = 0;
        cairo_user_to_device_distance(cr, &dx, &dy);
        unit = std::hypot(dx, dy);
    }
    // The same lines are stroked twice, wide and dark, then narrower and white. What remains of
    // the dark stroke is an edge of (0.42 - 0.26) / 2 = 0.08 units on each side. At 31 pixels to
    // the unit the strokes are about 13 and 8 pixels wide.
    path();
    SetColor(cr, kSymbolOutline, 0.85);
    StrokePx(cr, unit * 0.42);
    path();
    SetColor(cr, Rgb{1, 1, 1});
    StrokePx(cr, unit * 0.26);
}

// A letter i, white with a dark edge, for "tell me more".
void InfoMark(cairo_t* cr) {
    // Dot and stem share one path, so a single fill and a single stroke serve both. The dot ends
    // at -0.41 and the stem starts at -0.22; that gap has to stay wider than the outline or the
    // two run together.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.02, -0.6, 0.19, 0, 2 * kPi);
    cairo_move_to(cr, -0.3, -0.22);
    cairo_line_to(cr, 0.17, -0.22);
    cairo_line_to(cr, 0.17, 0.56);
    cairo_line_to(cr, 0.32, 0.56);
    cairo_line_to(cr, 0.32, 0.8);
    cairo_line_to(cr, -0.34, 0.8);
    cairo_line_to(cr, -0.34, 0.56);
    cairo_line_to(cr, -0.14, 0.56);
    cairo_line_to(cr, -0.14, 0.02);
    cairo_line_to(cr, -0.3, 0.02);
    cairo_close_path(cr);
    SetColor(cr, Rgb{1, 1, 1});
    cairo_fill_preserve(cr);
    SetColor(cr, kSymbolOutline, 0.9);
    StrokePx(cr, 3.5);
}

// A fat arrow, pointing up before `angle` turns it (clockwise, radians).
void FatArrow(cairo_t* cr, double angle, Rgb face) {
    // The gradient and the glint are drawn inside the rotation and turn with the arrow. Turned by
    // a quarter to point right, the light end is still at the tip and the glint on the left slope
    // comes to lie on the upper one, so it still looks lit from above.
    cairo_save(cr);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, -0.92);
    cairo_line_to(cr, 0.78, -0.08);
    cairo_line_to(cr, 0.32, -0.08);
    cairo_line_to(cr, 0.32, 0.8);
    cairo_line_to(cr, -0.32, 0.8);
    cairo_line_to(cr, -0.32, -0.08);
    cairo_line_to(cr, -0.78, -0.08);
    cairo_close_path(cr);
    FillVertical(cr, -0.92, 0.8, face.Shade(1.25), face.Shade(0.85));
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
    cairo_move_to(cr, -0.05, -0.7);
    cairo_line_to(cr, -0.52, -0.18);
    SetColor(cr, Rgb{1, 1, 1}, 0.7);
    StrokePx(cr, 2.5);
    cairo_restore(cr);
}

// A shield with a sword across it: training soldiers.
void ShieldAndSword(cairo_t* cr) {
    // The sword goes first, so the shield covers its middle. Its tip points to the upper right and
    // ends near x = 0.78, clear of the shield's right edge at 0.42. The shield is centred on x =
    // -0.2 to leave that room.
    cairo_save(cr);
    cairo_translate(cr, 0.12, 0.02);
    cairo_scale(cr, 0.92, 0.92);
    Sword(cr, kPi / 4);
    cairo_restore(cr);
    auto shield = [&] {
        cairo_move_to(cr, -0.2, -0.72);
        cairo_curve_to(cr, 0.1, -0.56, 0.3, -0.56, 0.42, -0.6);
        cairo_line_to(cr, 0.42, 0.0);
        cairo_curve_to(cr, 0.42, 0.42, 0.1, 0.66, -0.2, 0.84);
        cairo_curve_to(cr, -0.5, 0.66, -0.82, 0.42, -0.82, 0.0);
        cairo_line_to(cr, -0.82, -0.6);
        cairo_curve_to(cr, -0.7, -0.56, -0.5, -0.56, -0.2, -0.72);
        cairo_close_path(cr);
    };
    shield();
    FillVertical(cr, -0.72, 0.84, pal::kBanner.Shade(1.15), pal::kBanner.Shade(0.8));
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
    // A gold cross on the field and a light rim on the lit side.
    cairo_rectangle(cr, -0.27, -0.5, 0.14, 1.14);
    cairo_rectangle(cr, -0.7, -0.08, 1.0, 0.14);
    SetColor(cr, pal::kBannerGold);
    cairo_fill(cr);
    cairo_move_to(cr, -0.7, -0.5);
    cairo_line_to(cr, -0.7, 0.0);
    cairo_curve_to(cr, -0.7, 0.3, -0.5, 0.5, -0.3, 0.62);
    SetColor(cr, Rgb{1, 1, 1}, 0.55);
    StrokePx(cr, 2.5);
}

// A bin with a lid: take the building away.
void Bin(cairo_t* cr) {
    cairo_move_to(cr, -0.6, -0.42);
    cairo_line_to(cr, 0.6, -0.42);
    cairo_line_to(cr, 0.48, 0.86);
    cairo_line_to(cr, -0.48, 0.86);
    cairo_close_path(cr);
    FillVertical(cr, -0.42, 0.86, pal::kSteel.Shade(1.1), pal::kIron);
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
    for (double x : {-0.26, 0.0, 0.26}) {
        cairo_move_to(cr, x, -0.24);
        // The lower ends are drawn in toward the middle, 0.26 to 0.221, because the bin itself
        // narrows from 0.6 to 0.48.
        cairo_line_to(cr, x * 0.85, 0.68);
    }
    SetColor(cr, pal::kIronDark);
    StrokePx(cr, 3);
    RoundRect(cr, -0.76, -0.68, 1.52, 0.24, 0.06);
    FillVertical(cr, -0.68, -0.44, pal::kSteel.Shade(1.2), pal::kSteel.Shade(0.85));
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
    // The handle is stroked but not filled, so what lies behind shows through the loop. It reaches
    // 0.02 into the lid, whose top is at -0.68, so that the two join.
    RoundRect(cr, -0.2, -0.88, 0.4, 0.22, 0.08);
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
}

// A steel cog with eight teeth and a hole through its hub: the settings.
void Gear(cairo_t* cr) {
    constexpr int kTeeth = 8;
    constexpr double kOuter = 0.86, kInner = 0.64, kHole = 0.27;
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth: rise, top, fall, root, a quarter of its turn each, the top a little narrower.
        const int phase = i % 4;
        // The integer division i / 4 gives the tooth, and the fraction gives the place within its
        // 45 degrees: flanks of 0.2 each, a top of 0.25 and a root of 0.35. For i = 5 that is
        // tooth 1, phase 1: (1 + 0.2) * 45 = 54 degrees, at the outer radius.
        const double a = (i / 4 + (phase == 0 ? 0.0 : phase == 1 ? 0.2 : phase == 2 ? 0.45 : 0.65)) * 2 * kPi / kTeeth;
        const double r = phase == 1 || phase == 2 ? kOuter : kInner;
        const double x = r * std::cos(a), y = r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    // The circle runs against the direction of the teeth. Under cairo's default winding rule the
    // two cancel inside it, which leaves a real hole; with a plain cairo_arc the hub would be
    // filled in.
    cairo_arc_negative(cr, 0, 0, kHole, 2 * kPi, 0);
    cairo_close_path(cr);
    FillVertical(cr, -kOuter, kOuter, pal::kSteel.Shade(1.3), pal::kSteel.Shade(0.8));
    SetColor(cr, kSymbolOutline);
    StrokePx(cr, 3.5);
    // The hub's rim, lit from the top left.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, (kInner + kHole) / 2, kPi * 1.0, kPi * 1.6);
    SetColor(cr, Rgb{1, 1, 1}, 0.6);
    StrokePx(cr, 2.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, (kInner + kHole) / 2, 0, kPi * 0.6);
    SetColor(cr, pal::kIronDark, 0.6);
    StrokePx(cr, 2.5);
}

// Expects the origin at the symbol's centre and a scale that makes one unit its half size; the
// caller sets both and restores them. There is no default case, so a compiler that checks switches
// over enums can point out a new symbol left unhandled.
void DrawSymbol(cairo_t* cr, Symbol symbol) {
    switch (symbol) {
        case Symbol::None:
            return;
        case Symbol::Swords:
            Sword(cr, -kPi / 4);
            Sword(cr, kPi / 4);
            return;
        case Symbol::Shop:
            Stall(cr);
            return;
        case Symbol::Bank:
            Chest(cr);
            return;
        case Symbol::Close:
        case Symbol::Back:
        case Symbol::Minus:
            Mark(cr, symbol);
            return;
        case Symbol::Info:
            InfoMark(cr);
            return;
        case Symbol::Upgrade:
            FatArrow(cr, 0, pal::kGold);
            return;
        case Symbol::Train:
            ShieldAndSword(cr);
            return;
        case Symbol::Remove:
            Bin(cr);
            return;
        case Symbol::Gear:
            Gear(cr);
            return;
    }
}

// Only builds the path and leaves the painting to the caller. Ten points, 36 degrees apart,
// alternate between the outer and inner radius, starting straight up: i = 0 is the top tip at -90
// degrees, i = 1 an inner corner at -54, i = 2 the next tip at -18.
void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner) {
    for (int i = 0; i < 10; ++i) {
        const double a = -kPi / 2 + i * kPi / 5;
        const double r = i % 2 ? inner : outer;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

}  // namespace

// --- Parts ---------------------------------------------------------------------------

void RoundButton(cairo_t* cr, const Cell& cell, bool pressed, ButtonStyle style, Symbol symbol) {
    const ButtonColors colors = ColorsOf(style);
    constexpr double kLip = 7;
    // The centre is raised by half the lip, so face and lip together sit in the middle of the
    // cell. In a 120 by 120 cell r is 50, the face is centred at 56.5 and the lip at 63.5, which
    // leaves 6.5 below for the shadow. The shorter side must be over 20, or r drops to zero and
    // the symbol's scale becomes invalid.
    const double r = std::min(cell.w, cell.h) / 2.0 - 10, cx = cell.w / 2.0, cy = cell.h / 2.0 - kLip / 2;
    // A pressed face sinks 6 of the 7 units, so a sliver of the lip stays visible below it.
    // Everything drawn from here on the face uses y, not cy, and so moves along.
    const double y = cy + (pressed ? kLip - 1 : 0);
    auto disc = [&](double at) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, at, r, 0, 2 * kPi);
    };
    if (!pressed) DropShadow(cr, [&] { disc(cy + kLip); }, 3, 0.35, 4);
    disc(cy + kLip);
    SetColor(cr, colors.rim);
    cairo_fill(cr);
    disc(y);
    const Rgb face = pressed ? colors.face.Shade(0.9) : colors.face;
    // The inner circle sits up and to the left of the centre, which puts the bright spot there.
    // The outer one is a little larger than the disc, so the darkest shade is not quite reached at
    // the lower rim.
    ShadeAndOutline(cr, cairo_pattern_create_radial(cx - r * 0.35, y - r * 0.45, r * 0.1, cx, y, r * 1.1),
                    face.Shade(1.2), face.Shade(0.8), colors.rim, 3.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, y, r - 5, kPi * 1.05, kPi * 1.6);
    SetColor(cr, Rgb{1, 1, 1}, pressed ? 0.3 : 0.55);
    StrokePx(cr, 3.5);
    cairo_save(cr);
    cairo_translate(cr, cx, y);
    // The symbol's unit becomes 0.62 of the radius, 31 in a 120 cell. Corners near (1, 1) then lie
    // at about 0.88 r, still on the face.
    cairo_scale(cr, r * 0.62, r * 0.62);
    DrawSymbol(cr, symbol);
    cairo_restore(cr);
}

// Face and base have the same size, with the base kLip lower, so the height gives up the lip as
// well as both margins. In a cell 240 high h is 214: the face spans 10 to 224, the base ends at
// 230, and a pressed face spans 15 to 229.
void Tile(cairo_t* cr, const Cell& cell, bool pressed) {
    constexpr double m = 10, kLip = 6, radius = 22;
    const double w = cell.w - 2 * m, h = cell.h - 2 * m - kLip;
    const double y = m + (pressed ? kLip - 1 : 0);
    if (!pressed) DropShadow(cr, [&] { RoundRect(cr, m, m + kLip, w, h, radius); }, 3, 0.35, 4);
    RoundRect(cr, m, m + kLip, w, h, radius);
    SetColor(cr, Rgb::Hex(0x6b4a2a));
    cairo_fill(cr);
    RoundRect(cr, m, y, w, h, radius);
    const Rgb top = pressed ? Rgb::Hex(0xf3e6c8) : Rgb::Hex(0xfff8e8);
    const Rgb bottom = pressed ? Rgb::Hex(0xe1cca2) : Rgb::Hex(0xeedcb6);
    FillVertical(cr, y, y + h, top, bottom);
    SetColor(cr, Rgb::Hex(0x6b4a2a));
    StrokePx(cr, 4);
    // The inset of 6 is also taken off the radius, which keeps the inner corners concentric with
    // the outer ones.
    RoundRect(cr, m + 6, y + 6, w - 12, h - 12, radius - 6);
    SetColor(cr, Rgb{1, 1, 1}, pressed ? 0.45 : 0.8);
    StrokePx(cr, 2.5);
}

// Shaded the other way round from the raised parts: darker at the top and plain tone at the
// bottom, so it reads as a hollow.
void Slot(cairo_t* cr, const Cell& cell, Rgb tone) {
    constexpr double m = 6, radius = 18;
    const double w = cell.w - 2 * m, h = cell.h - 2 * m;
    RoundRect(cr, m, m, w, h, radius);
    FillVertical(cr, m, m + h, tone.Shade(0.86), tone);
    SetColor(cr, tone.Shade(0.55));
    StrokePx(cr, 3);
    // Sunk into the panel: a shadow under the upper rim, light along the lower one.
    cairo_save(cr);
    RoundRect(cr, m, m, w, h, radius);
    cairo_clip(cr);
    // This rectangle is larger than the slot and shifted so that only its top edge, 4 below the
    // rim, falls inside the clip. Its sides lie 4 outside and its bottom 12 below. At one pixel
    // per unit half the stroke is 3.5, so the sides add no shadow of their own.
    RoundRect(cr, m - 4, m + 4, w + 8, h + 8, radius);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
    StrokePx(cr, 7);
    cairo_restore(cr);
    // The light line stops a radius short of each side, where the rounded corners begin.
    cairo_move_to(cr, m + radius, m + h - 2.5);
    cairo_line_to(cr, m + w - radius, m + h - 2.5);
    SetColor(cr, Rgb{1, 1, 1}, 0.35);
    StrokePx(cr, 2);
}

// Centres the arrow in the cell and scales it by the shorter side, less a margin of 8. The quarter
// turn makes it point right.
void ExchangeArrow(cairo_t* cr, const Cell& cell) {
    cairo_save(cr);
    cairo_translate(cr, cell.w / 2.0, cell.h / 2.0);
    const double s = std::min(cell.w, cell.h) / 2.0 - 8;
    cairo_scale(cr, s, s);
    FatArrow(cr, kPi / 2, pal::kMoney);
    cairo_restore(cr);
}

void Ribbon(cairo_t* cr, const Cell& cell) {
    const double w = cell.w, h = cell.h;
    // The tails hang 20 lower than the band, so they end at h - 34 + 20 = h - 14, the same margin
    // as above the band.
    const double bandTop = 14, bandBottom = h - 34, tail = 62, drop = 20;
    const Rgb red = Rgb::Hex(0xc8412f), rim = Rgb::Hex(0x6e1d12);
    // Tails behind the band's ends, notched, and the folds that join them.
    const double start = tail + 18, fold = 22;  // where the band begins; the fold's width
    for (int side : {-1, 1}) {
        // Measures from the outer end on either side, so one set of numbers draws the left tail
        // and its mirror image on the right.
        const auto x = [&](double fromOuter) { return side < 0 ? fromOuter : w - fromOuter; };
        cairo_move_to(cr, x(0), bandTop + drop);
        // The tail runs on for the width of the fold, from 80 to 102, underneath the band. The
        // band is painted later and covers that part, so no seam shows at its end.
        cairo_line_to(cr, x(start + fold), bandTop + drop);
        cairo_line_to(cr, x(start + fold), bandBottom + drop);
        cairo_line_to(cr, x(0), bandBottom + drop);
        cairo_line_to(cr, x(20), (bandTop + bandBottom) / 2 + drop);
        cairo_close_path(cr);
        FillVertical(cr, bandTop + drop, bandBottom + drop, red.Shade(0.8), red.Shade(0.62));
        SetColor(cr, rim);
        StrokePx(cr, 3);
        // The fold is the small triangle between the band's lower edge and the tail's. It has the
        // darkest red because it stands for the back of the cloth turning away.
        cairo_move_to(cr, x(start), bandBottom);
        cairo_line_to(cr, x(start + fold), bandBottom);
        cairo_line_to(cr, x(start + fold), bandBottom + drop);
        cairo_close_path(cr);
        SetColor(cr, red.Shade(0.42));
        cairo_fill_preserve(cr);
        SetColor(cr, rim);
        StrokePx(cr, 3);
    }
    auto band = [&] {
        cairo_move_to(cr, start, bandTop);
        // Control points 8 higher lift the middle of the edge by three quarters of that, 6 units.
        // The lower edge and the stitches use the same lift, so they stay parallel.
        cairo_curve_to(cr, w * 0.35, bandTop - 8, w * 0.65, bandTop - 8, w - start, bandTop);
        cairo_line_to(cr, w - start, bandBottom);
        cairo_curve_to(cr, w * 0.65, bandBottom - 8, w * 0.35, bandBottom - 8, start, bandBottom);
        cairo_close_path(cr);
    };
    // The shadow comes after the tails so that it falls on them, and before the band so that the
    // band covers its inner part.
    DropShadow(cr, band, 4, 0.3, 4);
    band();
    FillVertical(cr, bandTop, bandBottom, red.Shade(1.15), red.Shade(0.9));
    SetColor(cr, rim);
    StrokePx(cr, 3.5);
    // A gold stitch along the top and the bottom.
    for (double at : {bandTop + 7.0, bandBottom - 7.0}) {
        cairo_move_to(cr, start + 8, at);
        cairo_curve_to(cr, w * 0.35, at - 8, w * 0.65, at - 8, w - start - 8, at);
    }
    SetColor(cr, pal::kBannerGold, 0.85);
    const double dash[] = {7, 6};
    cairo_set_dash(cr, dash, 2, 0);
    StrokePx(cr, 2.5);
    // The dash pattern is part of the context's state and would carry over into every later
    // stroke, so it is switched off here.
    cairo_set_dash(cr, nullptr, 0, 0);
}

void Star(cairo_t* cr, const Cell& cell, bool earned) {
    // A star reaches its full radius upward but only about 0.81 of it downward, so the centre is
    // lowered by 4. In a 100 by 100 cell outer is 38: the tip is at 16 and the lower points near
    // 85, almost equal margins. The size comes from the width alone, so the cell should be about
    // as high as it is wide.
    const double cx = cell.w / 2.0, cy = cell.h / 2.0 + 4, outer = cell.w / 2.0 - 12, inner = outer * 0.48;
    const Rgb face = earned ? pal::kGold : Rgb::Hex(0x8c8478);
    const Rgb rim = earned ? Rgb::Hex(0x8a5a10) : Rgb::Hex(0x4a443c);
    DropShadow(cr, [&] { StarPath(cr, cx, cy, outer, inner); }, 4, 0.35, 4);
    StarPath(cr, cx, cy, outer, inner);
    ShadeAndOutline(cr, cairo_pattern_create_radial(cx - outer * 0.3, cy - outer * 0.4, 2, cx, cy, outer),
                    face.Shade(1.25), face.Shade(0.78), rim, 4);
    StarPath(cr, cx, cy, outer * 0.72, inner * 0.72);
    SetColor(cr, Rgb{1, 1, 1}, earned ? 0.45 : 0.2);
    StrokePx(cr, 2);
}

void Notice(cairo_t* cr, const Cell& cell) {
    constexpr double m = 8;
    // A radius of half the height makes the ends full half circles. The inner line keeps that: in
    // a cell 60 high h is 44 and r is 22, and after the inset they are 34 and 17.
    const double w = cell.w - 2 * m, h = cell.h - 2 * m, r = h / 2;
    RoundRect(cr, m, m, w, h, r);
    cairo_set_source_rgba(cr, 0.1, 0.07, 0.05, 0.78);
    cairo_fill_preserve(cr);
    SetColor(cr, Rgb::Hex(0xf0d9a8), 0.9);
    StrokePx(cr, 2.5);
    RoundRect(cr, m + 5, m + 5, w - 10, h - 10, r - 5);
    SetColor(cr, Rgb{1, 1, 1}, 0.15);
    StrokePx(cr, 1.5);
}

// Unlike the other parts it leaves no margin at the top or sides. The gold trim takes the
// rightmost 22 units over the full height, and the cloth stops 46 above the bottom, so whatever
// lies behind shows between the tassels.
void Curtain(cairo_t* cr, const Cell& cell) {
    const double w = cell.w, h = cell.h, fringe = 46, trim = 22;
    // Folds: a dark-light-dark swell per fold, lit from the upper left.
    constexpr int kFolds = 5;
    cairo_pattern_t* folds = cairo_pattern_create_linear(0, 0, w - trim, 0);
    // Four stops to a fold are enough to catch dark, middle, light, middle; the loop includes the
    // last index so that the gradient closes on a dark stop at t = 1.
    for (int i = 0; i <= kFolds * 4; ++i) {
        const double t = static_cast<double>(i) / (kFolds * 4);
        const double light = 0.5 + 0.5 * std::sin(t * kFolds * 2 * M_PI - M_PI / 2);
        // The weight of the lighter red falls from fold to fold, about 0.83 at the first crest (t
        // = 0.1) and 0.63 at the last (t = 0.9), so the cloth dims away from the light. The
        // troughs have weight 0 and stay equally dark.
        const Rgb velvet = Rgb::Hex(0x7a1420).Mix(Rgb::Hex(0xd2394a), light * (0.85 - 0.25 * t));
        cairo_pattern_add_color_stop_rgb(folds, t, velvet.r, velvet.g, velvet.b);
    }
    cairo_rectangle(cr, 0, 0, w - trim, h - fringe);
    cairo_set_source(cr, folds);
    cairo_fill(cr);
    cairo_pattern_destroy(folds);
    // Shade toward the top, where the curtain gathers.
    cairo_pattern_t* top = cairo_pattern_create_linear(0, 0, 0, h * 0.3);
    cairo_pattern_add_color_stop_rgba(top, 0, 0.15, 0.02, 0.04, 0.6);
    // The same colour with zero alpha, so the shade fades out without a change of hue. Below this
    // stop the gradient stays transparent, which is why the whole cloth can be filled with it.
    cairo_pattern_add_color_stop_rgba(top, 1, 0.15, 0.02, 0.04, 0);
    cairo_rectangle(cr, 0, 0, w - trim, h - fringe);
    cairo_set_source(cr, top);
    cairo_fill(cr);
    cairo_pattern_destroy(top);
    // The gold trim down the inner edge and the fringe with its tassels.
    const Rgb gold = Rgb::Hex(0xe8b84a), goldDark = Rgb::Hex(0x8a5e16);
    cairo_pattern_t* band = cairo_pattern_create_linear(w - trim, 0, w, 0);
    cairo_pattern_add_color_stop_rgb(band, 0, goldDark.r, goldDark.g, goldDark.b);
    cairo_pattern_add_color_stop_rgb(band, 0.45, gold.r, gold.g, gold.b);
    cairo_pattern_add_color_stop_rgb(band, 1, goldDark.r, goldDark.g, goldDark.b);
    cairo_rectangle(cr, w - trim, 0, trim, h);
    cairo_set_source(cr, band);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    cairo_rectangle(cr, 0, h - fringe, w - trim, 12);
    SetColor(cr, gold);
    cairo_fill(cr);
    // Tassels 8 wide stand 12 apart, which leaves gaps of 4; the first spans 2 to 10. They hang
    // from the lower edge of the gold strip, at h - 34, down to h - 4.
    for (double x = 6; x < w - trim; x += 12) {
        cairo_move_to(cr, x - 4, h - fringe + 12);
        cairo_line_to(cr, x + 4, h - fringe + 12);
        cairo_line_to(cr, x, h - 4);
        cairo_close_path(cr);
        SetColor(cr, gold.Shade(0.9));
        cairo_fill_preserve(cr);
        SetColor(cr, goldDark);
        StrokePx(cr, 1);
    }
}

}  // namespace art
