// The table of everything artgen draws: which sheets exist, their frame layout, the
// catalogue sprites that show them (ids, layers, orders) and each item's sprite
// lists. Offsets and scales in the catalogue are derived from the cells here, so this
// file is the one place to change when a picture moves or grows.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "art.h"

namespace art {
namespace {

// Folds each byte in by xor, then multiplies, with unsigned wraparound as part of the mix. Reading
// the bytes as unsigned char keeps the result the same where plain char is signed. The name alone
// fixes the seed, so a building gets the same ground patch and rubble on every run, while
// differently named ones get patterns of their own.
std::uint64_t Seed(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Puts the world origin on the cell's footprint centre, so a model that draws around (0, 0, 0)
// lands in the right place whatever the size of its cell.
Iso IsoOf(const Cell& c) { return Iso{c.cx, c.cy}; }

// A picture drawn for an n-cell footprint whose highest point is `top` px above the
// footprint centre.
Cell BuildingCell(int n, int top, int padX) {
    // The footprint diamond is 128 px wide per cell and reaches n * 32 px below its centre; 10 px
    // more leave room for outlines. TownCenter (n = 4, top = 390, padX = 8) gets 4 * 128 + 16 =
    // 528 wide and 390 + 128 + 10 = 528 high, with its centre at (264, 390).
    Cell c;
    c.w = n * 128 + 2 * padX;
    c.h = top + n * 32 + 10;
    c.cx = c.w / 2.0;
    c.cy = top;
    return c;
}

// Exactly the footprint diamond, plus a margin all round for grass tufts at the rim.
Cell PatchCell(int n) {
    // The 16 px are shared by both sides, 8 px each. For n = 3 the cell is 400 x 208 and the
    // centre (200, 104).
    Cell c;
    c.w = n * 128 + 16;
    c.h = n * 64 + 16;
    c.cx = c.w / 2.0;
    c.cy = c.h / 2.0;
    return c;
}

// Room for the shadow of something `top` px tall to fall down and to the right.
Cell ShadowCell(int n, int top) {
    // The footprint's back corner already lies n * 32 px above the centre, so only what rises
    // beyond that counts as height. The max keeps a low picture from giving a negative fall and a
    // cell smaller than the footprint.
    const double units = std::max(0.0, (top - n * 32) / kPxY);
    const int margin = 16;
    Cell c;
    // One unit of height moves the shadow 64 * 0.62 = 39.68 px right and 32 * 0.82 = 26.24 px
    // down. TownCenter has (390 - 128) / 78.38 = 3.34 units, so about 132.6 and 87.7 px, cut to
    // the even numbers 132 and 86. Its cell becomes 676 x 374. The extra room is added only right
    // and below, so the centre stays at (272, 144) and is not the middle of the cell.
    const V2 fall = Iso::Dir({kShadowDx, 0, kShadowDz}) * units;
    c.w = n * 128 + 2 * margin + static_cast<int>(fall.x) / 2 * 2;
    c.h = n * 64 + 2 * margin + static_cast<int>(fall.y) / 2 * 2;
    c.cx = margin + n * 64;
    c.cy = margin + n * 32;
    return c;
}

// Decides which sprite lists get the working part. Idle puts it in the idle list and draws its
// first frame into the shadow; Attack keeps it out of both, so it shows only while firing. With
// None no part sheet or sprite is made, and the row's part fields go unread.
enum class PartUse { None, Idle, Attack };

// One row gives AddBuilding all it needs for a ground patch, shadow, body, optional part and ruin.
// Rows use designated initialisers, which must follow the order of these fields. Ids firstId to
// firstId + 4 belong to the row even when it has no part, so a new row must keep clear of its
// neighbours' ranges. A row with its own ruin model also goes without smoke when destroyed.
struct BuildingRow {
    const char* name;
    int itemId;
    int cells;
    int firstId;  // +0 ground patch, +1 shadow, +2 building, +3 working part, +4 ruin
    int top;      // px above the footprint centre
    int padX = 8;
    Model body;
    PatchStyle patch;
    PartUse partUse = PartUse::None;
    const char* partName = "";
    Model part = nullptr;
    int partFrames = 1, partFps = 1;
    Cell partCell{};  // just round the working part; the footprint centre may lie outside it
    Model ruin = nullptr;  // nullptr: a heap of the rubble colours below
    Rgb stone = pal::kStone, wood = pal::kWood;
    bool attacks = false;  // switches to ATTACK while firing: same pictures
    const char* ruinName = "Rubble";
};

// clang-format off
const BuildingRow kBuildings[] = {
    {.name = "TownCenter", .itemId = 2496, .cells = 4, .firstId = 110, .top = 390, .body = TownCenter,
     .patch = PatchStyle::Flagstones},
    {.name = "BuilderHut", .itemId = 3635, .cells = 2, .firstId = 120, .top = 200, .body = BuilderHut,
     .patch = PatchStyle::Dirt},
    {.name = "ArmyCamp", .itemId = 2728, .cells = 3, .firstId = 130, .top = 250, .body = ArmyCamp,
     .patch = PatchStyle::Camp, .partUse = PartUse::Idle, .partName = "Fire", .part = CampFire, .partFrames = 6,
     .partFps = 10, .partCell = {96, 112, 48, 30}, .stone = pal::kCanvas},
    {.name = "Barrack", .itemId = 8833, .cells = 3, .firstId = 140, .top = 300, .body = Barrack,
     .patch = PatchStyle::Dirt},
    {.name = "Tower", .itemId = 4764, .cells = 3, .firstId = 150, .top = 320, .body = Tower,
     .patch = PatchStyle::Flagstones, .attacks = true},
    {.name = "Cannon", .itemId = 1712, .cells = 3, .firstId = 160, .top = 200, .body = Cannon,
     .patch = PatchStyle::Dirt, .partUse = PartUse::Attack, .partName = "Blast", .part = CannonBlast,
     .partFrames = 6, .partFps = 10, .partCell = {208, 176, 224, 136}, .wood = pal::kIron, .attacks = true},
    {.name = "GoldMine", .itemId = 3265, .cells = 3, .firstId = 170, .top = 270, .body = GoldMine,
     .patch = PatchStyle::Rock, .partUse = PartUse::Idle, .partName = "Wheel", .part = MineWheel, .partFrames = 8,
     .partFps = 8, .partCell = {96, 168, 64, 176}, .stone = Rgb::Hex(0xa39178)},
    {.name = "GoldStorage", .itemId = 9074, .cells = 3, .firstId = 180, .top = 250, .body = GoldStorage,
     .patch = PatchStyle::Flagstones, .wood = pal::kGold},
    {.name = "ElixirCollector", .itemId = 4856, .cells = 3, .firstId = 190, .top = 290, .body = ElixirCollector,
     .patch = PatchStyle::Dirt, .partUse = PartUse::Idle, .partName = "Pump", .part = ElixirPump, .partFrames = 8,
     .partFps = 8, .partCell = {144, 144, 80, 190}, .wood = pal::kElixir},
    {.name = "ElixirStorage", .itemId = 2090, .cells = 3, .firstId = 200, .top = 300, .body = ElixirStorage,
     .patch = PatchStyle::Flagstones, .wood = pal::kElixir},
    {.name = "Windmill", .itemId = 6677, .cells = 3, .firstId = 210, .top = 380, .body = Windmill,
     .patch = PatchStyle::Dirt, .partUse = PartUse::Idle, .partName = "Sails", .part = WindmillSails,
     .partFrames = 8, .partFps = 8, .partCell = {288, 252, 144, 276}, .stone = pal::kStoneWarm},
    {.name = "Tree1", .itemId = 2949, .cells = 2, .firstId = 230, .top = 300, .padX = 24, .body = BigTree,
     .patch = PatchStyle::Leaves, .ruin = BigStump, .ruinName = "Stump"},
    {.name = "Tree2", .itemId = 1251, .cells = 1, .firstId = 240, .top = 220, .padX = 24, .body = RoundTree,
     .patch = PatchStyle::Leaves, .ruin = Stump, .ruinName = "Stump"},
    {.name = "Tree3", .itemId = 5341, .cells = 1, .firstId = 250, .top = 230, .padX = 16, .body = PineTree,
     .patch = PatchStyle::Leaves, .ruin = Stump, .ruinName = "Stump"},
    {.name = "Boat", .itemId = 6871, .cells = 3, .firstId = 260, .top = 300, .body = Boat,
     .patch = PatchStyle::Pond, .ruin = BoatWreck, .ruinName = "Wreck"},
    {.name = "Gems", .itemId = 3336, .cells = 2, .firstId = 270, .top = 180, .body = Gems,
     .patch = PatchStyle::Rock, .ruin = GemShards, .ruinName = "Shards"},
};
// clang-format on

constexpr int kSmokeId = 290;
// These sit in the gap between Windmill's ids (210 to 214) and Tree1's (230 to 234). Sprite ids
// have to be unique: AddThumbnails collects every sprite whose id matches, so a clash would stack
// two pictures in one thumbnail.
constexpr int kWallId = 220, kWallRubbleId = 224;
constexpr int kUnitShadowId = 300, kGraveId = 301;

// One row becomes an idle, an optional walk and an attack sprite, each with a sheet per facing.
// When walks is false the walk numbers go unread, id firstId + 1 stays unused, the idle sprite
// stands in for walking and the item gets no grave.
struct CharacterRow {
    const char* name;
    int itemId;
    Role role;
    int firstId;  // +0 idle, +1 walk, +2 attack
    bool walks;
    int idleFrames, walkFrames, attackFrames;
    int idleFps, walkFps, attackFps;
};

const CharacterRow kCharacters[] = {
    {"Builder", 3823, Role::Builder, 310, true, 4, 8, 6, 8, 10, 10},
    {"SwordMan", 6704, Role::SwordMan, 320, true, 4, 8, 6, 8, 10, 10},
    {"Archer", 5492, Role::Archer, 330, true, 4, 8, 6, 8, 10, 8},
    {"ArcherTower", 1502, Role::TowerArcher, 340, false, 4, 8, 6, 8, 10, 8},
};

// Indexed by the same number that picks sprite.textures[f] and is cast to Facing, so the order
// here must match that enum. A swap would store a figure's picture under the wrong file name.
const char* const kFacingSuffix[kFacings] = {"B", "BR", "R", "TR", "T"};

// Sheets are laid out at most this many frames to a row.
constexpr int kMaxColumns = 4;

// Lays the frames out row by row, rounding the row count up: 6 frames in 4 columns give (6 + 3) /
// 4 = 2 rows. There must be at least one frame, because the column count is also the divisor. A
// still picture gets fps 1 whatever was asked for. cells and frames start equal; AddWall lowers
// frames afterwards for a sheet that holds shapes and not an animation.
Sheet MakeSheet(std::string file, Cell cell, int frames, int fps, PaintFn paint, int maxColumns = kMaxColumns) {
    Sheet s;
    s.file = std::move(file);
    s.cell = cell;
    s.frames = s.cells = frames;
    s.fps = frames > 1 ? fps : 1;
    s.columns = std::min(frames, maxColumns);
    s.rows = (frames + s.columns - 1) / s.columns;
    s.paint = std::move(paint);
    return s;
}

// Fills in only the bottom facing. The other entries stay empty, which AddThumbnails takes as a
// sign that there is a single facing; AddCharacters overwrites the entries for all of its facings.
SpriteDef MakeSprite(int id, std::string name, int grid, int layer, int order, const std::string& texture) {
    SpriteDef d;
    d.id = id;
    d.name = std::move(name);
    d.gridSize = grid;
    d.layer = layer;
    d.order = order;
    d.textures[kBottom] = texture;
    return d;
}

// Adds the sheets, the sprites that show them and the item that lists those sprites. A sprite
// finds its sheet by the file string alone, so both must be built from the same name. The painters
// run long after this function has returned, so they capture their models, sizes, colours and seed
// by value.
void AddBuilding(Catalogue& c, const BuildingRow& row) {
    const std::string name = row.name, dir = "Sprites/" + name;
    const int n = row.cells;
    const Cell body = BuildingCell(n, row.top, row.padX);
    const Model model = row.body, part = row.part;
    // The shadow sheet has a single frame, so an idle part casts the shadow of its frame 0 and
    // that shadow stays still while the part moves. The cannon's blast is left out, or its shadow
    // would lie there while the gun is silent.
    const bool shadowHasPart = row.partUse == PartUse::Idle;
    const std::uint64_t seed = Seed(name);

    // The same sheet is painted more than once, by the crop and by the thumbnail for a start. The
    // fixed seed makes each painting identical, so a crop measured on one fits the next.
    c.sheets.push_back(MakeSheet(dir + "_Ground", PatchCell(n), 1, 1, [n, style = row.patch, seed](cairo_t* cr, const Cell& cell, int) {
        GroundPatch(cr, IsoOf(cell), n, style, seed);
    }));
    c.sheets.push_back(MakeSheet(dir + "_Shadow", ShadowCell(n, row.top), 1, 1,
                                 [model, part, shadowHasPart](cairo_t* cr, const Cell& cell, int) {
                                     // The mask has the cell's size, so the painter's coordinates
                                     // apply to it unchanged. Given a mask, the painter casts its
                                     // solids into it and draws nothing to cr; only mask.Paint
                                     // does. Collecting all the shapes first lets overlapping ones
                                     // merge into one even tone instead of darkening twice.
                                     ShadowMask mask(cell.w, cell.h);
                                     Painter p(cr, IsoOf(cell), &mask);
                                     model(p, 0);
                                     if (shadowHasPart) part(p, 0);
                                     mask.Paint(cr);
                                 }));
    c.sheets.push_back(MakeSheet(dir, body, 1, 1, [model](cairo_t* cr, const Cell& cell, int frame) {
        Painter p(cr, IsoOf(cell));
        model(p, frame);
    }));
    const int ground = row.firstId, shadow = row.firstId + 1, building = row.firstId + 2, partId = row.firstId + 3,
              ruin = row.firstId + 4;
    c.sprites.push_back(MakeSprite(ground, name + "_Ground", n, kGround, 0, dir + "_Ground"));
    c.sprites.push_back(MakeSprite(shadow, name + "_Shadow", n, kShadow, 0, dir + "_Shadow"));
    c.sprites.push_back(MakeSprite(building, name, n, kSprite, 0, dir));
    // The part shares the body's layer but has order 1, so it stacks above the body at order 0.
    // Its cell is measured from the same footprint centre, which keeps the two aligned even when
    // that point lies outside the cell: the Windmill's sails use a cell 252 px high with the
    // centre at y = 276, 24 px below its lower edge.
    if (row.partUse != PartUse::None) {
        const std::string file = dir + "_" + row.partName;
        c.sheets.push_back(MakeSheet(file, row.partCell, row.partFrames, row.partFps, [part](cairo_t* cr, const Cell& cell, int f) {
            Painter p(cr, IsoOf(cell));
            part(p, f);
        }));
        c.sprites.push_back(MakeSprite(partId, name + "_" + row.partName, n, kSprite, 1, file));
    }
    const std::string ruinFile = dir + "_" + row.ruinName;
    const Model ruinModel = row.ruin;
    const Rgb stone = row.stone, wood = row.wood;
    // A ruin is lower than its building, so it gets a smaller cell: n * 32 px up to the back
    // corner, plus 70 px for a heap or half the original height for a model. TownCenter's heap
    // gets a top of 128 + 70 = 198, Tree1's stump 64 + 150 = 214.
    const Cell ruinCell = BuildingCell(n, n * 32 + (ruinModel ? row.top / 2 : 70), row.padX);
    c.sheets.push_back(MakeSheet(ruinFile, ruinCell, 1, 1, [=](cairo_t* cr, const Cell& cell, int) {
        Painter p(cr, IsoOf(cell));
        if (ruinModel)
            ruinModel(p, 0);
        else
            Rubble(p, n, stone, wood, seed);
    }));
    c.sprites.push_back(MakeSprite(ruin, name + "_" + row.ruinName, n, kSprite, 0, ruinFile));

    // The lists are idle, walking, attacking and destroyed, in that order. A building leaves
    // walking empty, and its destroyed list drops the shadow sprite, which has the shape of the
    // intact body.
    ItemArt item{row.itemId, name, {ground, shadow, building}, {}, {}, {ground, ruin}};
    const bool isBuilding = row.ruin == nullptr;
    // Smoke is for rows that fall back to the common rubble. Trees, the boat and the gems bring
    // their own ruin and so collapse without it.
    if (isBuilding) item.destroyed.push_back(kSmokeId);
    if (row.partUse == PartUse::Idle) item.idle.push_back(partId);
    // The attack list stays empty for rows that do not attack. For those that do it repeats the
    // standing pictures, since the list has to hold the whole stack and not just what changes:
    // Tower gets {150, 151, 152} and Cannon {160, 161, 162, 163}, its blast included.
    if (row.attacks) {
        item.attack = {ground, shadow, building};
        if (row.partUse != PartUse::None) item.attack.push_back(partId);
    }
    c.items.push_back(item);
}

void AddWall(Catalogue& c) {
    const Cell cell{184, 184, 76, 140};
    c.sheets.push_back(MakeSheet("Sprites/Wall", cell, 4, 1, [](cairo_t* cr, const Cell& cl, int frame) {
        // Walls have no shadow sprite of their own (quad 0 is the join sheet): the
        // shadow is drawn into each picture, under the stakes.
        ShadowMask mask(cl.w, cl.h);
        // The wall is run twice with the same frame, first into the mask and then onto the sheet.
        // The mask must be painted in between: later, and the shadow would cover the stakes.
        Painter caster(cr, IsoOf(cl), &mask);
        Wall(caster, frame);
        mask.Paint(cr, 0.38, 3);
        Painter p(cr, IsoOf(cl));
        Wall(p, frame);
    }));
    // cells keeps its value of 4, so InkCrop still looks at all four shapes and finds one crop
    // that fits them all.
    c.sheets.back().frames = 1;  // four join shapes, not an animation: the game picks the cell
    // The ruin keeps the join shapes too, in case the game keeps choosing the cell.
    c.sheets.push_back(MakeSheet("Sprites/Wall_Rubble", Cell{184, 120, 76, 80}, 4, 1, [](cairo_t* cr, const Cell& cl, int frame) {
        Painter p(cr, IsoOf(cl));
        WallRubble(p, frame);
    }));
    c.sheets.back().frames = 1;
    c.sprites.push_back(MakeSprite(kWallId, "Wall", 1, kSprite, 0, "Sprites/Wall"));
    c.sprites.push_back(MakeSprite(kWallRubbleId, "Wall_Rubble", 1, kSprite, 0, "Sprites/Wall_Rubble"));
    c.items.push_back({7666, "Wall", {kWallId}, {}, {}, {kWallRubbleId}});
}

// Adds one shadow and one grave that the figures share, then each figure's sprites. Unlike a
// building, a figure has one sprite per action with a texture for each facing, so an item's lists
// hold just the shadow and the sprite of that action.
void AddCharacters(Catalogue& c) {
    const Cell body{160, 176, 80, 144};
    c.sheets.push_back(MakeSheet("Sprites/Unit_Shadow", Cell{128, 64, 64, 32}, 1, 1, [](cairo_t* cr, const Cell& cl, int) {
        CharacterShadow(cr, IsoOf(cl));
    }));
    c.sheets.push_back(MakeSheet("Sprites/Unit_Grave", Cell{128, 128, 64, 96}, 1, 1, [](cairo_t* cr, const Cell& cl, int) {
        Painter p(cr, IsoOf(cl));
        Tombstone(p, 0);
    }));
    c.sprites.push_back(MakeSprite(kUnitShadowId, "Unit_Shadow", 1, kShadow, 0, "Sprites/Unit_Shadow"));
    c.sprites.push_back(MakeSprite(kGraveId, "Unit_Grave", 1, kSprite, 0, "Sprites/Unit_Grave"));

    for (const CharacterRow& row : kCharacters) {
        const std::string name = row.name;
        struct Take {
            Action action;
            const char* label;
            int frames, fps, id;
        };
        // Takes are built as a list so that the walk can be left out. Ids stay tied to the action
        // and do not move up: ArcherTower has 340 for idle and 342 for attack, with 341 unused.
        std::vector<Take> takes{{Action::Idle, "Idle", row.idleFrames, row.idleFps, row.firstId}};
        if (row.walks) takes.push_back({Action::Walk, "Walk", row.walkFrames, row.walkFps, row.firstId + 1});
        takes.push_back({Action::Attack, "Attack", row.attackFrames, row.attackFps, row.firstId + 2});
        for (const Take& t : takes) {
            SpriteDef sprite = MakeSprite(t.id, name + "_" + t.label, 1, kSprite, 0, "");
            for (int f = 0; f < kFacings; ++f) {
                const std::string file = "Sprites/" + name + "_" + t.label + "_" + kFacingSuffix[f];
                const Role role = row.role;
                const Action action = t.action;
                const int frames = t.frames;
                // The capture by value matters here, as f, role, action and frames are gone by the
                // time the sheet is painted. The painter receives both the frame index and the
                // frame count. The limit of 8 columns keeps the 8 frames of a walk in one row,
                // where the default of 4 would give two.
                c.sheets.push_back(MakeSheet(file, body, t.frames, t.fps, [=](cairo_t* cr, const Cell& cl, int frame) {
                    Character(cr, IsoOf(cl), role, action, frame, frames, static_cast<Facing>(f));
                }, 8));
                sprite.textures[f] = file;
            }
            c.sprites.push_back(sprite);
        }
        // A figure that does not walk points its walking list at the idle sprite, so the list has
        // no id without a sprite behind it.
        const int idle = row.firstId, walk = row.walks ? row.firstId + 1 : row.firstId, attack = row.firstId + 2;
        ItemArt item{row.itemId, name, {kUnitShadowId, idle}, {kUnitShadowId, walk}, {kUnitShadowId, attack}, {}};
        // ArcherTower does not walk, so its destroyed list stays empty and no grave is left.
        if (row.walks) item.destroyed = {kGraveId};
        c.items.push_back(item);
    }
}

// One smoke animation serves all rubble, whatever the building's size. Its order of 2 stacks it
// above a sprite of order 0 or 1 in the same layer. The 8 frames fall into 2 rows of 4.
void AddSharedSprites(Catalogue& c) {
    constexpr int frames = 8;
    c.sheets.push_back(MakeSheet("Sprites/Fx_Smoke", Cell{256, 320, 128, 272}, frames, 8, [](cairo_t* cr, const Cell& cl, int f) {
        Smoke(cr, cl, f, frames);
    }));
    c.sprites.push_back(MakeSprite(kSmokeId, "Fx_Smoke", 3, kSprite, 2, "Sprites/Fx_Smoke"));
}

// Pictures the game uses outside the sprite catalogue: effects, overlays, icons, ground.
// Structured bindings are captured by init-capture: clang 14 (the fuzz build) cannot capture them by name.
void AddLoosePictures(Catalogue& c) {
    const std::pair<const char*, Fx> effects[] = {{"Coins", Fx::Coins}, {"Elixir", Fx::Elixir}, {"Water", Fx::Water},
                                                  {"Money", Fx::Money}, {"Diamonds", Fx::Diamonds}, {"Dust", Fx::Dust},
                                                  {"Debris", Fx::Debris}};
    // At 12 frames a second the 8 frames last two thirds of a second. These sheets get no sprite
    // from this function, so they are named by file alone, and CropToInk leaves a sheet whole when
    // no sprite shows it.
    for (auto [label, fx] : effects) {
        constexpr int frames = 8;
        c.sheets.push_back(MakeSheet(std::string("Sprites/Fx_") + label, Cell{128, 128, 64, 100}, frames, 12,
                                     [fx = fx](cairo_t* cr, const Cell& cl, int f) { Effect(cr, cl, fx, f, frames); }, 8));
    }
    c.sheets.push_back(MakeSheet("Sprites/Fx_Arrow", Cell{64, 64, 32, 32}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Projectile(cr, cl, true); }));
    c.sheets.push_back(MakeSheet("Sprites/Fx_Cannonball", Cell{64, 64, 32, 32}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Projectile(cr, cl, false); }));

