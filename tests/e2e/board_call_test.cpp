// Starts the built program as today's boards do, and as a sysop does, and checks
// who gets the sysop's keys: a board's caller never, whatever the drop file and
// board.cfg say; the sysop in local mode always.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_call.h"

namespace {

using gw::testing::LineKind;
using gw::testing::ProgramCall;
using gw::testing::ProgramSetup;
using gw::testing::ReadWholeFile;
using gw::testing::ScratchFolder;
using Clock = std::chrono::steady_clock;

using gw::testing::CrLfLines;

std::string DoorSys(const std::string& port) {
    return gw::testing::DoorSysWith({{1, port}, {2, "38400"}, {4, "1"}, {10, "ADA LOVELACE"}, {19, "30"}, {20, "GR"}}, "");
}

std::string Dorinfo(const std::string& port) {
    return CrLfLines({"TEST BOARD", "THE", "SYSOP", port, "38400 BAUD,N,8,1", " 0", "ADA", "LOVELACE", "LONDON",
                      "1", "30", "30"});
}

std::string BoardCfg(int linkMode) { return gw::testing::BoardCfg(linkMode, "Test Board"); }

// What the sysop's hot keys would be: shell, exit, hang-up, chat, a minute more.
const char kSysopKeys[] = "\x1bj\x1bx\x1bh\x1b" "c\x1b=";
const char kTitlePrompt[] = "> to continue";
const char kSignedIn[] = " New Player! ";


// A door folder with the sysop's shell at a script that leaves a marker, and the
// built program started there with the line on its standard input and output.
class Door {
public:
    Door() {
        gw::testing::MakeDoorFolder(folder_);
        const std::string script = folder_.Write("shell.sh", "#!/bin/sh\necho ran > '" + ShellMarker() + "'\n");
        chmod(script.c_str(), 0755);
    }

    const ScratchFolder& Folder() const { return folder_; }
    bool ShellRan() const { return std::filesystem::exists(ShellMarker()); }

    // With |lineAsDevice| the door's standard input is also link mode 1's serial device (a getty line).
    ProgramCall& Start(LineKind kind, const std::vector<std::string>& arguments, bool lineAsDevice = false) {
        ProgramSetup setup{arguments, folder_.Path(), kind, {{"SHELL", folder_.Path() + "/shell.sh"}}};
        if (lineAsDevice) setup.environment.emplace_back("GALLOPWINDS_DEVICE", "/proc/self/fd/0");
        call_.emplace(setup);
        return *call_;
    }

    std::string PlayerFile() const { return ReadWholeFile(folder_.Path() + "/user.lst"); }

private:
    std::string ShellMarker() const { return folder_.Path() + "/shell-ran"; }

