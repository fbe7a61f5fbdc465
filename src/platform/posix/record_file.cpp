#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace gw {
namespace {

std::string SystemReason() { return std::strerror(errno); }

// Whole-file advisory lock. Open-file-description locks belong to this open
// file rather than to the process, so two opens in one process exclude each
// other too; kernels without them fall back to classic process locks.
bool SetLock(int fd, short type, std::string& reason) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end of the file, however long it grows
#ifdef F_OFD_SETLKW
    for (;;) {
        if (fcntl(fd, F_OFD_SETLKW, &lock) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EINVAL) {
            reason = SystemReason();
            return false;
        }
        break;
    }
#endif
    for (;;) {
        if (fcntl(fd, F_SETLKW, &lock) == 0) return true;
        if (errno == EINTR) continue;
        reason = SystemReason();
        return false;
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

bool RecordFile::LockExclusive(std::string& reason) { return SetLock(fd_, F_WRLCK, reason); }

bool RecordFile::LockShared(std::string& reason) { return SetLock(fd_, F_RDLCK, reason); }

void RecordFile::Unlock() {
    if (fd_ < 0) return;
    std::string ignored;
    SetLock(fd_, F_UNLCK, ignored);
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
    while (done < bytes.size()) {
        ssize_t put = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               offset + static_cast<int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            reason = SystemReason();
            return false;
        }
        if (put == 0) {
            reason = "nothing could be written";
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

void RecordFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace gw
