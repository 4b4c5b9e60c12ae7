// The points counter: a count of points for the whole run, which the panel shows and a
// restart reports (as the gold in store) to the gold leaderboard without resetting.
//
//   ManagerScript::Instance->IncrementCounter();   // Counter + 1, and the panel shows it
//   ManagerScript::Instance->RestartGame();        // the counter keeps its value
//
// Instance names the live counter object (null once it is gone); Counter lives for the run.
#pragma once

#include "host/component.h"

class ManagerScript : public Component {
public:
    static ManagerScript* Instance;
    static int Counter;

    void Start() override { Instance = this; }
    void OnDestroy() override;

    void IncrementCounter();
    void RestartGame();
};
