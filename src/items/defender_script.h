// The defender: a tower or cannon looks twice a second for a character of the other side
// within its range, turns to it and hits it once a second, wherever it goes, until it falls.
//
//   tower->Defender->SearchForAttacker();   // when the item is wired; then it runs itself
//
// Only the search routine is ever stopped; both routines end with the item.
#pragma once

#include "host/component.h"
#include "host/object.h"
#include "host/routine.h"

class BaseItemScript;

class DefenderScript : public Component {
public:
    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    void SearchForAttacker();
    void Defend();
    // The last character of the other side in range, in the registry's order (not the nearest).
    BaseItemScript* GetNearestTargetItem() const;
    void DefendLoop();
    BaseItemScript* CurrentTarget() const { return _currentTarget.Get(); }

private:
    Routine SearchForAttackerRoutine();
    Routine HitTarget();

    BaseItemScript* _baseItem = nullptr;
    Ref<BaseItemScript> _currentTarget;
    RoutineHandle _lastCoroutine;
};
