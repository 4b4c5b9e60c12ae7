// Moving along paths, and choosing between the way round the walls and the way through them.
#include "ground/walker_script.h"

#include <algorithm>

#include "host/engine.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"

namespace {
// How much longer the way round the walls may be and still be taken.
constexpr float kMaxDetour = 4.0f;

// The length a walker really covers: from where it stands to the first cell, then along.
float WalkedLength(Vec3 from, const GroundManager::Path& path) {
    return path.nodes.empty() ? 0.0f : Vec3::Distance(from, path.nodes.front()) + path.GetDistanceAlongPath();
}
}  // namespace

void WalkerScript::SetData(BaseItemScript* baseItem) {
    _baseItem = baseItem;
    if (baseItem && baseItem->itemData) _speed = baseItem->itemData->configuration.speed;
}

void WalkerScript::Update() {
    if (_isWalking) WalkUpdate();
}

void WalkerScript::WalkUpdate() {
    SceneObject& o = Owner();
    const float dt = GameClock().deltaTime;
    const Vec3 position = o.LocalPosition();
    const float d = Vec3::Distance(position, _targetPosition);
    const float t = d > 0 ? std::clamp(dt * _speed / d, 0.0f, 1.0f) : 1.0f;
    o.SetLocalPosition(position + (_targetPosition - position) * t);
    if (o.LocalPosition() == _targetPosition) _WalkNextNode();
}

void WalkerScript::MoveToPosition(Vec3 position) {
    _isWalking = true;
    _targetPosition = position;
    if (_baseItem) _baseItem->LookAt(position);
}

bool WalkerScript::WalkToPosition(Vec3 position) {
    CancelWalk();
    GroundManager* ground = GroundManager::instance;
    if (!ground) {
        FinishWalk();
        return false;
    }
    const Vec3 from = Owner().WorldPosition();
    GroundManager::Path path;
    const bool attack = SceneManager::instance && SceneManager::instance->gameMode == Common::GameMode::ATTACK;
    if (!attack) {
        path = ground->GetPath(from, position, false);
    } else {
        GroundManager::Path through = ground->GetPath(from, position, false);
        GroundManager::Path around = ground->GetPath(from, position, true);
        // A way that does not exist is never preferred to one that does; a one-cell way has
        // no length along itself, so both are measured from where the walker stands.
        if (through.nodes.empty() || around.nodes.empty()) {
            path = through.nodes.empty() ? std::move(around) : std::move(through);
        } else {
            const bool single = through.nodes.size() < 2 || around.nodes.size() < 2;
            const float extra = single ? WalkedLength(from, around) - WalkedLength(from, through)
                                       : around.GetDistanceAlongPath() - through.GetDistanceAlongPath();
            path = extra > 0 && extra <= kMaxDetour ? std::move(around) : std::move(through);
        }
    }
    return WalkThePath(path);
}

bool WalkerScript::WalkThePath(const GroundManager::Path& path) {
    if (path.nodes.empty()) {
        FinishWalk();
        return false;
    }
    if (_baseItem) _baseItem->SetState(Common::State::WALK);
    _path = path;
    _currentNodeIndex = 0;
    MoveToPosition(_path.nodes[0]);
    return true;
}

void WalkerScript::_WalkNextNode() {
    if (!_path.nodes.empty() && _currentNodeIndex < static_cast<int>(_path.nodes.size()) - 1) {
        ++_currentNodeIndex;
        MoveToPosition(_path.nodes[static_cast<size_t>(_currentNodeIndex)]);
        OnBetweenWalk.Invoke();
        return;
    }
    FinishWalk();
}

void WalkerScript::FinishWalk() {
    if (_baseItem) _baseItem->SetState(Common::State::IDLE);
    _isWalking = false;
    _targetPosition = Owner().WorldPosition();
    OnFinishWalk.Invoke();
    OnBetweenWalk.Clear();
}

void WalkerScript::CancelWalk() {
    _isWalking = false;
    _targetPosition = Owner().WorldPosition();
    OnFinishWalk.Clear();
    OnBetweenWalk.Clear();
}

BaseItemScript* WalkerScript::GetNearestWallOnPath() const {
    GroundManager* ground = GroundManager::instance;
    if (!ground) return nullptr;
    for (const Vec3& cell : _path.nodes) {
        BaseItemScript* item = ground->GetItemInPosition(cell);
        if (item && !item->isDestroyed && item->HasName("Wall")) return item;
    }
    return nullptr;
}
