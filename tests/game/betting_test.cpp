/*
 * Checks how a typed stake becomes whole dollars and how PlaceBet leads a caller through the horse
 * menu, the amount field and the kind menu. A Conversation hands over its keys, or runs its screen
 * checks, at the moments PlaceBet waits, so Begin has to come first. The choices are read from
 * game.state once PlaceBet has returned.
 */
#include <gtest/gtest.h>

#include "game/betting.h"
#include "game/game_fixture.h"

namespace gw::testing {
namespace {

TEST(StakeFromText, TakesTheNumberAtTheStartAndRoundsHalvesToEven) {
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and .5 gives 0. Leading blanks are
    // skipped, letters before the number give 0, and huge values stop at 32767 on either side of
    // zero.
    struct Case {
        const char* typed;
        int stake;
    } cases[] = {
        {"5", 5},    {" 7", 7},   {".5", 0},   {"1.", 1},   {"", 0},      {"ab", 0},
        {"-5", -5},  {"+5", 5},   {"99", 99},  {".4", 0},   {".6", 1},    {"1.5", 2},
        {"2.5", 2},  {"3.5", 4},  {"2.51", 3}, {"-2.5", -2}, {"-.", 0},   {"- 5", 0},
        {"7x", 7},   {"  12", 12}, {"x7", 0},  {"99999999", 32767}, {"-99999999", -32767},
    };
    for (const Case& c : cases) EXPECT_EQ(StakeFromText(c.typed), c.stake) << '"' << c.typed << '"';
}

// Draws that give horses 1 to 6 the odds 1 to 6 in turn.
std::vector<double> RisingOdds() {
    std::vector<double> draws;
    // Each draw sits in the middle of its sixth, away from the edges: k = 0 gives 0.083 for odds
    // 1, k = 5 gives 0.917 for odds 6.
    for (int k = 0; k < 6; ++k) draws.push_back((k + 0.5) / 6);
    return draws;
}

using PlaceBetTest = GameTest;

TEST_F(PlaceBetTest, FreshOddsLabelTheHorsesInTheMenuAndTheChoiceCarriesItsOdds) {
    platform.SetRandomDraws(RisingOdds());
    talk.Then([&] {
            EXPECT_EQ(Cells(door, 5, 27, 17), "\xB5 Pick yer pony \xC6");
            EXPECT_EQ(Cells(door, 7, 29, 15), "Brown Sugar 1:1");
            EXPECT_EQ(Cells(door, 11, 29, 23), "Mamas Little Helper 5:1") << "longest label";
            EXPECT_EQ(Cells(door, 12, 29, 18), "Paint it Black 6:1");
        })
        .Send("S")
        .Then([&] {
            EXPECT_EQ(Cells(door, 13, 32, 7), "Amount:") << "inside the horse menu's box";
            EXPECT_EQ(Attr(door, 13, 39), 0x4E);
            EXPECT_EQ(Attr(door, 13, 40), 0x4E);
        })
        .Send("10\r")
        .Then([&] { EXPECT_EQ(Cells(door, 7, 28, 21), "\xB5 Win Place or Show \xC6"); })
        .Send("P");
    talk.Begin();
    PlaceBet(game);
    EXPECT_TRUE(talk.Finished());
    const GameState& s = game.state;
    EXPECT_EQ(s.odds, (std::array<int16_t, 6>{1, 2, 3, 4, 5, 6}));
    // Labels count from 0 and horses from 1, so runnerLabels[2] belongs to horse 3.
    EXPECT_EQ(s.runnerLabels[2], "Honkey Tonk Women 3:1");
    EXPECT_EQ(s.chosenHorse, 4);
    EXPECT_EQ(s.horseLabel, "Start Me Up 4:1");
    EXPECT_EQ(s.betAmount, 10);
    EXPECT_EQ(s.betKind, BetKind::Place);
}

TEST_F(PlaceBetTest, KindMenuKeysGiveWinPlaceAndShow) {
    for (auto [key, kind] : {std::pair{"W", BetKind::Win}, {"P", BetKind::Place}, {"S", BetKind::Show}}) {
        Conversation caller(platform);
        caller.Send("G").Send("3\r").Send(key);
        caller.Begin();
        PlaceBet(game);
        EXPECT_EQ(game.state.betKind, kind) << key;
        EXPECT_EQ(game.state.chosenHorse, 2);
        EXPECT_EQ(game.state.horseLabel, "Gallopwinds 6:1");
    }
}

// A stake below 1 is set to 2 after the notice, like an empty one, so a lost
// bet can never pay the player.
TEST_F(PlaceBetTest, StakeTypedInTheFieldAndTheAdjustmentOfStakesBelowOne) {
    // The field takes two characters, so 123 is read as 12, and a backspace frees a place. A typed
    // .5 rounds to 0 and is adjusted, while 1. counts as 1.
    struct Case {
        const char* typed;
        int stake;
        bool adjusted;
    } cases[] = {
        {"5", 5, false},  {" 7", 7, false}, {".5", 2, true},  {"1.", 1, false},  {"", 2, true},
        {"ab", 2, true},  {"-5", 2, true},  {"0", 2, true},   {"99", 99, false}, {"123", 12, false},
        {"-0", 2, true},  {".4", 2, true},  {"1\b7", 7, false},
    };
    for (const Case& c : cases) {
        Conversation caller(platform);
        bool noticeSeen = false;
        caller.Send("B").Send(std::string(c.typed) + "\r");
        // Only the notice waits for this extra Enter; without a notice it would reach the kind
        // menu instead.
        if (c.adjusted) {
            caller.Then([&] {
                noticeSeen = RowTrimmed(door, 19) == "Your bet has been adjusted to $2.00!";
                EXPECT_EQ(Cells(door, 20, 28, 25), "Press <ENTER> to continue");
            });
            caller.Send("\r");
        }
        // For stakes left alone this also shows that no notice came up.
        caller.Then([&] {
            EXPECT_EQ(door.video.RowText(19).find("adjusted"), std::string::npos) << "notice cleared";
        });
        caller.Send("W");
        caller.Begin();
        PlaceBet(game);
        EXPECT_TRUE(caller.Finished()) << '"' << c.typed << '"';
        EXPECT_EQ(game.state.betAmount, c.stake) << '"' << c.typed << '"';
        EXPECT_EQ(noticeSeen, c.adjusted) << '"' << c.typed << '"';
    }
}

}  // namespace
}  // namespace gw::testing
