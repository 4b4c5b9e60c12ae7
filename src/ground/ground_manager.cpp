// Occupancy, walkability, placement tests, free-place searches and paths on the ground.
#include "ground/ground_manager.h"

#include <cmath>
#include <string>

#include "host/engine.h"
#include "host/log.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"

// Keeps three tables of the ground in step: the item id on each cell, and two walkability maps,
// one where buildings block and one where walls block. UpdateAllNodes rebuilds them from the
// scene's items, while UpdateBaseItemNodes stamps or lifts a single footprint. Placement tests and
// the free-place searches read only the id table, and GetPath hands one of the two maps to the
// path finder. The tables are plain state that nothing here refreshes by itself, so an answer is
// only as current as the last update.
GroundManager* GroundManager::instance = nullptr;

namespace {
// The cell of a coordinate, or -1 when it lies off the grid (truncation maps (-1, 0) to 0).
int CellOf(float v) { return v > -1.0f && v < static_cast<float>(kGroundSize) ? static_cast<int>(v) : -1; }
bool OnGrid(int x, int z) { return x >= 0 && z >= 0 && x < kGroundSize && z < kGroundSize; }
}  // namespace

// Sums the straight distances between neighbouring nodes. Nodes (1,1), (2,2), (2,3) give 1.414 + 1
// = 2.414. GetPath leaves the start cell out, so the step from there to the first node is not
// counted.
float GroundManager::Path::GetDistanceAlongPath() const {
    float d = 0;
    for (size_t i = 1; i < nodes.size(); ++i) d += Vec3::Distance(nodes[i - 1], nodes[i]);
    return d;
}

GroundManager::GroundManager() { ClearTables(); }

// The id table has no initial values of its own, so the constructor relies on this too. -1 marks a
// free cell.
void GroundManager::ClearTables() {
    for (auto& column : instanceNodes) column.fill(-1);
    for (auto& column : pathNodesWithoutWall) column.fill(true);
    pathNodesWithWall = pathNodesWithoutWall;
}

void GroundManager::OnDestroy() {
    // Another manager may have taken over `instance` in its Awake by now; clearing it
    // unconditionally would lose that one.
    if (instance == this) instance = nullptr;
}

// --- Occupancy ----------------------------------------------------------------

void GroundManager::UpdateAllNodes() {
    // Clearing comes first so that cells of items that moved or went do not linger; without a
    // scene the ground stays empty.
    ClearTables();
    if (!SceneManager::instance) return;
    for (auto& [id, ref] : SceneManager::instance->GetItemInstances()) {
        BaseItemScript* item = ref.Get();
        // Characters move about and never occupy cells.
        if (item && item->itemData && !item->IsCharacter()) UpdateBaseItemNodes(*item, Action::ADD);
    }
}

// The footprint comes from the item's current position and size, with the position as its lowest x
// and z corner. To move an item, call REMOVE before its position changes and ADD afterwards;
// otherwise REMOVE looks at the new cells and leaves the old ones taken.
void GroundManager::UpdateBaseItemNodes(const BaseItemScript& item, Action action) {
    const Vec3 position = item.GetPosition(), size = item.GetSize();
    const int x0 = static_cast<int>(position.x), z0 = static_cast<int>(position.z);
    const int sx = static_cast<int>(size.x), sz = static_cast<int>(size.z);
    const bool wall = item.HasName("Wall"), camp = item.HasName("ArmyCamp");
    for (int x = x0; x < x0 + sx; ++x) {
        for (int z = z0; z < z0 + sz; ++z) {
            // A footprint that hangs over the border is clipped here, whereas IsPositionPlacable
            // refuses it.
            if (!OnGrid(x, z)) continue;
            if (action == Action::REMOVE) {
                if (instanceNodes[x][z] != item.instanceId) continue;  // another item stands there now
                instanceNodes[x][z] = -1;
                pathNodesWithoutWall[x][z] = true;
                pathNodesWithWall[x][z] = true;
                continue;
            }
            // ADD overwrites an earlier occupant without a test, so where footprints overlap the
            // last one added owns the cell.
            instanceNodes[x][z] = item.instanceId;
            if (wall) {
                pathNodesWithoutWall[x][z] = true;
                pathNodesWithWall[x][z] = false;
            } else if (camp) {
                pathNodesWithoutWall[x][z] = true;
            } else {
                // Troops walk along a big building's edge but not through its middle.
                const bool edgeX = sx > 2 && (x == x0 || x == x0 + sx - 1);
                // A 3 x 3 building at (10, 10) blocks only (11, 11), and a 4 x 4 one blocks its
                // inner 2 x 2. A side of 2 or less has no edge, so a 2 x 2 building blocks all
                // four cells.
                const bool edgeZ = sz > 2 && (z == z0 || z == z0 + sz - 1);
                pathNodesWithoutWall[x][z] = edgeX || edgeZ;
            }
        }
    }
}

// --- Placement ----------------------------------------------------------------

bool GroundManager::IsPositionPlacable(Vec3 position, int sizeX, int sizeZ, int instanceId) const {
    // The corner must be on the grid, and the loop then checks the far side: a 3 x 3 item at x =
    // 42 fails when x reaches 44.
    const int x0 = CellOf(position.x), z0 = CellOf(position.z);
    if (x0 < 0 || z0 < 0) return false;
    for (int x = x0; x < x0 + sizeX; ++x) {
        for (int z = z0; z < z0 + sizeZ; ++z) {
            if (!OnGrid(x, z)) return false;
            const int occupant = instanceNodes[x][z];
            // Cells held by `instanceId` count as free, so an item can be tested for a spot that
            // overlaps its present one. Passing -1 makes every occupant refuse.
            if (occupant != -1 && occupant != instanceId) return false;
        }
    }
    return true;
}

