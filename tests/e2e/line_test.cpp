// Starts the built program as a board does for a caller on its own line: a
// DOOR.SYS naming COM1, a board.cfg asking for the board's driver, and the
// line as standard input and output — a socket, a pair of pipes or a
// pseudo-terminal, as boards hand it over.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>

#include "ledger/player_file.h"
#include "support/canned_files.h"
#include "support/scratch_folder.h"
#include "support/spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

using gw::testing::LineKind;

std::string KindName(const ::testing::TestParamInfo<LineKind>& info) { return gw::testing::LineKindName(info.param); }

// How the board starts the door, beyond the line and the call's minutes.
struct Launch {
    const gw::testing::ScratchFolder* folder = nullptr;  // the door folder: a fresh one when none
    rlim_t fileSizeLimit = RLIM_INFINITY;                // as `ulimit -f` sets it, in bytes
};

std::string ReadPlayerFile(const gw::testing::ScratchFolder& folder) {
    return gw::testing::ReadWholeFile(folder.Path() + "/user.lst");
}

// A DOOR.SYS naming COM1 for a call of |minutes|, link mode 0 (the board's driver), the pictures.
gw::testing::ProgramSetup BoardsSetup(LineKind kind, const gw::testing::ScratchFolder& folder,
                                      const std::string& minutes, const Launch& launch) {
    folder.Write("DOOR.SYS", gw::testing::DoorSysWith(
                                 {{1, "COM1:"}, {2, "2400"}, {10, "Ada Lovelace"}, {19, minutes}, {20, "GR"}}, ""));
    folder.Write("board.cfg", gw::testing::BoardCfg(0, "Test Board"));
    gw::testing::CopyPictures(folder);
    gw::testing::ProgramSetup setup{{"DOOR.SYS"}, folder.Path(), kind, {}};
    if (launch.fileSizeLimit != RLIM_INFINITY) setup.limits = {{RLIMIT_FSIZE, launch.fileSizeLimit}};
    return setup;
}

struct OwnFolder {
    gw::testing::ScratchFolder ownFolder;
};

// The program as the board starts it, on a line of |kind|, in the launch's folder or one of its own.
class DoorOnLine : private OwnFolder, public gw::testing::ProgramCall {
public:
    DoorOnLine(LineKind kind, const std::string& minutes, Launch launch = {})
        : ProgramCall(BoardsSetup(kind, launch.folder != nullptr ? *launch.folder : ownFolder, minutes, launch)),
          folder_(launch.folder != nullptr ? *launch.folder : ownFolder) {}

