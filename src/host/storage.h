// Files and folders of the game: the per-user data directory, the project data
// directory, and whole-file reads and crash-safe whole-file writes.
//
//   std::string dir = Storage::PersistentDataPath();      // $XDG_DATA_HOME/stockade
//   if (!Storage::WriteAllText(dir + "/StreamingAssets/db.json", text)) ...
//
// WriteAllText writes a temporary file in the same folder, flushes it to disk,
// renames it over the old file and flushes the folder, so a crash, a kill or a
// full disk leaves either the old file or the new one, never a torn one. A SavedFile
// remembers what it last read or wrote, and saves the same bytes again only when someone
// else changed the file meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// What kind of program is running; decides where the saved game lives.
enum class HostKind { DEVICE, EDITOR, WEB };

// Which file a path led to when it was read or written, and its size and modification time
// then: a file replaced, rewritten, touched or removed since has another stamp (or none).
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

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
    // `stamp`, when given, is set for a plain file (taken before its bytes are read) and
    // cleared for anything else.
    static std::optional<std::string> ReadAllText(const std::string& path, std::string* error = nullptr,
                                                  size_t maxBytes = std::numeric_limits<size_t>::max(),
                                                  std::optional<FileStamp>* stamp = nullptr);
    // Atomic replacement of the whole file; false (with the reason in `error`) when it failed.
    // A symbolic link is written through: its target is replaced and the link stays. `stamp`,
    // when given, is set to the new file's on success.
    static bool WriteAllText(const std::string& path, const std::string& text, std::string* error = nullptr,
                             std::optional<FileStamp>* stamp = nullptr);
    // The stamp of the file `path` leads to now (through links); none when there is none.
    static std::optional<FileStamp> StampOf(const std::string& path);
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

// A file the game reads at start and saves again and again (db.json, progress.json). It keeps
// the bytes it last read from the file or wrote to it, with the file's stamp then; a save of
// those same bytes to the same path, while the file still has that stamp, writes nothing: no
// temporary file, no flush, no rename (most saves of a run that changed nothing). A file
// someone else replaced, rewrote, touched or removed since no longer has the stamp and is
// written. (A rewrite in place to the same size within the file system's clock tick would
// keep the stamp; no other game writes here while this one holds the data folder's lock.)
//
//   SavedFile file;
//   auto text = file.Read(path, &why, kMaxBytes);   // as Storage::ReadAllText
//   file.Write(path, text2, &why);                   // as Storage::WriteAllText, or nothing to do
class SavedFile {
public:
    std::optional<std::string> Read(const std::string& path, std::string* error = nullptr,
                                    size_t maxBytes = std::numeric_limits<size_t>::max());
    // True when the file holds `text` afterwards: written now, or holding it already.
    bool Write(const std::string& path, const std::string& text, std::string* error = nullptr);
    // Whether a Write of `text` to `path` now would write nothing.
    bool Holds(const std::string& path, const std::string& text) const;

private:
    std::string _path;
    std::string _text;
    std::optional<FileStamp> _stamp;  // none: nothing is known of the file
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
