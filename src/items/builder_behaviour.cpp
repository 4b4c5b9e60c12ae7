// What items do on their own: the archer figure riding its tower, builders walking to new
// buildings and hammering until the build time has passed, and troops wandering in camp.
#include <algorithm>

#include "ground/ground_manager.h"
#include "ground/walker_script.h"
#include "host/engine.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"

namespace {
constexpr int kTowerArcherId = 1502;
constexpr int kBuilderId = 3823;
constexpr float kArcherHeightOnTower = 1.2f;
constexpr float kHammerSeconds = 2.0f;
constexpr float kWanderRestSeconds = 3.0f;

// The first connected item, or null when there is none (or it has left the scene).
BaseItemScript* First(const std::vector<Ref<BaseItemScript>>& items) {
    return items.empty() ? nullptr : items.front().Get();
}

// Makes `item` the first connected item, replacing one that has left the scene.
void SetFirst(std::vector<Ref<BaseItemScript>>& items, BaseItemScript* item) {
    // Slot 0 is the link the rest of the code reads through First. An empty list has no front to
    // assign to, so it grows by one instead.
    if (items.empty()) items.emplace_back(item);
    else items.front() = item;
}
}  // namespace

// --- Connected items ----------------------------------------------------------

void BaseItemScript::UpdateConnectedItems() {
    // A new figure or builder is added only when the first link is empty or dead, so repeated
    // calls reuse the existing one instead of piling up more.
    SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    if (HasName("Tower")) {
        BaseItemScript* figure = First(connectedItems);
        if (!figure) {
            figure = scene->AddItem(kTowerArcherId, true, ownedItem);
            if (!figure) return;
            SetFirst(connectedItems, figure);
        }
        // Placement, state and facing are copied on each call, so the archer keeps up with a tower
        // that has moved or turned.
        figure->SetPosition(GetCenterPosition() + Vec3{0, kArcherHeightOnTower, 0});
        figure->SetState(state);
        figure->SetDirection(direction);
    }
    // Builders belong to huts in normal play only. A hut that is currently selected is passed
    // over, so its builder is not sent walking until a later call.
    if (HasName("BuilderHut") && scene->gameMode == Common::GameMode::NORMAL && scene->selectedItem.Get() != this) {
        BaseItemScript* builder = First(connectedItems);
        if (!builder) {
            builder = scene->AddItem(kBuilderId, true, ownedItem);
            if (!builder) return;
            builder->SetPosition(GetRandomFrontCellPosition());
            SetFirst(connectedItems, builder);
            // The link has to run both ways: ReturnBuilder finds the hut through the builder's own
            // first connected item and gives up without it.
            SetFirst(builder->connectedItems, this);
        }
        // Sent on each pass, not just after creation, so a builder with no job walks over to a hut
        // that has been moved.
        builder->ReturnBuilder();
    }
}

// --- Builders -----------------------------------------------------------------

void BaseItemScript::ReturnBuilder() {
    // A builder with a job stays on it, which is why StopBuilding clears buildingItem before
    // calling here.
    if (buildingItem || !HasName("Builder") || !Walker) return;
    BaseItemScript* hut = First(connectedItems);
    if (!hut) return;
    if (Walker->WalkToPosition(hut->GetRandomFrontCellPosition()))
        Walker->OnFinishWalk.Subscribe(this, &BaseItemScript::_OnFinishWalkReturnBuilder);
    else
        _OnFinishWalkReturnBuilder();  // already home
}

// Removes itself once home, because the same walker event also ends the walks to building sites
// and would otherwise set him idle there.
void BaseItemScript::_OnFinishWalkReturnBuilder() {
    SetState(Common::State::IDLE);
    if (Walker) Walker->OnFinishWalk.Unsubscribe(this, &BaseItemScript::_OnFinishWalkReturnBuilder);
}

// Starts a job: from here BuilderLoop and Hammer hand over to each other, with a walk between
// rounds, until the build time has passed or the building is gone.
void BaseItemScript::BuilderAction(BaseItemScript* baseItem) {
    if (!IsCharacter() || !Walker || !baseItem) return;
    buildingItem = baseItem;
    // Counting from the building's own start means a late arrival doesn't prolong the work: with a
    // start at 100 and a build time of 30, a builder arriving at 110 already has 10 seconds behind
    // him. Without a recorded start the count begins now.
    _buildStartTime = baseItem->constructionStart.value_or(static_cast<float>(GameClock().time));
    if (Walker->WalkToPosition(baseItem->GetRandomFrontCellPosition()))
        Walker->OnFinishWalk.Subscribe(this, &BaseItemScript::BuilderLoop);
    else
        BuilderLoop();  // standing at the site already: start hammering
}

