/*
 * Reads, writes and resizes a file at given offsets through one descriptor, and coordinates with
 * other openers by advisory locks. Bytes below kRecordHoldOffset carry the whole-file lock, which
 * waits up to patience_; bytes from there on stand for single records, whose holds are tried once.
 * The two ranges never overlap, so a record can stay held while the whole-file lock comes and
 * goes. Open must succeed before anything is locked, read or written.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files/file_lock.h"
#include "platform/files/written_file.h"

namespace gw {
namespace {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

RecordFile::~RecordFile() { Close(); }

bool RecordFile::Open(const std::string& path, FileFault& fault) {
    // Closing first gives up the previous file's locks and holds with its descriptor, even if the
    // new open then fails and leaves fd_ negative.
    Close();
    path_ = path;
    fd_ = OpenFileToWrite(path, WriteOpening{}, fault);
    return fd_ >= 0;
}

bool RecordFile::Open(const std::string& path, std::string& reason) {
    FileFault fault;
    if (Open(path, fault)) return true;
    reason = fault.Reason();
    return false;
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
    // One byte stands for one record: number 3 locks only the byte at kRecordHoldOffset + 3, which
    // need not exist in the file. When busy, `reason` is left untouched.
    switch (TryLock(fd_, F_WRLCK, kRecordHoldOffset + number, 1, reason)) {
        case LockTry::Taken: return HoldResult::Held;
        case LockTry::Busy: return HoldResult::HeldElsewhere;
        case LockTry::Failed: break;
    }
    return HoldResult::Failed;
}

HoldResult RecordFile::HoldAllRecords(std::string& reason) {
    // Length 0 reaches past every possible record number, so a single record held elsewhere is
    // enough to make this busy.
    switch (TryLock(fd_, F_WRLCK, kRecordHoldOffset, 0, reason)) {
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

// Reaching the end of the file is a success with fewer bytes: asking for 100 where 40 remain
// returns true and leaves 40, so callers must check the size.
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
