/*
 * Checks the two background pictures in the assets folder against the layout the game draws on.
 * The ANSI picture is printed through a door and the resulting screen is inspected for stripes,
 * finish post and blank rows; the plain one is scanned byte by byte for line length and line
 * count.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "door/output.h"
#include "game/game_fixture.h"

namespace gw::testing {
namespace {

std::string Asset(const char* name) {
    return ReadWholeFile(std::filesystem::path(GW_SOURCE_DIR) / "assets" / name);
}

// The background as an ANSI caller's screen shows it.
class Pony2Picture : public ::testing::Test {
protected:
    Pony2Picture() {
        PrepareDoor(door, platform, 1);
        bytes = Asset("pony2.ANS");
        // Pieces of 12 bytes split escape sequences across calls, so the screen has to come out
        // right even when a sequence arrives in parts.
        for (size_t at = 0; at < bytes.size(); at += 12) PrintText(door, bytes.substr(at, 12));
    }

    TestPlatform platform;
    Door door{platform};
    std::string bytes;
};

TEST_F(Pony2Picture, StartsByClearingAndUsesNoControlBytesAnInterpreterWouldAct) {
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), "\x1b[0m\x1b[2J");
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fail
    // the comparison.
    for (unsigned char c : bytes) {
        EXPECT_TRUE(c >= 0x20 || c == 0x1B) << "byte " << int(c);
    }
}

TEST_F(Pony2Picture, TrackRowsAreThePlainStripesTheGameDrawsOn) {
    for (int row = 4; row <= 16; ++row) {
        // Odd rows are grey on blue and even rows grey on brown, in the same colour bytes the race
        // tests expect after a repaint.
        uint8_t stripe = row % 2 ? 0x17 : 0x67;
        for (int column = 5; column <= 77; ++column) {
            if (column == 70) continue;
            EXPECT_EQ(Cells(door, row, column, 1), " ") << row << "," << column;
            EXPECT_EQ(Attr(door, row, column), stripe) << row << "," << column;
        }
        EXPECT_EQ(Cells(door, row, 70, 1), "\xBA") << "finish post on row " << row;
        EXPECT_EQ(Attr(door, row, 70), 0x17);
    }
}

TEST_F(Pony2Picture, LeavesTheGamesRowsBlankAndEndsInGreyOnBlack) {
    for (int row : {2, 19, 20}) EXPECT_EQ(door.video.RowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(door.video.RowText(23), std::string(80, ' ')) << "row 23 left to the game";
    // A scroll would have moved every row up by one.
    EXPECT_NE(RowTrimmed(door, 1), "") << "top row in place";
    // After a scroll by one, row 1 would hold the blank row 2 and row 22 the blank row 23, so both
    // checks would fail.
    EXPECT_NE(RowTrimmed(door, 22), "") << "bottom row in place";
    EXPECT_EQ(door.screen.Attribute(), 0x07);
}

TEST(Pony2Plain, IsPrintableAsciiInLinesThatFitWithoutScrolling) {
    std::string text = Asset("pony2.ASC");
    ASSERT_FALSE(text.empty());
    int lines = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            ASSERT_LT(i + 1, text.size());
            EXPECT_EQ(text[i + 1], '\n');
            // At the CR, i minus lineStart is the line's length without its ending. For "ab" and
            // CR LF that is 2 - 0; lineStart then becomes 4 and the extra step skips the LF. A
            // lone LF fails the printable check below.
            EXPECT_LE(i - lineStart, 79u) << "line " << lines;
            ++lines;
            lineStart = i + 2;
            ++i;
            continue;
        }
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " on line " << lines;
    }
    // The last line has no CR to trigger the check in the loop, so it is measured here.
    EXPECT_LE(text.size() - lineStart, 79u);
    EXPECT_LE(lines, 23);
}

}  // namespace
}  // namespace gw::testing
