// Who gets the sysop's console when the caller is on a line of its own (link mode 1's device,
// a DOOR32.SYS serial handle or socket) and the door's standard input and output are a pty
// too: a board may hand the caller's own pty over beside the line, and the door cannot tell
// it from the sysop's, so only --console makes it the console. Serial devices are ptys.

#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/link_call.h"
#include "e2e/program_call.h"
#include "platform/descriptors.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

constexpr int kHandle = 5;  // the line's descriptor in a DOOR32.SYS
const char kSysopKeys[] = "\x1bj\x1bx\x1bh\x1b" "c\x1b=";
const char kEnterScreen[] = "\x1b[?1049h";
const char kNotAsked[] = "console not given: add --console if this terminal is the sysop's";
const char kNotTaken[] = "--console not taken: the caller is on standard input and output";

// How the caller's line reaches the door besides its standard input and output.
enum class Line {
    SerialDevice,  // link mode 1: the drop file's COM1, the device named by GALLOPWINDS_DEVICE
    SerialHandle,  // DOOR32.SYS comm type 1
    Socket,        // DOOR32.SYS comm type 2
    None,          // the caller is on standard input and output
    Getty,         // link mode 1 whose device is the door's own standard input
};

// The test's end of the caller's line, and the door's.
struct CallerLine {
    explicit CallerLine(Line line) {
        if (line == Line::Socket) {
            int ends[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0) {
                caller = ends[0];
                door = ends[1];
            }
        } else if (line == Line::SerialDevice || line == Line::SerialHandle) {
            char name[128];
            if (openpty(&caller, &door, name, nullptr, nullptr) == 0) device = name;
        }
    }
    ~CallerLine() {
        if (caller >= 0) close(caller);
        if (door >= 0) close(door);
    }
    CallerLine(const CallerLine&) = delete;
    CallerLine& operator=(const CallerLine&) = delete;

