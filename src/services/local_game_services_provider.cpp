// The local game services: sign-in, achievements, scores, and their screens.
#include "services/local_game_services_provider.h"

#include <algorithm>
#include <cmath>

#include "host/engine.h"
#include "host/log.h"
#include "host/storage.h"
#include "services/service_screens.h"

// Turns reports of progress and scores into two maps keyed by id, writes both to the save file
// after each accepted report, and builds the screens' rows from them and the settings.
// Authenticate fills the maps and opens the gate: until it has succeeded, reports are answered
// false and nothing is written. An accepted report finds its id in the settings, changes its map
// entry, saves, and hands the outcome of the write to the callback. The screens only read the
// maps, so they open before sign-in too.
std::string LocalGameServicesProvider::SavePath() const {
    return Storage::PersistentDataPath() + "/" + _settings.saveFile;
}

void LocalGameServicesProvider::Authenticate(Done done) {
    if (!_initialized) return Answer(done, false);
    // A second sign-in succeeds without reading the file again, so the maps in memory are not
    // replaced.
    if (_authenticated) return Answer(done, true);
    const std::string path = SavePath();
    // No file means a first run: sign-in succeeds with empty maps, and the first accepted report
    // creates the file.
    if (Storage::FileExists(path)) {
        std::string error;
        const auto text = Storage::ReadAllText(path, &error);
        const auto saved = text ? ParseSavedFile(*text, &error) : std::nullopt;
        if (!saved) {
            Log::Error("Game services: " + path + " cannot be read: " + error + "; it is left as it is");
            return Answer(done, false);
        }
        for (const std::string& id : saved->refusedScores)
            Log::Error("Game services: the best score of " + id + " in " + path +
                       " is not a whole number a score can hold; it is left out");
        // The maps are taken over only once the whole file has parsed, so a refused sign-in leaves
        // them as they were and can be tried again.
        _achievements = saved->achievements;
        _scores = saved->scores;
    }
    _authenticated = true;
    Answer(done, true);
}

std::optional<LocalGameServicesProvider::SavedFile> LocalGameServicesProvider::ParseSavedFile(
    std::string_view text, std::string* error) {
    const Json j = JsonParseObject(text, error);
    if (j.is_discarded()) return std::nullopt;
    SavedFile saved;
    // A missing section, or one that is not an object, leaves its map empty and does not fail the
    // parse.
    if (auto a = j.find("achievements"); a != j.end() && a->is_object())
        for (const auto& [id, entry] : a->items()) {
            Progress p;
            JsonRead(entry, "steps", p.stepsDone);
            JsonRead(entry, "unlocked", p.unlocked);
            saved.achievements[id] = p;
        }
    if (auto s = j.find("scores"); s != j.end() && s->is_object())
        for (const auto& [id, score] : s->items()) {
            int64_t best = 0;
            // A number that does not fit, such as 12.5, is named in refusedScores; an entry that
            // is no number at all, such as a string, is dropped without mention.
            if (JsonValue(score, best))
                saved.scores[id] = best;
            else if (score.is_number())
                saved.refusedScores.push_back(id);
        }
    return saved;
}

const LocalProviderSettings::Achievement* LocalGameServicesProvider::FindAchievement(
    const std::string& id) const {
    for (const auto& a : _settings.achievements)
        if (a.id == id) return &a;
    return nullptr;
}

const LocalProviderSettings::Leaderboard* LocalGameServicesProvider::FindLeaderboard(
    const std::string& id) const {
    for (const auto& b : _settings.leaderboards)
        if (b.id == id) return &b;
    return nullptr;
}

// Writes both maps whole, so a change whose write failed stays in memory and goes out with the
// next write that succeeds.
bool LocalGameServicesProvider::Save() const {
    Json achievements = Json::object(), scores = Json::object();
    for (const auto& [id, p] : _achievements)
        achievements[id] = Json{{"steps", p.stepsDone}, {"unlocked", p.unlocked}};
    for (const auto& [id, score] : _scores) scores[id] = score;
    const Json j{{"player", _settings.playerName}, {"achievements", achievements}, {"scores", scores}};
    std::string error;
    if (Storage::WriteAllText(SavePath(), j.dump(), &error)) return true;
    Log::Error("Game services: cannot write " + SavePath() + ": " + error);
    return false;
}

void LocalGameServicesProvider::ReportProgress(const std::string& achievementId, double progress, Done done) {
    const auto* achievement = FindAchievement(achievementId);
    // Infinity and NaN are turned away here, before the conversion to int below, which is
    // undefined for them.
    if (!_authenticated || !achievement || !std::isfinite(progress)) return Answer(done, false);
    Progress& p = _achievements[achievementId];
    if (progress >= 100) {
        p.unlocked = true;
        p.stepsDone = achievement->steps;
    } else if (achievement->steps > 0 && !p.unlocked) {
        // Percent becomes whole steps, rounded down: 45 percent of 10 steps is 4.5, so 4. Negative
        // progress counts as 0, and the max below keeps a late, lower report from taking steps
        // back.
        const int steps = static_cast<int>(std::floor(std::max(0.0, progress) / 100 * achievement->steps));
        p.stepsDone = std::max(p.stepsDone, steps);
    }
    Answer(done, Save());
}

