// Output for the caller is held and sent in one piece when the program next waits or ends.
// The caller's end is a packet socket, so each write the door makes arrives as one packet
// and the test sees how the bytes were cut.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "descriptors.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using testing::ChildResult;
using testing::RunInChild;

// fds[0] is the caller's end and fds[1] the door's. The test holds both until the case is over, so
// packets stay readable after the child has ended. A copy of this object would close the same
// descriptors again, so each case uses one in place.
struct PacketCaller {
    PacketCaller() { socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds); }
    ~PacketCaller() {
        close(fds[0]);
        close(fds[1]);
        close(quiet);
    }
    // The child keeps the caller's end too, to look at what arrived before it goes on.
    testing::ChildSetup Setup() {
        testing::ChildSetup setup = testing::Stdio(fds[1], fds[1]);
        setup.error = quiet;
        return setup;
    }
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int fds[2] = {-1, -1};
    int& caller = fds[0];
};

// Every packet waiting now, joined by "|".
std::string PacketsWaiting(int fd) {
    std::string packets;
    char chunk[65536];
    // Each recv takes one packet off the queue, so writes of "one" and "two" give "one|two".
    // MSG_DONTWAIT makes an empty queue end the loop instead of blocking. A packet longer than
    // chunk would be cut.
    for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) {
        if (!packets.empty()) packets += '|';
        packets.append(chunk, static_cast<size_t>(n));
    }
    return packets;
}

void OpenStdioLine(PosixPlatform& platform) {
    int irq = 0;
    platform.OpenLink(1, irq, 0, true);
}

struct ReleaseCase {
    const char* name;
    std::function<void(PosixPlatform&)> release;
};

TEST(HeldOutput, SendsAreHeldThroughKeyChecksAndGoOutAsOneWriteWhenTheProgramWaitsOrEnds) {
    const ReleaseCase cases[] = {
        {"the idle wait", [](PosixPlatform& p) { p.ReleaseTimeSlice(1); }},
        {"a pause", [](PosixPlatform& p) { p.WaitTicks(1); }},
        {"lowering DTR", [](PosixPlatform& p) { p.SetDtr(false); }},
        {"closing the link", [](PosixPlatform& p) { p.CloseLink(); }},
        {"the end", [](PosixPlatform& p) { p.EndProgram(0); }},
        {"a fatal error", [](PosixPlatform& p) { p.FatalError("stopped"); }},
        {"a termination signal, seen as carrier loss, then the end", [](PosixPlatform& p) {
             // The signal is handled before raise returns, so the check on the next line can
             // already see it.
             std::raise(SIGTERM);
             if (p.CarrierLost()) p.EndProgram(0);
         }},
    };
    for (const ReleaseCase& c : cases) {
        PacketCaller line;
        ChildResult child = RunInChild(line.Setup(), [&] {
            PosixPlatform platform;
            OpenStdioLine(platform);
            std::string counts;
            // SendText reports the bytes it took, although nothing has gone out yet: 4, 4 and 5
            // give "445".
            for (const char* text : {"one ", "two ", "three"}) counts += std::to_string(platform.SendText(text));
            // None of these three checks may release the held text.
            platform.CharsWaiting();
            platform.CarrierLost();
            platform.LocalKeyWaiting();
            // Status 7 sets this failure apart from the 0 and 99 that RunInChild ends with.
            if (!PacketsWaiting(line.caller).empty() || counts != "445") _exit(7);
            c.release(platform);
            return std::string();
        });
        EXPECT_FALSE(testing::ExitedWith(child, 7)) << c.name << ": sent before it was released";
        EXPECT_EQ(PacketsWaiting(line.caller), "one two three") << c.name;
    }
}

TEST(HeldOutput, FourKilobytesHeldGoOutWithoutWaitingInOrder) {
    PacketCaller line;
    ChildResult child = RunInChild(line.Setup(), [&] {
        PosixPlatform platform;
        OpenStdioLine(platform);
        std::string sent;
        std::string arrived;
        // Forty pieces of 100 make 4000 bytes and stay held; the forty-first makes 4100, passes
        // 4096, and the whole lot goes out. A second packet would add a "|" and break the
        // comparison. The limit of 10000 ends the loop if nothing arrives.
        while (arrived.empty() && sent.size() < 10000) {
            std::string piece(100, static_cast<char>('a' + sent.size() / 100 % 26));
            platform.SendText(piece);
            sent += piece;
            arrived = PacketsWaiting(line.caller);
        }
        std::string report = std::to_string(sent.size()) + " sent, " + std::to_string(arrived.size()) + " arrived";
        return report + (sent == arrived ? ", the same" : ", not the same");
    });
    EXPECT_EQ(child.report, "4100 sent, 4100 arrived, the same");
}