// With a build time of 30 and a start at 100, this gives 18 at time 112, and at 140 the negative
// remainder is raised to 0. A building with no recorded start also gives 0.
float BaseItemScript::ConstructionTimeLeft() const {
    if (!constructionStart || !itemData) return 0;
    const float elapsed = static_cast<float>(GameClock().time) - *constructionStart;
    return std::max(0.0f, itemData->configuration.buildTime - elapsed);
}

// Decides between rounds whether to hammer again. The time is checked only here, so a round begun
// just before the end still runs its full length.
void BaseItemScript::BuilderLoop() {
    BaseItemScript* building = buildingItem.Get();
    const float elapsed = static_cast<float>(GameClock().time) - _buildStartTime;
    if (building && building->itemData && building->itemData->configuration.buildTime >= elapsed) {
        StartRoutine(Hammer());
        return;
    }
    StopBuilding();
}

// The order matters: ReturnBuilder does nothing while buildingItem is set, and a BuilderLoop still
// subscribed would be called when the walk home ends.
void BaseItemScript::StopBuilding() {
    buildingItem = nullptr;
    if (Walker) Walker->OnFinishWalk.Unsubscribe(this, &BaseItemScript::BuilderLoop);
    ReturnBuilder();
}

Routine BaseItemScript::Hammer() {
    if (BaseItemScript* building = buildingItem.Get()) LookAt(*building);
    SetState(Common::State::ATTACK);
    co_await Wait(kHammerSeconds);
    // Looked up afresh after the wait, since a pointer taken before it could refer to a building
    // that is gone by now.
    BaseItemScript* building = buildingItem.Get();
    if (!building) {  // the building left the scene while he worked
        StopBuilding();
        co_return;
    }
    // A new random front cell is drawn each round, so he moves about along the front of the site
    // between bouts of hammering.
    if (Walker->WalkToPosition(building->GetRandomFrontCellPosition()))
        Walker->OnFinishWalk.Subscribe(this, &BaseItemScript::BuilderLoop);
    else
        BuilderLoop();  // the same cell came up: hammer on where he stands
}

// --- Wandering ----------------------------------------------------------------

Vec3 BaseItemScript::RandomWalkTarget() const {
    // A parent that was never given and one that has left the scene are treated alike: the walk
    // may then go to a free cell anywhere.
    const BaseItemScript* parent = _randomWalkParentItem.Get();
    if (!parent) return GroundManager::instance ? GroundManager::instance->GetRandomFreePosition() : GroundManager::kNoPosition;
    const Vec3 p = parent->GetPosition(), s = parent->GetSize();
    // Works in whole cells from the footprint's corner: a parent at x 10 that is 4 wide passes 10
    // and 14 as its x bounds.
    const int px = static_cast<int>(p.x), pz = static_cast<int>(p.z);
    const int x = GameRandom().Range(px, px + static_cast<int>(s.x));
    const int z = GameRandom().Range(pz, pz + static_cast<int>(s.z));
    return {static_cast<float>(x), 0, static_cast<float>(z)};
}

// Sets off at once for the first walk; later ones come from Wander, which rests first. Passing
// null lets the character roam without a parent.
void BaseItemScript::WalkRandom(BaseItemScript* parentItem) {
    if (!IsCharacter() || !Walker) return;
    _randomWalkParentItem = parentItem;
    const Vec3 target = RandomWalkTarget();
    if (target != GroundManager::kNoPosition && Walker->WalkToPosition(target))
        Walker->OnFinishWalk.Subscribe(this, &BaseItemScript::WalkRandomLoop);
    else
        WalkRandomLoop();  // nowhere to go this time: rest and try again
}

void BaseItemScript::WalkRandomLoop() { StartRoutine(Wander()); }

Routine BaseItemScript::Wander() {
    // The rest comes before the target is chosen, so a parent moved meanwhile is followed. It also
    // spaces out retries: without it, a failed walk would make Wander and WalkRandomLoop call each
    // other without pause.
    co_await Wait(kWanderRestSeconds);
    const Vec3 target = RandomWalkTarget();
    if (target != GroundManager::kNoPosition && Walker->WalkToPosition(target))
        Walker->OnFinishWalk.Subscribe(this, &BaseItemScript::WalkRandomLoop);
    else
        WalkRandomLoop();
}
