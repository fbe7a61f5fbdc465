/*
 * Plays scripted calls against the main menu and checks what the caller sees, what the game state
 * holds and what reaches the stored record. A test queues keys with Send and checks with Then; the
 * steps run in that order once Play or PlayWholeScript starts the game, so values set in the
 * ledger, configuration or clock beforehand are in place at the first menu. Screen checks go by
 * row, column and colour byte, which ties down the layout as well as the wording. Tests that
 * expect the program to end call Play and inspect its result.
 */
#include <gtest/gtest.h>

#include "game/game_fixture.h"

namespace gw::testing {
namespace {

using MainMenu = GameTest;

TEST_F(MainMenu, NewPlayerHeaderShowsNoHorseNoBetAndCashWithLeadingBlank) {
    talk.Then([&] {
        EXPECT_EQ(Cells(door, 2, 4, 20), "Your horse: None :-(");
        EXPECT_EQ(Cells(door, 2, 40, 6), "Bet: 0");
        // The label with its blank takes columns 58 to 63. The figure starts at 64 with a blank
        // where a negative sum has its minus sign, hence two blanks before 100.
        EXPECT_EQ(Cells(door, 2, 58, 10), "Cash:  100");
        EXPECT_EQ(Attr(door, 2, 4), 0x0D);
        EXPECT_EQ(Attr(door, 2, 66), 0x0D);
        EXPECT_EQ(Cells(door, 23, 4, 19), "Races left today 5 ");
        EXPECT_EQ(Attr(door, 23, 4), 0x0D) << "label in magenta";
        // The label is 17 characters long with its blank, so from column 4 the number lands in
        // column 21.
        EXPECT_EQ(Attr(door, 23, 21), 0x0A) << "number in green";
        EXPECT_EQ(Cells(door, 7, 30, 15), "\xB5 Gallopwinds \xC6") << "main menu box from row 7";
        for (int row = 4; row <= 16; ++row) {
            EXPECT_EQ(Cells(door, row, 70, 1), "\xBA") << "finish post, row " << row;
            EXPECT_EQ(Attr(door, row, 70), 0x17) << "row " << row;
        }
    });
    PlayWholeScript();
}

TEST_F(MainMenu, RaceWithoutABetIsRefusedAndChangesNothing) {
    talk.Send("B")
        .Then([&] {
            EXPECT_EQ(RowTrimmed(door, 19), "You must place your bet first!");
            EXPECT_EQ(Attr(door, 19, 26), 0x0A);
            EXPECT_EQ(Cells(door, 20, 28, 25), "Press <ENTER> to continue");
        })
        .Send("\r")
        .Then([&] {
            EXPECT_EQ(door.video.RowText(19).find("You must"), std::string::npos) << "notice cleared";
            EXPECT_EQ(Cells(door, 23, 21, 2), "5 ");
            // A refusal must not use up one of the day's races or touch the cash.
            EXPECT_EQ(game.ledger.current.racesLeft, 5);
            EXPECT_FALSE(game.state.betPlaced);
            EXPECT_EQ(game.state.workingCash, 100);
        });
    PlayWholeScript();
}

TEST_F(MainMenu, SecondBetBeforeTheRaceIsRefusedAndTheFirstStands) {
    talk.Send(WinBetOnBrownSugar("10"))
        .Then([&] {
            EXPECT_EQ(Cells(door, 2, 16, 24), "Brown Sugar 6:1         ");
            EXPECT_EQ(Cells(door, 2, 45, 7), "10 'W' ");
            EXPECT_EQ(Attr(door, 2, 16), 0x0A);
            EXPECT_EQ(Attr(door, 2, 45), 0x0A);
            EXPECT_EQ(Cells(door, 2, 40, 5), "Bet: ") << "label stays";
            EXPECT_TRUE(game.state.betPlaced);
        })
        .Send("P")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "You must run this race first!"); })
        .Send("\r")
        .Then([&] {
            // Horse, stake, kind and flag are all compared, so a second bet that overwrote even
            // one of them before being refused would show here.
            EXPECT_EQ(game.state.chosenHorse, 1);
            EXPECT_EQ(game.state.betAmount, 10);
            EXPECT_EQ(game.state.betKind, BetKind::Win);
            EXPECT_TRUE(game.state.betPlaced);
            EXPECT_EQ(Cells(door, 2, 45, 7), "10 'W' ");
        });
    PlayWholeScript();
}

