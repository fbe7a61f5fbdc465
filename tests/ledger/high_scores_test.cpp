/*
 * Runs the high score screens against player files built in a scratch folder and checks both what
 * stays on the screen and what was sent. A test writes the file, queues every key of the
 * conversation and then calls ShowHighScores, which asks whether to view the list, shows ten
 * players a page and ends at the exit prompt. The paging underneath is also tested directly, by
 * joining the pages of ReadScorePage and comparing them with a plain sort of the whole file.
 */
#include "ledger/high_scores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>

#include "ledger/ledger_fixture.h"
#include "support/door_harness.h"
#include "support/plain_reading.h"

namespace gw {
namespace {

using testing::LedgerDoor;
using testing::Player;
using testing::PlayerFileBytes;
using testing::WriteBytes;

// Choice-bar keys: Enter takes the selection, "6" moves right, "7" goes to the first item.
const std::string kTakeIt = "\r";
// On a bar of Yes and No this gives No only when the bar starts on Yes, as "View High Scores?"
// does. "More " starts on No, so there a bare Enter means No and kFirstAnswer is needed for Yes.
const std::string kOtherAnswer = "6\r";
const std::string kFirstAnswer = "7\r";
const std::string kEnter = "\r";

// Cash falls by one with each player, from 999 for Player 1, so the board's order is the file's
// order and Player n is the nth one listed.
std::vector<PlayerRecord> NumberedPlayers(int count) {
    std::vector<PlayerRecord> players;
    for (int i = 1; i <= count; ++i) players.push_back(Player("Player " + std::to_string(i), 1000 - i));
    return players;
}

// A door with its own player file, plus the few places on the screen these tests look at.
struct Board : LedgerDoor {
    explicit Board(int graphicsMode = 1) : LedgerDoor(graphicsMode) {}
    void Run(const std::vector<PlayerRecord>& players, const std::string& keys, const std::string& tail = "") {
        // The tail goes after the last whole record as raw bytes, which lets a test leave a torn
        // record at the end of the file.
        WriteBytes(ledger.path, PlayerFileBytes(players) + tail);
        // The keys must be queued before the call, since ShowHighScores does not return until the
        // exit prompt has been answered.
        platform.QueueReceived(keys);
        ShowHighScores(door, ledger, config);
    }
    // The name field covers columns 4 to 28 and is padded with blanks, so it is compared with
    // FixedField of 25 and not with the bare name.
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
    // The bar itself starts at column 32; the word Yes comes three characters into it, at column
    // 35.
    EXPECT_EQ(b.At(20, 32, 15).find("Yes"), 3u) << b.At(20, 32, 15);
    EXPECT_NE(b.At(20, 32, 15).find("No"), std::string::npos);
}

TEST(HighScores, FivePlayersFillOnePageWithNoMoreQuestion) {
    Board b;
    b.Run(NumberedPlayers(5), kTakeIt + kEnter);
    EXPECT_NE(b.Row(4).find(" High Scores "), std::string::npos) << b.Row(4);
    EXPECT_EQ(b.At(7, 4, 65), "Name                              Wins         Losses        Cash");
    EXPECT_EQ(b.Colour(7, 4), 10);
    // The heading is on row 7 and the first player on row 8, so five players end on row 12 and row
    // 13 has to be blank.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(b.ListedName(7 + i), FixedField("Player " + std::to_string(i), 25));
    EXPECT_EQ(b.Colour(8, 4), 9);
    EXPECT_TRUE(b.RowBlank(13));
    EXPECT_EQ(b.Row(20).find("More"), std::string::npos);
    EXPECT_TRUE(b.ExitPromptShown()) << b.Row(23);
}

TEST(HighScores, TenPlayersStillAskForMoreAndYesClearsTheListBeforeTheExit) {
    Board b;
    // Ten players fill the page exactly, and a full page asks for more even when nobody is left.
    // Yes then finds an empty page, and the old list must be gone before the exit prompt.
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
    // The second page is drawn where the first one stood, so Players 2 to 10 must have been wiped
    // from these rows.
    for (int row = 9; row <= 17; ++row) EXPECT_TRUE(b.RowBlank(row)) << row;
    EXPECT_TRUE(b.ExitPromptShown());
}

// A listed player as an ASCII caller reads the row: name, wins, losses and cash in the heading's columns.
std::string ListedLine(const std::string& name, int cash) {
    // The line starts at column 4, so a column's index is the column less 4: 39 gives 35 and 53
    // gives 49. The cash digits start at column 65, index 61, and the cut at 64 leaves room for
    // exactly three of them, which fits the 990 to 999 and 989 used here.
    std::string line = name + std::string(70, ' ');
    line.replace(35, 1, "0");  // wins, column 39
    line.replace(49, 1, "0");  // losses, column 53
    line.replace(61, 3, std::to_string(cash));  // cash, column 64 with its sign's blank
    return line.substr(0, 64);
}

TEST(HighScores, AsciiCallerReadsTheHeadingThenAPlayerALineAndEachBarAfterItsQuestion) {
    Board b(0);
    // "4" moves the More bar left from No to Yes. An ASCII caller gets the bar again after the
    // move, which is why it is expected twice below.
    b.Run(NumberedPlayers(11), kTakeIt + "4" + kTakeIt + kEnter);
    std::vector<std::string> expected = {"View High Scores?", "[Yes]   No",
                                         "Gallopwinds v1.03  Copyright 2026 by Larkspur Software",
                                         "Name                              Wins         Losses        Cash"};
    for (int i = 1; i <= 10; ++i) expected.push_back(ListedLine("Player " + std::to_string(i), 1000 - i));
    for (const char* line : {"More", "Yes     [No]", "[Yes]    No"}) expected.push_back(line);  // More starts on No
    expected.push_back(ListedLine("Player 11", 989));
    expected.push_back("Press <ENTER> to exit to Gallop BBS");
    std::vector<std::string> lines = testing::ReadAsLines(b.platform.sent);
    // The banner's rules are lines of their own; they are no item.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find_first_not_of("=- ") == std::string::npos ||
                                                                 l.find("- High Scores -") != std::string::npos; }),
                lines.end());
    EXPECT_EQ(lines, expected);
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
    // The cash amounts put the three players on rows 8, 9 and 10 in the order given.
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
    // The search is for the escape with its bracket, not for the escape byte alone, because the
    // door's own colour and cursor sequences start with that byte too.
    EXPECT_EQ(b.platform.sent.find("\x1B]"), std::string::npos);
    EXPECT_EQ(b.platform.sent.find('\x0C'), std::string::npos);
    // Each control byte turns into one blank instead of being dropped, so the name keeps its
    // length and the columns after it do not shift.
    EXPECT_EQ(b.ListedName(8), FixedField("Eve ]2;x", 25));
    EXPECT_EQ(b.At(8, 64, 3), " 10") << "the row keeps its columns";
}

