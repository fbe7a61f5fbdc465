// The direct serial link, run on a pseudo-terminal standing in for the
// board's serial device. A pseudo-terminal has no modem lines, so DCD and DTR
// are not seen here; carrier loss shows as the other end hanging up.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "descriptors.h"
#include "platform/posix/caller_line.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ReadFor;
using testing::WaitUntil;

// A pseudo-terminal set up as a board leaves its serial port: 2400 baud,
// 7 data bits with even parity, line editing and echo on, HUPCL set.
class SerialOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        char name[128];
        // openpty fills |name| with the path of the device end, which is how the platform can open
        // it a second time by itself.
        ASSERT_EQ(openpty(&master, &held, name, nullptr, nullptr), 0);
        device = name;
        termios mode{};
        tcgetattr(held, &mode);
        mode.c_cflag = (mode.c_cflag & ~(CSIZE | CRTSCTS)) | CS7 | PARENB | HUPCL | CREAD;
        mode.c_lflag |= ICANON | ECHO | ISIG;
        mode.c_iflag |= ICRNL;
        mode.c_oflag |= OPOST | ONLCR;
        cfsetispeed(&mode, B2400);
        cfsetospeed(&mode, B2400);
        tcsetattr(held, TCSANOW, &mode);
        // Read back instead of keeping |mode|, because the pseudo-terminal doesn't take every
        // setting; |board| must be what the device really holds for the later comparisons.
        tcgetattr(held, &board);
        // The variable outranks the port number, so OpenLink reaches this device whether a test
        // asks for port 1 or 2.
        setenv("GALLOPWINDS_DEVICE", device.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("GALLOPWINDS_DEVICE");
        if (master >= 0) close(master);
        close(held);
    }
    // Asks through |held|, so it works after the platform has closed its own descriptor.
    termios Now() const {
        termios mode{};
        tcgetattr(held, &mode);
        return mode;
    }

    // A test that closes this end itself must set it to -1, or TearDown would close the number
    // again.
    int master = -1;
    int held = -1;  // keeps the device in being and lets the test read its settings
    std::string device;
    termios board{};
};

TEST_F(SerialOnPty, OpenSetsRawModeAndKeepsTheBoardsSpeedAndFraming) {
    PosixPlatform platform;
    int irq = 0;
    platform.OpenLink(1, irq, 0, false);
    termios mode = Now();
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(mode.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_cflag & HUPCL, 0u) << "closing would drop DTR";
    EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B2400));
    // (A pseudo-terminal forces 8 bits without parity, so the framing kept is what it holds.)
    EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | CSTOPB), board.c_cflag & (CSIZE | PARENB | CSTOPB));
    platform.CloseLink();
}

TEST_F(SerialOnPty, BytesGoOutAndComeInUntranslated) {
    PosixPlatform platform;
    int irq = 0;
    platform.OpenLink(1, irq, 0, false);
    // Nine bytes: "hi\r\n" is 4, the escape sequence 4 and the last "\n" 1. With the board's OPOST
    // and ONLCR still on, the newlines would reach the caller with an extra "\r".
    EXPECT_EQ(platform.SendText("hi\r\n\x1b[0m\n"), 9);
    platform.ReleaseTimeSlice(1);
    EXPECT_EQ(ReadFor(master), "hi\r\n\x1b[0m\n");

    // With the board's ICRNL still on, the "\r" would arrive as "\n".
    ASSERT_EQ(write(master, "a\r\xff", 3), 3);
    ASSERT_EQ(write(master, "\0", 1), 1);
    ASSERT_TRUE(WaitUntil([&] { return platform.CharsWaiting() == 1; }));
    std::string received;
    while (platform.CharsWaiting()) received += static_cast<char>(platform.ReadChar());
    // The length is given because the expected text ends in a NUL.
    EXPECT_EQ(received, std::string("a\r\xff\0", 4));
    EXPECT_FALSE(platform.CarrierLost());
    platform.CloseLink();
}

TEST_F(SerialOnPty, FlushReceiveDiscardsBufferedAndKernelBytes) {
    PosixPlatform platform;
    int irq = 0;
    platform.OpenLink(1, irq, 0, false);
    ASSERT_EQ(write(master, "typed ahead", 11), 11);
    ASSERT_TRUE(WaitUntil([&] { return platform.CharsWaiting() == 1; }));
    // Takes the "t" first, so the flush meets a line that has already been partly read.
    platform.ReadChar();
    platform.FlushReceive();
    EXPECT_EQ(platform.CharsWaiting(), 0);
    // A fresh byte must still get through, and come first: the flush empties the line but doesn't
    // shut it.
    ASSERT_EQ(write(master, "x", 1), 1);
    ASSERT_TRUE(WaitUntil([&] { return platform.CharsWaiting() == 1; }));
    EXPECT_EQ(platform.ReadChar(), 'x');
    platform.CloseLink();
}

