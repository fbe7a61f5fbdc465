// gallopwinds --check on the board set-ups of the README: what each call would be, its
// warnings and its exit code, with no line opened and no file written.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

const std::string kBoardCfg = BoardCfg();
// The four settings after the two name lines are races per day, link mode, flow control and one
// more, here on lines of their own: 5 races, link mode 1, flow control 2. The set-up that uses
// this expects "flow control 2 (link mode 1)". The faults below also write the four on a single
// line, and both layouts are read.
const std::string kLinkMode1 = "Gallop BBS\r\nThe Sysop\r\n5\r\n1\r\n2\r\n0\r\n";

std::string DoorSysOnPort(const std::string& port, const std::string& name) {
    return DoorSysWith({{1, port}, {2, "38400"}, {10, name}, {19, "60"}, {20, "GR"}});
}

std::string Door32Sys(int commType, int handle, const std::string& name) {
    return std::to_string(commType) + "\r\n" + std::to_string(handle) +
           "\r\n38400\r\nGallop BBS\r\n9\r\nReal Name\r\n" + name + "\r\n100\r\n45\r\n1\r\n3\r\n";
}

// Every file and folder under |folder|, to show that the check wrote nothing.
std::set<std::string> Contents(const std::string& folder) {
    std::set<std::string> names;
    // Collects paths, so comparing two of these sets shows entries that were added or removed. It
    // covers the whole scratch folder, which includes the drop file folders beside the door
    // folder.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.insert(entry.path().string());
    return names;
}

// What one run left behind. |exitCode| is empty when the program did not end in the time allowed,
// and that compares unequal to any expected code, so a hang fails the test too.
struct Checked {
    std::optional<int> exitCode;
    std::vector<std::string> lines;
    std::string standardError;
};

// Runs the program with --check ahead of the given arguments and gathers its output. It starts in
// the door subfolder, so drop file arguments are relative to that and begin with "../". Spoil or
// add files before calling this: the first snapshot is taken here, and a later change would count
// as the check's own.
Checked RunCheck(const ScratchFolder& folder, const std::vector<std::string>& arguments, LineKind line,
                 const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const std::set<std::string> before = Contents(folder.Path());
    std::vector<std::string> words{"--check"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ProgramCall call({words, folder.Path() + "/door", line, environment});
    Checked checked;
    checked.lines = SplitLines(call.ReceiveAll(10.0));
    for (std::string& printed : checked.lines) {
        // ExpectLines compares whole lines, so a carriage return left at the end would make the
        // Terminal runs miss lines that the None runs find.
        if (!printed.empty() && printed.back() == '\r') printed.pop_back();  // a terminal's line ends
    }
    checked.exitCode = call.Ended();
    checked.standardError = call.StandardError();
    // Taken after the program's end, so that a file made on the way out counts as well. EXPECT
    // rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(Contents(folder.Path()), before) << "the check must write nothing";
    return checked;
}

// The door folder as the README makes it: board.cfg and the pictures, the group's set-group-ID.
void MakeCheckedFolder(const ScratchFolder& folder, const std::string& boardCfg) {
    folder.Write("door/board.cfg", boardCfg);
    for (const char* picture : {"pony2.ANS", "pony2.ASC"}) {
        folder.Write(std::string("door/") + picture, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + picture));
    }
    // Without the group write bit, the warning about a group-writable folder stays out of the
    // set-ups that expect no warnings, whatever umask the test runs under. One fault below sets
    // 0775 to bring that warning out.
    chmod((folder.Path() + "/door").c_str(), 0755);
}

// Each expected line (@ standing for the scratch folder) is one of the lines printed.
void ExpectLines(const Checked& checked, const std::vector<std::string>& expected, const std::string& folder) {
    // |want| is a copy because the @ marks are replaced in it. Other printed lines and the order
    // of lines do not matter here, and a missing line is reported without hiding the ones after
    // it.
    for (std::string want : expected) {
        // The search starts again from the beginning after each replacement, so |folder| itself
        // must not contain an @.
        for (size_t mark; (mark = want.find('@')) != std::string::npos;) want.replace(mark, 1, folder);
        EXPECT_NE(std::find(checked.lines.begin(), checked.lines.end(), want), checked.lines.end())
            << "no line \"" << want << "\" in:\n" << ::testing::PrintToString(checked.lines);
    }
}

// Counts lines that begin with "warning:"; the word further along in a line does not count.
int Warnings(const Checked& checked) {
    return static_cast<int>(std::count_if(checked.lines.begin(), checked.lines.end(),
                                          [](const std::string& line) { return line.rfind("warning:", 0) == 0; }));
}

struct BoardSetUp {
    const char* name;
    std::string boardCfg;
    std::string dropFileName;
    std::string dropFile;
    std::vector<std::string> arguments;
    LineKind line;
    int exitCode;
    std::vector<std::string> expected;  // these lines among the others
    // The exact number of warnings. ExpectLines only proves that the wanted lines are there, so
    // this is what catches a warning too many.
    int warnings;
};