TEST(HighScores, TornLastRecordIsNotListed) {
    Board b;
    // Ghost has by far the most cash, so if the 40 bytes of its record were counted it would show
    // up on row 8 and push Ann down.
    b.Run({Player("Ann", 10), Player("Bea", 5)}, kTakeIt + kEnter,
          EncodePlayerRecord(Player("Ghost", 99999)).substr(0, 40));
    EXPECT_EQ(b.ListedName(8), FixedField("Ann", 25));
    EXPECT_EQ(b.ListedName(9), FixedField("Bea", 25));
    EXPECT_TRUE(b.RowBlank(10));
}

TEST(HighScores, ShowingTheBoardLeavesTheCallersRecordAlone) {
    Board b;
    // The caller is also record 2 in the file, so the board reads that very record while listing;
    // the copy in the ledger must come through unchanged.
    b.ledger.current = Player("John Smith", 4321);
    b.ledger.current.recordNumber = 2;
    b.Run({Player("Ann", 10), Player("John Smith", 4321), Player("Cal", 1)}, kTakeIt + kEnter);
    EXPECT_EQ(b.ledger.current.cash, 4321);
    EXPECT_EQ(b.ledger.current.recordNumber, 2);
}

// The order the board promises, as a sort of the whole file: more cash first, equal cash in file order.
std::vector<std::string> WholeFileOrder(std::vector<PlayerRecord> players) {
    // The sort has to be stable, as only that keeps players with equal cash in file order.
    std::stable_sort(players.begin(), players.end(),
                     [](const PlayerRecord& a, const PlayerRecord& b) { return a.cash > b.cash; });
    std::vector<std::string> names;
    for (const PlayerRecord& p : players) names.push_back(FixedField(p.name, 25));
    return names;
}

