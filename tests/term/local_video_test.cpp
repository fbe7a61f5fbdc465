/*
 * Checks the text screen model against a test platform: adapter detection, direct string writes,
 * rectangle scrolls, single cells and the cursor. Most tests start from a screen where each row is
 * filled with its own letter, so the text read back shows which row a cell came from. They then
 * make one or more calls and compare row text, attributes, the present count or the whole memory.
 * Rows and columns of cells count from 1, while the hardware cursor counts from 0.
 */
#include "term/local_video.h"

#include <gtest/gtest.h>

#include "platform/double/test_platform.h"

namespace gw::testing {
namespace {

// Row 1 holds 'A', row 24 'X' and row 25 'Y', all with attribute 0x07, so a changed attribute also
// reveals a write.
struct Video {
    Video() {
        for (int row = 1; row <= kScreenRows; ++row)
            video.WriteDirect(std::string(kScreenColumns, static_cast<char>('A' + row - 1)), row, 1, 0x07);
    }
    // Must stay declared before the video member, which is constructed from it; members are
    // initialised in declaration order.
    TestPlatform platform;
    LocalVideo video{platform};
};

TEST(LocalVideo, AdapterDecidesMonochromeAndTheSegment) {
    struct Case {
        int adapter;
        bool monochrome;
        uint16_t segment;
    };
    for (const Case& c : {Case{1, true, 0xB000}, Case{2, true, 0xB000}, Case{3, false, 0xB800},
                          Case{7, false, 0xB800}, Case{11, false, 0xB800}}) {
        // A new platform and video for each case, because a detected adapter is remembered and
        // would carry over into the next one.
        TestPlatform platform;
        platform.adapter = c.adapter;
        LocalVideo video(platform);
        video.SelectVideoBuffer();
        EXPECT_EQ(video.Monochrome(), c.monochrome) << c.adapter;
        EXPECT_EQ(video.VideoSegment(), c.segment) << c.adapter;
        EXPECT_FALSE(video.ShadowBuffer()) << c.adapter;
    }
}

TEST(LocalVideo, SecondDetectionGivesTheFirstAnswerWithoutAskingAgain) {
    TestPlatform platform;
    platform.adapter = 1;
    LocalVideo video(platform);
    EXPECT_EQ(video.DetectAdapter(), 1);
    // Changing the adapter after the first detection proves that the second answer comes from the
    // remembered value.
    platform.adapter = 9;
    EXPECT_EQ(video.DetectAdapter(), 1);
    video.SelectVideoBuffer();
    EXPECT_TRUE(video.Monochrome());
}

TEST(LocalVideo, WriteDirectFillsTheBottomRowAndPresentsOnce) {
    Video v;
    // Taken after the fixture has filled the screen, so that only the write under test is counted.
    const int presentsBefore = v.platform.presents;
    v.video.WriteDirect(std::string(80, '*'), 25, 1, 0x1B);
    EXPECT_EQ(v.video.RowText(25), std::string(80, '*'));
    EXPECT_EQ(v.video.AttributeAt(25, 80), 0x1B);
    EXPECT_EQ(v.video.RowText(24), std::string(80, 'X'));
    EXPECT_EQ(v.platform.presents, presentsBefore + 1);
}

TEST(LocalVideo, WriteDirectRunsOnIntoTheNextRowAndStopsAtTheLastCell) {
    Video v;
    // Columns 78 to 80 take "abc" and "de" runs on into row 25; substr counts from 0, so 77 is
    // column 78.
    v.video.WriteDirect("abcde", 24, 78, 0x1B);
    EXPECT_EQ(v.video.RowText(24).substr(77), "abc");
    EXPECT_EQ(v.video.RowText(25).substr(0, 3), "deY");
    // Only six cells remain from column 75 to the end, so 494 of the 500 characters are dropped.
    v.video.WriteDirect(std::string(500, '#'), 25, 75, 0x1B);
    EXPECT_EQ(v.video.RowText(25).substr(70), "YYYY######");
    EXPECT_EQ(v.video.RowText(1), std::string(80, 'A'));  // nothing wrapped to the top
    v.video.WriteDirect("", 1, 1, 0x4F);
    EXPECT_EQ(v.video.AttributeAt(1, 1), 0x07);
}

TEST(LocalVideo, WriteDirectWithAPositionBeforeTheScreenWritesOnlyTheVisiblePart) {
    Video v;
    // Column 0 lies one cell before the screen: 'x' is lost and 'y' lands in column 1.
    v.video.WriteDirect("xyz", 1, 0, 0x1B);
    EXPECT_EQ(v.video.RowText(1).substr(0, 3), "yzA");
    v.video.WriteDirect("xyz", 30, 1, 0x1B);
    EXPECT_EQ(v.video.RowText(25), std::string(80, 'Y'));
}

TEST(LocalVideo, ScrollOfZeroLinesBlanksTheTextAreaAndSparesTheStatusRows) {
    Video v;
    v.video.ScrollRect(0, 1, 1, 23, 80, 0, 0x1F);
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(v.video.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(v.video.AttributeAt(12, 40), 0x1F);
    EXPECT_EQ(v.video.RowText(24), std::string(80, 'X'));
    EXPECT_EQ(v.video.RowText(25), std::string(80, 'Y'));
}

TEST(LocalVideo, ScrollZeroStandsForTheTextAreaHeightNotTheWholeScreen) {
    Video v;
    // A 25-row rectangle tells the two readings apart: taking zero as the full height would leave
    // row 1 blank.
    v.video.ScrollRect(0, 1, 1, 25, 80, 0, 0x07);  // 23 lines up: rows 24 and 25 move to the top
    EXPECT_EQ(v.video.RowText(1), std::string(80, 'X'));
    EXPECT_EQ(v.video.RowText(2), std::string(80, 'Y'));
    EXPECT_EQ(v.video.RowText(3), std::string(80, ' '));
}

struct ScrollCase {
    const char* what;
    // Direction 0 moves text up and 1 moves it down; the corners are inclusive.
    int direction, top, left, bottom, right, lines;
    std::vector<std::string> rows;  // rows 1-6, columns 1-8 afterwards
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScrollCase.
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.what; }

class Scrolls : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolls, MoveOnlyTheRectangle) {
    const ScrollCase& c = GetParam();
    Video v;
    v.video.ScrollRect(c.direction, c.top, c.left, c.bottom, c.right, c.lines, 0x4F);
    for (int row = 1; row <= 6; ++row)
        EXPECT_EQ(v.video.RowText(row).substr(0, 8), c.rows[static_cast<size_t>(row - 1)]) << c.what << " row " << row;
}

// In the first case row 2 takes the D cells of row 4 in columns 3 to 6, row 3 takes the E cells,
// and rows 4 and 5 go blank there. In the last, the corner -5,-5 becomes 1,1, so the columns 1 to
// 4 move up one row.
INSTANTIATE_TEST_SUITE_P(
    LocalVideo, Scrolls,
    ::testing::Values(
        ScrollCase{"up 2 in rows 2-5, columns 3-6", 0, 2, 3, 5, 6, 2,
                   {"AAAAAAAA", "BBDDDDBB", "CCEEEECC", "DD    DD", "EE    EE", "FFFFFFFF"}},
        ScrollCase{"down 1 in rows 2-5, columns 3-6", 1, 2, 3, 5, 6, 1,
                   {"AAAAAAAA", "BB    BB", "CCBBBBCC", "DDCCCCDD", "EEDDDDEE", "FFFFFFFF"}},
        ScrollCase{"as many lines as the height blanks", 1, 2, 3, 5, 6, 4,
                   {"AAAAAAAA", "BB    BB", "CC    CC", "DD    DD", "EE    EE", "FFFFFFFF"}},
        ScrollCase{"more lines than the height blanks", 0, 2, 1, 3, 8, 200,
                   {"AAAAAAAA", "        ", "        ", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"}},
        ScrollCase{"an upside-down rectangle does nothing", 0, 5, 1, 2, 8, 1,
                   {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"}},
        ScrollCase{"corners off the screen are held to it", 0, -5, -5, 3, 4, 1,
                   {"BBBBAAAA", "CCCCBBBB", "    CCCC", "DDDDDDDD", "EEEEEEEE", "FFFFFFFF"}}));

TEST(LocalVideo, ScrolledInLinesTakeTheGivenAttribute) {
    Video v;
    v.video.ScrollRect(0, 1, 1, 23, 80, 1, 0x4F);
    EXPECT_EQ(v.video.RowText(1), std::string(80, 'B'));
    EXPECT_EQ(v.video.AttributeAt(23, 1), 0x4F);
    // Row 22 now holds the old row 23, which brought its own attribute along.
    EXPECT_EQ(v.video.AttributeAt(22, 1), 0x07);
}

TEST(LocalVideo, CellsOffTheScreenAreNeverTouched) {
    Video v;
    // Comparing the whole memory also catches a stray write elsewhere, such as column 81 of row 1
    // spilling into row 2.
    const ScreenMemory before = v.video.Memory();
    v.video.PutCell(0, 1, 'z', 0x4F);
    v.video.PutCell(26, 1, 'z', 0x4F);
    v.video.PutCell(1, 81, 'z', 0x4F);
    v.video.PutCell(1, 0, 'z', 0x4F);
    EXPECT_EQ(v.video.Memory(), before);
}

TEST(LocalVideo, HardwareCursorIsHeldOnTheScreen) {
    Video v;
    v.video.PlaceHardwareCursor(22, 79);
    EXPECT_EQ(v.video.CursorRow(), 22);
    EXPECT_EQ(v.video.CursorColumn(), 79);
    // Each coordinate is clamped separately: row 40 to 24, the last row, and column -3 to 0.
    v.video.PlaceHardwareCursor(40, -3);
    EXPECT_EQ(v.video.CursorRow(), 24);
    EXPECT_EQ(v.video.CursorColumn(), 0);
}

}  // namespace
}  // namespace gw::testing
