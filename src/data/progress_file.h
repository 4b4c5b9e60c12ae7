// What the player has gathered besides the layout of the base, kept in progress.json beside
// db.json: the five stocks, the troops owned, each barrack's paid orders with the time the head
// order still needs, and each building still going up with the time it still needs.
//
//   Progress kept = file.Open(folder + "/progress.json");   // defaults when missing or unreadable
//   file.Offer(scene.CurrentProgress(), now);               // every frame: writes at most once a second
//   file.Flush(scene.CurrentProgress());                    // on the way out: always writes
//
// Reading checks the shape only (a member of the wrong type takes its default, with a note);
// ranges that depend on the base (capacities, which barracks stand) are checked by the scene.
// Times left are game seconds that pass only while the home base is loaded.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/json.h"
#include "host/storage.h"

// The paid orders waiting at one barrack, head first.
struct TrainingOrders {
    int barrackId = 0;
    std::vector<int> troops;  // catalogue ids
    float headTimeLeft = 0;
};

// A building whose builder has not finished it yet.
struct Construction {
    int instanceId = 0;
    float timeLeft = 0;
};

struct Progress {
    // What a new game starts with.
    int gold = 150, elixir = 150, water = 150, money = 150, diamond = 0;
    int swordMen = 10, archers = 10;
    std::vector<TrainingOrders> training;
    std::vector<Construction> construction;

    // {"stock":{"gold":..,"elixir":..,"water":..,"money":..,"diamond":..},"army":{"swordMan":..,"archer":..},
    //  "training":[{"barrack":..,"orders":[..],"headTimeLeft":..}],"construction":[{"instanceId":..,"timeLeft":..}]}
    Json ToJson() const;
    // Null (with the reason) when the text is no JSON object at all. Otherwise every member that
    // is there with a fitting type is taken; one of the wrong type keeps its default and adds a
    // line to `notes`. Missing and unknown members are no news.
    static std::optional<Progress> Parse(const std::string& text, std::vector<std::string>* notes,
                                         std::string* error = nullptr);
    // The same but for the time left: time passing alone is not worth a write.
    bool SameBesidesTime(const Progress& other) const;
};

class ProgressFile {
public:
    static constexpr double kSecondsBetweenWrites = 1.0;
    // A larger file is not read (kept aside as unreadable): the most a base can keep is far less.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Reads the kept progress at `path` (empty: nothing is stored, as in the browser). A missing
    // file gives the defaults; one that cannot be read is moved aside to
    // `<path>.unreadable-<UTC time>` and the defaults are used. Logs a line for each note.
    Progress Open(const std::string& path);
    // Writes `current` when it differs from what was written last and the last write is at
    // least a second old (`now` in real seconds); a change made sooner waits for its second.
    void Offer(const Progress& current, double now);
    // Whether Offer could write at `now`: callers skip gathering the state when it could not.
    bool WriteDue(double now) const { return now - _lastWrite >= kSecondsBetweenWrites; }
    // Writes `current` whatever was written before: the last state always reaches the file.
    void Flush(const Progress& current);

    const std::string& Path() const { return _path; }

private:
    void Write(const Progress& current, double now);

    std::string _path;
    SavedFile _file;  // what the file holds, as this game last read or wrote it
    std::optional<Progress> _written;
    double _lastWrite = -std::numeric_limits<double>::infinity();
    bool _locked = false;  // an unreadable file could not be moved aside: never overwrite it
    SaveTroubleLog _trouble;
};
