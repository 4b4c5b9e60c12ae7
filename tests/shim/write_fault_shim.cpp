// A failing disk for the write-fault tests, loaded into the game with LD_PRELOAD: calls on
// files whose path holds STOCKADE_FAULT_PATH (default "/StreamingAssets/") fail as
// STOCKADE_FAULT says, e.g. "write:ENOSPC", "fsync:EIO", "rename:EIO" or "mkstemp:EROFS".
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
    char call[16] = "";
    int error = 0;
};

int ErrorNamed(const char* name) {
    if (!std::strcmp(name, "ENOSPC")) return ENOSPC;
    if (!std::strcmp(name, "EIO")) return EIO;
    if (!std::strcmp(name, "EROFS")) return EROFS;
    if (!std::strcmp(name, "EACCES")) return EACCES;
    if (!std::strcmp(name, "EDQUOT")) return EDQUOT;
    return EIO;
}

// Read once: the environment does not change while the game runs.
const Fault& TheFault() {
    static const Fault fault = [] {
        Fault f;
        const char* asked = std::getenv("STOCKADE_FAULT");
        const char* colon = asked ? std::strchr(asked, ':') : nullptr;
        if (!colon || colon - asked >= static_cast<long>(sizeof f.call)) return f;
        std::memcpy(f.call, asked, static_cast<size_t>(colon - asked));
        f.error = ErrorNamed(colon + 1);
        return f;
    }();
    return fault;
}

bool Watched(const char* path) {
    const char* part = std::getenv("STOCKADE_FAULT_PATH");
    return path && std::strstr(path, part && *part ? part : "/StreamingAssets/");
}

bool WatchedFd(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return Watched(path);
}

// True (with errno set) when this call on this file is to fail; the file is looked at only
// when the call is the one that fails.
template <class Watch>
bool Fails(const char* call, Watch watched) {
    const Fault& f = TheFault();
    if (!f.error || std::strcmp(f.call, call) != 0 || !watched()) return false;
    errno = f.error;
    return true;
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2 && Fails("write", [fd] { return WatchedFd(fd); })) return -1;
    return next(fd, data, size);
}

int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    if (Fails("fsync", [fd] { return WatchedFd(fd); })) return -1;
    return next(fd);
}

int fdatasync(int fd) {
    static auto next = Next<int (*)(int)>("fdatasync");
    if (Fails("fsync", [fd] { return WatchedFd(fd); })) return -1;
    return next(fd);
}

int rename(const char* from, const char* to) {
    static auto next = Next<int (*)(const char*, const char*)>("rename");
    if (Fails("rename", [=] { return Watched(from) || Watched(to); })) return -1;
    return next(from, to);
}

int mkstemp(char* pattern) {
    static auto next = Next<int (*)(char*)>("mkstemp");
    if (Fails("mkstemp", [pattern] { return Watched(pattern); })) return -1;
    return next(pattern);
}

int mkstemp64(char* pattern) {
    static auto next = Next<int (*)(char*)>("mkstemp64");
    if (Fails("mkstemp", [pattern] { return Watched(pattern); })) return -1;
    return next(pattern);
}

}  // extern "C"
