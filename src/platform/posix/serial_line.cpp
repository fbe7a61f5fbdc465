#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/caller_line.h"
#include "platform/posix/terminal_state.h"

namespace gw {
namespace {

constexpr tcflag_t kSoftwareFlow = IXON | IXOFF;
constexpr tcflag_t kHardwareFlow = CRTSCTS;

class SerialLine : public CallerLine {
public:
    // A device the board handed down stays open and its own: only its settings are put back.
    SerialLine(int fd, bool handedDown) : CallerLine(fd, fd), handedDown_(handedDown) {}
    ~SerialLine() override { SerialLine::Close(); }

    bool CarrierNeedsLooking() const override { return true; }

    void SetDtr(bool raised) override {
        int line = TIOCM_DTR;
        ioctl(inputFd_, raised ? TIOCMBIS : TIOCMBIC, &line);
    }

    void FlushReceive() override {
        tcflush(inputFd_, TCIFLUSH);
        CallerLine::FlushReceive();
    }

    // The device's settings as they were, except that closing never drops DTR.
    void Close() override {
        if (inputFd_ < 0) return;
        terminal_state::Restore(terminal_state::Slot::Serial);
        if (handedDown_) terminal_state::RestoreFlags(inputFd_);
        else close(inputFd_);
        inputFd_ = outputFd_ = -1;
        MarkLost();
    }

protected:
    // Carrier from the modem's DCD line; a device without modem lines shows only hang-ups.
    bool LooksGone() override {
        if (CallerLine::LooksGone()) return true;
        int lines = 0;
        return ModemLines(lines) && !(lines & TIOCM_CAR);
    }

    bool CarrierSeen() override {
        int lines = 0;
        return ModemLines(lines) && (lines & TIOCM_CAR);
    }

private:
    bool ModemLines(int& lines) const { return ioctl(inputFd_, TIOCMGET, &lines) == 0; }
    bool handedDown_;
};

// Raw for the call; the speed, data bits, parity and stop bits stay as the board set them.
termios RawSerialMode(const termios& board, int flowControl) {
    termios mode = board;
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag |= CREAD;
    mode.c_cflag &= ~static_cast<tcflag_t>(HUPCL | kHardwareFlow);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    switch (flowControl) {
    case 0: break;
    case 1: mode.c_iflag |= kSoftwareFlow; break;
    case 2: mode.c_cflag |= kHardwareFlow; break;
    case 3:
        mode.c_iflag |= kSoftwareFlow;
        mode.c_cflag |= kHardwareFlow;
        break;
    default:  // a value the board does not define leaves the device's own flow control
        mode.c_iflag |= board.c_iflag & kSoftwareFlow;
        mode.c_cflag |= board.c_cflag & kHardwareFlow;
        break;
    }
    return mode;
}

struct StandardPort {
    int ioBase;
    int com;
};
constexpr std::array<StandardPort, 4> kStandardPorts = {{{0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}}};

}  // namespace

std::string SerialDevicePath(int port, const char* deviceVariable) {
    if (deviceVariable != nullptr && *deviceVariable != '\0') return deviceVariable;
    int com = port >= 1 && port <= 4 ? port : 0;
    for (const StandardPort& standard : kStandardPorts) {
        if (standard.ioBase == port) com = standard.com;
    }
    return com == 0 ? std::string() : "/dev/ttyS" + std::to_string(com - 1);
}

namespace {

// Raw for the call. A device of our own is restored without HUPCL, so closing it never drops
// DTR; a handed-down one gets the board's settings back exactly, HUPCL included.
std::unique_ptr<CallerLine> DriveSerialDevice(int fd, int flowControl, bool handedDown, std::string& reason) {
    termios board{};
    if (tcgetattr(fd, &board) != 0 || !terminal_state::Save(terminal_state::Slot::Serial, fd, !handedDown)) {
        reason = std::string("not a serial device (") + std::strerror(errno) + ")";
        return nullptr;
    }
    termios mode = RawSerialMode(board, flowControl);
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        reason = std::strerror(errno);
        terminal_state::Restore(terminal_state::Slot::Serial);
        return nullptr;
    }
    return std::make_unique<SerialLine>(fd, handedDown);
}

}  // namespace

std::unique_ptr<CallerLine> OpenSerialLine(const std::string& path, int flowControl,
                                           std::string& reason) {
    // Non-blocking, so opening does not wait for a carrier; no controlling terminal taken.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    auto line = DriveSerialDevice(fd, flowControl, false, reason);
    if (!line) close(fd);
    return line;
}

std::unique_ptr<CallerLine> OpenSerialHandle(int fd, int flowControl, std::string& reason) {
    if (fcntl(fd, F_GETFD) < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    terminal_state::SaveFlags(fd);
    auto line = DriveSerialDevice(fd, flowControl, true, reason);
    if (!line) return nullptr;
    MakeNonBlocking(fd);
    KeepFromChildren(fd);
    return line;
}

}  // namespace gw
