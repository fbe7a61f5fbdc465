#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/signals.h"
#include "platform/posix/terminal_state.h"

namespace gw {
namespace {

constexpr int kInput = 0;
constexpr int kOutput = 1;

// Alternate screen, no automatic wrap at the right margin (the renderer places every row).
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?7l";

}  // namespace

bool Console::Start() {
    if (active_) return true;
    if (!isatty(kInput) || !isatty(kOutput)) return false;
    if (!terminal_state::Save(terminal_state::Slot::Console, kInput)) return false;
    active_ = true;
    gone_ = false;
    outputGone_ = false;
    Enter();
    return true;
}

void Console::Enter() {
    terminal_state::MakeRaw(kInput);
    Write(kEnterScreen);
    terminal_state::ScreenShown(kOutput, true);
}

void Console::Leave() {
    terminal_state::ScreenShown(kOutput, false);
    Write(terminal_state::LeaveScreenBytes());
}

void Console::Stop() {
    if (!active_) return;
    Leave();
    terminal_state::Restore(terminal_state::Slot::Console);
    active_ = false;
}

// The mode saved at the start stays the one given back at the end, whatever the shell leaves.
void Console::Suspend() {
    if (!active_) return;
    Leave();
    terminal_state::Reapply(terminal_state::Slot::Console);
}

void Console::Resume() {
    if (active_) Enter();
}

bool Console::Write(std::string_view bytes) {
    while (!outputGone_ && !bytes.empty()) {
        ssize_t n = write(kOutput, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        // A write broken off by a hang-up, or held up for a second, is given up.
        if (n < 0 && errno == EINTR && !signals::HangUpSignalled()) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd ready{kOutput, POLLOUT, 0};
            if (poll(&ready, 1, 1000) > 0) continue;
        }
        // Any other failure: the terminal has hung up; the door carries on without it.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) outputGone_ = true;
        return false;
    }
    return bytes.empty();
}

void Console::Size(int& rows, int& columns) const {
    winsize size{};
    if (ioctl(kOutput, TIOCGWINSZ, &size) != 0) size = {};
    rows = size.ws_row;
    columns = size.ws_col;
}

int Console::InputFd() const { return active_ && !gone_ ? kInput : -1; }

bool Console::WaitForInput(int milliseconds) {
    if (InputFd() < 0) return false;
    pollfd ready{kInput, POLLIN, 0};
    int n = poll(&ready, 1, milliseconds);
    if (n > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(ready.revents & POLLIN)) {
        gone_ = true;
        return false;
    }
    return n > 0;
}

std::string Console::ReadWaiting(size_t max) {
    std::string bytes;
    if (max == 0 || !WaitForInput(0)) return bytes;
    bytes.resize(max);
    ssize_t n = read(kInput, bytes.data(), max);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) n = 0;
    else if (n <= 0) gone_ = true;  // end of input or an error: the terminal has hung up
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

}  // namespace gw
