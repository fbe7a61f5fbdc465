#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/posix/terminal_state.h"

namespace gw::signals {
namespace {

volatile sig_atomic_t hangUp = 0;
volatile sig_atomic_t resized = 0;
bool installed = false;
int wakePipe[2] = {-1, -1};

// Signals that end the process at once (crashes, limits, stray requests): the terminal is
// restored, then the signal does its work.
constexpr std::array<int, 14> kFatalSignals = {
    SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,    SIGTRAP, SIGSYS,
    SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2,
};

// End the call as a lost carrier does, so a race under way is run unseen and saved. SIGINT
// and SIGQUIT come from the keys of a terminal that is not the console (a raw one sends none).
constexpr std::array<int, 4> kHangUpSignals = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

// A crash from a stack overflow needs a stack of its own to run the handler on.
alignas(16) char alternateStack[64 * 1024];

// One byte into a pipe that never blocks; a full pipe already says the same.
void Wake() {
    int saved = errno;
    char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

void OnHangUp(int) {
    hangUp = 1;
    Wake();
}
void OnResize(int) {
    resized = 1;
    Wake();
}

void OnFatal(int signal) {
    terminal_state::RestoreAll();
    // The handler was reset on entry: raised again, the signal takes its default course.
    std::raise(signal);
}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void RestoreAtExit() { terminal_state::RestoreAll(); }

// Above standard input, output and error, so a board that started the door with one of them
// closed does not find the pipe standing in for it.
int AboveStandardFds(int fd) {
    if (fd < 0 || fd > 2) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

void OpenWakePipe() {
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    wakePipe[0] = AboveStandardFds(wakePipe[0]);
    wakePipe[1] = AboveStandardFds(wakePipe[1]);
}

}  // namespace

void Install() {
    if (installed) return;
    installed = true;
    OpenWakePipe();
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    // No SA_RESTART: a signal wakes the idle wait at once.
    for (int signal : kHangUpSignals) Handle(signal, OnHangUp, 0);
    Handle(SIGWINCH, OnResize, 0);
    Handle(SIGPIPE, SIG_IGN, 0);
    for (int signal : kFatalSignals) Handle(signal, OnFatal, SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
    Handle(SIGXFSZ, SIG_IGN, 0);  // past a file-size limit a write fails and is reported, instead of killing the door
    std::atexit(RestoreAtExit);
}

bool HangUpSignalled() { return hangUp != 0; }

bool TakeResize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

int WakeFd() { return wakePipe[0]; }

void TakeWakes() {
    char chunk[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], chunk, sizeof chunk) > 0) {
    }
}

}  // namespace gw::signals
