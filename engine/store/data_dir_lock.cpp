#include "engine/store/data_dir_lock.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

// One page holds one game; there is no other process to keep out.
DataDirLock::Result DataDirLock::acquire(const std::string&, std::unique_ptr<DataDirLock>& lock, std::string&) {
    lock.reset(new DataDirLock(-1));
    return Result::Acquired;
}

#else

namespace {

/// The holder's process id as written in the lock file, or empty.
std::string holderOf(int fd) {
    char buf[32] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return "";
    std::string pid(buf, static_cast<std::size_t>(n));
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    for (char c : pid)
        if (c < '0' || c > '9') return "";
    return pid;
}

}  // namespace

DataDirLock::Result DataDirLock::acquire(const std::string& dir, std::unique_ptr<DataDirLock>& lock,
                                         std::string& detail) {
    const std::string path = dir + "/" + fileName();
    // Close-on-exec: a program the game starts (a browser for a link) must not inherit the lock
    // and keep the folder held after the game has gone.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        detail = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::string pid = holderOf(fd);
            detail = pid.empty() ? "" : "process " + pid;
            ::close(fd);
            return Result::Held;
        }
        detail = "cannot lock " + path + ": " + std::strerror(err);
        ::close(fd);
        return Result::Failed;
    }
    // Who holds it, for the message a second instance gives.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)noted;  // the lock holds without the note
    lock.reset(new DataDirLock(fd));
    return Result::Acquired;
}

#endif

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
