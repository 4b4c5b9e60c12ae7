// Reading, checking the shape of and writing progress.json.
#include "data/progress_file.h"

#include "data/data_base_manager.h"

#include <cmath>

#include "host/log.h"
#include "host/storage.h"

// --- The record ---------------------------------------------------------------

namespace {
// A whole number, brought into the range of an int (the scene then checks the range the game
// allows, with a line); false for anything else, a number with a fraction too.
bool ReadWhole(const Json& v, int& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // A whole value written as 7.0 passes and 7.5 is refused. An infinity equals its own
    // truncation, so it gets through here and is clamped below.
    if (std::isnan(d) || d != std::trunc(d)) return false;
    // The limits are compared as doubles before the cast, because casting a double outside the
    // range of int is undefined behaviour. So 3e9 becomes 2147483647.
    out = d <= std::numeric_limits<int>::min()   ? std::numeric_limits<int>::min()
          : d >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                 : static_cast<int>(d);
    return true;
}

// Seconds as a finite number between -1e9 and 1e9. Unlike ReadWhole, a value out of range is
// refused, not clamped, and `out` is written only on success. Negative values pass.
bool ReadSeconds(const Json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return false;
    out = static_cast<float>(d);
    return true;
}

// Reads j[key] into `out` with `read`; a member of the wrong type keeps `out` and is noted.
template <class T, class Read>
void Member(const Json& j, const char* key, T& out, Read read, const std::string& where,
            std::vector<std::string>* notes) {
    auto it = j.find(key);
    // A missing member returns here without a note. The readers touch `out` only when they
    // succeed, so after a failure the caller's default is still in it.
    if (it == j.end() || read(*it, out)) return;
    if (notes) notes->push_back(where + "\"" + key + "\" is not what it should be; it is left out");
}

// An object member; null (with a note when it is there but is something else) otherwise.
const Json* Section(const Json& j, const char* key, bool list, std::vector<std::string>* notes) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    // The pointer leads into `j` itself, so it may be used only while that document lives.
    if (list ? it->is_array() : it->is_object()) return &*it;
    if (notes) notes->push_back(std::string("\"") + key + "\" is not a " + (list ? "list" : "JSON object") +
                                "; it is left out");
    return nullptr;
}
}  // namespace

// The keys written here must stay the same as those Parse looks up. A key changed on one side only
// would read as missing, and its value would quietly fall back to the default.
Json Progress::ToJson() const {
    Json orders = Json::array();
    for (const TrainingOrders& t : training)
        orders.push_back(Json{{"barrack", t.barrackId}, {"orders", t.troops}, {"headTimeLeft", JsonFloat(t.headTimeLeft)}});
    Json building = Json::array();
    for (const Construction& c : construction)
        building.push_back(Json{{"instanceId", c.instanceId}, {"timeLeft", JsonFloat(c.timeLeft)}});
    return Json{{"stock",
                 {{"gold", gold}, {"elixir", elixir}, {"water", water}, {"money", money}, {"diamond", diamond}}},
                {"army", {{"swordMan", swordMen}, {"archer", archers}}},
                {"training", std::move(orders)},
                {"construction", std::move(building)}};
}

std::optional<Progress> Progress::Parse(const std::string& text, std::vector<std::string>* notes,
                                        std::string* error) {
    const Json j = JsonParseObject(text, error);
    if (j.is_discarded()) return std::nullopt;
    Progress p;
    if (const Json* stock = Section(j, "stock", false, notes)) {
        // Each key is paired with the address of its field in `p`, so the loop below fills the
        // record directly.
        const std::pair<const char*, int*> stocks[] = {
            {"gold", &p.gold}, {"elixir", &p.elixir}, {"water", &p.water}, {"money", &p.money}, {"diamond", &p.diamond}};
        for (const auto& [key, value] : stocks) Member(*stock, key, *value, ReadWhole, "In \"stock\", ", notes);
    }
    if (const Json* army = Section(j, "army", false, notes)) {
        Member(*army, "swordMan", p.swordMen, ReadWhole, "In \"army\", ", notes);
        Member(*army, "archer", p.archers, ReadWhole, "In \"army\", ", notes);
    }
    if (const Json* list = Section(j, "training", true, notes)) {
        for (const Json& e : *list) {
            TrainingOrders t;
            // The order of the checks matters: indexing a const JSON object with a key it lacks is
            // not allowed, so `contains` has to come before `e["barrack"]`.
            bool whole = e.is_object() && e.contains("barrack") && ReadWhole(e["barrack"], t.barrackId);
            if (whole) {
                const auto orders = e.find("orders");
                // Missing orders are accepted here and leave the list of troops empty; such an
                // entry is dropped further down without a note.
                whole = orders == e.end() || orders->is_array();
                if (whole && orders != e.end())
                    for (const Json& o : *orders) {
                        int id = 0;
                        // One bad id drops the whole entry: orders of [5, "x", 7] give neither 5
                        // nor 7.
                        if (!ReadWhole(o, id)) {
                            whole = false;
                            break;
                        }
                        t.troops.push_back(id);
                    }
            }
            if (!whole) {
                // Without its barrack or its orders nothing of it can be put back, nor refunded.
                if (notes) notes->push_back("An entry of \"training\" is not a barrack's orders; it is left out");
                continue;
            }
            // The field's own default of 0 would mean a head that is already done. StartTraining
            // takes a negative time as the full build time.
            t.headTimeLeft = -1;  // unknown: the head trains in full
            Member(e, "headTimeLeft", t.headTimeLeft, ReadSeconds, "In the orders of a barrack, ", notes);
            if (!t.troops.empty()) p.training.push_back(std::move(t));
        }
    }
    if (const Json* list = Section(j, "construction", true, notes)) {
        for (const Json& e : *list) {
            Construction c;
            // Both members are required here, while a barrack's orders can do without their time
            // left. The checks run left to right, so neither key is indexed before it is known to
            // be there.
            if (!e.is_object() || !e.contains("instanceId") || !ReadWhole(e["instanceId"], c.instanceId) ||
                !e.contains("timeLeft") || !ReadSeconds(e["timeLeft"], c.timeLeft)) {
                if (notes) notes->push_back("An entry of \"construction\" is not a building's time left; it is left out");
                continue;
            }
            p.construction.push_back(c);
        }
    }
    return p;
}

