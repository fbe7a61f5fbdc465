#pragma once
// Starts the built program with a command line, as a board or a sysop would:
// the caller's line (a socket pair or a pseudo-terminal) as its standard input
// and output, or no line at all for the commands that only print.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace gw::testing {

enum class LineKind { None, Socket, Terminal };

inline std::string LineKindName(LineKind kind) {
    switch (kind) {
    case LineKind::None: return "NoLine";
    case LineKind::Socket: return "Socket";
    case LineKind::Terminal: return "Terminal";
    }
    return "Unknown";
}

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
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every whole line of a text, without their newlines.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class ProgramCall {
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgramCall(const ProgramSetup& setup) {
        int door = -1;
        int error[2];
        if (!OpenLine(setup.line, door) || pipe(error) != 0) return;
        if (setup.sessionOnTerminal) EchoOff(door);
        pid_ = fork();
        if (pid_ == 0) {
            if (!setup.folder.empty() && chdir(setup.folder.c_str()) != 0) _exit(126);
            for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
            if (setup.sessionOnTerminal) TakeAsSessionTerminal(door);
            const int input = setup.line == LineKind::None ? open("/dev/null", O_RDONLY) : door;
            dup2(input, 0);
            dup2(door, 1);
            dup2(error[1], 2);
            Inherit(setup.inherited);
            std::vector<char*> argv{const_cast<char*>(setup.program.c_str())};
            for (const std::string& word : setup.arguments) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execv(setup.program.c_str(), argv.data());
            _exit(127);
        }
        close(door);
        close(error[1]);
        error_ = error[0];
        fcntl(error_, F_SETFL, O_NONBLOCK);
    }
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;
    ~ProgramCall() {
        HangUp();
        if (error_ >= 0) close(error_);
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
    // Everything until the line ends or |seconds| pass.
    const std::string& ReceiveAll(double seconds) {
        ReadUntil(seconds, [] { return false; });
        return received_;
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(write(caller_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void HangUp() {
        if (caller_ >= 0) close(caller_);
        caller_ = -1;
    }

    // A socket caller who still sends but takes nothing more: the door's next write fails.
    void StopReading() { shutdown(caller_, SHUT_RD); }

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

private:
    static void TakeAsSessionTerminal(int terminal) {
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
    }

    // Before the child starts, so no key the test types is echoed.
    static void EchoOff(int terminal) {
        termios mode{};
        tcgetattr(terminal, &mode);
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(terminal, TCSANOW, &mode);
    }

    // In the child: the inherited descriptors at their numbers, every other one above 2 closed.
    static void Inherit(const std::vector<std::pair<int, int>>& inherited) {
        std::vector<std::pair<int, int>> moved;
        for (const auto& [fd, as] : inherited) moved.emplace_back(fcntl(fd, F_DUPFD, 200), as);
        for (const auto& [fd, as] : moved) dup2(fd, as);
        for (int fd = 3; fd < 1024; ++fd) {
            const bool kept = std::any_of(inherited.begin(), inherited.end(), [fd](const auto& i) { return i.second == fd; });
            if (!kept) close(fd);
        }
    }

    bool OpenLine(LineKind kind, int& door) {
        int ends[2];
        switch (kind) {
        case LineKind::None:
        case LineKind::Socket:
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
            break;
        case LineKind::Terminal:
            if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
            break;
        }
        caller_ = ends[0];
        door = ends[1];
        return true;
    }

    template <typename Done>
    bool ReadUntil(double seconds, Done done) {
        return ReadLineUntil(caller_, seconds, lineEnded_, received_, fresh_, done);
    }

    pid_t pid_ = -1;
    int caller_ = -1;
    int error_ = -1;
    std::string received_;
    std::string fresh_;
    std::string standardError_;
    bool lineEnded_ = false;
    std::optional<int> status_;
};

// A run that only prints: its exit code, what it printed and what it said on standard error.
struct Printed {
    std::optional<int> exitCode;
    std::string output;
    std::string error;
};

inline Printed RunPrinting(const std::vector<std::string>& arguments, const std::string& folder,
                    const std::string& program = GW_PROGRAM) {
    ProgramCall call({arguments, folder, LineKind::None, {}, program});
    Printed printed;
    printed.output = call.ReceiveAll(10.0);
    printed.exitCode = call.Ended();
    printed.error = call.StandardError();
    return printed;
}

// A sysop's shell that leaves a mark when it runs: as $SHELL it shows whether any shell ran.
struct MarkerShell {
    explicit MarkerShell(const ScratchFolder& folder)
        : mark(folder.Path() + "/shell-ran"), path(folder.Write("marker-shell.sh", "#!/bin/sh\ntouch '" + mark + "'\n")) {
        chmod(path.c_str(), 0700);
    }
    std::pair<std::string, std::string> Environment() const { return {"SHELL", path}; }
    bool Ran() const { return access(mark.c_str(), F_OK) == 0; }
    std::string mark;
    std::string path;
};

// Types |keys| again and again until the program ends, at most 20 times: keys typed at a
// console while it goes back to raw mode after the shell may be lost. The exit code, if it ended.
inline std::optional<int> TypeUntilEnded(ProgramCall& call, const std::string& keys) {
    std::optional<int> code;
    for (int tries = 0; tries < 20 && !code; ++tries) {
        call.Type(keys);
        code = call.Ended(0.5);
    }
    return code;
}

// What the caller waits to see, then types.
struct Step {
    std::string waitFor;
    std::string keys;
};

// A returning or new caller who signs in and quits at once, declining the high scores.
inline const std::vector<Step>& QuitAtOnce() {
    static const std::vector<Step> steps = {
        {"> to continue", "\r"},       // title screen
        {" New Player! ", "\r"},       // sign-in statistics
        {"uit to BBS", "Q"},           // main menu, hot key of "Quit to BBS"
        {"View High Scores?", "6\r"},  // move to No, take it
        {"> to exit to ", "\r"},       // exit prompt
    };
    return steps;
}

// Takes the steps in order; on a step that never comes, fails the test naming it.
inline bool PlaySteps(ProgramCall& call, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (!call.ReceiveUntil(step.waitFor)) {
            ADD_FAILURE() << "never saw \"" << step.waitFor << "\"; got " << ::testing::PrintToString(call.Fresh())
                          << "; standard error: " << call.StandardError();
            return false;
        }
        call.Type(step.keys);
    }
    return true;
}

// A DOOR.SYS of a board's call on its own line (COM1) for |name|.
inline std::string DoorSys(const std::string& name, const std::string& minutes = "60") {
    std::string text;
    for (int line = 1; line <= 20; ++line) {
        if (line == 1) text += "COM1:";
        else if (line == 2) text += "38400";
        else if (line == 10) text += name;
        else if (line == 19) text += minutes;
        else if (line == 20) text += "GR";
        else text += "0";
        text += "\r\n";
    }
    return text;
}

// A door folder: board.cfg with link mode 0 (the line on standard input and output) and the pictures.
inline void MakeDoorFolder(const ScratchFolder& folder) {
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
        folder.Write(picture, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + picture));
    }
}

}  // namespace gw::testing
