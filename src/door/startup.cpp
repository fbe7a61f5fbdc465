#include "door/startup.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "door/call_log.h"
#include "door/door.h"
#include "door/output.h"
#include "door/watchdog.h"

namespace gw {

namespace {

const std::string kAttributesOff = "\x1B[0m";
const std::string kFossilSuffix = " (Fossil)";

int16_t Low16Bits(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "&H1F" style: the digits after the two-character prefix, as a 32-bit pattern.
int32_t ParseHex(const std::string& text, size_t from) {
    uint32_t value = 0;
    for (size_t i = from; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        if (value > 0x0FFFFFFFu) return -1;  // past 32 bits: all ones
        value = value * 16 + static_cast<uint32_t>(HexDigit(text[i]));
    }
    return static_cast<int32_t>(value);
}

// Optional minus, then digits up to the first non-digit; held at the 32-bit limits.
int32_t ParseDecimal(const std::string& text, size_t from) {
    constexpr int64_t kMagnitudeCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    const bool negative = from < text.size() && text[from] == '-';
    int64_t value = 0;
    for (size_t i = from + (negative ? 1 : 0); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min(value * 10 + (text[i] - '0'), kMagnitudeCap);
    }
    return static_cast<int32_t>(negative ? -value : std::min(value, kMagnitudeCap - 1));
}

void PrepareLocalScreen(Door& door) {
    ClearLocalScreen(door);
    door.video.SelectVideoBuffer();
    door.video.SetLastTextRow(door.settings.numbers.lastTextRow);
    door.screen.ResetLocalScreen(door.video.Monochrome(), door.settings.numbers.avatarEnabled != 0);
}

// The board's own line takes no port number, but 0 would open none.
constexpr int16_t kBoardLinePort = 1;

// A FOSSIL link is only taken when a driver answers.
void ChooseLink(Door& door, const LinePlan& plan) {
    door.localMode = plan.choice == LineChoice::None;
    switch (plan.choice) {
    case LineChoice::None: door.linkMode = kLinkNone; return;
    case LineChoice::BoardLine: door.linkMode = kLinkFossil; return;
    case LineChoice::BoardOrSerial:
        ClearLocalScreen(door);
        door.linkMode = plan.boardLineAnswers ? kLinkFossil : kLinkDirect;
        return;
    case LineChoice::Serial:
    case LineChoice::HandedSocket:
    case LineChoice::HandedSerial: door.linkMode = kLinkDirect; return;
    }
}

// Said at the start: in the log, and where the sysop asked for something the door did not do,
// on standard error too.
void TellConsoleDecision(Door& door, const ConsoleDecision& console) {
    if (console.notice.empty()) return;
    LogEvent(door, "console", {{"note", console.notice}});
    if (console.noticeOnStandardError) door.platform.WriteConsoleLine("gallopwinds: " + console.notice);
}

// Only an ANSI caller may be sent UTF-8 or asked which it takes: AVATAR repeats
// single bytes, and ASCII gets 7-bit text.
LineOptions LineOptionsFor(const Door& door) {
    LineOptions options = door.launch.line;
    if (door.graphicsMode != 1) options.charset = CharsetChoice::Cp437;
    return options;
}

void OpenTheLine(Door& door, LineChoice choice, int16_t flowControl, int16_t irq) {
    const CallerLink& link = door.settings.link;
    switch (choice) {
    case LineChoice::HandedSocket: door.platform.OpenHandleLink(link.handle, HandleKind::Socket, flowControl); return;
    case LineChoice::HandedSerial: door.platform.OpenHandleLink(link.handle, HandleKind::Serial, flowControl); return;
    default: break;
    }
    int irqSetting = irq;
    const int port = door.portNumber != 0 ? door.portNumber : kBoardLinePort;
    door.platform.OpenLink(port, irqSetting, flowControl, door.linkMode == kLinkFossil);
}

void OpenTheLink(Door& door, const LinePlan& plan, int16_t flowControl, int16_t irq, const std::string& serialRefusal) {
    const LineChoice choice = plan.choice;
    if (choice == LineChoice::None) return;
    if (!serialRefusal.empty() && DrivesSerialDevice(plan)) door.platform.FatalError(serialRefusal);
    door.platform.SetLineOptions(LineOptionsFor(door));
    OpenTheLine(door, choice, flowControl, irq);
    door.portOpen = true;
    const bool fossil = door.linkMode == kLinkFossil;
    if (fossil) ClearLocalScreen(door);
    door.platform.SetCarrierWatch(1);  // a dead line drops bytes instead of hanging
    if (fossil) door.settings.texts.speedText += kFossilSuffix;
}

void LogCallEnd(Door& door) {
    const int32_t seconds = UnitsSince(door.time.startMark, CurrentUnits(door));
    std::vector<LogField> fields{{"how", EndingName(door.ending)}, {"seconds", std::to_string(seconds)}};
    if (door.signedIn) {
        fields.push_back({"cash_start", std::to_string(door.cashAtStart)});
        fields.push_back({"cash_end", std::to_string(door.cashNow)});
    }
    LogEvent(door, "end", fields);
}

struct ReasonEntry {
    ConsoleReason reason;
    bool given;
    const char* why;
};

const ReasonEntry kReasons[] = {
    {ConsoleReason::LocalMode, true, "local mode: the sysop plays at this terminal"},
    {ConsoleReason::ConsoleOption, true, "--console: the caller is on a line of its own, this terminal apart from it"},
    {ConsoleReason::NoConsoleOption, false, "--no-console"},
    {ConsoleReason::CallerMode, false, "--name and --ask-name callers never get the sysop's keys"},
    {ConsoleReason::CallerOnStandardIo, false, "the caller is on standard input and output"},
    {ConsoleReason::TerminalIsTheLine, false, "this terminal is the caller's own line"},
    {ConsoleReason::NoTerminal, false, "standard input and output are not a terminal"},
    {ConsoleReason::NotAsked, false, "no --console: this terminal may be the caller's"},
};

const char kNotAskedNotice[] = "console not given: add --console if this terminal is the sysop's";
const char kCallerOnStandardIoNotice[] = "--console not taken: the caller is on standard input and output";
const char kNoTerminalNotice[] = "--console not taken: standard input and output are not a terminal";

ConsoleReason ReasonFor(const LaunchOptions& launch, CallerPlace caller, const StandardIoFacts& standardIo) {
    if (launch.noConsole) return ConsoleReason::NoConsoleOption;
    if (launch.callerMode) return ConsoleReason::CallerMode;
    if (caller == CallerPlace::StandardIo) return ConsoleReason::CallerOnStandardIo;
    if (!standardIo.terminal) return ConsoleReason::NoTerminal;
    if (caller == CallerPlace::None) return ConsoleReason::LocalMode;
    if (standardIo.callersLine) return ConsoleReason::TerminalIsTheLine;
    return launch.console ? ConsoleReason::ConsoleOption : ConsoleReason::NotAsked;
}

// What the start of the call says of it: why the Alt keys are gone after an upgrade, or why
// the sysop's --console did nothing.
std::string NoticeFor(const LaunchOptions& launch, ConsoleReason reason) {
    if (reason == ConsoleReason::NotAsked) return kNotAskedNotice;
    if (!launch.console) return "";
    switch (reason) {
    case ConsoleReason::CallerOnStandardIo:
    case ConsoleReason::TerminalIsTheLine: return kCallerOnStandardIoNotice;
    case ConsoleReason::NoTerminal: return kNoTerminalNotice;
    default: return "";
    }
}

// Local mode only where nobody but the sysop can be at the terminal. A drop file
// that says port 0, a port text that does not parse, and a link mode board.cfg does
// not know all leave a board's caller on standard input and output.
LineChoice ChooseLine(const LaunchOptions& launch, int16_t port, CommType commType, int16_t linkMode) {
    if (launch.callerMode) return LineChoice::BoardLine;  // never the sysop's, even with --local
    if (launch.local) return LineChoice::None;  // whatever the drop file says: no device opened
    if (launch.dropFile.empty()) return LineChoice::None;
    switch (commType) {
    case CommType::Local: return LineChoice::BoardLine;
    case CommType::Serial: return LineChoice::HandedSerial;
    case CommType::Telnet: return LineChoice::HandedSocket;
    case CommType::NotSaid: break;
    }
    if (port == 0) return LineChoice::BoardLine;
    return linkMode == kLinkDirect ? LineChoice::Serial : LineChoice::BoardOrSerial;
}

}  // namespace

LinePlan PlanLine(Platform& platform, const LaunchOptions& launch, const DoorSettings& settings, int16_t linkMode) {
    LinePlan plan;
    plan.port = PortNumberOf(settings.texts.portText);
    plan.choice = ChooseLine(launch, plan.port, settings.link.commType, linkMode);
    plan.boardLineAnswers = plan.choice == LineChoice::BoardOrSerial && platform.FossilPresent(plan.port);
    return plan;
}

CallerPlace PlaceOf(const LinePlan& plan) {
    switch (plan.choice) {
    case LineChoice::None: return CallerPlace::None;
    case LineChoice::BoardLine: return CallerPlace::StandardIo;
    case LineChoice::BoardOrSerial: return plan.boardLineAnswers ? CallerPlace::StandardIo : CallerPlace::OwnLine;
    case LineChoice::Serial:
    case LineChoice::HandedSocket:
    case LineChoice::HandedSerial: return CallerPlace::OwnLine;
    }
    return CallerPlace::StandardIo;
}

// Link mode 0 falls back to the serial device when the board's line does not answer.
bool DrivesSerialDevice(const LinePlan& plan) {
    if (plan.choice == LineChoice::BoardOrSerial) return !plan.boardLineAnswers;
    return plan.choice == LineChoice::Serial || plan.choice == LineChoice::HandedSerial;
}

int16_t PortNumberOf(const std::string& portText) { return Low16Bits(ParseInteger(portText)); }

ConsoleDecision DecideConsole(const LaunchOptions& launch, CallerPlace caller, const StandardIoFacts& standardIo) {
    ConsoleDecision decision;
    decision.reason = ReasonFor(launch, caller, standardIo);
    for (const ReasonEntry& entry : kReasons) {
        if (entry.reason != decision.reason) continue;
        decision.given = entry.given;
        decision.why = entry.why;
    }
    decision.notice = NoticeFor(launch, decision.reason);
    decision.noticeOnStandardError = launch.console && !decision.given;
    return decision;
}

void ClearLocalScreen(Door& door) {
    door.video.Clear(7);
    door.screen.SetCursor(1, 1);
    door.video.PlaceHardwareCursor(0, 0);
    door.video.Present();
}

void StartDoor(Door& door, const DoorSettings& settings, int16_t linkMode, int16_t flowControl,
               int16_t irq, const std::string& serialRefusal) {
    door.settings = settings;
    PrepareLocalScreen(door);
    door.viewerKeyCheck = true;
    door.portNumber = PortNumberOf(door.settings.texts.portText);
    door.graphicsMode = Low16Bits(ParseInteger(door.settings.texts.graphicsText));
    const LinePlan plan = PlanLine(door.platform, door.launch, door.settings, linkMode);
    ChooseLink(door, plan);
    OpenTheLink(door, plan, flowControl, irq, serialRefusal);
    const ConsoleDecision console = DecideConsole(door.launch, PlaceOf(plan), door.platform.LookAtStandardIo());
    TellConsoleDecision(door, console);
    door.platform.AttachConsole(console.given);
    StartTimeLimit(door);
    DrawStatusBar(door);
    CheckCall(door);
    ClearScreen(door);
}

void ExitToBoard(Door& door) {
    CatchUpLocalScreen(door);
    FlushCallerLines(door);
    if (door.beforeExit) {
        auto keep = std::move(door.beforeExit);
        door.beforeExit = nullptr;
        keep();
    }
    LogCallEnd(door);
    if (door.graphicsMode != 0) {
        PrintUntimed(door, kAttributesOff);  // the time check must not run on the way out
    }
    if (door.localMode) {
        ClearLocalScreen(door);
    } else {
        ShowStatusMessage(door, door.settings.texts.returningText);
    }
    if (door.portOpen) {
        door.platform.CloseLink();
        door.portOpen = false;
    }
    if (door.afterCall) {
        auto last = std::move(door.afterCall);
        door.afterCall = nullptr;
        last();
    }
    door.platform.EndProgram(0);
}

void HangUp(Door& door) {
    FlushCallerLines(door);  // the last words before the line drops
    ShowStatusMessage(door, door.settings.texts.hangingUpText);
    if (door.localMode) return;
    door.platform.SetDtr(false);
    door.platform.WaitTicks(door.settings.numbers.hangUpDtrTicks);
    door.platform.SetDtr(true);
}

int32_t ParseInteger(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return 0;
    if (text[start] == '&') return ParseHex(text, start + 2);
    return ParseDecimal(text, start);
}

}  // namespace gw
