#include "ledger/high_scores.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "ledger/ledger_fixture.h"

namespace gw {
namespace {

using testing::LedgerDoor;
using testing::Player;
using testing::PlayerFileBytes;
using testing::WriteBytes;

// Choice-bar keys: Enter takes the selection, "6" moves right, "7" goes to the first item.
const std::string kTakeIt = "\r";
const std::string kOtherAnswer = "6\r";
const std::string kFirstAnswer = "7\r";
const std::string kEnter = "\r";

std::vector<PlayerRecord> NumberedPlayers(int count) {
    std::vector<PlayerRecord> players;
    for (int i = 1; i <= count; ++i) players.push_back(Player("Player " + std::to_string(i), 1000 - i));
    return players;
}

struct Board : LedgerDoor {
    void Run(const std::vector<PlayerRecord>& players, const std::string& keys, const std::string& tail = "") {
        WriteBytes(ledger.path, PlayerFileBytes(players) + tail);
        platform.QueueReceived(keys);
        ShowHighScores(door, ledger, config);
    }
    std::string ListedName(int row) const { return At(row, 4, 25); }
    bool ExitPromptShown() const { return Row(23).find("Press <ENTER> to exit to Gallop BBS") != std::string::npos; }
};

TEST(HighScores, AnsweringNoShowsOnlyTheExitPrompt) {
    Board b;
    b.Run(NumberedPlayers(3), kOtherAnswer + kEnter);
    EXPECT_NE(b.Row(19).find("View High Scores?"), std::string::npos) << b.Row(19);
    EXPECT_TRUE(b.RowBlank(7));  // no heading, no list
    EXPECT_TRUE(b.RowBlank(8));
    EXPECT_TRUE(b.ExitPromptShown()) << b.Row(23);
}

TEST(HighScores, QuestionBarStandsAtRow20Column32) {
    Board b;
    b.Run(NumberedPlayers(1), kOtherAnswer + kEnter);
    EXPECT_EQ(b.At(20, 32, 15).find("Yes"), 3u) << b.At(20, 32, 15);
    EXPECT_NE(b.At(20, 32, 15).find("No"), std::string::npos);
}

TEST(HighScores, FivePlayersFillOnePageWithNoMoreQuestion) {
    Board b;
    b.Run(NumberedPlayers(5), kTakeIt + kEnter);
    EXPECT_NE(b.Row(4).find(" High Scores "), std::string::npos) << b.Row(4);
    EXPECT_EQ(b.At(7, 4, 65), "Name                              Wins         Losses        Cash");
    EXPECT_EQ(b.Colour(7, 4), 10);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(b.ListedName(7 + i), FixedField("Player " + std::to_string(i), 25));
    EXPECT_EQ(b.Colour(8, 4), 9);
    EXPECT_TRUE(b.RowBlank(13));
    EXPECT_EQ(b.Row(20).find("More"), std::string::npos);
    EXPECT_TRUE(b.ExitPromptShown()) << b.Row(23);
}

TEST(HighScores, TenPlayersStillAskForMoreAndYesClearsTheListBeforeTheExit) {
    Board b;
    b.Run(NumberedPlayers(10), kTakeIt + kFirstAnswer + kEnter);
    for (int row = 8; row <= 18; ++row) EXPECT_TRUE(b.RowBlank(row)) << row << ": " << b.Row(row);
    EXPECT_EQ(b.At(20, 4, 30), std::string(30, ' '));
    EXPECT_TRUE(b.ExitPromptShown()) << b.Row(23);
}

TEST(HighScores, AnsweringNoToMoreKeepsThePageAndShowsTheExit) {
    Board b;
    b.Run(NumberedPlayers(12), kTakeIt + kTakeIt + kEnter);  // "More " starts on No
    EXPECT_EQ(b.At(20, 4, 5), "More ");
    EXPECT_EQ(b.ListedName(17), FixedField("Player 10", 25));
    EXPECT_TRUE(b.ExitPromptShown()) << b.Row(23);
}

TEST(HighScores, EleventhPlayerOpensTheSecondPageOnRow8) {
    Board b;
    b.Run(NumberedPlayers(11), kTakeIt + kFirstAnswer + kEnter);
    EXPECT_EQ(b.ListedName(8), FixedField("Player 11", 25));
    for (int row = 9; row <= 17; ++row) EXPECT_TRUE(b.RowBlank(row)) << row;
    EXPECT_TRUE(b.ExitPromptShown());
}

TEST(HighScores, RichestFirstAndEqualCashKeepsFileOrder) {
    Board b;
    b.Run({Player("Low", 10), Player("Tie A", 50), Player("Top", 90), Player("Tie B", 50), Player("Debt", -5)},
          kTakeIt + kEnter);
    const char* expected[] = {"Top", "Tie A", "Tie B", "Low", "Debt"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.ListedName(8 + i), FixedField(expected[i], 25)) << i;
}

TEST(HighScores, NumberColumnsLineUpTheirUnits) {
    Board b;
    b.Run({Player("Seven", 300, 7, 5), Player("Twelve", 200, 12, 123), Player("Broke", -50, 0, 10)}, kTakeIt + kEnter);
    // wins: one digit at 39, more at 38; losses: one digit at 53, more at 52
    EXPECT_EQ(b.At(8, 38, 2), " 7");
    EXPECT_EQ(b.At(9, 38, 2), "12");
    EXPECT_EQ(b.At(8, 52, 2), " 5");
    EXPECT_EQ(b.At(9, 52, 3), "123");
    EXPECT_EQ(b.At(10, 52, 2), "10");
    // cash: a blank before a positive amount at 64, the minus sign there otherwise
    EXPECT_EQ(b.At(8, 64, 4), " 300");
    EXPECT_EQ(b.At(10, 64, 3), "-50");
    EXPECT_EQ(b.ListedName(10), FixedField("Broke", 25));
}

TEST(HighScores, ControlBytesInAPlayersNameAreListedAsBlanks) {
    Board b;
    b.Run({Player("Eve\x1B]2;x\x07\x0C", 10)}, kTakeIt + kEnter);
    EXPECT_EQ(b.platform.sent.find("\x1B]"), std::string::npos);
    EXPECT_EQ(b.platform.sent.find('\x0C'), std::string::npos);
    EXPECT_EQ(b.ListedName(8), FixedField("Eve ]2;x", 25));
    EXPECT_EQ(b.At(8, 64, 3), " 10") << "the row keeps its columns";
}

TEST(HighScores, TornLastRecordIsNotListed) {
    Board b;
    b.Run({Player("Ann", 10), Player("Bea", 5)}, kTakeIt + kEnter,
          EncodePlayerRecord(Player("Ghost", 99999)).substr(0, 40));
    EXPECT_EQ(b.ListedName(8), FixedField("Ann", 25));
    EXPECT_EQ(b.ListedName(9), FixedField("Bea", 25));
    EXPECT_TRUE(b.RowBlank(10));
}

TEST(HighScores, ShowingTheBoardLeavesTheCallersRecordAlone) {
    Board b;
    b.ledger.current = Player("John Smith", 4321);
    b.ledger.current.recordNumber = 2;
    b.Run({Player("Ann", 10), Player("John Smith", 4321), Player("Cal", 1)}, kTakeIt + kEnter);
    EXPECT_EQ(b.ledger.current.cash, 4321);
    EXPECT_EQ(b.ledger.current.recordNumber, 2);
}

// The order the board promises: repeated neighbour swaps while the first has less cash.
std::vector<std::string> ExchangeSorted(std::vector<PlayerRecord> players) {
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < players.size(); ++i) {
            if (players[i].cash < players[i + 1].cash) {
                std::swap(players[i], players[i + 1]);
                swapped = true;
            }
        }
    }
    std::vector<std::string> names;
    for (const PlayerRecord& p : players) names.push_back(FixedField(p.name, 25));
    return names;
}

TEST(ScoreTable, OrderMatchesTheExchangeSortOnManyTies) {
    std::mt19937 random(7);
    std::vector<PlayerRecord> players;
    for (int i = 0; i < 400; ++i) {
        players.push_back(Player("P" + std::to_string(i), static_cast<int32_t>(random() % 9) * 50 - 100));
    }
    LedgerDoor d;
    WriteBytes(d.ledger.path, PlayerFileBytes(players));
    ScoreTable table = LoadScoreTable(d.platform, d.ledger);
    ASSERT_EQ(table.Count(), players.size());
    std::vector<std::string> names;
    for (size_t rank = 0; rank < table.Count(); ++rank) names.push_back(table.Entry(rank).name);
    EXPECT_EQ(names, ExchangeSorted(players));
}

}  // namespace
}  // namespace gw
