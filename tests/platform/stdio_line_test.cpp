// The caller's line on standard input/output, as a board hands it over: a
// socket, a pipe or a pseudo-terminal. Each case runs in a child process
// whose standard input and output are the line.

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "descriptors.h"
#include "platform/posix/caller_line.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ChildResult;
using testing::ChildSetup;
using testing::ExitedWith;
using testing::ReadFor;
using testing::RunInChild;
using testing::WaitUntil;

// A socket pair: the caller's end stays with the test, the door's end becomes the child's stdio.
struct SocketLine {
    SocketLine() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketLine() {
        Close(fds[0]);
        Close(fds[1]);
    }
    // Takes the descriptor by reference and marks it -1, so a test may close an end early and the
    // destructor then leaves it alone.
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // One socket serves as both standard input and output. |meanwhile| plays the caller: it fills
    // variables that the test reads after RunInChild returns.
    ChildSetup Setup(std::function<void()> meanwhile = {}) {
        return testing::Stdio(fds[1], fds[1], {fds[0]}, std::move(meanwhile));
    }
    int fds[2] = {-1, -1};
    // Another name for fds[0], so closing through either one marks both.
    int& caller = fds[0];
};

// Stops at the first moment nothing is waiting, which needn't be the end of the input; callers
// wait for a byte first or call it repeatedly.
std::string ReadAll(PosixPlatform& platform) {
    std::string bytes;
    while (platform.CharsWaiting()) bytes += static_cast<char>(platform.ReadChar());
    return bytes;
}

// The last argument picks standard input and output; the serial tests pass false there.
void OpenStdio(PosixPlatform& platform) {
    int irq = 0;
    platform.OpenLink(1, irq, 0, true);
}

TEST(StdioLine, ASocketCarriesBothWaysAndTheCallerClosingItIsCarrierLoss) {
    SocketLine line;
    // Sent before the child exists: the kernel keeps the 8 bytes until the door reads them.
    ASSERT_EQ(write(line.caller, "hello\x1b[B", 8), 8);
    std::string callerGot;
    ChildResult child = RunInChild(line.Setup([&] {
        char chunk[16];
        // A stream may deliver the 9 bytes of "to caller" in pieces, so it reads until all are
        // there. Only then does it hang up, which is what the child waits for as carrier loss.
        for (ssize_t n; callerGot.size() < 9 && (n = read(line.caller, chunk, sizeof chunk)) > 0;) {
            callerGot.append(chunk, static_cast<size_t>(n));
        }
        SocketLine::Close(line.caller);
    }), [&] {
        PosixPlatform platform;
        std::string report = platform.FossilPresent(1) ? "present|" : "absent|";
        OpenStdio(platform);
        report += std::to_string(platform.SendText("to caller")) + "|";
        platform.ReleaseTimeSlice(1);
        WaitUntil([&] { return platform.CharsWaiting() == 1; });
        report += ReadAll(platform) + "|";
        WaitUntil([&] { return platform.CarrierLost(); });
        report += platform.CarrierLost() ? "lost|" : "carrier|";
        // Sending after the loss must return 0 and not kill the process with SIGPIPE; the exit
        // code checked below would show that.
        report += std::to_string(platform.SendText("after"));
        return report;
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    EXPECT_EQ(child.report, "present|9|hello\x1b[B|lost|0");
    EXPECT_EQ(callerGot, "to caller");
}

TEST(StdioLine, LoweringDtrShutsTheSocketDown) {
    SocketLine line;
    std::string callerGot = "unread";
    ChildResult child = RunInChild(line.Setup([&] {
        char byte;
        // Read gives 0 only at the end of the stream. A shutdown brings that at once, even while
        // other copies of the door's descriptor are open; a plain close would have to wait for the
        // last copy.
        callerGot = read(line.caller, &byte, 1) == 0 ? "end of line" : "still open";
    }), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        platform.SetDtr(false);
        return std::string(platform.CarrierLost() ? "lost" : "carrier");
    });
    EXPECT_EQ(child.report, "lost");
    EXPECT_EQ(callerGot, "end of line");
}

TEST(StdioLine, PipesEndOfInputIsCarrierLoss) {
    int toDoor[2];
    int fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    ASSERT_EQ(write(toDoor[1], "k", 1), 1);
    // The "k" stays readable after this, and the end of input follows it. The door must therefore
    // hand over the key before the line counts as lost.
    close(toDoor[1]);  // the caller has said all it will
    ChildResult child = RunInChild(testing::Stdio(toDoor[0], fromDoor[1], {fromDoor[0]}), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        std::string report = std::to_string(platform.SendText("out")) + "|";
        WaitUntil([&] { return platform.CharsWaiting() == 1; });
        report += ReadAll(platform) + "|";
        report += platform.CarrierLost() ? "lost" : "carrier";
        return report;
    });
    close(toDoor[0]);
    // The test's own copy of the write end; while it is open the pipe has no end.
    close(fromDoor[1]);
    EXPECT_EQ(child.report, "3|k|lost");
    EXPECT_EQ(ReadFor(fromDoor[0]), "out");
    close(fromDoor[0]);
}

