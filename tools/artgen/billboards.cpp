// The ad corner's pictures: the billboards' frame with its posts, the blank face a board
// shows before an ad arrives, the two posters of the game's own ad (Ads/Image1, Ads/Image2),
// and the home overlay's round "Friends" button.
//
// Billboards stand upright in the world, so these are drawn straight on, as a board seen face
// to face; the camera's angle slants them like everything else standing in the base.
#include <cmath>
#include <string>

#include "art.h"

namespace art {
namespace {

// The frame is 3.4 x 3.0 world units from the ground up; the face it holds is 3.0 x 1.8 with
// its lower edge 0.95 above the ground (the numbers of templates/services_templates.h).
constexpr int kFrameW = 512, kFrameH = 452;
// About 150.6 pixels to a world unit. The height is rounded to fit: 3.0 units come to 451.8, hence
// 452, so changing the width means recomputing kFrameH by hand.
constexpr double kPxPerUnit = kFrameW / 3.4;
constexpr double kFaceLeft = 0.2 * kPxPerUnit, kFaceRight = kFrameW - kFaceLeft;
// Pixel rows count down from the top while world heights count up from the ground, so each height
// is taken from 3.0. The face's upper edge, 0.95 + 1.8 = 2.75 units up, lands at y 37.6 and its
// lower edge at 308.7.
constexpr double kFaceTop = (3.0 - 2.75) * kPxPerUnit, kFaceBottom = (3.0 - 0.95) * kPxPerUnit;
// The size of the faces' own sheets, not of the opening in the frame sheet, which is about 452 x
// 271 pixels in the same proportion.
constexpr int kFaceW = 480, kFaceH = 288;  // 5 : 3, as the face

const Rgb kOutline = Rgb::Hex(0x4a2e17);

// The gradient runs down the plank's height whatever its length, so upright planks are shaded from
// top to bottom too.
void Plank(cairo_t* cr, double x, double y, double w, double h, Rgb wood) {
    cairo_rectangle(cr, x, y, w, h);
    ShadeAndOutline(cr, cairo_pattern_create_linear(x, y, x, y + h), wood.Shade(1.12), wood.Shade(0.86),
                    kOutline, 2.4);
}

// The gradient runs across the width, light on the left and dark on the right, which makes the
// flat rectangle read as a round post. cx is the post's middle, not its left edge.
void Post(cairo_t* cr, double cx, double top, double bottom, double w) {
    cairo_rectangle(cr, cx - w / 2, top, w, bottom - top);
    ShadeAndOutline(cr, cairo_pattern_create_linear(cx - w / 2, 0, cx + w / 2, 0), pal::kWoodLight,
                    pal::kWoodDark, kOutline, 2.4);
}

void Nail(cairo_t* cr, double x, double y) {
    cairo_arc(cr, x, y, 3.2, 0, 2 * kPi);
    SetColor(cr, pal::kIronDark);
    cairo_fill(cr);
    cairo_arc(cr, x - 0.8, y - 0.8, 1.2, 0, 2 * kPi);
    SetColor(cr, pal::kSteel);
    cairo_fill(cr);
}

// Text centred on (x, y), filled and outlined: the posters' painted letters.
void Lettering(cairo_t* cr, double x, double y, const std::string& text, double size, Rgb fill, Rgb outline,
               double outlinePx) {
    // Face and size must be set before the text is measured, since the extents depend on both.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Centres the ink, not the advance box: the bearings are the offset from the pen to the ink's
    // corner. With x 240, width 100 and x_bearing 2 the pen starts at 188 and the ink spans 190 to
    // 290.
    cairo_move_to(cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
    cairo_text_path(cr, text.c_str());
    if (outlinePx > 0) {
        SetColor(cr, outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The outline goes down before the fill and the path must survive it, because the fill
        // below uses the same path. The fill then covers the stroke's inner half, so a 9 pixel
        // outline shows about 4.5 pixels round each letter.
        StrokePx(cr, outlinePx, true);
    }
    SetColor(cr, fill);
    cairo_fill(cr);
}

// --- The board ----------------------------------------------------------------------------

void BillboardFrame(cairo_t* cr) {
    const double postW = 0.17 * kPxPerUnit, postX = 1.1 * kPxPerUnit;
    // Grass tufts at the posts' feet, then the posts and their brace behind the board.
    for (double side : {-1.0, 1.0}) {
        const double x = kFrameW / 2.0 + side * postX;
        EllipsePath(cr, {x, kFrameH - 6.0}, postW * 1.1, 6);
        SetColor(cr, pal::kGrassDark, 0.8);
        cairo_fill(cr);
        // The post starts 10 pixels below the face's upper edge, so the board painted later hides
        // its top, and it ends at the middle of its tuft.
        Post(cr, x, kFaceTop + 10, kFrameH - 6, postW);
    }
    // The crossed brace is stroked twice, 13 pixels dark and then 8 pixels of wood, leaving a 2.5
    // pixel outline on each side. The path is built again because the first stroke uses it up. Its
    // upper ends, 20 pixels below the face, vanish behind the ledge.
    cairo_move_to(cr, kFrameW / 2.0 - postX, kFaceBottom + 20);
    cairo_line_to(cr, kFrameW / 2.0 + postX, kFrameH - 40);
    cairo_move_to(cr, kFrameW / 2.0 + postX, kFaceBottom + 20);
    cairo_line_to(cr, kFrameW / 2.0 - postX, kFrameH - 40);
    SetColor(cr, kOutline);
    StrokePx(cr, 13);
    cairo_move_to(cr, kFrameW / 2.0 - postX, kFaceBottom + 20);
    cairo_line_to(cr, kFrameW / 2.0 + postX, kFrameH - 40);
    cairo_move_to(cr, kFrameW / 2.0 + postX, kFaceBottom + 20);
    cairo_line_to(cr, kFrameW / 2.0 - postX, kFrameH - 40);
    SetColor(cr, pal::kWood);
    StrokePx(cr, 8);

    // The frame: four planks round the face, a ledge under it and a cap over it.
    const double border = kFaceLeft;
    DropShadow(
        cr, [&] { RoundRect(cr, 2, 4, kFrameW - 4, kFaceBottom + border - 4, 10); }, 4, 0.3, 5);
    // Order matters here: the side planks go first so that the ledge and the cap cover their ends.
    // All four reach a few pixels into the face, and the bed painted after them trims their inner
    // edges to the exact opening.
    Plank(cr, 2, kFaceTop - 4, border, kFaceBottom - kFaceTop + 8, pal::kWood);
    Plank(cr, kFrameW - 2 - border, kFaceTop - 4, border, kFaceBottom - kFaceTop + 8, pal::kWood);
    Plank(cr, 2, kFaceBottom - 2, kFrameW - 4, border + 4, pal::kWoodLight);
    Plank(cr, 2, 4, kFrameW - 4, kFaceTop + 2, pal::kWoodLight);
    // The face's bed, should a picture ever let it show.
    cairo_rectangle(cr, kFaceLeft, kFaceTop, kFaceRight - kFaceLeft, kFaceBottom - kFaceTop);
    SetColor(cr, Rgb::Hex(0x3b2a1a));
    cairo_fill(cr);
    for (double x : {14.0, kFrameW - 14.0})
        for (double y : {kFaceTop + 14, kFaceBottom - 6}) Nail(cr, x, y);
    for (double x : {60.0, kFrameW / 2.0, kFrameW - 60.0}) Nail(cr, x, 4 + kFaceTop / 2);
}

void BlankFace(cairo_t* cr) {
    constexpr int planks = 4;
    // The cast keeps the division from truncating if the plank count stops dividing 288 evenly;
    // with four planks each is 72 high.
    const double h = kFaceH / static_cast<double>(planks);
    // The seed is fixed and one generator serves all the planks, so adding or removing a draw
    // changes the wood and grain of everything after it.
    Rng rng(77);
    for (int i = 0; i < planks; ++i) {
        const Rgb wood = Rgb::Hex(0xd9b27c).Shade(0.94 + 0.1 * rng.Unit());
        cairo_rectangle(cr, 0, i * h, kFaceW, h);
        SetColor(cr, wood);
        cairo_fill(cr);
        for (int g = 0; g < 5; ++g) {  // grain
            // Keeps the grain between 10.8 and 61.2 pixels down a 72 pixel plank, so even with the
            // 4 pixel wobble of the control points no line crosses a seam.
            const double y = i * h + h * rng.Range(0.15, 0.85);
            cairo_move_to(cr, rng.Range(0, 120), y);
            cairo_curve_to(cr, 160, y + rng.Range(-4, 4), 320, y + rng.Range(-4, 4), rng.Range(360, kFaceW),
                           y);
            SetColor(cr, wood.Shade(0.82), 0.6);
            StrokePx(cr, 1.6);
        }
        // The seam is drawn on the plank's upper edge, after its fill. On the lower edge, the next
        // plank's fill would cover half of it.
        cairo_move_to(cr, 0, i * h);
        cairo_line_to(cr, kFaceW, i * h);
        SetColor(cr, Rgb::Hex(0x7a5331));
        StrokePx(cr, 3);
    }
    for (double x : {18.0, kFaceW - 18.0})
        for (int i = 0; i < planks; ++i) Nail(cr, x, i * h + h / 2);
}

// --- The game's own ad ----------------------------------------------------------------------

void Bunting(cairo_t* cr, double y, int flags) {
    const double step = kFaceW / static_cast<double>(flags);
    cairo_move_to(cr, 0, y);
    // With control points at the thirds, x advances evenly along the curve, and the string hangs
    // 0.75 * 18 = 13.5 pixels at its middle.
    cairo_curve_to(cr, kFaceW / 3.0, y + 18, 2 * kFaceW / 3.0, y + 18, kFaceW, y);
    SetColor(cr, kOutline);
    StrokePx(cr, 2);
    const Rgb colours[] = {pal::kBanner, pal::kBannerGold, pal::kWater, pal::kMoney};
    for (int i = 0; i < flags; ++i) {
        // A sine with the same 13.5 pixel peak stands in for the curve, so the flags follow the
        // string closely without solving it. Changing the 18 here means changing it in the string
        // above as well.
        const double x = step * (i + 0.5), sag = 18 * std::sin(kPi * (x / kFaceW)) * 0.75;
        cairo_move_to(cr, x - step * 0.32, y + sag);
        cairo_line_to(cr, x + step * 0.32, y + sag);
        cairo_line_to(cr, x, y + sag + step * 0.55);
        cairo_close_path(cr);
        FillAndOutline(cr, colours[i % 4], 1.8);
    }
}

void FairPoster(cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, kFaceW, kFaceH);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, kFaceH);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.99, 0.93, 0.76);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.96, 0.8, 0.56);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    // The context holds its own reference to the gradient while it is the source, so this only
    // gives up the one from its creation.
    cairo_pattern_destroy(sky);
    // The striped tent, its flag and the grass it stands on.
    cairo_rectangle(cr, 0, kFaceH - 40, kFaceW, 40);
    SetColor(cr, pal::kGrass);
    cairo_fill(cr);
    // The base, at y 254, lies 6 pixels inside the grass that starts at 248, so the tent stands in
    // it and not on its edge.
    const double cx = kFaceW / 2.0, base = kFaceH - 34, top = 150, half = 150;
    for (int s = 0; s < 6; ++s) {
        // Six triangles share the apex, each with a 50 pixel slice of the base, from x 90 to 390.
        // The outline comes after them as one triangle, so no line separates the stripes.
        const double x0 = cx - half + s * (2 * half / 6), x1 = x0 + 2 * half / 6;
        cairo_move_to(cr, cx, top);
        cairo_line_to(cr, x0, base);
        cairo_line_to(cr, x1, base);
        cairo_close_path(cr);
        SetColor(cr, s % 2 ? Rgb{0.98, 0.96, 0.9} : pal::kBanner);
        cairo_fill(cr);
    }
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx - half, base);
    cairo_line_to(cr, cx + half, base);
    cairo_close_path(cr);
    SetColor(cr, kOutline);
    StrokePx(cr, 3);
    cairo_move_to(cr, cx - 26, base);
    cairo_line_to(cr, cx, base - 70);
    cairo_line_to(cr, cx + 26, base);
    cairo_close_path(cr);
    FillAndOutline(cr, Rgb::Hex(0x4a2e17), 2);
    cairo_move_to(cr, cx, top);
    cairo_line_to(cr, cx, top - 34);
    SetColor(cr, kOutline);
    StrokePx(cr, 3);
    cairo_move_to(cr, cx, top - 34);
    cairo_line_to(cr, cx + 30, top - 26);
    cairo_line_to(cr, cx, top - 18);
    cairo_close_path(cr);
    FillAndOutline(cr, pal::kBannerGold, 2);
    // Elixir flasks either side.
    for (double side : {-1.0, 1.0}) {
        const double x = cx + side * 196, y = kFaceH - 66;
        EllipsePath(cr, {x, y}, 22, 24);
        FillAndOutline(cr, pal::kElixir, 2.4);
        EllipsePath(cr, {x - 7, y - 8}, 6, 7);
        SetColor(cr, pal::kElixirLight, 0.9);
        cairo_fill(cr);
        // The neck ends at y - 20, past the flask's top at y - 24, and is painted last so that the
        // two join without a gap.
        cairo_rectangle(cr, x - 7, y - 42, 14, 20);
        FillAndOutline(cr, Rgb{0.86, 0.9, 0.95}, 2);
    }
    Bunting(cr, 4, 12);
    Lettering(cr, cx, 76, "GRAND FAIR", 62, pal::kBanner, Rgb{1, 1, 1}, 9);
}