    ScratchFolder folder_;
    std::optional<ProgramCall> call_;
};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The caller hangs up: the door ends on its own within 2 s, exit 0.
void ExpectHangUpEndsTheCall(ProgramCall& call) {
    const auto hungUp = Clock::now();
    call.HangUp();
    std::optional<int> code = call.Ended(5.0);
    ASSERT_TRUE(code.has_value()) << "still running 5 s after the caller hung up";
    EXPECT_EQ(*code, 0);
    EXPECT_LT(SecondsSince(hungUp), 2.0);
}

bool Failed(const std::string& call) { return call.rfind("FAILED", 0) == 0; }

// A caller plays up to sign-in, typing every sysop key at the title screen first.
// What the caller received up to sign-in, or why it did not get there.
std::string CallerTriesTheSysopKeys(ProgramCall& call) {
    if (!call.ReceiveUntil(kTitlePrompt)) return "FAILED: no title on the line in " + ::testing::PrintToString(call.Received());
    call.Type(kSysopKeys);
    call.Type("\r");
    if (!call.ReceiveUntil(kSignedIn)) {
        return "FAILED: no sign-in after the sysop keys in " + ::testing::PrintToString(call.Received());
    }
    const std::string& all = call.Received();
    return all.substr(0, all.find(kSignedIn) + sizeof kSignedIn - 1);
}

struct BoardCase {
    const char* name;
    const char* fileName;
    std::string contents;
    int linkMode;
    std::string reference;  // the same layout naming COM1, played in link mode 0
};

void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

const BoardCase kBoardCases[] = {
    {"Com0DoorSys", "DOOR.SYS", DoorSys("COM0:"), 0, DoorSys("COM1:")},
    {"Com0Dorinfo", "DORINFO1.DEF", Dorinfo("COM0"), 0, Dorinfo("COM1")},
    {"Com10Dorinfo", "DORINFO1.DEF", Dorinfo("COM10"), 0, Dorinfo("COM1")},
    {"Com12Dorinfo", "DORINFO1.DEF", Dorinfo("COM12"), 0, Dorinfo("COM1")},
    {"Com1WithABlankDorinfo", "DORINFO1.DEF", Dorinfo("COM1 "), 0, Dorinfo("COM1")},
    {"TelnetPortDoorSys", "DOOR.SYS", DoorSys("TELNET"), 0, DoorSys("COM1:")},
    {"LinkMode2", "DOOR.SYS", DoorSys("COM1:"), 2, DoorSys("COM1:")},
};

// The caller's bytes of one call up to sign-in, or a line saying why there are none.
std::string PlayToSignIn(LineKind kind, const char* fileName, const std::string& contents, int linkMode,
                         bool& shellRan) {
    Door door;
    door.Folder().Write(fileName, contents);
    door.Folder().Write("board.cfg", BoardCfg(linkMode));
    ProgramCall& call = door.Start(kind, {fileName});
    std::string received = CallerTriesTheSysopKeys(call);
    if (!Failed(received)) ExpectHangUpEndsTheCall(call);
    shellRan = door.ShellRan();
    return received;
}

using BoardParam = std::pair<BoardCase, LineKind>;

class BoardCall : public ::testing::TestWithParam<BoardParam> {};

TEST_P(BoardCall, CallerGetsNoSysopKeyAndTheBytesOfACom1Call) {
    const auto& [c, kind] = GetParam();
    bool shellRan = false;
    const std::string call = PlayToSignIn(kind, c.fileName, c.contents, c.linkMode, shellRan);
    ASSERT_FALSE(Failed(call)) << call;
    EXPECT_FALSE(shellRan) << "the caller's ESC j ran the sysop's shell";
    for (const char* sysopText : {"Sysop Chat Mode", "shelled to DOS", "Hanging Up", "Returning to BBS"}) {
        EXPECT_EQ(call.find(sysopText), std::string::npos) << sysopText;
    }
    bool referenceShellRan = false;
    const std::string reference = PlayToSignIn(kind, c.fileName, c.reference, 0, referenceShellRan);
    EXPECT_EQ(call, reference) << "the caller's bytes differ from a COM1 call's";
}

std::vector<BoardParam> BoardParams() {
    std::vector<BoardParam> params;
    for (const BoardCase& c : kBoardCases) {
        for (LineKind kind : {LineKind::Terminal, LineKind::Socket}) params.emplace_back(c, kind);
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardCall, ::testing::ValuesIn(BoardParams()), [](const auto& tc) {
    return std::string(tc.param.first.name) + gw::testing::LineKindName(tc.param.second);
});

class EitherLine : public ::testing::TestWithParam<LineKind> {};

TEST_P(EitherLine, DoorSysInAFolderNamedPcboardIsReadAsDoorSys) {
    Door door;
    door.Folder().Write("bbs/pcboard/node1/DOOR.SYS", DoorSys("COM1:"));
    ProgramCall& call = door.Start(GetParam(), {"bbs/pcboard/node1/DOOR.SYS"});
    const std::string received = CallerTriesTheSysopKeys(call);
    ASSERT_FALSE(Failed(received)) << received << call.StandardError();
    EXPECT_EQ(door.PlayerFile().substr(0, 12), "Ada Lovelace") << "the name of DOOR.SYS line 10";
    ExpectHangUpEndsTheCall(call);
}

TEST_P(EitherLine, MissingDropFileIsTheErrorLineWithThePathAsTypedAndExitOne) {
    Door door;
    ProgramCall& call = door.Start(GetParam(), {"nodes/Node1/door.sys"});
    EXPECT_EQ(call.Ended(), 1);
    EXPECT_EQ(call.StandardError(), "\nERROR: nodes/Node1/door.sys not found or BBS type not recognized\n");
    EXPECT_EQ(call.ReceiveAll(0.2), "") << "nothing reaches the caller";
}

INSTANTIATE_TEST_SUITE_P(BoardLines, EitherLine, ::testing::Values(LineKind::Terminal, LineKind::Socket),
                         [](const auto& tc) { return gw::testing::LineKindName(tc.param); });

// Every drop file port text, board.cfg link mode and line a board's call may come with (never
// --local): ESC j typed at two prompts starts no shell, the console never takes the line, and
// the caller hanging up ends the door. Link mode 1 with a port that parses opens that port's
// own device; the getty case of that is GettyLine's.
struct NoShellCase {
    const char* name;
    const char* fileName;
    std::string contents;
    bool portParses;
};

const NoShellCase kNoShellDropFiles[] = {
    {"DoorSysCom0", "DOOR.SYS", DoorSys("COM0:"), false},
    {"DoorSysCom1", "DOOR.SYS", DoorSys("COM1:"), true},
    {"DoorSysTelnet", "DOOR.SYS", DoorSys("TELNET"), false},
    {"DoorSysEmptyPort", "DOOR.SYS", DoorSys(""), false},
    {"DorinfoCom0", "DORINFO1.DEF", Dorinfo("COM0"), false},
    {"DorinfoCom1Blank", "DORINFO1.DEF", Dorinfo("COM1 "), true},
    {"DorinfoTcp", "DORINFO1.DEF", Dorinfo("TCP:"), false},
    {"DorinfoCom12", "DORINFO1.DEF", Dorinfo("COM12"), true},
};

struct NoShellParam {
    NoShellCase dropFile;
    int linkMode;
    LineKind line;
};

void PrintTo(const NoShellParam& p, std::ostream* os) { *os << p.dropFile.name << " link " << p.linkMode; }

class AnyBoardSetUp : public ::testing::TestWithParam<NoShellParam> {};

TEST_P(AnyBoardSetUp, CallersEscJStartsNoShellAndTheConsoleNeverTakesTheLine) {
    const NoShellParam& p = GetParam();
    Door door;
    door.Folder().Write(p.dropFile.fileName, p.dropFile.contents);
    door.Folder().Write("board.cfg", BoardCfg(p.linkMode));
    ProgramCall& call = door.Start(p.line, {p.dropFile.fileName});
    ASSERT_TRUE(call.ReceiveUntil(kTitlePrompt)) << ::testing::PrintToString(call.Received()) << call.StandardError();
    call.Type("\x1bj\r");
    ASSERT_TRUE(call.ReceiveUntil(kSignedIn)) << ::testing::PrintToString(call.Fresh());
    call.Type("\x1bj\r");
    ASSERT_TRUE(call.ReceiveUntil("uit to BBS")) << ::testing::PrintToString(call.Fresh());
    ExpectHangUpEndsTheCall(call);
    EXPECT_FALSE(door.ShellRan()) << "the caller's ESC j ran the sysop's shell";
    EXPECT_EQ(call.Received().find("\x1b[?1049h"), std::string::npos) << "the console's alternate screen on the line";
    EXPECT_EQ(call.Received().find("shelled to DOS"), std::string::npos);
}

std::vector<NoShellParam> NoShellParams() {
    std::vector<NoShellParam> params;
    for (const NoShellCase& dropFile : kNoShellDropFiles) {
        for (int linkMode : {0, 1, 2}) {
            if (linkMode == 1 && dropFile.portParses) continue;
            for (LineKind line : {LineKind::Terminal, LineKind::Socket}) params.push_back({dropFile, linkMode, line});
        }
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Boards, AnyBoardSetUp, ::testing::ValuesIn(NoShellParams()), [](const auto& tc) {
    return std::string(tc.param.dropFile.name) + "LinkMode" + std::to_string(tc.param.linkMode) +
           gw::testing::LineKindName(tc.param.line);
});

// A board's COM0 call ends at once, exit 0, however the line goes: the end of input,
// a hang-up signal, or a write the line no longer takes.
enum class LineGoes { Closed, HangUpSignal, WriteFails };

struct LineEndCase {
    const char* name;
    LineGoes how;
    LineKind line;
};

const LineEndCase kLineEnds[] = {
    {"ClosedTerminal", LineGoes::Closed, LineKind::Terminal},
    {"ClosedSocket", LineGoes::Closed, LineKind::Socket},
    {"HangUpSignalTerminal", LineGoes::HangUpSignal, LineKind::Terminal},
    {"HangUpSignalSocket", LineGoes::HangUpSignal, LineKind::Socket},
    {"WriteFailsSocket", LineGoes::WriteFails, LineKind::Socket},
};

class BoardLineEnd : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(BoardLineEnd, EndsTheCom0CallWithinTwoSecondsAndExitZero) {
    const LineEndCase& c = GetParam();
    Door door;
    door.Folder().Write("DOOR.SYS", DoorSys("COM0:"));
    ProgramCall& call = door.Start(c.line, {"DOOR.SYS"});
    ASSERT_TRUE(call.ReceiveUntil(kTitlePrompt)) << call.StandardError();
    const auto gone = Clock::now();
    switch (c.how) {
    case LineGoes::Closed: call.HangUp(); break;
    case LineGoes::HangUpSignal: kill(call.Pid(), SIGHUP); break;
    case LineGoes::WriteFails:
        call.StopReading();
        call.Type("\r");  // the sign-in statistics have nowhere to go
        break;
    }
    const std::optional<int> code = call.Ended(5.0);
    ASSERT_TRUE(code.has_value()) << "still running 5 s after the line went";
    EXPECT_EQ(*code, 0) << call.StandardError();
    EXPECT_LT(SecondsSince(gone), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardLineEnd, ::testing::ValuesIn(kLineEnds),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The sysop's console as the door draws it: only cursor placement and text matter here.
class ConsoleScreen {
public:
    explicit ConsoleScreen(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                i = Control(bytes, i + 2);
            } else if (b >= 0x20 && (b < 0x80 || b >= 0xC0)) {
                Put(b < 0x80 ? static_cast<char>(b) : '?');  // one UTF-8 glyph, one cell
            }
        }
    }
    std::string Row(int row, int from, int count) const { return rows_[row - 1].substr(from - 1, count); }

private:
    size_t Control(const std::string& bytes, size_t at) {
        size_t end = at;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end < bytes.size() && bytes[end] == 'H') {
            int row = 1;
            int column = 1;
            if (std::sscanf(bytes.substr(at, end - at).c_str(), "%d;%d", &row, &column) < 1) row = 1;
            row_ = std::clamp(row, 1, 25);
            column_ = std::clamp(column, 1, 80);
        }
        return end;
    }
    void Put(char c) {
        if (column_ <= 80) rows_[row_ - 1][column_ - 1] = c;
        ++column_;
    }

    std::vector<std::string> rows_ = std::vector<std::string>(25, std::string(80, ' '));
    int row_ = 1;
    int column_ = 1;
};

// The minutes the status bar shows at the right of its bottom row.
int MinutesShown(const std::string& console) {
    return std::atoi(ConsoleScreen(console).Row(25, 72, 4).c_str());
}

bool WaitForShell(const Door& door) {
    for (auto end = Clock::now() + std::chrono::seconds(10); !door.ShellRan() && Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return door.ShellRan();
}

struct EndingKey {
    const char* name;
    const char* keys;
};

const EndingKey kEndingKeys[] = {{"AltX", "\x1bx"}, {"AltR", "\x1br"}, {"AltH", "\x1bh"}};

// The sysop at the door's own terminal has every hot key: a minute more and one less,
// chat (which ESC ends), the shell, and the key that ends the call.
void ExpectSysopKeys(const std::vector<std::string>& arguments, const EndingKey& ending) {
    Door door;
    door.Folder().Write("DOOR.SYS", DoorSys("COM1:"));
    ProgramCall& call = door.Start(LineKind::Terminal, arguments);
    ASSERT_TRUE(call.ReceiveUntil("continue")) << "no title on the console: " << call.StandardError();
    // The minutes come with the time check after the title, and each change a moment after its
    // key: wait for what is looked for, not for a fixed time that a busy machine outlasts.
    const auto showing = [](int wanted) { return [wanted](const std::string& r) { return MinutesShown(r) == wanted; }; };
    call.ReceiveUntilTrue([](const std::string& r) { return MinutesShown(r) > 0; }, 5.0);
    const int minutes = MinutesShown(call.Received());
    ASSERT_GT(minutes, 0) << "no minutes on the status bar";
    call.Type("\x1b=");
    call.ReceiveUntilTrue(showing(minutes + 1), 5.0);
    EXPECT_EQ(MinutesShown(call.Received()), minutes + 1) << "Alt-= gave no minute";
    call.Type("\x1b-");
    call.ReceiveUntilTrue(showing(minutes), 5.0);
    EXPECT_EQ(MinutesShown(call.Received()), minutes) << "Alt-minus took no minute";
    call.Type("\x1b" "c");
    EXPECT_TRUE(call.ReceiveUntil("Sysop Chat Mode Entered", 5.0)) << "Alt-C opened no chat";
    // The chat drops keys typed before it is open: ESC again until it ends.
    bool chatEnded = false;
    for (int tries = 0; tries < 20 && !chatEnded; ++tries) {
        call.Type("\x1b");
        chatEnded = call.ReceiveUntil("Ended.", 0.5);
    }
    EXPECT_TRUE(chatEnded) << "ESC did not end the sysop's chat";
    call.Type("\x1bj");
    EXPECT_TRUE(WaitForShell(door)) << "Alt-J ran no shell";
    const std::optional<int> code = gw::testing::TypeUntilEnded(call, ending.keys);
    ASSERT_TRUE(code.has_value()) << ending.name << " did not end the call";
    EXPECT_EQ(*code, 0);
}

class SysopAtTheConsole : public ::testing::TestWithParam<EndingKey> {};

TEST_P(SysopAtTheConsole, LocalModeByHandHasEveryHotKey) { ExpectSysopKeys({}, GetParam()); }

TEST_P(SysopAtTheConsole, LocalOptionWithADropFileHasEveryHotKey) {
    ExpectSysopKeys({"--local", "DOOR.SYS"}, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Endings, SysopAtTheConsole, ::testing::ValuesIn(kEndingKeys),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A getty line: the serial device of link mode 1 is the door's own standard input.
// Needs the platform's check that the console is not the caller's own device.
TEST(GettyLine, SerialDeviceThatIsStandardInputOpensNoConsole) {
    Door door;
    door.Folder().Write("DOOR.SYS", DoorSys("COM1:"));
    door.Folder().Write("board.cfg", BoardCfg(1));
    ProgramCall& call = door.Start(LineKind::Terminal, {"DOOR.SYS"}, /*lineAsDevice=*/true);
    const std::string received = CallerTriesTheSysopKeys(call);
    ASSERT_FALSE(Failed(received)) << received << call.StandardError();
    EXPECT_FALSE(door.ShellRan()) << "the caller's ESC j ran the sysop's shell";
    EXPECT_EQ(received.find("\x1b[?1049h"), std::string::npos) << "the console's alternate screen on the caller's line";
    ExpectHangUpEndsTheCall(call);
}

}  // namespace
