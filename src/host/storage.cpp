// Storage directories and crash-safe file writes (POSIX).
#include "host/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/log.h"

namespace {
HostKind g_kind = HostKind::DEVICE;
std::string g_persistentOverride;
std::function<void(const std::string&)> g_afterWrite;

// Calling an empty std::function throws, so the check makes an unset hook mean nothing to do.
void Written(const std::string& path) {
    if (g_afterWrite) g_afterWrite(path);
}

// Reads errno, so it has to be called right after the system call that failed, before a close or
// an unlink can overwrite the cause.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A single write may take only part of the text: of 10 bytes it may take 4, and the next round
// offers the remaining 6 from p + 4. A signal that interrupts it is simply retried. On false,
// errno is still the one from write, for the caller to turn into a reason; empty text succeeds
// without a call.
bool WriteFully(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A bare name such as "db.json" has an empty parent, which open would refuse, so it becomes the
// current folder.
std::string ParentOf(const std::string& path) {
    std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Seconds and nanoseconds fold into one count, so 2 s and 5 ns give 2000000005. ReadAllText,
// WriteAllText and StampOf all build their stamps here, which is what makes them comparable.
FileStamp StampFrom(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string TooLarge(uintmax_t size, size_t maxBytes) {
    return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) +
           " a file of its kind can hold";
}

// Anything but a plain file (a pipe, a folder, a file of /proc) is read as a stream, to its end.
std::optional<std::string> ReadStream(const std::string& path, std::string* error, size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = Reason("cannot open");
        return std::nullopt;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) {
        if (error) *error = TooLarge(size, maxBytes);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = "read error";
        return std::nullopt;
    }
    return text.str();
}

// Where a write to `path` must land: a symbolic link (or a chain of them) is followed to the
// file it names, so the player's link stays a link. A dangling link names its future file.
std::string WriteTarget(const std::string& path) {
    namespace fs = std::filesystem;
    // Renaming over a link would replace the link itself, hence the walk to its end. A relative
    // target counts from the link's own folder: /a/x.json pointing to ../b/y.json becomes
    // /a/../b/y.json. A plain or missing file ends the loop at once, and the hop limit ends a
    // circle of links.
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {  // the system's own limit on a chain of links
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p.string();
}
}  // namespace

HostKind Storage::Kind() { return g_kind; }
void Storage::SetKind(HostKind kind) { g_kind = kind; }

std::string Storage::PersistentDataPath() {
    if (!g_persistentOverride.empty()) return g_persistentOverride;
    // Only an absolute XDG_DATA_HOME is used; a relative or empty one falls through to HOME, and
    // with no HOME either the path starts at the current folder. Nothing is created here.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/stockade";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/stockade";
}

void Storage::SetPersistentDataPath(std::string path) { g_persistentOverride = std::move(path); }

void Storage::SetAfterWrite(std::function<void(const std::string& path)> hook) { g_afterWrite = std::move(hook); }

std::string Storage::ProjectDataPath() { return STOCKADE_SOURCE_ASSETS; }

bool Storage::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool Storage::FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// create_directories also returns false when the folder was there already, so its result is
// ignored and the answer comes from looking afterwards.
bool Storage::CreateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

std::optional<std::string> Storage::ReadAllText(const std::string& path, std::string* error, size_t maxBytes,
                                                std::optional<FileStamp>* stamp) {
    // Cleared before anything can fail, so each early return, and the stream path too, leaves the
    // caller without a stamp.
    if (stamp) stamp->reset();
    // A plain file is read whole in one go, its size and stamp from the open file itself.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Reason("cannot open");
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadStream(path, error, maxBytes);
    }
    const auto size = static_cast<uintmax_t>(st.st_size);
    if (size > maxBytes) {
        ::close(fd);
        if (error) *error = TooLarge(size, maxBytes);
        return std::nullopt;
    }
    // A 10-byte file gets an 11-byte buffer: the first read usually brings 10, the second asks for
    // 1 more and gets 0, the end. If the file grew, the buffer fills and doubles instead. The
    // extra byte also keeps the buffer of an empty file from being zero long, which doubling could
    // never enlarge.
    std::string text(static_cast<size_t>(size) + 1, '\0');  // the byte beyond shows a file that grew
    size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            if (error) *error = "read error";
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    // The stamp dates from before the first read. A file changed during the reading therefore has
    // a newer stamp than this one, and SavedFile will not take it for unchanged.
    if (stamp) *stamp = StampFrom(st);
    return text;
}

// stat follows links, as WriteTarget does, so a linked path gives the stamp of the file that was
// really replaced.
std::optional<FileStamp> Storage::StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return StampFrom(st);
}

