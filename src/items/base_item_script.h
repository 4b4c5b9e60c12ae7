// The placed item: one per building, wall, tree, builder, troop or tower archer.
// Holds the item's identity (instance id, catalogue entry), health, state, facing,
// side and the items tied to it, answers where it stands on the ground, and carries
// the builder's, the wanderer's and the tower's behaviours.
//
//   BaseItemScript* hut = SceneManager::instance->AddItem(3635, -1, 37, 19, true, true);
//   hut->SetState(Common::State::IDLE);      // stored and passed on to connected items
//   Vec3 centre = hut->GetCenterPosition();   // corner + half the footprint
//
// Positions are in ground cells under the items container, which sits at the world
// origin; a building's position is the corner of its footprint with the smallest x and z.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "camera/camera_event.h"
#include "data/common.h"
#include "data/items_collection.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"
#include "host/object.h"
#include "host/routine.h"

class AttackerScript;
class BaseItemRendererScript;
class DefenderScript;
class BoxCollider;
class BaseItemSelectionUIScript;
class ParticlesScript;
class ProductionScript;
class TrainingScript;
class UIScript;
class WalkerScript;

class BaseItemScript : public Component {
public:
    // --- Companions (set in the template)
    ::BoxCollider* BoxCollider = nullptr;  // what a tap picks; off for characters
    BaseItemRendererScript* Renderer = nullptr;
    WalkerScript* Walker = nullptr;
    UIScript* UI = nullptr;
    ParticlesScript* Particles = nullptr;
    ProductionScript* Production = nullptr;
    TrainingScript* Training = nullptr;
    AttackerScript* Attacker = nullptr;
    DefenderScript* Defender = nullptr;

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
    // Game time at which this building began to go up; none for one that was never built
    // here (loaded standing). Its builder and its progress bar both count from it.
    std::optional<float> constructionStart;
    // For a wall segment: which of its four joined looks it shows (see UpdateWall).
    int wallFrame = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // --- Geometry and identity
    void SetSize(Vec3 size);
    Vec3 GetSize() const;
    void SetPosition(Vec3 position);
    Vec3 GetPosition() const;
    int GetPositionX() const;
    int GetPositionZ() const;
    Vec3 GetCenterPosition() const;
    std::vector<Vec3> GetOuterCells() const;
    std::vector<Vec3> GetFrontCells() const;
    Vec3 GetRandomFrontCellPosition() const;
    bool _IsInPlacablePosition() const;

    // --- State and facing
    void SetState(Common::State newState);
    void SetDirection(Common::Direction newDirection);
    void SetAngle(float angle);
    void LookAt(Vec3 point);
    void LookAt(const BaseItemScript& item) { LookAt(item.GetCenterPosition()); }

    // --- Set-up, selection and dragging
    void SetItemData(int itemId, int posX, int posZ);
    void SetSelected(bool isTrue);
    void OnItemDragStart(CameraEvent evt);
    void OnItemDrag(CameraEvent evt);
    void OnItemDragStop(const CameraEvent* evt);

    // --- Connected items, builders and wandering
    void UpdateConnectedItems();
    void BuilderAction(BaseItemScript* baseItem);
    void BuilderLoop();
    void ReturnBuilder();
    void _OnFinishWalkReturnBuilder();
    void WalkRandom(BaseItemScript* parentItem);
    void WalkRandomLoop();

    // --- Combat
    // Takes one hit of the enemy's catalogue hitPoints; at 0 the item falls: destroyed
    // sprites, its cells freed, debris and a shake for a building, OnItemDestroy raised.
    void OnReceiveHit(BaseItemScript* enemy);

    // --- Walls
    // Chooses the joined look from the segments at +x and +z: 0 none, 1 +x, 2 +z, 3 both.
    void UpdateWall();

    // Game seconds of building still ahead; 0 once its build time has passed.
    float ConstructionTimeLeft() const;

    bool IsCharacter() const { return itemData && itemData->configuration.isCharacter; }
    bool HasName(const char* name) const { return itemData && itemData->name == name; }
    Vec3 OldPosition() const { return _oldPosition; }

private:
    BaseItemSelectionUIScript* SelectionUI() const;
    Routine Hammer();
    Routine Wander();
    // A cell to wander to: inside the parent's footprint, or anywhere free without one.
    // kNoPosition when there is none.
    Vec3 RandomWalkTarget() const;
    // The builder is done with his building (finished, or it left the scene).
    void StopBuilding();

    std::vector<std::pair<float, Common::Direction>> _angleToDirectionMap;
    Vec3 _oldPosition{};
    Vec3 _deltaDistance{};
    float _buildStartTime = 0;
    Ref<BaseItemScript> _randomWalkParentItem;
};
