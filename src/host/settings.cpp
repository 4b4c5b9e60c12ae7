// Reading, checking and writing settings.json.
#include "host/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "host/log.h"

namespace {
// The order must match the values of WindowMode: WindowModeName indexes this table with the enum,
// and FromJson casts a position in it back to the enum.
constexpr const char* kWindowModes[] = {"windowed", "borderless", "fullscreen"};
// Each key that FromJson reads must be listed here. One left out would also land in `unknown`, and
// ToJson, which copies `unknown` last, would then write the old file value over the current one.
constexpr const char* kKnown[] = {"masterVolume", "musicVolume", "effectsVolume", "mute",     "muteInBackground",
                                  "windowMode",   "vsync",       "frameCap",      "uiScale", "zoomToCursor"};

// Reads single values out of a parsed object. A key that is absent or of the wrong type leaves
// `out` as it was, so the caller's default stands; only the wrong type makes a note. `notes` may
// be null, and `j` must outlive the reader.
struct Reader {
    const Json& j;
    std::vector<std::string>* notes;

    void Note(const char* key, const std::string& what) const {
        if (notes) notes->push_back("\"" + std::string(key) + "\" " + what);
    }
    const Json* Find(const char* key) const {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    }
    // A whole number from `lo` to `hi`; a number outside is brought to the nearest end.
    void Whole(const char* key, int& out, int lo, int hi) const {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            Note(key, "is not a number; it is " + std::to_string(out));
            return;
        }
        // Clamped while still a double, since casting a double beyond the range of int is
        // undefined. With 0 to 100, 150 becomes 100 and 70.4 becomes 70, both with a note; 70.0
        // passes without one.
        const double d = std::round(v->get<double>());
        const int n = static_cast<int>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
        if (d != n || d != v->get<double>()) Note(key, "is " + v->dump() + ", out of " + std::to_string(lo) + " to " +
                                                           std::to_string(hi) + "; it is " + std::to_string(n));
        out = n;
    }
    void Flag(const char* key, bool& out) const {
        const Json* v = Find(key);
        if (!v) return;
        if (!v->is_boolean()) {
            Note(key, std::string("is not true or false; it is ") + (out ? "true" : "false"));
            return;
        }
        out = v->get<bool>();
    }
};
}  // namespace

std::string_view WindowModeName(WindowMode mode) { return kWindowModes[static_cast<int>(mode)]; }

// The two percentages multiply: master 80 and music 50 give 0.8 * 0.5 = 0.4.
float Settings::MusicGain(bool focused) const {
    if (mute || (muteInBackground && !focused)) return 0;
    return static_cast<float>(masterVolume) / 100.0f * (static_cast<float>(musicVolume) / 100.0f);
}

float Settings::EffectsGain(bool focused) const {
    if (mute || (muteInBackground && !focused)) return 0;
    return static_cast<float>(masterVolume) / 100.0f * (static_cast<float>(effectsVolume) / 100.0f);
}

// The inverse of FromJson: a 0 in frameCap or uiScale is written as the word that FromJson turns
// back into 0.
Json Settings::ToJson() const {
    Json j{{"masterVolume", masterVolume},
           {"musicVolume", musicVolume},
           {"effectsVolume", effectsVolume},
           {"mute", mute},
           {"muteInBackground", muteInBackground},
           {"windowMode", WindowModeName(windowMode)},
           {"vsync", vsync},
           {"frameCap", frameCap == 0 ? Json("none") : Json(frameCap)},
           {"uiScale", uiScale == 0 ? Json("auto") : Json(uiScale)},
           {"zoomToCursor", zoomToCursor}};
    // Keys this program does not know go back out as they were read, so saving does not drop them
    // from the file.
    for (const auto& [key, value] : unknown.items()) j[key] = value;
    return j;
}

