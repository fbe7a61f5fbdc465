// The built program's command line as boards, sysops and services give it.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "e2e/program_call.h"
#include "platform/descriptors.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built program with many command lines and checks its exit code, its output and the
// files it leaves behind. Runs that only print go through RunPrinting; runs with a caller go
// through ProgramCall, which waits for text on the line before the next keys are typed. The exit
// codes expected are 0 for printed help, a finished call or a made door folder, 1 for a folder or
// drop file that cannot be made or found, and 2 for a refused command line. Each test builds
// scratch folders of its own, so a log or user.lst found there comes from its own runs. The log is
// read after the call has ended, when its last line tells how it went.
const char* const kShippedFiles[] = {"board.cfg", "pony2.ANS", "pony2.ASC"};

// Lists one level only, without going into subfolders, and in whatever order the file system
// gives. A caller that expects more than one name has to sort before comparing.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST(CommandLineProgram, HelpAndVersionPrintOnStandardOutputExitZeroAndTouchNoFile) {
    ScratchFolder folder;
    // Put one level down on purpose: the folder the program runs in then holds the single entry
    // node1, and a new file beside it shows up at once.
    const std::string drop = folder.Write("node1/DOOR.SYS", DoorSys("Ada Lovelace"));
    struct PrintCase {
        std::vector<std::string> arguments;
        std::string output;
    };
    // The option is tried alone, before a drop file, and after a drop file and node. With a valid
    // DOOR.SYS and node 1 ahead of it, -V must still print the version and start no call.
    const PrintCase cases[] = {
        {{"--help"}, UsageText()},
        {{"-h", drop}, UsageText()},
        {{"--version"}, "Gallopwinds v1.03\n"},
        {{drop, "1", "-V"}, "Gallopwinds v1.03\n"},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Printed printed = RunPrinting(c.arguments, folder.Path());
        EXPECT_EQ(printed.exitCode, 0);
        EXPECT_EQ(printed.output, c.output);
        EXPECT_EQ(printed.error, "");
        // The folder is shared by the four runs, so a file left by one case also fails the cases
        // after it; look at the first failing trace.
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"node1"}) << "no log, no user.lst";
    }
}

TEST(CommandLineProgram, ABadCommandLineIsOneLineOnStandardErrorExitTwoAndNothingElse) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
    // Each row has one fault, and several name a DOOR.SYS that does exist, so the refusal has to
    // come from the words themselves. Node 0 is refused here, while the test above passes node 1.
    const std::vector<std::string> cases[] = {
        {"--bogus"},
        {"-N"},
        {"DOOR.SYS", "/N"},                 // a trailing word that is no node
        {"C:\\BBS\\DOOR.SYS", "-x", "2"},
        {"--name", "Robin", "DOOR.SYS"},    // a caller of its own has no drop file
        {"--minutes", "30", "DOOR.SYS"},
        {"DOOR.SYS", "0"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        Printed printed = RunPrinting(arguments, folder.Path());
        EXPECT_EQ(printed.exitCode, 2);
        EXPECT_EQ(printed.output, "") << "nothing reaches the caller";
        // regex_match has to cover the whole text: the prefix, at least one character, one newline
        // and nothing after it. A second line of error output fails it.
        EXPECT_TRUE(std::regex_match(printed.error, std::regex("gallopwinds: [^\n]+\n"))) << printed.error;
        EXPECT_FALSE(fs::exists(folder.Path() + "/gallopwinds.log"));
        EXPECT_FALSE(fs::exists(folder.Path() + "/user.lst"));
    }
}

