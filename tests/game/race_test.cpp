#include <gtest/gtest.h>

#include <algorithm>

#include "game/betting.h"
#include "game/game_fixture.h"
#include "game/race.h"
#include "term/output.h"

namespace gw::testing {
namespace {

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
        EXPECT_EQ(platform.NextRandom(), 0.5) << "odds " << c.odds << " took other than " << c.drawsUsed;
    }
}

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
        for (int k = 1; k <= 6; ++k) {
            s.odds[k - 1] = 5;
            s.runnerLabels[k - 1] = HorseName(k) + " 5:1";
        }
        s.betAmount = 10;
        s.workingCash = 100;
    }

    void Bet(int horse, BetKind kind) {
        game.state.chosenHorse = static_cast<int16_t>(horse);
        game.state.horseLabel = game.state.runnerLabels[horse - 1];
        game.state.betKind = kind;
    }

    void Race() {
        PrepareTrack(door, game.state);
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
        for (int columns : {4, last ? 0 : 4, 0, last ? 3 : 4, last ? 3 : 4, 2}) draws.push_back(Advance(columns));
    }
    for (int columns : {4, 0, 4}) draws.push_back(Advance(columns));  // horses 2, 3, 4
    return draws;
}

constexpr int kPlannedSteps = 17;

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

TEST_F(RaceTest, PlacedCallersHorseIsNotRedrawnAndTheWinIsPaid) {
    platform.SetRandomDraws(PlannedRace());
    Bet(1, BetKind::Win);
    talk.Then([&] {
            EXPECT_EQ(Cells(door, LaneRow(1), 70, 3), "1st");
            EXPECT_EQ(Attr(door, LaneRow(1), 70), 0x13);
            EXPECT_EQ(RowTrimmed(door, 19), "You won!!!");
            EXPECT_EQ(RowTrimmed(door, 20), "Your horse paid $50");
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
        Conversation first(platform);
        first.Send("\r");
        platform.SetRandomDraws(PlannedRace());
        PrepareTrack(door, game.state);
        first.Begin();
        RunRace(game);
    }
    ASSERT_EQ(Cells(door, LaneRow(6), 38, 1), "@");
    PrepareTrack(door, game.state);
    EXPECT_EQ(Cells(door, LaneRow(6), 38, 1), " ");
    EXPECT_EQ(Attr(door, LaneRow(6), 38), 0x17) << "lane colour";
    for (int k = 1; k <= 6; ++k) {
        std::string lane = door.video.RowText(LaneRow(k)).substr(6);  // from column 7
        EXPECT_EQ(lane.find('@'), std::string::npos) << "old mark on lane " << k;
    }
    Conversation again(platform);
    again.Send("\r");
    platform.SetRandomDraws(PlannedRace());
    again.Begin();
    RunRace(game);
    for (int k = 1; k <= 6; ++k) EXPECT_LE(HorsesOnLane(k), 1) << "lane " << k;
}

TEST_F(RaceTest, TrackIsClearedAndLabelledBeforeEachRace) {
    game.state.runnerLabels[2] = "Honkey Tonk Women 3:1";
    SetColour(door, 15, 4);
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
        EXPECT_EQ(Cells(door, LabelRow(k), std::max(end, 26), 1), "x") << "columns 6 to 25 only";
        EXPECT_EQ(Cells(door, LaneRow(k), 45, 31), std::string(25, ' ') + "\xBA" + std::string(5, ' '));
        EXPECT_EQ(Attr(door, LaneRow(k), 45), 0x17);
        EXPECT_EQ(Attr(door, LaneRow(k), 70), 0x17);
        EXPECT_EQ(Attr(door, LaneRow(k), 75), 0x17);
        EXPECT_EQ(Cells(door, LaneRow(k), 76, 1), "x") << "columns 45 to 75 only";
        EXPECT_EQ(Cells(door, LaneRow(k), 44, 1), "x");
    }
    EXPECT_EQ(Cells(door, LabelRow(3), 6, 21), "Honkey Tonk Women 3:1");
}

TEST_F(RaceTest, MenuAreaRepaintIsStripedRowByRowInColumns25To55) {
    SetColour(door, 15, 4);
    for (int row = 4; row <= 15; ++row) PrintText(door, "\x1b[" + std::to_string(row) + ";1H" + std::string(79, 'x'));
    RepaintMenuArea(door);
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
        game.state.stepDelayTicks = 99;
        platform.SetRandomDraws(PlannedRace());
        Conversation caller(platform);
        int32_t before = 0;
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
    talk.Then([&] { EXPECT_EQ(Cells(door, 2, 58, 12), "Cash:  999  "); }).Send("\r");
    talk.Begin();
    SettleBet(game, RaceResult{1, 2, 3});
}

}  // namespace
}  // namespace gw::testing
