// The settings of the outside services (the ads account, the social network's addresses,
// the game services' ids) and the data of the local providers that stand in for them.
//
//   ServiceSettings settings = ServiceSettings::Load();   // assets/services.json + data folder
//   if (settings.ads) loader = ads.CreateAdLoader(settings.ads->AdUnitId, {settings.ads->TemplateId});
//
// The asset "services" holds the defaults; a services.json in the data folder is laid over it
// member by member. A section with a value missing or wrong is off (none), and says why in one
// log line when loaded. Nothing here is a secret: ids and addresses are public.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/json.h"

struct AdsSettings {
    std::string applicationId;
    std::string AdUnitId;
    std::string TemplateId;
};

struct SocialSettings {
    std::string shareContentAddress;
    std::string sharePictureAddress;
    std::string requestTitle;
    std::string storeLink;
};

struct GameServicesSettings {
    std::string leaderboard_bitcoin;
    // The achievements the two achievement buttons of the community window send.
    std::string unlockAchievement;
    std::string incrementAchievement;
};

// What the local providers serve in place of a network: where the ad and the friends answer
// are, and the game services' player, achievements and leaderboards.
struct LocalProviderSettings {
    struct Achievement {
        std::string id, name, description;
        int steps = 0;  // 0: unlocked at once; otherwise unlocked when this many steps are made
    };
    struct Rival {
        std::string name;
        int64_t score = 0;
    };
    struct Leaderboard {
        std::string id, title;
        std::vector<Rival> rivals;
    };
    std::string adFolder = "Ads";
    std::string friendsAnswer = "Social/friends.json";
    std::string playerName = "Chief";
    std::string saveFile = "game_services.json";
    std::vector<Achievement> achievements;
    std::vector<Leaderboard> leaderboards;
};

struct ServiceSettings {
    static constexpr const char* kAssetName = "services";
    static constexpr const char* kOverrideFile = "services.json";

    std::optional<AdsSettings> ads;
    std::optional<SocialSettings> social;
    std::optional<GameServicesSettings> gameServices;
    LocalProviderSettings local;

    // The asset with the data folder's file over it; one line for each section that is off.
    static ServiceSettings Load();
    // The same from a document already read.
    static ServiceSettings Parse(const Json& document);
    // The same from the bytes of one settings file alone; none when they are not a JSON
    // object, with why in `error` ("not valid JSON", "too deeply nested", ...).
    static std::optional<ServiceSettings> FromText(std::string_view text, std::string* error = nullptr);
};

// A file the local providers read: `relative` under the data folder when the player put one
// there, else the game's own asset of that name; none when neither exists.
std::optional<std::string> FindLocalFile(const std::string& relative);