// Lists are compared position by position, so the same entries in another order count as a change.
// The sizes are compared first, which keeps the indexing of `o` in the loops within bounds.
bool Progress::SameBesidesTime(const Progress& o) const {
    if (gold != o.gold || elixir != o.elixir || water != o.water || money != o.money || diamond != o.diamond ||
        swordMen != o.swordMen || archers != o.archers || training.size() != o.training.size() ||
        construction.size() != o.construction.size())
        return false;
    for (size_t i = 0; i < training.size(); ++i)
        if (training[i].barrackId != o.training[i].barrackId || training[i].troops != o.training[i].troops)
            return false;
    for (size_t i = 0; i < construction.size(); ++i)
        if (construction[i].instanceId != o.construction[i].instanceId) return false;
    return true;
}

// --- The file -----------------------------------------------------------------

Progress ProgressFile::Open(const std::string& path) {
    _path = path;
    _file = SavedFile{};
    // With nothing recorded as written, the first Offer after opening has no state to compare with
    // and goes on to Write, even when nothing changed since the read.
    _written.reset();
    // Any finite `now` minus negative infinity is infinite, so WriteDue is true at once after
    // opening.
    _lastWrite = -std::numeric_limits<double>::infinity();
    _locked = false;
    if (_path.empty() || !Storage::FileExists(_path)) return {};

    std::string why;
    std::vector<std::string> notes;
    std::optional<Progress> parsed;
    // `why` is filled by whichever step fails, the read or the parse. Both leave `parsed` empty
    // and are handled together below.
    if (auto text = _file.Read(_path, &why, kMaxFileBytes)) parsed = Progress::Parse(*text, &notes, &why);
    // EntryNotes caps the log: 25 notes give ten lines and one summary for the other 15.
    EntryNotes lines;
    for (const std::string& note : notes) lines.Add("The kept progress " + _path + ": " + note);
    lines.Write("more values of the kept progress took their defaults as well");
    if (parsed) return std::move(*parsed);

    // Whatever the player had is in there somewhere: keep it before anything overwrites it.
    Log::Error("Cannot read the kept progress " + _path + ": " + why + "; a new game's stock and army are used");
    // While locked, Write returns early for Offer and Flush alike, so the file that could not be
    // moved stays as it is until the next Open.
    _locked = !KeepFileAside(_path, "unreadable kept progress", "this game's progress is not kept");
    return {};
}

// A change that comes too early is not lost, since `_written` still holds the older state and a
// later call sees the difference. After a write at 10.0, a change at 10.3 goes out with the first
// call from 11.0 on.
void ProgressFile::Offer(const Progress& current, double now) {
    if (!WriteDue(now)) return;
    if (_written && _written->SameBesidesTime(current)) return;
    Write(current, now);
}

// Skips both the one-second wait and the comparison, so times left that Offer ignores get written
// too. Passing `_lastWrite` back leaves the pacing of later offers unchanged.
void ProgressFile::Flush(const Progress& current) { Write(current, _lastWrite); }

void ProgressFile::Write(const Progress& current, double now) {
    if (_path.empty() || _locked) return;
    std::string why;
    if (_file.Write(_path, current.ToJson().dump(), &why))
        _trouble.Worked("Keeping the progress in " + _path + " works again");
    else
        _trouble.Failed(now, "Cannot keep the progress in " + _path + ": " + why + "; playing on from memory");
    // A failed write is not retried every frame: the next change after a second tries again.
    _written = current;
    // Set after a failed attempt as well, so Offer waits a full second before it can try the disk
    // again.
    _lastWrite = now;
}
