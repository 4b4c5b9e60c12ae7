// The local ads package: reading an ad folder.
#include "services/local_ads_provider.h"

#include <algorithm>

#include "host/json.h"
#include "host/storage.h"
#include "services/service_settings.h"

// Serves native ads from a folder on disk that holds an ad.json and the pictures it names.
// CreateAdLoader hands the folder, application id and template ids to a loader, whose LoadAd calls
// ReadAd and turns the result into one of the two events. ReadAd parses the description, checks
// the template and loads each picture, and gives either a complete ad or null with a reason. Asset
// lookups on the finished ad return null or an empty string for unknown names.
std::shared_ptr<const Texture> NativeAd::GetImage(const std::string& assetName) const {
    auto it = images.find(assetName);
    return it == images.end() ? nullptr : it->second;
}

std::string NativeAd::GetText(const std::string& assetName) const {
    auto it = texts.find(assetName);
    return it == texts.end() ? std::string() : it->second;
}

namespace {

// Holds its own copies of the folder and ids, taken when it is created. The provider therefore has
// to be initialized before CreateAdLoader; doing it afterwards does not reach a loader that
// already exists.
class LocalAdLoader : public AdLoader {
public:
    LocalAdLoader(std::string folder, std::string applicationId, std::vector<std::string> templateIds)
        : _folder(std::move(folder)),
          _applicationId(std::move(applicationId)),
          _templateIds(std::move(templateIds)) {}

    // Answers before it returns and raises exactly one event, so the handlers must be subscribed
    // by then.
    void LoadAd(const AdRequest&) override {
        std::string failure;
        auto ad = _applicationId.empty() ? nullptr : LocalAdsProvider::ReadAd(_folder, _templateIds, failure);
        if (_applicationId.empty()) failure = "The ads package was not initialized";
        if (ad)
            OnNativeAdLoaded.Invoke(this, NativeAdEventArgs{ad});
        else
            OnAdFailedToLoad.Invoke(this, AdFailedEventArgs{failure});
    }

private:
    std::string _folder, _applicationId;
    std::vector<std::string> _templateIds;
};

// A name of a file in one folder: not empty, no folder separators, not "." or "..".
bool IsPlainFileName(const std::string& name) {
    // Both slash kinds are refused whatever the platform: "left.png" passes, while "../left.png"
    // and "a\left.png" do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

std::unique_ptr<AdLoader> LocalAdsProvider::CreateAdLoader(const std::string& /*adUnitId*/,
                                                           const std::vector<std::string>& templateIds) {
    // One folder serves every ad unit.
    return std::make_unique<LocalAdLoader>(_folder, _applicationId, templateIds);
}

std::optional<LocalAdsProvider::AdDescription> LocalAdsProvider::ParseAdDescription(std::string_view text,
                                                                                  std::string& failure) {
    std::string why;
    const Json j = JsonParse(text, &why);
    if (j.is_discarded()) {
        // A sentence fragment: ReadAd puts "The ad description" and the path in front of it.
        failure = "cannot be read: " + why;
        return std::nullopt;
    }
    if (!j.is_object()) {
        failure = "is not a JSON object";
        return std::nullopt;
    }
    AdDescription description;
    // A missing template id is no error here; it stays empty and is left to ReadAd's template
    // check.
    JsonRead(j, "templateId", description.templateId);
    // Lenient on purpose of form: a member that is absent or not an object is skipped, and so is
    // an entry whose value is not a string, while the rest is kept.
    for (auto [key, out] : {std::pair{"texts", &description.texts}, std::pair{"images", &description.images}})
        if (auto member = j.find(key); member != j.end() && member->is_object())
            for (const auto& [name, value] : member->items())
                if (value.is_string()) (*out)[name] = value.get<std::string>();
    return description;
}

std::shared_ptr<const NativeAd> LocalAdsProvider::ReadAd(const std::string& folder,
                                                         const std::vector<std::string>& templateIds,
                                                         std::string& failure) {
    const auto descriptionPath = FindLocalFile(folder + "/ad.json");
    if (!descriptionPath) {
        failure = "No fill: there is no ad in the folder " + folder;
        return nullptr;
    }
    const auto text = Storage::ReadAllText(*descriptionPath, &failure);
    if (!text) return nullptr;
    std::string why;
    const auto description = ParseAdDescription(*text, why);
    if (!description) {
        failure = "The ad description " + *descriptionPath + " " + why;
        return nullptr;
    }
    auto ad = std::make_shared<NativeAd>();
    ad->templateId = description->templateId;
    // Checked before the pictures, so an ad of the wrong template costs no texture reads.
    if (std::find(templateIds.begin(), templateIds.end(), ad->templateId) == templateIds.end()) {
        failure = "No fill: the ad in " + folder + " is not of the template asked for";
        return nullptr;
    }
    ad->texts = description->texts;
    for (const auto& [name, image] : description->images) {
        // ad.json is the player's (or anyone's) file: it names pictures in its own
        // folder, never a path that leads out of it to whatever else is on the disk.
        if (!IsPlainFileName(image)) {
            failure = "The ad's image " + name + " must be a file in the ad's folder, not \"" + image + "\"";
            return nullptr;
        }
        const std::string file = folder + "/" + image;
        const auto path = FindLocalFile(file);
        // The reason used when no file is found; ReadTextureFile gets the same string to put its
        // own reason in.
        std::string error = "it is missing";
        auto texture = path ? ReadTextureFile(*path, &error) : nullptr;
        if (!texture) {
            // One unreadable picture fails the whole ad, so a half-filled one never reaches the
            // boards. The message gives the path found, or the one looked for if there was none.
            failure = "Cannot read the ad's image " + name + " (" + path.value_or(file) + "): " + error;
            return nullptr;
        }
        // Stored under the asset name, not the file name: an entry "Image1": "left.png" is what
        // GetImage("Image1") returns.
        ad->images[name] = std::move(texture);
    }
    return ad;
}