TEST(Check, SaysWhatTheCallOfEachReadmeSetUpWouldBeAndWritesNothing) {
    const std::string device = "/dev/null";  // exists; the check never opens it
    // In the first set-up "robin goodfellow" comes out as "Robin Goodfellow", "COM0:" as port 0
    // (none), and the trailing argument 2 as the given node. The two DOOR32.SYS set-ups use the
    // same file and both pass --console, but differ in the line: with a terminal the console is
    // given, without one it is refused with a warning. The link mode 1 set-up names a folder, and
    // DOOR.SYS is found in it.
    const BoardSetUp setUps[] = {
        {"COM0 DOOR.SYS on the board's line", kBoardCfg, "node2/DOOR.SYS", DoorSysOnPort("COM0:", "robin goodfellow"),
         {"../node2/DOOR.SYS", "2"}, LineKind::None, 0,
         {"drop file: @/node2/DOOR.SYS (door.sys)", "name: Robin Goodfellow", "minutes: 60", "graphics: ansi",
          "port: 0 (none), speed 38400 Baud",
          "line: standard input and output, as the board passes them, telnet when it is a TCP socket",
          "console: not given: the caller is on standard input and output", "node: 2 (given)",
          "player file: @/door/user.lst: not there yet, the first call makes it", "log: @/door/gallopwinds.log",
          "call: would start"},
         0},
        {"DOOR32.SYS socket, the sysop's terminal", kBoardCfg, "temp/node1/door32.sys", Door32Sys(2, 7, "Una Code"),
         {"--console", "-D", "../temp/node1/door32.sys"}, LineKind::Terminal, 0,
         {"drop file: @/temp/node1/door32.sys (door32.sys)", "name: Una Code", "minutes: 45", "graphics: ansi",
          "port: 7, speed 38400 Baud",
          "line: the DOOR32.SYS socket, descriptor 7: passed by the board at call time, not checked here; telnet on",
          "console: given: --console: the caller is on a line of its own, this terminal apart from it",
          "node: 3 (the drop file's)", "call: would start"},
         0},
        {"DOOR32.SYS socket, no terminal", kBoardCfg, "temp/node1/door32.sys", Door32Sys(2, 7, "Una Code"),
         {"--console", "../temp/node1/door32.sys"}, LineKind::None, 0,
         {"console: not given: standard input and output are not a terminal",
          "warning: --console not taken: standard input and output are not a terminal", "call: would start"},
         1},
        {"link mode 1 serial device", kLinkMode1, "node1/DOOR.SYS", DoorSysOnPort("COM1:", "Ada Lovelace"),
         {"../node1/"}, LineKind::None, 0,
         {"drop file: @/node1/DOOR.SYS (door.sys)", "port: 1, speed 38400 Baud",
          "line: the serial device /dev/null, flow control 2 (link mode 1)",
          "console: not given: standard input and output are not a terminal", "node: 1 (the default)",
          "call: would start"},
         0},
        {"--local tries the drop file out", kBoardCfg, "node1/DOOR.SYS", DoorSysOnPort("COM1:", "Ada Lovelace"),
         {"--local", "../node1/DOOR.SYS"}, LineKind::Terminal, 0,
         {"line: none: local mode, no line opened", "console: given: local mode: the sysop plays at this terminal",
          "warning: --local is given: no line is opened and this terminal gets the sysop's keys; never put it in "
          "a board's door command",
          "call: would start"},
         1},
    };
    for (const BoardSetUp& s : setUps) {
        SCOPED_TRACE(s.name);
        ScratchFolder folder;
        MakeCheckedFolder(folder, s.boardCfg);
        folder.Write(s.dropFileName, s.dropFile);
        // The device is passed to all the set-ups, but just the link mode 1 one expects it in its
        // line.
        const Checked checked = RunCheck(folder, s.arguments, s.line, {{"GALLOPWINDS_DEVICE", device}});
        EXPECT_EQ(checked.exitCode, s.exitCode) << checked.standardError;
        ExpectLines(checked, s.expected, folder.Path());
        EXPECT_EQ(Warnings(checked), s.warnings) << ::testing::PrintToString(checked.lines);
    }
}

// One thing wrong in an otherwise good set-up. Exit code 0 means the call would still start, with
// or without a warning; 1 means it would not, and the expected line gives the reason.
struct Fault {
    const char* name;
    std::string boardCfg;
    std::string device;
    // Runs after the door folder and a good drop file are in place, so it can remove, age or
    // overwrite them. A plain function pointer, so the lambdas given here cannot capture.
    void (*spoil)(const ScratchFolder& folder);
    int exitCode;
    std::vector<std::string> expected;
};

// For faults that lie wholly in |boardCfg| or |device|.
void Nothing(const ScratchFolder&) {}

