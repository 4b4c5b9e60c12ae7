// The points panel.
#include "services/ui_script1.h"

#include <string>

#include "host/ui.h"
#include "services/game_services_script.h"
#include "services/manager_script.h"

// Shows the shared counter and passes button presses to ManagerScript and GameServicesScript,
// keeping no count of its own.
UIScript1* UIScript1::Instance = nullptr;

void UIScript1::Start() {
    Instance = this;
    UpdatePointsText();
}

void UIScript1::OnDestroy() {
    // A newer panel may have taken Instance already; its pointer must stay.
    if (Instance == this) Instance = nullptr;
}

void UIScript1::UpdatePointsText() {
    if (pointsTxt) pointsTxt->text = std::to_string(ManagerScript::Counter);
}

void UIScript1::GetPoint() {
    // Without a live manager the press does nothing.
    if (ManagerScript::Instance) ManagerScript::Instance->IncrementCounter();
}

void UIScript1::Restart() {
    if (ManagerScript::Instance) ManagerScript::Instance->RestartGame();
}

void UIScript1::ShowAchievements() { GameServicesScript::ShowAchievementsUI(); }

void UIScript1::ShowLeaderboards() { GameServicesScript::ShowLeaderboardsUI(); }
