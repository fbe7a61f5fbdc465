/*
 * Feeds streams of glyphs, control bytes, ANSI sequences and AVATAR commands to the local screen's
 * interpreter and checks the cells, attributes, cursor and modes they leave. Most tests start from
 * a fresh console, whose window covers rows 1 to 23, so that rows 24 and 25 can show whether
 * anything leaks out of it. Tables of named cases cover single commands; separate tests cover
 * state that lasts from one text to the next, resets and changed windows. A recording surface
 * replaces the video memory where the number or shape of the drawing calls matters. The later
 * tests bound the work that repeated patterns can cause, and compare a text given whole with the
 * same text given byte by byte.
 */
#include "term/interpreter.h"

#include <gtest/gtest.h>

#include "term_support.h"

namespace gw::testing {
namespace {

// The row and column are absolute screen positions counted from 1, not positions inside the
// window.
struct CursorCase {
    const char* what;
    std::string bytes;
    int row;
    int column;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace. Without it a failing parameter would be printed as a dump of its raw bytes.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.what; }

class CursorMoves : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorMoves, EndsWhereTheSequenceSays) {
    // A new console per case puts the cursor at row 1, column 1 with attribute 0x07, which the
    // cases without a positioning sequence rely on.
    LocalConsole console;
    console.Feed(GetParam().bytes);
    EXPECT_EQ(console.screen.CursorRow(), GetParam().row) << GetParam().what;
    EXPECT_EQ(console.screen.CursorColumn(), GetParam().column) << GetParam().what;
}

// A byte 22 opens an AVATAR command and 25 repeats a character. Go to is 22, 8, row, column, so 30
// and 90 are clamped to 23 and 80. The commands 3, 4, 5 and 6 move up, down, left and right by
// one. The wrapping case writes 82 glyphs from column 1: 80 fill row 1 and two go on row 2, which
// leaves the cursor at column 3. Tab stops are at 8 and 16, not at 9 and 17.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, CursorMoves,
    ::testing::Values(
        CursorCase{"position 5;10", ESC + "[5;10H", 5, 10},
        CursorCase{"position without parameters is home", ESC + "[12;12H" + ESC + "[H", 1, 1},
        CursorCase{"position zeros count as ones", ESC + "[12;12H" + ESC + "[0;0H", 1, 1},
        CursorCase{"row 25 is held at the window's bottom", ESC + "[25;1H", 23, 1},
        CursorCase{"f works as H, column held at 80", ESC + "[10;200f", 10, 80},
        CursorCase{"largest number still clamps", ESC + "[1989;1989H", 23, 80},
        CursorCase{"up 2", ESC + "[5;5H" + ESC + "[2A", 3, 5},
        CursorCase{"up stops at the top", ESC + "[5;5H" + ESC + "[9A", 1, 5},
        CursorCase{"up without a count is 1", ESC + "[5;5H" + ESC + "[A", 4, 5},
        CursorCase{"down stops at row 23", ESC + "[5;5H" + ESC + "[99B", 23, 5},
        CursorCase{"forward 10", ESC + "[5;5H" + ESC + "[10C", 5, 15},
        CursorCase{"forward 0 moves one", ESC + "[5;5H" + ESC + "[0C", 5, 6},
        CursorCase{"forward stops at 80", ESC + "[5;5H" + ESC + "[200C", 5, 80},
        CursorCase{"back stops at column 1", ESC + "[5;5H" + ESC + "[9D", 5, 1},
        CursorCase{"save and restore", ESC + "[5;6H" + ESC + "[s" + ESC + "[10;10H" + ESC + "[u", 5, 6},
        CursorCase{"CR returns to column 1", "abc\r", 1, 1},
        CursorCase{"LF keeps the column", "abc\n", 2, 4},
        CursorCase{"BS at column 1 does nothing", "\b", 1, 1},
        CursorCase{"TAB from column 1 lands on 8", "\t", 1, 8},
        CursorCase{"TAB from column 8 lands on 16", "\t\t", 1, 16},
        CursorCase{"TAB stops at 80", ESC + "[1;79H\t", 1, 80},
        CursorCase{"FF homes", ESC + "[9;9H\f", 1, 1},
        CursorCase{"ESC [ J homes", ESC + "[9;9H" + ESC + "[2J", 1, 1},
        CursorCase{"AVATAR go to is clamped to the window", Bytes({22, 8, 30, 90}), 23, 80},
        CursorCase{"AVATAR go to 0 0 is the corner", Bytes({22, 8, 0, 0}), 1, 1},
        CursorCase{"AVATAR up at the top stays", Bytes({22, 3}), 1, 1},
        CursorCase{"AVATAR down, right", Bytes({22, 4, 22, 6}), 2, 2},
        CursorCase{"AVATAR left at the edge stays", Bytes({22, 5}), 1, 1},
        CursorCase{"AVATAR down at the bottom stays", Bytes({22, 8, 23, 5, 22, 4}), 23, 5},
        CursorCase{"AVATAR right at the edge stays", Bytes({22, 8, 3, 80, 22, 6}), 3, 80},
        CursorCase{"repeat character advances", Bytes({25, 'x', 3}), 1, 4},
        CursorCase{"repeat character wraps", Bytes({25, 'x', 82}), 2, 3}));

// The attribute is a PC text attribute: the foreground in the low three bits, 0x08 for bright, the
// background in bits 4 to 6 and 0x80 for blink.
struct AttributeCase {
    const char* what;
    std::string bytes;
    bool monochrome;
    int attribute;
};
void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.what; }

class Attributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(Attributes, FollowTheColourCodes) {
    // The console's first argument makes it monochrome, where colour codes are ignored but bright
    // and blink still work.
    LocalConsole console(GetParam().monochrome);
    console.Feed(GetParam().bytes);
    EXPECT_EQ(console.screen.Attribute(), GetParam().attribute) << GetParam().what;
}

