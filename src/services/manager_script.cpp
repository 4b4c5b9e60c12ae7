// The points counter.
#include "services/manager_script.h"

#include "services/game_services_ids.h"
#include "services/game_services_script.h"
#include "services/ui_script1.h"

// Keeps a running count, refreshes the panel when it grows, and posts it to a leaderboard on
// restart.
ManagerScript* ManagerScript::Instance = nullptr;
int ManagerScript::Counter = 0;

void ManagerScript::OnDestroy() {
    // An old counter destroyed after a new one has started must not clear the newer pointer.
    if (Instance == this) Instance = nullptr;
}

void ManagerScript::IncrementCounter() {
    Counter = Counter + 1;
    if (UIScript1::Instance) UIScript1::Instance->UpdatePointsText();
}

void ManagerScript::RestartGame() {
    GameServicesScript::AddScoreToLeaderboard(GameServicesIds::leaderboard_bitcoin(), Counter);
    if (UIScript1::Instance) UIScript1::Instance->UpdatePointsText();
}
