// Fuzz target "game_services": the player's game_services.json, read when signing in.
// What a sign-in reads is written back by the next score, and a second sign-in reads the same.
#include "fuzz_support.h"
#include "services/local_game_services_provider.h"

namespace {

LocalProviderSettings Settings() {
    LocalProviderSettings settings;
    settings.saveFile = "game_services.json";
    settings.leaderboards.push_back({"leaderboard_gold", "Gold", {}});
    settings.achievements.push_back({"achievement_first_point", "First", "", 0});
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        fuzz::QuietLog();
        return fuzz::DataFolder() + "/game_services.json";
    }();
    fuzz::WriteFile(path, fuzz::Bytes(data, size));
    LocalGameServicesProvider first(Settings());
    first.Initialize();
    bool signedIn = false;
    first.Authenticate([&](bool ok) { signedIn = ok; });
    if (!signedIn) return 0;
    const auto best = first.BestScore("leaderboard_gold");
    bool saved = false;
    first.ReportScore(0, "leaderboard_gold", [&](bool ok) { saved = ok; });  // keeps the best, rewrites the file
    if (!saved) return 0;
    LocalGameServicesProvider second(Settings());
    second.Initialize();
    second.Authenticate([&](bool ok) { signedIn = ok; });
    if (!signedIn) fuzz::Fail("a file the game wrote cannot be signed in with");
    if (second.BestScore("leaderboard_gold") != std::max<std::optional<int64_t>>(best, int64_t{0}))
        fuzz::Fail("the best score changed on its way through the file");
    return 0;
}