// Traced from 0x07, "1;33;44" gives 0x0F for bright, 0x0E for brown and 0x1E for the blue
// background. Reverse then swaps foreground 6 with background 1 and leaves the bright bit where it
// is, giving 0x69. Ten parameters are kept, so the 31 in eleventh place is lost and the result is
// 0x0F rather than 0x0C. The cases that repeat a sequence check that seeing it again works on the
// attribute of that moment: a second reverse undoes the first.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, Attributes,
    ::testing::Values(
        AttributeCase{"no parameter resets", ESC + "[1;33;44m" + ESC + "[m", false, 0x07},
        AttributeCase{"0 resets", ESC + "[1;33;44m" + ESC + "[0m", false, 0x07},
        AttributeCase{"bright, brown, blue background", ESC + "[1;33;44m", false, 0x1E},
        AttributeCase{"reverse swaps, bright stays", ESC + "[1;33;44m" + ESC + "[7m", false, 0x69},
        AttributeCase{"reverse keeps blink", ESC + "[5;34;41m" + ESC + "[7m", false, 0x94},
        AttributeCase{"ANSI red is PC 4", ESC + "[31m", false, 0x04},
        AttributeCase{"ANSI cyan background is PC 3", ESC + "[46m", false, 0x37},
        AttributeCase{"blink", ESC + "[5m", false, 0x87},
        AttributeCase{"background keeps blink", ESC + "[5m" + ESC + "[40m", false, 0x87},
        AttributeCase{"2 3 4 6 8 and unknowns change nothing", ESC + "[2;3;4;6;8;38;48;99m", false, 0x07},
        AttributeCase{"11th parameter is not stored", ESC + "[1;1;1;1;1;1;1;1;1;1;31m", false, 0x0F},
        AttributeCase{"monochrome ignores foreground", ESC + "[31m", true, 0x07},
        AttributeCase{"monochrome ignores background", ESC + "[44m", true, 0x07},
        AttributeCase{"monochrome still brightens", ESC + "[1m", true, 0x0F},
        AttributeCase{"monochrome still blinks", ESC + "[5m", true, 0x87},
        AttributeCase{"AVATAR set attribute", Bytes({22, 1, 0x1E}), false, 0x1E},
        AttributeCase{"AVATAR set attribute on monochrome too", Bytes({22, 1, 0x1E}), true, 0x1E},
        AttributeCase{"AVATAR blink on", Bytes({22, 1, 0x1E, 22, 2}), false, 0x9E},
        AttributeCase{"FF makes cyan", ESC + "[1;33;44m\f", false, 0x03},
        AttributeCase{"the same colours twice do the same", ESC + "[1;31m" + ESC + "[0m" + ESC + "[1;31m", false, 0x0C},
        AttributeCase{"reverse twice is back where it was", ESC + "[1;33;44m" + ESC + "[7m" + ESC + "[7m", false, 0x1E},
        AttributeCase{"reverse among others, twice", ESC + "[0;7m" + ESC + "[0;7m" + ESC + "[34m", false, 0x71}));

// Colours remembered from one adapter are not played on the other.
TEST(Interpreter, ResetToMonochromeForgetsTheColoursSeen) {
    // The same bytes are sent three times, so a result kept from one adapter would show up as a
    // wrong attribute on the next.
    LocalConsole console;
    console.Feed(ESC + "[31;44m");
    EXPECT_EQ(console.screen.Attribute(), 0x14);
    // True as the first argument switches to monochrome, where red on blue must leave 0x07 and not
    // the 0x14 seen just before.
    console.screen.ResetLocalScreen(true, true);
    console.Feed(ESC + "[31;44m");
    EXPECT_EQ(console.screen.Attribute(), 0x07);
    // The way back matters as well: the monochrome outcome must not be replayed once colour is on
    // again.
    console.screen.ResetLocalScreen(false, true);
    console.Feed(ESC + "[31;44m");
    EXPECT_EQ(console.screen.Attribute(), 0x14);
}

// A place seen before is counted from the window of the time.
TEST(Interpreter, APlaceSeenBeforeIsCountedFromTheWindowNow) {
    // The sequence is first seen with the full window, where it means row 3, column 4.
    LocalConsole console;
    console.Feed(ESC + "[3;4H");
    // The arguments are left, top, right and bottom. With the corner at row 6, column 11, the same
    // sequence now leads to row 6 + 3 - 1 = 8 and column 11 + 4 - 1 = 14.
    console.screen.SetWindow(11, 6, 70, 20);
    console.Feed(ESC + "[3;4H");
    EXPECT_EQ(console.screen.CursorRow(), 8);
    EXPECT_EQ(console.screen.CursorColumn(), 14);
}

TEST(Interpreter, AvatarCodesAreDroppedWhenAvatarIsOff) {
    // The second argument turns AVATAR off. With it on, these bytes would set attribute 0x4F and
    // print three x.
    LocalConsole console(false, false);
    console.Feed(Bytes({22, 1, 0x4F}) + Bytes({25, 'x', 3}));
    EXPECT_EQ(console.screen.Attribute(), 0x07);
    // ^V and ^Y vanish; their arguments show as glyphs.
    EXPECT_EQ(console.Row(1, 4), Bytes({1, 0x4F, 'x', 3}));
    EXPECT_EQ(console.screen.CursorColumn(), 5);
}

// The cursor must still be in row 1 afterwards, so a case here may not wrap or feed a line.
struct TextCase {
    const char* what;
    std::string bytes;
    std::string shown;  // row 1 from column 1
    int column;         // cursor afterwards, row 1
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class ShownText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShownText, ShowsExactlyTheseGlyphs) {
    LocalConsole console;
    console.Feed(GetParam().bytes);
    // One cell more than expected is read, and it must be blank. This catches a stray glyph
    // printed right behind the text, and it lets an empty expectation check something.
    EXPECT_EQ(console.Row(1, GetParam().shown.size() + 1), GetParam().shown + " ") << GetParam().what;
    EXPECT_EQ(console.screen.CursorRow(), 1) << GetParam().what;
    EXPECT_EQ(console.screen.CursorColumn(), GetParam().column) << GetParam().what;
}

