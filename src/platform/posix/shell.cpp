#include "platform/posix/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace gw {
namespace {

// The terminal's interrupt, quit and suspend keys must neither end nor stop the door while the
// sysop works in the shell (a shell without job control shares the door's process group).
constexpr std::array<int, 3> kTerminalKeySignals = {SIGINT, SIGQUIT, SIGTSTP};

struct IgnoredWhileShellRuns {
    IgnoredWhileShellRuns() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        for (size_t i = 0; i < kTerminalKeySignals.size(); ++i) sigaction(kTerminalKeySignals[i], &ignore, &saved[i]);
    }
    ~IgnoredWhileShellRuns() {
        for (size_t i = 0; i < kTerminalKeySignals.size(); ++i) sigaction(kTerminalKeySignals[i], &saved[i], nullptr);
    }
    IgnoredWhileShellRuns(const IgnoredWhileShellRuns&) = delete;
    IgnoredWhileShellRuns& operator=(const IgnoredWhileShellRuns&) = delete;
    std::array<struct sigaction, kTerminalKeySignals.size()> saved{};
};

[[noreturn]] void ExecShell(const std::string& shell) {
    for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH, SIGXFSZ}) std::signal(signal, SIG_DFL);
    execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "Cannot start %s: %s\r\n", shell.c_str(), std::strerror(errno));
    _exit(127);
}

// A job-control shell may leave its own process group in front; take the terminal back.
void TakeTerminalBack() {
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &previous);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::string SysopShellPath(const char* shellVariable) {
    return shellVariable != nullptr && *shellVariable != '\0' ? shellVariable : "/bin/sh";
}

void RunShellAndWait(const std::string& shell) {
    IgnoredWhileShellRuns ignored;
    pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "Cannot start %s: %s\n", shell.c_str(), std::strerror(errno));
        return;
    }
    if (child == 0) ExecShell(shell);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp()) TakeTerminalBack();
}

}  // namespace gw