void GoldPoster(cairo_t* cr) {
    const double cx = kFaceW / 2.0;
    cairo_rectangle(cr, 0, 0, kFaceW, kFaceH);
    SetColor(cr, Rgb::Hex(0x22335e));
    cairo_fill(cr);
    // Rays from the hoard.
    for (int i = 0; i < 14; ++i) {
        // Angles from pi to 2 pi point upwards because y grows downwards. Each ray fills half of
        // its 12.9 degree share, leaving equal gaps. The 600 pixel length passes the farthest
        // corner, about 345 away, and the sheet's edge cuts off the rest.
        const double a0 = kPi + i * kPi / 14, a1 = a0 + kPi / 28;
        cairo_move_to(cr, cx, kFaceH - 40);
        cairo_line_to(cr, cx + 600 * std::cos(a0), kFaceH - 40 + 600 * std::sin(a0));
        cairo_line_to(cr, cx + 600 * std::cos(a1), kFaceH - 40 + 600 * std::sin(a1));
        cairo_close_path(cr);
        SetColor(cr, Rgb::Hex(0x33508a));
        cairo_fill(cr);
    }
    // A heap of coins, back rows first.
    Rng rng(9);
    for (int row = 0; row < 4; ++row) {
        // Rows hold 9, 7, 5 and 3 coins, from the lowest at y 266 up to y 200, each painted over
        // the one below it.
        const int count = 9 - 2 * row;
        const double y = kFaceH - 22 - row * 22, spread = 34;
        for (int i = 0; i < count; ++i) {
            // Subtracting half of count - 1 centres the row: nine coins run from x 104 to 376,
            // before a jitter of up to 5 pixels.
            const double x = cx + (i - (count - 1) / 2.0) * spread + rng.Range(-5, 5);
            EllipsePath(cr, {x, y + 5}, 24, 10);
            SetColor(cr, pal::kGoldDark);
            cairo_fill(cr);
            EllipsePath(cr, {x, y}, 24, 10);
            FillAndOutline(cr, pal::kGold, 2);
            EllipsePath(cr, {x - 6, y - 2}, 8, 3);
            SetColor(cr, Rgb{1, 0.96, 0.7}, 0.8);
            cairo_fill(cr);
        }
    }
    Lettering(cr, cx, 70, "GOLD RUSH", 66, pal::kGold, Rgb::Hex(0x5b3b0c), 9);
    // An outline width of 0 makes Lettering skip the stroke, so the outline colour passed here has
    // no effect.
    Lettering(cr, cx, 132, "dig deeper, store more", 26, Rgb{1, 1, 1}, Rgb::Hex(0x22335e), 0);
}