// A number may grow to 1989. In "19900B" the fourth digit would make it 1990, so the sequence ends
// there, and that digit and the rest are shown as "00B". An unsupported final byte is shown while
// its parameters are dropped, so "[5L" leaves only L. Music runs from "[M" with F to the byte
// 0x0E, or to an ESC, which then starts a sequence of its own. Two backspaces after "abc" blank
// the c and then the b, with the cursor left on column 2.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, ShownText,
    ::testing::Values(
        TextCase{"ESC A drops the ESC", ESC + "A", "A", 2},
        TextCase{"private mode shows its bytes", ESC + "[?7h", "?7h", 4},
        TextCase{"unsupported final shows", ESC + "[5L", "L", 2},
        TextCase{"status request answers nothing", ESC + "[6n", "", 1},
        TextCase{"a digit past 1989 ends the sequence", ESC + "[19900B", "00B", 4},
        TextCase{"music to ^N shows nothing", ESC + "[MFT120 L8 cdef\x0E", "", 1},
        TextCase{"music then text", ESC + "[MFcde\x0E" "ok", "ok", 3},
        TextCase{"music cut by ESC starts a sequence", ESC + "[MFcde" + ESC + "[1;5Hx", "    x", 6},
        TextCase{"ESC [ M without F shows the byte", ESC + "[MB", "B", 2},
        TextCase{"a parameter before M is still music", ESC + "[2MFabc\x0E", "", 1},
        TextCase{"BEL and NUL are glyphs", Bytes({7, 0}), Bytes({7, 0}), 3},
        TextCase{"^V then a byte outside the table shows it", Bytes({22, 20}), Bytes({20}), 2},
        TextCase{"repeat character", Bytes({25, 'x', 3}), "xxx", 4},
        TextCase{"repeat character 0 times", Bytes({25, 'x', 0}) + "y", "y", 2},
        TextCase{"BS blanks the cell behind", "abc\b\b", "a  ", 2},
        TextCase{"CR then overwrite", "abc\rX", "Xbc", 2},
        TextCase{"ESC [ K blanks to the right edge", "abcdef" + ESC + "[1;3H" + ESC + "[K", "ab", 3},
        TextCase{"AVATAR clear to end of line", "abcdef" + Bytes({22, 8, 1, 3, 22, 7}), "ab", 3}));

TEST(Interpreter, SequenceOpenAtTheEndOfATextContinuesInTheNext) {
    LocalConsole console;
    // The first text ends after "1;", so the parser has to carry the number 1 over to the next
    // call. The 7 and H then complete the move, and x lands behind six blanks.
    console.Feed(ESC + "[1;").Feed("7Hx");
    EXPECT_EQ(console.Row(1, 8), "      x ");
}

TEST(Interpreter, NoBytesAreLostWhenOneTextEndsInsideAnAvatarCommand) {
    LocalConsole console;
    // The go to command waits for two arguments: the row 4 ends one text and the column 9 is the
    // whole of the next.
    console.Feed(Bytes({22, 8, 4})).Feed(Bytes({9})).Feed("x");
    EXPECT_EQ(console.video.CharacterAt(4, 9), 'x');
}

TEST(Interpreter, PrintingAtTheLastCellScrollsTheWindowOnlyAndWrapsToColumnOne) {
    LocalConsole console;
    console.Feed("top\r\nsecond");
    // Written straight into video memory, outside the window, so that a scroll reaching too far
    // would move or blank these rows.
    console.video.WriteDirect(std::string(80, '='), 24, 1, 0x1B);
    console.video.WriteDirect(std::string(80, '#'), 25, 1, 0x1B);
    // Z fills the window's last cell, which wraps at once and scrolls rows 1 to 23 up by one. That
    // is why "second" ends up in row 1 and Z in row 22.
    console.Feed(ESC + "[44m" + ESC + "[23;80HZ");

    EXPECT_EQ(console.video.CharacterAt(22, 80), 'Z');  // landed on row 23, then moved up with the scroll
    EXPECT_EQ(console.Row(1, 6), "second");
    EXPECT_EQ(console.Row(23), std::string(80, ' '));
    // 0x17 is the default 0x07 with the blue background just set.
    EXPECT_EQ(console.video.AttributeAt(23, 1), 0x17);  // new line in the current attribute
    EXPECT_EQ(console.Row(24), std::string(80, '='));
    EXPECT_EQ(console.Row(25), std::string(80, '#'));
    EXPECT_EQ(console.video.AttributeAt(24, 1), 0x1B);
    EXPECT_EQ(console.screen.CursorRow(), 23);
    EXPECT_EQ(console.screen.CursorColumn(), 1);
}

TEST(Interpreter, FormFeedBlanksTheWindowInCyanAndSparesTheStatusRows) {
    LocalConsole console;
    console.Feed(ESC + "[1;31;44m" + ESC + "[5;5Hhello");
    // 160 characters fill both status rows, 24 and 25.
    console.video.WriteDirect(std::string(160, 's'), 24, 1, 0x1B);
    console.Feed("\f");
    // Assertions rather than expectations, so that a blanking failure stops at the first bad row
    // instead of reporting 23 of them.
    for (int row = 1; row <= 23; ++row) {
        ASSERT_EQ(console.Row(row), std::string(80, ' ')) << row;
        ASSERT_EQ(console.video.AttributeAt(row, 40), 0x03) << row;
    }
    EXPECT_EQ(console.Row(24), std::string(80, 's'));
    EXPECT_EQ(console.Row(25), std::string(80, 's'));
}

