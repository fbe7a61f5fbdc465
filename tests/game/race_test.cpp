/*
 * Tests the race from single steps and payouts up to whole races, including calls that end
 * halfway. Fixed random draws make each outcome known in advance: PrepareTrack clears the lanes,
 * RunRace moves the horses, and SettleBet changes cash and counts and waits for Enter, so a key or
 * a script must be ready before either of the last two is called. RaceCall repeats the menu's
 * sequence on a call of its own, which lets a race cut short be compared with the same race run to
 * its end. The last tests follow the stored record and the log through a race.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>

#include "door/output.h"
#include "door/watchdog.h"
#include "game/betting.h"
#include "game/game_fixture.h"
#include "game/race.h"

namespace gw::testing {
namespace {

// Odds 1 to 3 use the larger of two draws and reach at most 3 columns; odds 4 to 6 use one draw
// and reach 4. The case with 0.80 sits exactly on an edge, since 5 x 0.80 is 4.
TEST(StepLength, ShortOddsTakeTheBetterOfTwoDrawsLongOddsOneDrawOfFive) {
    struct Case {
        int odds;
        std::vector<double> draws;
        int advance;
        int drawsUsed;
    } cases[] = {
        {1, {0.30, 0.90}, 3, 2}, {2, {0.90, 0.30}, 3, 2}, {3, {0.00, 0.00}, 0, 2},
        {3, {0.99, 0.99}, 3, 2}, {4, {0.99}, 4, 1},       {5, {0.00}, 0, 1},
        {6, {0.45}, 2, 1},       {5, {0.80}, 4, 1},
    };
    for (const Case& c : cases) {
        TestPlatform platform;
        std::vector<double> draws = c.draws;
        draws.push_back(0.5);  // marks where the next draw starts
        platform.SetRandomDraws(draws);
        EXPECT_EQ(StepLength(platform, c.odds), c.advance) << "odds " << c.odds;
        // If StepLength took too few draws, one of the case's own draws would come back here; if
        // it took too many, the 0.5 would already be gone. The number of draws in the table is
        // only printed on failure.
        EXPECT_EQ(platform.NextRandom(), 0.5) << "odds " << c.odds << " took other than " << c.drawsUsed;
    }
}

// Win pays stake times odds, Place half of that and Show a quarter. An exact half goes to the even
// neighbour, and the new cash and the shown payout are rounded separately. So Place with 3 at 3:1
// pays 4.5: cash 101 becomes 105.5 and then 106, while the caller is shown 4.
TEST(PayOut, WinPaysWholeAndPlaceAndShowRoundTheExactSumOnce) {
    struct Case {
        BetKind kind;
        int amount;
        int odds;
        int32_t cash;
        int32_t newCash;
        const char* shown;
    } cases[] = {
        {BetKind::Win, 10, 3, 100, 130, "30"},
        {BetKind::Place, 3, 3, 100, 104, "4"},  // 104.5 to 104, 4.5 to 4
        {BetKind::Place, 3, 3, 101, 106, "4"},  // 105.5 to 106
        {BetKind::Show, 2, 1, 100, 100, "0"},   // 100.5 to 100, 0.5 to 0
        {BetKind::Show, 2, 1, 101, 102, "0"},   // 101.5 to 102
        {BetKind::Show, 1, 6, 100, 102, "2"},   // 101.5 and 1.5 both up
        {BetKind::Show, 3, 1, 100, 101, "1"},   // quarters: 100.75 and 0.75
        {BetKind::Show, 1, 1, 100, 100, "0"},   // 100.25 and 0.25
        {BetKind::Place, 99, 6, 0, 297, "297"},
        {BetKind::Win, 10, 3, -50, -20, "30"},
        {BetKind::Place, 3, 3, -100, -96, "4"},  // -95.5 to -96
        {BetKind::Win, -5, 2, 100, 90, "-10"},
        {BetKind::Place, -3, 3, 100, 96, "-4"},  // 95.5 to 96, -4.5 to -4
    };
    for (const Case& c : cases) {
        GameState state;
        state.workingCash = c.cash;
        PayOut(state, c.amount, c.odds, c.kind);
        EXPECT_EQ(state.workingCash, c.newCash) << c.amount << " x " << c.odds << " kind " << int(c.kind);
        EXPECT_EQ(state.payoutText, c.shown) << c.amount << " x " << c.odds << " kind " << int(c.kind);
    }
}

class RaceTest : public GameTest {
protected:
    RaceTest() {
        GameState& s = game.state;
        // Horses are numbered from 1 but the arrays from 0, hence k - 1. Odds of 5 put every horse
        // on one draw a step, which the planned draws rely on.
        for (int k = 1; k <= 6; ++k) {
            s.odds[k - 1] = 5;
            s.runnerLabels[k - 1] = HorseName(k) + " 5:1";
        }
        s.betAmount = 10;
        s.workingCash = 100;
    }

    // The header label is copied from the runner labels, so a test that wants another label has to
    // change it before calling this.
    void Bet(int horse, BetKind kind) {
        game.state.chosenHorse = static_cast<int16_t>(horse);
        game.state.horseLabel = game.state.runnerLabels[horse - 1];
        game.state.betKind = kind;
    }

    void Race() {
        PrepareTrack(door, game.state);
        // The script has to be started before RunRace, which stops at the result's prompt and
        // needs the script's Enter to go on.
        talk.Begin();
        RunRace(game);
        EXPECT_TRUE(talk.Finished());
    }

    int HorsesOnLane(int horse) {
        std::string lane = door.video.RowText(LaneRow(horse));
        return static_cast<int>(std::count(lane.begin(), lane.end(), '@'));
    }
};

// Long odds take one draw a step: floor(5 r) columns.
double Advance(int columns) { return (columns + 0.5) / 5; }

// Horse 1 reaches the post alone in step 16. In step 17 horse 2 reaches column
// 70 and horse 4 column 73: horse 2 is second by number, horse 4 third, and the
// race stops there, so horses 5 (at 69) and 6 do not move in that step.
// Horse 3 never gets a step longer than 0.
std::vector<double> PlannedRace() {
    std::vector<double> draws;
    for (int step = 1; step <= 16; ++step) {
        bool last = step == 16;
        // One value for each horse in number order, all starting from column 6. Horse 1 gets 16 x
        // 4 and reaches 70; horse 2 gets 15 x 4 and stands at 66; horses 4 and 5 get 3 more and
        // stand at 69; horse 6 gets 16 x 2 and stands at 38.
        for (int columns : {4, last ? 0 : 4, 0, last ? 3 : 4, last ? 3 : 4, 2}) draws.push_back(Advance(columns));
    }
    // Horse 1 has its place and takes no more draws, so the list goes on with horse 2. It ends at
    // horse 4 because the third place stops the step.
    for (int columns : {4, 0, 4}) draws.push_back(Advance(columns));  // horses 2, 3, 4
    return draws;
}

// Sixteen full steps and the one cut short by the third place. The speed test multiplies this by
// the pause, so it has to change together with PlannedRace.
constexpr int kPlannedSteps = 17;

// The Show bet is on horse 5, which stops one column before the post, so this also covers a lost
// bet: 100 - 10 leaves 90.
TEST_F(RaceTest, LowerNumberTakesTheTieAndTheThirdPlaceStopsTheStep) {
    platform.SetRandomDraws(PlannedRace());
    Bet(5, BetKind::Show);
    talk.Then([&] {
            EXPECT_EQ(Cells(door, LaneRow(1), 70, 3), "1st");
            EXPECT_EQ(Cells(door, LaneRow(2), 70, 3), "2nd") << "column 70, lower number";
            EXPECT_EQ(Cells(door, LaneRow(4), 73, 3), "3rd") << "column 73, higher number";
            EXPECT_EQ(Cells(door, LaneRow(3), 6, 1), "@") << "a step of 0 stays put";
            EXPECT_EQ(Cells(door, LaneRow(5), 69, 1), "@") << "did not move after the third place";
            EXPECT_EQ(Cells(door, LaneRow(6), 38, 1), "@") << "did not move after the third place";
            for (int k : {3, 5, 6}) EXPECT_EQ(HorsesOnLane(k), 1) << "old marks erased, horse " << k;
            // The place text is written from the column the horse reached, so it replaces the
            // horse's own mark and the lane holds none.
            for (int k : {1, 2, 4}) EXPECT_EQ(HorsesOnLane(k), 0) << "place mark over the horse " << k;
            EXPECT_EQ(Attr(door, LaneRow(5), 69), 0x1A) << "the caller's unplaced horse in green";
            EXPECT_EQ(Attr(door, LaneRow(6), 38), 0x13);
            EXPECT_EQ(Attr(door, LaneRow(4), 73), 0x13);
            EXPECT_EQ(Cells(door, LaneRow(3), 70, 1), "\xBA") << "post stands where nobody crossed";
            EXPECT_EQ(RowTrimmed(door, 19), "Sorry... You lose.");
            EXPECT_EQ(Cells(door, 20, 28, 25), "Press <ENTER> to continue");
        })
        .Send("\r");
    Race();
    EXPECT_EQ(RowTrimmed(door, 19), "") << "message rows blanked";
    EXPECT_EQ(RowTrimmed(door, 20), "");
    EXPECT_EQ(game.state.workingCash, 90);
    EXPECT_EQ(game.ledger.current.cash, 90);
    EXPECT_EQ(game.ledger.current.losses, 1);
    EXPECT_EQ(game.ledger.current.wins, 0);
}

// Horse 1 is the caller's, yet its place mark has the colour of the other horses. Green would mean
// that it had been drawn again after it was placed.
TEST_F(RaceTest, PlacedCallersHorseIsNotRedrawnAndTheWinIsPaid) {
    platform.SetRandomDraws(PlannedRace());
    Bet(1, BetKind::Win);
    talk.Then([&] {
            EXPECT_EQ(Cells(door, LaneRow(1), 70, 3), "1st");
            EXPECT_EQ(Attr(door, LaneRow(1), 70), 0x13);
            EXPECT_EQ(RowTrimmed(door, 19), "You won!!!");
            EXPECT_EQ(RowTrimmed(door, 20), "Your horse paid $50");
            // On a win the payout takes row 20, so the prompt moves down to row 23. After a loss
            // it is on row 20.
            EXPECT_EQ(Cells(door, 23, 28, 25), "Press <ENTER> to continue");
            EXPECT_EQ(Cells(door, 2, 64, 4), " 150");
        })
        .Send("\r");
    Race();
    EXPECT_EQ(RowTrimmed(door, 19), "") << "message rows blanked";
    EXPECT_EQ(RowTrimmed(door, 20), "");
    EXPECT_EQ(Cells(door, 23, 28, 25), std::string(25, ' ')) << "prompt blanked";
    EXPECT_EQ(game.state.workingCash, 150);
    EXPECT_EQ(game.ledger.current.cash, 150);
    EXPECT_EQ(game.ledger.current.wins, 1);
}

// The planned race leaves horse 6 at column 38, left of the stretch that is
// blanked before a race, and horse 3 on the start.
TEST_F(RaceTest, NextRaceLeavesNoOldMarkBesideAHorseTheLastRaceLeftShort) {
    Bet(5, BetKind::Show);
    {
        // The first script lives only in this block, so it is gone before the second one is made
        // for the same platform.
        Conversation first(platform);
        first.Send("\r");
        platform.SetRandomDraws(PlannedRace());
        PrepareTrack(door, game.state);
        first.Begin();
        RunRace(game);
    }
    // The rest of the test proves nothing unless the first race really left a mark here, so it
    // stops if there is none.
    ASSERT_EQ(Cells(door, LaneRow(6), 38, 1), "@");
    PrepareTrack(door, game.state);
    EXPECT_EQ(Cells(door, LaneRow(6), 38, 1), " ");
    EXPECT_EQ(Attr(door, LaneRow(6), 38), 0x17) << "lane colour";
    for (int k = 1; k <= 6; ++k) {
        // Index 6 of the row is column 7. The start in column 6 is left out because a horse may
        // rightly stand there.
        std::string lane = door.video.RowText(LaneRow(k)).substr(6);  // from column 7
        EXPECT_EQ(lane.find('@'), std::string::npos) << "old mark on lane " << k;
    }
    Conversation again(platform);
    again.Send("\r");
    // The first race used up its draws. Setting them again replays the same race over a track that
    // has been used once.
    platform.SetRandomDraws(PlannedRace());
    again.Begin();
    RunRace(game);
    // The limit is one and not exactly one, because a placed horse has its mark covered by the
    // place text.
    for (int k = 1; k <= 6; ++k) EXPECT_LE(HorsesOnLane(k), 1) << "lane " << k;
}

TEST_F(RaceTest, TrackIsClearedAndLabelledBeforeEachRace) {
    // This label has 21 characters, so from column 6 it runs to column 26, one past the stretch
    // that is cleared. It tests that a long name is not cut off.
    game.state.runnerLabels[2] = "Honkey Tonk Women 3:1";
    SetColour(door, 15, 4);
    // The filling covers each label and lane row checked below, in a colour that none of those
    // checks accepts. Cells that PrepareTrack skips keep their x, which shows both edges of what
    // it clears.
    for (int row = 4; row <= 15; ++row) PrintText(door, "\x1b[" + std::to_string(row) + ";1H" + std::string(79, 'x'));
    PrepareTrack(door, game.state);
    for (int k = 1; k <= 6; ++k) {
        const std::string& label = game.state.runnerLabels[k - 1];
        int end = 6 + static_cast<int>(label.size());  // first column after the label
        EXPECT_EQ(Cells(door, LabelRow(k), 6, static_cast<int>(label.size())), label);
        EXPECT_EQ(Attr(door, LabelRow(k), 6), 0x60) << "label black on brown";
        for (int column = end; column <= 25; ++column) {
            EXPECT_EQ(Cells(door, LabelRow(k), column, 1), " ") << "horse " << k << " column " << column;
            EXPECT_EQ(Attr(door, LabelRow(k), column), 0x67) << "cleared in grey on brown";
        }
        // A 15-character label ends at column 20, so columns 21 to 25 must be blank and the x
        // starts at 26. For the long label end is 27, the loop above does not run, and the x is
        // looked for in column 27.
        EXPECT_EQ(Cells(door, LabelRow(k), std::max(end, 26), 1), "x") << "columns 6 to 25 only";
        // From column 45, 25 blanks lead up to the post in column 70, and five more reach column
        // 75.
        EXPECT_EQ(Cells(door, LaneRow(k), 45, 31), std::string(25, ' ') + "\xBA" + std::string(5, ' '));
        EXPECT_EQ(Attr(door, LaneRow(k), 45), 0x17);
        EXPECT_EQ(Attr(door, LaneRow(k), 70), 0x17);
        EXPECT_EQ(Attr(door, LaneRow(k), 75), 0x17);
        EXPECT_EQ(Cells(door, LaneRow(k), 76, 1), "x") << "columns 45 to 75 only";
        // The wide clearing starts at 45, so a mark further left needs an erasure of its own, like
        // the one at column 38 in the previous test.
        EXPECT_EQ(Cells(door, LaneRow(k), 44, 1), "x");
    }
    EXPECT_EQ(Cells(door, LabelRow(3), 6, 21), "Honkey Tonk Women 3:1");
}

TEST_F(RaceTest, MenuAreaRepaintIsStripedRowByRowInColumns25To55) {
    SetColour(door, 15, 4);
    for (int row = 4; row <= 15; ++row) PrintText(door, "\x1b[" + std::to_string(row) + ";1H" + std::string(79, 'x'));
    RepaintMenuArea(door);
    // Rows 4 and 15 are checked separately because they must keep their x: the repaint covers rows
    // 5 to 14 only, 31 columns wide.
    for (int row = 5; row <= 14; ++row) {
        EXPECT_EQ(Cells(door, row, 25, 31), std::string(31, ' ')) << "row " << row;
        EXPECT_EQ(Attr(door, row, 25), row % 2 ? 0x17 : 0x67) << "row " << row;
        EXPECT_EQ(Attr(door, row, 55), row % 2 ? 0x17 : 0x67) << "row " << row;
        EXPECT_EQ(Cells(door, row, 24, 1), "x");
        EXPECT_EQ(Cells(door, row, 56, 1), "x");
    }
    EXPECT_EQ(Cells(door, 4, 25, 31), std::string(31, 'x'));
    EXPECT_EQ(Cells(door, 15, 25, 31), std::string(31, 'x'));
}

TEST_F(RaceTest, FinishPostStandsInColumn70FromRow4To16) {
    DrawFinishPost(door);
    // The rows outside 4 to 16 are looked at as well, so a post that is too long fails just like
    // one with a gap.
    for (int row = 1; row <= 23; ++row) {
        bool post = row >= 4 && row <= 16;
        EXPECT_EQ(Cells(door, row, 70, 1), post ? "\xBA" : " ") << "row " << row;
        if (post) {
            EXPECT_EQ(Attr(door, row, 70), 0x17) << "row " << row;
        }
    }
}

TEST_F(RaceTest, SpeedMenuSetsThePauseOfEveryStep) {
    struct Case {
        const char* key;
        int ticks;
    } cases[] = {{"V", 0}, {"P", 2}, {"D", 4}, {"S", 6}, {"R", 8}};
    Bet(5, BetKind::Show);
    for (const Case& c : cases) {
        // None of the choices gives 99, so a key that sets nothing cannot pass on the value left
        // by the previous case.
        game.state.stepDelayTicks = 99;
        platform.SetRandomDraws(PlannedRace());
        Conversation caller(platform);
        int32_t before = 0;
        // V gives a race without pauses, where the right answer is 0. Starting from -1 makes a
        // check that never ran fail there too.
        int32_t duringRace = -1;
        caller.Send(c.key)
            .Then([&] { duringRace = platform.ticksWaited - before - 1; })
            .Send("\r");
        caller.Begin();
        AdjustRaceSpeed(game);
        EXPECT_EQ(game.state.stepDelayTicks, c.ticks) << c.key;
        EXPECT_EQ(Cells(door, 6, 25, 31), std::string(31, ' ')) << "menu area repainted";
        EXPECT_EQ(Attr(door, 6, 31), 0x67);
        before = platform.ticksWaited;
        RunRace(game);
        EXPECT_TRUE(caller.Finished());
        EXPECT_EQ(duringRace, kPlannedSteps * c.ticks) << c.key;
    }
}

using SettleBetTest = RaceTest;

TEST_F(SettleBetTest, WinAtOdds3PaysStakeTimesOddsAndShowsIt) {
    game.state.odds[0] = 3;
    Bet(1, BetKind::Win);
    talk.Then([&] {
            EXPECT_EQ(RowTrimmed(door, 20), "Your horse paid $30");
            EXPECT_EQ(Attr(door, 20, 31), 0x0A);
            EXPECT_EQ(Cells(door, 2, 64, 4), " 130");
            EXPECT_EQ(Attr(door, 2, 65), 0x0A);
        })
        .Send("\r");
    talk.Begin();
    // The three numbers are the horses in first, second and third place, so no race has to be run.
    // Horse 1 pays 10 x 3 = 30 on cash 100.
    SettleBet(game, RaceResult{1, 2, 3});
    EXPECT_EQ(game.state.workingCash, 130);
    EXPECT_EQ(game.ledger.current.cash, 130);
    EXPECT_EQ(game.ledger.current.wins, 1);
    EXPECT_EQ(game.ledger.current.losses, 0);
}

TEST_F(SettleBetTest, WhichPlacesWinEachKindOfBet) {
    struct Case {
        BetKind kind;
        int horse;
        bool won;
    } cases[] = {
        {BetKind::Win, 1, true},   {BetKind::Win, 2, false},  {BetKind::Place, 2, true},
        {BetKind::Place, 3, false}, {BetKind::Show, 3, true}, {BetKind::Show, 4, false},
    };
    for (const Case& c : cases) {
        // Each case changes the cash, so it is put back to 100 to keep the comparison below valid.
        // Even the smallest win shows: Show at 5:1 pays 12.5, which leaves 112.
        game.state.workingCash = 100;
        Bet(c.horse, c.kind);
        Conversation caller(platform);
        caller.Send("\r");
        caller.Begin();
        SettleBet(game, RaceResult{1, 2, 3});
        EXPECT_EQ(game.state.workingCash > 100, c.won) << int(c.kind) << " on " << c.horse;
    }
}

TEST_F(SettleBetTest, LostStakeOf99WithCash50LeavesMinus49WithNoLeadingBlank) {
    game.state.betAmount = 99;
    game.state.workingCash = 50;
    Bet(6, BetKind::Win);
    // A negative figure has its minus sign in column 64, where a positive one has a blank. The
    // digits therefore stay in the same columns.
    talk.Then([&] { EXPECT_EQ(Cells(door, 2, 64, 4), "-49 "); }).Send("\r");
    talk.Begin();
    SettleBet(game, RaceResult{1, 2, 3});
    EXPECT_EQ(game.state.workingCash, -49);
    EXPECT_EQ(game.ledger.current.cash, -49);
    EXPECT_EQ(game.ledger.current.losses, 1);
}

TEST_F(SettleBetTest, WinAndLossCountsStopAtTheirLargestInsteadOfTurningNegative) {
    game.ledger.current.wins = INT16_MAX;
    game.ledger.current.losses = INT16_MAX;
    // Horse 1 wins and horse 6 loses against the result below, so each count is pushed once while
    // it is already at 32767.
    for (int horse : {1, 6}) {
        Bet(horse, BetKind::Win);
        Conversation caller(platform);
        caller.Send("\r");
        caller.Begin();
        SettleBet(game, RaceResult{1, 2, 3});
    }
    EXPECT_EQ(game.ledger.current.wins, INT16_MAX);
    EXPECT_EQ(game.ledger.current.losses, INT16_MAX);
}

TEST_F(SettleBetTest, ShorterCashFigureLeavesNoStaleDigitInTheHeader) {
    game.state.betAmount = 1;
    game.state.workingCash = 1000;
    SetColour(door, 13, 0);
    PrintText(door, "\x1b[2;58HCash: ");
    ShowHeaderCash(door, 1000);
    Bet(6, BetKind::Win);
    // The 1000 stood in columns 65 to 68. The 999 reaches only column 67, so the last old 0 has to
    // be covered by a blank written after the figure.
    talk.Then([&] { EXPECT_EQ(Cells(door, 2, 58, 12), "Cash:  999  "); }).Send("\r");
    talk.Begin();
    SettleBet(game, RaceResult{1, 2, 3});
}

// --- A race the call ends in ---

// One race on a call of its own: random odds and draws, a Show bet of 10 on horse 3, and
// (unless told otherwise) Enter typed ahead for the result's prompt.
struct RaceCall {
    explicit RaceCall(uint32_t seed, bool enterTypedAhead = true) {
        PrepareDoor(door, platform, 1);
        platform.SetMaxWaitTicks(10'000);
        // Draws and odds come from one generator, so two calls with the same seed run the same
        // race within a test run. The comparison of a cut race with a complete one depends on
        // that.
        std::mt19937 random(seed);
        std::vector<double> draws(3000);
        for (double& draw : draws) draw = std::uniform_real_distribution<double>(0, 1)(random);
        platform.SetRandomDraws(draws);
        GameState& state = game.state;
        for (int k = 1; k <= kHorseCount; ++k) state.odds[k - 1] = static_cast<int16_t>(random() % 6 + 1);
        state.chosenHorse = 3;
        state.betKind = BetKind::Show;
        state.betAmount = 10;
        state.workingCash = 100;
        state.betPlaced = true;
        game.ledger.path = folder.Path() + "/user.lst";
        PlayerRecord& record = game.ledger.current;
        record = DecodePlayerRecord(std::string(51, '\0'));
        record.name = "Jo Caller";
        record.racesLeft = 5;
        record.cash = 100;
        record.recordNumber = 1;
        std::string reason;
        // Google Test does not allow the ASSERT macros in a constructor, so a failed opening is
        // reported with EXPECT and construction goes on.
        EXPECT_TRUE(game.ledger.file.Open(game.ledger.path, reason)) << reason;
        if (enterTypedAhead) platform.QueueReceived("\r");
    }

    // "Bang! they're off!" as the menu runs it; true when the call ended on the way.
    bool Run() {
        return HowItEnds([&] {
                   // CommitRace has to come first. It puts the race on file as lost before
                   // anything is drawn, so a call that stops during the drawing has already paid
                   // for the race.
                   CommitRace(game);
                   RepaintMenuArea(door);
                   PrepareTrack(door, game.state);
                   RunRace(game);
               }).programEnded;
    }

    std::string OnDisk() const { return ReadWholeFile(folder.Path() + "/user.lst"); }

    // The order of the members matters: door holds on to platform and game to door, so each is
    // built after the one it needs and destroyed before it.
    ScratchFolder folder;
    TestPlatform platform;
    Door door{platform};
    Game game{door};
};

// The call ends partway, at the `at`th tick of the race.
enum class Cut { LineDrops, TimeRunsOut };

void CutAt(RaceCall& call, Cut cut, int32_t at, size_t& sentAtCut) {
    if (cut == Cut::LineDrops) {
        // The callback keeps references to the call and to the caller's variable, so both must
        // stay alive while the race runs. The variable is set only if the race is still going at
        // that tick.
        call.platform.At(call.platform.ReadTickCount() + at, [&call, &sentAtCut] {
            call.platform.carrier = false;
            sentAtCut = call.platform.sent.size();
        });
        return;
    }
    // Call time counts in units of 18 ticks: the limit passes at the first print after that tick.
    call.door.time.startMark = CurrentUnits(call.door);
    // Whole-number division turns ticks 1, 19, 37, 55 and 73 into limits of 0, 1, 2, 3 and 4
    // units. The clock is restarted just before, so the limit counts from the start of the race.
    call.door.time.limitSeconds = at / 18;
}

TEST(RaceCutOff, AnEndingMidRaceKeepsExactlyTheResultTheDrawnRaceWouldHave) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // This race runs to its prompt and serves as the yardstick. Once a call is cut off, the
        // rest of the race must still be worked out, without drawing, to the same result.
        RaceCall drawn(seed);
        ASSERT_FALSE(drawn.Run()) << "the drawn race ran to its prompt";
        const std::string kept = drawn.OnDisk();
        ASSERT_EQ(kept.size(), 51u);
        EXPECT_EQ(DecodePlayerRecord(kept).racesLeft, 4);
        // The next unused draw stands for the number of draws taken. A cut race that stopped early
        // or took extra draws would be at another place in the list.
        const double nextDraw = drawn.platform.NextRandom();
        for (Cut cut : {Cut::LineDrops, Cut::TimeRunsOut}) {
            for (int32_t at : {1, 19, 37, 55, 73}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + (cut == Cut::LineDrops ? ", line drops" : ", time up") +
                             " at tick " + std::to_string(at));
                RaceCall cutOff(seed);
                size_t sentAtCut = std::string::npos;
                CutAt(cutOff, cut, at, sentAtCut);
                ASSERT_TRUE(cutOff.Run()) << "the call went on";
                EXPECT_EQ(cutOff.OnDisk(), kept) << "the record as the drawn race left it";
                EXPECT_EQ(cutOff.game.state.lastColumns, drawn.game.state.lastColumns) << "every horse where it was";
                EXPECT_EQ(cutOff.platform.NextRandom(), nextDraw) << "the same draws taken";
                // Both show that the race is closed: no race is marked as running, and no work is
                // left for the door to do at exit.
                EXPECT_FALSE(cutOff.game.race.underWay);
                EXPECT_FALSE(cutOff.door.beforeExit);
                // The position is known only when the drop has really happened; running out of
                // time does not set it.
                if (cut == Cut::LineDrops && sentAtCut != std::string::npos) {
                    EXPECT_EQ(cutOff.platform.sent.find('@', sentAtCut), std::string::npos) << "drawn after the drop";
                }
            }
        }
    }
}

TEST(RaceCutOff, CarrierLostWhileTheHorsesRunEndsTheCallAtOnceAndSavesTheRace) {
    RaceCall call(3);
    // Zero makes the search for the prompt cover the whole output if the drop never happened, so
    // the check cannot pass by accident.
    size_t sentAtCut = 0;
    CutAt(call, Cut::LineDrops, 10, sentAtCut);
    const int32_t start = call.platform.ticksWaited;
    ASSERT_TRUE(call.Run());
    EXPECT_EQ(call.door.ending, CallEnding::LostCarrier);
    EXPECT_LE(call.platform.ticksWaited - start, 10 + 4 + 18) << "the drop, the rest of a step's pause, No Carrier";
    EXPECT_EQ(call.platform.sent.find("Press <", sentAtCut), std::string::npos) << "no result prompt";
    const PlayerRecord stored = DecodePlayerRecord(call.OnDisk());
    // Whether this seed wins or loses does not matter. The sum shows that the race was counted
    // exactly once.
    EXPECT_EQ(stored.wins + stored.losses, 1);
    EXPECT_EQ(stored.racesLeft, 4);
    EXPECT_EQ(stored.cash, call.game.state.workingCash);
}

TEST(RaceCutOff, TheRaceIsSavedAndCountedBeforeTheResultsPromptSoAHangUpThereLosesNothing) {
    // No Enter is typed ahead, so the game really waits at the prompt and the script can drop the
    // line there.
    RaceCall call(5, false);
    Conversation caller(call.platform);
    caller.Then([&] {
        // A loss has its prompt on row 20 and a win on row 23. Joining the rows keeps the test
        // independent of how the seed turns out.
        const std::string prompt = call.door.video.RowText(20) + call.door.video.RowText(23);
        EXPECT_NE(prompt.find("Press <ENTER> to continue"), std::string::npos) << "at the result's prompt";
        const PlayerRecord stored = DecodePlayerRecord(call.OnDisk());
        EXPECT_EQ(stored.wins + stored.losses, 1);
        EXPECT_EQ(stored.racesLeft, 4);
        EXPECT_EQ(call.game.ledger.current.racesLeft, 4) << "counted when settled";
        EXPECT_FALSE(call.door.beforeExit) << "nothing left to keep";
        call.platform.carrier = false;
    });
    caller.Begin();
    ASSERT_TRUE(call.Run());
    EXPECT_TRUE(caller.Finished());
    EXPECT_EQ(call.door.ending, CallEnding::LostCarrier);
    EXPECT_EQ(DecodePlayerRecord(call.OnDisk()).racesLeft, 4) << "saved once, not counted again";
}

TEST(RaceLog, EachRaceIsLoggedWithTheBetItsResultAndTheNewCash) {
    struct Case {
        int horse;
        BetKind kind;
        const char* line;
    } cases[] = {
        {1, BetKind::Win, "event=race horse=1 odds=5 stake=10 bet=win place=1 result=won cash=150"},
        {2, BetKind::Win, "event=race horse=2 odds=5 stake=10 bet=win place=2 result=lost cash=90"},
        {3, BetKind::Show, "event=race horse=3 odds=5 stake=10 bet=show place=3 result=won cash=112"},
        {6, BetKind::Place, "event=race horse=6 odds=5 stake=10 bet=place place=none result=lost cash=90"},
    };
    for (const Case& c : cases) {
        RaceCall call(1);
        call.game.state.odds.fill(5);
        call.game.state.chosenHorse = static_cast<int16_t>(c.horse);
        call.game.state.betKind = c.kind;
        // SettleBet is called without CommitRace, so the result is the only line in the log. The
        // Enter typed ahead answers its prompt.
        HowItEnds([&] { SettleBet(call.game, RaceResult{1, 2, 3}); });
        ASSERT_EQ(call.platform.logLines.size(), 1u);
        EXPECT_EQ(call.platform.logLines[0], " " + std::string(c.line));
        EXPECT_EQ(call.door.cashNow, call.game.state.workingCash);
    }
}

// --- A race on file from its start ---

// Lets a test look at the door just before and just after each send to the caller.
class SendWatchingPlatform : public TestPlatform {
public:
    int SendText(const std::string& bytes) override {
        // A hook may be unset, and calling an empty std::function throws, so each one is tested
        // first. At this point the text is not yet part of what was sent; after the call below it
        // is.
        if (beforeSend) beforeSend();
        const int sentCount = TestPlatform::SendText(bytes);
        if (afterSend) afterSend();
        return sentCount;
    }
    std::function<void()> beforeSend;
    std::function<void()> afterSend;
};

// Both texts must match the format built by Stored. The second is the first after losing a stake
// of 10: 100 - 10 = 90, one more loss, one race fewer.
const char kSignedIn[] = "cash 100, wins 0, losses 0, left 5";
const char kAsLost[] = "cash 90, wins 0, losses 1, left 4";

struct OnFileCase {
    const char* name;
    std::string keys;  // the bet; all odds are 6, and horses 1, 2 and 3 cross together, in that order
    std::string settled;
};

// Google Test finds this by its name and parameter type, and prints the case's short name in place
// of its raw bytes.
void PrintTo(const OnFileCase& c, std::ostream* os) { *os << c.name; }

class RaceOnFile : public BasicGameTest<SendWatchingPlatform>, public ::testing::WithParamInterface<OnFileCase> {
protected:
    std::string Stored() {
        const StoredRecord r = DecodeStored(ReadWholeFile(folder.Path() / "user.lst"));
        return "cash " + std::to_string(r.cash) + ", wins " + std::to_string(r.wins) + ", losses " +
               std::to_string(r.losses) + ", left " + std::to_string(r.racesLeft);
    }
    // Notes the record on disk at a point, once.
    void Note(const std::string& point) {
        // The hooks come by the same point at many sends. Only the first visit counts, and later
        // ones do not even read the file.
        for (const auto& [seenPoint, record] : seen) {
            if (seenPoint == point) return;
        }
        seen.emplace_back(point, Stored());
    }
    // A vector keeps the points in the order they were reached, and that order is part of the
    // final comparison.
    std::vector<std::pair<std::string, std::string>> seen;
};

// Where a door killed outright could stop, by what the caller has received, and the record
// then on disk. A text counts as received from the send that completes it to the next send.
TEST_P(RaceOnFile, RecordOnDiskAtEachPointAKilledDoorCouldStop) {
    SavePlayer(door, game.ledger);  // as sign-in left it
    door.cashNow = game.ledger.current.cash;
    // This value means that the race has not begun. Later it holds where the race's output starts,
    // so that a runner label or "1st" sent earlier in the call cannot be taken for the race's own.
    size_t raceFrom = std::string::npos;
    std::vector<std::pair<const char*, std::string>> texts = {{"the track drawn", "Paint it Black 6:1"},
                                                              {"1st received", "1st"}};
    std::vector<std::string> untilNextSend;
    // The first send with the race under way is the last moment before the caller sees any of it.
    // The record must already count as lost here, and the start must be in the log.
    platform.beforeSend = [&] {
        if (game.race.underWay && raceFrom == std::string::npos) {
            raceFrom = platform.sent.size();
            Note("the race's first byte about to go");
            ASSERT_FALSE(platform.logLines.empty());
            EXPECT_NE(platform.logLines.back().find("event=race-start horse="), std::string::npos);
        }
        // These points were reached at the previous send. Noting them again just before the next
        // one catches a record written between the two.
        for (const std::string& point : untilNextSend) Note(point + ", until the next send");
        untilNextSend.clear();
    };
    platform.afterSend = [&] {
        if (raceFrom == std::string::npos) return;
        for (const auto& [point, text] : texts) {
            if (platform.sent.find(text, raceFrom) == std::string::npos) continue;
            Note(point);
            untilNextSend.push_back(point);
        }
        // Once the race is over or settled these values may change, so the checks stop. Until then
        // memory and header still show 100 and 5 while the file already says 90 and 4, which keeps
        // the outcome from showing early.
        if (game.race.Over() || !game.race.underWay) return;
        // Before the settling: memory, header and log as they were.
        EXPECT_EQ(game.ledger.current.cash, 100);
        EXPECT_EQ(game.ledger.current.losses, 0);
        EXPECT_EQ(game.ledger.current.racesLeft, 5);
        EXPECT_EQ(door.cashNow, 100);
        EXPECT_EQ(Cells(door, 2, 58, 10), "Cash:  100");
    };
    talk.Send(GetParam().keys)
        .Then([&] { Note("at the menu, the bet placed"); })
        .Send("B")
        .Then([&] { Note("at the result's prompt"); })
        .Send("\r")
        .Then([&] { Note("after its Enter"); });
    PlayWholeScript();
    const std::string& settled = GetParam().settled;
    // In the won case the record goes from signed in to lost to won, and the last change comes
    // only after "1st" has been received. In the lost case settling changes nothing, because the
    // file already holds that result.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"at the menu, the bet placed", kSignedIn},
        {"the race's first byte about to go", kAsLost},
        {"the track drawn", kAsLost},
        {"the track drawn, until the next send", kAsLost},
        {"1st received", kAsLost},
        {"1st received, until the next send", kAsLost},
        {"at the result's prompt", settled},
        {"after its Enter", settled},
    };
    EXPECT_EQ(seen, expected);
}

// The last argument takes each test's name from its case. Google Test accepts only letters, digits
// and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Bets, RaceOnFile,
                         ::testing::Values(OnFileCase{"Won", WinBetOnBrownSugar("10"), "cash 160, wins 1, losses 0, left 4"},
                                           OnFileCase{"Lost", "PS10\rW", kAsLost}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// So that a race the door was killed in still shows in the log.
TEST(RaceLog, TheRaceStartIsLoggedWithTheBetAndTheResultAtTheSettling) {
    RaceCall call(1);
    // Place differs from the Show bet that RaceCall sets up, so the log has to take the kind from
    // the current state.
    call.game.state.betKind = BetKind::Place;
    ASSERT_FALSE(call.Run());
    ASSERT_EQ(call.platform.logLines.size(), 2u);
    EXPECT_EQ(call.platform.logLines[0], " event=race-start horse=3 stake=10 bet=place");
    // rfind with position 0 can match only at the very beginning, so this tests the start of the
    // line and leaves the result open, since it depends on the seed.
    EXPECT_EQ(call.platform.logLines[1].rfind(" event=race horse=3 ", 0), 0u) << call.platform.logLines[1];
}

}  // namespace
}  // namespace gw::testing