// What a board's command gives when its drop-file word comes out empty, on the caller's pty:
// never local mode, whose shell the caller's ESC j would reach. Only the sysop's own command
// lines (none at all, or --local) start it.
TEST(CommandLineProgram, OnlyAnEmptyCommandLineOrLocalStartsLocalModeOnTheTerminal) {
    // Searched for inside the error line, so the program's wording and this text have to change
    // together.
    const std::string kNoDropFile = "no drop file given; for local play give --local or no argument";
    struct PtyCase {
        std::vector<std::string> arguments;
        std::string error;  // what the one line on standard error holds; empty: local mode
    };
    // The rows with an error come from a board's command that lost its drop file; the last two,
    // with an empty error, are the ones that must open local mode. An option that merely sets
    // something, such as --utf8, must not count as an empty command line.
    const PtyCase cases[] = {
        {{"-N", "2"}, kNoDropFile},
        {{"--utf8"}, kNoDropFile},
        {{"--telnet"}, kNoDropFile},
        {{"--no-telnet"}, kNoDropFile},
        {{"--charset", "detect"}, kNoDropFile},
        {{"--log", "x"}, kNoDropFile},
        {{"--"}, kNoDropFile},
        {{"--no-console"}, kNoDropFile},
        {{"--console", "-N", "2"}, kNoDropFile},
        {{"-D", "", "-N", "2"}, "-D needs a value"},  // `-D %f -N %#`, %f an empty word
        {{"-N", "2", "-D"}, "-D needs a value"},       // %f no word at all
        {{""}, "the drop file's path is empty"},       // a bare `%f` as an empty word
        {{}, ""},
        {{"--local"}, ""},
    };
    for (const PtyCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // A new folder for each case, since some cases run the shell and write a log, and those
        // traces would spoil the checks of a case that must leave none.
        ScratchFolder folder;
        MakeDoorFolder(folder);
        // Made before the setup, which passes its environment to the program; Ran() later tells
        // whether that shell was started.
        const MarkerShell shell(folder);
        ProgramSetup setup{c.arguments, folder.Path(), LineKind::Terminal, {shell.Environment()}};
        setup.sessionOnTerminal = true;
        ProgramCall call(setup);
        if (!c.error.empty()) {
            // The same key that opens the shell in local mode below. It is typed even though the
            // program should be refusing, so a wrongly started local mode would give itself away
            // through shell.Ran().
            call.Type("\x1bj");
            EXPECT_EQ(call.Ended(), 2);
            EXPECT_EQ(call.ReceiveAll(0.2), "") << "nothing drawn";
            EXPECT_TRUE(std::regex_match(call.StandardError(), std::regex("gallopwinds: [^\n]+\n"))) << call.StandardError();
            EXPECT_NE(call.StandardError().find(c.error), std::string::npos) << call.StandardError();
            EXPECT_FALSE(shell.Ran());
            EXPECT_FALSE(fs::exists(folder.Path() + "/gallopwinds.log"));
            continue;
        }
        // The sequence that switches a terminal to its alternate screen marks the console being
        // drawn. The title is waited for next, so that the key is typed when the game is ready for
        // it.
        ASSERT_TRUE(call.ReceiveUntil("\x1b[?1049h")) << "no console drawn";
        ASSERT_TRUE(call.ReceiveUntil("continue")) << "no title on the console";
        call.Type("\x1bj");
        // The shell starts some time after the key, so its run is waited for before ESC x ends the
        // call.
        EXPECT_TRUE(WaitUntil([&] { return shell.Ran(); }, 10)) << "local mode gave the sysop no shell";
        EXPECT_EQ(TypeUntilEnded(call, "\x1bx"), 0);
    }
}

// The log's lines without their time stamps.
std::vector<std::string> LogWithoutTimes(const std::string& folder) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(ReadWholeFile(folder + "/gallopwinds.log"))) {
        // Cuts through the first blank: "T node=2 x" becomes "node=2 x". In a line without a
        // blank, find gives npos, adding 1 wraps to 0, and the whole line is kept.
        lines.push_back(line.substr(line.find(' ') + 1));
    }
    return lines;
}

// A board's call that quits at once: what the caller saw up to the title's prompt, and the log.
struct QuitCall {
    // Stays empty if the prompt never came, which the test using it has to check for.
    std::string title;
    std::vector<std::string> log;
};

// Plays one whole call in a folder of its own, so that the results of several calls can be
// compared: each log holds one call's lines. The arguments have to name the drop file as
// node2/DOOR.SYS, relative to that folder.
QuitCall CallAndQuit(const std::vector<std::string>& arguments) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("node2/DOOR.SYS", DoorSys("Robin Goodfellow"));
    ProgramCall call({arguments, folder.Path(), LineKind::Socket, {}});
    QuitCall result;
    if (call.ReceiveUntil("> to continue")) result.title = call.Received();
    call.Type("\r");
    // Starts from the second step, because the Return at the title has just been typed here by
    // hand.
    PlaySteps(call, {QuitAtOnce().begin() + 1, QuitAtOnce().end()});
    EXPECT_EQ(call.Ended(), 0);
    EXPECT_EQ(call.StandardError(), "");
    result.log = LogWithoutTimes(folder.Path());
    return result;
}