    c.sheets.push_back(MakeSheet("UI/SelectionArrow", Cell{96, 128, 48, 64}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { SelectionArrow(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/GridGreen", Cell{64, 64, 32, 32}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { GridCell(cr, cl, true); }));
    c.sheets.push_back(MakeSheet("UI/GridRed", Cell{64, 64, 32, 32}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { GridCell(cr, cl, false); }));
    c.sheets.push_back(MakeSheet("UI/BarFrame", Cell{256, 40, 128, 20}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { BarFrame(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/BarFill", Cell{256, 40, 128, 20}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { BarFill(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/Panel", Cell{256, 256, 128, 128}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Panel(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/Button", Cell{192, 80, 96, 40}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Button(cr, cl, false); }));
    c.sheets.push_back(MakeSheet("UI/ButtonPressed", Cell{192, 80, 96, 40}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Button(cr, cl, true); }));
    // Window parts for the interface toolkit's windows.
    const std::pair<const char*, ButtonStyle> longButtons[] = {{"Green", ButtonStyle::Green}, {"Red", ButtonStyle::Red},
                                                               {"Blue", ButtonStyle::Blue}};
    // Each style gives two files, for example UI/ButtonGreen and UI/ButtonGreenPressed, with equal
    // cells, so switching between them does not shift the button.
    for (auto [label, style] : longButtons)
        for (bool pressed : {false, true})
            c.sheets.push_back(MakeSheet(std::string("UI/Button") + label + (pressed ? "Pressed" : ""),
                                         Cell{192, 80, 96, 40}, 1, 1, [style = style, pressed = pressed](cairo_t* cr, const Cell& cl, int) {
                                             Button(cr, cl, pressed, style);
                                         }));
    struct Round {
        const char* name;
        int size;
        ButtonStyle style;
        Symbol symbol;
    };
    const Round rounds[] = {{"AttackButton", 176, ButtonStyle::Red, Symbol::Swords},
                            {"ShopButton", 176, ButtonStyle::Orange, Symbol::Shop},
                            {"BankButton", 176, ButtonStyle::Blue, Symbol::Bank},
                            {"CloseButton", 96, ButtonStyle::Red, Symbol::Close},
                            {"BackButton", 96, ButtonStyle::Blue, Symbol::Back},
                            {"MinusButton", 72, ButtonStyle::Red, Symbol::Minus},
                            {"InfoButton", 144, ButtonStyle::Blue, Symbol::Info},
                            {"UpgradeButton", 144, ButtonStyle::Green, Symbol::Upgrade},
                            {"TrainButton", 144, ButtonStyle::Orange, Symbol::Train},
                            {"RemoveButton", 144, ButtonStyle::Red, Symbol::Remove},
                            {"SettingsButton", 176, ButtonStyle::Blue, Symbol::Gear},
                            {"SliderKnob", 96, ButtonStyle::Orange, Symbol::None}};
    // The whole row is copied into the painter because rounds is a local array that is gone when
    // the sheet is painted. ShopButton gives UI/ShopButton and UI/ShopButtonPressed, each 176 px
    // square with the centre at 88.
    for (const Round& r : rounds)
        for (bool pressed : {false, true})
            c.sheets.push_back(MakeSheet(std::string("UI/") + r.name + (pressed ? "Pressed" : ""),
                                         Cell{r.size, r.size, r.size / 2.0, r.size / 2.0}, 1, 1,
                                         [r, pressed](cairo_t* cr, const Cell& cl, int) {
                                             RoundButton(cr, cl, pressed, r.style, r.symbol);
                                         }));
    for (bool pressed : {false, true})
        c.sheets.push_back(MakeSheet(pressed ? "UI/TilePressed" : "UI/Tile", Cell{128, 128, 64, 64}, 1, 1,
                                     [pressed](cairo_t* cr, const Cell& cl, int) { Tile(cr, cl, pressed); }));
    const std::pair<const char*, Rgb> slots[] = {{"UI/QueueSlot", Rgb::Hex(0x8c7a62)}, {"UI/Row", Rgb::Hex(0xf1e3c4)}};
    for (auto [file, tone] : slots)
        c.sheets.push_back(MakeSheet(file, Cell{96, 96, 48, 48}, 1, 1,
                                     [tone = tone](cairo_t* cr, const Cell& cl, int) { Slot(cr, cl, tone); }));
    c.sheets.push_back(MakeSheet("UI/ExchangeArrow", Cell{96, 96, 48, 48}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { ExchangeArrow(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/Ribbon", Cell{512, 120, 256, 60}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Ribbon(cr, cl); }));
    for (bool earned : {true, false})
        c.sheets.push_back(MakeSheet(earned ? "UI/Star" : "UI/StarEmpty", Cell{128, 128, 64, 64}, 1, 1,
                                     [earned](cairo_t* cr, const Cell& cl, int) { Star(cr, cl, earned); }));
    c.sheets.push_back(MakeSheet("UI/Curtain", Cell{384, 720, 192, 360}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Curtain(cr, cl); }));
    c.sheets.push_back(MakeSheet("UI/Notice", Cell{128, 96, 64, 48}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { Notice(cr, cl); }));
    // The centre is at y = 64 in a cell 144 px high, so there are 64 px above it and 80 below.
    c.sheets.push_back(MakeSheet("UI/CollectBubble", Cell{128, 144, 64, 64}, 1, 1,
                                 [](cairo_t* cr, const Cell& cl, int) { CollectBubble(cr, cl); }));
    const std::pair<const char*, Resource> icons[] = {{"gold", Resource::Gold}, {"elixir", Resource::Elixir},
                                                      {"water", Resource::Water}, {"money", Resource::Money},
                                                      {"diamond", Resource::Diamond}};
    // The painter ignores its cell and passes 128 itself, so this number and the cell's size have
    // to change together. The same goes for the 1024 of the ground texture below.
    for (auto [label, r] : icons)
        c.sheets.push_back(MakeSheet(std::string("UI/Icon_") + label, Cell{128, 128, 64, 64}, 1, 1,
                                     [r = r](cairo_t* cr, const Cell&, int) { Icon(cr, 128, r); }));

    // 1024 pixels are plenty for a field seen at this zoom, and half the fill of 2048.
    Sheet ground = MakeSheet("Sprites/Ground", Cell{1024, 1024, 512, 512}, 1, 1,
                             [](cairo_t* cr, const Cell&, int) { GroundTexture(cr, 1024, 44); });
    // CropToInk passes over opaque sheets, so this one keeps its full size even if a sprite should
    // show it.
    ground.opaque = true;
    c.sheets.push_back(ground);
}

// --- Thumbnails ----------------------------------------------------------------------
// One square picture per catalogue item for the shop, the info window and the training
// queue: the item's idle sprites drawn by their own painters, as the game stacks them,
// framed tightly around the ink and scaled to fill the square.

constexpr int kThumbSize = 320;
// Clear pixels on each side of the ink, which leaves 320 - 2 * 10 = 300 px for the picture itself.
// The faint shadow rim that PaintThumb does not count may reach into this margin.
constexpr double kThumbMargin = 10;

// Holds copies of a sheet's cell and painter and not a pointer to the sheet, because
// Catalogue::sheets goes on growing after the thumbnails are set up and would move its elements.
struct ThumbLayer {
    Cell cell;
    PaintFn paint;
};

// Paints every layer in its own cell, the footprint centres on `at`, at `scale`.
void PaintLayers(cairo_t* cr, const std::vector<ThumbLayer>& layers, int frame, V2 at, double scale) {
    // Cairo applies the last transform to the points first: the layer's footprint centre moves to
    // the origin, is scaled there and then goes to `at`. Layers with cells of different sizes thus
    // meet at one point. The clip cuts a layer off at its own cell, as its sheet would, and save
    // and restore keep the clip and the transform from reaching the next layer.
    for (const ThumbLayer& l : layers) {
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y);
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -l.cell.cx, -l.cell.cy);
        cairo_rectangle(cr, 0, 0, l.cell.w, l.cell.h);
        cairo_clip(cr);
        l.paint(cr, l.cell, frame);
        cairo_restore(cr);
    }
}

// Works in two passes, since the scale depends on where the ink lies and that is known only after
// painting. The second pass runs the painters again at the final scale instead of resizing the
// first picture, so outlines and curves stay sharp.
void PaintThumb(cairo_t* cr, const std::vector<ThumbLayer>& layers, int frame) {
    // Where the ink lies around the footprint centre: drawn once at full size and looked at.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Unites the layers' cells, measured from the common footprint centre. The bounds start at 0,
    // so the centre is inside the box even if a layer's cell does not contain it.
    for (const ThumbLayer& l : layers) {
        minX = std::min(minX, -l.cell.cx), minY = std::min(minY, -l.cell.cy);
        maxX = std::max(maxX, l.cell.w - l.cell.cx), maxY = std::max(maxY, l.cell.h - l.cell.cy);
    }
    const int w = static_cast<int>(std::ceil(maxX - minX)), h = static_cast<int>(std::ceil(maxY - minY));
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* probe = cairo_create(scratch);
    // Shifting by (-minX, -minY) puts the box's top left corner on pixel (0, 0), so no layer falls
    // outside the scratch surface.
    PaintLayers(probe, layers, frame, {-minX, -minY}, 1);
    cairo_destroy(probe);
    // Cairo may still hold drawing back; the flush has to come before the pixels are read
    // directly.
    cairo_surface_flush(scratch);
    const unsigned char* data = cairo_image_surface_get_data(scratch);
    const int stride = cairo_image_surface_get_stride(scratch);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        // Rows are stride bytes apart, which need not equal w * 4. An ARGB32 pixel is a 32-bit
        // number in the machine's own byte order with alpha in the top 8 bits, so the shift below
        // reads alpha on every machine.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) < 24) continue;  // the faint rim of a soft shadow does not count
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    cairo_surface_destroy(scratch);
    // No pixel passed the threshold, so x1 is still -1. Leaving here keeps the thumbnail empty and
    // avoids a scale worked out from a negative size.
    if (x1 < x0) return;
    const double inkW = x1 - x0 + 1, inkH = y1 - y0 + 1;
    const double room = kThumbSize - 2 * kThumbMargin;
    // The tighter side decides, so the picture keeps its proportions. Ink of 400 x 240 gives
    // min(300 / 400, 300 / 240) = 0.75 and is drawn at 300 x 180. Small ink gets a scale above 1
    // and is enlarged.
    const double scale = std::min(room / inkW, room / inkH);
    // The middle of the ink, measured from the footprint centre at full size. Subtracting it,
    // scaled, from the square's middle puts the ink's own centre at (160, 160), wherever the
    // footprint centre ends up.
    const V2 inkCentre{minX + x0 + inkW / 2, minY + y0 + inkH / 2};
    PaintLayers(cr, layers, frame, V2{kThumbSize / 2.0, kThumbSize / 2.0} - inkCentre * scale, scale);
}

// Needs the items, sprites and sheets already in the catalogue, and makes thumbnails only for
// items added before it runs. The new sheets are gathered aside and appended at the end, so
// c.sheets stays unchanged while FindSheet hands out pointers into it.
void AddThumbnails(Catalogue& c) {
    std::vector<Sheet> thumbs;
    for (const ItemArt& item : c.items) {
        std::vector<const SpriteDef*> defs;
        for (int id : item.idle)
            for (const SpriteDef& d : c.sprites)
                if (d.id == id) defs.push_back(&d);
        // Sorts back to front, by layer and then by order. The stable sort leaves sprites that tie
        // in the order of the item's idle list, so the stacking does not vary. GoldMine's wheel
        // has order 1 and so comes after the mine's body at order 0.
        std::stable_sort(defs.begin(), defs.end(), [](const SpriteDef* a, const SpriteDef* b) {
            return a->layer != b->layer ? a->layer < b->layer : a->order < b->order;
        });
        std::vector<ThumbLayer> layers;
        for (const SpriteDef* d : defs) {
            // Figures turn a little toward the light; buildings have one facing.
            const std::string& file = d->textures[kBottomRight].empty() ? d->textures[kBottom] : d->textures[kBottomRight];
            if (const Sheet* s = c.FindSheet(file)) layers.push_back({s->cell, s->paint});
        }
        // An item without a drawable idle sprite gets no thumbnail at all, rather than an empty
        // square.
        if (layers.empty()) continue;
        const int frame = item.name == "Wall" ? 3 : 0;  // a wall reads as one when it joins both ways
        thumbs.push_back(MakeSheet("Thumbs/" + item.name, Cell{kThumbSize, kThumbSize, kThumbSize / 2.0, kThumbSize / 2.0},
                                   1, 1, [layers = std::move(layers), frame](cairo_t* cr, const Cell&, int) {
                                       PaintThumb(cr, layers, frame);
                                   }));
    }
    for (Sheet& t : thumbs) c.sheets.push_back(std::move(t));
}

// --- Cropping to the ink ------------------------------------------------------------
// A figure's cell leaves room for every pose, a building's for its tallest part, so most of
// a sheet is transparent. Each sprite sheet is painted once here and its cells cropped to
// the union of what the frames ink, plus a margin of clear pixels that keeps filtering at
// the edge clean. The footprint centre moves with the crop, so the game draws the same
// picture from a smaller texture.

constexpr int kCropMargin = 2;

// Finds one rectangle for the whole sheet, so that an animation does not jump between frames. It
// goes through cells and not frames, because a wall sheet has four shapes but a single frame.
Crop InkCrop(const Sheet& s) {
    const Cell& c = s.cell;
    int x0 = c.w, y0 = c.h, x1 = -1, y1 = -1;
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.w, c.h);
    for (int f = 0; f < s.cells; ++f) {
        // A fresh context for each cell drops whatever transform, clip or colour the painter left
        // behind. The surface is reused, so it must first be cleared with the CLEAR operator;
        // otherwise the ink of earlier frames would mix into this one. OVER is then restored, or
        // the painter would only erase.
        cairo_t* cr = cairo_create(probe);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_rectangle(cr, 0, 0, c.w, c.h);
        cairo_clip(cr);
        s.paint(cr, c, f);
        cairo_destroy(cr);
        cairo_surface_flush(probe);
        const unsigned char* data = cairo_image_surface_get_data(probe);
        const int stride = cairo_image_surface_get_stride(probe);
        for (int y = 0; y < c.h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < c.w; ++x)
                if (row[x] >> 24) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    cairo_surface_destroy(probe);
    if (x1 < x0) return {};  // nothing inked: left whole
    // The margin is held inside the cell. In a cell 160 px wide, ink from x = 50 to 109 grows to
    // 48 to 111 and gives a width of 64; ink that touches the edge simply gets less margin there.
    // The + 1 below is needed because both ends are included.
    x0 = std::max(0, x0 - kCropMargin), y0 = std::max(0, y0 - kCropMargin);
    x1 = std::min(c.w - 1, x1 + kCropMargin), y1 = std::min(c.h - 1, y1 + kCropMargin);
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Crops every sheet a catalogue sprite shows (the game places those from the catalogue's
// numbers; other pictures are drawn at sizes of their own and stay whole).
void CropToInk(Catalogue& c) {
    // Gathers the file names from every facing of every sprite. The set makes the lookup quick and
    // lets several sprites share a sheet without it being cropped twice.
    std::set<std::string> shown;
    for (const SpriteDef& d : c.sprites)
        for (const std::string& f : d.textures)
            if (!f.empty()) shown.insert(f);
    std::vector<Sheet*> todo;
    for (Sheet& s : c.sheets)
        if (!s.opaque && shown.count(s.file)) todo.push_back(&s);
    ParallelFor(todo.size(), [&](size_t i) { todo[i]->crop = InkCrop(*todo[i]); });
}

// The order matters. AddThumbnails looks up what the earlier steps added, and CropToInk goes last
// so that it sees every sprite and no sheet is added after it. Sorting by id gives the sprites a
// fixed order whatever step added them; the sheets stay in the order they were added.
Catalogue Build() {
    Catalogue c;
    for (const BuildingRow& row : kBuildings) AddBuilding(c, row);
    AddWall(c);
    AddCharacters(c);
    AddSharedSprites(c);
    AddLoosePictures(c);
    AddThumbnails(c);
    AddServicesPictures(c);
    std::sort(c.sprites.begin(), c.sprites.end(), [](const SpriteDef& a, const SpriteDef& b) { return a.id < b.id; });
    CropToInk(c);
    return c;
}

}  // namespace

// Searches from the front and returns the first match, or null when there is none. The pointer
// leads into the sheets vector, so it holds only until that vector grows.
const Sheet* Catalogue::FindSheet(const std::string& file) const {
    for (const Sheet& s : sheets)
        if (s.file == file) return &s;
    return nullptr;
}

// Calls work once for each index from 0 to count - 1, in no fixed order, and returns when all
// calls are done. Threads draw the next index from a shared counter, so a slow item does not hold
// up the others. An exception that leaves work on one of the started threads ends the program.
void ParallelFor(size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // next++ returns the value before the increase, so no two threads get the same index. Each
        // thread stops at its first index past the end, which also covers a count of 0.
        for (size_t i; (i = next++) < count;) work(i);
    };
    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // assured; 8 is the upper limit. The calling thread works too, so 4 workers mean 3 new
    // threads.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < n; ++t) threads.emplace_back(worker);
    worker();
    // The threads use next and work by reference, so they must all finish before this function
    // returns.
    for (auto& t : threads) t.join();
}

// Builds the catalogue on the first call, which paints every cropped sheet once and so takes far
// longer than later ones. C++ makes simultaneous first callers wait for the one build. Painters
// must not call this function, since they run during the build and would wait for its own result.
const Catalogue& TheCatalogue() {
    static const Catalogue catalogue = Build();
    return catalogue;
}

}  // namespace art
