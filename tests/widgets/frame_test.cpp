/*
 * Checks DrawFrame from both ends: the exact bytes sent to an ANSI caller, and the characters and
 * attributes left on the local screen. The byte table pins the border characters of each style and
 * how the rows are positioned. The other tests cover colour, shadow, the caller's graphics mode
 * and a frame with no room inside. Several also check where the cursor and the current colour end
 * up, since later output continues from there.
 */
#include "widgets/frame.h"

#include "door/output.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

class FrameTest : public WidgetTest {};

struct FrameBytesCase {
    const char* name;
    // Columns and rows alternate here, column first, whereas the cursor sequences in the expected
    // bytes put the row first. Both edges belong to the frame: left 5 and right 8 make four
    // columns, two of them border.
    int left, top, right, bottom, style;
    std::string bytes;
};

TEST_F(FrameTest, SendsEachStyleRowByRowWithCursorForwardOnlyPastColumnOne) {
    // In the first case the top and bottom lines are placed absolutely, and the inner row follows
    // a line end, so it needs a forward move of left - 1 = 4. At column 1 that move would be 0,
    // which terminals take as 1, so it has to be left out. Styles 0 and 5 expect the same bytes as
    // style 1.
    const FrameBytesCase cases[] = {
        {"double top at column 5", 5, 2, 8, 4, 2,
         Csi("2;5H") + "\xD5\xCD\xCD\xB8\r\n" + Csi("4C") + "\xB3  \xB3\r\n" + Csi("4;5H") +
             "\xD4\xCD\xCD\xBE\r\n"},
        {"double at column 1 has no forward", 1, 3, 4, 5, 4,
         Csi("3;1H") + "\xC9\xCD\xCD\xBB\r\n" + "\xBA  \xBA\r\n" + Csi("5;1H") +
             "\xC8\xCD\xCD\xBC\r\n"},
        {"double side, two inner rows", 10, 1, 12, 4, 3,
         Csi("1;10H") + "\xD6\xC4\xB7\r\n" + Csi("9C") + "\xBA \xBA\r\n" + Csi("9C") +
             "\xBA \xBA\r\n" + Csi("4;10H") + "\xD3\xC4\xBD\r\n"},
        {"single", 2, 1, 4, 3, 1,
         Csi("1;2H") + "\xDA\xC4\xBF\r\n" + Csi("1C") + "\xB3 \xB3\r\n" + Csi("3;2H") +
             "\xC0\xC4\xD9\r\n"},
        {"style 0 is single", 2, 1, 4, 3, 0,
         Csi("1;2H") + "\xDA\xC4\xBF\r\n" + Csi("1C") + "\xB3 \xB3\r\n" + Csi("3;2H") +
             "\xC0\xC4\xD9\r\n"},
        {"style 5 is single", 2, 1, 4, 3, 5,
         Csi("1;2H") + "\xDA\xC4\xBF\r\n" + Csi("1C") + "\xB3 \xB3\r\n" + Csi("3;2H") +
             "\xC0\xC4\xD9\r\n"},
        {"no inner rows", 3, 6, 6, 7, 2,
         Csi("6;3H") + "\xD5\xCD\xCD\xB8\r\n" + Csi("7;3H") + "\xD4\xCD\xCD\xBE\r\n"},
    };
    for (const auto& c : cases) {
        Prepare(1);
        ForgetSent();
        DrawFrame(door, c.left, c.top, c.right, c.bottom, c.style, false);
        EXPECT_EQ(platform.sent, c.bytes) << c.name;
    }
}

