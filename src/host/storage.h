// Files and folders of the game: the per-user data directory, the project data
// directory, and whole-file reads and crash-safe whole-file writes.
//
//   std::string dir = Storage::PersistentDataPath();      // $XDG_DATA_HOME/stockade
//   if (!Storage::WriteAllText(dir + "/StreamingAssets/db.json", text)) ...
//
// WriteAllText writes a temporary file in the same folder, flushes it to disk,
// renames it over the old file and flushes the folder, so a crash, a kill or a
// full disk leaves either the old file or the new one, never a torn one.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// What kind of program is running; decides where the saved game lives.
enum class HostKind { DEVICE, EDITOR, WEB };

class Storage {
public:
    // --- Where things live
    static HostKind Kind();
    static void SetKind(HostKind kind);
    // The per-user data directory: the --data-dir override, else $XDG_DATA_HOME/stockade,
    // else ~/.local/share/stockade.
    static std::string PersistentDataPath();
    static void SetPersistentDataPath(std::string path);  // empty restores the default
    // The project's own data folder (used by editor builds).
    static std::string ProjectDataPath();

    // --- Files
    static bool DirectoryExists(const std::string& path);
    static bool FileExists(const std::string& path);
    // Creates the folder and its missing parents; true when it exists afterwards.
    static bool CreateDirectory(const std::string& path);
    // Null (with the reason) when the file cannot be read or holds more than `maxBytes`.
    static std::optional<std::string> ReadAllText(const std::string& path, std::string* error = nullptr,
                                                  size_t maxBytes = std::numeric_limits<size_t>::max());
    // Atomic replacement of the whole file; false (with the reason in `error`) when it failed.
    // A symbolic link is written through: its target is replaced and the link stays.
    static bool WriteAllText(const std::string& path, const std::string& text, std::string* error = nullptr);
    // Renames a file; false when it failed.
    static bool Move(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Moves a file that cannot be read out of the way, to `<path>.unreadable-<UTC time to the
    // millisecond>-<n>`, so that nothing written later replaces what the player had. The name is
    // never one that exists already: n counts up until it is free. The new path, or null (with
    // the reason).
    static std::optional<std::string> MoveAside(const std::string& path, std::string* error = nullptr);
    // Called with the path after each file WriteAllText replaced or MoveAside moved: a browser
    // copies its data folder to lasting storage then. Empty (the desktop's) for nothing.
    static void SetAfterWrite(std::function<void(const std::string& path)> hook);
    // Removes the temporary files WriteAllText leaves behind when the program dies in a save
    // (`<name>.tmp-XXXXXX` for each of `names` in `folder`), only those not newer than
    // `olderThan` when that file exists. The number removed.
    static int RemoveStaleTempFiles(const std::string& folder, const std::vector<std::string>& names,
                                    const std::string& olderThan = "");
};

// Says that saving to a file fails once, then once a minute while it lasts, and once when it
// works again, so that a failing disk does not fill the log with a line per save.
class SaveTroubleLog {
public:
    static constexpr double kRepeatSeconds = 60;
    // A save failed at `now` (seconds): `line` is logged as an error when it is due.
    void Failed(double now, const std::string& line);
    // A save worked: `line` is logged once when saves were failing.
    void Worked(const std::string& line);
    bool Failing() const { return _failing; }

private:
    bool _failing = false;
    double _lastLine = 0;
    int _unsaid = 0;  // failures since the last line
};
