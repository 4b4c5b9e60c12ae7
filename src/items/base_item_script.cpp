// Identity, geometry, state and set-up of a placed item.
#include "items/base_item_script.h"

#include <cmath>

#include "data/utilities.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "scene/scene_manager.h"

void BaseItemScript::Awake() {
    // Clockwise screen angles (degrees from the screen image of world -z) to facings;
    // the order decides ties.
    _angleToDirectionMap = {{0.0f, Common::Direction::BOTTOM_RIGHT}, {51.0f, Common::Direction::BOTTOM},
                            {110.0f, Common::Direction::BOTTOM_LEFT}, {153.0f, Common::Direction::LEFT},
                            {190.0f, Common::Direction::TOP_LEFT},    {220.0f, Common::Direction::TOP},
                            {290.0f, Common::Direction::TOP_RIGHT},   {357.0f, Common::Direction::RIGHT}};
}

void BaseItemScript::OnDestroy() {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    for (const auto& connected : connectedItems)
        if (BaseItemScript* item = connected.Get()) scene->RemoveItem(item);
}

// --- Geometry -----------------------------------------------------------------

void BaseItemScript::SetSize(Vec3 size) { Owner().SetLocalScale(size); }

Vec3 BaseItemScript::GetSize() const {
    Vec3 s = Owner().LocalScale();
    return {s.x, 0, s.z};
}

void BaseItemScript::SetPosition(Vec3 position) { Owner().SetLocalPosition(position); }

Vec3 BaseItemScript::GetPosition() const { return Owner().LocalPosition(); }

int BaseItemScript::GetPositionX() const { return static_cast<int>(GetPosition().x); }

int BaseItemScript::GetPositionZ() const { return static_cast<int>(GetPosition().z); }

Vec3 BaseItemScript::GetCenterPosition() const { return GetPosition() + GetSize() / 2.0f; }

// --- State and facing ---------------------------------------------------------

void BaseItemScript::SetState(Common::State newState) {
    if (newState == state) return;
    state = newState;
    UpdateConnectedItems();
}

void BaseItemScript::SetDirection(Common::Direction newDirection) {
    direction = newDirection;
    UpdateConnectedItems();
}

void BaseItemScript::SetAngle(float angle) {
    float best = 999;
    Common::Direction choice = Common::Direction::BOTTOM_RIGHT;
    for (const auto& [key, dir] : _angleToDirectionMap) {
        float d = std::fabs(angle - key);
        if (d < best) {
            best = d;
            choice = dir;
        }
    }
    direction = choice;
    UpdateConnectedItems();
}

void BaseItemScript::LookAt(Vec3 point) {
    Vec3 world = Owner().WorldPosition();
    Vec2 b = Utilities::GetScreenPosition(world);
    Vec2 a = Utilities::GetScreenPosition(world - Vec3{0, 0, 1});
    Vec2 c = Utilities::GetScreenPosition(point);
    SetAngle(Utilities::ClockwiseAngleOf3Points(a, b, c));
}

// --- Set-up -------------------------------------------------------------------

void BaseItemScript::SetItemData(int itemId, int posX, int posZ) {
    itemData = Items::GetItem(itemId);
    if (!itemData) {
        Log::Error("Unknown catalogue id " + std::to_string(itemId));
        return;
    }
    Owner().name = itemData->name + " [INSTANCE]";
    SetSize(Vec3::One() * static_cast<float>(itemData->gridSize));
    healthPoints = itemData->configuration.healthPoints;
    connectedItems.clear();
    SetPosition({static_cast<float>(posX), 0, static_cast<float>(posZ)});
    UpdateConnectedItems();
}

void BaseItemScript::UpdateConnectedItems() {}
