// Storage directories and crash-safe file writes (POSIX).
#include "host/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
HostKind g_kind = HostKind::DEVICE;
std::string g_persistentOverride;

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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

std::string ParentOf(const std::string& path) {
    std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
}
}  // namespace

HostKind Storage::Kind() { return g_kind; }
void Storage::SetKind(HostKind kind) { g_kind = kind; }

std::string Storage::PersistentDataPath() {
    if (!g_persistentOverride.empty()) return g_persistentOverride;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/stockade";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/stockade";
}

void Storage::SetPersistentDataPath(std::string path) { g_persistentOverride = std::move(path); }

std::string Storage::ProjectDataPath() { return STOCKADE_SOURCE_ASSETS; }

bool Storage::DirectoryExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool Storage::FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool Storage::CreateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return DirectoryExists(path);
}

std::optional<std::string> Storage::ReadAllText(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = Reason("cannot open");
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

bool Storage::WriteAllText(const std::string& path, const std::string& text, std::string* error) {
    const std::string folder = ParentOf(path);
    std::string temp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (error) *error = Reason("cannot create a temporary file");
        return false;
    }
    bool ok = WriteFully(fd, text) && ::fsync(fd) == 0;
    std::string why = ok ? "" : Reason("cannot write");
    // mkstemp makes the file private; give it the mode a plain new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = Reason("cannot close");
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Reason("cannot replace the file");
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (error) *error = why;
        return false;
    }
    // The rename lives in the folder: flush it too so the new name survives a crash.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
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
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string aside = path + ".unreadable-" + stamp;
    if (!Move(path, aside, error)) return std::nullopt;
    return aside;
}
