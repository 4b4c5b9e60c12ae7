// The ids the game uses on the game services, from the settings (empty while they are off).
//
//   GameServicesScript::AddScoreToLeaderboard(GameServicesIds::leaderboard_bitcoin(), 0);
#pragma once

#include <string>

#include "services/services_manager.h"

struct GameServicesIds {
    // The leaderboard of the gold in store.
    static std::string leaderboard_bitcoin() {
        const ServicesManager* services = ServicesManager::instance;
        return services && services->settings.gameServices
                   ? services->settings.gameServices->leaderboard_bitcoin
                   : std::string();
    }
};
