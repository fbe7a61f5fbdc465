/*
 * Drives the door's key reading with scripted line bytes, local keys and ticks, and checks which
 * keys come out, what stays queued and how long the door waited. PollKey and GetKey hand over raw
 * keys, while the Decoded variants first put the caller's escape sequences through the decoder for
 * kCallerKeys. The later tests follow WaitForInput through its idle warning, hang-up, carrier
 * watch and sleeps. The scripted platform is the shared state: input is queued at once or tied
 * with AfterWaited to the total of ticks waited, so it must be registered before the read that
 * waits for it. A unit in the idle tests is 18 ticks.
 */
#include "door/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/watchdog.h"
#include "support/decoded_keys.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::Count;
using testing::DoorHarness;

const std::string kEsc = "\x1B";
// Matched as substrings of everything sent to the caller, so both idle texts must agree with the
// door's wording to the letter.
const std::string kIdleWarning = "**** Warning - User inactivity timeout in 30 seconds.";
const std::string kIdleHangUp = "**** User inactivity timeout, Hanging Up...";

// The local key is queued second and still read first, so the order comes from the source and not
// from the time of arrival. The last read shows that an empty string means no key.
TEST(PollKey, LocalKeyGoesBeforeAWaitingReceivedByte) {
    DoorHarness h;
    h.platform.QueueReceived("r");
    h.platform.QueueLocalKey("l");
    EXPECT_EQ(PollKey(h.door), "l");
    EXPECT_EQ(PollKey(h.door), "r");
    EXPECT_EQ(PollKey(h.door), "");
}

TEST(PollKey, ReceivedNulAndEscComeBackAsOneCharacterKeys) {
    DoorHarness h;
    // The length has to be given, because a string built from the bare literal would end at the
    // leading NUL and queue nothing. The NUL key is a string of length one, which keeps it apart
    // from the empty "no key" answer.
    h.platform.QueueReceived(std::string("\0\x1B", 2));
    EXPECT_EQ(PollKey(h.door), std::string(1, '\0'));
    EXPECT_EQ(PollKey(h.door), kEsc);
}

TEST(PollKey, LocalModeReadsOnlyTheKeyboard) {
    DoorHarness h(0, /*lineOpen=*/false);
    h.platform.QueueReceived("r");
    EXPECT_EQ(PollKey(h.door), "");
    h.platform.QueueLocalKey("l");
    EXPECT_EQ(PollKey(h.door), "l");
}

// --- The decoder alone: bytes in, keys out ---

// The keys the caller's bytes make, as the places that read keys see them.
std::vector<std::string> Decode(const std::string& bytes) {
    // UsedKey is applied to each decoded key before the comparison, so the tables hold what a
    // reader of keys gets and not the decoder's own key text.
    return testing::DecodedKeys(kCallerKeys, bytes, [](const BiosKey& key) { return UsedKey(key.text); });
}

using Keys = std::vector<std::string>;
// Parentheses matter here: with braces the 1 would be taken as a character and the string would be
// two characters long.
const std::string kNul(1, '\0');

struct SequenceCase {
    const char* name;
    std::string bytes;
    Keys keys;
};

