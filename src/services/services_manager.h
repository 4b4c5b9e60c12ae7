// The outside services as the game sees them: their settings, read once when the scene is
// made, and one provider each for ads, the social network and the game services; the local
// ones unless another is put in (a network one later, a scripted one in tests).
//
//   if (const auto& ads = ServicesManager::instance->settings.ads) ...ads->AdUnitId...
//   ServicesManager::instance->Social().LogOut();
//   ServicesManager::instance->SetSocial(std::make_unique<ScriptedSocial>());
//
// The components of the services reach the packages only through these interfaces. The
// active platform is what the host's achievement and score calls go to, once one is made so.
#pragma once

#include <memory>

#include "host/component.h"
#include "services/ads_provider.h"
#include "services/game_services_provider.h"
#include "services/service_settings.h"
#include "services/social_provider.h"

class ServicesManager : public Component {
public:
    static ServicesManager* instance;

    ServiceSettings settings;

    void Awake() override;
    void OnDestroy() override;

    AdsProvider& Ads() { return *_ads; }
    SocialProvider& Social() { return *_social; }
    GameServicesProvider& GameServices() { return *_gameServices; }
    void SetAds(std::unique_ptr<AdsProvider> provider) { _ads = std::move(provider); }
    void SetSocial(std::unique_ptr<SocialProvider> provider) { _social = std::move(provider); }
    void SetGameServices(std::unique_ptr<GameServicesProvider> provider);

    // The game-services package the host's social calls go to; null until one is activated.
    GameServicesProvider* ActivePlatform() const { return _activePlatform; }
    void Activate(GameServicesProvider& provider) { _activePlatform = &provider; }

private:
    std::unique_ptr<AdsProvider> _ads;
    std::unique_ptr<SocialProvider> _social;
    std::unique_ptr<GameServicesProvider> _gameServices;
    GameServicesProvider* _activePlatform = nullptr;
};
