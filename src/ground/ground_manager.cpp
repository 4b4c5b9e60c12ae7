// Occupancy of the ground cells.
#include "ground/ground_manager.h"

#include "items/base_item_script.h"
#include "scene/scene_manager.h"

GroundManager* GroundManager::instance = nullptr;

void GroundManager::UpdateAllNodes() {
    for (auto& column : _nodes) column.fill(0);
    if (!SceneManager::instance) return;
    for (auto& [id, item] : SceneManager::instance->GetItemInstances())
        if (item && !item->IsCharacter()) UpdateBaseItemNodes(*item, Action::ADD);
}

void GroundManager::UpdateBaseItemNodes(const BaseItemScript& item, Action action) {
    if (!item.itemData) return;
    const int x0 = item.GetPositionX(), z0 = item.GetPositionZ(), n = item.itemData->gridSize;
    for (int x = x0; x < x0 + n; ++x) {
        for (int z = z0; z < z0 + n; ++z) {
            if (x < 0 || z < 0 || x >= kSize || z >= kSize) continue;  // cells off the grid are not touched
            _nodes[x][z] = action == Action::ADD ? item.instanceId : 0;
        }
    }
}

int GroundManager::InstanceIdAt(int x, int z) const {
    if (x < 0 || z < 0 || x >= kSize || z >= kSize) return 0;
    return _nodes[x][z];
}
