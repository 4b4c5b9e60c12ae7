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

#include <optional>
#include <string>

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
    static std::optional<std::string> ReadAllText(const std::string& path, std::string* error = nullptr);
    // Atomic replacement of the whole file; false (with the reason in `error`) when it failed.
    static bool WriteAllText(const std::string& path, const std::string& text, std::string* error = nullptr);
    // Renames a file; false when it failed.
    static bool Move(const std::string& from, const std::string& to, std::string* error = nullptr);
    // Moves a file that cannot be read out of the way, to `<path>.unreadable-<UTC time>`, so that
    // nothing written later replaces what the player had; the new path, or null (with the reason).
    static std::optional<std::string> MoveAside(const std::string& path, std::string* error = nullptr);
};
