// The line's speech: which sockets get telnet, and the order of telnet and UTF-8 on the
// way out and in, the charset probe included.

#include "platform/posix/line_speech.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "descriptors.h"
#include "platform/posix/caller_line.h"
#include "platform/posix/posix_platform.h"

namespace gw {
namespace {

using Clock = LineSpeech::Clock;
// The telnet opening, three commands of three bytes: WILL ECHO, WILL SUPPRESS-GO-AHEAD and DO
// SUPPRESS-GO-AHEAD. Tests that count arriving bytes rely on its size of 9.
const std::string kOffer = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03";

struct TelnetChoiceCase {
    TelnetChoice choice;
    bool tcpSocket;
    bool telnet;
};

// Auto follows the kind of socket; On and Off each get the socket that Auto would decide the other
// way, so the override is what is tested.
TEST(LineSpeech, TelnetIsSpokenOnATcpSocketUnlessForcedEitherWay) {
    const TelnetChoiceCase cases[] = {
        {TelnetChoice::Auto, true, true},  {TelnetChoice::Auto, false, false},
        {TelnetChoice::On, false, true},   {TelnetChoice::Off, true, false},
    };
    for (const TelnetChoiceCase& c : cases) {
        LineSpeech speech;
        // Open hands back the opening bytes for the caller to send, and an empty string when
        // telnet is not spoken.
        std::string opening = speech.Open({c.choice, CharsetChoice::Cp437}, c.tcpSocket);
        EXPECT_EQ(opening, c.telnet ? kOffer : "") << static_cast<int>(c.choice) << c.tcpSocket;
        EXPECT_EQ(speech.Telnet(), c.telnet);
    }
}

TEST(LineSocket, OnlyAConnectedTcpStreamCountsAsATelnetSocket) {
    testing::TcpPair tcp;
    int unix[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, unix), 0);
    int pipes[2];
    ASSERT_EQ(pipe(pipes), 0);
    // A TCP socket by type but with no peer, so the type alone must not be enough.
    int unconnected = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_TRUE(IsTcpSocket(tcp.accepted));
    EXPECT_TRUE(IsTcpSocket(tcp.caller));
    EXPECT_FALSE(IsTcpSocket(unix[0])) << "a board's Unix-domain socket";
    EXPECT_FALSE(IsTcpSocket(pipes[0]));
    EXPECT_FALSE(IsTcpSocket(unconnected));
    for (int fd : {unix[0], unix[1], pipes[0], pipes[1], unconnected}) close(fd);
}

// The order matters both ways. Going out, 0xFF turns into a space before telnet escaping looks for
// bytes to double; escaping first would make two blanks of it. Coming in, telnet commands are
// removed before decoding, so they cannot break up a character.
TEST(LineSpeech, AUtf8TelnetLineEncodesThenEscapesOutAndStripsThenDecodesIn) {
    LineSpeech speech;
    speech.Open({TelnetChoice::On, CharsetChoice::Utf8}, true);
    // Box corner, 0xFF (a blank, as on the console), a plain letter: no 0xFF left to double.
    EXPECT_EQ(speech.ToLine("\xc9\xff" "a"), "\xe2\x95\x94 a");
    std::string replies;
    std::string keys = speech.FromLine("x\xff\xfb\x1f\xc3", replies, Clock::now());  // WILL NAWS, half an a-umlaut
    // A4 completes the C3 held from the call before and gives 0x84, and the CR LF pair gives a
    // single CR.
    keys += speech.FromLine("\xa4\r\n", replies, Clock::now());
    EXPECT_EQ(keys, "x\x84\r");
    // The reply is DONT NAWS. The second FromLine call neither repeats it nor clears it from the
    // string.
    EXPECT_EQ(replies, "\xff\xfe\x1f") << "NAWS refused once";
}

// In code page 437 a 0xFF is ordinary data, but telnet reads a lone one as the start of a command.
// Going out, three bytes with two of them 0xFF become five; coming in, a doubled one becomes one
// again.
TEST(LineSpeech, ACp437TelnetLineDoublesEveryFF) {
    LineSpeech speech;
    speech.Open({TelnetChoice::Auto, CharsetChoice::Cp437}, true);
    EXPECT_EQ(speech.ToLine("\xff\xdb\xff"), "\xff\xff\xdb\xff\xff");
    std::string replies;
    EXPECT_EQ(speech.FromLine("\xff\xff" "a", replies, Clock::now()), "\xff" "a");
}

// Held bytes gather through AppendToLine: each way of speaking adds what ToLine gives, after
// what was held already.
TEST(LineSpeech, AppendingAddsWhatEachWayOfSpeakingWouldSend) {
    struct Speaking {
        LineOptions options;
        bool tcpSocket;
        std::string line;  // of "\xc9\xff" "a" after "held "
    };
    // With telnet on, only the code page 437 row grows by a byte. The two UTF-8 rows are equal
    // because encoding leaves no 0xFF to double.
    const Speaking cases[] = {
        {{TelnetChoice::Off, CharsetChoice::Cp437}, false, "held \xc9\xff" "a"},
        {{TelnetChoice::On, CharsetChoice::Cp437}, true, "held \xc9\xff\xff" "a"},
        {{TelnetChoice::Off, CharsetChoice::Utf8}, false, "held \xe2\x95\x94 a"},
        {{TelnetChoice::On, CharsetChoice::Utf8}, true, "held \xe2\x95\x94 a"},
    };
    for (const Speaking& c : cases) {
        LineSpeech speech;
        speech.Open(c.options, c.tcpSocket);
        std::string line = "held ";
        speech.AppendToLine("\xc9\xff" "a", line);
        EXPECT_EQ(line, c.line) << speech.Telnet() << speech.Utf8();
        EXPECT_EQ(line, "held " + speech.ToLine("\xc9\xff" "a"));
    }
}

// The fields follow the order of events: what arrives while the probe asks, whether the time runs
// out, what arrives later, then the outcome.
struct ProbeCase {
    const char* name;
    std::string answer;  // what the terminal sends while asked
    bool timesOut;
    std::string late;    // after the second is up
    bool utf8;
    std::string keys;    // every key the door gets, in order
};

TEST(LineSpeech, TheProbeDecidesTheCharsetAndKeepsTypedKeysWithoutTheReport) {
    const ProbeCase cases[] = {
        {"a UTF-8 terminal", "a\x1b[5;2Rb", false, "", true, "ab"},
        {"a code page 437 terminal", "a\x1b[5;3R", false, "", false, "a"},
        {"no answer", "q", true, "", false, "q"},
        {"an answer after the second", "q", true, "\x1b[5;2Rz", false, "qz"},
        {"UTF-8 keys typed before the answer", "\xc3\xa4\x1b[1;2R", false, "", true, "\x84"},
    };
    for (const ProbeCase& c : cases) {
        LineSpeech speech;
        speech.Open({TelnetChoice::Off, CharsetChoice::Detect}, false);
        // The two bytes C3 A4 are one character on a UTF-8 terminal and two on a code page 437
        // one. Starting from column 1, the cursor report therefore gives column 2 or column 3,
        // which is what the answers in the table differ by.
        EXPECT_EQ(speech.StartProbe(), "\r\xc3\xa4\x1b[6n") << c.name;
        std::string replies;
        // Time is passed in, so one clock reading serves the whole case and the test never sleeps.
        Clock::time_point now = Clock::now();
        std::string keys = speech.FromLine(c.answer, replies, now);
        EXPECT_EQ(speech.Asking(), c.timesOut) << c.name;
        std::string held;
        // Ending the probe returns the bytes that blank both columns the question may have used,
        // and hands over through held any keys kept back until then.
        EXPECT_EQ(speech.EndProbe(held, now), "\r  \r") << c.name;
        keys += held;
        // In the late case the report says UTF-8, yet the line stays in code page 437 and only the
        // 'z' comes through.
        keys += speech.FromLine(c.late, replies, now);
        keys += speech.HeldKeys(now + std::chrono::seconds(1));
        EXPECT_EQ(speech.Utf8(), c.utf8) << c.name;
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(LineSpeech, AnEscTypedWhileALateReportIsWatchedForComesOutOnceTheLineIsQuiet) {
    LineSpeech speech;
    speech.Open({TelnetChoice::Off, CharsetChoice::Detect}, false);
    speech.StartProbe();
    std::string held;
    Clock::time_point now = Clock::now();
    speech.EndProbe(held, now);
    std::string replies;
    EXPECT_EQ(speech.FromLine("\x1b", replies, now), "") << "it may start a report";
    EXPECT_TRUE(speech.HoldsKeys());
    // The same ESC is asked for at two made-up moments: 10 ms is too soon to call the line quiet,
    // 500 ms is enough.
    EXPECT_EQ(speech.HeldKeys(now + std::chrono::milliseconds(10)), "") << "not yet quiet";
    EXPECT_EQ(speech.HeldKeys(now + std::chrono::milliseconds(500)), "\x1b");
}

struct LiveProbeCase {
    const char* name;
    std::string duringTheSecond;
    std::string afterTheSecond;
    std::string keys;
};

// On a real line: the door opens it, asks, and reads the keys as the game would.
TEST(CharsetProbeOnALine, TheReportNeverReachesTheKeysEvenWhenItComesLate) {
    const LiveProbeCase cases[] = {
        {"answered at once", "a\x1b[3;2Rb", "", "ab"},
        {"answered after the second", "a", "\x1b[3;2Rb", "ab"},
    };
    for (const LiveProbeCase& c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        // Plays the terminal while the child runs the door. A failed ASSERT in here leaves only
        // this lambda, so the join below still returns.
        std::thread caller([&] {
            std::string asked = testing::ReadFor(pair[0], 0.3);
            ASSERT_EQ(write(pair[0], c.duringTheSecond.data(), c.duringTheSecond.size()),
                      static_cast<ssize_t>(c.duringTheSecond.size()));
            // Together with the 0.3 spent reading the question, this puts the second write after
            // the probe's second is up. In the first row that write is empty and returns 0, as
            // expected.
            std::this_thread::sleep_for(std::chrono::milliseconds(1300));
            ASSERT_EQ(write(pair[0], c.afterTheSecond.data(), c.afterTheSecond.size()),
                      static_cast<ssize_t>(c.afterTheSecond.size()));
        });
        testing::ChildResult child = testing::RunInChild(testing::Stdio(pair[1], pair[1]), [&] {
            PosixPlatform platform;
            // Set before OpenLink, so the line opens with the probe on. Auto adds no telnet here,
            // since the socket is a Unix-domain one.
            platform.SetLineOptions({TelnetChoice::Auto, CharsetChoice::Detect});
            int irq = 0;
            platform.OpenLink(1, irq, 0, true);
            std::string keys;
            testing::WaitUntil([&] {
                platform.ReleaseTimeSlice(1);
                while (platform.CharsWaiting()) keys += static_cast<char>(platform.ReadChar());
                // Stops on the count alone, so stray bytes of the report could still be on their
                // way.
                return keys.size() >= c.keys.size();
            }, 5);
            // One more wait and read after the expected keys, so that a leaked report would
            // lengthen the result and fail the comparison.
            platform.ReleaseTimeSlice(5);
            while (platform.CharsWaiting()) keys += static_cast<char>(platform.ReadChar());
            return keys;
        });
        // The thread writes to pair[0], so it has to finish before the descriptor is closed.
        caller.join();
        close(pair[0]);
        close(pair[1]);
        EXPECT_EQ(child.report, c.keys) << c.name;
    }
}

// Every byte waiting on fd now.
std::string BytesWaiting(int fd) {
    std::string bytes;
    char chunk[65536];
    // MSG_DONTWAIT makes recv fail once the socket is empty, which ends the loop; a closed peer
    // ends it too, with 0.
    for (ssize_t n; (n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

// A caller who floods the line with requests the door refuses: the refusals are held with the
// door's output, and past the cap they go out while the door only looks for keys.
TEST(TelnetOnALine, RefusalsToAFloodOfRequestsGoOutPastTheHoldCapWithoutAFlushAndNoneIsLost) {
    testing::TcpPair tcp;
    std::string reason;
    // The line works on a duplicate, which leaves tcp.accepted for the test to query the same
    // socket with FIONREAD.
    std::unique_ptr<CallerLine> line = OpenSocketHandle(dup(tcp.accepted), reason);
    ASSERT_TRUE(line) << reason;
    line->Speak({TelnetChoice::On, CharsetChoice::Cp437});
    const std::string request = "\xff\xfd\x63";  // DO option 99
    const std::string refusal = "\xff\xfc\x63";  // WONT option 99
    // 3000 refusals of 3 bytes are 9000 bytes. The hold cap must not exceed that, or the first
    // wait below could never be met.
    constexpr size_t kRequests = 3000;
    std::string flood;
    for (size_t i = 0; i < kRequests; ++i) flood += request;
    // Nothing reads the other end until this write returns, so the whole flood has to fit in the
    // socket buffers.
    ASSERT_EQ(write(tcp.caller, flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
    std::string arrived;
    // This one thread is door and caller in turn: CharsWaiting takes in requests and sends
    // refusals, then the caller's side is drained. No Flush has been called yet, so whatever
    // arrives was pushed out by the cap.
    EXPECT_TRUE(testing::WaitUntil([&] {
        EXPECT_FALSE(line->CharsWaiting()) << "a request is no key";
        arrived += BytesWaiting(tcp.caller);
        return arrived.size() >= kOffer.size() + CallerLine::kHoldCap;
    })) << arrived.size() << " bytes arrived before a flush";
    // Keeps the line reading until the socket holds no unread request, so that the Flush below
    // covers the last refusals as well.
    testing::WaitUntil([&] {
        int unread = 0;
        return !line->CharsWaiting() && ioctl(tcp.accepted, FIONREAD, &unread) == 0 && unread == 0;
    });
    line->Flush();
    testing::WaitUntil([&] {
        arrived += BytesWaiting(tcp.caller);
        return arrived.size() >= kOffer.size() + kRequests * refusal.size();
    });
    std::string expected = kOffer;
    for (size_t i = 0; i < kRequests; ++i) expected += refusal;
    // Comparing all 9009 bytes catches a lost, repeated or misplaced refusal, and shows that the
    // offer came first.
    EXPECT_EQ(arrived, expected);
}

}  // namespace
}  // namespace gw
