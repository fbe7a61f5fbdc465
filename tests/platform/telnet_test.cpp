/*
 * Checks how TelnetCodec splits a caller's byte stream into keys and negotiation answers, and how
 * it escapes what the door sends. Feed runs each row of a table through a new codec, first whole,
 * then cut in two at each position and byte by byte, so the state carried between Receive calls
 * must meet the same expectations. Single tests cover what a row can't show: a second Opening, a
 * CR at the end of a read, a very long subnegotiation, two codecs answering each other, and noise.
 * Send is static and keeps no state, so a small table of inputs and outputs is enough for it.
 */
#include "platform/posix/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gw {
namespace {

// Takes ints so that codes above 127, option numbers and character literals fit in one list; where
// char is signed, a braced list of chars would reject 255 as narrowing. Zero bytes are kept, while
// a std::string made from a plain literal would end at the first one.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// WILL is the lowest of the four negotiation verbs, 251 to 254; the noise test relies on that
// order when it checks an answer's second byte.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, GA = 249,
              AYT = 246, IP = 244, BRK = 243, NOP = 241, SE = 240;
// ECHO and SGA are the options the opening offers; the other three appear in the table as options
// the codec turns down.
constexpr int ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, NEW_ENVIRON = 39;

// Receive appends to both strings, so after several pieces they hold the result of the whole
// stream.
struct Received {
    std::string data;
    std::string replies;
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
struct ReceiveCase {
    const char* name;
    bool opened;  // the door sent its opening offers first
    std::string in;
    std::string data;
    std::string replies;
};

// The caller's bytes, handed over in the given pieces.
Received Feed(const ReceiveCase& c, const std::vector<std::string>& pieces) {
    TelnetCodec codec;
    // The offers returned here are dropped: a row's replies list only what the input draws. The
    // call still matters, because a DO ECHO after it is an acknowledgement, while without it the
    // same bytes are a request and get WILL ECHO.
    if (c.opened) codec.Opening();
    Received r;
    for (const std::string& piece : pieces) codec.Receive(piece, r.data, r.replies);
    return r;
}

class TelnetReceive : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(TelnetReceive, StripsAndAnswersAlike) {
    const ReceiveCase& c = GetParam();
    Received whole = Feed(c, {c.in});
    EXPECT_EQ(whole.data, c.data);
    EXPECT_EQ(whole.replies, c.replies);
}

// A command, an option or a subnegotiation cut by a read anywhere gives the same as one read.
TEST_P(TelnetReceive, SplitAtAnyByteGivesTheSame) {
    const ReceiveCase& c = GetParam();
    // The bounds take in both ends, so the first and last cuts hand over an empty piece, which
    // must change nothing. "bet 25" has 6 bytes and is cut 7 ways.
    for (size_t at = 0; at <= c.in.size(); ++at) {
        Received split = Feed(c, {c.in.substr(0, at), c.in.substr(at)});
        EXPECT_EQ(split.data, c.data) << "split at " << at;
        EXPECT_EQ(split.replies, c.replies) << "split at " << at;
    }
    std::vector<std::string> single;
    // The count and character constructor keeps a NUL as a one-byte piece.
    for (char b : c.in) single.emplace_back(1, b);
    Received oneByOne = Feed(c, single);
    EXPECT_EQ(oneByOne.data, c.data);
    EXPECT_EQ(oneByOne.replies, c.replies);
}

// Each option has two directions: DO ECHO is accepted, WILL ECHO is refused. An answer is sent
// only when a state changes. With the echo already offered, DO ECHO turns it on silently, DONT
// ECHO turns it off and draws one WONT ECHO, and a second DONT ECHO finds it off and draws
// nothing. Literals such as "\xff" "b" are written in two parts because a hex escape would take
// the b as another digit, and "\0" "2" because an octal escape would take the 2.
INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetReceive,
    ::testing::Values(
        ReceiveCase{"PlainKeys", true, "bet 25", "bet 25", ""},
        ReceiveCase{"IacIacIsOneFf", true, "a" + Bytes({IAC, IAC}) + "b", "a\xff" "b", ""},
        ReceiveCase{"CrNulIsCr", true, std::string("1\r\0" "2", 4), "1\r2", ""},
        ReceiveCase{"CrLfIsCr", true, "1\r\n2\r\n", "1\r2\r", ""},
        ReceiveCase{"CrCrLfIsTwoCrs", true, "\r\r\n", "\r\r", ""},
        ReceiveCase{"BareCrKeepsTheNextKey", true, "\rx", "\rx", ""},
        ReceiveCase{"LfAloneIsKept", true, "\n", "\n", ""},
        ReceiveCase{"CrThenDoubledFf", true, "\r" + Bytes({IAC, IAC}), "\r\xff", ""},
        ReceiveCase{"CommandsDropped", true,
                    Bytes({'a', IAC, NOP, IAC, GA, IAC, AYT, IAC, BRK, IAC, IP, IAC, SE, IAC, 7, 'b'}),
                    "ab", ""},
        ReceiveCase{"TerminalTypeSubnegotiationDropped", true,
                    "x" + Bytes({IAC, SB, TTYPE, 0, 'x', 't', 'e', 'r', 'm', IAC, SE}) + "y", "xy", ""},
        ReceiveCase{"DoubledFfInsideSubnegotiationDoesNotEndIt", true,
                    Bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE}) + "k", "k", ""},
        ReceiveCase{"SubnegotiationWithoutSeEndsAtTheNextCommand", true,
                    Bytes({IAC, SB, NAWS, 0, 80, 0, 25, IAC, WILL, NEW_ENVIRON}) + "k", "k",
                    Bytes({IAC, DONT, NEW_ENVIRON})},
        ReceiveCase{"AcknowledgementsOfTheOpeningAreNotAnswered", true,
                    Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, SGA}), "", ""},
        ReceiveCase{"RepeatedRequestsAfterTheOpeningAreNotAnswered", true,
                    Bytes({IAC, DO, ECHO, IAC, DO, ECHO, IAC, WILL, SGA, IAC, WILL, SGA}), "", ""},
        ReceiveCase{"WithoutTheOpeningEachRequestIsAnsweredOnce", false,
                    Bytes({IAC, DO, ECHO, IAC, DO, ECHO, IAC, WILL, SGA, IAC, WILL, SGA}), "",
                    Bytes({IAC, WILL, ECHO, IAC, DO, SGA})},
        ReceiveCase{"DoTerminalTypeRefused", true, Bytes({IAC, DO, TTYPE}), "", Bytes({IAC, WONT, TTYPE})},
        ReceiveCase{"WillWindowSizeRefused", true, Bytes({IAC, WILL, NAWS}), "", Bytes({IAC, DONT, NAWS})},
        ReceiveCase{"WillEchoRefused", true, Bytes({IAC, WILL, ECHO}), "", Bytes({IAC, DONT, ECHO})},
        ReceiveCase{"OffOptionsAreNotAnsweredOff", true,
                    Bytes({IAC, DONT, TTYPE, IAC, WONT, NAWS, IAC, WONT, ECHO}), "", ""},
        ReceiveCase{"RefusalsOfTheOpeningAreNotAnswered", true,
                    Bytes({IAC, DONT, ECHO, IAC, WONT, SGA, IAC, DONT, ECHO}), "", ""},
        ReceiveCase{"EchoTurnedOffLaterIsAcknowledgedOnce", true,
                    Bytes({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DONT, ECHO}), "", Bytes({IAC, WONT, ECHO})},
        ReceiveCase{"EchoAskedAgainAfterItWentOff", true,
                    Bytes({IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DO, ECHO}), "",
                    Bytes({IAC, WONT, ECHO, IAC, WILL, ECHO})},
        // What a common client sends on connecting, with keys between the negotiation.
        ReceiveCase{"ClientGreetingMixedWithKeys", true,
                    Bytes({IAC, DO, ECHO, IAC, WILL, TTYPE, 'j', IAC, WILL, NAWS, IAC, DO, SGA,
                           IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'o', '\r', 0, IAC, WILL, SGA,
                           IAC, IAC, '\r', '\n'}),
                    "jo\r\xff\r", Bytes({IAC, DONT, TTYPE, IAC, DONT, NAWS})}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(TelnetCodec, OpeningOffersEchoAndSuppressGoAheadOnce) {
    TelnetCodec codec;
    // Echo is offered in one direction, suppress-go-ahead in both, which makes three commands of
    // three bytes.
    EXPECT_EQ(codec.Opening(), Bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA}));
    EXPECT_EQ(codec.Opening(), "");
}

