// The 44 x 44 ground grid: which item stands on each cell.
//
//   GroundManager::instance->UpdateBaseItemNodes(item, GroundManager::Action::ADD);
//   int occupant = GroundManager::instance->InstanceIdAt(12, 30);   // 0 when free
//
// Cells are indexed [x][z]; an item covers gridSize x gridSize cells from its corner.
// Walkability maps, placement tests and free-position searches join this table
// with the ground and path-finding work.
#pragma once

#include <array>

#include "host/component.h"

class BaseItemScript;

class GroundManager : public Component {
public:
    static constexpr int kSize = 44;
    enum class Action { ADD = 0, REMOVE = 1 };

    static GroundManager* instance;

    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

    // Rebuilds every cell from the scene registry.
    void UpdateAllNodes();
    // Marks (ADD) or frees (REMOVE) the cells of one item's footprint.
    void UpdateBaseItemNodes(const BaseItemScript& item, Action action);
    int InstanceIdAt(int x, int z) const;

private:
    std::array<std::array<int, kSize>, kSize> _nodes{};
};
