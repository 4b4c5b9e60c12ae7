// Troop training: a barrack turns paid orders into troops one at a time, in order. The
// troop at the head trains for its catalogue build time, then stands in front of the
// barrack and walks off to wander at the nearest army camp.
//
//   barrack->Training->AddToTrainingQueue(6704);      // after the order was paid
//   barrack->Training->RemoveFromTrainingQueue(2);    // cancelled: not refunded
//
// The queue is not saved. Orders still waiting when the barrack goes with a reload of the
// home base were paid for and never cancelled, so their prices go back to the stock; that
// includes a troop due in the very frame its barrack goes, which is not made.
#pragma once

#include <string>
#include <vector>

#include "host/component.h"
#include "host/routine.h"

class BaseItemScript;

// What one troop order costs, charged in this order; a troop not in the list costs nothing.
struct TroopPrice {
    int elixir = 0, water = 0, money = 0;
    bool known = false;
    static TroopPrice Of(const std::string& troopName);
};

class TrainingScript : public Component {
public:
    std::vector<int> trainingQueue;  // troop catalogue ids; entry 0 is in training
    float trainingStartTime = 0;     // real time at which the head troop began

    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    void AddToTrainingQueue(int troopId);
    void RemoveFromTrainingQueue(int index);
    void OnDestroy() override;

    int CurrentTrainingTroop() const { return _currentTrainingTroop; }

private:
    Routine StartTraining();
    void BeginTraining();

    BaseItemScript* _baseItem = nullptr;
    int _currentTrainingTroop = -1;
    RoutineHandle _startTrainingCoroutine;
};
