#include "economy/training_script.h"

#include <algorithm>

#include "data/items_collection.h"
#include "host/engine.h"
#include "host/log.h"
#include "host/scene_object.h"
#include "items/base_item_script.h"
#include "scene/scene_manager.h"
#include "windows/train_troops_window_script.h"

TroopPrice TroopPrice::Of(const std::string& troopName) {
    if (troopName == "SwordMan") return {10, 10, 10, true};
    if (troopName == "Archer") return {10, 20, 30, true};
    return {};
}

void TrainingScript::AddToTrainingQueue(int troopId) {
    trainingQueue.push_back(troopId);
    if (_currentTrainingTroop == -1) {
        _currentTrainingTroop = troopId;
        BeginTraining();
    }
}

void TrainingScript::RemoveFromTrainingQueue(int index) {
    if (index < 0 || index >= static_cast<int>(trainingQueue.size())) return;
    trainingQueue.erase(trainingQueue.begin() + index);
    if (index != 0) return;
    StopRoutine(_startTrainingCoroutine);
    _startTrainingCoroutine = {};
    if (!trainingQueue.empty()) {
        _currentTrainingTroop = trainingQueue.front();
        BeginTraining();
    } else {
        _currentTrainingTroop = -1;
    }
}

void TrainingScript::BeginTraining(float seconds) { _startTrainingCoroutine = StartRoutine(StartTraining(seconds)); }

Routine TrainingScript::StartTraining(float seconds) {
    const auto entry = Items::GetItem(_currentTrainingTroop);
    const float buildTime = entry ? entry->configuration.buildTime : 0;
    if (seconds < 0 || seconds > buildTime) seconds = buildTime;
    // A head put back with part of its time done shows as begun that long ago.
    trainingStartTime = static_cast<float>(GameClock().realtimeSinceStartup) - (buildTime - seconds);
    _headDoneAt = GameClock().time + seconds;
    co_await Wait(seconds);
    // A barrack that goes this frame (the home base swapped for an attack, or removed) would
    // put its troop into whatever scene comes next, where no army counts it. The order stays
    // queued: kept with the others, or refunded with them when the barrack was removed.
    if (Owner().IsLeaving()) co_return;

    SceneManager* scene = SceneManager::instance;
    if (scene && _baseItem) {
        const Vec3 cell = _baseItem->GetRandomFrontCellPosition();
        BaseItemScript* troop = scene->AddItem(_currentTrainingTroop, -1, static_cast<int>(cell.x),
                                               static_cast<int>(cell.z), true, true);
        if (!troop && entry) {
            // No troop could be made (every instance id is taken): the order stays at the head of
            // the queue, paid for, and is tried again after another training time.
            _startTrainingCoroutine = {};
            BeginTraining();
            co_return;
        }
        if (troop)
            if (BaseItemScript* camp = scene->GetNearestArmyCamp(troop->GetPosition()))
                troop->WalkRandom(camp);
    }
    _currentTrainingTroop = -1;
    if (!trainingQueue.empty()) trainingQueue.erase(trainingQueue.begin());
    _startTrainingCoroutine = {};
    if (!trainingQueue.empty()) {
        _currentTrainingTroop = trainingQueue.front();
        BeginTraining();
    }
    if (TrainTroopsWindowScript* window = TrainTroopsWindowScript::instance) window->RenderTrainingQueue();
}

float TrainingScript::HeadTimeLeft() const {
    if (trainingQueue.empty() || _currentTrainingTroop == -1) return 0;
    return static_cast<float>(std::max(0.0, _headDoneAt - GameClock().time));
}

void TrainingScript::RestoreQueue(std::vector<int> troopIds, float headTimeLeft) {
    if (troopIds.empty() || !trainingQueue.empty()) return;
    trainingQueue = std::move(troopIds);
    _currentTrainingTroop = trainingQueue.front();
    BeginTraining(headTimeLeft);
}

void TroopPrice::Refund(const std::vector<int>& troopIds) {
    SceneManager* scene = SceneManager::instance;
    if (!scene) return;
    for (int troopId : troopIds) {
        const auto entry = Items::GetItem(troopId);
        const TroopPrice price = TroopPrice::Of(entry ? entry->name : "");
        scene->AddResource("elixir", price.elixir);
        scene->AddResource("water", price.water);
        scene->AddResource("money", price.money);
    }
}

void TrainingScript::RefundQueue() {
    StopRoutine(_startTrainingCoroutine);
    _startTrainingCoroutine = {};
    _currentTrainingTroop = -1;
    if (trainingQueue.empty()) return;
    TroopPrice::Refund(trainingQueue);
    Log::Info("Returned the price of " + std::to_string(trainingQueue.size()) +
              " troop orders left untrained");
    trainingQueue.clear();
}
