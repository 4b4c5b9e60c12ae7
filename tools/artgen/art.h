// artgen's picture list: every PNG it writes (a sheet of equal frames) and every
// catalogue sprite that shows one, plus the painters that draw them.
//
// The tables themselves live in table.cpp; painters live in buildings.cpp,
// characters.cpp and effects_ui.cpp.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "paint.h"

namespace art {

// One frame's size in px (at 2x) and where the footprint diamond's centre sits in it.
struct Cell {
    int w = 128, h = 64;
    double cx = 64, cy = 32;
};

// Paints frame `frame` of a sheet into a cell whose top-left corner is the origin.
using PaintFn = std::function<void(cairo_t* cr, const Cell& cell, int frame)>;

// The part of a painted cell that is written out (w == 0: all of it).
struct Crop {
    int x = 0, y = 0, w = 0, h = 0;
};

struct Sheet {
    std::string file;  // path under the assets folder, without ".png"
    Cell cell;         // as painted
    // Sprites of the catalogue are written cropped to what any of their frames inks, so that
    // the game keeps no transparent margins in memory; the catalogue places the smaller cell
    // exactly where the whole one was.
    Crop crop;
    int columns = 1, rows = 1, frames = 1, fps = 1;  // frames: the catalogue's framesCount
    int cells = 1;                                   // cells painted, usually the frames
    PaintFn paint;
    bool opaque = false;  // written without alpha (the ground texture)
    // The cell as written, its footprint centre moved with the crop.
    Cell Written() const {
        if (crop.w <= 0) return cell;
        return {crop.w, crop.h, cell.cx - crop.x, cell.cy - crop.y};
    }
};

// The five drawn facings, in the catalogue's order.
enum Facing { kBottom, kBottomRight, kRight, kTopRight, kTop };
constexpr int kFacings = 5;

enum Layer { kGround = 0, kShadow = 1, kSprite = 2 };

struct SpriteDef {
    int id = 0;
    std::string name;
    int gridSize = 1;
    int layer = kSprite;
    int order = 0;
    std::array<std::string, kFacings> textures;  // sheet files; "" = missing (falls back to bottom)
};

// The sprite lists of one catalogue item, by state.
struct ItemArt {
    int itemId = 0;
    std::string name;
    std::vector<int> idle, walk, attack, destroyed;
};

struct Catalogue {
    std::vector<Sheet> sheets;
    std::vector<SpriteDef> sprites;
    std::vector<ItemArt> items;
    const Sheet* FindSheet(const std::string& file) const;
};

// Everything artgen draws, built once.
const Catalogue& TheCatalogue();

// Calls work(i) for every i below count, spread over up to eight of the machine's cores.
void ParallelFor(size_t count, const std::function<void(size_t)>& work);

// --- Buildings (buildings.cpp) --------------------------------------------------
// A model draws a building's solids through a painter; the same call casts its shadow
// when the painter collects shadows. `frame` animates the working part.
using Model = void (*)(Painter& p, int frame);

void TownCenter(Painter& p, int frame);
void BuilderHut(Painter& p, int frame);
void ArmyCamp(Painter& p, int frame);
void CampFire(Painter& p, int frame);
void Barrack(Painter& p, int frame);
void Tower(Painter& p, int frame);
void Cannon(Painter& p, int frame);
void CannonBlast(Painter& p, int frame);
void GoldMine(Painter& p, int frame);
void MineWheel(Painter& p, int frame);
void GoldStorage(Painter& p, int frame);
void ElixirCollector(Painter& p, int frame);
void ElixirPump(Painter& p, int frame);
void ElixirStorage(Painter& p, int frame);
void Windmill(Painter& p, int frame);
void WindmillSails(Painter& p, int frame);
void Wall(Painter& p, int frame);  // frame = join shape: +1 toward +x, +2 toward +z
void WallRubble(Painter& p, int frame);
void BigTree(Painter& p, int frame);
void RoundTree(Painter& p, int frame);
void PineTree(Painter& p, int frame);
void Stump(Painter& p, int frame);
void BigStump(Painter& p, int frame);
void Boat(Painter& p, int frame);
void BoatWreck(Painter& p, int frame);
void Gems(Painter& p, int frame);
void GemShards(Painter& p, int frame);
void Smoke(cairo_t* cr, const Cell& cell, int frame, int frames);

// --- Characters (characters.cpp) ------------------------------------------------
enum class Role { Builder, SwordMan, Archer, TowerArcher };
enum class Action { Idle, Walk, Attack };
void Character(cairo_t* cr, Iso iso, Role role, Action action, int frame, int frames, Facing facing);
void CharacterShadow(cairo_t* cr, Iso iso);
void Tombstone(Painter& p, int frame);

// --- Effects, interface and ground (effects_ui.cpp) -----------------------------
enum class Fx { Coins, Elixir, Water, Money, Diamonds, Dust, Debris };
void Effect(cairo_t* cr, const Cell& cell, Fx fx, int frame, int frames);
enum class Resource { Gold, Elixir, Water, Money, Diamond };
void Icon(cairo_t* cr, double size, Resource r);
void SelectionArrow(cairo_t* cr, const Cell& cell);
void GridCell(cairo_t* cr, const Cell& cell, bool ok);
void BarFrame(cairo_t* cr, const Cell& cell);
void BarFill(cairo_t* cr, const Cell& cell);
void CollectBubble(cairo_t* cr, const Cell& cell);
// Window parts meant to be stretched by their middles (nine-slice): corners stay put.
void Panel(cairo_t* cr, const Cell& cell);
enum class ButtonStyle { Orange, Green, Red, Blue };
struct ButtonColors {
    Rgb face, rim;
};
ButtonColors ColorsOf(ButtonStyle style);
void Button(cairo_t* cr, const Cell& cell, bool pressed, ButtonStyle style = ButtonStyle::Orange);
// Shared by the interface painters.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void DropShadow(cairo_t* cr, const std::function<void()>& path, double dy, double alpha, int blur);

// --- Window parts (window_parts.cpp) -------------------------------------------
// Round buttons carry their symbol; pressed ones sink into their lip like the long buttons.
enum class Symbol { None, Swords, Shop, Bank, Close, Back, Minus, Info, Upgrade, Train, Remove, Gear };
void RoundButton(cairo_t* cr, const Cell& cell, bool pressed, ButtonStyle style, Symbol symbol);
void Tile(cairo_t* cr, const Cell& cell, bool pressed);  // a shop card, sliced
// A card sunk into its panel (a place in the training queue, a row of the info window), sliced.
void Slot(cairo_t* cr, const Cell& cell, Rgb tone);
void ExchangeArrow(cairo_t* cr, const Cell& cell);  // the bank's "becomes" arrow
void Ribbon(cairo_t* cr, const Cell& cell);              // a window's title banner
void Star(cairo_t* cr, const Cell& cell, bool earned);
void Notice(cairo_t* cr, const Cell& cell);              // a dark pill for short messages, sliced
// One half of the stage curtain drawn over a change of scene: velvet folds, a gold fringe
// along the bottom and a gold trim down the inner (right) edge.
void Curtain(cairo_t* cr, const Cell& cell);
void Projectile(cairo_t* cr, const Cell& cell, bool arrow);
void GroundTexture(cairo_t* cr, int size, int cells);

// --- The ad corner and the community button (billboards.cpp) ---------------------
// Adds the billboards' frame and blank face, the game's own ad posters and the button.
void AddServicesPictures(Catalogue& c);

}  // namespace art