TEST(Interpreter, EraseDisplayBlanksInTheCurrentAttribute) {
    LocalConsole console;
    // Unlike a form feed, which turns to cyan 0x03, this erase paints with the attribute in force,
    // 0x17, and leaves it in force.
    console.Feed("hello" + ESC + "[44m" + ESC + "[2J");
    EXPECT_EQ(console.Row(1, 5), "     ");
    EXPECT_EQ(console.video.AttributeAt(1, 1), 0x17);
    EXPECT_EQ(console.video.AttributeAt(23, 80), 0x17);
    EXPECT_EQ(console.screen.Attribute(), 0x17);
}

// The interpreter asks its surface for scrolls of exactly its window.
TEST(Interpreter, AsksTheSurfaceToScrollOrBlankTheWindow) {
    // The surface records the calls it gets, so the exact rectangles can be compared and not just
    // the cells that result.
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    screen.InterpretText(ESC + "[23;1H\n\f" + Bytes({22, 10, 2, 0, 0, 200, 200}) + Bytes({22, 11, 0, 3, 4, 5, 6}));
    using Scroll = RecordingSurface::Scroll;
    // After the first number come the top row, left column, bottom row, right column, line count
    // and attribute. The form feed makes cyan current, so the later entries carry 0x03. The last
    // command asks for 0 lines, which is turned into the height of its area: rows 3 to 5 make 3
    // lines.
    const std::vector<Scroll> expected{
        {0, 1, 1, 23, 80, 1, 0x07},  // LF at the bottom
        {0, 1, 1, 23, 80, 23, 0x03},  // FF: the window's height blanks it
        {0, 1, 1, 23, 80, 2, 0x03},   // scroll area up, corners clamped
        {0, 3, 4, 5, 6, 3, 0x03},     // scroll area down, 0 lines: blanked
    };
    EXPECT_EQ(surface.scrolls, expected);
}

TEST(Interpreter, InsertModePushesTheRowRightUntilTheNextCommand) {
    LocalConsole console;
    // Command 9 turns insert mode on with the cursor at column 3, so X and Y push "cdef" two
    // places to the right.
    console.Feed("abcdef" + Bytes({22, 8, 1, 3, 22, 9}) + "XY");
    EXPECT_EQ(console.Row(1, 9), "abXYcdef ");
    EXPECT_TRUE(console.screen.InsertMode());

    // The cursor is at column 5 here, so the two dashes replace c and d.
    console.Feed(Bytes({25, '-', 2}));  // repeat character overwrites even in insert mode
    EXPECT_EQ(console.Row(1, 9), "abXY--ef ");
    EXPECT_TRUE(console.screen.InsertMode());

    // The move left goes from column 7 to 6 and ends the mode, so Z replaces the second dash
    // instead of pushing it.
    console.Feed(Bytes({22, 5}) + "Z");  // any other command ends it
    EXPECT_FALSE(console.screen.InsertMode());
    EXPECT_EQ(console.Row(1, 9), "abXY-Zef ");
}

TEST(Interpreter, InsertModeLosesTheCharacterAtTheRightEdge) {
    LocalConsole console;
    // The row is filled to column 80 with E as its last character. Inserting at column 1 must drop
    // that E and not carry it to row 2.
    console.Feed(std::string(79, '.') + "E" + Bytes({22, 8, 1, 1, 22, 9}) + "I");
    EXPECT_EQ(console.Row(1), "I" + std::string(79, '.'));
    EXPECT_EQ(console.screen.CursorRow(), 1);
}

TEST(Interpreter, InsertModeEndsAtAnUnknownCommandButNotAtRepeatPattern) {
    LocalConsole console;
    // The pattern command is 22, 25, a length, the bytes and a count. Like the plain repeat, it
    // leaves the mode on.
    console.Feed(Bytes({22, 9, 22, 25, 1, 'a', 1}));
    EXPECT_TRUE(console.screen.InsertMode());
    // 20 is outside the command table, yet it still counts as a command for ending the mode.
    console.Feed(Bytes({22, 20}));
    EXPECT_FALSE(console.screen.InsertMode());
}

TEST(Interpreter, DeleteCharacterPullsTheRowLeftAndBlanksTheEdgeInTheCurrentAttribute) {
    LocalConsole console;
    // The delete at column 2 takes one dot away, so E moves from column 80 to 79 and a blank fills
    // the edge.
    console.Feed(std::string(79, '.') + "E" + Bytes({22, 8, 1, 2, 22, 1, 0x4E, 22, 14}));
    EXPECT_EQ(console.Row(1), "." + std::string(77, '.') + "E ");
    EXPECT_EQ(console.video.AttributeAt(1, 80), 0x4E);
    // The E brings its old attribute along; only the new blank gets 0x4E.
    EXPECT_EQ(console.video.AttributeAt(1, 79), 0x07);
    EXPECT_EQ(console.screen.CursorColumn(), 2);
}

struct AreaCase {
    const char* what;
    // Commands with explicit corners ignore this cursor position; clear area and fill area start
    // from it.
    std::string command;  // run with the cursor at row 2, column 2, attribute 0x1F
    std::vector<std::string> rows;  // rows 1-5, columns 1-6 afterwards
    int row;
    int column;
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.what; }

class Areas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(Areas, ChangeExactlyTheirRectangle) {
    LocalConsole console;
    // Fills rows 1 to 5 with six copies of their own digit, so a moved cell shows which row it
    // came from.
    for (char c : std::string("12345")) console.Feed(std::string(6, c) + "\r\n");
    console.Feed(Bytes({22, 8, 2, 2, 22, 1, 0x1F}) + GetParam().command);
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(console.Row(row, 6), GetParam().rows[static_cast<size_t>(row - 1)]) << GetParam().what << " row " << row;
    // None of the area commands may move the cursor, so the cases expect 2, 2 again.
    EXPECT_EQ(console.screen.CursorRow(), GetParam().row) << GetParam().what;
    EXPECT_EQ(console.screen.CursorColumn(), GetParam().column) << GetParam().what;
}