// Three spellings of one call: bare words, short options, and long options with the node first,
// once as --node=2 and once as a separate word. The bare call is checked in detail, the others
// against it.
TEST(CommandLineProgram, APathThenANodeAndDashDDashNGiveTheSameCallOnThatNode) {
    const QuitCall bare = CallAndQuit({"node2/DOOR.SYS", "2"});
    const QuitCall options = CallAndQuit({"-D", "node2/DOOR.SYS", "-N", "2"});
    const QuitCall mixed = CallAndQuit({"--node=2", "--dropfile", "node2/DOOR.SYS"});
    // Two lines at least, so that front and back are different lines and the start and end checks
    // do not read the same one.
    ASSERT_GE(bare.log.size(), 2u);
    // rfind with position 0 can match only at the very start, so comparing with 0 means "begins
    // with". The same form is used for the other log checks.
    EXPECT_EQ(bare.log.front().rfind("node=2 name=\"Robin Goodfellow\" event=start ", 0), 0u) << bare.log.front();
    EXPECT_NE(bare.log.front().find(" kind=door.sys "), std::string::npos) << bare.log.front();
    EXPECT_EQ(bare.log.back().rfind("node=2 name=\"Robin Goodfellow\" event=end how=quit ", 0), 0u) << bare.log.back();
    // Without this, three empty titles would pass as equal.
    EXPECT_NE(bare.title.find("> to continue"), std::string::npos);
    EXPECT_EQ(options.title, bare.title);
    EXPECT_EQ(mixed.title, bare.title);
    EXPECT_EQ(options.log.front(), bare.log.front());
    EXPECT_EQ(mixed.log.front(), bare.log.front());
}

// The program where it can find its shipped files: an installed tree, or any folder at all,
// where it takes them from the source tree it was built from.
struct Placement {
    const char* name;
    const char* program;  // under the scratch folder
    // The test also looks for this text in what --init prints; a relative path still matches
    // there, as part of the full one.
    std::string files;    // under the scratch folder, or an absolute path left as it is
};
const Placement kPlacements[] = {
    {"installed", "usr/local/bin/gallopwinds", "usr/local/share/gallopwinds"},
    {"built elsewhere", "elsewhere/build/gallopwinds", std::string(GW_SOURCE_DIR) + "/assets"},
};

// Copies the program and the shipped files into |scratch| as |placement| lays them out.
std::string PlaceProgram(const ScratchFolder& scratch, const Placement& placement) {
    const std::string program = scratch.Write(placement.program, ReadWholeFile(GW_PROGRAM));
    // The copy is written as an ordinary file and needs the execute permission before it can be
    // run.
    fs::permissions(program, fs::perms::owner_all);
    // An absolute path points at the source tree, where the files already are, so only the program
    // is copied.
    if (fs::path(placement.files).is_absolute()) return program;
    for (const char* name : kShippedFiles) {
        scratch.Write(placement.files + "/" + name, ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + name));
    }
    return program;
}