void LocalGameServicesProvider::IncrementAchievement(const std::string& achievementId, int steps, Done done) {
    const auto* achievement = FindAchievement(achievementId);
    if (!_authenticated || !achievement || achievement->steps <= 0 || steps <= 0) return Answer(done, false);
    Progress& p = _achievements[achievementId];
    // The sum is made in 64 bits so that a huge increment cannot overflow, then capped at the
    // total: 8 steps done plus 5 of 10 gives 13, stored as 10, which unlocks. An achievement
    // already unlocked stays so.
    p.stepsDone = static_cast<int>(std::min<int64_t>(achievement->steps, int64_t{p.stepsDone} + steps));
    p.unlocked = p.unlocked || p.stepsDone >= achievement->steps;
    Answer(done, Save());
}

void LocalGameServicesProvider::ReportScore(int64_t score, const std::string& leaderboardId, Done done) {
    if (!_authenticated || !FindLeaderboard(leaderboardId)) return Answer(done, false);
    // emplace leaves an existing score alone, so a first score is stored as it is, even a negative
    // one, and only later ones are compared.
    auto [it, inserted] = _scores.emplace(leaderboardId, score);
    if (!inserted) it->second = std::max(it->second, score);  // a board keeps the best
    Answer(done, Save());
}

std::optional<int64_t> LocalGameServicesProvider::BestScore(const std::string& leaderboardId) const {
    auto it = _scores.find(leaderboardId);
    if (it == _scores.end()) return std::nullopt;
    return it->second;
}

SceneObject* LocalGameServicesProvider::ShowScreen(const std::string& templateName) {
    // The Ref gives null when the player has already closed the last screen, so only one still up
    // is destroyed.
    if (SceneObject* old = _screen.Get()) Destroy(old);
    SceneObject* screen = ServiceScreens::Show(templateName);
    _screen = screen;
    return screen;
}

void LocalGameServicesProvider::ShowAchievements() {
    SceneObject* screen = ShowScreen("AchievementsScreen");
    auto* script = screen ? screen->GetComponent<AchievementsScreenScript>() : nullptr;
    if (!script) return;
    std::vector<AchievementView> rows;
    for (const auto& a : _settings.achievements) {
        // Looked up with find, since operator[] would add an empty entry that the next Save writes
        // out.
        const auto it = _achievements.find(a.id);
        const Progress p = it == _achievements.end() ? Progress{} : it->second;
        rows.push_back({a.name, a.description, a.steps, p.stepsDone, p.unlocked});
    }
    script->SetData(rows, _authenticated ? "Signed in as " + _settings.playerName : "Not signed in");
}

void LocalGameServicesProvider::ShowLeaderboard(const std::string& leaderboardId) {
    SceneObject* screen = ShowScreen("LeaderboardScreen");
    auto* script = screen ? screen->GetComponent<LeaderboardScreenScript>() : nullptr;
    if (!script) return;
    // An empty id picks the first board of the settings; with no boards at all it falls through to
    // the search.
    const auto* board = leaderboardId.empty() && !_settings.leaderboards.empty()
                            ? &_settings.leaderboards.front()
                            : FindLeaderboard(leaderboardId);
    if (!board) {
        script->SetData("Leaderboard", {}, "There is no such leaderboard");
        return;
    }
    std::vector<LeaderboardEntryView> rows;
    for (const auto& rival : board->rivals) rows.push_back({0, rival.name, rival.score, false});
    const auto best = BestScore(board->id);
    if (best) rows.push_back({0, _settings.playerName, *best, true});
    // The player's row was added last and the sort is stable, so on equal scores the rivals stay
    // above the player.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    // Ranks follow the sorted order before any row is cut, so equal scores still get different
    // ranks.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].rank = static_cast<int>(i) + 1;
    // The screen holds so many rows: the top ones, and the player's own when it is further down.
    if (rows.size() > kShownRows) {
        auto player = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.isPlayer; });
        // With ten rivals ahead the player is at index 10, so the eighth row is overwritten and
        // the screen shows ranks 1 to 7 and then 11.
        if (player != rows.end() && player - rows.begin() >= static_cast<long>(kShownRows)) {
            rows[kShownRows - 1] = *player;
        }
        rows.resize(kShownRows);
    }
    const std::string status = !_authenticated ? "Not signed in"
                               : best          ? "Your best: " + std::to_string(*best)
                                               : "Post a score to join the board";
    script->SetData(board->title.empty() ? board->id : board->title, rows, status);
}
