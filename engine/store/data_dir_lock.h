#pragma once
#include <memory>
#include <string>

namespace engine {

/// One owner per data folder: an advisory lock on DIR/strokefall.lock, held for as long as the
/// object lives and released by the kernel however the process ends (a crash or a kill
/// included), so a stale lock never stands in the way. A second process asking for the same
/// folder is told who holds it and must leave the folder alone: two players of one store would
/// each write their own stale view over the other's progress. The lock file names the holder's
/// process; it carries nothing else. On a platform with one process per store (the browser)
/// the lock is always granted and touches no file.
class DataDirLock {
public:
    enum class Result {
        Acquired,  ///< LOCK holds the folder
        Held,      ///< another process holds it; DETAIL names it when it can
        Failed,    ///< the lock file cannot be made or locked; DETAIL says why
    };

    /// Takes the lock on DIR (which must exist) without waiting.
    static Result acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock, std::string& detail);

    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    /// The name of the lock file inside a data folder.
    static const char* fileName() { return "strokefall.lock"; }

private:
    explicit DataDirLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace engine
