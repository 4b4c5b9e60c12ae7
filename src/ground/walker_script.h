// Walking: moves an item along a path of ground cells at its catalogue speed, turning it
// toward each next cell, and tells its users when it reaches a cell and when it arrives.
//
//   if (!walker->WalkToPosition(target)) NextStep();          // no walk: nothing will call back
//   else walker->OnFinishWalk.Subscribe(this, &BaseItemScript::NextStep);
//
// At home items walk through walls; in an attack a troop goes round them when that way is
// at most 4 cells longer, and otherwise through them.
#pragma once

#include "ground/ground_manager.h"
#include "host/component.h"
#include "host/event.h"
#include "host/math.h"

class BaseItemScript;

class WalkerScript : public Component {
public:
    Event<> OnFinishWalk;
    Event<> OnBetweenWalk;

    void SetData(BaseItemScript* baseItem);
    void Update() override;

    void WalkUpdate();
    void MoveToPosition(Vec3 position);
    // Cancels the running walk and walks to `position`. False when there was no way to walk
    // (already there, unreachable, off the grid): the walk has ended at once, before anyone
    // could subscribe to its end.
    bool WalkToPosition(Vec3 position);
    // False when the path is empty and the walk ended at once.
    bool WalkThePath(const GroundManager::Path& path);
    void FinishWalk();
    void CancelWalk();
    BaseItemScript* GetNearestWallOnPath() const;

    bool IsWalking() const { return _isWalking; }
    float Speed() const { return _speed; }
    const GroundManager::Path& CurrentPath() const { return _path; }

private:
    void _WalkNextNode();

    BaseItemScript* _baseItem = nullptr;
    float _speed = 5;
    Vec3 _targetPosition{};
    bool _isWalking = false;
    GroundManager::Path _path;
    int _currentNodeIndex = 0;
};