// Scroll commands take the line count and then top, left, bottom and right. Scrolling up by 1 in
// columns 2 to 5 brings the 3s into row 2, giving "233332", while columns 1 and 6 stay. Clear and
// fill take how many rows and columns to add to the cursor's own: 1 and 2 from position 2, 2 cover
// rows 2 to 3 and columns 2 to 4.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, Areas,
    ::testing::Values(
        AreaCase{"scroll up 1 in rows 2-4, columns 2-5", Bytes({22, 10, 1, 2, 2, 4, 5}),
                 {"111111", "233332", "344443", "4    4", "555555"}, 2, 2},
        AreaCase{"scroll down 1 in rows 2-4, columns 2-5", Bytes({22, 11, 1, 2, 2, 4, 5}),
                 {"111111", "2    2", "322223", "433334", "555555"}, 2, 2},
        AreaCase{"scroll 0 lines blanks", Bytes({22, 10, 0, 2, 2, 3, 3}),
                 {"111111", "2  222", "3  333", "444444", "555555"}, 2, 2},
        AreaCase{"scroll more lines than the height blanks", Bytes({22, 11, 9, 4, 1, 4, 6}),
                 {"111111", "222222", "333333", "      ", "555555"}, 2, 2},
        AreaCase{"clear area from the cursor, 1 line and 2 columns more", Bytes({22, 12, 0x4F, 1, 2}),
                 {"111111", "2   22", "3   33", "444444", "555555"}, 2, 2},
        AreaCase{"fill area from the cursor", Bytes({22, 13, 0x4F, '#', 2, 0}),
                 {"111111", "2#2222", "3#3333", "4#4444", "555555"}, 2, 2}));

TEST(Interpreter, ClearAreaUsesTheCurrentAttributeAndFillAreaItsOwn) {
    LocalConsole console;
    // The extents 0, 0 mean just the cursor's cell. Clear area is given 0x4F but must paint with
    // the current 0x1F.
    console.Feed(Bytes({22, 8, 2, 2, 22, 1, 0x1F, 22, 12, 0x4F, 0, 0}));
    EXPECT_EQ(console.video.AttributeAt(2, 2), 0x1F);
    console.Feed(Bytes({22, 13, 0x4F, '#', 0, 0}));
    EXPECT_EQ(console.video.AttributeAt(2, 2), 0x4F);
    EXPECT_EQ(console.video.CharacterAt(2, 2), '#');
    // The neighbour keeps 0x07, which shows that neither command reached past the single cell.
    EXPECT_EQ(console.video.AttributeAt(2, 3), 0x07);
}

TEST(Interpreter, AreasAreHeldInsideTheWindow) {
    LocalConsole console;
    console.video.WriteDirect(std::string(160, 's'), 24, 1, 0x1B);
    // From row 20, column 70 an extent of 255 each way is cut at row 23 and column 80, leaving 11
    // columns of marks.
    console.Feed(Bytes({22, 8, 20, 70, 22, 13, 0x4F, '#', 255, 255}));
    EXPECT_EQ(console.Row(23, 80), std::string(69, ' ') + std::string(11, '#'));
    EXPECT_EQ(console.Row(24), std::string(80, 's'));
    // Zero lines blank the area, and the corner 255, 255 is clamped, so this empties the whole
    // window but not the status rows.
    console.Feed(Bytes({22, 10, 0, 1, 1, 255, 255}));
    EXPECT_EQ(console.Row(23), std::string(80, ' '));
    EXPECT_EQ(console.Row(25), std::string(80, 's'));
}

struct PatternCase {
    const char* what;
    std::string bytes;
    std::string shown;  // row 1 from column 1
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.what; }

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, PlayAsTheyShould) {
    LocalConsole console;
    console.Feed(GetParam().bytes);
    // The cell after the expected text must be blank, so a pattern played once too often fails the
    // case.
    EXPECT_EQ(console.Row(1, GetParam().shown.size() + 1), GetParam().shown + " ") << GetParam().what;
}

// The length counts the pattern's bytes, and the count follows them. In the nested case, the six
// bytes hold "a three times" and a b, so two plays give "aaab" twice. In the case cut short, the
// outer four bytes end after the inner pattern's a, so the inner command takes its b and its count
// 3 from the stream and plays "ab" three times.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, Patterns,
    ::testing::Values(
        PatternCase{"plain pattern", Bytes({22, 25, 2, 'a', 'b', 3}), "ababab"},
        PatternCase{"count 0 plays nothing", Bytes({22, 25, 2, 'a', 'b', 0}) + "z", "z"},
        PatternCase{"length 0 takes only the count", Bytes({22, 25, 0, 5}) + "z", "z"},
        PatternCase{"pattern holding ANSI", Bytes({22, 25, 4, 'x', 27, '[', 'C', 2}), "x x"},
        PatternCase{"pattern holding AVATAR", Bytes({22, 25, 3, 'x', 22, 6, 2}), "x x"},
        PatternCase{"inner repeat is expanded", Bytes({22, 25, 6, 22, 25, 1, 'a', 3, 'b', 2}), "aaabaaab"},
        PatternCase{"inner repeat cut short runs on into the stream",
                    Bytes({22, 25, 4, 22, 25, 2, 'a', 1, 'b', 3}), "ababab"},
        PatternCase{"the stream goes on after a pattern", Bytes({22, 25, 1, '-', 3}) + "ok", "---ok"}));

// --- Limits on what a hostile stream can cost ---

// A repeat-pattern command holding `inner`, played `count` times.
std::string PatternCommand(const std::string& inner, int count) {
    // The length travels in a single byte, so the inner text may be at most 255 bytes long. The
    // command adds four bytes around it.
    return Bytes({22, 25, static_cast<int>(inner.size())}) + inner + Bytes({count});
}

