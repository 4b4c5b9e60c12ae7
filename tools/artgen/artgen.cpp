// artgen - Stockade's art generator.
//
// Draws every sprite sheet, effect, overlay, icon and the ground texture with Cairo
// and writes them as PNG files; it runs at build time, so no pictures ship with the
// source tree. The output is the same bytes on every run.
//
// Usage:
//   artgen OUT_DIR                                  every picture, under OUT_DIR/Sprites and OUT_DIR/UI
//   artgen --catalogue FILE                         the sprite catalogue matching those pictures
//   artgen --icons DIR [SIZE...]                    the game's icon as DIR/icon-SIZE.png, a square of
//                                                   SIZE pixels for each size (default: 64 and 192)
//   artgen --contact-sheet FILE.png [--assets DIR]  every catalogue sprite on one page, labelled
//   artgen --preview FILE.png [--scene FILE.json] [--assets DIR]
//                                                   a base laid out roughly as the game shows it
// With --assets the pictures are read from a folder artgen wrote; otherwise they are
// drawn afresh. A scene is a layout as the game stores one ({"items":[{"itemId",
// "posX", "posZ"}, ...]}); without one the preview shows a small base with one of
// everything. Both pictures place every quad from the catalogue's own numbers, so
// they also show whether the offsets and scales are right.

#include <atomic>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <png.h>

#include "art.h"

