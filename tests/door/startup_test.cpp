/*
 * Checks how a call starts and ends: which line is opened, who gets the console, what is drawn and
 * sent, and how the line is left. Most tests build a StartedDoor, which turns a CallerInfo into
 * settings, runs StartDoor on a ScriptedPlatform and keeps the outcome; the tests then read the
 * platform's records and the door's screen. The platform's log fixes the order of events, with the
 * line opened before the console is attached. DecideConsole and ParseInteger are also tested
 * alone, as tables of input and result.
 */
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

// A board's call: the door was given a drop file.
LaunchOptions BoardCall() {
    // The path only marks the launch as a board's. The caller's data come from the CallerInfo
    // passed beside it, and without a drop file a caller on port 0 would start in local mode.
    LaunchOptions launch;
    launch.dropFile = "/bbs/node1/DOOR.SYS";
    return launch;
}

// A door taken through the whole start-up for one caller, command line and board line setting.
struct StartedDoor {
    // The platform and the launch options are set before StartDoor runs, because the choice of
    // line and console depends on them. The defaults describe a board's call on a machine without
    // a FOSSIL driver.
    StartedDoor(const CallerInfo& caller, int16_t linkMode, int16_t irq = 0, bool fossil = false,
                const LaunchOptions& launch = BoardCall()) {
        platform.fossil = fossil;
        platform.SetMaxWaitTicks(100'000);
        door.launch = launch;
        const DoorSettings settings = BuildDoorSettings(caller, platform);
        // Flow control is fixed at 2, the value the line tests look for on the opened line. An
        // early end of the program is caught here and becomes a value in ended.
        ended = RunUntilEnd([&] { StartDoor(door, settings, linkMode, /*flowControl=*/2, irq); });
    }
    // Row and column count from 1, as on the screen, while substr counts from 0. Cells(25, 72, 9)
    // gives columns 72 to 80 of the status bar.
    std::string Cells(int row, int column, int width) {
        return door.video.RowText(row).substr(column - 1, width);
    }

    // Must stay declared before door: members are built in this order, and door's initialiser
    // takes the platform.
    ScriptedPlatform platform;
    Door door{platform};
    // Empty when StartDoor returned and the call goes on, otherwise the exit code. Tests check it
    // first, since a call that ended early would make their later checks meaningless.
    std::optional<int> ended;
};

// Port, graphics and minutes stay texts, because turning them into numbers is part of the start-up
// under test.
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
    // 1 asks for the UART directly. 0 looks for a FOSSIL driver first and falls back to the UART,
    // and the cases with 2 and -1 expect the same as 0.
    int16_t linkMode;
    int16_t irq;
    bool fossilInstalled;
    // Expected:
    bool opened;
    // Not always the number in port: a board's caller on port 0 is expected on port 1, while 768
    // is passed on unchanged as a base address.
    int openedPort;
    bool fossilLink;
    int16_t linkModeAfter;
    // How often the start-up looked for a FOSSIL driver. It is 0 where the port or the link mode
    // already settles the choice.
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
    EXPECT_FALSE(d.door.localMode) << "a board's call is never local mode";
    EXPECT_EQ(d.platform.fossilProbes, c.probes);
    // Reads one cell more than the text and expects a blank there. Otherwise "2400" would also
    // match a bar that shows "2400 (Fossil)".
    EXPECT_EQ(d.Cells(25, 42, static_cast<int>(c.statusText.size()) + 1), c.statusText + " ");
    EXPECT_EQ(d.door.settings.texts.speedText, c.fossilLink ? "2400 (Fossil)" : "2400");
    // The fields below describe an opened line, so the test stops here if there is none.
    ASSERT_TRUE(c.opened);
    EXPECT_EQ(d.platform.openedPort, c.openedPort);
    EXPECT_EQ(d.platform.openedIrq, c.irq);
    EXPECT_EQ(d.platform.openedFlowControl, 2);
    EXPECT_EQ(d.platform.openedFossil, c.fossilLink);
    EXPECT_EQ(d.platform.carrierWatchMode, 1) << "output must never hang on a dead line";
    EXPECT_EQ(d.platform.log, "open;attach;") << "the console comes only once the line is settled";
}