TEST(InterpreterLimits, MusicTextStopsGrowingAtItsCap) {
    LocalConsole console;
    console.Feed(ESC + "[MF" + std::string(1'000'000, 'c'));
    // The interpreter keeps the text of an unfinished music sequence; it must fill up to the limit
    // and then drop the rest.
    EXPECT_EQ(console.screen.MusicTextLength(), LocalScreen::kMusicTextLimit);
    // The end mark still has to be recognised after the limit was reached, or the screen would
    // swallow everything that follows.
    console.Feed("\x0E" "ok");
    EXPECT_EQ(console.screen.MusicTextLength(), 0u);
    EXPECT_EQ(console.Row(1, 3), "ok ");
}

TEST(InterpreterLimits, LargestPlainPatternIsPlayedInFull) {
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    screen.InterpretText(PatternCommand(std::string(255, 'x'), 255));
    // 65,025 cells is the most a single unnested pattern can ask for, and the work limit must not
    // cut into it.
    EXPECT_EQ(surface.cellWrites, 255L * 255L);
}

TEST(InterpreterLimits, NestedPatternsCannotMultiplyTheWork) {
    std::string bomb = "x";
    for (int level = 0; level < 8; ++level) bomb = PatternCommand(bomb, 255);  // 255^8 cells unbounded
    // Nesting adds only four bytes a level: 1 + 8 * 4 = 33 bytes ask for all that work.
    ASSERT_LT(bomb.size(), 40u);
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    screen.InterpretText(bomb);
    EXPECT_LE(surface.cellWrites, LocalScreen::kPatternWorkLimit);
    // The limit cuts the work short but does not refuse the command outright.
    EXPECT_GT(surface.cellWrites, 0);
}

TEST(InterpreterLimits, RepeatedCharactersInsideAPatternCountAgainstItsWork) {
    // Each plain repeat takes three bytes, so 85 of them fill the 255 bytes and one play asks for
    // 85 * 255 = 21,675 cells.
    std::string inner;
    while (inner.size() + 3 <= 255) inner += Bytes({25, 'x', 255});
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    screen.InterpretText(PatternCommand(inner, 255));  // 5.5 million cells unbounded
    EXPECT_LE(surface.cellWrites, LocalScreen::kPatternWorkLimit);
}

// Each play unwraps two levels (one by expanding the inner group), so 4 plays reach 8 levels.
std::string NestedOnce(int levels) {
    // With a count of 1 the number of glyphs stays at one, so only the depth can stop these
    // patterns and not the work limit.
    std::string nested = "x";
    for (int level = 0; level < levels; ++level) nested = PatternCommand(nested, 1);
    return nested;
}

TEST(InterpreterLimits, PatternsNestedTooDeeplyAreNotPlayedAndTheStreamGoesOn) {
    struct Case {
        int levels;
        std::string shown;
    };
    // Eight levels still play and nine do not. The closing "!" shows that a refused pattern is
    // consumed whole and the stream goes on behind it. Even 40 levels are only 161 bytes, which
    // still fits the length byte.
    for (const Case& c : {Case{1, "x!"}, Case{8, "x!"}, Case{9, "!"}, Case{40, "!"}}) {
        LocalConsole console;
        console.Feed(NestedOnce(c.levels) + "!");
        EXPECT_EQ(console.Row(1, 3), c.shown + std::string(3 - c.shown.size(), ' ')) << c.levels << " levels";
    }
}

TEST(InterpreterLimits, EachPatternFromTheStreamGetsAFreshAllowance) {
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    const std::string full = PatternCommand(std::string(255, 'x'), 255);
    // Together the two ask for 130,050 cells, twice the work limit, so this passes only if the
    // second starts with a full allowance.
    screen.InterpretText(full + full);
    EXPECT_EQ(surface.cellWrites, 2L * 255L * 255L);
}

TEST(Interpreter, WindowThatDoesNotFitTheScreenFallsBackToTheWholeScreen) {
    LocalConsole console;
    // Columns and rows count from 1, so a corner at 0, 0 does not fit. The window becomes the
    // whole screen, and row 25 can be reached.
    console.screen.SetWindow(0, 0, 80, 23);
    console.Feed(ESC + "[25;1H");
    EXPECT_EQ(console.screen.CursorRow(), 25);
    // A window that fits takes the cursor to its own top left corner.
    console.screen.SetWindow(10, 5, 20, 8);
    EXPECT_EQ(console.screen.CursorRow(), 5);
    EXPECT_EQ(console.screen.CursorColumn(), 10);
    // Row 2 and column 3 of the window are row 5 + 1 = 6 and column 10 + 2 = 12 of the screen.
    console.Feed(ESC + "[2;3H");  // counted from the window's corner
    EXPECT_EQ(console.screen.CursorRow(), 6);
    EXPECT_EQ(console.screen.CursorColumn(), 12);
    // AVATAR positions count from the screen's corner. Row 2 and column 3 lie above and left of
    // this window, so both are pulled to its corner.
    console.Feed(Bytes({22, 8, 2, 3}));  // absolute, then clamped
    EXPECT_EQ(console.screen.CursorRow(), 5);
    EXPECT_EQ(console.screen.CursorColumn(), 10);
}

TEST(Interpreter, BlankingCoversAWindowTallerThanTheTextArea) {
    LocalConsole console;
    console.screen.SetWindow(1, 1, 80, 25);
    // 2000 characters are all 80 * 25 cells, so a row left out of the blanking would still show x.
    console.video.WriteDirect(std::string(2000, 'x'), 1, 1, 0x07);
    console.Feed("\f");
    EXPECT_EQ(console.Row(1), std::string(80, ' '));
    EXPECT_EQ(console.Row(25), std::string(80, ' '));
    console.video.WriteDirect(std::string(2000, 'x'), 1, 1, 0x07);
    // The screen was filled again first, so this checks the zero-line scroll on its own and not
    // what the form feed left.
    console.Feed(Bytes({22, 10, 0, 1, 1, 25, 80}));
    EXPECT_EQ(console.Row(1), std::string(80, ' '));
    EXPECT_EQ(console.Row(25), std::string(80, ' '));
}

