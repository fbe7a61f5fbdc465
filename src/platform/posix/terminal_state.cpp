/*
 * Keeps process-wide records of terminal modes and descriptor flags, and of the descriptor showing
 * the alternate screen. Saving fills a record before the caller changes anything; restoring writes
 * it back and clears its held mark, so a second restore does nothing. RestoreAll leaves the screen
 * first, then puts back modes, then flags.
 */
#include "platform/posix/terminal_state.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace gw::terminal_state {
namespace {

struct SavedMode {
    volatile sig_atomic_t held = 0;
    int fd = -1;
    termios mode{};
};

struct SavedFlags {
    volatile sig_atomic_t held = 0;
    int fd = -1;
    int flags = 0;
};

// Indexed by the value of Slot, so a new Slot needs another entry here.
std::array<SavedMode, 3> modes;
std::array<SavedFlags, 3> flagRecords;
volatile sig_atomic_t screenFd = -1;

constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

SavedMode& Record(Slot slot) { return modes[static_cast<size_t>(slot)]; }

// Retries an interrupted write and goes on after a short one; any other failure drops the rest.
void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

}  // namespace

bool Save(Slot slot, int fd, bool keepLineUp) {
    SavedMode& record = Record(slot);
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return false;
    // Changes only the saved copy: the device keeps HUPCL until Restore or Reapply writes this
    // mode.
    if (keepLineUp) mode.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    record.held = 0;
    record.fd = fd;
    record.mode = mode;
    // Keeps the compiler from setting held before the fields are stored, so a signal handler never
    // sees a half-filled record as held.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    record.held = 1;
    return true;
}

void Restore(Slot slot) {
    SavedMode& record = Record(slot);
    if (!record.held) return;
    record.held = 0;
    // At once, not after draining: output stuck behind flow control must not hold the exit.
    tcsetattr(record.fd, TCSANOW, &record.mode);
}

void Reapply(Slot slot) {
    const SavedMode& record = Record(slot);
    if (record.held) tcsetattr(record.fd, TCSANOW, &record.mode);
}

bool MakeRaw(int fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return false;
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF | IUCLC | IMAXBEL);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    // A blocking read returns once one byte is there, with no timer.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

void SaveFlags(int fd) {
    // The whole table is searched before a free record is taken: with record 0 free and record 1
    // holding fd, a single pass would save the already changed flags in record 0.
    for (SavedFlags& record : flagRecords) {
        if (record.held && record.fd == fd) return;  // the first, untouched flags count
    }
    for (SavedFlags& record : flagRecords) {
        if (record.held) continue;
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0) return;
        record.fd = fd;
        record.flags = flags;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        record.held = 1;
        return;
    }
}

void RestoreFlags(int fd) {
    for (SavedFlags& record : flagRecords) {
        if (!record.held || record.fd != fd) continue;
        record.held = 0;
        fcntl(record.fd, F_SETFL, record.flags);
    }
}

void ScreenShown(int fd, bool shown) { screenFd = shown ? fd : -1; }

const char* LeaveScreenBytes() { return kLeaveScreen; }

void RestoreAll() {
    int fd = screenFd;
    if (fd >= 0) {
        screenFd = -1;
        // The size less one leaves out the closing NUL.
        WriteAll(fd, kLeaveScreen, sizeof kLeaveScreen - 1);
    }
    for (size_t i = 0; i < modes.size(); ++i) Restore(static_cast<Slot>(i));
    for (SavedFlags& record : flagRecords) {
        if (record.held) RestoreFlags(record.fd);
    }
}

}  // namespace gw::terminal_state
