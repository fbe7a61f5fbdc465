// The idle wait: asleep until a key, a byte from the caller, a signal or the deadline the
// door names, and not woken by every tick meanwhile. Each case runs in a child whose
// standard input/output is the caller's socket.

#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "descriptors.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ChildResult;
using testing::RunInChild;

constexpr int32_t kMinuteOfTicks = 1092;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long VoluntarySwitches() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    }
    return -1;
}

struct SocketCaller {
    SocketCaller() { socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketCaller() {
        close(fds[0]);
        close(fds[1]);
    }
    testing::ChildSetup Setup(std::function<void()> meanwhile = {}) {
        return testing::Stdio(fds[1], fds[1], {fds[0]}, std::move(meanwhile));
    }
    int fds[2] = {-1, -1};
};

void OpenStdioLine(PosixPlatform& platform) {
    int irq = 0;
    platform.OpenLink(1, irq, 0, true);
}

// The handler runs on another thread, so the wait itself is never interrupted: as when a
// signal comes between the last look at the flags and the start of the wait.
TEST(IdleWait, ASignalEndsAMinuteLongWaitAtOnce) {
    for (int signal : {SIGTERM, SIGHUP, SIGWINCH}) {
        SocketCaller caller;
        ChildResult child = RunInChild(caller.Setup(), [&] {
            PosixPlatform platform;
            OpenStdioLine(platform);
            std::thread raiser([signal] {
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                std::raise(signal);  // to this thread only
            });
            auto start = std::chrono::steady_clock::now();
            platform.ReleaseTimeSlice(kMinuteOfTicks);
            double waited = SecondsSince(start);
            raiser.join();
            return std::string(waited < 10 ? "woken" : "slept on: " + std::to_string(waited));
        });
        EXPECT_EQ(child.report, "woken") << signal;
    }
}

TEST(IdleWait, AHangUpThatCameBeforeTheWaitIsNotSleptThrough) {
    SocketCaller caller;
    ChildResult child = RunInChild(caller.Setup(), [&] {
        PosixPlatform platform;
        OpenStdioLine(platform);
        std::raise(SIGHUP);
        auto start = std::chrono::steady_clock::now();
        platform.ReleaseTimeSlice(kMinuteOfTicks);
        platform.ReleaseTimeSlice(kMinuteOfTicks);
        return std::string(SecondsSince(start) < 10 ? "returned" : "slept");
    });
    EXPECT_EQ(child.report, "returned");
}

TEST(IdleWait, ACallersByteEndsTheWait) {
    SocketCaller caller;
    ChildResult child = RunInChild(caller.Setup([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(write(caller.fds[0], "k", 1), 1);
    }), [&] {
        PosixPlatform platform;
        OpenStdioLine(platform);
        auto start = std::chrono::steady_clock::now();
        // Any signal ends a wait as well (a resize of the terminal the tests run in): wait
        // again until the byte is there. A wait that sleeps through it takes its minute.
        do {
            platform.ReleaseTimeSlice(kMinuteOfTicks);
        } while (platform.CharsWaiting() == 0 && SecondsSince(start) < 10);
        std::string report = SecondsSince(start) < 10 ? "woken|" : "slept|";
        return report + std::to_string(platform.CharsWaiting());
    });
    EXPECT_EQ(child.report, "woken|1");
}

// Waking every tick would be 18 wake-ups in this second.
TEST(IdleWait, AQuietLineSleepsToTheDeadlineWithoutWakingEachTick) {
    SocketCaller caller;
    ChildResult child = RunInChild(caller.Setup(), [&] {
        PosixPlatform platform;
        OpenStdioLine(platform);
        long before = VoluntarySwitches();
        auto start = std::chrono::steady_clock::now();
        platform.ReleaseTimeSlice(18);
        double waited = SecondsSince(start);
        long wakes = VoluntarySwitches() - before;
        std::string report = waited >= 0.9 ? "slept to the deadline|" : "woke early|";
        return report + (wakes <= 5 ? "few wake-ups" : std::to_string(wakes) + " wake-ups");
    });
    EXPECT_EQ(child.report, "slept to the deadline|few wake-ups");
}

// DCD shows on no descriptor: on a serial line the wait comes back to look at it.
TEST(IdleWait, OnASerialLineTheWaitReturnsToLookAtTheCarrier) {
    int master = -1;
    int held = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &held, name, nullptr, nullptr), 0);
    setenv("GALLOPWINDS_DEVICE", name, 1);
    ChildResult child = RunInChild({}, [&] {
        PosixPlatform platform;
        int irq = 0;
        platform.OpenLink(1, irq, 0, false);
        auto start = std::chrono::steady_clock::now();
        platform.ReleaseTimeSlice(kMinuteOfTicks);
        return std::string(SecondsSince(start) < 5 ? "returned" : "slept");
    });
    unsetenv("GALLOPWINDS_DEVICE");
    close(master);
    close(held);
    EXPECT_EQ(child.report, "returned");
}

}  // namespace
}  // namespace gw