TEST(Interpreter, ResetForgetsAnOpenSequenceAndInsertMode) {
    LocalConsole console;
    // Leaves insert mode on, bright brown as the colour and a sequence waiting for its second
    // number.
    console.Feed(Bytes({22, 9}) + ESC + "[1;33m" + ESC + "[5;");
    console.screen.ResetLocalScreen(false, true);
    EXPECT_FALSE(console.screen.InsertMode());
    EXPECT_EQ(console.screen.Attribute(), 0x07);
    // If the open sequence had survived the reset, H would complete it as a cursor move and not
    // appear as a glyph.
    console.Feed("Hx");
    EXPECT_EQ(console.Row(1, 3), "Hx ");
}


// --- Whole texts take runs of glyphs at a time; single bytes one at a time ---

// A fixed mix of glyphs, controls, sequences and AVATAR commands, the same on every run.
std::string MixedStream(size_t length) {
    // The pieces leave modes behind for one another: insert mode, colours, a saved cursor. They
    // also include sequences that are broken off. The order of the list decides which piece a draw
    // picks, so reordering it changes the stream.
    const std::vector<std::string> pieces{
        "plain text ", "\xDB\xDB\xB1\xB0", std::string(97, '\xC4'), "\r\n", "\n", "\b", "\t", "\f",
        ESC + "[1;33;44m", ESC + "[0m", ESC + "[7C", ESC + "[3D", ESC + "[12;70H", ESC + "[2A", ESC + "[K",
        ESC + "[s", ESC + "[u", ESC + "[?7h", ESC + "X", ESC + "[19900B", ESC + "[MFab\x0E",
        Bytes({22, 1, 0x4E}), Bytes({22, 8, 23, 75}), Bytes({22, 9}), Bytes({22, 14}), Bytes({22, 7}),
        Bytes({25, '=', 130}), Bytes({22, 25, 3, 'a', '\xB2', 'c', 40}), Bytes({22, 13, 0x1F, '#', 2, 5}),
        Bytes({22, 10, 1, 2, 2, 20, 70}), Bytes({22, 25, 6, 22, 25, 1, 'z', 9, '!', 30}),
    };
    // A linear congruential generator with a fixed start; unsigned overflow wraps by definition,
    // so the sequence is the same on every platform.
    uint32_t draw = 2024;
    std::string stream;
    while (stream.size() < length) {
        draw = draw * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the choice is made from
        // the upper sixteen.
        stream += pieces[(draw >> 16) % pieces.size()];
    }
    // Whole pieces are added until the length is reached, so the stream may run slightly past it.
    return stream;
}

