#include "door/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/watchdog.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::Count;
using testing::DoorHarness;

const std::string kEsc = "\x1B";
const std::string kIdleWarning = "**** Warning - User inactivity timeout in 30 seconds.";
const std::string kIdleHangUp = "**** User inactivity timeout, Hanging Up...";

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

struct DecodeCase {
    const char* name;
    std::string received;  // from the caller's line
    std::string local;     // one local key, or empty
    std::string expected;
};

class PollKeyDecodedTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PollKeyDecodedTable, TranslatesAndLeavesNothingBehind) {
    const DecodeCase& c = GetParam();
    DoorHarness h;
    h.platform.QueueReceived(c.received);
    if (!c.local.empty()) h.platform.QueueLocalKey(c.local);
    EXPECT_EQ(PollKeyDecoded(h.door), c.expected);
    EXPECT_EQ(PollKey(h.door), "") << "bytes of the sequence were left behind";
    EXPECT_EQ(h.platform.sent, "") << "decoding echoes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PollKeyDecodedTable,
    ::testing::Values(DecodeCase{"CallerUp", "\x1B[A", "", KeyUp},
                      DecodeCase{"CallerDown", "\x1B[B", "", KeyDown},
                      DecodeCase{"CallerRight", "\x1B[C", "", KeyRight},
                      DecodeCase{"CallerLeft", "\x1B[D", "", KeyLeft},
                      DecodeCase{"CallerHome", "\x1B[H", "", KeyHome},
                      DecodeCase{"CallerEnd", "\x1B[K", "", KeyEnd},
                      DecodeCase{"CallerUnknownFinal", "\x1B[Z", "", ""},
                      DecodeCase{"CallerLoneEsc", "\x1B", "", ""},
                      DecodeCase{"CallerEscThenLetter", "\x1Bx", "", ""},
                      DecodeCase{"CallerLetter", "a", "", "a"},
                      DecodeCase{"CallerNul", std::string(1, '\0'), "", std::string(1, '\0')},
                      DecodeCase{"LocalDownArrow", "", KeyDown, KeyDown},
                      DecodeCase{"LocalDelete", "", KeyDelete, KeyDelete},
                      DecodeCase{"LocalF1", "", std::string{'\0', ';'}, ""},
                      DecodeCase{"LocalPgUp", "", std::string{'\0', 'I'}, ""},
                      DecodeCase{"LocalLetter", "", "q", "q"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(PollKeyDecoded, LoneEscWaitsOneTickThenLaterBytesAreOrdinaryKeys) {
    DoorHarness h;
    h.platform.QueueReceived(kEsc);
    h.platform.AfterWaited(2, [&] { h.platform.QueueReceived("[A"); });
    EXPECT_EQ(PollKeyDecoded(h.door), "");
    EXPECT_EQ(h.platform.ticksWaited, 1);
    h.platform.WaitTicks(1);
    EXPECT_EQ(PollKeyDecoded(h.door), "[");
    EXPECT_EQ(PollKeyDecoded(h.door), "A");
}

TEST(PollKeyDecoded, PollsWithoutWaitingWhenNothingIsThere) {
    DoorHarness h;
    EXPECT_EQ(PollKeyDecoded(h.door), "");
    EXPECT_EQ(h.platform.ticksWaited, 0);
}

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
        DoorHarness h;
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

TEST(CallerBytes, EscAndLetterThroughTheDecoderAreSwallowedWithNoSideEffect) {
    DoorHarness h;
    h.platform.QueueReceived("\x1Bh\x1Bx");
    auto ended = h.Run([&] {
        EXPECT_EQ(PollKeyDecoded(h.door), "");
        EXPECT_EQ(PollKeyDecoded(h.door), "");
    });
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(h.platform.dtrHistory.empty());
}

// Inactivity: with the default 120 units the warning comes after 91, the hang-up after 121.
struct IdleCase {
    int32_t startTick;
    int32_t keyAfter;  // ticks waited before the caller types
    bool warned;
};

class InactivityWarning : public ::testing::TestWithParam<IdleCase> {};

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
    EXPECT_EQ(h.platform.ReadTickCount(), 71 * 18 + 54 + 55);
}

TEST(Inactivity, CountStartsAfreshAtEveryWait) {
    DoorHarness h;
    // Two idle stretches of 90 units each: together far past the warning, alone never.
    h.platform.AfterWaited(90 * 18, [&] { h.platform.QueueReceived("a"); });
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
        platform.AfterWaited(60 * 18, [this, kind] {
            platform.QueueAltKey(kind == SysopBreak::Chat ? 46 : 36);
            if (kind == SysopBreak::Chat) platform.AfterWaited(360 * 18, [this] { platform.QueueLocalKey(kEsc); });
        });
        platform.onShell = [this] { platform.WaitTicks(300 * 18); };
    }
    static constexpr int32_t kBreakEnds = 360 * 18;
};

class InactivityAfterSysopBreak : public ::testing::TestWithParam<SysopBreak> {};

TEST_P(InactivityAfterSysopBreak, KeyAfterTheBreakIsReturnedWithoutWarningOrHangUp) {
    BrokenWait h(GetParam());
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
    const size_t breakEnd = h.platform.sent.find(GetParam() == SysopBreak::Chat ? "Sysop Chat Mode Ended."
                                                                                : "Thanks for Waiting!");
    ASSERT_NE(breakEnd, std::string::npos);
    EXPECT_EQ(Count(h.platform.sent.substr(0, breakEnd), kIdleWarning), 0);
    EXPECT_EQ(Count(h.platform.sent.substr(breakEnd), kIdleWarning), 1) << "warned afresh before the hang-up";
    EXPECT_GE(h.platform.ticksWaited, BrokenWait::kBreakEnds + 121 * 18);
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
    on.platform.AfterWaited(5, [&] { on.platform.QueueLocalKey("k"); });
    WaitForInput(on.door);
    EXPECT_EQ(on.platform.timeSlicesReleased, 5);

    DoorHarness off;
    off.door.settings.numbers.releaseTimeSlices = 0;
    off.platform.onKeyPoll = [&](int polls) {
        if (polls == 50) off.platform.QueueLocalKey("k");
    };
    WaitForInput(off.door);
    EXPECT_EQ(off.platform.timeSlicesReleased, 0);
}

TEST(Inactivity, CarrierLostDuringAWaitEndsTheCallWithoutHangingUp) {
    DoorHarness h;
    std::string statusRow;
    h.platform.AfterWaited(100, [&] { h.platform.carrier = false; });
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
    EXPECT_EQ(h.platform.flushes, 1);
    EXPECT_EQ(PollKey(h.door), "");
}

TEST(FlushInput, LocalModeOnlyDrainsTheKeyboard) {
    DoorHarness h(0, /*lineOpen=*/false);
    h.platform.QueueLocalKeys("xyz");
    FlushInput(h.door);
    EXPECT_EQ(h.platform.flushes, 0);
    EXPECT_FALSE(h.platform.LocalKeyWaiting());
}

}  // namespace
}  // namespace gw