TEST(StdioLine, ASlowCallerGetsEverythingInOrder) {
    SocketLine line;
    // 1048576 bytes, more than the socket is expected to hold at once, so SendText has to wait for
    // the reader many times. The running alphabet makes a lost or swapped piece show.
    const size_t size = 1 << 20;
    std::string sent;
    for (size_t i = 0; i < size; ++i) sent += static_cast<char>('a' + i % 26);
    std::string callerGot;
    ChildResult child = RunInChild(line.Setup([&] {
        char chunk[1000];
        while (callerGot.size() < size) {
            ssize_t n = read(line.caller, chunk, sizeof chunk);
            if (n <= 0) break;
            callerGot.append(chunk, static_cast<size_t>(n));
            // Pauses now and then, whenever the total is a multiple of 50, to keep the reader
            // behind the sender.
            if (callerGot.size() % 50 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        return std::to_string(platform.SendText(sent));
    });
    EXPECT_EQ(child.report, std::to_string(size));
    // Compared inside EXPECT_TRUE so that a failure doesn't print a megabyte of text.
    EXPECT_TRUE(callerGot == sent);
}

TEST(StdioLine, ACallerWhoStopsReadingIsGivenUpInsteadOfWaitedForForever) {
    SocketLine line;
    ChildResult child = RunInChild(line.Setup(), [&] {
        // Opens the line directly, not through the platform, to reach the stall limit and shorten
        // it for the test.
        std::unique_ptr<CallerLine> stdio = OpenStdioLine();
        stdio->SetSendStallLimit(200);
        // Nobody reads the other end, so the 8 MiB fill the socket's buffers and the send stalls.
        // It must then return the smaller count and mark the line lost, after which "more" sends 0
        // bytes.
        int sent = stdio->Send(std::string(8 << 20, 'x'));
        std::string report = sent < (8 << 20) ? "gave up|" : "all sent|";
        report += stdio->CarrierLost() ? "lost|" : "carrier|";
        report += std::to_string(stdio->Send("more"));
        stdio->Close();
        return report;
    });
    EXPECT_EQ(child.report, "gave up|lost|0");
}

// A line whose carrier the test decides, as a modem's DCD would show it.
class LineWithCarrier : public CallerLine {
public:
    // The one descriptor is used for both directions. It stays the test's to close, as Close below
    // does nothing.
    LineWithCarrier(int fd, bool carrier) : CallerLine(fd, fd), carrier_(carrier) {}
    void SetDtr(bool) override {}
    void Close() override {}

protected:
    bool CarrierSeen() override { return carrier_; }

private:
    bool carrier_;
};

TEST(CallerLineStall, AStalledSendIsWaitedOutWhileTheCarrierShowsTheCallerIsThere) {
    const size_t size = 4 << 20;
    // The same stall is run twice and only the carrier differs: when it is seen, the send waits
    // and delivers everything; when it is not, the send gives up at the limit and the line counts
    // as lost.
    for (bool carrier : {true, false}) {
        SocketLine line;
        size_t callerGot = 0;
        // The caller pauses the output (XOFF, a full window) for well past the stall limit.
        std::thread caller([&] {
            // Six times the limit of 100 set below, so the stall is sure to run past it.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            char chunk[65536];
            for (ssize_t n; (n = read(line.caller, chunk, sizeof chunk)) > 0;) callerGot += static_cast<size_t>(n);
        });
        LineWithCarrier held(line.fds[1], carrier);
        held.SetSendStallLimit(100);
        size_t sent = static_cast<size_t>(held.Send(std::string(size, 'x')));
        EXPECT_EQ(held.CarrierLost(), !carrier) << "carrier " << carrier;
        // Gives the reading thread its end of stream. Joined before this, the thread would wait in
        // read for ever; and |callerGot| may be looked at only after the join.
        SocketLine::Close(line.fds[1]);
        caller.join();
        EXPECT_EQ(sent == size, carrier) << "carrier " << carrier << ", sent " << sent;
        EXPECT_EQ(callerGot == size, carrier) << "carrier " << carrier << ", the caller got " << callerGot;
    }
}

TEST(StdioLine, ReceivedBytesPastTheBufferWaitInTheKernelAndNoneIsLost) {
    SocketLine line;
    std::string flood;
    // Stepping by 7 runs through all 256 byte values before repeating, so NUL, escape and the flow
    // control bytes are in the flood too.
    for (int i = 0; i < 20000; ++i) flood += static_cast<char>(i * 7);
    // Nobody is reading yet, so the whole flood has to fit into the socket's buffers for this
    // write to return.
    ASSERT_EQ(write(line.caller, flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
    ChildResult child = RunInChild(line.Setup(), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        std::string got;
        // The condition itself does the reading: each try moves what has arrived into |got|, which
        // makes room for the door to fetch more from the kernel.
        WaitUntil([&] {
            got += ReadAll(platform);
            return got.size() >= 20000;
        });
        return got;
    });
    EXPECT_TRUE(child.report == flood) << child.report.size();
}

TEST(StdioLine, AFloodReadByteByByteBetweenCarrierChecksKeepsTheBufferCapped) {
    SocketLine line;
    const size_t size = 200000;
    std::string flood;
    for (size_t i = 0; i < size; ++i) flood += static_cast<char>('a' + i % 26);
    ChildResult child = RunInChild(line.Setup([&] {
        // A write may take only part of the flood, so it goes on from where the last one stopped.
        // It runs beside the child, because 200000 bytes may not fit into the socket at once.
        for (size_t at = 0; at < size;) {
            ssize_t n = write(line.caller, flood.data() + at, size - at);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
        }
    }), [&] {
        std::unique_ptr<CallerLine> stdio = OpenStdioLine();
        std::string got;
        size_t largest = 0;
        // As the watchdog runs: a key read, then a carrier check that tops the buffer up.
        while (got.size() < size && WaitUntil([&] { return stdio->CharsWaiting(); })) {
            got += static_cast<char>(stdio->ReadChar());
            // Each round takes one byte out, while the check may bring many in. If it read without
            // regard to the space left, the buffer would grow round by round.
            stdio->CarrierLost();
            // Measured right after the check, when the buffer is at its fullest.
            largest = std::max(largest, stdio->BufferBytes());
        }
        stdio->Close();
        std::string report = got == flood ? "all in order|" : "wrong|";
        return report + (largest <= CallerLine::kReceiveCap ? "capped" : "grew to " + std::to_string(largest));
    });
    EXPECT_EQ(child.report, "all in order|capped");
}

TEST(StdioLine, FlushReceiveDiscardsWhatTheKernelHolds) {
    SocketLine line;
    ASSERT_EQ(write(line.caller, std::string(10000, 'j').data(), 10000), 10000);
    ChildResult child = RunInChild(line.Setup(), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        // Waits until the line has something, so the flush isn't run on an input that is still
        // empty. The 10000 bytes are then partly in the door's buffer and partly in the kernel, or
        // all in one of them; none may remain.
        WaitUntil([&] { return platform.CharsWaiting() == 1; });
        platform.FlushReceive();
        return std::to_string(platform.CharsWaiting());
    });
    EXPECT_EQ(child.report, "0");
}

TEST(StdioLine, FossilIsAbsentWhenStandardOutputIsClosed) {
    ChildResult child = RunInChild({}, [] {
        // Closed before the platform is made, so it finds no line from the start; the socket test
        // shows the answer "present" when there is one.
        close(1);
        PosixPlatform platform;
        return std::string(platform.FossilPresent(1) ? "present" : "absent");
    });
    EXPECT_EQ(child.report, "absent");
}

// A pseudo-terminal the board made, as the caller's line.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        tcgetattr(slave, &board);
        // Status flags such as O_NONBLOCK belong to the open file, which the child shares, so a
        // flag the door left set would stay with the board after the call.
        boardFlags = fcntl(slave, F_GETFL);
    }
    void TearDown() override {
        close(master);
        close(slave);
    }
    ChildSetup Line() { return testing::Stdio(slave, slave, {master}); }
    int master = -1;
    int slave = -1;
    termios board{};
    int boardFlags = 0;
};

// Turns the settings that matter into words, so a failed comparison reads plainly. "8bit" needs
// both CS8 and ISTRIP off, since ISTRIP would cut the top bit of each byte even on an 8-bit line.
std::string ModeReport(int fd) {
    termios mode{};
    tcgetattr(fd, &mode);
    std::string report;
    report += mode.c_lflag & ECHO ? "echo " : "noecho ";
    report += mode.c_lflag & ICANON ? "lines " : "raw ";
    report += mode.c_iflag & ICRNL ? "crnl " : "nocrnl ";
    report += mode.c_oflag & OPOST ? "opost " : "noopost ";
    report += (mode.c_cflag & CSIZE) == CS8 && !(mode.c_iflag & ISTRIP) ? "8bit" : "7bit";
    return report;
}

TEST_F(PtyLine, ATerminalLineIsRawForTheCallAndRestoredAfter) {
    ChildResult child = RunInChild(Line(), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        std::string during = ModeReport(0);
        platform.CloseLink();
        return during + "|" + ModeReport(0);
    });
    // The child's view after CloseLink is held against the test's own view of the device, and the
    // next line holds that against fixed words, so the two can't agree on a wrong state.
    EXPECT_EQ(child.report, "noecho raw nocrnl noopost 8bit|" + ModeReport(slave));
    EXPECT_EQ(ModeReport(slave), "echo lines crnl opost 8bit");
    EXPECT_EQ(fcntl(slave, F_GETFL), boardFlags);
}