TEST(CallerKeyDecoder, BytesMakeKeys) {
    // Two kinds of break-off differ. In ESC [ 1 CR the CR ends the sequence and is itself a key,
    // while in ESC [ 1 ESC [ B the second ESC ends the first sequence and opens one that gives
    // KeyDown. Parameters change the meaning too: ESC [ A is KeyUp but ESC [ 2 A gives nothing. In
    // the over-long row the A is swallowed as the final byte of the hundred digits, and only z is
    // left as a key.
    const SequenceCase cases[] = {
        {"cursor keys", "\x1B[A\x1B[B\x1B[C\x1B[D", {KeyUp, KeyDown, KeyRight, KeyLeft}},
        {"home and the two ends", "\x1B[H\x1B[F\x1B[K", {KeyHome, KeyEnd, KeyEnd}},
        {"application mode", "\x1BOA\x1BOB\x1BOC\x1BOD\x1BOH\x1BOF", {KeyUp, KeyDown, KeyRight, KeyLeft, KeyHome, KeyEnd}},
        {"editing keys", "\x1B[1~\x1B[3~\x1B[4~\x1B[7~\x1B[8~", {KeyHome, KeyDelete, KeyEnd, KeyHome, KeyEnd}},
        {"insert and the page keys are known and mean nothing", "\x1B[2~\x1B[5~\x1B[6~", {}},
        {"control-right", "\x1B[1;5C", {}},
        {"function keys, the Linux console's too", "\x1BOP\x1B[15~\x1B[24~\x1B[[A\x1B[[E", {}},
        {"a parameter before a cursor letter", "\x1B[2A", {}},
        {"an intermediate byte", "\x1B[ q", {}},
        {"a cursor report", "\x1B[12;40R", {}},
        {"a terminal's answer to what it is", "\x1B[?1;2c", {}},
        {"other single shifts", "\x1BOZ\x1BOM\x1BO1;5P", {}},
        {"bracketed paste keeps what was pasted", "\x1B[200~12\x1B[201~", {"1", "2"}},
        {"ESC and a letter is ESC, then the letter", "\x1Bx", {"\x1B", "x"}},
        {"ESC and Enter", "\x1B\r", {"\x1B", "\r"}},
        {"ESC before a sequence", "\x1B\x1B[A", {"\x1B", KeyUp}},
        {"a lone ESC at the end", "a\x1B", {"a", "\x1B"}},
        {"half a sequence is dropped", "\x1B[", {}},
        {"half an application key is dropped", "\x1BO", {}},
        {"parameters cut off", "\x1B[12;", {}},
        {"a control byte breaks a sequence off and is a key", "\x1B[1\r", {"\r"}},
        {"ESC breaks a sequence off and starts the next", "\x1B[1\x1B[B", {KeyDown}},
        {"a high byte breaks a sequence off", "\x1B[\xF6", {"\xF6"}},
        {"over-long parameters are dropped up to the final byte",
         "\x1B[" + std::string(100, '1') + "Az", {"z"}},
        {"plain bytes", std::string("a\0\xFF\x7F", 4), {"a", kNul, "\xFF", "\x7F"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

TEST(CallerKeyDecoder, EachByteOfASequenceWaitsForTheNextUntilTheFinalOne) {
    KeyDecoder decoder(kCallerKeys);
    for (const char c : std::string("\x1B[15;2")) {
        // The cast keeps bytes above 0x7F from turning negative where char is signed. After each
        // of the six bytes ESC [ 1 5 ; 2 the decoder must report itself midway, which tells a
        // reader to go on waiting.
        EXPECT_FALSE(decoder.Feed(static_cast<uint8_t>(c)).done);
        EXPECT_TRUE(decoder.Midway());
    }
    const KeyStep last = decoder.Feed('~');
    EXPECT_TRUE(last.done);
    // Done does not mean that there is a key: this sequence is complete and recognised as such,
    // yet its text is empty.
    EXPECT_EQ(last.key.text, "");
    EXPECT_FALSE(decoder.Midway());
}

// --- Through the door: what a read takes, what it leaves, how long it waits ---

struct DecodeCase {
    const char* name;
    std::string received;  // from the caller's line
    std::string local;     // one local key, or empty
    std::string expected;
    std::string next = "";  // what the next read gives
};

// Each row gets a fresh door, so bytes left over from one row cannot help or spoil the next.
class PollKeyDecodedTable : public ::testing::TestWithParam<DecodeCase> {};

// Reads twice decoded and then once raw, because a raw read shows any leftover byte that the
// decoder would swallow. A sequence without meaning uses up a read of its own: ESC [ 1 ; 5 C q
// gives an empty string first and q second. No ticks may pass, since the byte that settles each
// sequence is already queued.
TEST_P(PollKeyDecodedTable, TranslatesAndLeavesNothingBehindButTheNextKey) {
    const DecodeCase& c = GetParam();
    DoorHarness h;
    h.platform.QueueReceived(c.received);
    if (!c.local.empty()) h.platform.QueueLocalKey(c.local);
    EXPECT_EQ(PollKeyDecoded(h.door), c.expected);
    EXPECT_EQ(PollKeyDecoded(h.door), c.next);
    EXPECT_EQ(PollKey(h.door), "") << "bytes of the sequence were left behind";
    EXPECT_EQ(h.platform.sent, "") << "decoding echoes nothing";
    EXPECT_EQ(h.platform.ticksWaited, 0) << "a whole sequence is decoded without a wait";
}

// Local extended keys are two characters, a NUL and a code, and are built with braces because a
// literal would stop at the NUL. The names become part of the test names, so they must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, PollKeyDecodedTable,
    ::testing::Values(DecodeCase{"CallerUp", "\x1B[A", "", KeyUp},
                      DecodeCase{"CallerDown", "\x1B[B", "", KeyDown},
                      DecodeCase{"CallerRight", "\x1B[C", "", KeyRight},
                      DecodeCase{"CallerLeft", "\x1B[D", "", KeyLeft},
                      DecodeCase{"CallerHome", "\x1B[H", "", KeyHome},
                      DecodeCase{"CallerEnd", "\x1B[K", "", KeyEnd},
                      DecodeCase{"CallerApplicationDown", "\x1BOB", "", KeyDown},
                      DecodeCase{"CallerDelete", "\x1B[3~", "", KeyDelete},
                      DecodeCase{"CallerPageUpIsNothing", "\x1B[5~", "", ""},
                      DecodeCase{"CallerControlRightIsNothing", "\x1B[1;5Cq", "", "", "q"},
                      DecodeCase{"CallerUnknownFinal", "\x1B[Z", "", ""},
                      DecodeCase{"CallerTwoKeysComeOneAtATime", "\x1B[A\x1BOB", "", KeyUp, KeyDown},
                      DecodeCase{"CallerEscThenLetter", "\x1Bx", "", "", "x"},
                      DecodeCase{"CallerEscThenEnter", "\x1B\r", "", "", "\r"},
                      DecodeCase{"CallerLetter", "a", "", "a"},
                      DecodeCase{"CallerNul", std::string(1, '\0'), "", std::string(1, '\0')},
                      DecodeCase{"LocalKeyBeforeTheCallersSequence", "\x1B[A", "q", "q", KeyUp},
                      DecodeCase{"LocalDownArrow", "", KeyDown, KeyDown},
                      DecodeCase{"LocalDelete", "", KeyDelete, KeyDelete},
                      DecodeCase{"LocalF1", "", std::string{'\0', ';'}, ""},
                      DecodeCase{"LocalPgUp", "", std::string{'\0', 'I'}, ""},
                      DecodeCase{"LocalEscIsSwallowed", "", kEsc, ""},
                      DecodeCase{"LocalLetter", "", "q", "q"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The caller's bytes in pieces: each piece arrives after the program has waited so long.
struct Arrival {
    // A total since the case began, not a gap since the previous piece. Arrivals at 1, 10 and 19
    // are therefore 9 ticks apart after the first.
    int32_t afterTicks;
    std::string bytes;
};

struct SplitCase {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<std::string> keys;  // what reads give, one read a key
    // The total over all reads of the case, including the waits between them.
    int32_t ticksWaited;
};

// A lone ESC gets one tick for what follows; once ESC [ or ESC O has come, each
// further byte gets 9 ticks (half a second), so a slow link's split arrow stays an arrow.
TEST(PollKeyDecoded, SplitSequenceWaitsOneTickAfterEscAndNineForEachLaterByte) {
    // The allowance is inclusive and starts again with each byte. After ESC [ a B at tick 9 still
    // makes KeyDown, but at tick 10 the sequence has been given up at tick 9, the read has
    // returned an empty string and B is a plain key. With ESC, [, 3 and ~ at ticks 0, 1, 10 and 19
    // the waits are 1 + 9 + 9 = 19 ticks, and the result is KeyDelete.
    const SplitCase cases[] = {
        {"rest within a tick", {{0, kEsc}, {1, "[B"}}, {KeyDown}, 1},
        {"one byte a tick", {{0, kEsc}, {1, "["}, {2, "1"}, {3, ";"}, {4, "5C"}, {4, "z"}}, {"", "z"}, 4},
        {"ESC, a pause, then [B: three keys", {{0, kEsc}, {2, "[B"}}, {"", "[", "B"}, 2},
        {"arrow split after ESC [ by 200 ms", {{0, "\x1B["}, {4, "B"}}, {KeyDown}, 4},
        {"final byte at the ninth tick", {{0, "\x1B["}, {9, "B"}}, {KeyDown}, 9},
        {"final byte at the tenth tick: dropped sequence, then B", {{0, "\x1B["}, {10, "B"}}, {"", "B"}, 10},
        {"application mode split", {{0, "\x1BO"}, {9, "A"}}, {KeyUp}, 9},
        {"each byte its own nine ticks", {{0, kEsc}, {1, "["}, {10, "3"}, {19, "~"}}, {KeyDelete}, 19},
        {"parameters then a late final byte", {{0, "\x1B[1"}, {10, "~"}}, {"", "~"}, 10},
    };
    for (const auto& c : cases) {
        DoorHarness h;
        for (const Arrival& a : c.arrivals) {
            // Pieces for tick 0 are queued directly so that the first read finds them without
            // waiting. The callback runs later, inside a read or wait, so it carries its own copy
            // of the bytes.
            if (a.afterTicks == 0) h.platform.QueueReceived(a.bytes);
            else h.platform.AfterWaited(a.afterTicks, [&h, bytes = a.bytes] { h.platform.QueueReceived(bytes); });
        }
        // The first read goes without WaitForInput, so a wait during it comes from the decoding
        // alone. The later reads need WaitForInput because a poll returns an empty string at once
        // when nothing has arrived.
        std::vector<std::string> keys{PollKeyDecoded(h.door)};
        while (keys.size() < c.keys.size()) {
            WaitForInput(h.door);
            keys.push_back(PollKeyDecoded(h.door));
        }
        EXPECT_EQ(keys, c.keys) << c.name;
        EXPECT_EQ(h.platform.ticksWaited, c.ticksWaited) << c.name;
    }
}

TEST(PollKeyDecoded, SplitSequenceSleepsInOneTimeSliceUntilItsNextByte) {
    DoorHarness h;
    h.platform.QueueReceived("\x1B[");
    h.platform.AfterWaited(6, [&] { h.platform.QueueReceived("A"); });
    EXPECT_EQ(PollKeyDecoded(h.door), KeyUp);
    // One slice is asked for the whole 9-tick allowance, and the byte arriving at tick 6 ends it
    // early. Sleeping tick by tick would count six slices here.
    EXPECT_EQ(h.platform.timeSlicesReleased, 1);
    EXPECT_EQ(h.platform.lastTimeSliceTicks, 9);
}

// Without time slices given up the door waits tick by tick, for just as long.
TEST(PollKeyDecoded, SplitSequenceWaitsAsLongWithTimeSlicesOff) {
    // One arrival on each side of the limit: tick 9 completes the arrow and tick 10 is too late.
    // Both cases wait 9 ticks, because the read gives up before the late byte comes.
    for (const int32_t late : {9, 10}) {
        DoorHarness h;
        h.door.settings.numbers.releaseTimeSlices = 0;
        h.platform.QueueReceived("\x1B[");
        h.platform.AfterWaited(late, [&] { h.platform.QueueReceived("B"); });
        EXPECT_EQ(PollKeyDecoded(h.door), late == 9 ? KeyDown : "") << late;
        EXPECT_EQ(h.platform.ticksWaited, 9) << late;
        EXPECT_EQ(h.platform.timeSlicesReleased, 0);
    }
}

// A time slice that ends at once, as one does while a sysop's key or a signal waits.
class InstantSlicePlatform : public testing::ScriptedPlatform {
public:
    // Counts the call but lets no time pass, so the clock can move only through the door's plain
    // tick waits.
    void ReleaseTimeSlice(int32_t) override { ++timeSlicesReleased; }
};

TEST(PollKeyDecoded, SplitSequenceWaitsItsTicksWithoutSpinningWhenTimeSlicesEndAtOnce) {
    InstantSlicePlatform platform;
    // The door is put together by hand because it has to run on the subclass above. Settings are
    // built and PrepareDoor is called before the first read.
    Door door{platform};
    door.settings = BuildDoorSettings(testing::TestCaller(), platform);
    testing::PrepareDoor(door, platform, 0);
    platform.SetMaxWaitTicks(100);
    platform.QueueReceived("\x1B[");
    platform.AfterWaited(10, [&] { platform.QueueReceived("B"); });
    EXPECT_EQ(PollKeyDecoded(door), "");
    EXPECT_EQ(platform.ticksWaited, 9);
    EXPECT_EQ(platform.timeSlicesReleased, 9) << "one slice, then a tick's plain wait, each tick";
}

TEST(PollKeyDecoded, LoneEscWaitsOneTickThenLaterBytesAreOrdinaryKeys) {
    DoorHarness h;
    h.platform.QueueReceived(kEsc);
    h.platform.AfterWaited(2, [&] { h.platform.QueueReceived("[A"); });
    EXPECT_EQ(PollKeyDecoded(h.door), "");
    EXPECT_EQ(h.platform.ticksWaited, 1);
    // Brings the total from 1 to 2 ticks, the moment at which the late bytes are queued. By then
    // the ESC has been given up, so they can no longer join it.
    h.platform.WaitTicks(1);
    EXPECT_EQ(PollKeyDecoded(h.door), "[");
    EXPECT_EQ(PollKeyDecoded(h.door), "A");
}

TEST(PollKeyDecoded, PollsWithoutWaitingWhenNothingIsThere) {
    DoorHarness h;
    EXPECT_EQ(PollKeyDecoded(h.door), "");
    EXPECT_EQ(h.platform.ticksWaited, 0);
}

TEST(PollKeyDecodedWithEsc, LoneEscComesBackAsEscAndTheNextByteStays) {
    DoorHarness h;
    // The literal is split because a b directly after \x1B would be read as another hex digit. The
    // first ESC is settled by the second one already waiting and costs no tick, whereas the single
    // ESC queued further down has nothing behind it and costs one.
    h.platform.QueueReceived("\x1B\x1B" "b");
    EXPECT_EQ(PollKeyDecodedWithEsc(h.door), kEsc);
    EXPECT_EQ(h.platform.ticksWaited, 0);
    EXPECT_EQ(KeyWaiting(h.door), 1) << "the byte after the ESC is still to be read";
    EXPECT_EQ(PollKeyDecodedWithEsc(h.door), kEsc);
    EXPECT_EQ(GetKeyDecoded(h.door), "b");
    h.platform.QueueReceived(kEsc);
    EXPECT_EQ(PollKeyDecodedWithEsc(h.door), kEsc);
    EXPECT_EQ(h.platform.ticksWaited, 1);
}

// A hostile caller sending one sequence without end: it never becomes keys,
// its bytes are not kept, and the watchdog still gets its turn.
TEST(PollKeyDecoded, EndlessSequenceIsDroppedWhileTheWatchdogGoesOn) {
    const size_t flood = 100'000;
    {
        DoorHarness h;
        h.platform.QueueReceived("\x1B[" + std::string(flood, '1') + "Az");
        std::string key;
        // Run gives an empty optional when the lambda returns by itself and a value when the door
        // ends the call inside it. GetKeyDecoded reads on past the dropped sequence, so it returns
        // z and not an empty string.
        auto ended = h.Run([&] { key = GetKeyDecoded(h.door); });
        EXPECT_FALSE(ended.has_value());
        EXPECT_EQ(key, "z");
        EXPECT_EQ(h.platform.ticksWaited, 0);
    }
    DoorHarness h;
    h.platform.QueueReceived("\x1B[" + std::string(flood, ';'));
    // The carrier drops by poll count and not by ticks waited, because with the whole flood
    // already queued no tick passes while it is read. The 18 ticks at the end are the pause after
    // the carrier message.
    h.platform.onKeyPoll = [&](int polls) {
        if (polls == 100) h.platform.carrier = false;
    };
    auto ended = h.Run([&] { GetKeyDecoded(h.door); });
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(h.platform.ticksWaited, 18) << "the lost carrier was seen in the middle of the flood";
}

// Without decoding, the caller's arrow stays three separate keys, while the local extended key
// comes back whole as its two characters.
TEST(GetKey, ReturnsExtendedAndEscKeysUntranslated) {
    DoorHarness h;
    h.platform.QueueLocalKey(std::string{'\0', ';'});
    h.platform.QueueReceived("\x1B[B");
    EXPECT_EQ(GetKey(h.door), std::string({'\0', ';'}));
    EXPECT_EQ(GetKey(h.door), kEsc);
    EXPECT_EQ(GetKey(h.door), "[");
    EXPECT_EQ(GetKey(h.door), "B");
}

TEST(GetKey, WaitsForAKeyThatArrivesLater) {
    DoorHarness h;
    h.platform.AfterWaited(40, [&] { h.platform.QueueReceived("y"); });
    EXPECT_EQ(GetKey(h.door), "y");
    EXPECT_EQ(h.platform.ticksWaited, 40);
}

// The caller's ESC followed by a letter is what a local console reports as an
// Alt key; from the line it must stay two plain keys and never reach the hot keys.
TEST(CallerBytes, EscAndLetterFromTheLineNeverActAsSysopHotKeys) {
    for (const std::string letter : {"x", "r", "h", "j", "c", "-", "=", "X", "H"}) {
        // A new door for each letter, so an effect of one combination cannot hide or cause a
        // failure in the next.
        DoorHarness h;
        // Taken before the bytes arrive, so that a change to the caller's time made by either key
        // would show in the comparison below.
        const int minutes = MinutesLeft(h.door);
        h.platform.QueueReceived(kEsc + letter);
        std::string first, second;
        auto ended = h.Run([&] {
            first = GetKey(h.door);
            second = GetKey(h.door);
        });
        EXPECT_FALSE(ended.has_value()) << letter;
        EXPECT_EQ(first, kEsc) << letter;
        EXPECT_EQ(second, letter);
        EXPECT_EQ(h.platform.shellRuns, 0) << letter;
        EXPECT_TRUE(h.platform.dtrHistory.empty()) << letter;
        EXPECT_EQ(h.door.settings.numbers.chatActive, 0);
        EXPECT_EQ(MinutesLeft(h.door), minutes) << letter;
    }
}

TEST(CallerBytes, EscAndLetterThroughTheDecoderAreEscThenTheLetterWithNoSideEffect) {
    DoorHarness h;
    h.platform.QueueReceived("\x1Bh\x1Bx");
    std::vector<std::string> keys;
    auto ended = h.Run([&] {
        // Polling is enough because all four bytes are queued. Each ESC takes a read that returns
        // an empty string, which is why two letters need four reads.
        for (int i = 0; i < 4; ++i) keys.push_back(PollKeyDecoded(h.door));
    });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "h", "", "x"}));
    EXPECT_TRUE(h.platform.dtrHistory.empty());
    EXPECT_EQ(h.platform.shellRuns, 0);
}

// Inactivity: with the default 120 units the warning comes after 91, the hang-up after 121.
struct IdleCase {
    // Clock reading at which the wait begins; a value near the end of the day makes the wait cross
    // midnight.
    int32_t startTick;
    int32_t keyAfter;  // ticks waited before the caller types
    bool warned;
};

class InactivityWarning : public ::testing::TestWithParam<IdleCase> {};

// The warning hangs on whole units: a key after 90 * 18 + 17 = 1637 ticks still falls in unit 90
// and brings no warning, while one after 1638 ticks falls in unit 91 and finds the warning already
// sent. In either case the key itself must survive to be read.
TEST_P(InactivityWarning, ComesOnlyAfterMoreThanNinetyUnits) {
    const IdleCase& c = GetParam();
    DoorHarness h;
    h.SetClock(c.startTick);
    h.platform.AfterWaited(c.keyAfter, [&] { h.platform.QueueReceived("k"); });
    auto ended = h.Run([&] { WaitForInput(h.door); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(Count(h.platform.sent, kIdleWarning), c.warned ? 1 : 0);
    EXPECT_EQ(Count(h.platform.sent, "\a"), c.warned ? 1 : 0) << "the warning rings the bell";
    EXPECT_EQ(PollKey(h.door), "k") << "a key after the warning is returned normally";
}

// In the midnight rows 900 ticks, or 50 units, pass before the clock wraps. Another 40 units make
// 90 and stay silent, and 41 make 91 and warn, so the elapsed time must take the wrap into
// account.
INSTANTIATE_TEST_SUITE_P(Units, InactivityWarning,
                         ::testing::Values(IdleCase{0, 90 * 18 + 17, false},  // unit 90
                                           IdleCase{0, 91 * 18, true},        // unit 91
                                           IdleCase{0, 120 * 18 + 17, true},
                                           // Across midnight: the wait starts 50 units before it.
                                           IdleCase{kTicksPerDay - 900, 900 + 40 * 18 + 17, false},
                                           IdleCase{kTicksPerDay - 900, 900 + 41 * 18, true}));

TEST(Inactivity, HangsUpAfterMoreThanOneHundredTwentyUnits) {
    DoorHarness h;
    int32_t tickOfHangUpText = -1;
    h.platform.onKeyPoll = [&](int) {
        if (tickOfHangUpText < 0 && h.platform.sent.find(kIdleHangUp) != std::string::npos) {
            tickOfHangUpText = h.platform.ReadTickCount();
        }
    };
    // The wait does not return here: the door ends the call from inside it. The clock then stands
    // at 2178 + 54 + 55 = 2287 ticks, and the log shows DTR raised again before the line is
    // closed.
    auto ended = h.Run([&] { WaitForInput(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_EQ(Count(h.platform.sent, kIdleWarning), 1) << "warned once per wait";
    EXPECT_NE(h.platform.sent.find(kIdleHangUp), std::string::npos);
    // Hang-up text at unit 121, 54 ticks of pause, then DTR low for 55 ticks.
    EXPECT_EQ(h.platform.ReadTickCount(), 121 * 18 + 54 + 55);
    EXPECT_EQ(h.platform.log, "dtr-down;dtr-up;close;");
}

TEST(Inactivity, HangUpCountsCorrectlyAcrossMidnight) {
    DoorHarness h;
    h.SetClock(kTicksPerDay - 900);  // unit 87341, 50 units before midnight
    auto ended = h.Run([&] { WaitForInput(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_NE(h.platform.sent.find(kIdleHangUp), std::string::npos);
    // The clock has started again from zero, so only the 71 units after midnight show in it; with
    // the 50 before, they make the 121 that trigger the hang-up.
    EXPECT_EQ(h.platform.ReadTickCount(), 71 * 18 + 54 + 55);
}

TEST(Inactivity, CountStartsAfreshAtEveryWait) {
    DoorHarness h;
    // Two idle stretches of 90 units each: together far past the warning, alone never.
    h.platform.AfterWaited(90 * 18, [&] { h.platform.QueueReceived("a"); });
    // Counted from the start of the test, so this is 90 units after the first key and not 180.
    h.platform.AfterWaited(180 * 18, [&] { h.platform.QueueReceived("b"); });
    auto ended = h.Run([&] {
        EXPECT_EQ(GetKey(h.door), "a");
        EXPECT_EQ(GetKey(h.door), "b");
    });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(Count(h.platform.sent, kIdleWarning), 0);
}

// The caller waits while the sysop chats or shells: the wait they broke into
// must not count that time as the caller's idling.
enum class SysopBreak { Chat, Shell };

struct BrokenWait : DoorHarness {
    // Idle for 60 units, then 300 units of the sysop's chat or shell.
    explicit BrokenWait(SysopBreak kind) {
        // The callbacks hold a pointer to this object, so it must stay where it was built and not
        // be copied or moved.
        platform.AfterWaited(60 * 18, [this, kind] {
            platform.QueueAltKey(kind == SysopBreak::Chat ? 46 : 36);
            // Registered from within a callback but still counted from the start, so the ESC comes
            // at unit 360 and ends a chat of 300 units.
            if (kind == SysopBreak::Chat) platform.AfterWaited(360 * 18, [this] { platform.QueueLocalKey(kEsc); });
        });
        // The shell uses up its 300 units while it runs; begun at unit 60, it ends at unit 360
        // just as the chat does.
        platform.onShell = [this] { platform.WaitTicks(300 * 18); };
    }
    static constexpr int32_t kBreakEnds = 360 * 18 + 18;  // and the pause before the game's screen comes back
};

class InactivityAfterSysopBreak : public ::testing::TestWithParam<SysopBreak> {};

TEST_P(InactivityAfterSysopBreak, KeyAfterTheBreakIsReturnedWithoutWarningOrHangUp) {
    BrokenWait h(GetParam());
    // The 60 units before the break and the 80 after it would together pass the 120 limit even if
    // the break itself were left out. The key therefore gets through only if the count starts
    // again from zero, not if it is merely paused.
    h.platform.AfterWaited(BrokenWait::kBreakEnds + 80 * 18, [&] { h.platform.QueueReceived("k"); });
    std::string key;
    auto ended = h.Run([&] { key = GetKey(h.door); });
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(key, "k");
    EXPECT_EQ(Count(h.platform.sent, kIdleWarning), 0);
}

TEST_P(InactivityAfterSysopBreak, IdleCountRestartsWhenTheBreakEnds) {
    BrokenWait h(GetParam());
    auto ended = h.Run([&] { WaitForInput(h.door); });
    ASSERT_EQ(ended, 0);
    // The text that closes the break splits the output in two: no warning may stand before it, and
    // exactly one must follow it.
    const size_t breakEnd = h.platform.sent.find(GetParam() == SysopBreak::Chat ? "Sysop Chat Mode Ended."
                                                                                : "Thanks for Waiting!");
    ASSERT_NE(breakEnd, std::string::npos);
    EXPECT_EQ(Count(h.platform.sent.substr(0, breakEnd), kIdleWarning), 0);
    EXPECT_EQ(Count(h.platform.sent.substr(breakEnd), kIdleWarning), 1) << "warned afresh before the hang-up";
    EXPECT_GE(h.platform.ticksWaited, BrokenWait::kBreakEnds + 121 * 18);
    // The bounds leave one unit of play, because the break need not end on a unit boundary. The
    // upper one also allows for the hang-up's pauses of 54 and 55 ticks.
    EXPECT_LT(h.platform.ticksWaited, BrokenWait::kBreakEnds + 122 * 18 + 54 + 55);
}

INSTANTIATE_TEST_SUITE_P(Breaks, InactivityAfterSysopBreak, ::testing::Values(SysopBreak::Chat, SysopBreak::Shell),
                         [](const auto& tc) { return tc.param == SysopBreak::Chat ? "Chat" : "Shell"; });

TEST(Inactivity, KeyAlreadyWaitingReturnsAtOnce) {
    DoorHarness h;
    h.platform.QueueLocalKey("k");
    WaitForInput(h.door);
    EXPECT_EQ(h.platform.ticksWaited, 0);
    EXPECT_EQ(h.platform.timeSlicesReleased, 0);
}

TEST(Inactivity, TimeSlicesAreGivenUpOnlyWhenSwitchedOn) {
    DoorHarness on;
    UpdateCallTime(on.door);  // the minutes field shown, as every print leaves it
    on.platform.AfterWaited(5, [&] { on.platform.QueueLocalKey("k"); });
    WaitForInput(on.door);
    EXPECT_EQ(on.platform.timeSlicesReleased, 1) << "one sleep until the key came";
    EXPECT_EQ(on.platform.ticksWaited, 5);

    DoorHarness off;
    off.door.settings.numbers.releaseTimeSlices = 0;
    // With time slices off, the key is brought in at the fiftieth poll and not after a number of
    // ticks, so the test does not depend on how the door passes the time.
    off.platform.onKeyPoll = [&](int polls) {
        if (polls == 50) off.platform.QueueLocalKey("k");
    };
    WaitForInput(off.door);
    EXPECT_EQ(off.platform.timeSlicesReleased, 0);
}

// --- Sleeping to the next deadline ---

// The door as it slept before it named its deadlines: one tick a time slice.
class TickByTickPlatform : public testing::ScriptedPlatform {
public:
    // Ignores the length asked for, so the door wakes and checks everything at each tick. That
    // makes it the yardstick for the longer sleeps.
    void ReleaseTimeSlice(int32_t) override { ScriptedPlatform::ReleaseTimeSlice(1); }
};

// What the caller and the sysop saw change during one idle wait, and at which tick.
struct WaitEvents {
    // Ticks waited, paired with either the new minutes field or the bytes just sent. Ticks waited
    // are used because the clock wraps at midnight.
    std::vector<std::pair<int32_t, std::string>> changes;
    int slices = 0;
};

// A whole idle wait of 121 units on `platform`: the minutes field goes 4, 3, 2,
// the idle warning, the time warning and the cut-off come, all at their own ticks.
WaitEvents IdleWaitOn(testing::ScriptedPlatform& platform, int32_t startTick) {
    Door door{platform};
    door.settings = BuildDoorSettings(testing::TestCaller(), platform);
    testing::PrepareDoor(door, platform, 0);
    door.settings.texts.minutesText = "4";
    // The clock is set before StartTimeLimit so that the time limit and the idle wait begin at the
    // same tick.
    platform.SetTicks(startTick);
    StartTimeLimit(door);
    platform.SetMaxWaitTicks(10'000);
    WaitEvents events;
    std::string field;
    size_t sentSize = 0;
    // Looks for changes at each key poll, and the first poll records the field as it stands
    // because nothing has been seen yet. The callback refers to locals of this function and stays
    // set on the platform, so each wait needs a platform of its own.
    platform.onKeyPoll = [&](int) {
        const std::string now = door.video.RowText(25).substr(71, 9);
        if (now != field) events.changes.emplace_back(platform.ticksWaited, "field" + now);
        if (platform.sent.size() != sentSize) events.changes.emplace_back(platform.ticksWaited, platform.sent.substr(sentSize));
        field = now;
        sentSize = platform.sent.size();
    };
    EXPECT_EQ(testing::RunUntilEnd([&] { WaitForInput(door); }), 0);
    events.slices = platform.timeSlicesReleased;
    return events;
}

TEST(DeadlineSleep, EveryWarningMinuteAndTheCutOffComeAtTheSameTickAsWhenWakingEveryTick) {
    // Starts at the beginning, in the middle and on the last tick of a unit, then with midnight
    // about 50 units into the wait and finally 3 ticks after its start. A deadline worked out from
    // the wrong phase or across the wrap would shift an event by some ticks.
    for (const int32_t start : {0, 7, 17, kTicksPerDay - 50 * 18 - 5, kTicksPerDay - 3}) {
        TickByTickPlatform everyTick;
        testing::ScriptedPlatform deadlines;
        const WaitEvents before = IdleWaitOn(everyTick, start);
        const WaitEvents now = IdleWaitOn(deadlines, start);
        EXPECT_EQ(now.changes, before.changes) << "starting at tick " << start;
        ASSERT_GE(before.changes.size(), 5u) << "the wait showed its minutes, warnings and cut-off";
        // The yardstick must really have woken at nearly every tick: 121 * 18 - 18 is 2160 slices,
        // against at most 8 when sleeping to deadlines. Without this check two equally lazy waits
        // could agree and prove nothing.
        EXPECT_GT(before.slices, 121 * 18 - 18);
        EXPECT_LE(now.slices, 8) << "starting at tick " << start;
    }
}

TEST(DeadlineSleep, WaitingForAKeyTakesFewTimeSlices) {
    DoorHarness h;
    h.platform.AfterWaited(80 * 18, [&] { h.platform.QueueReceived("k"); });
    EXPECT_EQ(GetKeyDecoded(h.door), "k");
    EXPECT_EQ(h.platform.ticksWaited, 80 * 18);
    EXPECT_LE(h.platform.timeSlicesReleased, 3) << "the minutes field changes once in 80 units";
    EXPECT_GT(h.platform.lastTimeSliceTicks, 18);
}

TEST(DeadlineSleep, WithoutAStatusBarTheFirstSleepRunsToTheIdleWarning) {
    DoorHarness h;
    h.door.settings.numbers.statusBarOn = 0;
    h.SetClock(5);
    // With the clock at 5, unit 91 begins at tick 1638, which is 1633 ticks away. The key comes
    // one tick later, so the first slice ends at the warning and the second at the key.
    h.platform.AfterWaited(91 * 18 - 5 + 1, [&] { h.platform.QueueReceived("k"); });
    WaitForInput(h.door);
    EXPECT_EQ(h.platform.timeSlicesReleased, 2);
    EXPECT_EQ(Count(h.platform.sent, kIdleWarning), 1);
}

TEST(Inactivity, CarrierLostDuringAWaitEndsTheCallWithoutHangingUp) {
    DoorHarness h;
    std::string statusRow;
    h.platform.AfterWaited(100, [&] { h.platform.carrier = false; });
    // Reads the status row one tick after the carrier drops, while the door is still in its
    // 18-tick pause and the message is on the screen.
    h.platform.AfterWaited(101, [&] { statusRow = h.Row(25); });
    auto ended = h.Run([&] { WaitForInput(h.door); });
    ASSERT_EQ(ended, 0);
    EXPECT_NE(statusRow.find("No Carrier, Communication Lost."), std::string::npos);
    EXPECT_EQ(h.platform.ticksWaited, 100 + 18) << "18 ticks of pause after the message";
    EXPECT_EQ(h.platform.log, "close;") << "DTR untouched";
    EXPECT_EQ(h.platform.sent, "") << "nothing sent to a dead line";
}

TEST(Inactivity, CarrierIsIgnoredWhenTheWatchIsOff) {
    DoorHarness h;
    h.door.settings.numbers.carrierWatch = 0;
    // The carrier is gone before the wait begins, so only the switched-off watch keeps the call
    // alive for the 30 ticks until the key.
    h.platform.carrier = false;
    h.platform.AfterWaited(30, [&] { h.platform.QueueLocalKey("k"); });
    auto ended = h.Run([&] { EXPECT_EQ(GetKey(h.door), "k"); });
    EXPECT_FALSE(ended.has_value());
}

TEST(FlushInput, DrainsTheLineAndTheKeyboard) {
    DoorHarness h;
    h.platform.QueueReceived("abc");
    h.platform.QueueLocalKeys("xyz");
    FlushInput(h.door);
    // Counts the flush of the line itself; the poll after it shows that neither the line nor the
    // keyboard has anything left.
    EXPECT_EQ(h.platform.flushes, 1);
    EXPECT_EQ(PollKey(h.door), "");
}

TEST(FlushInput, LocalModeOnlyDrainsTheKeyboard) {
    DoorHarness h(0, /*lineOpen=*/false);
    h.platform.QueueLocalKeys("xyz");
    FlushInput(h.door);
    // With no line open there is nothing to flush, but the keyboard must still be emptied, so it
    // is asked directly.
    EXPECT_EQ(h.platform.flushes, 0);
    EXPECT_FALSE(h.platform.LocalKeyWaiting());
}

}  // namespace
}  // namespace gw
