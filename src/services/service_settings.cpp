// Reading and checking the services' settings, and finding the local providers' files.
#include "services/service_settings.h"

#include <filesystem>

#include "host/assets.h"
#include "host/log.h"
#include "host/storage.h"

namespace {

// Reads the string members `names` of `section` into the fields; on the first one missing,
// empty or not a string, logs why the service is off and gives false.
struct Field {
    // The member's key inside the section, also used in the log line as "section.name".
    const char* name;
    // Where the value goes; not owned, so the target must outlive the ReadSection call.
    std::string* out;
    bool address = false;  // must be an http or https address
};

bool IsAddress(const std::string& s) { return s.starts_with("https://") || s.starts_with("http://"); }

// Stops at the first bad field, so a section gives at most one log line. Fields before it may
// already be written by then; Parse therefore reads into a local struct and keeps it only on true.
bool ReadSection(const Json& document, const char* section, const char* service,
                 std::initializer_list<Field> fields) {
    const auto it = document.find(section);
    if (it == document.end() || !it->is_object()) {
        Log::Error(fmt::format("{} are off: the settings have no \"{}\" section", service, section));
        return false;
    }
    for (const Field& f : fields) {
        std::string value;
        if (!JsonRead(*it, f.name, value) || value.empty()) {
            Log::Error(fmt::format("{} are off: the setting \"{}.{}\" is missing or empty", service, section,
                                   f.name));
            return false;
        }
        if (f.address && !IsAddress(value)) {
            Log::Error(fmt::format("{} are off: the setting \"{}.{}\" is not an http or https address",
                                   service, section, f.name));
            return false;
        }
        *f.out = std::move(value);
    }
    return true;
}

// Unlike ReadSection, nothing here turns a service off or is logged: without the section, the
// defaults of LocalProviderSettings stay and both lists are empty.
void ReadLocal(const Json& document, LocalProviderSettings& local) {
    const auto it = document.find("localProviders");
    if (it == document.end() || !it->is_object()) return;
    const Json& j = *it;
    JsonRead(j, "adFolder", local.adFolder);
    JsonRead(j, "friendsAnswer", local.friendsAnswer);
    JsonRead(j, "playerName", local.playerName);
    JsonRead(j, "saveFile", local.saveFile);
    if (auto a = j.find("achievements"); a != j.end() && a->is_array())
        for (const Json& e : *a) {
            LocalProviderSettings::Achievement achievement;
            // The id is the one required member. An entry without it is dropped and the rest of
            // the list is still read; a repeated id is not merged, both entries stay.
            if (!JsonRead(e, "id", achievement.id) || achievement.id.empty()) continue;
            JsonRead(e, "name", achievement.name);
            JsonRead(e, "description", achievement.description);
            JsonRead(e, "steps", achievement.steps);
            local.achievements.push_back(std::move(achievement));
        }
    if (auto b = j.find("leaderboards"); b != j.end() && b->is_array())
        for (const Json& e : *b) {
            LocalProviderSettings::Leaderboard board;
            // A leaderboard without an id goes together with its rivals, but one with an id stays
            // even when its rivals are missing or all left out.
            if (!JsonRead(e, "id", board.id) || board.id.empty()) continue;
            JsonRead(e, "title", board.title);
            if (auto r = e.find("rivals"); r != e.end() && r->is_array())
                for (const Json& rival : *r) {
                    LocalProviderSettings::Rival entry;
                    // A score that is no number or does not fit the leaderboard's whole numbers
                    // leaves the rival out.
                    if (!JsonRead(rival, "name", entry.name) || !JsonRead(rival, "score", entry.score)) continue;
                    board.rivals.push_back(std::move(entry));
                }
            local.leaderboards.push_back(std::move(board));
        }
}

}  // namespace

// The sections are judged independently: a document with a good "ads" and no "social" gives ads
// set, social none and one log line. Parse itself has no failure result.
ServiceSettings ServiceSettings::Parse(const Json& document) {
    ServiceSettings s;
    AdsSettings ads;
    if (ReadSection(document, "ads", "Ads",
                    {{"applicationId", &ads.applicationId},
                     {"AdUnitId", &ads.AdUnitId},
                     {"TemplateId", &ads.TemplateId}}))
        s.ads = std::move(ads);
    SocialSettings social;
    if (ReadSection(document, "social", "Social network services",
                    {{"shareContentAddress", &social.shareContentAddress, true},
                     {"sharePictureAddress", &social.sharePictureAddress, true},
                     {"requestTitle", &social.requestTitle},
                     {"storeLink", &social.storeLink, true}}))
        s.social = std::move(social);
    GameServicesSettings games;
    if (ReadSection(document, "gameServices", "Game services",
                    {{"leaderboard_bitcoin", &games.leaderboard_bitcoin},
                     {"unlockAchievement", &games.unlockAchievement},
                     {"incrementAchievement", &games.incrementAchievement}}))
        s.gameServices = std::move(games);
    ReadLocal(document, s.local);
    return s;
}

// Reads the text alone, without the asset or the data folder's file. None means only that the text
// is no JSON object; an object with bad sections still gives settings, with those sections off.
std::optional<ServiceSettings> ServiceSettings::FromText(std::string_view text, std::string* error) {
    const Json document = JsonParseObject(text, error);
    if (document.is_discarded()) return std::nullopt;
    return Parse(document);
}

// Gives settings whatever goes wrong: an unreadable asset counts as an empty object, so an
// override file can still supply whole sections before Parse checks the result.
ServiceSettings ServiceSettings::Load() {
    Json document = Json::object();
    if (auto text = Assets::LoadText(kAssetName)) {
        std::string why;
        document = JsonParseObject(*text, &why);
        if (document.is_discarded()) {
            Log::Error("The services' settings (asset \"services\") cannot be read: " + why);
            // A discarded value is no object to merge into, so start again from an empty one.
            document = Json::object();
        }
    } else {
        Log::Error("The services' settings (asset \"services\") are missing");
    }
    const std::string overridePath = Storage::PersistentDataPath() + "/" + kOverrideFile;
    if (Storage::FileExists(overridePath)) {
        std::string error;
        auto text = Storage::ReadAllText(overridePath, &error);
        // An unread file gives a null value, which does not count as discarded; that is why the
        // test below looks at `text` too. JsonParse also lets through valid JSON that is no
        // object, which gets its own message, since merging such a patch would replace the whole
        // document.
        Json patch = text ? JsonParse(*text, &error) : Json();
        if (!text || patch.is_discarded())
            Log::Error("Cannot read " + overridePath + ": " + error +
                       "; the default services' settings hold");
        else if (!patch.is_object())
            Log::Error(overridePath + " is not a JSON object; the default services' settings hold");
        else
            document.merge_patch(patch);
    }
    return Parse(document);
}

// The data folder wins over the assets. An empty or absolute path, or one with a ".." part, gives
// none before any lookup.
std::optional<std::string> FindLocalFile(const std::string& relative) {
    const std::filesystem::path rel(relative);
    if (relative.empty() || rel.is_absolute()) return std::nullopt;
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;  // stays inside the data folder and the assets
    const std::string inData = Storage::PersistentDataPath() + "/" + relative;
    if (Storage::FileExists(inData)) return inData;
    // Assets are looked up by name and extension apart: "Social/friends.json" becomes
    // "Social/friends" and ".json".
    const std::string stem = (rel.parent_path() / rel.stem()).string();
    return Assets::Find(stem, rel.extension().string());
}
