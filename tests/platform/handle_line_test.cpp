// A caller's line the board opened and handed down by its descriptor: the caller's socket or
// an open serial device. Each case runs in a child that inherits the descriptor, as a door
// started by the board does; the test keeps the board's own copy.

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "descriptors.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ChildResult;
using testing::ExitedWith;
using testing::ReadFor;
using testing::RunInChild;
using testing::TcpPair;
using testing::WaitUntil;

// Takes only what has already arrived and does no waiting of its own, so the test first waits
// until CharsWaiting reports the byte.
std::string ReadAll(PosixPlatform& platform) {
    std::string bytes;
    while (platform.CharsWaiting()) bytes += static_cast<char>(platform.ReadChar());
    return bytes;
}

// ASSERT_EQ in a helper returns from the helper only, so a test that calls it carries on after a
// short or failed write.
void Put(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(SocketHandle, TheCallRunsOnItAndClosingLeavesTheBoardsConnectionToTheCaller) {
    TcpPair tcp;
    ASSERT_GE(tcp.accepted, 0);
    std::string callerGot;
    // The child gives up its copy of the caller's end. The test's side reads until 0.3 seconds
    // pass without output and only then sends the key, so the two directions are tried in turn.
    ChildResult child = RunInChild(testing::Stdio(-1, -1, {tcp.caller}, [&] {
        callerGot = ReadFor(tcp.caller, 0.3);
        Put(tcp.caller, "k");
    }), [&] {
        PosixPlatform platform;
        platform.SetLineOptions({TelnetChoice::Off, CharsetChoice::Cp437});
        platform.OpenHandleLink(tcp.accepted, HandleKind::Socket, 0);
        platform.SendText("to the caller");
        // Text is held until the program waits, and asking for waiting characters does not release
        // it. Without this step the caller would have nothing to read while the loop below polls.
        platform.ReleaseTimeSlice(1);
        WaitUntil([&] { return platform.CharsWaiting() == 1; }, 5);
        std::string report = ReadAll(platform);
        platform.CloseLink();
        return report;
    });
    EXPECT_EQ(child.report, "k");
    EXPECT_EQ(callerGot, "to the caller");
    // Both processes' descriptors name one connection. A plain close in the child leaves this copy
    // usable, while a shutdown there would have ended it here as well.
    Put(tcp.accepted, "back at the board");
    EXPECT_EQ(ReadFor(tcp.caller), "back at the board") << "the connection stays the board's";
    Put(tcp.caller, "x");
    EXPECT_EQ(ReadFor(tcp.accepted), "x");
}

TEST(SocketHandle, TheSysopsHangUpEndsTheConnectionForTheBoardToo) {
    TcpPair tcp;
    RunInChild({}, [&] {
        PosixPlatform platform;
        platform.SetLineOptions({TelnetChoice::Off, CharsetChoice::Cp437});
        platform.OpenHandleLink(tcp.accepted, HandleKind::Socket, 0);
        // The test still holds its copy of the accepted end, so the child's exit alone would not
        // end the connection. The read below returns 0 only if lowering DTR shut the connection
        // itself down; otherwise it would block.
        platform.SetDtr(false);
        return std::string(platform.CarrierLost() ? "lost" : "carrier");
    });
    char byte;
    EXPECT_EQ(read(tcp.caller, &byte, 1), 0) << "the caller sees the end of the line";
}

struct NotASocketCase {
    const char* name;
    int (*make)();
    const char* reason;
};

int MakePipe() {
    int fds[2];
    return pipe(fds) == 0 ? fds[0] : -1;
}
int MakeUdp() { return socket(AF_INET, SOCK_DGRAM, 0); }
int MakeUnconnected() { return socket(AF_INET, SOCK_STREAM, 0); }
// Listening without bind lets the system choose a port. The result is a stream socket without a
// peer, so it fails for the same reason as one never connected.
int MakeListener() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    listen(fd, 1);
    return fd;
}
// Counts on nothing in the process having this number open.
int MakeClosed() { return 200; }
int MakeNull() { return open("/dev/null", O_RDWR); }

TEST(SocketHandle, ADescriptorThatIsNoConnectedStreamSocketStopsWithOneClearLine) {
    const NotASocketCase cases[] = {
        {"a pipe", MakePipe, "not a socket"},
        {"a datagram socket", MakeUdp, "not a stream socket"},
        {"a socket never connected", MakeUnconnected, "Transport endpoint is not connected"},
        {"a listening socket", MakeListener, "Transport endpoint is not connected"},
        {"a descriptor not open", MakeClosed, "Bad file descriptor"},
        {"a device", MakeNull, "not a socket"},
    };
    for (const NotASocketCase& c : cases) {
        int error[2];
        ASSERT_EQ(pipe(error), 0);
        testing::ChildSetup setup;
        setup.error = error[1];
        // The child sets its own copy of this after the fork, so the test does not learn the
        // number. The message is therefore checked in two parts, before and after it.
        int handle = -1;
        ChildResult child = RunInChild(setup, [&] {
            handle = c.make();
            PosixPlatform platform;
            platform.OpenHandleLink(handle, HandleKind::Socket, 0);
            return std::string("opened");
        });
        close(error[1]);
        std::string said = ReadFor(error[0]);
        close(error[0]);
        // A body that got as far as returning "opened" would end with 0, so 1 shows that the
        // process was stopped inside it.
        EXPECT_TRUE(ExitedWith(child, 1)) << c.name;
        EXPECT_EQ(said.find("The caller's line, descriptor "), 0u) << c.name << ": " << said;
        EXPECT_NE(said.find(" from the drop file, is not a connected stream socket: " + std::string(c.reason) + "\n"),
                  std::string::npos)
            << c.name << ": " << said;
    }
}