TEST_F(PtyLine, ACrashRestoresTheTerminalLine) {
    ChildResult child = RunInChild(Line(), [&] {
        PosixPlatform platform;
        OpenStdio(platform);
        // CloseLink is never reached here: the terminal must be put back on the way down.
        std::raise(SIGSEGV);
        return std::string("survived");
    });
    // The process must still die of SIGSEGV, so the board sees a crash and not an ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGSEGV);
    EXPECT_EQ(ModeReport(slave), "echo lines crnl opost 8bit");
    EXPECT_EQ(fcntl(slave, F_GETFL), boardFlags);
}

TEST_F(PtyLine, NothingButTheCallersBytesGoesToATerminalLine) {
    ChildResult child = RunInChild(Line(), [&] {
        PosixPlatform platform;
        ScreenMemory cells{};
        cells.fill('#');
        // Shown once before the line is open and once after, with the console attached in between:
        // a single "#" at the caller's end would mean that the local screen leaks into the call.
        platform.PresentScreen(cells, 0, 0);
        OpenStdio(platform);
        platform.AttachConsole(true);
        platform.PresentScreen(cells, 1, 1);
        platform.SendText("only this");
        platform.EndProgram(0);
        // Not reached, as EndProgram exits with 0; it gives the lambda the string result that
        // RunInChild takes.
        return std::string();
    });
    EXPECT_TRUE(ExitedWith(child, 0));
    EXPECT_EQ(ReadFor(master), "only this");
}

struct SignalCase {
    int signal;
    const char* report;
};

TEST(Signals, HangUpTerminationInterruptAndQuitCountAsCarrierLossAndABrokenPipeIsIgnored) {
    // The first four would end the process by default; here they must only be noted, so the
    // program can close the call in order. A broken pipe says nothing about the caller and leaves
    // the carrier as it was.
    const SignalCase cases[] = {
        {SIGHUP, "lost"}, {SIGTERM, "lost"}, {SIGINT, "lost"}, {SIGQUIT, "lost"}, {SIGPIPE, "carrier"}};
    for (const SignalCase& c : cases) {
        // A child for each signal, so a loss noted in one case can't colour the next; "carrier|"
        // in the report proves the state was clear before the signal.
        ChildResult child = RunInChild({}, [&] {
            PosixPlatform platform;  // no port open
            std::string before = platform.CarrierLost() ? "lost" : "carrier";
            std::raise(c.signal);
            return before + "|" + (platform.CarrierLost() ? "lost" : "carrier");
        });
        EXPECT_TRUE(ExitedWith(child, 0)) << c.signal;
        EXPECT_EQ(child.report, std::string("carrier|") + c.report) << c.signal;
    }
}

}  // namespace
}  // namespace gw