// Runs --init three times on one folder: into nothing, over the sysop's changed files, and again
// after those are deleted. A real call then shows that the result can be played.
TEST(CommandLineProgram, InitMakesADoorFolderInWhichACallPlaysAndNeverOverwritesWhatIsThere) {
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        ScratchFolder scratch;
        const std::string program = PlaceProgram(scratch, placement);
        const std::string door = scratch.Path() + "/doors/gallopwinds";
        Printed made = RunPrinting({"--init", door}, scratch.Path(), program);
        ASSERT_EQ(made.exitCode, 0) << made.error;
        EXPECT_EQ(made.error, "");
        EXPECT_NE(made.output.find(placement.files), std::string::npos) << made.output;
        for (const char* name : kShippedFiles) {
            EXPECT_EQ(ReadWholeFile(door + "/" + name), ReadWholeFile(std::string(GW_SOURCE_DIR) + "/assets/" + name))
                << name;
        }

        // Prepares both ways a file can be the sysop's own: board.cfg with the shipped name and
        // other contents, and a picture whose name differs from the shipped one only in case.
        const std::string ownBoard = "My Own BBS\r\nMe\r\n3\r\n0\r\n0\r\n0\r\n";
        scratch.Write("doors/gallopwinds/board.cfg", ownBoard);
        scratch.Write("doors/gallopwinds/PONY2.ans", "my own picture");
        fs::remove(door + "/pony2.ANS");
        Printed again = RunPrinting({"--init", door}, scratch.Path(), program);
        EXPECT_EQ(again.exitCode, 0) << again.error;
        EXPECT_EQ(ReadWholeFile(door + "/board.cfg"), ownBoard);
        EXPECT_FALSE(fs::exists(door + "/pony2.ANS")) << "PONY2.ans serves for it, as the door finds names";
        // Clears the sysop's versions so that the third run has to supply the shipped files again
        // before the call below uses the folder.
        fs::remove(door + "/PONY2.ans");
        fs::remove(door + "/board.cfg");
        ASSERT_EQ(RunPrinting({"--init", door}, scratch.Path(), program).exitCode, 0);

        scratch.Write("doors/gallopwinds/DOOR.SYS", DoorSys("Ada Lovelace"));
        ProgramCall call({{"DOOR.SYS"}, door, LineKind::Socket, {}, program});
        PlaySteps(call, QuitAtOnce());
        EXPECT_EQ(call.Ended(), 0);
        EXPECT_EQ(call.StandardError(), "");
    }
}

TEST(CommandLineProgram, InitThatCannotMakeTheFolderSaysWhyInOneLineAndExitsOne) {
    ScratchFolder scratch;
    // A plain file standing where a parent folder is needed, so that plain-file/door cannot be
    // created.
    const std::string inTheWay = scratch.Write("plain-file", "x");
    Printed printed = RunPrinting({"--init", inTheWay + "/door"}, scratch.Path());
    EXPECT_EQ(printed.exitCode, 1);
    EXPECT_TRUE(std::regex_match(printed.error, std::regex("gallopwinds: [^\n]*plain-file/door[^\n]*\n"))) << printed.error;
}

// A caller of the door's own service, on each kind of line, named by the sysop or asked.
struct ServiceCase {
    LineKind line;
    // True starts the service with --ask-name, and the caller types the name; false gives it on
    // the command line with --name.
    bool ask;
};

class OwnService : public ::testing::TestWithParam<ServiceCase> {};

// Builds the last part of the test's name. GoogleTest needs these to be unique and made of
// letters, digits and underscores, so a new field in ServiceCase must show up here too.
std::string ServiceName(const ::testing::TestParamInfo<ServiceCase>& info) {
    return LineKindName(info.param.line) + (info.param.ask ? "AskName" : "Name");
}

TEST_P(OwnService, TheCallerPlaysToTheExitPromptAndEscJStartsNoShell) {
    const ServiceCase service = GetParam();
    ScratchFolder folder;
    MakeDoorFolder(folder);
    const MarkerShell shell(folder);
    // The name is given in lower case in both variants, so that the later checks for "Robin
    // Goodfellow" also prove it is capitalised.
    const std::vector<std::string> arguments =
        service.ask ? std::vector<std::string>{"--ask-name", "--minutes", "30"}
                    : std::vector<std::string>{"--name", "robin goodfellow"};
    ProgramCall call({arguments, folder.Path(), service.line, {shell.Environment()}});
    if (service.ask) {
        ASSERT_TRUE(call.ReceiveUntil("Your name:")) << ::testing::PrintToString(call.Received());
        call.Type("   \r");  // nothing but blanks: asked again
        ASSERT_TRUE(call.ReceiveUntil("Your name:"));
        call.Type("robin goodfellow\r");
    }
    ASSERT_TRUE(call.ReceiveUntil("> to continue")) << call.StandardError();
    // Typed at the title before Return. If ESC x worked for the caller, the call would stop here
    // and never reach the steps below or how=quit in the log.
    for (const char* sysopKey : {"\x1Bj", "\x1Bx", "\x1Bh"}) call.Type(sysopKey);
    call.Type("\r");
    PlaySteps(call, {QuitAtOnce().begin() + 1, QuitAtOnce().end()});
    EXPECT_EQ(call.Ended(), 0);
    EXPECT_EQ(call.StandardError(), "");
    // Asked once the call has ended, which gives a wrongly started shell the whole call to show
    // itself.
    EXPECT_FALSE(shell.Ran()) << "the caller's ESC j started the sysop's shell";
    EXPECT_NE(ReadWholeFile(folder.Path() + "/user.lst").find("Robin Goodfellow"), std::string::npos);
    const std::vector<std::string> log = LogWithoutTimes(folder.Path());
    ASSERT_FALSE(log.empty());
    // No argument names a node, so node 1 is expected.
    EXPECT_EQ(log.back().rfind("node=1 name=\"Robin Goodfellow\" event=end how=quit ", 0), 0u) << log.back();
}