TEST_F(SerialOnPty, CloseRestoresTheDeviceAsItWasWithoutDroppingDtr) {
    {
        PosixPlatform platform;
        int irq = 0;
        // Flow control 3 changes both the input and the control flags, so there is more to put
        // back.
        platform.OpenLink(1, irq, 3, false);
        platform.CloseLink();
    }
    termios mode = Now();
    EXPECT_EQ(mode.c_iflag, board.c_iflag);
    EXPECT_EQ(mode.c_oflag, board.c_oflag);
    EXPECT_EQ(mode.c_lflag, board.c_lflag);
    // HUPCL is the one difference allowed: put back, it would make the last close of the device
    // drop DTR.
    EXPECT_EQ(mode.c_cflag, board.c_cflag & ~static_cast<tcflag_t>(HUPCL));
    EXPECT_EQ(cfgetospeed(&mode), cfgetospeed(&board));
}

TEST_F(SerialOnPty, EndingTheProgramRestoresTheDevice) {
    // The block runs in a child process, but the terminal's settings belong to the device, so the
    // test can see afterwards what the child left behind.
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            int irq = 0;
            platform.OpenLink(1, irq, 0, false);
            platform.EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Now().c_lflag, board.c_lflag);
}

struct FlowCase {
    int flowControl;
    tcflag_t software;  // IXON | IXOFF expected
    tcflag_t hardware;  // CRTSCTS expected
};

TEST_F(SerialOnPty, FlowControlSettingChoosesXonXoffRtsCtsOrBoth) {
    // The setting works as two bits: 1 is XON/XOFF, 2 is RTS/CTS, and 3 is both.
    const FlowCase cases[] = {
        {0, 0, 0}, {1, IXON | IXOFF, 0}, {2, 0, CRTSCTS}, {3, IXON | IXOFF, CRTSCTS},
    };
    for (const FlowCase& c : cases) {
        PosixPlatform platform;
        int irq = 0;
        platform.OpenLink(2, irq, c.flowControl, false);
        termios mode = Now();
        EXPECT_EQ(mode.c_iflag & (IXON | IXOFF), c.software) << c.flowControl;
        EXPECT_EQ(mode.c_cflag & CRTSCTS, c.hardware) << c.flowControl;
        // Puts the device back before the next case, so no flag is carried over from this one.
        platform.CloseLink();
    }
}

TEST_F(SerialOnPty, TheOtherEndHangingUpIsCarrierLoss) {
    PosixPlatform platform;
    int irq = 0;
    platform.OpenLink(1, irq, 0, false);
    EXPECT_FALSE(platform.CarrierLost());
    close(master);
    master = -1;
    EXPECT_TRUE(WaitUntil([&] { return platform.CarrierLost(); }));
    // Sending on the dead line returns instead of waiting.
    EXPECT_LT(platform.SendText(std::string(100000, 'x')), 100000);
    platform.CloseLink();
}

TEST(SerialDevice, PortsMapToTheirLinuxDevices) {
    // Port numbers and the usual port addresses both work, so 0x3F8 gives the same device as 1. An
    // empty variable counts as unset (port 4 still gives ttyS3), and a filled one wins even for a
    // port such as 768, which has no device of its own. An empty path means there is none.
    struct Case {
        int port;
        const char* variable;
        const char* path;
    } cases[] = {
        {1, nullptr, "/dev/ttyS0"}, {2, nullptr, "/dev/ttyS1"}, {4, "", "/dev/ttyS3"},
        {0x3F8, nullptr, "/dev/ttyS0"}, {0x2E8, nullptr, "/dev/ttyS3"}, {768, nullptr, ""},
        {5, nullptr, ""}, {-1, nullptr, ""}, {3, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {768, "/dev/ttyS5", "/dev/ttyS5"},
    };
    for (const Case& c : cases) EXPECT_EQ(SerialDevicePath(c.port, c.variable), c.path) << c.port;
}

TEST(SerialDevice, ADeviceThatCannotBeOpenedStopsWithOneClearLine) {
    // The anchors at both ends of the pattern allow this one line on standard error and nothing
    // more.
    setenv("GALLOPWINDS_DEVICE", "/nonexistent/ttyS9", 1);
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            int irq = 0;
            platform.OpenLink(1, irq, 0, false);
        },
        ::testing::ExitedWithCode(1),
        "^Cannot open the serial line /nonexistent/ttyS9: No such file or directory\n$");
    // /dev/null can be opened, so here the refusal comes from its not being a terminal.
    setenv("GALLOPWINDS_DEVICE", "/dev/null", 1);
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            int irq = 0;
            platform.OpenLink(1, irq, 0, false);
        },
        ::testing::ExitedWithCode(1), "^Cannot open the serial line /dev/null: not a serial device");
    // With the variable gone the port alone decides, and 768 maps to nothing.
    unsetenv("GALLOPWINDS_DEVICE");
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            int irq = 0;
            platform.OpenLink(768, irq, 0, false);
        },
        ::testing::ExitedWithCode(1), "^Port 768 has no serial device: set GALLOPWINDS_DEVICE");
}

}  // namespace
}  // namespace gw
