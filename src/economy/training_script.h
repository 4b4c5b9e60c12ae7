// Troop training: a barrack turns paid orders into troops one at a time, in order. The
// troop at the head trains for its catalogue build time, then stands in front of the
// barrack and walks off to wander at the nearest army camp.
//
//   barrack->Training->AddToTrainingQueue(6704);      // after the order was paid
//   barrack->Training->RemoveFromTrainingQueue(2);    // cancelled: not refunded
//
// The queue is kept in progress.json by the scene (HeadTimeLeft, RestoreQueue) and outlives a
// reload of the home base. Orders of a barrack the player removes were paid for and never
// cancelled, so their prices go back to the stock (RefundQueue).
// A troop due in the very frame its barrack goes is not made: its order stays queued.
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
    // Gives the prices of these orders (catalogue ids) back to the scene's stock.
    static void Refund(const std::vector<int>& troopIds);
};

class TrainingScript : public Component {
public:
    std::vector<int> trainingQueue;  // troop catalogue ids; entry 0 is in training
    float trainingStartTime = 0;     // real time at which the head troop began

    void SetData(BaseItemScript* baseItem) { _baseItem = baseItem; }
    void AddToTrainingQueue(int troopId);
    void RemoveFromTrainingQueue(int index);
    // The barrack leaves the base: every waiting order is refunded and the queue emptied.
    void RefundQueue();

    int CurrentTrainingTroop() const { return _currentTrainingTroop; }
    // Game seconds the head order still needs; 0 with an empty queue.
    float HeadTimeLeft() const;
    // Puts kept orders back into an idle barrack: the head trains for `headTimeLeft` more seconds
    // (its full build time when negative or longer), the others in full after it.
    void RestoreQueue(std::vector<int> troopIds, float headTimeLeft);

private:
    // The head trains for `seconds`, or for its full build time when negative.
    Routine StartTraining(float seconds);
    void BeginTraining(float seconds = -1);

    BaseItemScript* _baseItem = nullptr;
    int _currentTrainingTroop = -1;
    double _headDoneAt = 0;  // game time at which the head order is trained
    RoutineHandle _startTrainingCoroutine;
};
