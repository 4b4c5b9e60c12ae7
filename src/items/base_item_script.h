// The placed item: one per building, wall, tree, builder, troop or tower archer.
// Holds the item's identity (instance id, catalogue entry), health, state, facing,
// side and the items tied to it, and answers where it stands on the ground.
//
//   BaseItemScript* hut = SceneManager::instance->AddItem(3635, -1, 37, 19, true, true);
//   hut->SetState(Common::State::IDLE);      // stored and passed on to connected items
//   Vec3 centre = hut->GetCenterPosition();   // corner + half the footprint
//
// Positions are in ground cells under the items container; a building's position is
// the corner of its footprint with the smallest x and z.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "data/common.h"
#include "data/items_collection.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/object.h"

class BaseItemScript : public Component {
public:
    int instanceId = 0;
    Common::State state = Common::State::IDLE;
    Common::Direction direction = Common::Direction::BOTTOM;
    std::shared_ptr<const ItemsCollection::ItemData> itemData;
    float healthPoints = 0;
    bool isDestroyed = false;
    bool ownedItem = false;
    std::vector<Ref<BaseItemScript>> connectedItems;
    Event<BaseItemScript*> OnItemDestroy;
    Ref<BaseItemScript> buildingItem;

    void Awake() override;
    void OnDestroy() override;

    // --- Geometry and identity
    void SetSize(Vec3 size);
    Vec3 GetSize() const;
    void SetPosition(Vec3 position);
    Vec3 GetPosition() const;
    int GetPositionX() const;
    int GetPositionZ() const;
    Vec3 GetCenterPosition() const;

    // --- State and facing
    void SetState(Common::State newState);
    void SetDirection(Common::Direction newDirection);
    void SetAngle(float angle);
    void LookAt(Vec3 point);
    void LookAt(const BaseItemScript& item) { LookAt(item.GetCenterPosition()); }

    // --- Set-up
    void SetItemData(int itemId, int posX, int posZ);
    // Keeps connected items in step with this one (filled in with builders and tower archers).
    void UpdateConnectedItems();

    bool IsCharacter() const { return itemData && itemData->configuration.isCharacter; }
    bool HasName(const char* name) const { return itemData && itemData->name == name; }

private:
    std::vector<std::pair<float, Common::Direction>> _angleToDirectionMap;
    Vec3 _oldPosition{};
    Vec3 _deltaDistance{};
    float _buildStartTime = 0;
    Ref<BaseItemScript> _randomWalkParentItem;
};