// --- The community button -------------------------------------------------------------------

// Two heads and shoulders, the nearer one larger, at unit size round the origin.
void Friends(cairo_t* cr) {
    auto person = [cr](double x, double y, double s, Rgb shirt) {
        cairo_new_sub_path(cr);
        // From pi to 2 pi the arc is the upper half of a circle, and closing it gives the
        // shoulders a flat base. The head reaches 0.12 * s below their top and is painted second,
        // so it covers the overlap.
        cairo_arc(cr, x, y + 0.55 * s, 0.55 * s, kPi, 2 * kPi);
        cairo_close_path(cr);
        SetColor(cr, shirt);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb::Hex(0x1f3a1a));
        StrokePx(cr, 3);
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y - 0.18 * s, 0.3 * s, 0, 2 * kPi);
        SetColor(cr, pal::kSkin);
        cairo_fill_preserve(cr);
        SetColor(cr, Rgb::Hex(0x1f3a1a));
        StrokePx(cr, 3);
    };
    // The farther person must come first, since the nearer one's shoulders overlap it.
    person(-0.36, -0.05, 0.95, Rgb::Hex(0xe9d9a8));
    person(0.3, 0.12, 1.1, Rgb{0.98, 0.98, 0.95});
}

void CommunityButton(cairo_t* cr, const Cell& cell, bool pressed) {
    RoundButton(cr, cell, pressed, ButtonStyle::Green, Symbol::None);
    // Where RoundButton puts its symbol: its face, sunk by the lip when pressed.
    constexpr double kLip = 7;
    const double r = std::min(cell.w, cell.h) / 2.0 - 10;
    cairo_save(cr);
    // Moving before scaling keeps the offset in pixels. In a 176 cell the origin is at y 84.5, or
    // 90.5 when pressed, and r is 78, so one unit of Friends becomes about 48 pixels.
    cairo_translate(cr, cell.w / 2.0, cell.h / 2.0 - kLip / 2 + (pressed ? kLip - 1 : 0));
    cairo_scale(cr, r * 0.62, r * 0.62);
    Friends(cr);
    cairo_restore(cr);
}