// Starts from the defaults and replaces only what the file gives in a usable form, so one bad
// value does not cost the others.
Settings Settings::FromJson(const Json& j, std::vector<std::string>* notes) {
    Settings s;
    const Reader r{j, notes};
    r.Whole("masterVolume", s.masterVolume, 0, 100);
    r.Whole("musicVolume", s.musicVolume, 0, 100);
    r.Whole("effectsVolume", s.effectsVolume, 0, 100);
    r.Flag("mute", s.mute);
    r.Flag("muteInBackground", s.muteInBackground);
    r.Flag("vsync", s.vsync);
    r.Flag("zoomToCursor", s.zoomToCursor);
    if (const Json* v = r.Find("windowMode")) {
        // A value that is not a string counts as not found, so it shares the note below and the
        // default mode stays.
        const auto* mode = v->is_string() ? std::find(std::begin(kWindowModes), std::end(kWindowModes), v->get<std::string>())
                                          : std::end(kWindowModes);
        if (mode != std::end(kWindowModes))
            s.windowMode = static_cast<WindowMode>(mode - std::begin(kWindowModes));
        else
            r.Note("windowMode", "is " + v->dump() + ", not \"windowed\", \"borderless\" or \"fullscreen\"; it is \"windowed\"");
    }
    if (const Json* v = r.Find("frameCap")) {
        if (v->is_string() && v->get<std::string>() == "none") {
            s.frameCap = 0;
        } else if (v->is_number() && std::isfinite(v->get<double>())) {
            // The nearest of the caps offered (not "none": a number asked for some cap).
            const double d = v->get<double>();
            // Only a strictly nearer cap replaces 30, so a tie with it stays there: 45 is 15 away
            // from both 30 and 60 and becomes 30.
            int best = 30;
            for (int cap : kFrameCaps)
                if (cap > 0 && std::fabs(cap - d) < std::fabs(best - d)) best = cap;
            if (best != d) r.Note("frameCap", "is " + v->dump() + ", not 30, 60, 120 or \"none\"; it is " + std::to_string(best));
            s.frameCap = best;
        } else {
            r.Note("frameCap", "is " + v->dump() + ", not 30, 60, 120 or \"none\"; it is 60");
        }
    }
    if (const Json* v = r.Find("uiScale")) {
        if (v->is_string() && v->get<std::string>() == "auto")
            s.uiScale = 0;
        else if (v->is_number())
            r.Whole("uiScale", s.uiScale, kMinUiScale, kMaxUiScale);  // a number is a size of its own
        else
            r.Note("uiScale", "is " + v->dump() + ", not \"auto\" or a percentage; it is \"auto\"");
    }
    for (const auto& [key, value] : j.items())
        if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown)) s.unknown[key] = value;
    return s;
}

// --- The file -----------------------------------------------------------------

std::string SettingsFile::DefaultPath() {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask; without HOME the
    // path starts at the working directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/stockade/settings.json";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/stockade/settings.json";
}

Settings SettingsFile::Open(const std::string& path) {
    _path = path;
    _written = Settings{};
    // Minus infinity lets the first change through Offer at once, whatever `now` is.
    _lastWrite = -std::numeric_limits<double>::infinity();
    _locked = false;
    // With no file the defaults count as written, so none is created until a setting differs from
    // them.
    if (_path.empty() || !Storage::FileExists(_path)) return _written;

    std::string why;
    std::optional<std::string> text = Storage::ReadAllText(_path, &why, kMaxFileBytes);
    // A failed read and a failed parse both end as a discarded value, with the reason in `why`.
    const Json j = text ? JsonParseObject(*text, &why) : Json(Json::value_t::discarded);
    if (!j.is_discarded()) {
        std::vector<std::string> notes;
        _written = Settings::FromJson(j, &notes);
        for (const std::string& note : notes) Log::Error("The settings " + _path + ": " + note);
        return _written;
    }
    // The player may have written it by hand: keep it before anything writes over it.
    std::string moved;
    if (std::optional<std::string> aside = Storage::MoveAside(_path, &moved)) {
        Log::Error("Cannot read the settings " + _path + ": " + why + "; it was moved to " + *aside +
                   " and the defaults are used");
    } else {
        Log::Error("Cannot read the settings " + _path + ": " + why + ", nor move it aside (" + moved +
                   "); the defaults are used and not kept");
        // From here on Write leaves the disk alone, so the unreadable file stays as the player
        // left it.
        _locked = true;
    }
    return _written;
}

// Meant to be called again and again: a change that comes too soon after the last write is not
// stored here, but found again by a later call, or by Flush.
void SettingsFile::Offer(const Settings& current, double now) {
    if (current == _written || now - _lastWrite < kSecondsBetweenWrites) return;
    Write(current, now);
}

void SettingsFile::Flush(const Settings& current) {
    // Passes the old time on, so flushing does not restart the wait that Offer keeps.
    if (!(current == _written)) Write(current, _lastWrite);
}

void SettingsFile::Write(const Settings& current, double now) {
    // Recorded before the attempt, even if that fails or is skipped, so Offer does not repeat it
    // with the same settings; the next change brings the next attempt.
    _written = current;
    _lastWrite = now;
    if (_path.empty() || _locked) return;
    std::string why;
    const std::string folder = std::filesystem::path(_path).parent_path().string();
    if (!folder.empty()) Storage::CreateDirectory(folder);
    if (Storage::WriteAllText(_path, current.ToJson().dump(2) + "\n", &why))
        _trouble.Worked("Keeping the settings in " + _path + " works again");
    else
        _trouble.Failed(now, "Cannot keep the settings in " + _path + ": " + why);
}
