// What the game asks of a game-services package: set-up, signing the local player in,
// achievements (unlocked by progress 100, or stepped), scores on leaderboards, and the
// package's own achievement and leaderboard screens.
//
//   provider.Initialize();  provider.Activate();     // the active social platform
//   provider.Authenticate([](bool ok) { ... });
//   provider.ReportScore(gold, "leaderboard_gold", [](bool ok) { ... });
//
// Answers come on the frame thread, at once or later. A provider that is not signed in
// answers false. LocalGameServicesProvider keeps everything in a file in the data folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class GameServicesProvider {
public:
    using Done = std::function<void(bool success)>;

    virtual ~GameServicesProvider() = default;

    // Sets the package up with its default configuration.
    virtual void Initialize() = 0;
    virtual void Authenticate(Done done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string PlayerName() const = 0;

    // Progress in percent; 100 unlocks.
    virtual void ReportProgress(const std::string& achievementId, double progress, Done done) = 0;
    virtual void IncrementAchievement(const std::string& achievementId, int steps, Done done) = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId, Done done) = 0;

    virtual void ShowAchievements() = 0;
    // An empty id shows every leaderboard.
    virtual void ShowLeaderboard(const std::string& leaderboardId) = 0;
};