TEST_F(MainMenu, RaceSettlesTheBetAndCountsDownTheRacesLeft) {
    talk.Send(WinBetOnBrownSugar("10"))
        .Send("B")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 20), "Your horse paid $60"); })
        .Send("\r")
        .Then([&] {
            EXPECT_EQ(game.ledger.current.racesLeft, 4);
            EXPECT_EQ(game.ledger.current.wins, 1);
            // A stake of 10 at 6:1 pays 60. Cash goes from 100 to 160 because the stake is not
            // taken off separately on a win.
            EXPECT_EQ(game.ledger.current.cash, 160);
            EXPECT_EQ(Cells(door, 2, 58, 10), "Cash:  160");
            EXPECT_EQ(Cells(door, 23, 21, 2), "4 ");
            // The flag is cleared although the header still shows the bet, so the refusal of the
            // next B has to come from the flag and not from the text on screen.
            EXPECT_FALSE(game.state.betPlaced);
            EXPECT_EQ(Cells(door, 2, 16, 15), "Brown Sugar 6:1") << "header keeps the last bet";
        })
        .Send("B")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "You must place your bet first!"); })
        .Send("\r");
    PlayWholeScript();
}

TEST_F(MainMenu, RacesLeftGoingFromTenToNineLeavesNoStaleDigit) {
    game.config.racesPerDay = 10;
    game.ledger.current.racesLeft = 10;
    talk.Then([&] { EXPECT_EQ(Cells(door, 23, 4, 20), "Races left today 10 "); })
        .Send(WinBetOnBrownSugar("5"))
        .Send("B")
        .Send("\r")
        .Then([&] {
            // "10 " fills columns 21 to 23. "9 " rewrites only 21 and 22, so its trailing blank is
            // what removes the old 0.
            EXPECT_EQ(Cells(door, 23, 4, 20), "Races left today 9  ");
            EXPECT_EQ(Attr(door, 23, 22), 0x0A) << "the trailing blank is written with the number";
        });
    PlayWholeScript();
}

TEST_F(MainMenu, DailyLimitComesBackAtEveryPassAndOnlyQuitActs) {
    // With one race left, the single bet and race below bring the count to 0.
    game.ledger.current.racesLeft = 1;
    auto limitShown = [&] {
        // The 5 is the configured number of races a day. The races left are 0 at this moment, as
        // the check on row 23 shows.
        EXPECT_EQ(RowTrimmed(door, 19), "Max 5 races today. Play again tommorow!");
        EXPECT_EQ(Cells(door, 20, 28, 25), "Press <ENTER> to continue");
        EXPECT_EQ(Cells(door, 23, 21, 2), "0 ");
        EXPECT_EQ(Attr(door, 23, 21), 0x0A);
    };
    talk.Send(WinBetOnBrownSugar("5")).Send("B").Send("\r").Then(limitShown).Send("\r");
    // Race, bet and speed each bring the message back and do nothing else.
    for (const char* choice : {"B", "P", "A"}) talk.Send(choice).Then(limitShown).Send("\r");
    talk.Then([&] {
            EXPECT_TRUE(game.state.racesExhausted);
            // The pause is still 4 after A, no bet stands after P, and the count has not gone
            // below 0 after B.
            EXPECT_EQ(game.state.stepDelayTicks, 4);
            EXPECT_FALSE(game.state.betPlaced);
            EXPECT_EQ(game.ledger.current.racesLeft, 0);
        })
        .Send("Q")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "View High Scores?") << "quitting still acts"; })
        .Send("6\r")
        .Send("\r");
    // Play is used here because quitting ends the program, and the exit code and stored record are
    // checked afterwards.
    RunEnd end = Play();
    EXPECT_TRUE(end.programEnded);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(talk.Finished());
    EXPECT_EQ(OnDisk().racesLeft, 0);
}

TEST_F(MainMenu, NoRacesLeftAtTheStartShowsTheLimitBeforeTheMenu) {
    game.config.racesPerDay = 0;
    game.ledger.current.racesLeft = 0;
    // The limit is up before any key has been sent. Its Enter leads to the menu, where P only
    // brings the message back.
    talk.Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "Max 0 races today. Play again tommorow!"); })
        .Send("\r")
        .Send("P")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "Max 0 races today. Play again tommorow!"); })
        .Send("\r");
    PlayWholeScript();
}

