// A game-services package that needs no network: the player's achievements and best scores
// live in one JSON file in the data folder, the achievements and leaderboards (with their
// rival players) come from the local providers' settings, and the screens are our own.
//
//   {"player": "Chief", "achievements": {"achievement_first_point": {"steps": 0, "unlocked": true}},
//    "scores": {"leaderboard_gold": 1250}}
//
// Signing in reads the file; one that cannot be read refuses the sign-in (and is left as it
// is, so that no progress is overwritten). Every change rewrites the file atomically.
#pragma once

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "host/json.h"
#include "host/object.h"
#include "services/game_services_provider.h"
#include "services/service_settings.h"

class SceneObject;

class LocalGameServicesProvider : public GameServicesProvider {
public:
    explicit LocalGameServicesProvider(LocalProviderSettings settings) : _settings(std::move(settings)) {}

    void Initialize() override { _initialized = true; }
    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return _authenticated; }
    std::string PlayerName() const override { return _settings.playerName; }

    void ReportProgress(const std::string& achievementId, double progress, Done done) override;
    void IncrementAchievement(const std::string& achievementId, int steps, Done done) override;
    void ReportScore(int64_t score, const std::string& leaderboardId, Done done) override;

    void ShowAchievements() override;
    void ShowLeaderboard(const std::string& leaderboardId) override;

    static constexpr size_t kShownRows = 8;  // leaderboard rows the screen holds

    std::string SavePath() const;
    // The best score the player has posted to a leaderboard, or none.
    std::optional<int64_t> BestScore(const std::string& leaderboardId) const;

    struct Progress {
        int stepsDone = 0;
        bool unlocked = false;
    };
    // What the file holds. A best score that is no whole number within int64 is left out,
    // and its leaderboard named in `refusedScores`.
    struct SavedFile {
        std::map<std::string, Progress> achievements;
        std::map<std::string, int64_t> scores;
        std::vector<std::string> refusedScores;
    };
    // The bytes of the file read; none when they are not a JSON object, with why in `error`.
    static std::optional<SavedFile> ParseSavedFile(std::string_view text, std::string* error = nullptr);

private:
    const LocalProviderSettings::Achievement* FindAchievement(const std::string& id) const;
    const LocalProviderSettings::Leaderboard* FindLeaderboard(const std::string& id) const;
    // Writes the file; false (with an error line) when it could not be written.
    bool Save() const;
    void Answer(const Done& done, bool success) const {
        if (done) done(success);
    }
    // Closes the screen shown last and shows this one.
    SceneObject* ShowScreen(const std::string& templateName);

    LocalProviderSettings _settings;
    bool _initialized = false;
    bool _authenticated = false;
    std::map<std::string, Progress> _achievements;
    std::map<std::string, int64_t> _scores;
    Ref<SceneObject> _screen;
};