    bool ReceiveUntil(const std::string& expected, double seconds = 15.0) {
        fresh.clear();
        return ReadLineUntil(caller, seconds, ended, received, fresh,
                             [&] { return fresh.find(expected) != std::string::npos; });
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(caller, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    int caller = -1;
    int door = -1;
    std::string device;
    std::string received;
    std::string fresh;
    bool ended = false;
};

struct ConsoleCase {
    const char* name;
    Line line;
    std::vector<std::string> arguments;  // %f: the drop file's name
    // Expected:
    int exitCode;       // 2: a usage error, the call never starts
    bool console;       // the door's terminal is the sysop's console
    const char* note;   // the log's console note; empty: none
};

const ConsoleCase kCases[] = {
    {"SerialDevice", Line::SerialDevice, {"%f"}, 0, false, kNotAsked},
    {"SerialDeviceConsole", Line::SerialDevice, {"--console", "%f"}, 0, true, ""},
    {"SerialHandle", Line::SerialHandle, {"%f"}, 0, false, kNotAsked},
    {"SerialHandleConsole", Line::SerialHandle, {"--console", "%f"}, 0, true, ""},
    {"Socket", Line::Socket, {"%f"}, 0, false, kNotAsked},
    {"SocketConsole", Line::Socket, {"%f", "--console"}, 0, true, ""},
    {"SerialDeviceNoConsole", Line::SerialDevice, {"--no-console", "%f"}, 0, false, ""},
    // --console where it cannot apply: said, and the call goes on without it.
    {"CallerOnStandardIoConsole", Line::None, {"--console", "%f"}, 0, false, kNotTaken},
    {"GettyConsole", Line::Getty, {"--console", "%f"}, 0, false, kNotTaken},
    // --console beside what says there is no console.
    {"ConsoleAndNoConsole", Line::Socket, {"--console", "--no-console", "%f"}, 2, false, ""},
    {"ConsoleAndName", Line::None, {"--console", "--name", "Robin"}, 2, false, ""},
    {"ConsoleAndAskName", Line::None, {"--ask-name", "--console"}, 2, false, ""},
};

// A DOOR.SYS naming COM1, or a DOOR32.SYS for the handed-down lines.
std::pair<std::string, std::string> DropFileFor(Line line) {
    switch (line) {
    case Line::SerialHandle: return {"DOOR32.SYS", Door32Sys(1, kHandle, "Rider")};
    case Line::Socket: return {"DOOR32.SYS", Door32Sys(2, kHandle, "Rider")};
    default: return {"DOOR.SYS", DoorSys("Rider")};
    }
}

bool LinkModeOne(Line line) { return line == Line::SerialDevice || line == Line::Getty; }

ProgramSetup SetupFor(const ConsoleCase& c, const ScratchFolder& folder, const MarkerShell& shell,
                      const CallerLine& line) {
    const auto [fileName, contents] = DropFileFor(c.line);
    folder.Write(fileName, contents);
    if (LinkModeOne(c.line)) folder.Write("board.cfg", BoardCfg(1));
    std::vector<std::string> arguments = c.arguments;
    for (std::string& word : arguments) word = word == "%f" ? fileName : word;
    ProgramSetup setup{arguments, folder.Path(), LineKind::Terminal, {shell.Environment()}};
    setup.sessionOnTerminal = true;
    if (c.line == Line::SerialDevice) setup.environment.emplace_back("GALLOPWINDS_DEVICE", line.device);
    if (c.line == Line::Getty) setup.environment.emplace_back("GALLOPWINDS_DEVICE", "/proc/self/fd/0");
    if (c.line == Line::SerialHandle || c.line == Line::Socket) setup.inherited.emplace_back(line.door, kHandle);
    return setup;
}

std::string ConsoleNote(const ScratchFolder& folder) {
    for (const std::string& line : SplitLines(ReadWholeFile(folder.Path() + "/gallopwinds.log"))) {
        const size_t at = line.find("event=console note=\"");
        if (at != std::string::npos) return line.substr(at + 20, line.size() - at - 21);
    }
    return "";
}

// The sysop's keys at the console: the shell runs, and Alt-X ends the call.
void ExpectTheSysopsKeysWork(ProgramCall& terminal, const MarkerShell& shell) {
    terminal.Type("\x1bj");
    EXPECT_TRUE(WaitUntil([&] { return shell.Ran(); }, 10)) << "Alt-J at the console ran no shell";
    EXPECT_EQ(TypeUntilEnded(terminal, "\x1bx"), 0) << "Alt-X did not end the call";
}

class ConsoleOnlyWhenNamed : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleOnlyWhenNamed, NoCallerByteReachesASysopKeyAndTheNamedConsoleHasThemAll) {
    const ConsoleCase& c = GetParam();
    ScratchFolder folder;
    MakeDoorFolder(folder);
    const MarkerShell shell(folder);
    CallerLine line(c.line);
    ProgramCall terminal(SetupFor(c, folder, shell, line));
    if (c.exitCode == 2) {
        EXPECT_EQ(terminal.Ended(), 2);
        EXPECT_NE(terminal.StandardError().find("--console"), std::string::npos) << terminal.StandardError();
        EXPECT_EQ(terminal.ReceiveAll(0.2), "") << "nothing drawn";
        return;
    }
    const bool callerOnTerminal = c.line == Line::None || c.line == Line::Getty;
    // The caller types every sysop key on its own line (the terminal, where that is the line).
    if (callerOnTerminal) {
        ASSERT_TRUE(terminal.ReceiveUntil("> to continue")) << terminal.StandardError();
        terminal.Type(std::string(kSysopKeys) + "\r");
        ASSERT_TRUE(terminal.ReceiveUntil(" New Player! ")) << terminal.StandardError();
    } else {
        ASSERT_TRUE(line.ReceiveUntil("> to continue")) << terminal.StandardError();
        line.Type(std::string(kSysopKeys) + "\r");
        ASSERT_TRUE(line.ReceiveUntil(" New Player! ")) << terminal.StandardError();
        EXPECT_EQ(line.received.find(kEnterScreen), std::string::npos) << "the console drawn on the caller's line";
    }
    EXPECT_FALSE(shell.Ran()) << "the caller's ESC j ran the sysop's shell";
    EXPECT_EQ(ConsoleNote(folder), c.note);
    EXPECT_EQ(terminal.StandardError(), std::string(c.note) == kNotTaken ? "gallopwinds: " + std::string(kNotTaken) + "\n" : "");
    if (c.console) {
        ASSERT_TRUE(terminal.ReceiveUntil(kEnterScreen, 5.0)) << "no console drawn";
        return ExpectTheSysopsKeysWork(terminal, shell);
    }
    if (callerOnTerminal) {
        EXPECT_EQ(terminal.Received().find(kEnterScreen), std::string::npos) << "the console drawn on the caller's line";
        terminal.HangUp();
        EXPECT_EQ(terminal.Ended(), 0);
        return;
    }
    // Nothing is drawn on a terminal that is not the console, and it keeps its own mode: there
    // the interrupt key ends the call as a lost carrier.
    terminal.Type("\x1bj");
    EXPECT_EQ(terminal.ReceiveAll(0.3), "") << "drawn on a terminal that is not the console";
    EXPECT_FALSE(shell.Ran()) << "ESC j at a terminal that is not the console ran the shell";
    terminal.Type("\x03");
    EXPECT_EQ(terminal.Ended(), 0) << "Ctrl-C did not end the call";
    const std::vector<std::string> log = SplitLines(ReadWholeFile(folder.Path() + "/gallopwinds.log"));
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("event=end how=lost-carrier "), std::string::npos) << log.back();
}

INSTANTIATE_TEST_SUITE_P(SetUps, ConsoleOnlyWhenNamed, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace gw::testing