TEST_F(MainMenu, AdjustingTheSpeedSetsThePauseAndKeepsTheMenuArea) {
    // A opens the speed choice and the second key picks the pause in ticks. Going to 0 with V
    // first makes the 4 set by D a real change.
    talk.Send("AV").Then([&] {
        EXPECT_EQ(game.state.stepDelayTicks, 0);
        EXPECT_EQ(Cells(door, 7, 30, 15), "\xB5 Gallopwinds \xC6");
    });
    talk.Send("AD").Then([&] { EXPECT_EQ(game.state.stepDelayTicks, 4); });
    PlayWholeScript();
}

// Leaves the call fewer than three whole minutes.
void ShortenCall(Door& door) {
    // The start mark counts units of 18 ticks, about a second each, so the tick count is divided
    // by 18 before the subtraction. Another 150 units is two and a half minutes, which leaves two
    // whole minutes.
    int32_t elapsed = door.platform.ReadTickCount() / 18 - door.time.startMark;
    door.time.limitSeconds = elapsed + 150;
}

TEST_F(MainMenu, OutOfTimeEndsTheCallAfterTheFirstCompletedActionNotAfterARefusal) {
    ShortenCall(door);
    // Time is already short when B is refused, yet the script must get past that refusal's Enter.
    // Setting the speed with AV is the completed action after which the call ends.
    talk.Send("B")
        .Then([&] { EXPECT_EQ(RowTrimmed(door, 19), "You must place your bet first!"); })
        .Send("\r")
        .Send("AV");
    RunEnd end = Play();
    ASSERT_TRUE(end.programEnded);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(talk.Finished());
    EXPECT_EQ(RowTrimmed(door, 19), "Sorry... you're out of time");
    EXPECT_EQ(RowTrimmed(door, 20), "Play again tommorow!");
    EXPECT_EQ(Attr(door, 19, 30), 0x0C);
    EXPECT_NE(platform.sent.find(" Play again tommorow!"), std::string::npos);
    // No race was run, but the record must be on disk all the same, with cash and races left
    // unchanged.
    StoredRecord stored = OnDisk();
    EXPECT_EQ(Trimmed(stored.name), "Jo Caller");
    EXPECT_EQ(stored.cash, 100);
    EXPECT_EQ(stored.racesLeft, 5);
    EXPECT_EQ(stored.recordNumber, 1);
}

TEST_F(MainMenu, OutOfTimeAfterARaceWritesThatRacesResults) {
    // The call is shortened only once the bet is in. Done earlier, the bet itself would be the
    // completed action that ends the call, and no race would be run.
    talk.Send(WinBetOnBrownSugar("10")).Then([&] { ShortenCall(door); }).Send("B").Send("\r");
    RunEnd end = Play();
    ASSERT_TRUE(end.programEnded);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(talk.Finished());
    // Searching everything sent, not just the final screen, lets the next check rule out the
    // high-score question for the whole call.
    EXPECT_NE(platform.sent.find("Sorry... you're out of time"), std::string::npos);
    EXPECT_EQ(platform.sent.find("View High Scores?"), std::string::npos) << "no high-score offer";
    StoredRecord stored = OnDisk();
    EXPECT_EQ(stored.cash, 160);
    EXPECT_EQ(stored.wins, 1);
    EXPECT_EQ(stored.losses, 0);
    EXPECT_EQ(stored.racesLeft, 4);
}

TEST_F(MainMenu, QuittingWritesTheRecordBeforeTheHighScores) {
    talk.Send(WinBetOnBrownSugar("10"))
        .Send("B")
        .Send("\r")
        .Send("Q")
        .Then([&] {
            EXPECT_EQ(RowTrimmed(door, 19), "View High Scores?");
            // The record is read while the high-score question is still waiting for an answer,
            // which proves that the write came first.
            StoredRecord stored = OnDisk();
            EXPECT_EQ(stored.cash, 160);
            EXPECT_EQ(stored.racesLeft, 4);
        })
        .Send("6\r")  // No
        .Then([&] { EXPECT_NE(door.video.RowText(23).find("Press <ENTER> to exit to Test Board"), std::string::npos); })
        .Send("\r");
    RunEnd end = Play();
    ASSERT_TRUE(end.programEnded);
    EXPECT_EQ(end.exitCode, 0);
    EXPECT_TRUE(talk.Finished());
}

}  // namespace
}  // namespace gw::testing