INSTANTIATE_TEST_SUITE_P(Lines, OwnService,
                         ::testing::Values(ServiceCase{LineKind::Socket, false}, ServiceCase{LineKind::Socket, true},
                                           ServiceCase{LineKind::Terminal, false},
                                           ServiceCase{LineKind::Terminal, true}),
                         ServiceName);

}  // namespace
}  // namespace gw::testing

namespace gw::testing {
namespace {

// A DORINFO<n>.DEF of a board's call on its own line for |first| |last|.
std::string DorinfoFor(const std::string& first, const std::string& last) {
    std::string text;
    for (const char* line : {"TEST BOARD", "THE", "SYSOP", "COM1", "38400 BAUD,N,8,1", " 0"}) text += std::string(line) + "\r\n";
    text += first + "\r\n" + last + "\r\nLONDON\r\n1\r\n30\r\n30\r\n";
    return text;
}

struct FolderCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // under node/
    std::vector<std::string> arguments;
    const char* expectedStart;  // the log's start line begins so; empty: the error stop
};

class FolderLookup : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderLookup, AFolderIsSearchedForItsNodesDropFileAndNeverAnotherNodes) {
    const FolderCase& c = GetParam();
    ScratchFolder folder;
    MakeDoorFolder(folder);
    for (const auto& [name, bytes] : c.files) folder.Write("node/" + name, bytes);
    ProgramCall call({c.arguments, folder.Path(), LineKind::Socket, {}});
    // An empty expectedStart turns the case round: the program must stop with exit code 1 and its
    // message, and there is no call to play.
    if (std::string(c.expectedStart).empty()) {
        EXPECT_EQ(call.Ended(), 1);
        EXPECT_NE(call.StandardError().find("ERROR: node not found or BBS type not recognized"), std::string::npos)
            << call.StandardError();
        return;
    }
    ASSERT_TRUE(PlaySteps(call, QuitAtOnce()));
    EXPECT_EQ(call.Ended(), 0) << call.StandardError();
    const std::vector<std::string> log = LogWithoutTimes(folder.Path());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind(c.expectedStart, 0), 0u) << log.front();
}

// The first two cases belong together: with both files present node 2 takes DORINFO2.DEF, and with
// only DORINFO1.DEF it must fail rather than borrow it. In the last case no -N is given, so node 3
// can come only from the drop file's name. Names in capitals are expected back as "Two Caller".
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderLookup,
    ::testing::Values(
        FolderCase{"NodeTwoFindsItsOwnDorinfo",
                   {{"DORINFO1.DEF", DorinfoFor("ONE", "CALLER")}, {"DORINFO2.DEF", DorinfoFor("TWO", "CALLER")}},
                   {"-N", "2", "node"},
                   "node=2 name=\"Two Caller\" event=start "},
        FolderCase{"NodeTwoNeverTakesNodeOnesDorinfo", {{"DORINFO1.DEF", DorinfoFor("ONE", "CALLER")}}, {"-N", "2", "node"}, ""},
        FolderCase{"LowerCaseDoorSysIsFound", {{"door.sys", DoorSys("Robin Goodfellow")}}, {"node"},
                   "node=1 name=\"Robin Goodfellow\" event=start "},
        FolderCase{"TheDropFilesOwnNodeNamesTheCall", {{"DORINFO3.DEF", DorinfoFor("THIRD", "CALLER")}}, {"node/DORINFO3.DEF"},
                   "node=3 name=\"Third Caller\" event=start "}),
    [](const ::testing::TestParamInfo<FolderCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gw::testing
