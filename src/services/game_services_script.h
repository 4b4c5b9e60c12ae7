// The game services' operations for buttons: sign in, achievements, the two screens and the
// score, which is always the gold in store. Before its first frame it sets the package up and
// makes it the active platform, which the operations then go to; results are not awaited.
//
//   page->AddComponent<GameServicesScript>();
//   button->onClick.Subscribe([] { GameServicesScript::UnlockAchievement("achievement_first_point"); });
//
// Without an active platform (or with the game services off) the operations do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "host/component.h"

class GameServicesScript : public Component {
public:
    void Start() override;

    static void SignIn();
    static void UnlockAchievement(const std::string& id);
    static void IncrementAchievement(const std::string& id, int stepsToIncrement);
    static void ShowAchievementsUI();
    static void ShowLeaderboardsUI();
    // Reports the gold in store, whatever `score` says.
    static void AddScoreToLeaderboard(const std::string& leaderboardId, int64_t score);
};
