#include "platform/posix/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/cp437.h"
#include "platform/posix/file_lock.h"

namespace gw {
namespace {

const char kDefaultPath[] = "gallopwinds.log";
// Far beyond any real line; keeps a line one write even to a pipe (PIPE_BUF is 4096).
constexpr size_t kLongestFields = 1200;
// The lock is waited for at most this long, then the line goes anyway.
constexpr std::chrono::milliseconds kLockPatience{100};

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// All of |bytes|, or the errno that stopped it (0 when whole).
int WriteWhole(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) done += static_cast<size_t>(put);
        else if (put < 0 && errno == EINTR) continue;
        else return put < 0 ? errno : EIO;
    }
    return 0;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string{c};
    return quoted + '"';
}

}  // namespace

std::string LogTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char offset[48];
    std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return std::string(stamp) + offset;
}

std::string LogText(const std::string& cp437) {
    std::string text;
    text.reserve(cp437.size());
    for (char c : cp437) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) text += '?';
        else text += Cp437Glyph(byte);
    }
    return text;
}

LogFile::~LogFile() {
    if (ownsFd_) close(fd_);
}

void LogFile::Open(const std::string& path) {
    openedAt_ = std::chrono::steady_clock::now();  // the log is opened as the call starts
    path_ = path.empty() ? kDefaultPath : path;
    if (path_ == "-") {
        fd_ = STDERR_FILENO;
        return;
    }
    // Non-blocking, so a FIFO with no reader fails here instead of holding the call.
    fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        TellFailure("cannot be opened", errno);
        return;
    }
    ownsFd_ = true;
}

void LogFile::Write(const std::string& fields) {
    if (fd_ < 0) return;
    std::string cp437 = context_.empty() ? fields : context_ + " " + fields;
    if (cp437.size() > kLongestFields) cp437.resize(kLongestFields);
    const std::string line = LogTime(std::time(nullptr)) + " " + LogText(cp437) + "\n";
    // Over NFS O_APPEND alone does not keep lines whole; a lock that stays taken
    // is another door stuck, and the line is better written than lost.
    std::string ignored;
    const bool locked = IsRegularFile(fd_) && LockWithin(fd_, F_WRLCK, 0, 0, kLockPatience, ignored);
    const int error = WriteWhole(fd_, line);
    if (locked) TryLock(fd_, F_UNLCK, 0, 0, ignored);
    if (error != 0) TellFailure("cannot be written", error);
}

void LogFile::WriteFatal(const std::string& line) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - openedAt_);
    Write("event=end how=error seconds=" + std::to_string(seconds.count()) + " reason=" + Quoted(line));
}

void LogFile::TellFailure(const std::string& what, int error) {
    if (failureTold_) return;
    failureTold_ = true;
    const std::string text =
        "gallopwinds: the log " + path_ + " " + what + ": " + std::strerror(error) + "; the call goes on without it\n";
    [[maybe_unused]] ssize_t ignored = write(failureFd_, text.data(), text.size());
}

}  // namespace gw