bool Storage::WriteAllText(const std::string& given, const std::string& text, std::string* error,
                           std::optional<FileStamp>* stamp) {
    const std::string path = WriteTarget(given);
    const std::string folder = ParentOf(path);
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // overwrites the X's in place, so temp holds the real name from then on.
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = Reason("cannot create a temporary file");
        return false;
    }
    // The bytes must be on disk before the rename; otherwise a crash could leave the new name on
    // an empty or partial file. The reason is taken at once, before the calls below can change
    // errno.
    bool ok = WriteFully(fd, text) && ::fsync(fd) == 0;
    std::string why = ok ? "" : Reason("cannot write");
    // mkstemp makes the file private; give it the mode a plain new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Taken from the open descriptor, not from the path after the rename, so a file someone else
    // puts there in between is never recorded as ours.
    std::optional<FileStamp> written;
    struct stat st {};
    if (ok && stamp && ::fstat(fd, &st) == 0) written = StampFrom(st);  // a rename keeps it
    // The descriptor is closed in every case, but a close error counts only when all went well so
    // far, so the first reason is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = Reason("cannot close");
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Reason("cannot replace the file");
    }
    // All failures after mkstemp meet here, with the old file still untouched under its name.
    if (!ok) {
        ::unlink(temp.c_str());
        if (error) *error = why;
        return false;
    }
    // The rename lives in the folder: flush it too so the new name survives a crash.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // From here on the new file is in place, so a folder that cannot be opened or flushed does not
    // turn the result into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Set only on success: after a failure the caller's stamp keeps its old value, which
    // SavedFile::Write has to clear itself. The hook then gets the resolved path, not the link
    // that was passed in.
    if (stamp) *stamp = written;
    Written(path);
    return true;
}

bool Storage::Move(const std::string& from, const std::string& to, std::string* error) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        if (error) *error = Reason("cannot rename");
        return false;
    }
    return true;
}

std::optional<std::string> Storage::MoveAside(const std::string& path, std::string* error) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The part of the time below a second, padded to three digits in the name: 7 ms gives ".007Z".
    const long millis = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    char withMillis[48];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03ldZ", stamp, millis);
    const std::string base = path + ".unreadable-" + withMillis + "-";
    for (int n = 1; n <= 1000; ++n) {
        const std::string aside = base + std::to_string(n);
        // A hard link never replaces a file of that name, where a rename would: the link makes
        // the new name, then the old name goes.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            // If the old name cannot go, the new one is taken back so the file does not stay under
            // two names. The reason is copied first, since the second unlink may change errno.
            if (::unlink(path.c_str()) != 0) {
                const std::string why = Reason("cannot remove the old name");
                ::unlink(aside.c_str());
                if (error) *error = why;
                return std::nullopt;
            }
            Written(aside);
            return aside;
        }
        if (errno == EEXIST) continue;
        // Folders and file systems without hard links: rename, once the name is known to be free.
        std::error_code ec;
        // symlink_status looks at the name itself, so even a dangling link counts as taken.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        if (!Move(path, aside, error)) return std::nullopt;
        Written(aside);
        return aside;
    }
    if (error) *error = "every name for it is taken";
    return std::nullopt;
}

int Storage::RemoveStaleTempFiles(const std::string& folder, const std::vector<std::string>& names,
                                  const std::string& olderThan) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::optional<fs::file_time_type> limit;
    // Without a usable time there is no limit, and every file whose name matches is removed
    // whatever its age.
    if (!olderThan.empty()) {
        const auto t = fs::last_write_time(olderThan, ec);
        if (!ec) limit = t;
    }
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool ours = false;
        for (const std::string& n : names) {
            const std::string prefix = n + ".tmp-";  // mkstemp's six letters follow
            // For "db.json" the prefix "db.json.tmp-" has 12 characters, so only names of exactly
            // 18 that begin with it match.
            ours |= name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
        }
        // A separate error code: the loop stops as soon as ec is set, and trouble with one file
        // must not end the sweep.
        std::error_code fileEc;
        if (!ours || !it->is_regular_file(fileEc)) continue;
        if (limit) {
            const auto written = fs::last_write_time(it->path(), fileEc);
            if (fileEc || written > *limit) continue;
        }
        if (fs::remove(it->path(), fileEc)) ++removed;
    }
    return removed;
}

// --- Saved files ---------------------------------------------------------------

std::optional<std::string> SavedFile::Read(const std::string& path, std::string* error, size_t maxBytes) {
    _path = path;
    _text.clear();
    std::optional<std::string> text = Storage::ReadAllText(path, error, maxBytes, &_stamp);
    // Text and stamp are kept as a pair or not at all. Something read as a stream has no stamp, so
    // its text is returned but not remembered, and the next Write goes to disk.
    if (text && _stamp) _text = *text;
    else _stamp.reset();
    return text;
}

bool SavedFile::Holds(const std::string& path, const std::string& text) const {
    // The first test matters: with no stamp remembered and no file at the path, the two empty
    // stamps would compare equal. The file system is asked last, only once path and text match.
    return _stamp && path == _path && text == _text && Storage::StampOf(path) == _stamp;
}

bool SavedFile::Write(const std::string& path, const std::string& text, std::string* error) {
    if (Holds(path, text)) return true;
    _path = path;
    const bool ok = Storage::WriteAllText(path, text, error, &_stamp);
    if (ok && _stamp) _text = text;
    else _stamp.reset();
    return ok;
}

// --- Save trouble ---------------------------------------------------------------

void SaveTroubleLog::Failed(double now, const std::string& line) {
    // With a line logged at 10 s, failures at 20 and 50 are only counted; one at 70 is logged,
    // with "2 more" added.
    if (_failing && now - _lastLine < kRepeatSeconds) {
        ++_unsaid;
        return;
    }
    const std::string more =
        _unsaid > 0 ? " (" + std::to_string(_unsaid) + " more failed saves since the last line)" : "";
    Log::Error(line + more);
    _failing = true;
    _lastLine = now;
    _unsaid = 0;
}

// Clearing _failing is enough to have the next failure logged at once, however recent the last
// line. Failures still uncounted in the log are dropped.
void SaveTroubleLog::Worked(const std::string& line) {
    if (!_failing) return;
    Log::Info(line);
    _failing = false;
    _unsaid = 0;
}