    std::string Receive(double seconds) { return ReceiveAll(seconds); }
    std::string PlayerFile() const { return ReadPlayerFile(folder_); }

private:
    const gw::testing::ScratchFolder& folder_;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hangs up and expects the program to end on its own, soon, with exit code 0 and nothing on
// standard error. The door shows "No Carrier" for 18 ticks (about a second) before it ends.
void HangUpAndExpectAPromptEnd(DoorOnLine& door, double within = 2.0) {
    auto hungUp = Clock::now();
    door.HangUp();
    std::optional<int> status = door.Ended(5.0);
    ASSERT_TRUE(status.has_value()) << "still running 5 s after the caller hung up";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(SecondsSince(hungUp), within);
    EXPECT_EQ(door.StandardError(), "");
}

class AnyLine : public ::testing::TestWithParam<LineKind> {};

TEST_P(AnyLine, TheCallerHangingUpEndsTheProgramWithExitCodeZero) {
    DoorOnLine door(GetParam(), "30");
    ASSERT_TRUE(door.ReceiveUntil("> to continue", 10.0)) << "the title screen never came";
    EXPECT_FALSE(door.Ended(0.0).has_value()) << "the program ended before the caller hung up";
    HangUpAndExpectAPromptEnd(door);
}

// What the caller waits to see, then types.
struct Step {
    const char* waitFor;
    const char* keys;
};

// Signs in, makes the races fast, bets 10 on the first horse to win and runs the race.
// (A menu colours its choices' first letters, so those are not waited for.)
const Step kToARaceResult[] = {
    {"> to continue", "\r"},       // title screen
    {" New Player! ", "\r"},       // sign-in statistics
    {"uit to BBS", "A"},           // main menu: Adjust Race Speed
    {"eal slow", "\r"},            // the first choice, Very fast
    {"uit to BBS", "P"},           // Place your Bet
    {"aint it Black", "\r"},       // the first horse
    {"Amount:", "10\r"},           // the stake
    {"how  (", "\r"},              // Win
    {"uit to BBS", "B"},           // Bang! they're off!
};

// Plays `steps`, each waiting for its text; false (with a failure) when one never came.
bool Play(DoorOnLine& door, const Step* first, const Step* last) {
    for (const Step* step = first; step != last; ++step) {
        if (!door.ReceiveUntil(step->waitFor, 15.0)) {
            ADD_FAILURE() << "never saw " << step->waitFor << " in " << ::testing::PrintToString(door.Fresh());
            return false;
        }
        door.Type(step->keys);
    }
    return true;
}

// The odds of the first horse, Brown Sugar, as the horse menu shows them.
int FirstHorsesOdds(const std::string& received) {
    std::smatch match;
    const std::regex label("Brown Sugar ([1-6]):1");
    return std::regex_search(received, match, label) ? std::stoi(match[1]) : 0;
}

// The one race of the call is in the record: counted, paid or taken, one race fewer left.
void ExpectTheRaceKept(const std::string& file, int odds) {
    ASSERT_EQ(file.size(), 51u);
    const gw::PlayerRecord record = gw::DecodePlayerRecord(file);
    EXPECT_EQ(record.wins + record.losses, 1) << "the race is counted once";
    EXPECT_EQ(record.racesLeft, 4);
    EXPECT_EQ(record.cash, record.wins == 1 ? 100 + 10 * odds : 90) << "odds " << odds;
}

// One call that runs a race and hangs up at its result: true when the caller lost it.
bool RaceAndHangUp(LineKind kind, const gw::testing::ScratchFolder& folder) {
    DoorOnLine door(kind, "30", {&folder});
    if (!Play(door, std::begin(kToARaceResult), std::end(kToARaceResult))) return false;
    EXPECT_TRUE(door.ReceiveUntil("> to continue", 30.0)) << "the race's result never came";
    EXPECT_NE(door.Fresh().find("3rd"), std::string::npos) << "no race was run";
    const bool lost = door.Fresh().find("Sorry... You lose.") != std::string::npos;
    HangUpAndExpectAPromptEnd(door);
    ExpectTheRaceKept(door.PlayerFile(), FirstHorsesOdds(door.Received()));
    EXPECT_EQ(gw::DecodePlayerRecord(door.PlayerFile()).losses, lost ? 1 : 0) << "what the caller was shown is kept";
    return lost;
}

// A win is kept as well, but the fault was a loss undone: calls are made until one loses
// (the race draws from the clock's seconds, and each call takes more than one).
TEST_P(AnyLine, ALossTheCallerHangsUpAfterIsInThePlayerFileOnTheNextCall) {
    std::optional<gw::testing::ScratchFolder> folder;
    bool lost = false;
    for (int call = 0; call < 8 && !lost && !HasFailure(); ++call) {
        folder.emplace();
        lost = RaceAndHangUp(GetParam(), *folder);
    }
    ASSERT_TRUE(lost) << "no race was lost in eight calls";
    const gw::PlayerRecord kept = gw::DecodePlayerRecord(ReadPlayerFile(*folder));
    DoorOnLine next(GetParam(), "30", {&*folder});
    ASSERT_TRUE(Play(next, std::begin(kToARaceResult), std::begin(kToARaceResult) + 1));
    ASSERT_TRUE(next.ReceiveUntil("Races left today 4", 15.0)) << ::testing::PrintToString(next.Fresh());
    EXPECT_NE(next.Fresh().find(" Welcome Back! "), std::string::npos);
    EXPECT_NE(next.Fresh().find("Wins: 0   Losses: 1"), std::string::npos) << ::testing::PrintToString(next.Fresh());
    EXPECT_EQ(kept.cash, 90);
    EXPECT_TRUE(std::regex_search(next.Fresh(), std::regex("Cash: +90[^0-9]"))) << "the cash after the loss in " << ::testing::PrintToString(next.Fresh());
}

// Real slow: the horses take at least 16 steps of 8 ticks, so the line drops mid-race.
const Step kToASlowRace[] = {
    {"> to continue", "\r"},  {" New Player! ", "\r"}, {"uit to BBS", "A"},  {"eal slow", "R"},
    {"uit to BBS", "P"},      {"aint it Black", "\r"}, {"Amount:", "10\r"}, {"how  (", "\r"},
    {"uit to BBS", "B"},
};

TEST_P(AnyLine, ALineThatDropsWhileTheHorsesRunStillKeepsThatRace) {
    DoorOnLine door(GetParam(), "30");
    ASSERT_TRUE(Play(door, std::begin(kToASlowRace), std::end(kToASlowRace)));
    ASSERT_TRUE(door.ReceiveUntil("@", 5.0)) << "the horses never lined up";
    door.Receive(1.0);
    ASSERT_EQ(door.Received().find("3rd"), std::string::npos) << "the race was over before the line dropped";
    HangUpAndExpectAPromptEnd(door, 3.0);  // seen at the next step, within 8 ticks, then No Carrier
    ExpectTheRaceKept(door.PlayerFile(), FirstHorsesOdds(door.Received()));
}

INSTANTIATE_TEST_SUITE_P(Lines, AnyLine,
                         ::testing::Values(LineKind::Socket, LineKind::Pipes, LineKind::Terminal), KindName);

class BoardLine : public ::testing::TestWithParam<LineKind> {};

TEST_P(BoardLine, ASaveOverTheFileSizeLimitStopsWithOneLineAndLeavesTheOtherPlayersWhole) {
    gw::testing::ScratchFolder folder;
    std::string players;
    for (int i = 1; i <= 100; ++i) {
        gw::PlayerRecord record;
        record.name = "Player " + std::to_string(i);
        record.lastPlayDate = "12-23-2026";
        record.racesLeft = 5;
        record.cash = 100 * i;
        record.recordNumber = i;
        players += gw::EncodePlayerRecord(record);
    }
    folder.Write("user.lst", players);
    // Room for part of one more record: the new caller's record is cut short.
    DoorOnLine door(GetParam(), "30", {&folder, players.size() + 20});
    ASSERT_TRUE(door.ReceiveUntil("> to continue", 10.0));
    door.Type("\r");
    std::optional<int> status = door.Ended(10.0);
    ASSERT_TRUE(status.has_value()) << "still running after the failed save";
    EXPECT_GE(*status, 0) << "killed by signal " << -*status;
    EXPECT_GT(*status, 0);
    EXPECT_EQ(door.StandardError(), "user.lst: cannot write record 101: File too large\n");
    EXPECT_EQ(door.PlayerFile(), players) << "cut back to the last whole record";
}

INSTANTIATE_TEST_SUITE_P(Lines, BoardLine, ::testing::Values(LineKind::Socket, LineKind::Terminal), KindName);

TEST(CallerLine, NoMinutesLeftEndsTheCallAtStartWithTheTimeUpText) {
    DoorOnLine door(LineKind::Socket, "0");
    EXPECT_TRUE(door.ReceiveUntil("**** Time Limit Exceeded. Call Back Tomorrow ****", 10.0))
        << ::testing::PrintToString(door.Received());
    std::optional<int> status = door.Ended(10.0);
    ASSERT_TRUE(status.has_value()) << "still running after the time was up";
    EXPECT_EQ(*status, 0);
    door.Receive(1.0);
    EXPECT_TRUE(door.LineEnded()) << "the hang-up shuts the line down";
}

}  // namespace