// Builds a sheet with one picture filling its cell, the cell's second pair of numbers being its
// middle. Fields not set here keep Sheet's defaults.
Sheet Picture(std::string file, int w, int h, PaintFn paint) {
    Sheet s;
    s.file = std::move(file);
    s.cell = Cell{w, h, w / 2.0, h / 2.0};
    s.paint = std::move(paint);
    return s;
}

}  // namespace

// Appends the six pictures to the catalogue; nothing is painted here, only stored as callbacks.
// The frame, blank face and poster painters ignore the cell and draw to the constants above, so
// the sizes given to Picture must be those same constants.
void AddServicesPictures(Catalogue& c) {
    c.sheets.push_back(Picture("Sprites/BillboardFrame", kFrameW, kFrameH,
                               [](cairo_t* cr, const Cell&, int) { BillboardFrame(cr); }));
    c.sheets.push_back(Picture("Sprites/BillboardBlank", kFaceW, kFaceH,
                               [](cairo_t* cr, const Cell&, int) { BlankFace(cr); }));
    c.sheets.push_back(
        Picture("Ads/Image1", kFaceW, kFaceH, [](cairo_t* cr, const Cell&, int) { FairPoster(cr); }));
    c.sheets.push_back(
        Picture("Ads/Image2", kFaceW, kFaceH, [](cairo_t* cr, const Cell&, int) { GoldPoster(cr); }));
    // pressed is captured by value because the stored painter outlives the loop variable.
    for (bool pressed : {false, true})
        c.sheets.push_back(
            Picture(pressed ? "UI/CommunityButtonPressed" : "UI/CommunityButton", 176, 176,
                    [pressed](cairo_t* cr, const Cell& cell, int) { CommunityButton(cr, cell, pressed); }));
}

}  // namespace art