TEST(HeldOutput, TheBenchmarkSwitchSendsEachPieceAtOnce) {
    PacketCaller line;
    ChildResult child = RunInChild(line.Setup(), [&] {
        // Set in the child, so the other tests keep their environment, and before the platform is
        // built, so it is in place whenever it is read.
        setenv("GALLOPWINDS_UNBUFFERED", "1", 1);
        PosixPlatform platform;
        OpenStdioLine(platform);
        for (const char* text : {"one", "two", "three"}) platform.SendText(text);
        return PacketsWaiting(line.caller);
    });
    EXPECT_EQ(child.report, "one|two|three");
}

TEST(HeldOutput, ALineFoundGoneTakesNoMoreAndWhatWasSentBeforeStillGoes) {
    // Two pipes let the directions differ: input is at its end while output still takes bytes.
    int toDoor[2];
    int fromDoor[2];
    ASSERT_EQ(pipe(toDoor), 0);
    ASSERT_EQ(pipe(fromDoor), 0);
    // This has to come before the fork, as a copy in the child would keep the pipe open and hide
    // the end of input.
    close(toDoor[1]);  // the caller has gone
    ChildResult child = RunInChild(testing::Stdio(toDoor[0], fromDoor[1], {fromDoor[0]}), [&] {
        PosixPlatform platform;
        OpenStdioLine(platform);
        // The 6 bytes of "before" are only held here. Once CarrierLost has found the end of input,
        // "after" is refused with 0, yet the wait still sends what was accepted.
        std::string report = std::to_string(platform.SendText("before")) + "|";
        report += platform.CarrierLost() ? "lost|" : "carrier|";
        report += std::to_string(platform.SendText("after"));
        platform.ReleaseTimeSlice(1);
        return report;
    });
    close(toDoor[0]);
    close(fromDoor[1]);
    EXPECT_EQ(child.report, "6|lost|0");
    EXPECT_EQ(testing::ReadFor(fromDoor[0]), "before");
    close(fromDoor[0]);
}

// Ending on SIGTERM or SIGHUP, the last screen goes out as far as the line takes it now. A
// signal taken by another thread stands for one that lands just before the wait for room.
TEST(HeldOutput, AfterAHangUpSignalACallerWhoStoppedReadingIsNotWaitedFor) {
    for (bool fromAnotherThread : {false, true}) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ChildResult child = RunInChild(testing::Stdio(pair[1], pair[1], {pair[0]}), [&] {
            PosixPlatform platform;
            OpenStdioLine(platform);
            std::thread signaller;
            if (fromAnotherThread) {
                signaller = std::thread([] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    kill(getpid(), SIGHUP);
                });
                sigset_t hangUp;
                sigemptyset(&hangUp);
                sigaddset(&hangUp, SIGHUP);
                // Blocked only after the thread has started, because a new thread inherits the
                // mask and could not take the signal either. The signal then does not interrupt
                // the wait in SendText, which has to notice the hang-up another way.
                pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);  // only the signaller can take it
            } else {
                std::raise(SIGHUP);
            }
            auto start = std::chrono::steady_clock::now();
            // 8388608 bytes are far more than is held back, and with nobody reading, the send is
            // meant to run out of room. Giving up shows as a smaller count within 10 seconds.
            int sent = platform.SendText(std::string(8 << 20, 'x'));
            double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (signaller.joinable()) signaller.join();
            return std::string(sent < (8 << 20) && waited < 10 ? "given up" : "waited");
        });
        // Kept open until the child has ended: closed earlier, it would give the door a broken
        // line instead of a full one.
        close(pair[0]);
        close(pair[1]);
        EXPECT_EQ(child.report, "given up") << (fromAnotherThread ? "taken by another thread" : "raised");
    }
}

}  // namespace
}  // namespace gw
