#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/files.h"

namespace gw {
namespace {

std::string SystemReason() { return std::strerror(errno); }

enum class LockTry { Taken, Busy, Failed };

// One try, never a wait. Open-file-description locks belong to this open file rather
// than to the process, so two opens in one process exclude each other too and closing
// another descriptor of the file drops nothing; kernels without them fall back to
// classic process locks.
LockTry TryLock(int fd, short type, int64_t start, int64_t length, std::string& reason) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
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
        reason = SystemReason();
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
            char text[96];
            std::snprintf(text, sizeof text, "another copy of the door has held it for %.3g seconds", seconds);
            reason = text;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

RecordFile::~RecordFile() { Close(); }

bool RecordFile::Open(const std::string& path, std::string& reason) {
    Close();
    path_ = path;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = SystemReason();
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && !S_ISREG(info.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return false;
    }
    fd_ = fd;
    return true;
}

// The whole-file lock stops where the record holds begin, so it never takes or drops one.
bool RecordFile::LockExclusive(std::string& reason) {
    return LockWithin(fd_, F_WRLCK, 0, kRecordHoldOffset, patience_, reason);
}

bool RecordFile::LockShared(std::string& reason) {
    return LockWithin(fd_, F_RDLCK, 0, kRecordHoldOffset, patience_, reason);
}

void RecordFile::Unlock() {
    if (fd_ < 0) return;
    std::string ignored;
    TryLock(fd_, F_UNLCK, 0, kRecordHoldOffset, ignored);
}

HoldResult RecordFile::HoldRecord(int64_t number, std::string& reason) {
    switch (TryLock(fd_, F_WRLCK, kRecordHoldOffset + number, 1, reason)) {
        case LockTry::Taken: return HoldResult::Held;
        case LockTry::Busy: return HoldResult::HeldElsewhere;
        case LockTry::Failed: break;
    }
    return HoldResult::Failed;
}

bool RecordFile::Size(int64_t& size, std::string& reason) {
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        reason = SystemReason();
        return false;
    }
    size = static_cast<int64_t>(info.st_size);
    return true;
}

bool RecordFile::ReadAt(int64_t offset, int64_t count, std::string& bytes, std::string& reason) {
    bytes.resize(static_cast<size_t>(count));
    int64_t done = 0;
    while (done < count) {
        ssize_t got = ::pread(fd_, bytes.data() + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = SystemReason();
            bytes.clear();
            return false;
        }
        if (got == 0) break;  // end of the file
        done += got;
    }
    bytes.resize(static_cast<size_t>(done));
    return true;
}

bool RecordFile::WriteAt(int64_t offset, const std::string& bytes, std::string& reason) {
    size_t done = 0;
    bool cutShort = false;
    while (done < bytes.size()) {
        ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            reason = SystemReason();
            return false;
        }
        // A file-size limit or a full disk cuts a write short; the one try at the rest
        // that follows gives the system's reason (EFBIG, ENOSPC) when it fails too.
        if (put == 0 || (cutShort && static_cast<size_t>(put) < bytes.size() - done)) {
            reason = "the write was cut short";
            return false;
        }
        cutShort = static_cast<size_t>(put) < bytes.size() - done;
        done += static_cast<size_t>(put);
    }
    return true;
}

bool RecordFile::Truncate(int64_t size, std::string& reason) {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR) continue;
        reason = SystemReason();
        return false;
    }
    return true;
}

void RecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace gw