// Enter must reach the game at once, not when the caller's next key shows what follows the CR.
TEST(TelnetCodec, CrIsNotHeldForTheByteAfterIt) {
    TelnetCodec codec;
    std::string data, replies;
    codec.Receive("5\r", data, replies);
    EXPECT_EQ(data, "5\r");
    // "\0" alone would convert to an empty string, hence the count. The codec has to remember
    // across calls that a CR was the last key, to drop this NUL.
    codec.Receive(std::string(1, '\0'), data, replies);
    EXPECT_EQ(data, "5\r");
}

// A subnegotiation that never ends takes no memory and no key leaks out of it.
TEST(TelnetCodec, EndlessSubnegotiationKeepsNothing) {
    TelnetCodec codec;
    std::string data, replies;
    codec.Receive(Bytes({IAC, SB, TTYPE}), data, replies);
    const std::string flood(1 << 20, 'z');
    // Eight pieces of 1,048,576 bytes all fall inside the subnegotiation opened by the earlier
    // call.
    for (int i = 0; i < 8; ++i) codec.Receive(flood, data, replies);
    EXPECT_EQ(data, "");
    codec.Receive(Bytes({IAC, SE}) + "k", data, replies);
    EXPECT_EQ(data, "k");
    EXPECT_EQ(replies, "");
}

