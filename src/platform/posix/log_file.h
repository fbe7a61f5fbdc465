#pragma once
// The sysop's log file: whole lines, each one write with O_APPEND under a lock,
// UTF-8 with every control byte replaced.

#include <chrono>
#include <ctime>
#include <string>

namespace gw {

// The log when the sysop names none, in the door folder.
inline constexpr char kDefaultLogFile[] = "gallopwinds.log";

class LogFile {
public:
    // |failureFd| is where a log that cannot be written is said, once.
    explicit LogFile(int failureFd = 2) : failureFd_(failureFd) {}
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Empty: gallopwinds.log in the current folder; "-": standard error.
    void Open(const std::string& path);
    // The fields naming the call, code page 437, on every later line.
    void SetContext(const std::string& fields) { context_ = fields; }
    // One line: the time, the context, then |fields| (code page 437).
    void Write(const std::string& fields);
    // The end line of a fault that stops the program: how=error, the call's length so far, the fault.
    void WriteFatal(const std::string& line);

private:
    void TellFailure(const std::string& what, int error);

    int failureFd_;
    int fd_ = -1;
    bool ownsFd_ = false;
    bool failureTold_ = false;
    std::string path_;
    std::string context_;
    std::chrono::steady_clock::time_point openedAt_ = std::chrono::steady_clock::now();
};

// The local time as ISO 8601 with its offset: 2026-12-23T18:04:05+01:00.
std::string LogTime(std::time_t when);
// Code page 437 as UTF-8, with every control byte (and DEL) a '?'.
std::string LogText(const std::string& cp437);

}  // namespace gw
