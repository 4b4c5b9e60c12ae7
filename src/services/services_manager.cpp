// The services' settings and providers.
#include "services/services_manager.h"

#include "services/local_ads_provider.h"
#include "services/local_game_services_provider.h"
#include "services/local_social_provider.h"

// Awake loads the settings and builds the three local providers from them, so it must run before
// the accessors, which dereference those providers.
ServicesManager* ServicesManager::instance = nullptr;

void ServicesManager::Awake() {
    instance = this;
    settings = ServiceSettings::Load();
    _ads = std::make_unique<LocalAdsProvider>(settings.local.adFolder);
    _social = std::make_unique<LocalSocialProvider>(settings.local.friendsAnswer);
    _gameServices = std::make_unique<LocalGameServicesProvider>(settings.local);
}

void ServicesManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ServicesManager::SetGameServices(std::unique_ptr<GameServicesProvider> provider) {
    // Must come before the move, which destroys the old provider and would leave the active
    // platform pointing at it.
    if (_activePlatform == _gameServices.get()) _activePlatform = nullptr;
    _gameServices = std::move(provider);
}
