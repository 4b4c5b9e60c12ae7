/*
 * Runs a troop's fight as a cycle of walk callbacks and a routine. Attack sets the target and
 * starts the walk; the end of the walk, or the range check between steps, leads to AttackLoop.
 * That starts HitTarget while the target has health, and HitTarget waits, strikes and calls
 * AttackLoop again. Once the target has fallen or is gone, AttackLoop looks for the next one. The
 * steps share _currentTarget, a Ref resolved anew each time because the target may vanish in
 * between. SetData has to come first.
 */
#include "items/attacker_script.h"

#include "ground/walker_script.h"
#include "items/base_item_script.h"
#include "presentation/sound_manager.h"
#include "scene/scene_manager.h"

bool AttackerScript::IsCandidate(const BaseItemScript& item) const {
    return &item != _baseItem && !item.IsCharacter() && !item.isDestroyed && !item.HasName("Wall");
}

BaseItemScript* AttackerScript::GetNearestTargetItem() const {
    if (!_baseItem || !SceneManager::instance) return nullptr;
    float best = 999999;
    BaseItemScript* result = nullptr;
    // Straight over the items, without a list of them first: with a crowd on the ground every
    // troop that looks for a target would copy a thousand others.
    for (const auto& [id, ref] : SceneManager::instance->GetItemInstances()) {
        BaseItemScript* item = ref.Get();
        if (!item || !IsCandidate(*item)) continue;
        const float d = Vec3::Distance(item->GetPosition(), _baseItem->GetPosition());
        if (d < best) best = d, result = item;
    }
    return result;
}

BaseItemScript* AttackerScript::CurrentTarget() const { return _currentTarget.Get(); }

void AttackerScript::AttackNearestTarget() {
    if (BaseItemScript* target = GetNearestTargetItem()) Attack(target);
}

void AttackerScript::Attack(BaseItemScript* target) {
    WalkerScript* walker = _baseItem ? _baseItem->Walker : nullptr;
    if (!walker) return;
    // Drops the range check of the previous target, and does so before the null check, so that
    // attacking nothing ends it too.
    walker->OnBetweenWalk.Clear();
    if (!target) return;
    _currentTarget = target;
    const std::vector<Vec3> cells = target->GetOuterCells();
    if (!cells.empty()) {
        float best = 999999;
        Vec3 nearest = cells.front();
        for (const Vec3& cell : cells) {
            const float d = Vec3::Distance(cell, _baseItem->GetPosition());
            if (d < best) best = d, nearest = cell;
        }
        if (walker->WalkToPosition(nearest))
            walker->OnFinishWalk.Subscribe(this, &AttackerScript::AttackLoop);
        // A wall in the way replaces the building as target. When it falls, AttackLoop chooses the
        // nearest building afresh.
        if (BaseItemScript* wall = walker->GetNearestWallOnPath()) _currentTarget = wall;
    }
    if (_baseItem->itemData->configuration.attackRange > 0) {
        walker->OnBetweenWalk.Subscribe(this, &AttackerScript::CheckTargetBeyondRange);
        // The target may be in range before the first step is made.
        CheckTargetBeyondRange();
    }
}

void AttackerScript::CheckTargetBeyondRange() {
    BaseItemScript* target = _currentTarget.Get();
    if (!target || !_baseItem) return;
    // Measured to the target's centre, while the choice of the nearest target compares the items'
    // positions, which are their corners.
    if (Vec3::Distance(target->GetCenterPosition(), _baseItem->GetPosition()) <=
        _baseItem->itemData->configuration.attackRange) {
        if (_baseItem->Walker) _baseItem->Walker->CancelWalk();
        AttackLoop();
    }
}

void AttackerScript::AttackLoop() {
    if (!_baseItem || _baseItem->isDestroyed) return;
    BaseItemScript* target = _currentTarget.Get();
    if (target && target->healthPoints > 0) {
        _baseItem->LookAt(*target);
        _baseItem->SetState(Common::State::ATTACK);
        StartRoutine(HitTarget());
        return;
    }
    _baseItem->SetState(Common::State::IDLE);
    // Must come before the next Attack, which subscribes again; otherwise one finished walk would
    // call AttackLoop twice.
    if (_baseItem->Walker) _baseItem->Walker->OnFinishWalk.Unsubscribe(this, &AttackerScript::AttackLoop);
    AttackNearestTarget();
}

Routine AttackerScript::HitTarget() {
    // The wait comes before the blow, so the first hit lands a second after the troop starts
    // attacking. Either side may have fallen meanwhile, hence the checks after it.
    co_await Wait(1.0f);
    if (_baseItem->isDestroyed) co_return;
    if (BaseItemScript* target = _currentTarget.Get()) target->OnReceiveHit(_baseItem);
    AttackLoop();
    PlayHitSound();
}

void AttackerScript::PlayHitSound() {
    SoundManager* sound = SoundManager::instance;
    if (!sound) return;
    SoundManager::Clip clip;
    if (_baseItem->HasName("SwordMan"))
        clip = sound->Sword;
    else if (_baseItem->HasName("Archer") || _baseItem->HasName("ArcherTower"))
        clip = sound->Bow;
    sound->PlaySound(clip, false);
}