// The window defaults to the usual 80 columns by 23 rows; a case may give its own.
struct RunCase {
    const char* what;
    std::string bytes;
    int left = 1, top = 1, right = 80, bottom = 23;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class WholeOrBytewise : public ::testing::TestWithParam<RunCase> {};

TEST_P(WholeOrBytewise, LeaveTheSameCellsCursorAndAttribute) {
    const RunCase& c = GetParam();
    LocalConsole whole;
    LocalConsole bytewise;
    for (LocalConsole* console : {&whole, &bytewise}) {
        // Both screens start filled with dots in an unusual attribute, so a cell that only one of
        // them touches shows up as a difference.
        console->video.WriteDirect(std::string(2000, '.'), 1, 1, 0x1B);
        console->screen.SetWindow(c.left, c.top, c.right, c.bottom);
    }
    whole.Feed(c.bytes);
    // Byte by byte there is never a run to take at once, which makes this the plain reference for
    // the faster path.
    for (char b : c.bytes) bytewise.screen.InterpretByte(static_cast<uint8_t>(b));
    EXPECT_EQ(whole.video.Memory(), bytewise.video.Memory()) << c.what;
    EXPECT_EQ(whole.screen.CursorRow(), bytewise.screen.CursorRow()) << c.what;
    EXPECT_EQ(whole.screen.CursorColumn(), bytewise.screen.CursorColumn()) << c.what;
    EXPECT_EQ(whole.screen.Attribute(), bytewise.screen.Attribute()) << c.what;
    EXPECT_EQ(whole.screen.InsertMode(), bytewise.screen.InsertMode()) << c.what;
}

// The cases aim at the edges where taking many bytes at once could differ. 400 glyphs from row 21,
// column 5 put 76 on that row and 80 on each of the next two, and the other 164 make the window
// scroll. The small window is 11 columns wide, so its run wraps often. In the sixteen-byte case,
// "1;2;3;4;5;6;7;8m" is exactly sixteen bytes after the bracket, and the one with an extra
// semicolon is seventeen.
INSTANTIATE_TEST_SUITE_P(
    Interpreter, WholeOrBytewise,
    ::testing::Values(
        RunCase{"a run wrapping over rows and scrolling at the bottom", ESC + "[21;5H" + std::string(400, '\xB1')},
        RunCase{"a run inside a small window", "\f" + std::string(95, 'w') + "\r\n" + std::string(30, 'v'), 10, 5, 20, 8},
        RunCase{"a run in insert mode", "abcdef" + Bytes({22, 8, 1, 2, 22, 9}) + std::string(100, 'i')},
        RunCase{"runs between colour changes", ESC + "[1;31m" + "red" + ESC + "[44m" + std::string(79, '\xDB') + ESC + "[0mx"},
        RunCase{"patterns of runs", Bytes({22, 25, 5, 'a', 'b', 'c', 'd', 'e', 200}) + "tail"},
        RunCase{"numbers at their bounds, missing and past the tenth",
                ESC + "[1;2;3;4;5;6;7;8;9;10;11;12m" + ESC + "[1989;1989H" + ESC + "[19;1990H" + ESC + "[0007;0003H" +
                    ESC + "[;;5Hx" + ESC + "[5;Hy" + ESC + "[199;0C" + ESC + "[1;2;3;4;5;6;7;8;9;10;99999H" + ESC + "[12"},
        RunCase{"sequences that just fit in sixteen bytes or just miss",
                ESC + "[1;2;3;4;5;6;7;8m" + "a" + ESC + "[1;2;3;4;5;6;7;8;m" + "b" + ESC + "[10;255;7;0;3;44m" + "c" +
                    ESC + "[123;45;6H" + "d" + ESC + "[;7;;31m" + "e" + ESC + "[999;1000H" + "f" + ESC + "[4;5Hz" +
                    ESC + "[2;1;0;5;7m" + std::string(20, 'g')},
        RunCase{"patterns read where they lie",
                Bytes({22, 25, 0, 5}) + "h" + Bytes({22, 25, 2, 'p', 'q', 3}) + Bytes({22, 25, 1, 25, 0}) +
                    Bytes({22, 25, 4, 22, 25, 1, 'r', 2}) + Bytes({22, 25, 3, 22, 25, 1}) + std::string(20, 's')},
        RunCase{"runs of every length up to 130, each closed by a colour",
                [] {
                    std::string s;
                    // Lengths beyond 80 have to wrap whatever column they start in. The letter
                    // changes with the length, so a run that is one cell short or long shows in
                    // the cells.
                    for (int length = 1; length <= 130; ++length)
                        s += std::string(static_cast<size_t>(length), static_cast<char>('A' + length % 26)) + ESC + "[3" +
                             std::to_string(length % 8) + "m";
                    return s;
                }()},
        RunCase{"a mixed stream", MixedStream(20'000)},
        RunCase{"a mixed stream in a window", MixedStream(20'000), 3, 2, 77, 20}));

// The surface is asked for each row segment once, not for each cell.
TEST(Interpreter, GlyphRunsReachTheSurfaceARowSegmentAtATime) {
    struct RunSurface : RecordingSurface {
        // Only records where a run starts and how long it is. It does not pass the run on, so the
        // cell counter stays at 0 unless glyphs are written singly.
        void WriteRun(int row, int column, const uint8_t*, int count, uint8_t) override {
            runs.push_back({row, column, count});
        }
        std::vector<std::vector<int>> runs;
    } surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    // From column 61, 20 glyphs finish row 2, 80 fill row 3 and the last 50 start row 4. The new
    // line then puts "ab" on row 5.
    screen.InterpretText(ESC + "[2;61H" + std::string(150, 'x') + "\r\n" + "ab");
    EXPECT_EQ(surface.runs, (std::vector<std::vector<int>>{{2, 61, 20}, {3, 1, 80}, {4, 1, 50}, {5, 1, 2}}));
    EXPECT_EQ(surface.cellWrites, 0);
}

// A pattern played twice, holding a pattern of 200 glyphs played 255 times: the
// second inner play runs out of allowance 17 glyphs into its 69th round.
TEST(InterpreterLimits, AnAllowanceEndingInsideARunOfGlyphsStopsAtThatCell) {
    const std::string inner = PatternCommand(std::string(200, 'x'), 255);
    RecordingSurface surface;
    LocalScreen screen(surface);
    screen.ResetLocalScreen(false, true);
    screen.InterpretText(PatternCommand(PatternCommand(inner, 1), 2));
    const long innerCommand = static_cast<long>(inner.size());  // each byte of it costs one too
    // The inner command is 4 + 200 = 204 bytes and is charged twice, 408 in all. With the full
    // first play of 51,000 cells and 68 rounds of 200 in the second, 17 of the 65,025 remain.
    // Checking this first makes a changed limit fail here, with a clear cause.
    EXPECT_EQ(LocalScreen::kPatternWorkLimit - 2 * innerCommand - 200L * 255L - 200L * 68L, 17L);
    EXPECT_EQ(surface.cellWrites, 200L * 255L + 200L * 68L + 17L);
}

// A short text may end inside a sequence while the bytes lying after it in memory would
// finish it: only the text's own bytes count, and the next text goes on with it.
TEST(Interpreter, ShortTextsEndingInsideASequenceDoNotReadPastTheirEnd) {
    // The cases differ only in where the bytes are split; joined, they give the same stream, so
    // the final position is the same too.
    struct Case {
        const char* what;
        size_t cut;  // bytes of `bytes` in the first text
        int row, column;
    };
    const std::string bytes = ESC + "[5;7H" + ESC + "[12;34Hx";
    for (const Case& c : {Case{"cut before the final", 5, 12, 35}, Case{"cut after the final", 6, 12, 35},
                          Case{"cut before the second final", 12, 12, 35}, Case{"cut inside a number", 9, 12, 35},
                          Case{"cut after the bracket", 2, 12, 35}}) {
        LocalConsole console;
        // A view keeps the rest of the bytes directly behind the first part in memory. A copied
        // substring would lose them, and reading too far would go unnoticed.
        const std::string_view all(bytes);
        console.screen.InterpretText(all.substr(0, c.cut));
        // Five bytes stop just before the first H. A cursor already in row 5 would mean that the H
        // behind the end had been read.
        if (c.cut == 5) {
            EXPECT_EQ(console.screen.CursorRow(), 1) << c.what;
        }
        // The second part must pick up the open sequence: cut at 9, the 1 of "12" is in the first
        // text and the 2 in this one.
        console.screen.InterpretText(all.substr(c.cut));
        EXPECT_EQ(console.screen.CursorRow(), c.row) << c.what;
        EXPECT_EQ(console.screen.CursorColumn(), c.column) << c.what;
        EXPECT_EQ(console.video.CharacterAt(12, 34), 'x') << c.what;
    }
}

}  // namespace
}  // namespace gw::testing
