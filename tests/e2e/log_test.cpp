// The sysop's log as the built program writes it on a board of several nodes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_call.h"
#include "support/scratch_folder.h"

namespace gw::testing {
namespace {

namespace fs = std::filesystem;

// One whole line: the time with its offset, the node, the name, the event, then key=value fields.
const std::regex kLogLine(
    R"re((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d) node=(\d+) name="([^"\\]*)" event=([a-z-]+))re"
    R"re(( [a-z_]+=("([^"\\]|\\.)*"|[^ "\\]+))*)re");

// One parsed log line. The time is matched but not kept, and whole keeps the full text because the
// fields after the event differ from event to event and are searched there.
struct LogLine {
    std::string node;
    std::string name;
    std::string event;
    std::string whole;
};

// Every line of |text|, each of which must be one whole log line.
std::vector<LogLine> ParseLog(const std::string& text) {
    std::vector<LogLine> lines;
    // Empty text passes and simply gives no lines. Otherwise the last byte must be a newline,
    // since a line cut off in the middle would lack one.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "a torn last line";
    for (const std::string& line : SplitLines(text)) {
        std::smatch match;
        // regex_match has to cover the line from end to end, so two nodes' lines run together, or
        // half of one, fail here instead of being picked apart. A bad line is recorded as a
        // failure and left out of the result, so the size checks in the tests see fewer lines too.
        if (!std::regex_match(line, match, kLogLine)) {
            ADD_FAILURE() << "not one whole log line: " << ::testing::PrintToString(line);
            continue;
        }
        // Group 1 is the time; groups 2, 3 and 4 are the node, the name and the event.
        lines.push_back({match[2], match[3], match[4], line});
    }
    return lines;
}

// A plain substring search. Where a part starts with a space, its first key can't match as the
// tail of a longer key.
bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

TEST(SysopLog, TwoCallsOnTwoNodesAtOnceWriteWholeLinesNamingTheirNodesAndHowEachEnded) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("node1/DOOR.SYS", DoorSys("Ada Lovelace"));
    folder.Write("node2/DOOR.SYS", DoorSys("Robin Goodfellow"));
    // The second argument is the node number that must come back as node= in the log; each node
    // has its own drop file, but both share the folder and so the log.
    ProgramCall quitter({{"node1/DOOR.SYS", "1"}, folder.Path(), LineKind::Socket, {}});
    ProgramCall dropped({{"node2/DOOR.SYS", "2"}, folder.Path(), LineKind::Socket, {}});
    // Both sign in side by side, so their lines meet in the file.
    const std::vector<Step> toTheMenu(QuitAtOnce().begin(), QuitAtOnce().begin() + 2);
    // The step is the outer loop, so both calls reach each prompt before either goes on to the
    // next.
    for (const Step& step : toTheMenu) {
        for (ProgramCall* call : {&quitter, &dropped}) {
            ASSERT_TRUE(call->ReceiveUntil(step.waitFor)) << step.waitFor << ": " << call->StandardError();
            call->Type(step.keys);
        }
    }
    PlaySteps(quitter, {QuitAtOnce().begin() + 2, QuitAtOnce().end()});
    EXPECT_EQ(quitter.Ended(), 0);
    // Waiting for the menu puts the hang-up after the sign-in, so this node logs a sign-in before
    // its lost carrier.
    ASSERT_TRUE(dropped.ReceiveUntil("uit to BBS"));
    dropped.HangUp();
    EXPECT_EQ(dropped.Ended(), 0);

    // The two nodes' lines may interleave in any way in the file. Sorting them by node keeps each
    // node's own order, which is what the checks below rely on.
    std::map<std::string, std::vector<LogLine>> byNode;
    for (const LogLine& line : ParseLog(ReadWholeFile(folder.Path() + "/gallopwinds.log"))) {
        byNode[line.node].push_back(line);
    }
    ASSERT_EQ(byNode.size(), 2u);
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"1", {"Ada Lovelace", "how=quit"}}, {"2", {"Robin Goodfellow", "how=lost-carrier"}}};
    for (const auto& [node, want] : expected) {
        SCOPED_TRACE("node " + node);
        const std::vector<LogLine>& lines = byNode[node];
        // Guards the indexes 1 and 2 below. Passing really takes four lines: with three, back()
        // would be lines[2], which can't be both sign-in and end.
        ASSERT_GE(lines.size(), 3u);
        for (const LogLine& line : lines) EXPECT_EQ(line.name, want.first) << line.whole;
        EXPECT_EQ(lines.front().event, "start");
        EXPECT_TRUE(Has(lines.front().whole, " kind=door.sys speed=\"38400 Baud\" graphics=ansi minutes=60"))
            << lines.front().whole;
        EXPECT_EQ(lines[1].event, "line");
        EXPECT_TRUE(Has(lines[1].whole, " charset=cp437 how=given")) << lines[1].whole;
        EXPECT_EQ(lines[2].event, "sign-in");
        EXPECT_TRUE(Has(lines[2].whole, " player=new cash=100 races_left=5")) << lines[2].whole;
        EXPECT_EQ(lines.back().event, "end");
        // The $ makes cash_end the last field, and both amounts are 100 because neither caller
        // places a bet.
        EXPECT_TRUE(std::regex_search(lines.back().whole,
                                      std::regex(" " + want.second + " seconds=[0-9]+ cash_start=100 cash_end=100$")))
            << lines.back().whole;
    }
}

TEST(SysopLog, ALogThatCannotBeWrittenIsSaidOnceAndTheCallPlaysOn) {
    // An empty logOption leaves the door on its default log. The first two cases have a path that
    // can't be opened as a file, while /dev/full opens and then fails each write, so both kinds of
    // failure are covered.
    struct Case {
        const char* name;
        std::vector<std::string> logOption;
        std::string namedInTheLine;
    };
    const Case cases[] = {
        {"the default log is a folder", {}, "gallopwinds.log"},
        {"a log under a plain file", {"--log", "plain-file/door.log"}, "plain-file/door.log"},  // refused to root too
        {"a full disk", {"--log", "/dev/full"}, "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        MakeDoorFolder(folder);
        folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
        folder.Write("plain-file", "x");
        // Made for every case, though only the one without --log has its log at this path.
        fs::create_directory(folder.Path() + "/gallopwinds.log");
        std::vector<std::string> arguments = c.logOption;
        arguments.push_back("DOOR.SYS");
        ProgramCall call({arguments, folder.Path(), LineKind::Socket, {}});
        PlaySteps(call, QuitAtOnce());
        EXPECT_EQ(call.Ended(), 0);
        const std::vector<std::string> said = SplitLines(call.StandardError());
        // A played call has several events to log, so exactly one line here shows the failure
        // isn't repeated for each.
        ASSERT_EQ(said.size(), 1u) << call.StandardError();
        EXPECT_TRUE(Has(said[0], c.namedInTheLine)) << said[0];
        // The new player is still stored when nothing can be logged.
        EXPECT_NE(ReadWholeFile(folder.Path() + "/user.lst").find("Ada Lovelace"), std::string::npos);
    }
}

TEST(SysopLog, DashSendsTheLinesToStandardErrorAndNoFileIsMade) {
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));
    ProgramCall call({{"--log", "-", "DOOR.SYS", "3"}, folder.Path(), LineKind::Socket, {}});
    PlaySteps(call, QuitAtOnce());
    EXPECT_EQ(call.Ended(), 0);
    // All of standard error goes through the parser, so any other message there would fail the
    // test.
    const std::vector<LogLine> lines = ParseLog(call.StandardError());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().event, "start");
    EXPECT_TRUE(Has(lines.back().whole, "node=3 name=\"Ada Lovelace\" event=end how=quit ")) << lines.back().whole;
    EXPECT_FALSE(fs::exists(folder.Path() + "/gallopwinds.log"));
}

TEST(SysopLog, AFaultThatStopsTheDoorIsLoggedAsWellAsSaidOnStandardError) {
    ScratchFolder folder;
    folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));  // and no board.cfg
    ProgramCall call({{"DOOR.SYS", "4"}, folder.Path(), LineKind::Socket, {}});
    EXPECT_EQ(call.Ended(), 1);
    const std::string said = call.StandardError();
    ASSERT_EQ(SplitLines(said).size(), 1u) << said;
    const std::vector<LogLine> lines = ParseLog(ReadWholeFile(folder.Path() + "/gallopwinds.log"));
    ASSERT_FALSE(lines.empty());
    const LogLine& last = lines.back();
    EXPECT_EQ(last.node, "4");
    EXPECT_EQ(last.name, "Ada Lovelace");
    // The message sits in a quoted reason field, which lets it hold spaces and still fit the line
    // pattern.
    EXPECT_TRUE(std::regex_search(last.whole, std::regex(" event=end how=error seconds=[0-9]+ reason=\""))) << last.whole;
    EXPECT_EQ(lines.front().event, "start") << "what the call was, though it never got going";
    EXPECT_TRUE(Has(last.whole, "board.cfg")) << last.whole;
}