BaseItemScript* GroundManager::GetItemInPosition(Vec3 position) const {
    const int x = CellOf(position.x), z = CellOf(position.z);
    if (x < 0 || z < 0 || instanceNodes[x][z] == -1 || !SceneManager::instance) return nullptr;
    // The table holds ids, not pointers, so an id the scene does not find gives nullptr rather
    // than a stale item.
    const Ref<BaseItemScript>* item = SceneManager::instance->GetItemInstances().Find(instanceNodes[x][z]);
    return item ? item->Get() : nullptr;
}

// The random searches draw until they hit; on a ground with no place at all they would
// draw for ever, so they first make sure a place exists. When one does, the draws are
// exactly those of a plain retry loop.
Vec3 GroundManager::GetRandomFreePosition() {
    bool any = false;
    // This scan covers the same square as the draws below; keep the two ranges equal, or the loop
    // could spin without end.
    for (int x = 5; x < 39 && !any; ++x)
        for (int z = 5; z < 39 && !any; ++z) any = instanceNodes[x][z] == -1;
    if (!any) return kNoPosition;
    Random& random = GameRandom();
    for (;;) {
        const int x = random.Range(5, 39);
        const int z = random.Range(5, 39);
        if (instanceNodes[x][z] == -1) return {static_cast<float>(x), 0, static_cast<float>(z)};
    }
}

Vec3 GroundManager::GetRandomFreePositionForItem(int sizeX, int sizeZ) {
    bool any = false;
    for (int x = 0; x < kGroundSize && !any; ++x)
        for (int z = 0; z < kGroundSize && !any; ++z)
            any = IsPositionPlacable({static_cast<float>(x), 0, static_cast<float>(z)}, sizeX, sizeZ, -1);
    if (!any) return kNoPosition;
    Random& random = GameRandom();
    for (;;) {
        const int x = random.Range(0, 44);
        const int z = random.Range(0, 44);
        const Vec3 p{static_cast<float>(x), 0, static_cast<float>(z)};
        if (IsPositionPlacable(p, sizeX, sizeZ, -1)) return p;
    }
}

// Tries square rings of growing radius r around cell (22, 22) and returns the first fit. What is
// measured is the item's lowest corner, not its centre; within a ring, lower x wins, then lower z.
Vec3 GroundManager::GetFreePositionForItem(int sizeX, int sizeZ) const {
    for (int r = 0; r <= 21; ++r) {
        for (int dx = -r; dx <= r; ++dx) {
            for (int dz = -r; dz <= r; ++dz) {
                // Only the rim of the square is new, since smaller rings have covered the inside:
                // r = 1 tests 8 of its 9 cells.
                if (dx != -r && dx != r && dz != -r && dz != r) continue;
                const Vec3 p{static_cast<float>(22 + dx), 0, static_cast<float>(22 + dz)};
                if (IsPositionPlacable(p, sizeX, sizeZ, -1)) return p;
            }
        }
    }
    return kNoPosition;
}

// --- Paths --------------------------------------------------------------------

GroundManager::Path GroundManager::GetPath(Vec3 startPoint, Vec3 endPoint, bool considerWalls) {
    Path path;
    // Stricter than the start test below: an end at -0.5 is refused, while a start at -0.5
    // truncates to cell 0.
    if (endPoint.z >= 44 || endPoint.z < 0 || endPoint.x >= 44 || endPoint.x < 0) {
        Log::Error("The target point is out of the grid!");
        return path;
    }
    if (CellOf(startPoint.x) < 0 || CellOf(startPoint.z) < 0) {
        Log::Error("The start point is out of the grid!");
        return path;
    }
    const WalkMap& map = considerWalls ? pathNodesWithWall : pathNodesWithoutWall;
    // The end keeps its fractions because the path finder measures its distance estimate to the
    // exact point. `_cells` is cleared by FindPath and reused to spare an allocation per call; it
    // stays empty when the end is blocked, unreachable or the start cell itself, and so does the
    // path.
    _pathFinder.FindPath({{startPoint.x, startPoint.z}, {endPoint.x, endPoint.z}, &map}, _cells);
    path.nodes.reserve(_cells.size());
    // The path finder works in two dimensions, so its y is the ground's z.
    for (Vec2 c : _cells) path.nodes.push_back({c.x, 0, c.y});
    return path;
}

// --- Snapshot -----------------------------------------------------------------

Json GroundManager::Summary() const {
    Json occupied = Json::array(), withoutWall = Json::array(), withWall = Json::array();
    int free = 0, walkableWithoutWall = 0, walkableWithWall = 0;
    for (int x = 0; x < kGroundSize; ++x) {
        std::string o, a, b;
        for (int z = 0; z < kGroundSize; ++z) {
            o += instanceNodes[x][z] == -1 ? '.' : '#';
            a += pathNodesWithoutWall[x][z] ? '.' : '#';
            b += pathNodesWithWall[x][z] ? '.' : '#';
            // The comparison and the bools below add 0 or 1, so the counts match the '.'
            // characters in the strings.
            free += instanceNodes[x][z] == -1;
            walkableWithoutWall += pathNodesWithoutWall[x][z];
            walkableWithWall += pathNodesWithWall[x][z];
        }
        occupied.push_back(o);
        withoutWall.push_back(a);
        withWall.push_back(b);
    }
    return Json{{"freeCells", free},
                {"walkableWithoutWall", walkableWithoutWall},
                {"walkableWithWall", walkableWithWall},
                {"occupied", std::move(occupied)},
                {"pathNodesWithoutWall", std::move(withoutWall)},
                {"pathNodesWithWall", std::move(withWall)}};
}
