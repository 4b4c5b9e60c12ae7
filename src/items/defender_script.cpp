/*
 * Alternates between two delayed phases that restart each other. The search phase waits, sets the
 * item idle and scans the scene's items; once Defend holds a target, the hit phase turns to it,
 * waits, strikes and checks it again. When the target is gone or out of health, DefendLoop goes
 * back to searching. SetData must supply the item first, and its destruction ends the cycle after
 * the current wait.
 */
#include "items/defender_script.h"

#include "items/base_item_script.h"
#include "scene/scene_manager.h"

void DefenderScript::SearchForAttacker() {
    // Replacing the pending search keeps a single one waiting; two would each reach Defend and
    // start their own chain of hits.
    if (_lastCoroutine) {
        StopRoutine(_lastCoroutine);
        _lastCoroutine = {};
    }
    _lastCoroutine = StartRoutine(SearchForAttackerRoutine());
}

Routine DefenderScript::SearchForAttackerRoutine() {
    co_await Wait(0.5f);
    if (!_baseItem || _baseItem->isDestroyed) co_return;
    _baseItem->SetState(Common::State::IDLE);
    Defend();
}

void DefenderScript::Defend() {
    BaseItemScript* target = GetNearestTargetItem();
    if (!target) {
        SearchForAttacker();
        return;
    }
    _currentTarget = target;
    DefendLoop();
}

BaseItemScript* DefenderScript::GetNearestTargetItem() const {
    if (!_baseItem || !SceneManager::instance) return nullptr;
    const float range = _baseItem->itemData->configuration.defenceRange;
    BaseItemScript* result = nullptr;
    for (const auto& [id, ref] : SceneManager::instance->GetItemInstances()) {
        BaseItemScript* item = ref.Get();
        if (!item || item == _baseItem || item->ownedItem == _baseItem->ownedItem || !item->IsCharacter() ||
            item->healthPoints == 0)
            continue;
        // Range counts only when choosing; DefendLoop doesn't measure it again. A later match
        // overwrites an earlier one, so with matches at distances 2 and then 5, the one at 5 is
        // returned.
        if (Vec3::Distance(item->GetPosition(), _baseItem->GetPosition()) <= range) result = item;
    }
    return result;
}

void DefenderScript::DefendLoop() {
    BaseItemScript* target = _currentTarget.Get();
    if (target && target->healthPoints > 0) {
        _baseItem->SetState(Common::State::ATTACK);
        _baseItem->LookAt(*target);
        StartRoutine(HitTarget());
        return;
    }
    SearchForAttacker();
}

Routine DefenderScript::HitTarget() {
    co_await Wait(1.0f);
    // The item may have fallen during the wait, in which case the blow is dropped and the chain
    // ends.
    if (_baseItem->isDestroyed) co_return;
    if (BaseItemScript* target = _currentTarget.Get()) target->OnReceiveHit(_baseItem);
    DefendLoop();
}