// Every page from the first until one comes back empty, as the board reads them.
std::vector<std::string> PagedOrder(LedgerDoor& d, size_t pageSize) {
    std::vector<std::string> names;
    // A null rank asks for the first page. After that the rank of the last entry tells where the
    // next page carries on, and only an empty page ends the loop.
    std::vector<ScoreEntry> page = ReadScorePage(d.platform, d.ledger, nullptr, pageSize);
    while (!page.empty()) {
        EXPECT_LE(page.size(), pageSize);
        for (const ScoreEntry& entry : page) names.push_back(entry.record.name);
        const ScoreRank last = page.back().rank;
        page = ReadScorePage(d.platform, d.ledger, &last, pageSize);
    }
    return names;
}

// The file in random, ascending and descending cash: in ascending order every record
// displaces a kept one.
TEST(ScorePages, PagingToTheEndGivesTheWholeFileSortEvenWithManyTiesInAnyOrder) {
    struct Case {
        int players;
        int distinctCash;  // few values: long runs of ties across page edges
        size_t pageSize;
    } cases[] = {{0, 3, 10},  {1, 1, 10},   {10, 1, 10},  {11, 2, 10}, {400, 9, 10},
                 {997, 4, 10}, {250, 250, 7}, {300, 1, 1},  {64, 2, 64}};
    // The fixed seed gives the same players on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.distinctCash) + " cash values");
        std::vector<PlayerRecord> players;
        for (int i = 0; i < c.players; ++i) {
            const auto value = static_cast<int32_t>(random() % static_cast<uint32_t>(c.distinctCash));
            // The two ends of the 32-bit range are mixed in because a comparison by subtraction
            // would overflow on them. With nine cash values, 0 becomes INT32_MIN, 1 becomes
            // INT32_MAX, and 2 to 8 become 0 to 300 in steps of 50.
            const int32_t cash = value == 0 ? INT32_MIN : value == 1 ? INT32_MAX : value * 50 - 100;
            players.push_back(Player("P" + std::to_string(i), cash));
        }
        for (const char* order : {"random", "ascending", "descending"}) {
            SCOPED_TRACE(order);
            const auto byCash = [&](const PlayerRecord& a, const PlayerRecord& b) {
                return std::string(order) == "ascending" ? a.cash < b.cash : a.cash > b.cash;
            };
            // The sorts are stable, so tied players stay in the order of their P numbers and all
            // three files must give the same list.
            if (std::string(order) != "random") std::stable_sort(players.begin(), players.end(), byCash);
            LedgerDoor d;
            WriteBytes(d.ledger.path, PlayerFileBytes(players));
            EXPECT_EQ(PagedOrder(d, c.pageSize), WholeFileOrder(players));
        }
    }
}

TEST(HighScores, PagesCarryOnAcrossARunOfEqualCashInFileOrder) {
    std::vector<PlayerRecord> players;
    // Tied 5 comes first with 900, followed by 1 to 4 and 6 to 10 on page one, 11 to 20 on page
    // two and 21 to 23 on page three.
    for (int i = 1; i <= 23; ++i) players.push_back(Player("Tied " + std::to_string(i), i == 5 ? 900 : 300));
    Board b;
    b.Run(players, kTakeIt + kFirstAnswer + kFirstAnswer + kEnter);
    // The third page: the players after the first 20 in the board's order.
    EXPECT_EQ(b.ListedName(8), FixedField("Tied 21", 25));
    EXPECT_EQ(b.ListedName(9), FixedField("Tied 22", 25));
    EXPECT_EQ(b.ListedName(10), FixedField("Tied 23", 25));
    EXPECT_TRUE(b.RowBlank(11));
    EXPECT_TRUE(b.ExitPromptShown());
    // The earlier pages are no longer on the screen, so the order and the count are checked in
    // everything that was sent.
    const std::string sent = b.platform.sent;
    EXPECT_LT(sent.find("Tied 5 "), sent.find("Tied 1 ")) << "the richest heads the first page";
    for (int i = 1; i <= 23; ++i) {
        // The padding to 25 keeps "Tied 1" from also being counted inside "Tied 10" to "Tied 19".
        EXPECT_EQ(testing::Count(sent, FixedField("Tied " + std::to_string(i), 25)), 1) << "listed once: " << i;
    }
}

}  // namespace
}  // namespace gw
