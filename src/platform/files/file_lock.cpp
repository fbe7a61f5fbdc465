#include "platform/files/file_lock.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace gw {

namespace {

struct flock Range(short type, int64_t start, int64_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    return lock;
}

// Who holds a lock in the way. A classic lock tells its process; an open-file lock (the
// door's own kind) tells none.
std::string Holder(int fd, short type, int64_t start, int64_t length) {
    struct flock lock = Range(type, start, length);
    int command = F_GETLK;
#ifdef F_OFD_GETLK
    command = F_OFD_GETLK;
#endif
    if (fcntl(fd, command, &lock) != 0 && (command == F_GETLK || fcntl(fd, F_GETLK, &lock) != 0)) lock.l_pid = 0;
    if (lock.l_type != F_UNLCK && lock.l_pid > 0) return "held by process " + std::to_string(lock.l_pid);
    return "held by another copy of the door or another program";
}

}  // namespace

// One try, never a wait. Open-file-description locks belong to this open file rather
// than to the process, so two opens in one process exclude each other too and closing
// another descriptor of the file drops nothing; kernels without them fall back to
// classic process locks.
LockTry TryLock(int fd, short type, int64_t start, int64_t length, std::string& reason) {
    struct flock lock = Range(type, start, length);
    int command = F_SETLK;
#ifdef F_OFD_SETLK
    command = F_OFD_SETLK;
#endif
    for (;;) {
        if (fcntl(fd, command, &lock) == 0) return LockTry::Taken;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EACCES) return LockTry::Busy;
        if (errno == EINVAL && command != F_SETLK) {
            command = F_SETLK;
            continue;
        }
        reason = std::strerror(errno);
        return LockTry::Failed;
    }
}

// Retries a busy lock for at most `patience`, sleeping a little longer each time.
bool LockWithin(int fd, short type, int64_t start, int64_t length, std::chrono::milliseconds patience,
                std::string& reason) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        switch (TryLock(fd, type, start, length, reason)) {
            case LockTry::Taken: return true;
            case LockTry::Failed: return false;
            case LockTry::Busy: break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            const auto seconds = std::chrono::duration<double>(patience).count();
            char text[128];
            std::snprintf(text, sizeof text, "%s for %.3g seconds", Holder(fd, type, start, length).c_str(), seconds);
            reason = text;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace gw
