// Every way a call can end reaches the sysop's log by its name, once, as the
// last line, with the call's length and, for a player who signed in, the cash.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "ledger/player_file.h"
#include "platform/files.h"

namespace gw::testing {
namespace {

// A board's caller on COM1 with |minutes| left.
std::string CallerDoorSys(const std::string& minutes) {
    // Index n holds line n + 1 of DOOR.SYS: lines[3] is the node number, lines[9] the caller's
    // name, lines[18] the minutes left and lines[19] the graphics mode. The rest is filler.
    std::vector<std::string> lines(20, "x");
    lines[0] = "COM1:";
    lines[1] = "2400";
    lines[3] = "1";
    lines[9] = "JO CALLER";
    lines[18] = minutes;
    lines[19] = "GR";
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Jo Caller's record: 77 in cash, |racesLeft| for today.
std::string JoCallersRecord(int16_t racesLeft, const std::string& today) {
    // Dated today, so that racesLeft still holds for this call; with 0 the call ends as same-day.
    PlayerRecord record;
    record.name = "Jo Caller";
    record.lastPlayDate = today + "  ";
    record.racesLeft = racesLeft;
    record.cash = 77;
    record.recordNumber = 1;
    return EncodePlayerRecord(record);
}

struct Step {
    std::string keys;
    std::function<void(TestPlatform&)> act;  // run at the wait instead of typing
};

Step Keys(const std::string& keys) { return {keys, nullptr}; }
Step Act(std::function<void(TestPlatform&)> act) { return {"", std::move(act)}; }

struct EndingCase {
    const char* name;
    std::string dropFile;  // empty: local mode, the sysop typing
    std::string minutes;
    int racesLeftToday;  // -1: no player file yet
    bool heldElsewhere;  // another line holds Jo Caller's record
    std::vector<Step> steps;
    // Expected:
    int exitCode;
    std::string endLine;  // after the context; "N" stands for the seconds
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

// The door folder of a board, with a DOOR.SYS of Jo Caller's call.
void PrepareBoard(const WorkingFolder& folder, const std::string& minutes) {
    // No user.lst is written here. The test adds one only when racesLeftToday is 0 or more;
    // otherwise Jo Caller signs in as a new player with 100 in cash.
    folder.Write("board.cfg", "Test Board\r\nThe Sysop\r\n5\r\n0\r\n0\r\n0\r\n");
    folder.CopyPictures();
    folder.Write("DOOR.SYS", CallerDoorSys(minutes));
}

// Title, sign-in, a whole bet typed ahead in one step, the race, its result, quit, high scores,
// exit prompt. With even draws Brown Sugar wins at 6:1, so a stake of 5 pays 30 and the cash goes
// from 100 to 130.
const std::vector<Step> kWinOneRaceAndQuit = {Keys("\r"), Keys("\r"), Keys("PB5\rW"), Keys("B"),
                                              Keys("\r"), Keys("Q"),  Keys("\r"),     Keys("\r")};

// Cash fields are expected only where the player got signed in: idle and time-up end before that,
// and a record held on another line gives none. MISSING.SYS is never written, so that run stops
// with exit code 1.
const EndingCase kEndings[] = {
    {"Quit", "DOOR.SYS", "60", -1, false, kWinOneRaceAndQuit, 0,
     "event=end how=quit seconds=N cash_start=100 cash_end=130"},
    {"LostCarrier", "DOOR.SYS", "60", -1, false,
     {Keys("\r"), Keys("\r"), Act([](TestPlatform& p) { p.carrier = false; })}, 0,
     "event=end how=lost-carrier seconds=N cash_start=100 cash_end=100"},
    {"Idle", "DOOR.SYS", "60", -1, false, {}, 0, "event=end how=idle seconds=N"},
    {"TimeUp", "DOOR.SYS", "0", -1, false, {}, 0, "event=end how=time-up seconds=N"},
    {"SysopExit", "", "", -1, false, {Keys("\r"), Keys("\r"), Act([](TestPlatform& p) { p.QueueAltKey(45); })}, 0,
     "event=end how=sysop-exit seconds=N cash_start=100 cash_end=100"},
    {"SysopHangUp", "", "", -1, false, {Keys("\r"), Keys("\r"), Act([](TestPlatform& p) { p.QueueAltKey(35); })}, 0,
     "event=end how=sysop-hang-up seconds=N cash_start=100 cash_end=100"},
    {"SameDayRefusal", "DOOR.SYS", "60", 0, false, {Keys("\r"), Keys("\r")}, 0,
     "event=end how=same-day seconds=N cash_start=77 cash_end=77"},
    {"OnAnotherLine", "DOOR.SYS", "60", 3, true, {Keys("\r"), Keys("\r")}, 0,
     "event=end how=on-another-line seconds=N"},
    {"ErrorStop", "MISSING.SYS", "60", -1, false, {}, 1,
     "event=end how=error seconds=N reason=\"ERROR: MISSING.SYS not found or BBS type not recognized\""},
};

class CallEndingLog : public ::testing::TestWithParam<EndingCase> {};

TEST_P(CallEndingLog, EachEndingIsTheLastLineByItsNameWithTheLengthAndTheCash) {
    const EndingCase& c = GetParam();
    WorkingFolder folder;
    PrepareBoard(folder, c.minutes);
    WatchedPlatform platform;
    platform.SetRandomDraws(EvenDraws());
    if (c.racesLeftToday >= 0) folder.Write("user.lst", JoCallersRecord(static_cast<int16_t>(c.racesLeftToday), platform.date));
    // Declared outside the if so that the open file and its hold on record 1 last until RunGame
    // has ended.
    RecordFile otherLine;
    if (c.heldElsewhere) {
        std::string reason;
        ASSERT_TRUE(otherLine.Open((folder.Path() / "user.lst").string(), reason)) << reason;
        ASSERT_EQ(otherLine.HoldRecord(1, reason), HoldResult::Held) << reason;
    }

    Conversation talk(platform, c.dropFile.empty());
    for (const Step& step : c.steps) {
        if (step.act) {
            // An act types nothing and is the last step of its script, so the call must end before
            // the program waits again, or the empty script throws ScriptExhausted.
            talk.Then([&platform, act = step.act] { act(platform); });
        } else {
            talk.Send(step.keys);
        }
    }
    // A script without steps must not begin: it would throw at the first wait, and the idle
    // cut-off could not be reached.
    if (!c.steps.empty()) talk.Begin();
    RunEnd end = HowItEnds([&] { RunGame(platform, c.dropFile); });
    ASSERT_TRUE(end.programEnded) << (end.scriptRanOut ? "waited for more keys" : "");
    EXPECT_EQ(end.exitCode, c.exitCode) << end.errorLine;
    EXPECT_TRUE(talk.Finished());

    const std::vector<std::string>& log = platform.logLines;
    ASSERT_FALSE(log.empty());
    const std::string who = c.dropFile.empty() ? R"(node=1 name="Unknown" )" : R"(node=1 name="Jo Caller" )";
    if (c.exitCode == 0) {
        EXPECT_EQ(log.front().rfind(who + "event=start ", 0), 0u) << log.front();
    }
    int endLines = 0;
    for (const std::string& line : log) endLines += line.find(" event=end ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(endLines, 1);
    // The length differs between cases, so it is masked here and measured by the test below.
    const std::string last = std::regex_replace(log.back(), std::regex(" seconds=[0-9]+"), " seconds=N");
    // The error stop comes before a caller is known, so its line has no node or name, just the
    // blank before the event.
    EXPECT_EQ(last, (c.exitCode == 0 ? who : std::string(" ")) + c.endLine) << log.back();
}

INSTANTIATE_TEST_SUITE_P(Endings, CallEndingLog, ::testing::ValuesIn(kEndings),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The idle cut-off comes 120 seconds after the last key, and the log says how long the call took.
TEST(CallEndingLog, TheEndLineGivesTheCallsLengthInSeconds) {
    WorkingFolder folder;
    PrepareBoard(folder, "60");
    WatchedPlatform platform;
    RunEnd end = HowItEnds([&] { RunGame(platform, "DOOR.SYS"); });
    ASSERT_TRUE(end.programEnded);
    std::smatch seconds;
    ASSERT_TRUE(std::regex_search(platform.logLines.back(), seconds, std::regex(" how=idle seconds=([0-9]+)")))
        << platform.logLines.back();
    // No keys are sent, so the door idles out at its first wait. The ten seconds above 120 leave
    // room for time spent outside that wait.
    EXPECT_GE(std::stoi(seconds[1]), 120);
    EXPECT_LE(std::stoi(seconds[1]), 130);
}

}  // namespace
}  // namespace gw::testing