TEST(SysopLog, OddBoardCfgValuesAreWarnedOfAtTheStartAndAnUnknownFlowControlStopsASerialCall) {
    // Both oddities share one warning field, joined by a semicolon. The 9 is the fifth line of the
    // board.cfg written below.
    const std::string kWarning =
        "warning=\"board.cfg: races per day is 0: a player gets no race on any new day; the flow control 9 on "
        "line 5 is not 0-3: a call that drives a serial device stops\"";
    ScratchFolder folder;
    MakeDoorFolder(folder);
    folder.Write("DOOR.SYS", DoorSys("Ada Lovelace"));

    // Link mode 0: the board's line, no serial device; the call plays.
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n0\r\n0\r\n9\r\n0\r\n");
    {
        ProgramCall call({{"DOOR.SYS", "1"}, folder.Path(), LineKind::Socket, {}});
        // No key is typed, so the call waits at the title with only its start and line events
        // logged, hence exactly two.
        ASSERT_TRUE(call.ReceiveUntil("> to continue")) << call.StandardError();
        const std::vector<LogLine> lines = ParseLog(ReadWholeFile(folder.Path() + "/gallopwinds.log"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].event, "start");
        EXPECT_TRUE(Has(lines[0].whole, kWarning)) << lines[0].whole;
        EXPECT_EQ(lines[1].event, "line");
    }
    // Removed so that the count at the end takes in the second call's lines alone; the block above
    // has already destroyed the first call.
    fs::remove(folder.Path() + "/gallopwinds.log");

    // Link mode 1: the serial device would be driven, so the door stops before opening it.
    folder.Write("board.cfg", "Gallop BBS\r\nThe Sysop\r\n0\r\n1\r\n9\r\n0\r\n");
    // The device path doesn't exist, so an attempt to open it first would give a different error
    // from the flow control refusal expected below.
    ProgramCall call({{"DOOR.SYS", "1"}, folder.Path(), LineKind::Socket, {{"GALLOPWINDS_DEVICE", "/nonexistent/tty"}}});
    EXPECT_EQ(call.Ended(), 1);
    const std::string refusal =
        "board.cfg: line 5: the flow control 9 is not 0 (none), 1 (XON/XOFF), 2 (RTS/CTS) or 3 (both), and the call "
        "drives a serial device";
    EXPECT_EQ(call.StandardError(), refusal + "\n");
    const std::vector<LogLine> lines = ParseLog(ReadWholeFile(folder.Path() + "/gallopwinds.log"));
    // The start with its warning, then the end with the error: the call stops without logging a
    // line event between them.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Has(lines[0].whole, "warning=\"board.cfg: races per day is 0")) << lines[0].whole;
    EXPECT_TRUE(Has(lines[1].whole, "how=error")) << lines[1].whole;
    EXPECT_TRUE(Has(lines[1].whole, "line 5: the flow control 9")) << lines[1].whole;
}

}  // namespace
}  // namespace gw::testing
