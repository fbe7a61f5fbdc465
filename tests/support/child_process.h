#pragma once
// Waiting on a program a test started, and reading what it wrote on a non-blocking pipe.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace gw::testing {

// Waits at most |seconds| for |pid| to end, running |meanwhile| between looks; the exit
// code, or minus the signal that ended it, is kept in |status| once known.
template <typename Meanwhile>
void AwaitExit(pid_t pid, std::optional<int>& status, double seconds, Meanwhile meanwhile) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!status && pid > 0) {
        meanwhile();
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
        } else if (std::chrono::steady_clock::now() >= end) {
            return;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// Reads the caller's end |fd| of a line until |done| says so, the line ends (marked in
// |ended|: end of input, or EIO from a terminal whose other side closed) or |seconds| pass,
// adding what comes to |received| and |fresh|; true when |done| said so.
template <typename Done>
bool ReadLineUntil(int fd, double seconds, bool& ended, std::string& received, std::string& fresh, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char chunk[4096];
    while (!done()) {
        if (fd < 0 || ended || std::chrono::steady_clock::now() >= end) return false;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 20) <= 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            ended = true;
            continue;
        }
        received.append(chunk, static_cast<size_t>(n));
        fresh.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// Appends whatever a non-blocking |fd| holds now.
inline void AppendWaiting(int fd, std::string& into) {
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) into.append(chunk, static_cast<size_t>(n));
}

}  // namespace gw::testing
