// The data folder's lock (POSIX flock); nothing in the browser.
#include "host/data_folder_lock.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

#include "host/storage.h"

#ifdef __EMSCRIPTEN__

DataFolderLock::~DataFolderLock() = default;

DataFolderLock::Result DataFolderLock::Acquire(const std::string&, long*, std::string*) {
    return Result::HELD;
}

#else

namespace {
// The pid a lock file names, or 0.
long PidIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 ? pid : 0;
}
}  // namespace

DataFolderLock::~DataFolderLock() {
    if (_fd >= 0) ::close(_fd);
}

DataFolderLock::Result DataFolderLock::Acquire(const std::string& folder, long* holder, std::string* error) {
    if (_fd >= 0) return Result::HELD;
    if (!Storage::CreateDirectory(folder)) {
        if (error) *error = "cannot create the folder";
        return Result::FAILED;
    }
    // Close-on-exec: a program the game starts must not keep the folder locked after it.
    const std::string path = folder + "/.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return Result::FAILED;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        const int why = errno;
        if (why == EWOULDBLOCK) {
            // The holder writes its pid just after it locks: give it a moment to appear.
            long pid = PidIn(fd);
            for (int i = 0; pid == 0 && i < 20; ++i) {
                ::usleep(5000);
                pid = PidIn(fd);
            }
            if (holder) *holder = pid;
            ::close(fd);
            return Result::IN_USE;
        }
        if (error) *error = std::string("cannot lock ") + path + ": " + std::strerror(why);
        ::close(fd);
        return Result::FAILED;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Without the note the lock still holds; a second game then names no pid.
    [[maybe_unused]] const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) ==
                                                                       static_cast<ssize_t>(pid.size());
    _fd = fd;
    return Result::HELD;
}

#endif
