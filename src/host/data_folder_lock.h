// One game per data folder: an exclusive lock on DIR/.lock, held from the start of the run
// to its end, so that two games never rewrite each other's saves.
//
//   DataFolderLock lock;
//   if (lock.Acquire(dir, &holder, &why) != DataFolderLock::Result::HELD) ...   // another game, or no folder
//
// The lock is the system's (flock on an open file): it goes with the process however the
// process ends, a kill included, so a stale lock never shuts a player out. The lock file names
// the pid of the game holding it. The browser has one game per tab and takes no lock.
#pragma once

#include <string>

class DataFolderLock {
public:
    enum class Result { HELD, IN_USE, FAILED };

    DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();  // lets the lock go

    // Creates the folder if it is missing, then takes the lock without waiting. IN_USE: another
    // process holds it, and `holder` is its pid (0 when the file does not name one yet).
    // FAILED: the folder or its lock file cannot be made; `error` says why.
    Result Acquire(const std::string& folder, long* holder = nullptr, std::string* error = nullptr);

private:
    int _fd = -1;
};
