#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files/written_file.h"

namespace gw {
namespace {

std::string SystemReason() { return std::strerror(errno); }

// A new file for writing in the door folder, as every file the door writes is opened: never
// through a link, never one that is there already, a regular file, shared with the folder's group.
int CreateFileForWriting(const std::string& path, bool& taken, std::string& reason) {
    FileFault fault;
    const int fd = OpenFileToWrite(path, WriteOpening{.mustBeNew = true}, fault);
    taken = fd < 0 && fault.error == EEXIST;
    if (fd < 0) reason = fault.Reason();
    return fd;
}

// Beside the file, hidden, and new for each writer: two copies writing at once never share one.
std::string TemporaryName(const std::string& path, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt) + ".tmp";
}

}  // namespace

WholeFileWriter::~WholeFileWriter() { Discard(); }

void WholeFileWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    fd_ = -1;
    temporary_.clear();
}

bool WholeFileWriter::Begin(const std::string& path, std::string& reason) {
    Discard();
    path_ = path;
    constexpr unsigned kAttempts = 8;
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = TemporaryName(path, attempt);
        bool taken = false;
        fd_ = CreateFileForWriting(name, taken, reason);
        if (fd_ >= 0) {
            temporary_ = name;
            return true;
        }
        if (!taken) return false;
    }
    return false;
}

bool WholeFileWriter::Append(const std::string& bytes, std::string& reason) {
    const int error = WriteWhole(fd_, bytes);
    if (error != 0) reason = std::strerror(error);
    return error == 0;
}

bool WholeFileWriter::Commit(std::string& reason, bool replace, bool* exists) {
    if (exists != nullptr) *exists = false;
    if (fd_ < 0) {
        reason = "nothing is being written";
        return false;
    }
    // On the disk before the name points at it, so a crash leaves the old file, not an empty one.
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        reason = SystemReason();
        fd_ = -1;
        Discard();
        return false;
    }
    fd_ = -1;
    const bool placed = replace ? ::rename(temporary_.c_str(), path_.c_str()) == 0
                                : ::link(temporary_.c_str(), path_.c_str()) == 0;
    if (!placed) {
        if (exists != nullptr) *exists = errno == EEXIST;
        reason = SystemReason();
        Discard();
        return false;
    }
    if (replace) temporary_.clear();
    Discard();
    return true;
}

}  // namespace gw
