// The 44 x 44 ground grid: which item occupies each cell, and the two walkability maps
// the path finder walks on (walls crossable, and walls blocking).
//
//   GroundManager::instance->UpdateBaseItemNodes(item, GroundManager::Action::ADD);
//   bool ok = GroundManager::instance->IsPositionPlacable({10, 0, 10}, 3, 3, -1);
//   GroundManager::Path p = GroundManager::instance->GetPath(from, to, /*considerWalls=*/true);
//
// Cells are indexed [x][z]; a point belongs to the cell of its x and z truncated toward
// zero. Buildings block only in pathNodesWithoutWall (only their inner cells when larger
// than 2 x 2), walls only in pathNodesWithWall, army camps nowhere.
#pragma once

#include <array>
#include <vector>

#include "ground/path_finder.h"
#include "ground/walk_map.h"
#include "host/component.h"
#include "host/json.h"
#include "host/math.h"

class BaseItemScript;

class GroundManager : public Component {
public:
    enum class Action { ADD = 0, REMOVE = 1 };

    // The cells an item walks through, in order; empty means no walk.
    struct Path {
        std::vector<Vec3> nodes;
        // The length from the first cell to the last; 0 for fewer than two cells.
        float GetDistanceAlongPath() const;
    };

    static GroundManager* instance;
    static constexpr int nodeWidth = kGroundSize;
    static constexpr int nodeHeight = kGroundSize;
    // Returned by the free-place searches when no place exists.
    static constexpr Vec3 kNoPosition{-1, 0, -1};

    bool showNodes = false;
    std::array<std::array<int, kGroundSize>, kGroundSize> instanceNodes;
    WalkMap pathNodesWithoutWall;
    WalkMap pathNodesWithWall;

    GroundManager();
    void Awake() override { instance = this; }
    void OnDestroy() override;

    void UpdateAllNodes();
    void UpdateBaseItemNodes(const BaseItemScript& item, Action action);
    bool IsPositionPlacable(Vec3 position, int sizeX, int sizeZ, int instanceId) const;
    BaseItemScript* GetItemInPosition(Vec3 position) const;
    // A random free cell in the square 5 .. 38, or kNoPosition when there is none.
    Vec3 GetRandomFreePosition();
    // A random place where an item of that size may stand, or kNoPosition when there is none.
    Vec3 GetRandomFreePositionForItem(int sizeX, int sizeZ);
    // The place nearest the middle of the ground where an item of that size may stand.
    Vec3 GetFreePositionForItem(int sizeX, int sizeZ) const;
    Path GetPath(Vec3 startPoint, Vec3 endPoint, bool considerWalls);

    // The three tables as 44 strings each (column x, character z): '.' free or walkable.
    Json Summary() const;

private:
    // Every cell free and walkable in both maps.
    void ClearTables();

    PathFinder _pathFinder;
    std::vector<Vec2> _cells;
};