TEST(Check, WarnsOfWhatSysopsGetWrongAndSaysWhyACallWouldNotStart) {
    // Flow control 9 appears twice: in link mode 0 it is a warning, while in link mode 1, where
    // the call drives the serial device, it stops the call. In the name, the control bytes 1B and
    // 07 turn into question marks, and the CP437 bytes 82 and E9 into the UTF-8 for é and Θ. A
    // player record is 51 bytes, so 51 * 3 + 7 = 160 bytes are 3 players and a torn record of 7
    // bytes.
    const Fault faults[] = {
        {"no races a day", "B\r\nS\r\n0 0 0 0\r\n", "/dev/null", Nothing, 0,
         {"warning: board.cfg: races per day is 0: a player gets no race on any new day", "call: would start"}},
        {"a picture missing", kBoardCfg, "/dev/null", [](const ScratchFolder& f) { fs::remove(f.Path() + "/door/pony2.ANS"); },
         0, {"warning: pony2.ANS is missing: callers see \"Data file not found.\"", "call: would start"}},
        {"group-writable without set-group-ID", kBoardCfg, "/dev/null",
         [](const ScratchFolder& f) { chmod((f.Path() + "/door").c_str(), 0775); }, 0,
         {"warning: the door folder is group-writable without set-group-ID: files the door makes get the caller's "
          "own group, and other players cannot use them (chmod g+s)"}},
        {"a drop file 50 hours old", kBoardCfg, "/dev/null",
         [](const ScratchFolder& f) {
             // Uses the file clock because last_write_time takes a time of that clock. The file is
             // slightly more than 50 hours old when the check reads it, and is still reported as
             // 50.
             const auto old = fs::file_time_type::clock::now() - std::chrono::hours(50);
             fs::last_write_time(f.Path() + "/node1/DOOR.SYS", old);
         },
         0, {"warning: the drop file is 50 hours old: boards write a fresh one for each call, so this may not be the "
             "node's"}},
        {"flow control 9 on the board's line", "B\r\nS\r\n5 0 9 0\r\n", "/dev/null", Nothing, 0,
         {"warning: board.cfg: the flow control 9 on line 3 is not 0-3: a call that drives a serial device stops",
          "call: would start"}},
        {"flow control 9 on the serial device", "B\r\nS\r\n5\r\n1\r\n9\r\n0\r\n", "/dev/null", Nothing, 1,
         {"call: would not start: board.cfg: line 5: the flow control 9 is not 0 (none), 1 (XON/XOFF), 2 (RTS/CTS) "
          "or 3 (both), and the call drives a serial device"}},
        {"no serial device", kLinkMode1, "/nonexistent/ttyS0", Nothing, 1,
         {"call: would not start: the serial device /nonexistent/ttyS0 is not there"}},
        {"a broken board.cfg", "B\r\nS\r\n5 fossil 0 0\r\n", "/dev/null", Nothing, 1,
         {"call: would not start: board.cfg: the link mode \"fossil\" is not a whole number"}},
        {"no board.cfg", kBoardCfg, "/dev/null", [](const ScratchFolder& f) { fs::remove(f.Path() + "/door/board.cfg"); },
         1, {"call: would not start: board.cfg: cannot be read: No such file or directory"}},
        {"a caller's name with controls", kBoardCfg, "/dev/null",
         [](const ScratchFolder& f) { f.Write("node1/DOOR.SYS", DoorSysOnPort("COM1:", "\x1B[2Jeve\x07 \x82t\xE9")); }, 0,
         {"name: ?[2jeve? \xC3\xA9t\xCE\x98"}},
        {"players counted, a torn tail said", kBoardCfg, "/dev/null",
         [](const ScratchFolder& f) { f.Write("door/user.lst", std::string(51 * 3 + 7, 'x')); }, 0,
         {"player file: @/door/user.lst: 3 players, and a torn record at the end that the next new player takes over",
          "call: would start"}},
        {"one player, not one players", kBoardCfg, "/dev/null",
         [](const ScratchFolder& f) { f.Write("door/user.lst", std::string(51, 'x')); }, 0,
         {"player file: @/door/user.lst: 1 player"}},
    };
    for (const Fault& c : faults) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        MakeCheckedFolder(folder, c.boardCfg);
        folder.Write("node1/DOOR.SYS", DoorSysOnPort("COM1:", "Ada Lovelace"));
        // Must come after both writes, which would undo it, and before RunCheck, whose first
        // snapshot has to include its changes.
        c.spoil(folder);
        const Checked checked =
            RunCheck(folder, {"../node1/DOOR.SYS"}, LineKind::None, {{"GALLOPWINDS_DEVICE", c.device}});
        EXPECT_EQ(checked.exitCode, c.exitCode) << checked.standardError;
        ExpectLines(checked, c.expected, folder.Path());
    }
}

// No drop file is written, so the check ends with exit code 1 and the same error line as a real
// call. The path appears as typed, not made absolute as in the "drop file:" line of a good set-up.
TEST(Check, ADropFileTheCallWouldStopAtIsSaidAsTheCallSaysIt) {
    ScratchFolder folder;
    MakeCheckedFolder(folder, kBoardCfg);
    const Checked checked = RunCheck(folder, {"../node1/DOOR.SYS"}, LineKind::None);
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_EQ(checked.standardError, "\nERROR: ../node1/DOOR.SYS not found or BBS type not recognized\n");
}

}  // namespace
}  // namespace gw::testing
