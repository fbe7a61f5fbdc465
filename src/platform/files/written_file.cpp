#include "platform/files/written_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace gw {
namespace {

// A missing file and a rival creating it at that moment can trade places this often.
constexpr int kCreateTries = 4;

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISLNK(mode)) return FileKind::SymbolicLink;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    return FileKind::Other;
}

// Why an open failed: a refused link, a folder or a FIFO without a reader show as what
// they are, anything else as the system's reason.
FileFault OpenFault(const std::string& path, int error) {
    FileFault fault;
    fault.error = error;
    struct stat info {};
    if ((error == ELOOP || error == EISDIR || error == ENXIO || error == EEXIST) && lstat(path.c_str(), &info) == 0) {
        fault.kind = KindOf(info.st_mode);
    }
    return fault;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenRetrying(const std::string& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool FolderGroupMayWrite(const std::string& path) {
    struct stat folder {};
    return stat(FolderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_IWGRP) != 0;
}

// In a folder its group may write, the group gets to read and write the new file too, so
// the next player of the group can play; others never write. The file is created with that
// mode already (the umask eased for the one open: the door has one thread), so a rival who
// opens it at once never meets it closed; the fchmod after it covers what the umask does not.
int CreateShared(const std::string& path, int flags) {
    const mode_t umaskBefore = ::umask(0);
    ::umask((umaskBefore & ~static_cast<mode_t>(S_IRGRP | S_IWGRP)) | S_IWOTH);
    const int fd = OpenRetrying(path, flags);
    const int openError = errno;
    ::umask(umaskBefore);
    errno = openError;
    struct stat file {};
    if (fd >= 0 && fstat(fd, &file) == 0) {
        fchmod(fd, ((file.st_mode & 07777) | S_IRGRP | S_IWGRP) & ~static_cast<mode_t>(S_IWOTH));
    }
    return fd;
}

// Opens, creating the file when missing.
int OpenOrCreate(const std::string& path, int flags, bool mustBeNew) {
    for (int tries = 0; tries < kCreateTries; ++tries) {
        if (!mustBeNew) {
            const int fd = OpenRetrying(path, flags);
            if (fd >= 0 || errno != ENOENT) return fd;
        }
        const int fd = FolderGroupMayWrite(path) ? CreateShared(path, flags | O_CREAT | O_EXCL)
                                                 : OpenRetrying(path, flags | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST || mustBeNew) return fd;
    }
    return -1;
}

}  // namespace

const char* FileKindName(FileKind kind) {
    static constexpr std::array<const char*, 8> kNames{
        "a regular file", "a symbolic link", "a directory", "a FIFO",
        "a socket", "a character device", "a block device", "not a regular file"};
    return kNames[static_cast<size_t>(kind)];
}

std::string FileFault::Reason() const {
    if (NotRegular()) return std::string("is ") + FileKindName(kind);
    return std::strerror(error);
}

int OpenFileToWrite(const std::string& path, const WriteOpening& how, FileFault& fault) {
    // Non-blocking, so a FIFO or a device never holds the call at the open.
    int flags = (how.append ? O_WRONLY | O_APPEND : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (!how.sysopNamed || how.mustBeNew) flags |= O_NOFOLLOW;
    const int fd = OpenOrCreate(path, flags, how.mustBeNew);
    if (fd < 0) {
        fault = OpenFault(path, errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        fault = FileFault{FileKind::Regular, errno};
        ::close(fd);
        return -1;
    }
    const FileKind kind = KindOf(info.st_mode);
    // A path the sysop names may be a device or a pipe (/dev/null, /dev/stderr).
    const bool sysopsKind = how.sysopNamed && (kind == FileKind::CharacterDevice || kind == FileKind::Fifo);
    if (kind != FileKind::Regular && !sysopsKind) {
        fault = FileFault{kind, 0};
        ::close(fd);
        return -1;
    }
    return fd;
}

int WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) done += static_cast<size_t>(put);
        else if (put < 0 && errno == EINTR) continue;
        else return put < 0 ? errno : EIO;
    }
    return 0;
}

WrittenFile::~WrittenFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool WrittenFile::Open(const std::string& path, const WriteOpening& how, FileFault& fault) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = OpenFileToWrite(path, how, fault);
    return fd_ >= 0;
}

bool WrittenFile::Write(const std::string& bytes, std::string& reason) {
    const int error = fd_ < 0 ? EBADF : WriteWhole(fd_, bytes);
    if (error != 0) reason = std::strerror(error);
    return error == 0;
}

bool WrittenFile::Close(std::string& reason) {
    if (fd_ < 0) return true;
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace gw
