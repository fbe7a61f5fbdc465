#include "platform/posix/shell.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace gw {
namespace {

// The door's own terminal keys must not end the door while the sysop works in the shell.
struct IgnoredWhileShellRuns {
    IgnoredWhileShellRuns() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &interrupt);
        sigaction(SIGQUIT, &ignore, &quit);
    }
    ~IgnoredWhileShellRuns() {
        sigaction(SIGINT, &interrupt, nullptr);
        sigaction(SIGQUIT, &quit, nullptr);
    }
    IgnoredWhileShellRuns(const IgnoredWhileShellRuns&) = delete;
    IgnoredWhileShellRuns& operator=(const IgnoredWhileShellRuns&) = delete;
    struct sigaction interrupt {};
    struct sigaction quit {};
};

[[noreturn]] void ExecShell(const std::string& shell) {
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGWINCH}) std::signal(signal, SIG_DFL);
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
