#include "platform/posix/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/file_lock.h"
#include "platform/files/written_file.h"
#include "platform/log_fields.h"
#include "codec/cp437.h"

namespace gw {
namespace {

// The lock is waited for at most this long, then the line goes anyway.
constexpr std::chrono::milliseconds kLinePatience{100};

bool IsRegularFile(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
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
    path_ = path.empty() ? kDefaultLogFile : path;
    if (path_ == "-") {
        fd_ = STDERR_FILENO;
        return;
    }
    // The default log lies in a folder the players may share: never through a link, and
    // only a regular file. A path the sysop names may be a device or a pipe (/dev/null, /dev/stderr).
    FileFault fault;
    fd_ = OpenFileToWrite(path_, WriteOpening{.append = true, .sysopNamed = !path.empty()}, fault);
    if (fd_ < 0) {
        if (fault.NotRegular()) TellFailure(std::string("is ") + FileKindName(fault.kind), 0);
        else TellFailure("cannot be opened", fault.error);
        return;
    }
    ownsFd_ = true;
}

void LogFile::Write(const std::string& fields) {
    if (fd_ < 0) return;
    const std::string cp437 = context_.empty() ? fields : context_ + " " + fields;
    const std::string line = LogTime(std::time(nullptr)) + " " + LogText(cp437) + "\n";
    // Over NFS O_APPEND alone does not keep lines whole; a lock that stays taken
    // is another door stuck, and the line is better written than lost.
    std::string ignored;
    const bool locked = IsRegularFile(fd_) && LockWithin(fd_, F_WRLCK, 0, 0, kLinePatience, ignored);
    const int error = WriteWhole(fd_, line);
    if (locked) TryLock(fd_, F_UNLCK, 0, 0, ignored);
    if (error != 0) TellFailure("cannot be written", error);
}

void LogFile::WriteFatal(const std::string& line) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - openedAt_);
    Write("event=end how=error seconds=" + std::to_string(seconds.count()) + " reason=" + QuotedLogValue(line));
}

void LogFile::TellFailure(const std::string& what, int error) {
    if (failureTold_) return;
    failureTold_ = true;
    const std::string reason = error != 0 ? std::string(": ") + std::strerror(error) : "";
    const std::string text = "gallopwinds: the log " + path_ + " " + what + reason + "; the call goes on without it\n";
    [[maybe_unused]] ssize_t ignored = write(failureFd_, text.data(), text.size());
}

}  // namespace gw
