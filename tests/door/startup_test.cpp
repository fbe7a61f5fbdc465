#include "door/startup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "door/watchdog.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::DoorHarness;
using testing::RunUntilEnd;
using testing::ScriptedPlatform;
using testing::TestCaller;

const std::string kTimeUp = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
const std::string kAttributesOff = "\x1B[0m";

// A door taken through the whole start-up for one caller and board line setting.
struct StartedDoor {
    StartedDoor(const CallerInfo& caller, int16_t linkMode, int16_t irq = 0, bool fossil = false) {
        platform.fossil = fossil;
        platform.SetMaxWaitTicks(100'000);
        const DoorSettings settings = BuildDoorSettings(caller, platform);
        ended = RunUntilEnd([&] { StartDoor(door, settings, linkMode, /*flowControl=*/2, irq); });
    }
    std::string Cells(int row, int column, int width) {
        return door.video.RowText(row).substr(column - 1, width);
    }

    ScriptedPlatform platform;
    Door door{platform};
    std::optional<int> ended;
};

CallerInfo Caller(const std::string& port, const std::string& graphics = "1",
                  const std::string& minutes = "45") {
    CallerInfo caller = TestCaller();
    caller.portText = port;
    caller.graphicsText = graphics;
    caller.minutesText = minutes;
    return caller;
}

struct LinkCase {
    const char* name;
    std::string port;
    int16_t linkMode;
    int16_t irq;
    bool fossilInstalled;
    // Expected:
    bool opened;
    bool fossilLink;
    int16_t linkModeAfter;
    bool localMode;
    int probes;
    std::string statusText;  // row 25 from column 42
};

class LinkChoice : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkChoice, OpensTheLineTheBoardAskedFor) {
    const LinkCase& c = GetParam();
    StartedDoor d(Caller(c.port), c.linkMode, c.irq, c.fossilInstalled);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(d.platform.linkOpen, c.opened);
    EXPECT_EQ(d.door.portOpen, c.opened);
    EXPECT_EQ(d.door.linkMode, c.linkModeAfter);
    EXPECT_EQ(d.door.localMode, c.localMode);
    EXPECT_EQ(d.platform.fossilProbes, c.probes);
    EXPECT_EQ(d.Cells(25, 42, static_cast<int>(c.statusText.size()) + 1), c.statusText + " ");
    EXPECT_EQ(d.door.settings.texts.speedText, c.fossilLink ? "2400 (Fossil)" : "2400");
    if (c.opened) {
        EXPECT_EQ(d.platform.openedPort, ParseInteger(c.port));
        EXPECT_EQ(d.platform.openedIrq, c.irq);
        EXPECT_EQ(d.platform.openedFlowControl, 2);
        EXPECT_EQ(d.platform.openedFossil, c.fossilLink);
        EXPECT_EQ(d.platform.carrierWatchMode, 1) << "output must never hang on a dead line";
        EXPECT_EQ(d.platform.log, "open;attach;") << "the console comes only once the line is settled";
    } else {
        EXPECT_EQ(d.platform.carrierWatchMode, -1);
        EXPECT_EQ(d.platform.log, "attach;");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LinkChoice,
    ::testing::Values(
        //      name                  port  mode irq fossil  opened fossil after local probes status
        LinkCase{"Port0IsLocalMode", "0", 0, 0, true, false, false, kLinkNone, true, 0, "Local Mode"},
        LinkCase{"NoFossilFallsBackToTheUart", "2", 0, 0, false, true, false, kLinkDirect, false, 1, "2400"},
        LinkCase{"FossilAnswers", "1", 0, 0, true, true, true, kLinkFossil, false, 1, "2400 (Fossil)"},
        LinkCase{"DirectUartAtABaseAddress", "768", 1, 5, true, true, false, kLinkDirect, false, 0, "2400"},
        LinkCase{"OtherLinkModeOpensNoPort", "1", 2, 0, true, false, false, 2, false, 0, "2400"},
        LinkCase{"NegativeLinkModeOpensNoPort", "3", -1, 0, false, false, false, -1, false, 0, "2400"}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct GraphicsCase {
    std::string text;
    int16_t mode;
    bool resetAtExit;
};

class GraphicsChoice : public ::testing::TestWithParam<GraphicsCase> {};

TEST_P(GraphicsChoice, ModeFromTheTextAndColourResetAtExitOnlyForAnsiAndAvatar) {
    const GraphicsCase& c = GetParam();
    StartedDoor d(Caller("1", c.text), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(d.door.graphicsMode, c.mode);
    d.platform.sent.clear();
    d.door.screen.InterpretText("\x1B[1;31m");
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    EXPECT_EQ(d.platform.sent, c.resetAtExit ? kAttributesOff : "");
    if (c.resetAtExit) {
        EXPECT_EQ(d.door.screen.Attribute(), 7) << "the local screen is reset too";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsChoice,
                         ::testing::Values(GraphicsCase{"1", 1, true}, GraphicsCase{"", 0, false},
                                           GraphicsCase{"0", 0, false}, GraphicsCase{"2", 2, true},
                                           GraphicsCase{"65537", 1, true},  // low 16 bits
                                           GraphicsCase{"-1", -1, true}));

TEST(StartDoor, EndsWithTheStatusBarDrawnAndBothScreensCleared) {
    StartedDoor d(Caller("1", "1"), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(d.platform.sent, "\x1B[0m\x1B[2J");
    EXPECT_EQ(d.Cells(25, 1, 11), " John Smith");
    EXPECT_EQ(d.Cells(25, 72, 9), " 45 min. ");
    EXPECT_EQ(d.door.video.RowText(24), d.door.settings.texts.statusBannerText);
    EXPECT_TRUE(d.door.viewerKeyCheck);
    EXPECT_TRUE(d.platform.consoleAttached);
}

TEST(StartDoor, MinutesTextOfZeroEndsTheCallAtOnceWithTheTimeUpText) {
    for (const std::string minutes : {"0", "-5", "none"}) {
        StartedDoor d(Caller("1", "0", minutes), kLinkDirect);
        ASSERT_EQ(d.ended, 0) << minutes;
        EXPECT_EQ(d.platform.sent, "\a" + kTimeUp) << minutes;
        EXPECT_EQ(d.Cells(24, 70, 10), "Exceeded  ");
        EXPECT_EQ(d.platform.log, "open;attach;dtr-down;dtr-up;close;");
    }
}

TEST(StartDoor, CarrierAlreadyGoneIsNoticedByTheFirstCheck) {
    ScriptedPlatform platform;
    platform.carrier = false;
    Door door(platform);
    const DoorSettings settings = BuildDoorSettings(Caller("1"), platform);
    EXPECT_EQ(RunUntilEnd([&] { StartDoor(door, settings, kLinkDirect, 0, 0); }), 0);
    EXPECT_EQ(platform.ticksWaited, 18);
    EXPECT_EQ(platform.sent, kAttributesOff) << "nothing but the colour reset on the way out";
}

TEST(ExitToBoard, LocalModeClearsTheLocalScreen) {
    StartedDoor d(Caller("0", "2"), 0);
    ASSERT_FALSE(d.ended.has_value());
    d.door.screen.InterpretText("junk");
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(d.door.video.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(d.door.screen.CursorRow(), 1);
    EXPECT_EQ(d.door.screen.CursorColumn(), 1);
    EXPECT_EQ(d.platform.log, "attach;");
}

TEST(ExitToBoard, RemoteCallShowsReturningAndClosesTheLineWithoutDroppingDtr) {
    StartedDoor d(Caller("1", "0"), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    EXPECT_EQ(d.door.video.RowText(25), std::string(28, ' ') + "  Returning to BBS..." + std::string(31, ' '));
    EXPECT_EQ(d.platform.log, "open;attach;close;");
    EXPECT_FALSE(d.platform.linkOpen);
}

TEST(HangUp, LocalModeShowsTheMessageAndTouchesNoLine) {
    DoorHarness h(0, /*lineOpen=*/false);
    HangUp(h.door);
    EXPECT_EQ(h.Cells(25, 33, 14), " Hanging Up...");
    EXPECT_TRUE(h.platform.dtrHistory.empty());
    EXPECT_EQ(h.platform.ticksWaited, 0);
}

TEST(HangUp, RemoteCallHoldsDtrLowForTheSetTicks) {
    DoorHarness h;
    bool lowDuringPause = false;
    h.platform.AfterWaited(30, [&] { lowDuringPause = h.platform.dtrHistory == std::vector<bool>{false}; });
    HangUp(h.door);
    EXPECT_EQ(h.Cells(25, 33, 14), " Hanging Up...");
    EXPECT_EQ(h.platform.dtrHistory, (std::vector<bool>{false, true}));
    EXPECT_TRUE(lowDuringPause);
    EXPECT_EQ(h.platform.ticksWaited, 55);
}

TEST(HangUp, AltHInLocalModeHangsUpWithoutPauseAndClearsTheScreen) {
    DoorHarness h(0, /*lineOpen=*/false);
    h.platform.QueueAltKey(35);
    auto ended = h.Run([&] { CheckCall(h.door); });
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(h.platform.ticksWaited, 0);
    EXPECT_EQ(h.Row(25), std::string(80, ' '));
}

struct NumberCase {
    std::string text;
    int32_t value;
};

class ParseIntegerTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseIntegerTable, ReadsTheDoorsNumberTexts) {
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value) << "\"" << GetParam().text << "\"";
}

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntegerTable,
    ::testing::Values(NumberCase{"", 0}, NumberCase{"   ", 0}, NumberCase{"42", 42}, NumberCase{"  42", 42},
                      NumberCase{"-7", -7}, NumberCase{"12abc", 12}, NumberCase{"abc", 0}, NumberCase{"-", 0},
                      NumberCase{"+5", 0}, NumberCase{"2 3", 2}, NumberCase{"007", 7},
                      NumberCase{"&H1F", 31}, NumberCase{"&h2f8", 760}, NumberCase{"  &HFFFF", 65535},
                      NumberCase{"&H", 0}, NumberCase{"&", 0}, NumberCase{"&H3F8 x", 1016},
                      NumberCase{"&HFFFFFFFF", -1}, NumberCase{"&H123456789", -1},
                      NumberCase{"2147483647", kMax}, NumberCase{"2147483648", kMax},
                      NumberCase{"99999999999999999999", kMax}, NumberCase{"-2147483648", kMin},
                      NumberCase{"-99999999999999999999", kMin}));

}  // namespace
}  // namespace gw
