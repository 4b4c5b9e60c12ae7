// Game-services operations on the active platform.
#include "services/game_services_script.h"

#include "scene/scene_manager.h"
#include "services/services_manager.h"

namespace {
// Passes button actions on to the active platform, which is looked up afresh on each call, so a
// change of provider takes effect at once. Start must have activated a provider first, here or in
// another component; otherwise the lookup gives null and the action is dropped.
GameServicesProvider* Platform() {
    return ServicesManager::instance ? ServicesManager::instance->ActivePlatform() : nullptr;
}
}  // namespace

void GameServicesScript::Start() {
    ServicesManager* services = ServicesManager::instance;
    if (!services || !services->settings.gameServices) return;
    services->GameServices().Initialize();
    // Activating does not sign the player in; that waits for SignIn.
    services->Activate(services->GameServices());
}

void GameServicesScript::SignIn() {
    if (GameServicesProvider* platform = Platform()) platform->Authenticate(nullptr);
}

void GameServicesScript::UnlockAchievement(const std::string& id) {
    if (GameServicesProvider* platform = Platform()) platform->ReportProgress(id, 100.0, nullptr);
}

void GameServicesScript::IncrementAchievement(const std::string& id, int stepsToIncrement) {
    if (GameServicesProvider* platform = Platform())
        platform->IncrementAchievement(id, stepsToIncrement, nullptr);
}

void GameServicesScript::ShowAchievementsUI() {
    if (GameServicesProvider* platform = Platform()) platform->ShowAchievements();
}

void GameServicesScript::ShowLeaderboardsUI() {
    // The empty id asks for every leaderboard instead of a single one.
    if (GameServicesProvider* platform = Platform()) platform->ShowLeaderboard("");
}

void GameServicesScript::AddScoreToLeaderboard(const std::string& leaderboardId, int64_t /*score*/) {
    GameServicesProvider* platform = Platform();
    // The score is read from the scene, so without a scene manager nothing is sent, not even a
    // zero.
    if (!platform || !SceneManager::instance) return;
    platform->ReportScore(SceneManager::instance->numberOfGoldInStorage, leaderboardId, nullptr);
}
