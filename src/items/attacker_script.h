// The attacker: a dropped troop picks the nearest building, walks to the ring around it
// (through the first wall in the way, if the way leads through one), stops once the
// target is in range, and hits it once a second until it falls; then the next one.
//
//   troop->Attacker->AttackNearestTarget();   // right after the troop is dropped
//
// How a hit lands and an item falls is BaseItemScript::OnReceiveHit.
#pragma once

#include "host/component.h"
#include "host/object.h"
#include "host/routine.h"

class BaseItemScript;

class AttackerScript : public Component {
public:
    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    void AttackNearestTarget();
    // The nearest building that is not a wall, not a character and not destroyed, by
    // position; of equal distances the first in the registry's order. Null when none is left.
    BaseItemScript* GetNearestTargetItem() const;
    void Attack(BaseItemScript* target);
    void CheckTargetBeyondRange();
    void AttackLoop();
    BaseItemScript* CurrentTarget() const;

private:
    Routine HitTarget();
    void PlayHitSound();
    bool IsCandidate(const BaseItemScript& item) const;

    BaseItemScript* _baseItem = nullptr;
    // The building chosen, or the first wall on the way to it.
    Ref<BaseItemScript> _currentTarget;
};
