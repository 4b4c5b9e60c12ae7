// An ads package that needs no network: the ad is a folder of the game's (or the player's)
// own, with an ad.json naming its template, its texts and its image files.
//
//   Ads/ad.json   {"templateId": "billboard-poster", "texts": {"MainText": "Build-Train-Raid"},
//                  "images": {"Image1": "Image1.png", "Image2": "Image2.png"}}
//
// Files are looked for in the data folder first, then among the game's assets, so dropping a
// folder of that name in the data folder replaces the ad. A loader answers at once, inside
// LoadAd: the ad, or a failure naming what was wrong.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "services/ads_provider.h"

class LocalAdsProvider : public AdsProvider {
public:
    explicit LocalAdsProvider(std::string folder) : _folder(std::move(folder)) {}

    void Initialize(const std::string& applicationId) override { _applicationId = applicationId; }
    std::unique_ptr<AdLoader> CreateAdLoader(const std::string& adUnitId,
                                             const std::vector<std::string>& templateIds) override;

    // What an ad.json says: its template, its texts and the file names of its images.
    struct AdDescription {
        std::string templateId;
        std::map<std::string, std::string> texts, images;
    };
    // The bytes of an ad.json read; none when they are not a JSON object, with why in `failure`
    // ("cannot be read: too deeply nested", "is not a JSON object", ...).
    static std::optional<AdDescription> ParseAdDescription(std::string_view text, std::string& failure);
    // The ad in `folder` if it is one of `templateIds`; otherwise the failure message.
    static std::shared_ptr<const NativeAd> ReadAd(const std::string& folder,
                                                  const std::vector<std::string>& templateIds,
                                                  std::string& failure);

private:
    std::string _folder;
    std::string _applicationId;
};
