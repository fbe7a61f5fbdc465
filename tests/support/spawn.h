#pragma once
// Starts the built program as a board, a sysop or a service would, and talks to it as the
// caller: the one place the tests fork and exec it. The caller's line is its standard input
// and output (a socket pair, pipes, a pseudo-terminal, or none for the commands that only
// print); standard error is a pipe of its own.

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace gw::testing {

enum class LineKind { None, Socket, Pipes, Terminal };

inline std::string LineKindName(LineKind kind) {
    switch (kind) {
    case LineKind::None: return "NoLine";
    case LineKind::Socket: return "Socket";
    case LineKind::Pipes: return "Pipes";
    case LineKind::Terminal: return "Terminal";
    }
    return "Unknown";
}

struct PlayerLogin {
    uid_t uid;
    gid_t group;  // the only group, and the primary one
    mode_t umask;
};

struct ProgramSetup {
    std::vector<std::string> arguments;
    std::string folder;  // the working folder; empty: this one
    LineKind line = LineKind::Socket;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string program = GW_PROGRAM;
    // Descriptors the program inherits: (the test's descriptor, its number in the program).
    std::vector<std::pair<int, int>> inherited{};
    // The terminal line is the program's controlling terminal in a session of its own, as a
    // board gives it the caller's pty, with echo off: what shows there is the program's own.
    bool sessionOnTerminal = false;
    // Resource limits the program starts under: (RLIMIT_..., the soft and hard limit).
    std::vector<std::pair<int, rlim_t>> limits{};
    // Standard descriptors (0, 1, 2) the program starts without, as a careless parent leaves it.
    std::vector<int> closedStandard{};
    // Another user the program runs as, as an ssh login starts it (needs root).
    std::optional<PlayerLogin> login{};
};

// What the program's descriptors are at its start; kClosed leaves one closed.
constexpr int kClosed = -1;
struct StartingDescriptors {
    std::array<int, 3> standard{kClosed, kClosed, kClosed};
    std::vector<std::pair<int, int>> inherited;  // (the test's descriptor, its number in the program)
    int sessionTerminal = -1;                    // made the controlling terminal of a new session
};

namespace spawn_detail {

// In the child: every descriptor at its number, every other one above 2 closed. All are moved
// out of the way first, so that no target overwrites a source still to come.
inline void PlaceDescriptors(const StartingDescriptors& fds) {
    std::vector<std::pair<int, int>> moves;
    for (int target = 0; target < 3; ++target) {
        const int from = fds.standard[static_cast<size_t>(target)];
        moves.emplace_back(from == kClosed ? kClosed : fcntl(from, F_DUPFD, 200), target);
    }
    for (const auto& [fd, as] : fds.inherited) moves.emplace_back(fcntl(fd, F_DUPFD, 200), as);
    for (const auto& [fd, as] : moves) {
        if (fd == kClosed) close(as);
        else dup2(fd, as);
    }
    for (int fd = 3; fd < 1024; ++fd) {
        const bool kept = std::any_of(fds.inherited.begin(), fds.inherited.end(), [fd](const auto& i) { return i.second == fd; });
        if (!kept) close(fd);
    }
}

}  // namespace spawn_detail

// Forks and execs |setup|'s program with |fds|; the child's pid (-1 when fork failed).
inline pid_t StartProgram(const ProgramSetup& setup, const StartingDescriptors& fds) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& [resource, value] : setup.limits) {
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    if (setup.login) {
        umask(setup.login->umask);
        const gid_t group = setup.login->group;
        if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(setup.login->uid) != 0) _exit(124);
    }
    if (fds.sessionTerminal >= 0) {
        setsid();
        ioctl(fds.sessionTerminal, TIOCSCTTY, 0);
    }
    spawn_detail::PlaceDescriptors(fds);
    std::vector<char*> argv{const_cast<char*>(setup.program.c_str())};
    for (const std::string& word : setup.arguments) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(setup.program.c_str(), argv.data());
    _exit(127);
}

