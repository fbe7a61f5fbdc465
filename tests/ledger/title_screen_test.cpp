/*
 * Checks what the title screen and the exit prompt leave behind: text, colours and columns, read
 * back once the call has returned. Input is queued before the screen is shown, so the prompt finds
 * its answer waiting. Rows and columns count from 1, so a string index is one less than its
 * column. Each test builds its own door.
 */
#include "ledger/title_screen.h"

#include <gtest/gtest.h>

#include "door/output.h"
#include "ledger/ledger_fixture.h"

namespace gw {
namespace {

using testing::LedgerDoor;

struct Title : LedgerDoor {
    Title() {
        platform.QueueReceived("x\r");  // a stray key first: ignored
        ShowTitleScreen(door);
    }
    // On a row with no ink npos + 1 wraps to 0, so 0 stands for a blank row.
    size_t FirstInk(int row) const { return Row(row).find_first_not_of(' ') + 1; }
    size_t LastInk(int row) const { return Row(row).find_last_not_of(' ') + 1; }
};

// The set is four CP437 bytes (medium shade, full block, lower half, upper half) and the blank.
// Empty text passes.
bool OnlyBlockCharacters(const std::string& text) {
    return text.find_first_not_of(std::string("\xB1\xDB\xDC\xDF ")) == std::string::npos;
}

TEST(TitleScreen, FenceRailsHavePostsEveryFourthColumn) {
    Title t;
    const std::string upper = t.Row(1).substr(0, 79);
    const std::string lower = t.Row(2).substr(0, 79);
    for (int column = 1; column <= 79; ++column) {
        const char post = (column - 1) % 4 == 0 ? '\xC2' : '\xC4';
        // Posts fall on columns 1, 5, 9 up to 77, feet on 3, 7 up to 79. At column 1 the remainder
        // is -2, not 0, so no foot is expected there.
        const char foot = (column - 3) % 4 == 0 ? '\xC1' : '\xC4';
        EXPECT_EQ(upper[column - 1], post) << column;
        EXPECT_EQ(lower[column - 1], foot) << column;
    }
    EXPECT_EQ(t.Colour(1, 1), 9);
    EXPECT_EQ(t.Colour(2, 1), 7);
}

TEST(TitleScreen, TitleArtKeepsItsTwoBlocksShape) {
    Title t;
    struct Block {
        int firstRow;
        size_t width, fewestBlanks, mostBlanks;
    };
    for (const Block& block : {Block{3, 61, 19, 21}, Block{11, 72, 8, 9}}) {
        for (int row = block.firstRow; row < block.firstRow + 8; ++row) {
            SCOPED_TRACE(row);
            const std::string art = t.Row(row).substr(0, block.width);
            EXPECT_TRUE(OnlyBlockCharacters(art));
            // On a blank row FirstInk is 0 and the unsigned subtraction wraps to a huge value:
            // this check passes and the upper limit below fails.
            EXPECT_GE(t.FirstInk(row) - 1, block.fewestBlanks);
            EXPECT_LE(t.FirstInk(row) - 1, block.mostBlanks);
            EXPECT_EQ(t.Colour(row, static_cast<int>(t.FirstInk(row))), 4);
            // Row 6 also carries the version, which ends at column 70, past the first block's 61.
            if (row != 6) {
                EXPECT_LE(t.LastInk(row), block.width);
            }
        }
        const std::string shadow = t.Row(block.firstRow + 7).substr(0, block.width);
        EXPECT_EQ(shadow.find_first_not_of(std::string("\xDF ")), std::string::npos) << "shadow row";
    }
}

TEST(TitleScreen, VersionFollowsTheFourthArtRowEndingAtColumn70) {
    Title t;
    EXPECT_EQ(t.At(6, 62, 9), "    v1.03");
    EXPECT_EQ(t.LastInk(6), 70u);
    EXPECT_EQ(t.Colour(6, 66), 7);
    EXPECT_EQ(t.Colour(6, 61), 4);
}

TEST(TitleScreen, CreditLinesHaveTheirWidthsAndStartWithBlanks) {
    Title t;
    const size_t widths[] = {50, 66, 64};
    for (int i = 0; i < 3; ++i) {
        const int row = 19 + i;
        EXPECT_EQ(t.LastInk(row), widths[i]) << row;
        EXPECT_GT(t.FirstInk(row), 1u) << row;
        EXPECT_EQ(t.Colour(row, static_cast<int>(t.FirstInk(row))), 10) << row;
    }
    EXPECT_TRUE(t.RowBlank(22));
}

TEST(TitleScreen, ContinuePromptStandsAtRow23Column28) {
    Title t;
    EXPECT_EQ(t.At(23, 28, 25), "Press <ENTER> to continue");
    EXPECT_EQ(t.Colour(23, 28), 7);
    EXPECT_EQ(t.Colour(23, 35), 9);
    EXPECT_EQ(t.Row(23).find('x'), std::string::npos);  // the stray key is not echoed
}

struct PromptCase {
    std::string bbsName;
    int column;
};

TEST(ExitPrompt, CentresWithHalvesGoingToTheEvenColumn) {
    // The prompt is 25 fixed characters plus the name, and starts at 40 less half that length.
    // Lengths 35 and 37 both give 22; rounding every half up would give 23 for 35.
    const PromptCase cases[] = {
        {"Eleven Name", 22},                // 36 long: 40 - 18
        {"Twelve Names", 22},               // 37 long: 21.5 goes to 22
        {"Ten  Names", 22},                 // 35 long: 22.5 goes to 22
        {"", 28},                           // 25 long: 27.5 goes to 28
        {"N", 27},                          // 26 long: 27
        {std::string(53, 'B'), 1},          // 78 long: 1
        {std::string(54, 'B'), 1},          // 79 long: 0.5 goes to 0, held at 1
        {std::string(70, 'B'), 1},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.bbsName.size());
        EXPECT_EQ(ExitPromptColumn(c.bbsName), c.column);
        LedgerDoor d;
        d.platform.QueueReceived("q\r");
        ShowExitPrompt(d.door, 21, c.bbsName);
        // After the 25 fixed characters, 54 of the name end at column 79 when the prompt starts at
        // 1; the rest is cut.
        const std::string shownName = c.bbsName.substr(0, 54);
        EXPECT_EQ(d.At(21, c.column, 25 + shownName.size()), "Press <ENTER> to exit to " + shownName);
        EXPECT_EQ(d.Colour(21, c.column), 7);
        EXPECT_EQ(d.Colour(21, c.column + 7), 9);
        EXPECT_EQ(d.Colour(21, c.column + 12), 7);
        if (!shownName.empty()) {
            EXPECT_EQ(d.Colour(21, c.column + 25), 10);
        }
        EXPECT_TRUE(d.RowBlank(22)) << "the name ran past its row";
        EXPECT_EQ(d.Row(21).find('q'), std::string::npos);
    }
}

TEST(ExitPrompt, BlanksTheRowFirstAndLeavesLightGreen) {
    LedgerDoor d;
    MoveCursor(d.door, 23, 1);
    PrintText(d.door, std::string(79, 'X'));
    d.platform.QueueReceived("\r");
    ShowExitPrompt(d.door, 23, "Gallop BBS");
    // The prompt is 35 characters long and covers columns 22 to 56, so the columns read here lie
    // outside it and are blank only because the row was cleared.
    EXPECT_EQ(d.At(23, 1, 20), std::string(20, ' '));
    EXPECT_EQ(d.At(23, 60, 19), std::string(19, ' '));
    EXPECT_EQ(d.At(23, 79, 1), "X");  // 78 blanks, no more
    EXPECT_EQ(d.door.screen.Attribute(), 10);
}

}  // namespace
}  // namespace gw
