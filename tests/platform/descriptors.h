#pragma once
// Helpers for tests that run the platform on real descriptors: a child process
// with its standard input/output on a given descriptor, bounded waits, reads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gw::testing {

// Waits until `ready` holds, at most `seconds`; false when it never did.
inline bool WaitUntil(const std::function<bool()>& ready, double seconds = 2.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Everything readable on fd within `seconds` of quiet.
inline std::string ReadFor(int fd, double seconds = 0.2) {
    std::string bytes;
    char chunk[4096];
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, static_cast<int>(seconds * 1000)) > 0 && (ready.revents & POLLIN)) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

// A TCP connection on the loopback address: the caller's end and the end a board accepted.
struct TcpPair {
    TcpPair() {
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (connect(caller, reinterpret_cast<sockaddr*>(&address), size) == 0) accepted = accept(listener, nullptr, nullptr);
        }
        close(listener);
    }
    ~TcpPair() {
        if (caller >= 0) close(caller);
        if (accepted >= 0) close(accepted);
    }
    TcpPair(const TcpPair&) = delete;
    TcpPair& operator=(const TcpPair&) = delete;
    int caller = -1;
    int accepted = -1;
};

struct ChildResult {
    std::string report;  // what the body returned
    int status = 0;      // as waitpid gives it
};

struct ChildSetup {
    int input = -1;   // the child's standard input, when not -1
    int output = -1;  // the child's standard output, when not -1
    std::vector<int> parentOnly;        // descriptors the child must not hold
    std::function<void()> meanwhile;    // the parent's side, run while the child runs
    int error = -1;   // the child's standard error, when not -1
};

inline ChildSetup Stdio(int input, int output, std::vector<int> parentOnly = {},
                        std::function<void()> meanwhile = {}) {
    ChildSetup setup;
    setup.input = input;
    setup.output = output;
    setup.parentOnly = std::move(parentOnly);
    setup.meanwhile = std::move(meanwhile);
    return setup;
}

// Runs `body` in a child process set up as asked, so the test's own output
// stays apart. The child ends with 0 after the body, unless the body ends the
// process itself.
inline ChildResult RunInChild(const ChildSetup& setup, const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return {"pipe failed", -1};
    std::fflush(nullptr);  // the child's exit must not write the test's buffered output again
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        for (int fd : setup.parentOnly) close(fd);
        if (setup.input >= 0) dup2(setup.input, 0);
        if (setup.output >= 0) dup2(setup.output, 1);
        if (setup.error >= 0) dup2(setup.error, 2);
        std::string text = body();
        ssize_t written = write(report[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 99);
    }
    close(report[1]);
    if (setup.meanwhile) setup.meanwhile();
    ChildResult result;
    char chunk[4096];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) result.report.append(chunk, static_cast<size_t>(n));
    close(report[0]);
    waitpid(child, &result.status, 0);
    return result;
}

inline bool ExitedWith(const ChildResult& result, int code) {
    return WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

}  // namespace gw::testing