// The program on a line of its own; the test is the caller at the other end.
class ProgramCall {
public:
    explicit ProgramCall(const ProgramSetup& setup) {
        std::array<int, 2> door{-1, -1};  // the program's input and output ends of the line
        int error[2];
        if (!OpenLine(setup.line, door) || pipe(error) != 0) return;
        if (setup.sessionOnTerminal) EchoOff(door[0]);
        StartingDescriptors fds;
        fds.standard = {setup.line == LineKind::None ? devNull_ : door[0], door[1], error[1]};
        for (int fd : setup.closedStandard) fds.standard.at(static_cast<size_t>(fd)) = kClosed;
        fds.inherited = setup.inherited;
        if (setup.sessionOnTerminal) fds.sessionTerminal = door[0];
        pid_ = StartProgram(setup, fds);
        close(door[0]);
        if (door[1] != door[0]) close(door[1]);
        close(error[1]);
        error_ = error[0];
        fcntl(error_, F_SETFL, O_NONBLOCK);
    }
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;
    ~ProgramCall() {
        HangUp();
        if (error_ >= 0) close(error_);
        if (devNull_ >= 0) close(devNull_);
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    // Reads what the program sends until |expected| has come since the last call, the
    // line ends, or |seconds| pass; true when it came.
    bool ReceiveUntil(const std::string& expected, double seconds = 15.0) {
        fresh_.clear();
        return ReadUntil(seconds, [&] { return fresh_.find(expected) != std::string::npos; });
    }
    // Reads until |done| holds for all received so far, the line ends or |seconds| pass.
    template <typename Done>
    bool ReceiveUntilTrue(Done done, double seconds = 15.0) {
        fresh_.clear();
        return ReadUntil(seconds, [&] { return done(received_); });
    }
    // Everything until the line ends or |seconds| pass.
    const std::string& ReceiveAll(double seconds) {
        ReadUntil(seconds, [] { return false; });
        return received_;
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(write(callerOut_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // The caller goes: every end of the line the test holds is closed.
    void HangUp() {
        if (callerOut_ >= 0 && callerOut_ != callerIn_) close(callerOut_);
        if (callerIn_ >= 0) close(callerIn_);
        callerIn_ = callerOut_ = -1;
    }
    // The caller stops typing (end of input) but still reads.
    void CloseInput() {
        if (callerOut_ == callerIn_) {
            shutdown(callerOut_, SHUT_WR);
            return;
        }
        if (callerOut_ >= 0) close(callerOut_);
        callerOut_ = -1;
    }

    // A socket caller who still sends but takes nothing more: the door's next write fails.
    void StopReading() { shutdown(callerIn_, SHUT_RD); }

    // The exit code once the program has ended (minus the signal that ended it), at most |seconds|.
    std::optional<int> Ended(double seconds = 10.0) {
        AwaitExit(pid_, status_, seconds, [] {});
        return status_;
    }

    const std::string& StandardError() {
        AppendWaiting(error_, standardError_);
        return standardError_;
    }

    const std::string& Received() const { return received_; }
    const std::string& Fresh() const { return fresh_; }
    bool LineEnded() const { return lineEnded_; }

private:
    // Before the child starts, so no key the test types is echoed.
    static void EchoOff(int terminal) {
        termios mode{};
        tcgetattr(terminal, &mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal, TCSANOW, &mode);
    }

    bool OpenLine(LineKind kind, std::array<int, 2>& door) {
        int ends[2];
        switch (kind) {
        case LineKind::None:
            devNull_ = open("/dev/null", O_RDONLY);
            [[fallthrough]];
        case LineKind::Socket:
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
            break;
        case LineKind::Terminal:
            if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
            break;
        case LineKind::Pipes: {
            int toDoor[2];
            int fromDoor[2];
            if (pipe(toDoor) != 0 || pipe(fromDoor) != 0) return false;
            callerOut_ = toDoor[1];
            callerIn_ = fromDoor[0];
            door = {toDoor[0], fromDoor[1]};
            return true;
        }
        }
        callerIn_ = callerOut_ = ends[0];
        door = {ends[1], ends[1]};
        return true;
    }

    template <typename Done>
    bool ReadUntil(double seconds, Done done) {
        return ReadLineUntil(callerIn_, seconds, lineEnded_, received_, fresh_, done);
    }

    pid_t pid_ = -1;
    int callerIn_ = -1;   // what the program sends comes here
    int callerOut_ = -1;  // what the caller types goes here
    int error_ = -1;
    int devNull_ = -1;
    std::string received_;
    std::string fresh_;
    std::string standardError_;
    bool lineEnded_ = false;
    std::optional<int> status_;
};

}  // namespace gw::testing