// The door's own terminal is the sysop's only when it is not the handed-down line.
struct HandleConsoleCase {
    const char* name;
    HandleKind kind;
    bool lineIsTheTerminal;
    bool console;
};

TEST(HandleConsole, TheDoorsTerminalIsAConsoleOnlyWhenTheHandedDownLineIsAnotherDevice) {
    const HandleConsoleCase cases[] = {
        {"socket, terminal of its own", HandleKind::Socket, false, true},
        {"socket on standard input/output", HandleKind::Socket, true, false},
        {"serial device, terminal of its own", HandleKind::Serial, false, true},
        {"serial device that is the terminal", HandleKind::Serial, true, false},
    };
    for (const HandleConsoleCase& c : cases) {
        int master = -1;
        int slave = -1;
        int otherMaster = -1;
        int otherSlave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
        TcpPair tcp;
        // For a socket the line is the accepted end, and the terminal is that same socket or the
        // first slave. For a serial device the terminal is the first slave either way, and the
        // line is that slave or the other one. The test watches the first master throughout.
        int line = c.kind == HandleKind::Socket ? tcp.accepted : (c.lineIsTheTerminal ? slave : otherSlave);
        int terminal = c.lineIsTheTerminal ? line : slave;
        std::string shown;
        ChildResult child = RunInChild(testing::Stdio(terminal, terminal, {}, [&] { shown = ReadFor(master, 0.5); }),
                                       [&] {
                                           PosixPlatform platform;
                                           platform.OpenHandleLink(line, c.kind, 0);
                                           platform.AttachConsole(true);
                                           platform.EndProgram(0);
                                           return std::string();
                                       });
        EXPECT_TRUE(ExitedWith(child, 0)) << c.name;
        EXPECT_EQ(shown.find("\x1b[?1049h") != std::string::npos, c.console) << c.name;
        for (int fd : {master, slave, otherMaster, otherSlave}) close(fd);
    }
}

// A pseudo-terminal standing in for the device the board opened and set up.
TEST(SerialHandle, DrivenRawForTheCallThenGivenBackAsTheBoardHadItAndLeftOpen) {
    int master = -1;
    int device = -1;
    ASSERT_EQ(openpty(&master, &device, nullptr, nullptr, nullptr), 0);
    termios board{};
    tcgetattr(device, &board);
    // The board's settings must differ from raw ones, or a door that did not restore them would go
    // unnoticed. They are read back after setting because tcsetattr reports success even when only
    // some changes took effect.
    board.c_cflag |= HUPCL;
    board.c_lflag |= ICANON | ECHO;
    tcsetattr(device, TCSANOW, &board);
    tcgetattr(device, &board);
    // File status flags belong to the open file that both processes share, so a change the door
    // left behind would reach the board.
    const int boardFlags = fcntl(device, F_GETFL);
    ChildResult child = RunInChild({}, [&] {
        PosixPlatform platform;
        platform.OpenHandleLink(device, HandleKind::Serial, 0);
        termios during{};
        tcgetattr(device, &during);
        std::string report = during.c_lflag & (ICANON | ECHO) ? "cooked|" : "raw|";
        platform.SendText("hi\n");
        // The held text has to go out before the settings come back: under the output processing a
        // new pseudo-terminal starts with, the newline would reach the master as "\r\n".
        platform.CloseLink();
        termios after{};
        tcgetattr(device, &after);
        report += after.c_cflag == board.c_cflag && after.c_lflag == board.c_lflag ? "as the board had it|" : "changed|";
        report += fcntl(device, F_GETFL) == boardFlags ? "flags back|" : "flags changed|";
        report += fcntl(device, F_GETFD) >= 0 ? "open" : "closed";
        return report;
    });
    EXPECT_EQ(child.report, "raw|as the board had it|flags back|open");
    EXPECT_EQ(ReadFor(master), "hi\n") << "no output processing on the way";
    close(master);
    close(device);
}

TEST(SerialHandle, ADescriptorThatIsNoSerialDeviceStopsWithOneClearLine) {
    // EXPECT_EXIT runs the block in a child of its own and matches its standard error. The pipe is
    // made inside the block, so its number is unknown here and the pattern accepts any.
    EXPECT_EXIT(
        {
            PosixPlatform platform;
            platform.OpenHandleLink(MakePipe(), HandleKind::Serial, 0);
        },
        ::testing::ExitedWithCode(1), "^The caller's line, descriptor [0-9]+ from the drop file, cannot be driven as a serial device: not a serial device");
}

}  // namespace
}  // namespace gw