// Port 0 becomes the FOSSIL link without a probe, even with no driver installed and in link mode
// 1. Port 2 in link mode 0 is probed once, finds no driver and ends as a direct link. Link mode 1
// with port 768 goes straight to the UART with IRQ 5, although a driver is installed.
INSTANTIATE_TEST_SUITE_P(
    Lines, LinkChoice,
    ::testing::Values(
        //      name                                port  mode irq fossil opened port fossil after  probes status
        LinkCase{"Port0IsTheBoardsCallerOnItsLine", "0", 0, 0, false, true, 1, true, kLinkFossil, 0, "2400 (Fossil)"},
        LinkCase{"Port0InLinkMode1IsNoSerialDevice", "0", 1, 0, false, true, 1, true, kLinkFossil, 0, "2400 (Fossil)"},
        LinkCase{"NoFossilFallsBackToTheUart", "2", 0, 0, false, true, 2, false, kLinkDirect, 1, "2400"},
        LinkCase{"FossilAnswers", "1", 0, 0, true, true, 1, true, kLinkFossil, 1, "2400 (Fossil)"},
        LinkCase{"DirectUartAtABaseAddress", "768", 1, 5, true, true, 768, false, kLinkDirect, 0, "2400"},
        LinkCase{"OtherLinkModePlaysAsLinkMode0", "1", 2, 0, true, true, 1, true, kLinkFossil, 1, "2400 (Fossil)"},
        LinkCase{"NegativeLinkModePlaysAsLinkMode0", "3", -1, 0, true, true, 3, true, kLinkFossil, 1,
                 "2400 (Fossil)"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Which line a start-up opens, and whether the sysop may have the terminal.
enum class Opened { Nothing, BoardLine, SerialDevice, HandedSocket, HandedSerial };

struct ConsoleCase {
    const char* name;
    const char* dropFile;  // empty: none given
    std::string port;
    CommType commType;
    int16_t linkMode;
    // The cases fill these five by position, so two swapped values still compile. Their order must
    // match the table's heading.
    bool local, console, noConsole, callerMode, fossilInstalled;
    // Expected:
    Opened opened;
    bool localMode;
    bool consoleGiven;
    const char* note;  // the log's console note; empty: none
};

// The handle is tested before the FOSSIL flag, because a line handed over by the board is told
// apart by its handle alone, and the flag only divides the lines the door opened itself.
Opened WhatOpened(const ScriptedPlatform& p) {
    if (!p.linkOpen) return Opened::Nothing;
    if (p.openedHandle >= 0) return p.openedHandleKind == HandleKind::Socket ? Opened::HandedSocket : Opened::HandedSerial;
    return p.openedFossil ? Opened::BoardLine : Opened::SerialDevice;
}

// Returns the first console note in the log, or an empty string if there is none. The marker is 20
// characters long and the note's closing quote ends the line, so 21 characters come off: with
// "abc" as the note, 24 characters remain from the marker on, and 3 are returned.
std::string ConsoleNote(const ScriptedPlatform& p) {
    for (const std::string& line : p.logLines) {
        const size_t at = line.find("event=console note=\"");
        if (at != std::string::npos) return line.substr(at + 20, line.size() - at - 21);
    }
    return "";
}

const char kNotAsked[] = "console not given: add --console if this terminal is the sysop's";
const char kNotTaken[] = "--console not taken: the caller is on standard input and output";

class ConsoleChoice : public ::testing::TestWithParam<ConsoleCase> {};

// The door's terminal is a terminal apart from any line here (the double's default): only
// the sysop's word makes it the console.
TEST_P(ConsoleChoice, SysopKeysOnlyWhereTheSysopSaidSo) {
    const ConsoleCase& c = GetParam();
    LaunchOptions launch;
    launch.dropFile = c.dropFile;
    launch.local = c.local;
    launch.console = c.console;
    launch.noConsole = c.noConsole;
    launch.callerMode = c.callerMode;
    CallerInfo caller = Caller(c.port);
    caller.commType = c.commType;
    // Every stated comm type gets handle 5, CommType::Local too. The Door32Local cases expect the
    // board's line all the same, so a handle must not be used for a local caller.
    caller.handle = c.commType == CommType::NotSaid ? -1 : 5;
    StartedDoor d(caller, c.linkMode, 0, c.fossilInstalled, launch);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(WhatOpened(d.platform), c.opened);
    EXPECT_EQ(d.door.portOpen, c.opened != Opened::Nothing);
    EXPECT_EQ(d.door.localMode, c.localMode);
    // The console is attached in every case, even where the sysop gets no keys. The decision
    // itself is in consoleAllowed.
    ASSERT_TRUE(d.platform.consoleAttached);
    EXPECT_EQ(d.platform.consoleAllowed, c.consoleGiven);
    EXPECT_EQ(ConsoleNote(d.platform), c.note);
    // Converted to a string so that the texts are compared and not two pointers. In this table
    // only a refused --console is also told on standard error; the hint to add --console stays in
    // the log.
    const bool toldOnStandardError = std::string(c.note) == kNotTaken;
    EXPECT_EQ(d.platform.consoleLines,
              toldOnStandardError ? std::vector<std::string>{std::string("gallopwinds: ") + kNotTaken}
                                  : std::vector<std::string>{});
    if (c.opened == Opened::HandedSocket || c.opened == Opened::HandedSerial) {
        EXPECT_EQ(d.platform.openedHandle, 5);
        EXPECT_EQ(d.platform.openedFlowControl, 2);
        EXPECT_EQ(d.platform.fossilProbes, 0) << "the comm type overrides board.cfg's link mode";
    }
}

// These short names keep each case of the table below on one line.
constexpr CommType kNoComm = CommType::NotSaid;
constexpr CommType kSocket = CommType::Telnet;
constexpr CommType kSerialHandle = CommType::Serial;
constexpr Opened kNothing = Opened::Nothing;
constexpr Opened kBoard = Opened::BoardLine;
constexpr Opened kSerial = Opened::SerialDevice;
constexpr Opened kHandedSocket = Opened::HandedSocket;
constexpr Opened kHandedSerial = Opened::HandedSerial;
constexpr bool T = true;
constexpr bool F = false;
const char kDoorSys[] = "DOOR.SYS";

// The cases fix which setting wins. Local mode opens no line, even with a drop file, a port or a
// socket handle, but caller mode beats --local. On the board's line --console is refused with a
// note, as the caller is on standard input and output. On a serial device or a handed line
// --console is granted, and without it the log gets the hint, unless --no-console was given.
// Without a FOSSIL driver, port 1 in link mode 0 moves from the first group to the second.
INSTANTIATE_TEST_SUITE_P(
    SetUps, ConsoleChoice,
    ::testing::Values(
        //          name                      drop file port comm   mode local cons noCon caller fossil opened  local given note
        ConsoleCase{"ByHand",                   "", "0", kNoComm, 0, F, F, F, F, T, kNothing, T, T, ""},
        ConsoleCase{"ByHandNoConsole",          "", "0", kNoComm, 0, F, F, T, F, T, kNothing, T, F, ""},
        ConsoleCase{"Com0DropFile",             kDoorSys, "0", kNoComm, 0, F, F, F, F, T, kBoard, F, F, ""},
        ConsoleCase{"Com0DropFileConsole",      kDoorSys, "0", kNoComm, 0, F, T, F, F, T, kBoard, F, F, kNotTaken},
        ConsoleCase{"Com0DropFileNoStdio",      kDoorSys, "0", kNoComm, 0, F, F, F, F, F, kBoard, F, F, ""},
        ConsoleCase{"Com0DropFileLinkMode2",    kDoorSys, "0", kNoComm, 2, F, F, F, F, T, kBoard, F, F, ""},
        ConsoleCase{"Com0WithLocal",            kDoorSys, "0", kNoComm, 0, T, F, F, F, T, kNothing, T, T, ""},
        ConsoleCase{"Com1WithLocalOpensNone",   kDoorSys, "1", kNoComm, 1, T, F, F, F, T, kNothing, T, T, ""},
        ConsoleCase{"LocalAndNoConsole",        kDoorSys, "1", kNoComm, 1, T, F, T, F, T, kNothing, T, F, ""},
        ConsoleCase{"Com1BoardsLine",           kDoorSys, "1", kNoComm, 0, F, F, F, F, T, kBoard, F, F, ""},
        ConsoleCase{"Com1BoardsLineConsole",    kDoorSys, "1", kNoComm, 0, F, T, F, F, T, kBoard, F, F, kNotTaken},
        ConsoleCase{"Com1LinkMode2",            kDoorSys, "1", kNoComm, 2, F, F, F, F, T, kBoard, F, F, ""},
        ConsoleCase{"Com1LinkMode0NoStdio",     kDoorSys, "1", kNoComm, 0, F, F, F, F, F, kSerial, F, F, kNotAsked},
        ConsoleCase{"Com1SerialDevice",         kDoorSys, "1", kNoComm, 1, F, F, F, F, T, kSerial, F, F, kNotAsked},
        ConsoleCase{"Com1SerialDeviceConsole",  kDoorSys, "1", kNoComm, 1, F, T, F, F, T, kSerial, F, T, ""},
        ConsoleCase{"SerialDeviceNoConsole",    kDoorSys, "1", kNoComm, 1, F, F, T, F, T, kSerial, F, F, ""},
        ConsoleCase{"CallerMode",               "", "0", kNoComm, 1, F, F, F, T, T, kBoard, F, F, ""},
        ConsoleCase{"CallerModeWithLocal",      "", "0", kNoComm, 1, T, F, F, T, T, kBoard, F, F, ""},
        ConsoleCase{"Door32Socket",             kDoorSys, "5", kSocket, 0, F, F, F, F, T, kHandedSocket, F, F, kNotAsked},
        ConsoleCase{"Door32SocketConsole",      kDoorSys, "5", kSocket, 0, F, T, F, F, T, kHandedSocket, F, T, ""},
        ConsoleCase{"Door32SocketNoConsole",    kDoorSys, "5", kSocket, 1, F, F, T, F, T, kHandedSocket, F, F, ""},
        ConsoleCase{"Door32Serial",             kDoorSys, "5", kSerialHandle, 0, F, F, F, F, T, kHandedSerial, F, F, kNotAsked},
        ConsoleCase{"Door32SerialConsole",      kDoorSys, "5", kSerialHandle, 0, F, T, F, F, T, kHandedSerial, F, T, ""},
        ConsoleCase{"Door32Local",              kDoorSys, "0", CommType::Local, 1, F, F, F, F, T, kBoard, F, F, ""},
        ConsoleCase{"Door32LocalConsole",       kDoorSys, "0", CommType::Local, 1, F, T, F, F, T, kBoard, F, F, kNotTaken},
        ConsoleCase{"Door32LocalWithLocal",     kDoorSys, "0", CommType::Local, 1, T, F, F, F, T, kNothing, T, T, ""},
        ConsoleCase{"Door32SocketWithLocal",    kDoorSys, "5", kSocket, 0, T, F, F, F, T, kNothing, T, T, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The decision alone, on what the platform sees of standard input and output.
TEST(DecideConsole, TheTerminalIsTheSysopsOnlyByTheirWordAndNeverWhenItIsTheCallersOwn) {
    struct DecisionCase {
        const char* name;
        bool local, console, noConsole;
        // Where the caller is: nowhere in local mode, on a line of their own, or on the door's
        // standard input and output.
        CallerPlace caller;
        StandardIoFacts standardIo;
        // Expected:
        ConsoleReason reason;
        bool given;
        std::string notice;
        bool onStandardError;
    };
    // The three situations tried: a terminal apart from the caller, a terminal that is the
    // caller's own line, and no terminal at all.
    const StandardIoFacts apart{.terminal = true, .callersLine = false};
    const StandardIoFacts theLine{.terminal = true, .callersLine = true};
    const StandardIoFacts none{.terminal = false, .callersLine = false};
    const std::string notTerminal = "--console not taken: standard input and output are not a terminal";
    // A missing terminal decides before the options do: even local mode and --console then give no
    // console. Asking for --console and being refused puts a notice on standard error. Not asking,
    // where it could have been granted, gives the hint without standard error. The other refusals
    // stay silent. In local mode the reason remains LocalMode even when --console is given.
    const DecisionCase cases[] = {
        {"local mode", F, F, F, CallerPlace::None, apart, ConsoleReason::LocalMode, T, "", F},
        {"local mode, no terminal", F, F, F, CallerPlace::None, none, ConsoleReason::NoTerminal, F, "", F},
        {"own line, asked", F, T, F, CallerPlace::OwnLine, apart, ConsoleReason::ConsoleOption, T, "", F},
        {"own line, not asked", F, F, F, CallerPlace::OwnLine, apart, ConsoleReason::NotAsked, F, kNotAsked, F},
        {"own line, no terminal", F, F, F, CallerPlace::OwnLine, none, ConsoleReason::NoTerminal, F, "", F},
        {"own line, no terminal, asked", F, T, F, CallerPlace::OwnLine, none, ConsoleReason::NoTerminal, F,
         notTerminal, T},
        {"getty line, asked", F, T, F, CallerPlace::OwnLine, theLine, ConsoleReason::TerminalIsTheLine, F, kNotTaken,
         T},
        {"getty line, not asked", F, F, F, CallerPlace::OwnLine, theLine, ConsoleReason::TerminalIsTheLine, F, "", F},
        {"standard io, asked", F, T, F, CallerPlace::StandardIo, apart, ConsoleReason::CallerOnStandardIo, F,
         kNotTaken, T},
        {"standard io, not asked", F, F, F, CallerPlace::StandardIo, apart, ConsoleReason::CallerOnStandardIo, F, "",
         F},
        {"no-console", F, F, T, CallerPlace::OwnLine, apart, ConsoleReason::NoConsoleOption, F, "", F},
        {"local, asked", T, T, F, CallerPlace::None, apart, ConsoleReason::LocalMode, T, "", F},
    };
    for (const DecisionCase& c : cases) {
        LaunchOptions launch;
        launch.local = c.local;
        launch.console = c.console;
        launch.noConsole = c.noConsole;
        // The same name in every case, local mode included, so the outcome rests on the options,
        // the caller's place and the terminal.
        launch.dropFile = "DOOR32.SYS";
        const ConsoleDecision decision = DecideConsole(launch, c.caller, c.standardIo);
        EXPECT_EQ(decision.reason, c.reason) << c.name;
        EXPECT_EQ(decision.given, c.given) << c.name;
        EXPECT_EQ(decision.notice, c.notice) << c.name;
        EXPECT_EQ(decision.noticeOnStandardError, c.onStandardError) << c.name;
        // Compares the characters and not the pointers: each reason must come with some
        // explanation.
        EXPECT_STRNE(decision.why, "") << c.name;
    }
}

struct LineOptionsCase {
    // The caller's graphics text as the drop file would give it; asked is the charset from the
    // launch options and set is the one the platform must receive.
    std::string graphics;
    CharsetChoice asked;
    CharsetChoice set;
};

TEST(StartDoor, LineOptionsSetBeforeOpeningWithUtf8OnlyForAnAnsiCaller) {
    // With graphics "1" the asked charset passes through, whichever it is. With AVATAR, "0" or no
    // text, both Utf8 and Detect turn into Cp437.
    const LineOptionsCase cases[] = {
        {"1", CharsetChoice::Utf8, CharsetChoice::Utf8},     {"1", CharsetChoice::Detect, CharsetChoice::Detect},
        {"2", CharsetChoice::Utf8, CharsetChoice::Cp437},    {"2", CharsetChoice::Detect, CharsetChoice::Cp437},
        {"0", CharsetChoice::Utf8, CharsetChoice::Cp437},    {"", CharsetChoice::Detect, CharsetChoice::Cp437},
        {"1", CharsetChoice::Cp437, CharsetChoice::Cp437},
    };
    for (const LineOptionsCase& c : cases) {
        LaunchOptions launch = BoardCall();
        launch.line = LineOptions{TelnetChoice::On, c.asked};
        StartedDoor d(Caller("1", c.graphics), kLinkDirect, 0, false, launch);
        ASSERT_FALSE(d.ended.has_value());
        // The telnet choice must pass through untouched, also where the charset is replaced.
        EXPECT_EQ(d.platform.lineOptions.telnet, TelnetChoice::On) << c.graphics;
        EXPECT_EQ(d.platform.lineOptions.charset, c.set) << '"' << c.graphics << '"';
    }
}

struct GraphicsCase {
    std::string text;
    int16_t mode;
    // Whether leaving must send a colour reset. A caller without ANSI or AVATAR would see its
    // bytes as stray characters.
    bool resetAtExit;
};

class GraphicsChoice : public ::testing::TestWithParam<GraphicsCase> {};

TEST_P(GraphicsChoice, ModeFromTheTextAndColourResetAtExitOnlyForAnsiAndAvatar) {
    const GraphicsCase& c = GetParam();
    StartedDoor d(Caller("1", c.text), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(d.door.graphicsMode, c.mode);
    // Drops what the start-up sent, so that the comparison below sees the exit's bytes alone.
    d.platform.sent.clear();
    // Leaves the local pen in bright red without sending anything, so the exit has a colour to
    // take back.
    d.door.screen.InterpretText("\x1B[1;31m");
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    EXPECT_EQ(d.platform.sent, c.resetAtExit ? kAttributesOff : "");
    if (c.resetAtExit) {
        EXPECT_EQ(d.door.screen.Attribute(), 7) << "the local screen is reset too";
    }
}

// "65537" is 65536 + 1, so its low 16 bits give mode 1. "-1" keeps its sign and is neither ANSI
// nor AVATAR, so no reset is sent.
INSTANTIATE_TEST_SUITE_P(Modes, GraphicsChoice,
                         ::testing::Values(GraphicsCase{"1", 1, true}, GraphicsCase{"", 0, false},
                                           GraphicsCase{"0", 0, false}, GraphicsCase{"2", 2, true},
                                           GraphicsCase{"65537", 1, true},  // low 16 bits
                                           GraphicsCase{"-1", -1, false}));  // below 0 is ASCII: 7-bit only

TEST(StartDoor, EndsWithTheStatusBarDrawnAndBothScreensCleared) {
    StartedDoor d(Caller("1", "1"), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    // This is all the caller receives: colour reset, clear and home. The bars checked below are on
    // the local screen only and must not reach the line.
    EXPECT_EQ(d.platform.sent, "\x1B[0m\x1B[2J\x1B[H");
    EXPECT_EQ(d.Cells(25, 1, 11), " John Smith");
    EXPECT_EQ(d.Cells(25, 72, 9), " 45 min. ");
    EXPECT_EQ(d.door.video.RowText(24), d.door.settings.texts.statusBannerText);
    EXPECT_TRUE(d.door.viewerKeyCheck);
    EXPECT_TRUE(d.platform.consoleAttached);
}

// "none" is no number and reads as 0, and a negative count is treated as used up as well. Graphics
// "0" keeps colour codes out of the expected bytes, leaving the bell and the text.
TEST(StartDoor, MinutesTextOfZeroEndsTheCallAtOnceWithTheTimeUpText) {
    for (const std::string minutes : {"0", "-5", "none"}) {
        StartedDoor d(Caller("1", "0", minutes), kLinkDirect);
        ASSERT_EQ(d.ended, 0) << minutes;
        EXPECT_EQ(d.platform.sent, "\a" + kTimeUp) << minutes;
        EXPECT_EQ(d.Cells(24, 70, 10), "Exceeded  ");
        // The start-up finishes opening and attaching before it ends the call. DTR drops and rises
        // again before the line is closed, so this end hangs up on the caller.
        EXPECT_EQ(d.platform.log, "open;attach;dtr-down;dtr-up;close;");
    }
}

TEST(StartDoor, CarrierAlreadyGoneIsNoticedByTheFirstCheck) {
    ScriptedPlatform platform;
    // Set before the start-up begins. StartedDoor offers no place for that, so this test builds
    // its door by hand.
    platform.carrier = false;
    Door door(platform);
    door.launch = BoardCall();
    const DoorSettings settings = BuildDoorSettings(Caller("1"), platform);
    EXPECT_EQ(RunUntilEnd([&] { StartDoor(door, settings, kLinkDirect, 0, 0); }), 0);
    EXPECT_EQ(platform.ticksWaited, 18);
    // The reset shows that the graphics mode was already set when the loss was noticed; the screen
    // clear of a normal start never went out.
    EXPECT_EQ(platform.sent, kAttributesOff) << "nothing but the colour reset on the way out";
}

TEST(ExitToBoard, LocalModeClearsTheLocalScreen) {
    // Port 0 with neither a drop file nor --local is what makes this local mode.
    StartedDoor d(Caller("0", "2"), 0, 0, false, LaunchOptions{});
    ASSERT_FALSE(d.ended.has_value());
    d.door.screen.InterpretText("junk");
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    // All 25 rows must be blank, so the two bar rows are cleared along with the game's window.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(d.door.video.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(d.door.screen.CursorRow(), 1);
    EXPECT_EQ(d.door.screen.CursorColumn(), 1);
    EXPECT_EQ(d.platform.log, "attach;");
}

TEST(ExitToBoard, RemoteCallShowsReturningAndClosesTheLineWithoutDroppingDtr) {
    StartedDoor d(Caller("1", "0"), kLinkDirect);
    ASSERT_FALSE(d.ended.has_value());
    EXPECT_EQ(RunUntilEnd([&] { ExitToBoard(d.door); }), 0);
    // The blanks and the message add up to 28 + 21 + 31 = 80 columns, so nothing of the status bar
    // may remain in the row.
    EXPECT_EQ(d.door.video.RowText(25), std::string(28, ' ') + "  Returning to BBS..." + std::string(31, ' '));
    // No DTR entry, unlike the time-up end: the caller stays connected and goes back to the board.
    EXPECT_EQ(d.platform.log, "open;attach;close;");
    EXPECT_FALSE(d.platform.linkOpen);
}

TEST(HangUp, LocalModeShowsTheMessageAndTouchesNoLine) {
    DoorHarness h(0, /*lineOpen=*/false);
    // Called without RunUntilEnd: HangUp returns to its caller and does not end the program
    // itself.
    HangUp(h.door);
    EXPECT_EQ(h.Cells(25, 33, 14), " Hanging Up...");
    EXPECT_TRUE(h.platform.dtrHistory.empty());
    EXPECT_EQ(h.platform.ticksWaited, 0);
}

TEST(HangUp, RemoteCallHoldsDtrLowForTheSetTicks) {
    DoorHarness h;
    bool lowDuringPause = false;
    // Looks at the line in the middle of the pause, at 30 of its 55 ticks. The final history alone
    // would also fit a DTR that was raised at once, before the waiting.
    h.platform.AfterWaited(30, [&] { lowDuringPause = h.platform.dtrHistory == std::vector<bool>{false}; });
    HangUp(h.door);
    EXPECT_EQ(h.Cells(25, 33, 14), " Hanging Up...");
    EXPECT_EQ(h.platform.dtrHistory, (std::vector<bool>{false, true}));
    EXPECT_TRUE(lowDuringPause);
    EXPECT_EQ(h.platform.ticksWaited, 55);
}

TEST(HangUp, AltHInLocalModeHangsUpWithoutPauseAndClearsTheScreen) {
    DoorHarness h(0, /*lineOpen=*/false);
    // 35 is the scan code of H. CheckCall picks the key up, hangs up and ends the program with
    // code 0.
    h.platform.QueueAltKey(35);
    auto ended = h.Run([&] { CheckCall(h.door); });
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(h.platform.ticksWaited, 0);
    // The exit clears the screen after the hang-up, so its message is gone from row 25 by now.
    EXPECT_EQ(h.Row(25), std::string(80, ' '));
}

// board.cfg's flow control 9: only a call that drives a serial device has to refuse it.
TEST(StartDoor, UndefinedFlowControlStopsOnlyACallThatDrivesASerialDevice) {
    struct Case {
        const char* name;
        std::string port;
        CommType commType;
        int16_t linkMode;
        bool fossilInstalled;
        bool refused;
    };
    // The refusal follows the line really used, not the link mode. Port 2 in link mode 0 finds no
    // FOSSIL driver, falls back to the serial device and is refused, while port 0 in link mode 1
    // goes to the board's line and plays on. A socket ignores the setting, but a serial handle
    // needs it.
    const Case cases[] = {
        {"link mode 1 serial device", "1", kNoComm, 1, true, true},
        {"link mode 0 falls back to the serial device", "2", kNoComm, 0, false, true},
        {"DOOR32.SYS serial handle", "5", CommType::Serial, 0, true, true},
        {"link mode 0 board line", "1", kNoComm, 0, true, false},
        {"port 0 on link mode 1", "0", kNoComm, 1, false, false},
        {"DOOR32.SYS socket", "5", CommType::Telnet, 1, true, false},
    };
    // StartDoor is handed this text ready-made and must end the program with it unchanged.
    const std::string refusal = "board.cfg: line 5: the flow control 9 is not 0-3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform platform;
        platform.fossil = c.fossilInstalled;
        platform.SetMaxWaitTicks(100'000);
        Door door{platform};
        door.launch = BoardCall();
        CallerInfo caller = Caller(c.port);
        caller.commType = c.commType;
        caller.handle = c.commType == CommType::NotSaid ? -1 : 5;
        const DoorSettings settings = BuildDoorSettings(caller, platform);
        std::string errorLine;
        // Caught here and not by RunUntilEnd, which gives back the exit code but not the error
        // line. If StartDoor returns, errorLine stays empty, as the accepted cases expect.
        try {
            StartDoor(door, settings, c.linkMode, /*flowControl=*/9, 0, refusal);
        } catch (const ProgramEnded& ended) {
            errorLine = ended.errorLine;
        }
        EXPECT_EQ(errorLine, c.refused ? refusal : "");
        EXPECT_EQ(platform.linkOpen, !c.refused) << "a refused call opens no device";
    }
}

struct NumberCase {
    std::string text;
    int32_t value;
};

class ParseIntegerTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseIntegerTable, ReadsTheDoorsNumberTexts) {
    EXPECT_EQ(ParseInteger(GetParam().text), GetParam().value) << "\"" << GetParam().text << "\"";
}

// The limits that decimal texts beyond the 32-bit range are held to, rather than wrapping round.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Leading blanks are skipped, reading stops at the first character that does not fit, and no
// digits give 0; a leading plus does not fit, so "+5" is 0. After "&H" the digits are hexadecimal:
// 2F8 is 512 + 240 + 8 = 760. Hexadecimal fills 32 bits that are then read as signed, so FFFFFFFF
// is -1. The longer 123456789 is held at that same pattern; keeping its low 32 bits would give
// another number.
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