namespace {

namespace fs = std::filesystem;
using namespace art;

// --- Rendering ------------------------------------------------------------------

struct SurfaceDeleter {
    // unique_ptr calls this just for a non-null pointer, so an empty Surface needs no check here.
    // It drops the one reference the Surface owns; a cairo context drawing on the surface holds
    // its own.
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Lays the cells out row by row: with 4 columns, frame 5 lands in column 1, row 1. The painter is
// handed the uncropped cell and draws in its coordinates; the translation and clip below do the
// cropping, so painters need not know about it.
Surface Render(const Sheet& s) {
    // The format chosen here also decides the PNG's channels, since WritePng looks at the surface
    // and not at the sheet.
    const cairo_format_t format = s.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    const Cell out = s.Written();
    Surface surface(cairo_image_surface_create(format, s.columns * out.w, s.rows * out.h));
    cairo_t* cr = cairo_create(surface.get());
    for (int f = 0; f < s.cells; ++f) {
        cairo_save(cr);
        // The crop is subtracted so that the kept part starts at the slot's corner. With a written
        // width of 50 and crop.x 10, column 2 has its origin at 90, and painted x 10 lands at 100,
        // where the slot begins.
        cairo_translate(cr, (f % s.columns) * out.w - s.crop.x, (f / s.columns) * out.h - s.crop.y);
        // Without this clip, ink outside the crop would spill into the neighbouring frames of the
        // sheet.
        cairo_rectangle(cr, s.crop.x, s.crop.y, out.w, out.h);
        cairo_clip(cr);
        s.paint(cr, s.cell, f);
        // Undoes the translation and the clip together. Otherwise the offsets would add up from
        // frame to frame and the clips would intersect to nothing.
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
}

// Writes a surface as an 8-bit PNG with straight (not premultiplied) alpha. A light
// compression level keeps a clean build quick; the files stay small anyway.
bool WritePng(cairo_surface_t* surface, const fs::path& file) {
    // The error code is ignored on purpose: a bare file name has no parent to create, and a folder
    // that could not be made shows up as a failed fopen below.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    // Rows are stepped by the stride, which cairo may pad, and not by the width.
    const int stride = cairo_image_surface_get_stride(surface);
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Four bytes a pixel are enough for both layouts; without alpha just the first three quarters
    // are filled. The buffer is built before setjmp so that a longjmp does not skip its
    // destructor.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 4);
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = png && info;  // survives the longjmp of a libpng error
    // A libpng error in the calls below jumps back to this setjmp, which then returns non-zero.
    // The result becomes false and control goes on to the shared cleanup, so the libpng structs
    // and the file are released on that path too.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    else if (ok) {
        png_init_io(png, out);
        png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 3);
        png_write_info(png, info);
        for (int y = 0; y < h; ++y) {
            // Cairo keeps a pixel as one native-endian 32-bit number with alpha in the top byte.
            // Reading it whole and shifting gives the right channels on either byte order.
            const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
            unsigned char* o = row.data();
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = px[x];
                // The top byte of an RGB24 pixel is undefined, so it must not be read as alpha.
                const unsigned a = alpha ? p >> 24 : 255;
                // Divides the alpha back out, rounding to nearest: c = 64 at a = 128 gives (16320
                // + 64) / 128 = 128. At a = 255 the channel comes out unchanged, and a = 0 is
                // handled apart to avoid dividing by zero.
                auto straight = [a](unsigned c) { return a == 0 ? 0u : (c * 255 + a / 2) / a; };
                *o++ = static_cast<unsigned char>(straight((p >> 16) & 255));
                *o++ = static_cast<unsigned char>(straight((p >> 8) & 255));
                *o++ = static_cast<unsigned char>(straight(p & 255));
                if (alpha) *o++ = static_cast<unsigned char>(a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is already false. Its result
    // counts because buffered bytes may reach the disk just then, and a full disk would otherwise
    // pass unnoticed.
    return std::fclose(out) == 0 && ok;
}

// Renders (and optionally writes) every sheet, spread over the machine's cores.
bool RenderAll(const std::vector<const Sheet*>& sheets, const fs::path* outDir,
               std::map<std::string, Surface>* keep) {
    // Shared by the workers, hence atomic. It only goes from true to false, so one failed sheet
    // makes the whole run fail while the others are still drawn.
    std::atomic<bool> ok{true};
    // Sized in advance so that each worker fills its own slot without a lock. The map cannot take
    // insertions from several threads, so it is filled after the parallel part.
    std::vector<Surface> results(sheets.size());
    ParallelFor(sheets.size(), [&](size_t i) {
        Surface s = Render(*sheets[i]);
        if (outDir && !WritePng(s.get(), *outDir / (sheets[i]->file + ".png"))) {
            std::cerr << "artgen: cannot write " << (*outDir / (sheets[i]->file + ".png")).string() << '\n';
            ok = false;
        }
        // When nothing is to be kept, the surface is freed at the end of this call, so a build run
        // does not hold the whole set of pictures in memory.
        if (keep) results[i] = std::move(s);
    });
    if (keep)
        for (size_t i = 0; i < sheets.size(); ++i) (*keep)[sheets[i]->file] = std::move(results[i]);
    return ok;
}

// Every sheet, the biggest first so that no core is left with it at the end.
std::vector<const Sheet*> Everything() {
    // The pointers lead into the catalogue that is built once, so they stay valid after this
    // function returns.
    std::vector<const Sheet*> all;
    for (const Sheet& s : TheCatalogue().sheets) all.push_back(&s);
    // The cast comes first so that the whole product is computed as long.
    auto area = [](const Sheet* s) { return static_cast<long>(s->columns) * s->cell.w * s->rows * s->cell.h; };  // as painted
    std::stable_sort(all.begin(), all.end(), [&](const Sheet* a, const Sheet* b) { return area(a) > area(b); });
    return all;
}

// Pictures for the contact sheet and the preview: read from a folder or drawn now.
class Pictures {
public:
    // Without a folder the pictures are drawn up front, and Get is then a plain lookup. With one,
    // nothing is read until Get asks for it.
    explicit Pictures(std::optional<fs::path> dir) : dir_(std::move(dir)) {
        if (dir_) return;
        RenderAll(Everything(), nullptr, &drawn_);
    }
    // The whole sheet, or nullptr when it cannot be found.
    cairo_surface_t* Get(const std::string& file) {
        // A failed read is remembered as a null entry, so it is found here next time and its
        // message is printed once per file.
        auto it = drawn_.find(file);
        if (it != drawn_.end()) return it->second.get();
        if (!dir_) return nullptr;
        // Cairo reports a missing or broken PNG through the status of a non-null error surface, so
        // the pointer itself tells nothing.
        Surface s(cairo_image_surface_create_from_png((*dir_ / (file + ".png")).c_str()));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
            std::cerr << "artgen: cannot read " << (*dir_ / (file + ".png")).string() << '\n';
            s.reset();
        }
        // The map keeps ownership; callers must not destroy the pointer. It stays valid while this
        // object lives, as later insertions into a std::map do not move its entries.
        return (drawn_[file] = std::move(s)).get();
    }

private:
    std::optional<fs::path> dir_;
    std::map<std::string, Surface> drawn_;
};

// --- The catalogue --------------------------------------------------------------

// Shortest decimal that reads back as the same float; whole numbers without a point.
std::string Number(float v) {
    // to_chars ignores the locale, so the decimal sign is a point everywhere, as JSON requires. It
    // writes no terminating zero, which is why the string is built from the two ends. 32
    // characters hold the shortest form of any float.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    return std::string(buffer, end);
}

// The offsets are in pixels at the reference zoom, half the painted ones, with offsetY pointing
// up. Multiplied by 2.56, scale is the quad's width in those same pixels.
struct Placement {
    float offsetX = 0, offsetY = 0, scale = 100;
};

// Where the game puts a cell's quad so that the footprint diamond lands on the item.
Placement PlacementOf(const Cell& c) {
    // A 128 by 64 cell centred at (64, 32) gets scale 64 / 2.56 = 25 and no offset. If its
    // footprint centre sat at (54, 42) instead, both offsets would be 5: the quad moves right and
    // up until that point is over the item. DrawQuad applies these numbers in reverse, so the two
    // must change together.
    Placement p;
    p.scale = static_cast<float>(c.w / 2.0 / 2.56);
    p.offsetX = static_cast<float>((c.w / 2.0 - c.cx) / 2.0);
    p.offsetY = static_cast<float>((c.cy - c.h / 2.0) / 2.0);
    return p;
}

// A null sheet stands for a facing that is not drawn. It still gets an object with the full set of
// members, so each facing in the output has the same shape.
std::string TextureJson(const Sheet* s) {
    std::ostringstream o;
    if (!s) {
        o << R"({"texture":"","offsetX":0,"offsetY":0,"scale":100,"numberOfColumns":1,"numberOfRows":1,)"
          << R"("framesCount":1,"fps":1})";
        return o.str();
    }
    // Uses the cell as written, after cropping, because the offsets must fit the PNG on disk. The
    // file name below goes in unescaped, so names in the table must hold no quotes or backslashes.
    const Placement p = PlacementOf(s->Written());
    o << R"({"texture":")" << s->file << R"(","offsetX":)" << Number(p.offsetX) << R"(,"offsetY":)"
      << Number(p.offsetY) << R"(,"scale":)" << Number(p.scale) << R"(,"numberOfColumns":)" << s->columns
      << R"(,"numberOfRows":)" << s->rows << R"(,"framesCount":)" << s->frames << R"(,"fps":)" << s->fps << "}";
    return o.str();
}

std::string CatalogueJson() {
    const Catalogue& c = TheCatalogue();
    // Indexed by Facing, so the order here must follow that enum.
    static const char* const kKeys[kFacings] = {"bottomTexture", "bottomRightTexture", "rightTexture",
                                                "topRightTexture", "topTexture"};
    std::ostringstream o;
    o << "{\"list\":[\n";
    for (size_t i = 0; i < c.sprites.size(); ++i) {
        const SpriteDef& s = c.sprites[i];
        o << "{\"id\":" << s.id << ",\"name\":" << nlohmann::json(s.name).dump() << ",\"gridSize\":" << s.gridSize
          << ",\"renderingLayer\":" << s.layer << ",\"renderingOrder\":" << s.order;
        for (int f = 0; f < kFacings; ++f)
            o << ",\"" << kKeys[f] << "\":" << TextureJson(s.textures[f].empty() ? nullptr : c.FindSheet(s.textures[f]));
        // JSON allows no comma after the last element, so the final sprite gets just the line
        // break.
        o << "}" << (i + 1 < c.sprites.size() ? ",\n" : "\n");
    }
    o << "]}\n";
    return o.str();
}

// --- Looking at it --------------------------------------------------------------

void Label(cairo_t* cr, double x, double y, const std::string& text, double size, bool bold, Rgb color) {
    // The point (x, y) is the left end of the text's baseline, not its top corner. The text is
    // drawn twice: a dark copy one pixel down and right, then the coloured one over it, to stay
    // legible on grass and art.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x + 1, y + 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_show_text(cr, text.c_str());
    // Showing text moves the current point to its end, so it has to be set again for the second
    // copy.
    cairo_move_to(cr, x, y);
    SetColor(cr, color);
    cairo_show_text(cr, text.c_str());
}

// Draws frame `frame` of a sheet as the game would, at the reference zoom times `zoom`,
// for an item of `itemGrid` cells whose footprint centre is at (x, y).
void DrawQuad(cairo_t* cr, cairo_surface_t* sheetImage, const Sheet& s, int frame, int spriteGrid, int itemGrid,
              double x, double y, double zoom, bool mirror = false) {
    // A picture that could not be loaded is left out, and the rest of the page is still drawn.
    if (!sheetImage) return;
    const Cell cell = s.Written();
    const Placement p = PlacementOf(cell);
    // The product is a double from the left, so the grid ratio is not cut to a whole number. A 128
    // px cell is 64 px wide on its own grid size; a sprite made for 2 cells on an item of 3 is
    // drawn 1.5 times as large, 96 px.
    const double w = p.scale * 2.56 * itemGrid / spriteGrid * zoom;
    const double h = w * cell.h / cell.w;
    const double qx = x + p.offsetX * zoom * itemGrid / spriteGrid, qy = y - p.offsetY * zoom * itemGrid / spriteGrid;
    // Wraps on the painted cells rather than the animation's frames, since a sheet may hold more
    // cells than it plays. The lower bound of 1 keeps the remainder from dividing by zero.
    frame %= std::max(1, s.cells);
    cairo_save(cr);
    // The origin goes to the quad's centre before the optional flip, so mirroring turns the
    // picture in place. The offset in qx is applied outside the flip and keeps its sign.
    cairo_translate(cr, qx, qy);
    if (mirror) cairo_scale(cr, -1, 1);
    // The whole sheet is the source below, so this clip is what hides its other frames.
    cairo_rectangle(cr, -w / 2, -h / 2, w, h);
    cairo_clip(cr);
    cairo_translate(cr, -w / 2, -h / 2);
    cairo_scale(cr, w / cell.w, h / cell.h);
    // Units are now sheet pixels, and the sheet is shifted until the wanted frame starts at the
    // origin. With 4 columns, frame 6 sits in column 2, row 1, giving a shift of two cell widths
    // left and one cell height up.
    cairo_set_source_surface(cr, sheetImage, -(frame % s.columns) * cell.w, -(frame / s.columns) * cell.h);
    // Setting a source surface makes a new pattern with the default filter, so the filter has to
    // be set after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Outlines a footprint of n by n cells centred at (x, y). One cell is 64 by 32 px at zoom 1, so n
// = 3 gives a diamond of 192 by 96.
void DiamondOutline(cairo_t* cr, double x, double y, double n, double zoom) {
    const double hw = n * 32 * zoom, hh = n * 16 * zoom;
    cairo_move_to(cr, x, y - hh);
    cairo_line_to(cr, x + hw, y);
    cairo_line_to(cr, x, y + hh);
    cairo_line_to(cr, x - hw, y);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

const Rgb kPageGrass = Rgb::Hex(0x7aab4a);

// Works in two passes because the page's height depends on the layout: first it measures a tile
// for each sprite and each unused sheet and flows them into rows, then it creates the page and
// draws. Returns the exit code, 1 if the page cannot be written.
int ContactSheet(const fs::path& out, std::optional<fs::path> assets) {
    const Catalogue& c = TheCatalogue();
    Pictures pictures(assets);
    // Exactly one of the two pointers is set. Inside this function the name hides the painter Tile
    // from art.h.
    struct Tile {
        const SpriteDef* sprite = nullptr;
        const Sheet* loose = nullptr;
        double w = 0, h = 0, below = 0;  // size, and how far below the diamond centre it reaches
    };
    std::vector<Tile> tiles;
    // Measures one facing around its footprint centre, never smaller than the footprint diamond.
    // The width counts the offset twice because the facing is centred on its diamond: a quad 100
    // wide and shifted by 5 reaches 55 to one side and so needs 110.
    auto extent = [](const Sheet& s, int grid, double& w, double& above, double& below) {
        const Cell cell = s.Written();
        const Placement p = PlacementOf(cell);
        const double qw = p.scale * 2.56, qh = qw * cell.h / cell.w;
        w = std::max({qw + 2 * std::abs(p.offsetX), grid * 64.0});
        above = std::max(qh / 2 + p.offsetY, grid * 16.0);
        below = std::max(qh / 2 - p.offsetY, grid * 16.0);
    };
    for (const SpriteDef& s : c.sprites) {
        Tile t{&s};
        double above = 0, below = 0, width = 0;
        // Facings stand side by side with 8 px between them, their diamonds on one line, so the
        // tile takes the largest reach above and below of any facing. The drawing pass steps by
        // the same w + 8, and the two must agree.
        for (const std::string& file : s.textures) {
            const Sheet* sheet = file.empty() ? nullptr : c.FindSheet(file);
            if (!sheet) continue;
            double w, a, b;
            extent(*sheet, s.gridSize, w, a, b);
            width += w + 8;
            above = std::max(above, a), below = std::max(below, b);
        }
        // At least 150 px leaves room for the labels, and the extra 36 in the height is the strip
        // at the top where they are written.
        t.w = std::max(width, 150.0);
        t.h = above + below + 36;
        t.below = below;
        tiles.push_back(t);
    }
    std::vector<const Sheet*> loose;
    // Sheets that no sprite names get a tile of their own, showing the whole sheet with its frames
    // and not just the first.
    for (const Sheet& s : c.sheets) {
        bool used = false;
        for (const SpriteDef& d : c.sprites)
            for (const std::string& f : d.textures) used |= f == s.file;
        if (used) continue;
        Tile t{nullptr, &s};
        // The same zoom is worked out again when the tile is drawn; if one changes, so must the
        // other, or the picture no longer fits its tile.
        const double zoom = s.file == "Sprites/Ground" ? 0.125 : 0.5;
        t.w = std::max(150.0, s.columns * s.cell.w * zoom);
        t.h = s.rows * s.cell.h * zoom + 36;
        tiles.push_back(t);
    }
    // Flow the tiles into rows.
    const double pageW = 2600, gap = 14;
    struct Spot {
        Tile tile;
        double x, y;
    };
    std::vector<Spot> placed;
    // The first row starts at 70 to leave room for the headline.
    double x = gap, y = 70, rowH = 0;
    for (const Tile& t : tiles) {
        // Starts a new row when the tile would cross the right margin: at x = 2500 a tile of 150
        // ends at 2650, beyond 2586. The second test lets a tile wider than the page stay at the
        // start of a row instead of leaving an empty row behind.
        if (x + t.w > pageW - gap && x > gap) {
            x = gap;
            y += rowH + gap;
            rowH = 0;
        }
        placed.push_back({t, x, y});
        x += t.w + gap;
        rowH = std::max(rowH, t.h);
    }
    // The loop adds a row's height just when it wraps, so the last row is added here.
    const int pageH = static_cast<int>(y + rowH + gap);
    Surface page(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(pageW), pageH));
    cairo_t* cr = cairo_create(page.get());
    SetColor(cr, kPageGrass);
    cairo_paint(cr);
    Label(cr, gap, 40, "Stockade sprites: " + std::to_string(c.sprites.size()) + " in the catalogue, " +
                           std::to_string(c.sheets.size()) + " pictures (first frame of each, at the reference zoom)",
          26, true, Rgb{1, 1, 1});
    for (const Spot& pl : placed) {
        const Tile& t = pl.tile;
        cairo_rectangle(cr, pl.x, pl.y, t.w, t.h);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
        cairo_fill(cr);
        if (t.sprite) {
            const SpriteDef& s = *t.sprite;
            // The animation figures in the label come from the bottom facing alone.
            const Sheet* first = c.FindSheet(s.textures[0]);
            char info[96];
            std::snprintf(info, sizeof info, "L%d o%d  %dx%d", s.layer, s.order, s.gridSize, s.gridSize);
            if (first && first->frames > 1)
                std::snprintf(info + std::strlen(info), sizeof info - std::strlen(info), "  %df @%d", first->frames,
                              first->fps);
            Label(cr, pl.x + 4, pl.y + 14, std::to_string(s.id) + " " + s.name, 13, true, Rgb{1, 1, 1});
            Label(cr, pl.x + 4, pl.y + 29, info, 11, false, Rgb::Hex(0xf0f0d0));
            double fx = pl.x + 4;
            for (const std::string& file : s.textures) {
                const Sheet* sheet = file.empty() ? nullptr : c.FindSheet(file);
                if (!sheet) continue;
                double w, a, b;
                extent(*sheet, s.gridSize, w, a, b);
                // Measured up from the tile's bottom edge by the deepest reach below, which puts
                // the facings' diamonds at one height and leaves the label strip clear.
                const double cx = fx + w / 2, cy = pl.y + t.h - t.below;
                DiamondOutline(cr, cx, cy, s.gridSize, 1.0);
                DrawQuad(cr, pictures.Get(file), *sheet, 0, s.gridSize, s.gridSize, cx, cy, 1.0);
                fx += w + 8;
            }
        } else {
            const Sheet& s = *t.loose;
            const double zoom = s.file == "Sprites/Ground" ? 0.125 : 0.5;
            Label(cr, pl.x + 4, pl.y + 14, s.file, 13, true, Rgb{1, 1, 1});
            std::string size = std::to_string(s.cell.w) + "x" + std::to_string(s.cell.h);
            if (s.frames > 1) size.append("  ").append(std::to_string(s.frames)).append("f");
            Label(cr, pl.x + 4, pl.y + 29, size, 11, false, Rgb::Hex(0xf0f0d0));
            if (cairo_surface_t* img = pictures.Get(s.file)) {
                cairo_save(cr);
                cairo_translate(cr, pl.x, pl.y + 36);
                cairo_scale(cr, zoom, zoom);
                cairo_set_source_surface(cr, img, 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
    }
    // The context holds the last font used, so it has to go before the font caches are reset.
    // Fontconfig is shut down after cairo, whose cached fonts refer to it.
    cairo_destroy(cr);
    // Let go of the fonts the labels loaded, so that leak checkers stay quiet.
    cairo_debug_reset_static_data();
    FcFini();
    if (!WritePng(page.get(), out)) {
        std::cerr << "artgen: cannot write " << out.string() << '\n';
        return 1;
    }
    return 0;
}

// --- Preview --------------------------------------------------------------------

struct Placed {
    int itemId;
    // The corner with the lowest x and z: Preview adds half the footprint to both to find the
    // centre.
    double x, z;  // footprint corner
    int state = 0;  // 0 idle, 1 walk, 2 attack, 3 destroyed
    int facing = 0;
    // Flips the drawn facing left to right, so that kRight, for one, can show somebody facing
    // left.
    bool mirror = false;
    double lift = 0;  // world units above the ground (the tower's archer)
    int frame = 0;
};

// A small show base with one of everything, when no scene is given.
std::vector<Placed> ShowBase() {
    std::vector<Placed> v{
        {2496, 20, 20}, {3635, 26, 21}, {2728, 15, 21}, {8833, 20, 16}, {4764, 25, 16}, {1712, 16, 17},
        {3265, 24, 25}, {9074, 20, 25}, {4856, 16, 25}, {2090, 28, 25}, {6677, 28, 20}, {6871, 10, 14},
        {3336, 29, 17}, {2949, 12, 25}, {1251, 14, 28}, {5341, 12, 28}, {5341, 13, 29}, {5341, 11, 27},
    };
    // A walled corner: a line along x, a line along z, and a lone post.
    for (int i = 0; i < 6; ++i) v.push_back({7666, 14.0 + i, 12});
    // Starts at 1 because the line along x has already put a wall on the shared corner (14, 12).
    for (int i = 1; i < 5; ++i) v.push_back({7666, 14, 12.0 + i});
    v.push_back({7666, 22, 13});
    // Some people.
    v.push_back({3823, 25, 23, 0, kBottom});
    // The values after the position are state, facing, mirror, lift and frame: this one attacks,
    // unmirrored and on the ground, at frame 2.
    v.push_back({3823, 27, 23.5, 2, kRight, false, 0, 2});
    v.push_back({6704, 16, 22, 0, kBottomRight});
    v.push_back({6704, 17, 22.5, 1, kRight, true, 0, 3});
    v.push_back({5492, 16.5, 23, 2, kTopRight, false, 0, 3});
    v.push_back({5492, 17.2, 21.5, 0, kBottom});
    // Ruins.
    v.push_back({8833, 32, 14, 3});
    v.push_back({7666, 21, 13, 3});
    return v;
}

// Gives nullopt for a file that cannot be opened, is not JSON or has no items array. An empty
// array is a valid scene and gives an empty list.
std::optional<std::vector<Placed>> LoadScene(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    // The last argument turns parse exceptions off; bad input comes back as a discarded value
    // instead.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("items") || !j["items"].is_array()) return std::nullopt;
    std::vector<Placed> v;
    try {
        // Entries that are not objects are skipped and absent members count as 0. A member of the
        // wrong type, such as a posX given as text, makes value() throw and rejects the whole
        // scene.
        for (const auto& e : j["items"])
            if (e.is_object()) v.push_back({e.value("itemId", 0), e.value("posX", 0.0), e.value("posZ", 0.0)});
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a member of the wrong kind
    }
    return v;
}

// Takes the items by value because it adds to them and changes them. The order matters: the
// archers are added before the crop is measured and the quads are gathered, and the wall frames
// are set before anything is drawn.
int Preview(const fs::path& out, std::optional<fs::path> assets, std::vector<Placed> items) {
    const Catalogue& c = TheCatalogue();
    Pictures pictures(assets);
    auto itemArt = [&](int id) -> const ItemArt* {
        for (const ItemArt& a : c.items)
            if (a.itemId == id) return &a;
        return nullptr;
    };
    auto sprite = [&](int id) -> const SpriteDef* {
        for (const SpriteDef& s : c.sprites)
            if (s.id == id) return &s;
        return nullptr;
    };
    // An item has no size of its own here, so it is taken from its first idle sprite on the sprite
    // layer; ground and shadow sprites are passed over. Unknown items count as one cell.
    auto gridOf = [&](int id) {
        const ItemArt* a = itemArt(id);
        if (!a) return 1;
        for (int sid : a->idle)
            if (const SpriteDef* s = sprite(sid); s && s->layer == kSprite) return s->gridSize;
        return 1;
    };
    // Every tower gets its archer, as the game does.
    const size_t count = items.size();
    // The bound was read before the loop, so the archers being appended are not visited. The 1.2
    // is the lift that stands the archer on top of the tower.
    for (size_t i = 0; i < count; ++i)
        if (items[i].itemId == 4764) items.push_back({1502, items[i].x + 1, items[i].z + 1, 0, kBottom, false, 1.2});
    // Walls look at their neighbours toward +x and +z.
    std::map<std::pair<int, int>, bool> walls;
    // Destroyed walls are left out, so a standing wall does not reach out to join rubble.
    for (const Placed& p : items)
        if (p.itemId == 7666 && p.state != 3) walls[{static_cast<int>(p.x), static_cast<int>(p.z)}] = true;
    // Bit 1 means a neighbour at x + 1 and bit 2 one at z + 1. In the show base the corner at (14,
    // 12) has both and gets frame 3, (14, 13) gets 2, and the end at (19, 12) gets 0. The wall on
    // the low side draws the join.
    for (Placed& p : items)
        if (p.itemId == 7666 && p.state != 3)
            p.frame = (walls.count({static_cast<int>(p.x) + 1, static_cast<int>(p.z)}) ? 1 : 0) +
                      (walls.count({static_cast<int>(p.x), static_cast<int>(p.z) + 1}) ? 2 : 0);

    // Crop to the items, a few cells around.
    double x0 = 44, z0 = 44, x1 = 0, z1 = 0;
    // The bounds start inside out, at the far edges of the 44-cell map, so the first item sets
    // them.
    for (const Placed& p : items) {
        const int n = gridOf(p.itemId);
        x0 = std::min(x0, p.x), z0 = std::min(z0, p.z), x1 = std::max(x1, p.x + n), z1 = std::max(z1, p.z + n);
    }
    x0 = std::max(0.0, x0 - 3), z0 = std::max(0.0, z0 - 3), x1 = std::min(44.0, x1 + 3), z1 = std::min(44.0, z1 + 3);
    // Turns map coordinates into page pixels: one cell along x goes 32 right and 16 up, one along
    // z goes 32 left and 16 up, and height goes straight up. A larger x + z is therefore further
    // back. kPxY is halved because the art is painted at 2x.
    auto screen = [](double x, double y, double z) { return V2{32 * (x - z), -16 * (x + z) - kPxY / 2 * y}; };
    // Each edge of the page comes from a different corner of the cropped area: (x0, z1) is
    // leftmost, (x1, z0) rightmost, (x1, z1) topmost and (x0, z0) lowest. The 200 px at the top
    // leave room for tall buildings on the back cells.
    const double left = screen(x0, 0, z1).x, right = screen(x1, 0, z0).x;
    const double top = screen(x1, 0, z1).y - 200, bottom = screen(x0, 0, z0).y + 20;
    const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
    Surface page(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    cairo_t* cr = cairo_create(page.get());
    cairo_set_source_rgb(cr, 0.33, 0.45, 0.25);
    cairo_paint(cr);
    cairo_translate(cr, -left, -top);
    // Without the ground picture the page keeps the flat green painted above.
    if (cairo_surface_t* ground = pictures.Get("Sprites/Ground")) {
        // Map cells per picture pixel, the picture being stretched over the whole 44-cell map.
        const double s = 44.0 / cairo_image_surface_get_width(ground);
        cairo_save(cr);
        cairo_matrix_t m;
        // The same projection as screen() at height 0, with picture columns along x and rows along
        // z. For a picture 880 px wide s is 0.05, so pixel (20, 0) is one cell along x and lands
        // at (32, -16).
        cairo_matrix_init(&m, 32 * s, -16 * s, -32 * s, -16 * s, 0, 0);
        cairo_transform(cr, &m);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(ground), cairo_image_surface_get_height(ground));
        cairo_set_source_surface(cr, ground, 0, 0);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // One sprite of one item, waiting to be sorted. It refers to its item by index.
    struct Quad {
        int layer, order;
        double depth;
        size_t item;
        const SpriteDef* sprite;
    };
    std::vector<Quad> quads;
    for (size_t i = 0; i < items.size(); ++i) {
        const Placed& p = items[i];
        const ItemArt* a = itemArt(p.itemId);
        // A scene may name items the catalogue does not have; they are left out.
        if (!a) continue;
        const std::vector<int>& list = p.state == 1 ? a->walk : p.state == 2 ? a->attack : p.state == 3 ? a->destroyed : a->idle;
        const int n = gridOf(p.itemId);
        // The depth of the footprint's centre, larger meaning further back. The lift brings an
        // item forward: for a tower at (25, 16) the archer has 26 + 17 - 2.4 = 40.6 against the
        // tower's 41, before each adds its own footprint size.
        const double depth = p.x + p.z + n - p.lift * 2;
        for (int sid : list)
            if (const SpriteDef* s = sprite(sid)) quads.push_back({s->layer, s->order, depth, i, s});
    }
    // Layers come first, so ground and shadows lie under the sprites. Within the sprite layer the
    // furthest is drawn first and nearer ones cover it; depth does not matter for the flat layers.
    // The stable sort keeps the items' own order on a tie.
    std::stable_sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.layer == kSprite && a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    for (const Quad& q : quads) {
        const Placed& p = items[q.item];
        const int n = gridOf(p.itemId);
        // A facing that is not drawn falls back to the bottom one, index 0.
        const std::string& file = q.sprite->textures[p.facing].empty() ? q.sprite->textures[0] : q.sprite->textures[p.facing];
        const Sheet* sheet = c.FindSheet(file);
        if (!sheet) continue;
        // Half the footprint leads from the corner to the centre, which is the point DrawQuad
        // expects.
        const V2 at = screen(p.x + n / 2.0, p.lift, p.z + n / 2.0);
        DrawQuad(cr, pictures.Get(file), *sheet, p.frame, q.sprite->gridSize, n, at.x, at.y, 1.0, p.mirror);
    }
    cairo_destroy(cr);
    if (!WritePng(page.get(), out)) {
        std::cerr << "artgen: cannot write " << out.string() << '\n';
        return 1;
    }
    return 0;
}

// --- Command line ---------------------------------------------------------------

int Usage(const std::string& why) {
    // Returns 2, so that a script can tell a wrong command line from a failed write, which gives
    // 1.
    std::cerr << "artgen: " << why
              << " (usage: artgen OUT_DIR | --catalogue FILE | --icons DIR [SIZE...] | --contact-sheet FILE.png [--assets DIR] | --preview "
                 "FILE.png [--scene FILE.json] [--assets DIR])\n";
    return 2;
}

// --- The game's icon -------------------------------------------------------------

// A shield in the banner's red with a gold rim, and on it a little stockade: a gate between
// two towers, drawn for a square of `size` pixels.
void PaintIcon(cairo_t* cr, double size) {
    using namespace pal;
    // The icon is designed on a 64-unit square, so the coordinates and line widths below grow with
    // the size: at 128 each unit is two pixels.
    cairo_scale(cr, size / 64.0, size / 64.0);
    // Leaves the outline as the current path without painting it. It runs clockwise from the top
    // point, and its left half mirrors the right one about x = 32.
    auto shield = [cr] {
        cairo_new_path(cr);
        cairo_move_to(cr, 32, 4);
        cairo_curve_to(cr, 42, 9, 50, 10, 57, 10);
        cairo_curve_to(cr, 57, 36, 50, 51, 32, 61);
        cairo_curve_to(cr, 14, 51, 7, 36, 7, 10);
        cairo_curve_to(cr, 14, 10, 22, 9, 32, 4);
        cairo_close_path(cr);
    };
    shield();
    SetColor(cr, kBanner);
    // Keeps the path so that the rim follows the same outline. The stroke straddles the edge and
    // has to come after the fill to show at its full width.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3.5);
    SetColor(cr, kBannerGold);
    cairo_stroke(cr);
    // The wall, its towers and the gate, in wood with dark lines.
    cairo_set_line_width(cr, 1.5);
    auto block = [cr](double x, double y, double w, double h, Rgb fill) {
        cairo_rectangle(cr, x, y, w, h);
        SetColor(cr, fill);
        cairo_fill_preserve(cr);
        SetColor(cr, kWoodDark);
        cairo_stroke(cr);
    };
    // Painted from back to front: the wall spans x 17 to 47, and the towers at 14 to 24 and 40 to
    // 50 then cover its ends.
    block(17, 30, 30, 16, kWood);
    for (double x : {14.0, 40.0}) {
        block(x, 22, 10, 24, kWoodLight);
        // Three battlements 3 wide, 3.5 apart: the last one starts at x + 7 and ends flush with
        // the tower at x + 10.
        for (int t = 0; t < 3; ++t) block(x + t * 3.5, 18, 3, 4, kWoodLight);
    }
    // Five battlements from 25 to 39, filling the gap between the towers at 24 and 40.
    for (int t = 0; t < 5; ++t) block(25 + t * 3, 26, 2, 4, kWood);
    cairo_new_path(cr);
    cairo_move_to(cr, 27, 46);
    cairo_line_to(cr, 27, 38);
    // With y pointing down, the angles from pi to two pi run over the top, so this half circle is
    // the gate's arch. Cairo joins it to the left side by itself.
    cairo_arc(cr, 32, 38, 5, M_PI, 2 * M_PI);
    cairo_line_to(cr, 37, 46);
    cairo_close_path(cr);
    SetColor(cr, kWoodDark);
    cairo_fill(cr);
    // A gold pennant on the right tower.
    cairo_move_to(cr, 45, 18);
    // The pole stands at x = 45, the middle of the right tower, and rises from the top of its
    // battlements.
    cairo_line_to(cr, 45, 9);
    SetColor(cr, kWoodDark);
    cairo_stroke(cr);
    cairo_move_to(cr, 45, 9);
    cairo_line_to(cr, 52, 11.5);
    cairo_line_to(cr, 45, 14);
    cairo_close_path(cr);
    SetColor(cr, kBannerGold);
    cairo_fill(cr);
}

// A new ARGB32 surface starts out transparent, so the area around the shield stays see-through.
// The first write that fails ends the run, and icons already written remain.
int Icons(const fs::path& dir, const std::vector<int>& sizes) {
    for (int size : sizes) {
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
        cairo_t* cr = cairo_create(surface.get());
        PaintIcon(cr, size);
        cairo_destroy(cr);
        const fs::path file = dir / ("icon-" + std::to_string(size) + ".png");
        if (!WritePng(surface.get(), file)) {
            std::cerr << "artgen: cannot write " << file.string() << '\n';
            return 1;
        }
    }
    return 0;
}
}  // namespace

// The first argument picks the mode: without a leading dash it is the output folder, otherwise an
// option. The exit code is 0 for success, 1 when output cannot be written and 2 for a wrong
// command line.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("nothing to do");
    if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') {
        const fs::path dir = args[0];
        std::error_code ec;
        // Made before the drawing starts, so that a bad path is reported at once with its reason.
        // An existing folder is not an error.
        fs::create_directories(dir, ec);
        if (ec) {
            std::cerr << "artgen: cannot create " << dir.string() << ": " << ec.message() << '\n';
            return 1;
        }
        const bool ok = RenderAll(Everything(), &dir, nullptr);
        // The posters' lettering loads fonts; let them go, so that leak checkers stay quiet.
        cairo_debug_reset_static_data();
        FcFini();
        return ok ? 0 : 1;
    }
    // A first argument without a dash gets here just when more arguments follow it; an empty one
    // gets here too.
    if (args[0].empty() || args[0][0] != '-') return Usage("OUT_DIR takes nothing after it");
    const std::string mode = args[0];
    if (mode == "--catalogue") {
        if (args.size() != 2 || args[1].empty()) return Usage("--catalogue takes one file");
        std::ofstream out(args[1], std::ios::binary);
        out << CatalogueJson();
        // One check covers opening, writing and flushing: a stream that failed to open ignores the
        // output and still reports failure here.
        if (!out.flush()) {
            std::cerr << "artgen: cannot write " << args[1] << '\n';
            return 1;
        }
        return 0;
    }
    if (mode == "--icons") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return Usage("--icons takes a folder");
        // Without sizes, those of the browser's page.
        std::vector<int> sizes;
        for (size_t i = 2; i < args.size(); ++i) {
            int size = 0;
            const std::string& a = args[i];
            const auto [end, error] = std::from_chars(a.data(), a.data() + a.size(), size);
            // The whole argument must be a number: for "64px" the parse stops at the p, end falls
            // short of the text's end, and the size is refused.
            if (error != std::errc() || end != a.data() + a.size() || size < 16 || size > 1024)
                return Usage("an icon size is a number of pixels from 16 to 1024, not " + a);
            sizes.push_back(size);
        }
        if (sizes.empty()) sizes = {64, 192};
        return Icons(args[1], sizes);
    }
    if (mode == "--contact-sheet" || mode == "--preview") {
        if (args.size() < 2 || args[1].empty() || args[1][0] == '-') return Usage(mode + " takes an output file");
        std::optional<fs::path> assets, scene;
        // Options come as pairs of name and value. If one is repeated, the last value wins;
        // --scene counts as unknown for the contact sheet, which has no use for it.
        for (size_t i = 2; i < args.size(); i += 2) {
            if (i + 1 >= args.size()) return Usage(args[i] + " needs a value");
            if (args[i] == "--assets")
                assets = args[i + 1];
            else if (args[i] == "--scene" && mode == "--preview")
                scene = args[i + 1];
            else
                return Usage("unknown option " + args[i]);
        }
        // Checked up front, so that a mistyped folder gives one clear message instead of a read
        // error for each picture.
        if (assets && !fs::is_directory(*assets)) return Usage("no such folder: " + assets->string());
        if (mode == "--contact-sheet") return ContactSheet(args[1], assets);
        std::vector<Placed> items = ShowBase();
        // A scene replaces the show base completely; the two are not merged.
        if (scene) {
            auto loaded = LoadScene(*scene);
            if (!loaded) return Usage("cannot read the scene " + scene->string());
            items = *loaded;
        }
        return Preview(args[1], assets, items);
    }
    return Usage("unknown option " + mode);
}