// Two ends that both offer and answer settle within a couple of exchanges.
TEST(TelnetCodec, TwoPeersNeverLoop) {
    TelnetCodec door, client;
    // Both openings are taken before either side receives, so the offers cross. In round 1 each
    // side refuses the other's WILL ECHO with DONT ECHO and takes the rest as acknowledgements; in
    // round 2 each takes that refusal in silence. The loop then ends with rounds at 2.
    std::string toClient = door.Opening(), toDoor = client.Opening();
    int rounds = 0;
    // The cap of 10 turns an endless exchange into a failed check instead of a hang.
    while ((!toClient.empty() || !toDoor.empty()) && rounds < 10) {
        std::string data, clientReplies, doorReplies;
        client.Receive(toClient, data, clientReplies);
        door.Receive(toDoor, data, doorReplies);
        EXPECT_EQ(data, "");
        // The answers are handed over only after both sides have received, so a round never mixes
        // old and new messages.
        toClient = doorReplies;
        toDoor = clientReplies;
        ++rounds;
    }
    EXPECT_LE(rounds, 3);
}

// Whatever a hostile peer sends, the answers are whole commands and never outgrow its bytes.
TEST(TelnetCodec, RepliesToNoiseAreWholeCommandsAndBounded) {
    // The fixed seed gives the same noise on every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the byte is taken from
        // bits 16 to 23.
        return static_cast<char>((seed >> 16) & 0xFF);
    };
    // One codec serves all the rounds, so a command or subnegotiation left open by one round goes
    // on into the next.
    TelnetCodec codec;
    for (int round = 0; round < 200; ++round) {
        std::string noise;
        // Plain random bytes would seldom form commands, so 22 of the 64 are set to 0xff, at 0, 3
        // and so on up to 63.
        for (int i = 0; i < 64; ++i) noise.push_back(i % 3 == 0 ? '\xff' : next());
        std::string data, replies;
        codec.Receive(noise, data, replies);
        EXPECT_LE(replies.size(), noise.size());
        // The loop below steps by three, so a partial command would put the later checks out of
        // step.
        ASSERT_EQ(replies.size() % 3, 0u);
        for (size_t i = 0; i < replies.size(); i += 3) {
            EXPECT_EQ(static_cast<uint8_t>(replies[i]), IAC);
            EXPECT_GE(static_cast<uint8_t>(replies[i + 1]), WILL);
        }
    }
}

struct SendCase {
    const char* name;
    std::string in;
    std::string out;
};

class TelnetSend : public ::testing::TestWithParam<SendCase> {};

// A single 0xff would be read at the far end as the start of a command, so it goes out twice.
// Other high bytes, line ends and NUL pass unchanged, and a bare CR gets no NUL after it.
TEST_P(TelnetSend, DoublesEveryFf) { EXPECT_EQ(TelnetCodec::Send(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Bytes, TelnetSend,
    ::testing::Values(SendCase{"Text", "Place $5", "Place $5"},
                      SendCase{"LoneFf", "\xff", "\xff\xff"},
                      SendCase{"RunOfFf", "a\xff\xff" "b", "a\xff\xff\xff\xff" "b"},
                      SendCase{"BlockGlyphsUntouched", "\xdb\xb0\xfe", "\xdb\xb0\xfe"},
                      SendCase{"CrLfAsItIs", "line\r\n", "line\r\n"},
                      SendCase{"BareCrAsItIs", "\r  3 \r", "\r  3 \r"},
                      SendCase{"NulAsItIs", std::string("\0", 1), std::string("\0", 1)}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace gw
