// The player's settings: sound levels, the window's mode and pacing, the interface's size and
// how the view zooms. They live in settings.json of their own, never with the saved base.
//
//   Settings& s = Engine::Current().settings;   // the game changes them; the frame loop applies them
//   s.effectsVolume = 40;                       // heard from the next frame, written soon after
//   Settings kept = file.Open(SettingsFile::DefaultPath());
//
// Reading keeps every member the game does not know (written back as it was) and brings a value
// out of range or of the wrong type back to a usable one, with one line each. A file that cannot
// be read at all is kept aside as `settings.json.unreadable-<UTC time>-<n>` and the defaults used.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/json.h"
#include "host/storage.h"

struct Settings {
    static constexpr int kMinUiScale = 75, kMaxUiScale = 200;  // percent: hundredths of a pixel per canvas unit
    static constexpr int kFrameCaps[] = {30, 60, 120, 0};      // 0: no cap

    int masterVolume = 100, musicVolume = 100, effectsVolume = 100;  // 0 to 100
    bool mute = false;
    bool muteInBackground = false;  // silent while the window does not have the focus
    WindowMode windowMode = WindowMode::WINDOWED;
    bool vsync = true;
    int frameCap = 60;   // frames a second when vsync is off; 0 for no cap
    // 0: automatic (the window's size decides); else kMinUiScale..kMaxUiScale, the interface drawn
    // at that share of the design's size in pixels, or smaller where the window cannot hold it.
    int uiScale = 0;
    bool zoomToCursor = false;  // the wheel zooms about the pointer, a pinch about the fingers
    Json unknown = Json::object();  // members of the file the game does not know, kept as they were

    // What the mixer multiplies the tune and the effects by: exactly 1 at the defaults.
    float MusicGain(bool focused) const;
    float EffectsGain(bool focused) const;
    // Pixels per canvas unit asked for; 0 when automatic.
    float UiPixelsPerUnit() const { return static_cast<float>(uiScale) / 100.0f; }

    Json ToJson() const;
    // Every member read when it is there and usable; a note for each one that was not.
    static Settings FromJson(const Json& j, std::vector<std::string>* notes);
    bool operator==(const Settings&) const = default;
};

std::string_view WindowModeName(WindowMode mode);  // "windowed", "borderless", "fullscreen"

class SettingsFile {
public:
    // No hand-written settings file comes near this.
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr double kSecondsBetweenWrites = 0.5;

    // $XDG_CONFIG_HOME/stockade/settings.json, else ~/.config/stockade/settings.json.
    static std::string DefaultPath();

    // Reads the settings at `path` (empty: none are kept, the defaults are used). A missing file
    // gives the defaults; an unreadable one is kept aside first. Logs a line for each note.
    Settings Open(const std::string& path);
    // Writes `current` when it differs from what the file holds and the last write is half a
    // second old (`now` in real seconds): a slider dragged is not written every frame.
    void Offer(const Settings& current, double now);
    // Writes `current` if it is not what the file holds: on the way out.
    void Flush(const Settings& current);
    const std::string& Path() const { return _path; }

private:
    void Write(const Settings& current, double now);

    std::string _path;
    Settings _written;
    double _lastWrite = -std::numeric_limits<double>::infinity();
    bool _locked = false;  // an unreadable file could not be moved aside: never overwrite it
    SaveTroubleLog _trouble;
};