TEST_F(FrameTest, FillsBordersAndInteriorInTheCurrentColourAndKeepsIt) {
    Prepare(1);
    SetColour(door, 15, 4);
    DrawFrame(door, 28, 7, 53, 14, 2, false);
    EXPECT_EQ(CharAt(7, 28), 0xD5);
    EXPECT_EQ(CharAt(7, 53), 0xB8);
    EXPECT_EQ(CharAt(14, 28), 0xD4);
    EXPECT_EQ(CharAt(14, 53), 0xBE);
    // Between the borders lie 53 - 28 - 1 = 24 blanks. They are really written, which is why the
    // loop below finds the frame's colour, 0x4F (15 on 4), inside as well as on the border.
    EXPECT_EQ(RowText(10, 28, 53), "\xB3" + std::string(24, ' ') + "\xB3");
    for (int column = 28; column <= 53; ++column) {
        EXPECT_EQ(AttrAt(10, column), 0x4F) << column;
        EXPECT_EQ(AttrAt(14, column), 0x4F) << column;
    }
    // Catches a row drawn one column too wide.
    EXPECT_NE(CharAt(10, 54), 0xB3);
    ExpectColour(15, 4);
    EXPECT_EQ(door.screen.CursorRow(), 15);
    EXPECT_EQ(door.screen.CursorColumn(), 1);
}

TEST_F(FrameTest, ShadowRunsRightAndBelowInDarkGreyThenTheColourComesBack) {
    Prepare(1);
    SetColour(door, 14, 1);
    DrawFrame(door, 10, 3, 20, 6, 4, true);
    // With the frame at columns 10-20 and rows 3-6, the side shadow is two columns wide, 21 and
    // 22, and runs from the row below the top border down to the bottom border.
    for (int row = 4; row <= 6; ++row) {
        for (int column : {21, 22}) {
            EXPECT_EQ(CharAt(row, column), 0xDB) << row << "," << column;
            EXPECT_EQ(AttrAt(row, column), 0x08) << row << "," << column;
        }
    }
    EXPECT_NE(CharAt(3, 21), 0xDB);  // none beside the top border
    EXPECT_NE(CharAt(7, 11), 0xDB);  // the bottom shadow starts two columns in
    // The lower shadow is as wide as the frame, 11 cells, but shifted two columns right: 12-22
    // instead of 10-20. It ends level with the side shadow.
    EXPECT_EQ(RowText(7, 12, 22), std::string(11, '\xDB'));
    EXPECT_NE(CharAt(7, 23), 0xDB);
    // The colour is restored after the shadow's closing line end, not before it.
    EXPECT_TRUE(Sent(std::string(11, '\xDB') + "\r\n" + Csi("0m")));
    ExpectColour(14, 1);
    EXPECT_EQ(door.screen.CursorRow(), 8);
    EXPECT_EQ(door.screen.CursorColumn(), 1);
}

TEST_F(FrameTest, AsciiCallerGetsNeitherFrameNorShadow) {
    for (int mode : {0, -1}) {
        Prepare(mode);
        ForgetSent();
        // The shadow is requested too, so empty output proves that both parts are skipped in modes
        // 0 and -1.
        DrawFrame(door, 5, 2, 30, 8, 2, true);
        EXPECT_EQ(platform.sent, "") << "mode " << mode;
    }
}

TEST_F(FrameTest, AvatarCallerGetsTheFrame) {
    Prepare(2);
    DrawFrame(door, 5, 2, 8, 4, 2, false);
    // Mode 2 is checked through the local screen's cells, not through the bytes sent.
    EXPECT_EQ(CharAt(2, 5), 0xD5);
    EXPECT_EQ(RowText(3, 5, 8), "\xB3  \xB3");
    EXPECT_EQ(CharAt(4, 8), 0xBE);
}

TEST_F(FrameTest, CollapsedFrameDrawsItsCornersWithoutFailing) {
    Prepare(1);
    ForgetSent();
    // Left equals right, so the inner width works out as 9 - 9 - 1 = -1. It has to count as no
    // horizontal characters; passed on as a string length it would turn into a huge unsigned
    // number. The two top corners still come out side by side.
    DrawFrame(door, 9, 5, 9, 5, 2, true);
    EXPECT_TRUE(Sent(Csi("5;9H") + "\xD5\xB8\r\n"));
}

}  // namespace
}  // namespace gw::testing
