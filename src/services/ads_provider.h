// What the game asks of an ads package: set it up with the application id, and load native
// ads of a custom template for an ad unit, answered through the loader's two events.
//
//   std::unique_ptr<AdLoader> loader = provider.CreateAdLoader(AdUnitId, {TemplateId});
//   loader->OnNativeAdLoaded.Subscribe(this, &AdsController::HandleCustomNativeAdLoaded);
//   loader->LoadAd(AdRequest{});
//
// A provider may answer at once or later, on the frame thread; a handler should only record
// what arrived and leave scene work to the frame step. LocalAdsProvider reads a folder.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/event.h"
#include "host/render.h"

// A native ad of a custom template: its named image and text assets.
struct NativeAd {
    std::string templateId;
    std::map<std::string, std::shared_ptr<const Texture>> images;
    std::map<std::string, std::string> texts;

    // Null or empty when the ad has no asset of that name.
    std::shared_ptr<const Texture> GetImage(const std::string& assetName) const;
    std::string GetText(const std::string& assetName) const;
};

struct NativeAdEventArgs {
    std::shared_ptr<const NativeAd> nativeAd;
};

struct AdFailedEventArgs {
    std::string Message;
};

// No targeting: the game asks for any ad.
struct AdRequest {};

class AdLoader {
public:
    virtual ~AdLoader() = default;

    Event<AdLoader*, const NativeAdEventArgs&> OnNativeAdLoaded;
    Event<AdLoader*, const AdFailedEventArgs&> OnAdFailedToLoad;

    virtual void LoadAd(const AdRequest& request) = 0;
};

class AdsProvider {
public:
    virtual ~AdsProvider() = default;

    virtual void Initialize(const std::string& applicationId) = 0;
    // A loader for `adUnitId` that takes custom native ads of any of `templateIds`.
    virtual std::unique_ptr<AdLoader> CreateAdLoader(const std::string& adUnitId,
                                                     const std::vector<std::string>& templateIds) = 0;
};
