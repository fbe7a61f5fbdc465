/*
 * Checks what the output functions send down the caller's line against what they leave on the
 * local screen, in the ASCII, ANSI and AVATAR modes. Most tests build an OutputDoor, put the
 * cursor, attribute or text in place through door.screen, call the function under test and compare
 * platform.sent with exact bytes. That setup writes to the local screen only, so sent starts
 * empty. The local result is then read from door.screen, which holds the logical cursor and
 * attribute, and from door.video, which holds the cells and the hardware cursor. The last tests
 * check the filtered copy an ASCII caller gets while the local screen keeps the real glyphs and
 * moves.
 */
#include "term/output.h"

#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "term_support.h"

namespace gw::testing {
namespace {

// The mode is a range rather than three exact values: the MoveCursor cases below also pass -1,
// which acts as ASCII, and 3, which acts as AVATAR.
constexpr int kAscii = 0;
constexpr int kAnsi = 1;
constexpr int kAvatar = 2;

// A door with the line open in one graphics mode; nothing sent yet.
struct OutputDoor {
    explicit OutputDoor(int mode, bool lineOpen = true) {
        PrepareDoor(door, platform, mode, lineOpen);
        door.settings.numbers.statusBarOn = 0;  // only the text's own render reaches the console
    }
    // Sets the local record of the caller's screen without sending anything.
    void LocalAttribute(int attribute) { door.screen.InterpretText(Bytes({22, 1, attribute})); }
    // Must stay above door, which is initialised from it: members are built in the order declared
    // and destroyed in reverse.
    TestPlatform platform;
    Door door{platform};
};

struct MoveCase {
    const char* what;
    int mode;
    int fromRow, fromColumn;
    int row, column;
    std::string sent;
    // Where the local cursor finishes. In ASCII this can differ from the row and column asked for,
    // because line ends and blanks can only move down and right.
    int endRow, endColumn;
};
// googletest finds this overload by the argument's namespace and prints the case's name instead of
// its raw bytes when a test fails.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class MoveCursorBytes : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveCursorBytes, SendsTheModesBytesAndMovesTheLocalCursor) {
    const MoveCase& c = GetParam();
    OutputDoor out(c.mode);
    // Sets the starting point on the local screen alone. The ASCII moves are worked out from it,
    // so it has to come before MoveCursor.
    out.door.screen.SetCursor(c.fromRow, c.fromColumn);
    MoveCursor(out.door, c.row, c.column);
    EXPECT_EQ(out.platform.sent, c.sent);
    EXPECT_EQ(out.door.screen.CursorRow(), c.endRow);
    EXPECT_EQ(out.door.screen.CursorColumn(), c.endColumn);
}

// In ASCII each row down is one line end, which also returns to column 1, and the blanks number
// target column minus current column plus one. From 5,10 to 7,3 that is two line ends and 3 - 1 +
// 1 = 3 blanks, ending in column 4. From 5,10 to 3,12 the row stays and 12 - 10 + 1 = 3 blanks end
// in column 13. To column 5 the count is negative, so nothing goes out.
INSTANTIATE_TEST_SUITE_P(
    Output, MoveCursorBytes,
    ::testing::Values(
        MoveCase{"AVATAR row and column bytes", kAvatar, 1, 1, 2, 1, Bytes({22, 8, 2, 1}), 2, 1},
        MoveCase{"AVATAR from mode 3 up", 3, 1, 1, 12, 40, Bytes({22, 8, 12, 40}), 12, 40},
        MoveCase{"ANSI 2;1", kAnsi, 1, 1, 2, 1, Bytes({0x1B, 0x5B, 0x32, 0x3B, 0x31, 0x48}), 2, 1},
        MoveCase{"ANSI two-digit numbers", kAnsi, 1, 1, 23, 80, "\x1B[23;80H", 23, 80},
        MoveCase{"ASCII down and right counts one blank extra", kAscii, 5, 10, 7, 3, "\r\n\r\n   ", 7, 4},
        MoveCase{"ASCII up sends no line ends", kAscii, 5, 10, 3, 12, "   ", 5, 13},
        MoveCase{"ASCII up and left sends nothing", kAscii, 5, 10, 3, 5, "", 5, 10},
        MoveCase{"ASCII same column sends one blank", kAscii, 5, 10, 5, 10, " ", 5, 11},
        MoveCase{"negative modes are ASCII", -1, 5, 10, 6, 1, "\r\n ", 6, 2}));

struct ColourCase {
    const char* what;
    int mode;
    // One byte holds both colours: the low four bits are the foreground and the high four the
    // background with blink on top, so 0x1F is 15 on 1.
    int attribute;  // the local screen's before
    int foreground, background;
    std::string sent;
    int attributeAfter;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

class SetColourBytes : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourBytes, SendOnlyWhatChanged) {
    const ColourCase& c = GetParam();
    OutputDoor out(c.mode);
    // Has to precede SetColour, which decides what to send by comparing the wanted pair with the
    // local screen's attribute.
    out.LocalAttribute(c.attribute);
    SetColour(out.door, c.foreground, c.background);
    EXPECT_EQ(out.platform.sent, c.sent);
    EXPECT_EQ(out.door.screen.Attribute(), c.attributeAfter);
}

// PC and ANSI colour numbers swap red and blue: PC 4 goes out as 31, PC 1 as 44 and PC 6 as 43.
// Going from 0x1F to 7 on 1 must drop bright, which takes a full reset; that also loses the blue,
// so 44 follows although the background did not change. With 0x87 the blink bit reads as
// background 8, which differs from 0, so 40 is sent and the blink stays.
INSTANTIATE_TEST_SUITE_P(
    Output, SetColourBytes,
    ::testing::Values(
        ColourCase{"ANSI grey to bright white: bright on, white", kAnsi, 0x07, 15, 0, "\x1B[1m\x1B[37m", 0x0F},
        ColourCase{"ANSI bright on blue to grey on blue: the reset blackens, so blue again", kAnsi, 0x1F, 7, 1,
                   "\x1B[0m\x1B[37m\x1B[44m", 0x17},
        ColourCase{"ANSI blink makes the background look like 8 every time", kAnsi, 0x87, 7, 0, "\x1B[40m", 0x87},
        ColourCase{"ANSI same pair sends nothing", kAnsi, 0x07, 7, 0, "", 0x07},
        ColourCase{"ANSI PC red is ANSI 31", kAnsi, 0x07, 4, 0, "\x1B[31m", 0x04},
        ColourCase{"ANSI bright to bright needs no bright code", kAnsi, 0x0E, 12, 1, "\x1B[31m\x1B[44m", 0x1C},
        ColourCase{"ANSI only the background", kAnsi, 0x07, 7, 6, "\x1B[43m", 0x67},
        ColourCase{"AVATAR sends the attribute", kAvatar, 0x07, 15, 1, Bytes({22, 1, 0x1F}), 0x1F},
        ColourCase{"AVATAR same attribute sends nothing", kAvatar, 0x1F, 15, 1, "", 0x1F},
        ColourCase{"ASCII sends nothing and keeps the attribute", kAscii, 0x07, 15, 1, "", 0x07}));

TEST(Output, SetColourTwiceSendsNothingTheSecondTime) {
    // ASCII is left out because it sends no colours, and the check that the first call sent
    // something would fail.
    for (int mode : {kAnsi, kAvatar}) {
        OutputDoor out(mode);
        SetColour(out.door, 14, 4);
        // A copy, since sent keeps growing. If the second call added a single byte, the comparison
        // below would differ.
        const std::string first = out.platform.sent;
        SetColour(out.door, 14, 4);
        EXPECT_FALSE(first.empty()) << mode;
        EXPECT_EQ(out.platform.sent, first) << mode;
    }
}

struct ClearCase {
    int mode;
    std::string sent;
    // A form feed leaves the local attribute at 0x03, while the ANSI reset leaves 0x07. The test
    // starts from 0x4E, so neither value can be a leftover.
    int attributeAfter;
};

TEST(Output, ClearScreenSendsTheModesClearAndLeavesTheLocalColourAsTheCallerHasIt) {
    for (const ClearCase& c : {ClearCase{kAscii, "\f", 0x03}, ClearCase{kAnsi, "\x1B[0m\x1B[2J\x1B[H", 0x07},
                               ClearCase{kAvatar, "\f", 0x03}}) {
        OutputDoor out(c.mode);
        // Moves the cursor, the text of row 10 and the attribute away from their cleared values,
        // so the checks below hold only if ClearScreen changed them.
        out.door.screen.InterpretText("\x1B[10;10Hleft over" + Bytes({22, 1, 0x4E}));
        ClearScreen(out.door);
        EXPECT_EQ(out.platform.sent, c.sent) << c.mode;
        EXPECT_EQ(out.door.screen.Attribute(), c.attributeAfter) << c.mode;
        EXPECT_EQ(out.door.screen.CursorRow(), 1) << c.mode;
        EXPECT_EQ(out.door.screen.CursorColumn(), 1) << c.mode;
        EXPECT_EQ(out.door.video.RowText(10), std::string(80, ' ')) << c.mode;
    }
}

struct CentreCase {
    const char* what;
    int mode;
    size_t length;
    // The bytes CentredText puts before the text. They stand alone here because the text itself is
    // just a run of 'T' of the given length.
    std::string prefix;
    int column;  // where the text lands when printed from column 1 (0: not checked)
};
void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.what; }

class CentredTextBytes : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentredTextBytes, PrefixPlacesTheTextAndNothingIsSent) {
    const CentreCase& c = GetParam();
    OutputDoor out(c.mode);
    // Row 5 shows up in the AVATAR prefix, which names the row outright. Column 1 matters to ANSI,
    // whose forward move is relative to where the cursor stands.
    out.door.screen.SetCursor(5, 1);
    const std::string text(c.length, 'T');
    const std::string centred = CentredText(out.door, text);
    EXPECT_EQ(centred, c.prefix + text);
    EXPECT_EQ(out.platform.sent, "");
    // For the cases with column 0 only the returned string is checked; the text is not printed.
    if (c.column == 0) return;
    PrintText(out.door, centred);
    // No prefix contains a 'T', so the first one found is the start of the text. The find is
    // zero-based and the columns count from 1.
    EXPECT_EQ(out.door.video.RowText(5).find('T'), static_cast<size_t>(c.column - 1));
}

// The column p is (80 - length) / 2 rounded down: length 3 gives 38, 10 gives 35, 78 gives 1 and
// 79 gives 0. AVATAR lands on p, raised to 1 when it comes out lower. ANSI moves p - 1, but a
// count of 0 still moves one, so 78 bytes start in column 2; at 79 the count would be -1 and the
// move is dropped. ASCII sends p blanks after the CR and so lands on p + 1.
INSTANTIATE_TEST_SUITE_P(
    Output, CentredTextBytes,
    ::testing::Values(
        CentreCase{"AVATAR goes to the local row, column p", kAvatar, 3, Bytes({22, 8, 5, 38}), 38},
        CentreCase{"ANSI moves forward p - 1", kAnsi, 3, Bytes({0x1B, 0x5B, 0x33, 0x37, 0x43}), 38},
        CentreCase{"ASCII CR and p blanks", kAscii, 3, "\r" + std::string(38, ' '), 39},
        CentreCase{"even length", kAnsi, 10, "\x1B[34C", 35},
        CentreCase{"ANSI 78 bytes: forward 0 still moves one", kAnsi, 78, "\x1B[0C", 2},
        CentreCase{"ANSI 79 bytes: no move rather than a minus sign", kAnsi, 79, "", 0},
        CentreCase{"ANSI longer than the screen: no move", kAnsi, 100, "", 0},
        CentreCase{"ASCII longer than the screen: no blanks", kAscii, 100, "\r", 0},
        CentreCase{"AVATAR 80 bytes: column 1, not 0", kAvatar, 80, Bytes({22, 8, 5, 1}), 1},
        CentreCase{"AVATAR longer than the screen: column 1, not below", kAvatar, 100, Bytes({22, 8, 5, 1}), 0}));

TEST(Output, PrintTextSendsTheWholeTextThenShowsItAndPlacesTheCursorOnce) {
    OutputDoor out(kAnsi);
    // The count is compared as a difference, so presents made while the door was prepared do not
    // matter.
    const int presentsBefore = out.platform.presents;
    PrintText(out.door, "\x1B[3;7Hhi");
    EXPECT_EQ(out.platform.sent, "\x1B[3;7Hhi");
    EXPECT_EQ(out.door.video.RowText(3).substr(6, 2), "hi");
    // The video cursor counts from 0 and the screen from 1. "hi" fills columns 7 and 8 of row 3,
    // so the cursor rests at row 3, column 9, read here as 2 and 8.
    EXPECT_EQ(out.door.video.CursorRow(), 2);
    EXPECT_EQ(out.door.video.CursorColumn(), 8);
    EXPECT_EQ(out.platform.presents, presentsBefore + 1);
}

TEST(Output, EmptyTextSendsNothingButStillPlacesTheCursor) {
    OutputDoor out(kAvatar);
    out.door.screen.SetCursor(4, 9);
    const int presentsBefore = out.platform.presents;
    PrintText(out.door, "");
    EXPECT_EQ(out.platform.sent, "");
    EXPECT_EQ(out.door.video.CursorRow(), 3);
    EXPECT_EQ(out.door.video.CursorColumn(), 8);
    EXPECT_EQ(out.platform.presents, presentsBefore + 1);
}

TEST(Output, PrintTextRunsTheTimeCheckAndPrintUntimedDoesNot) {
    OutputDoor out(kAnsi);
    // A limit of zero seconds leaves no time at all, so the first check ends the program. The
    // texts are empty to show that the check does not depend on having something to send.
    out.door.time.limitSeconds = 0;
    out.door.time.startMark = 0;
    EXPECT_NO_THROW(PrintUntimed(out.door, ""));
    EXPECT_THROW(PrintText(out.door, ""), ProgramEnded);
}

TEST(Output, WithoutALineTheLocalScreenStillShowsEverything) {
    OutputDoor out(kAnsi, false);
    // PrintLine adds the line end on the local screen too, which is why "more" lands on row 2.
    PrintLine(out.door, "local only");
    PrintUntimed(out.door, "more");
    EXPECT_EQ(out.platform.sent, "");
    EXPECT_EQ(out.door.video.RowText(1).substr(0, 10), "local only");
    EXPECT_EQ(out.door.video.RowText(2).substr(0, 4), "more");
}

TEST(Output, BellGoesToTheCallerOnly) {
    OutputDoor out(kAnsi);
    const int presentsBefore = out.platform.presents;
    // The bell leaves the local side untouched: the cursor stays in column 1, no glyph is written
    // to the cell and nothing is presented.
    SendBell(out.door);
    EXPECT_EQ(out.platform.sent, "\a");
    EXPECT_EQ(out.door.screen.CursorColumn(), 1);
    EXPECT_EQ(out.door.video.CharacterAt(1, 1), ' ');
    EXPECT_EQ(out.platform.presents, presentsBefore);
}

TEST(Output, LineEndsAndEraseBackRepeatTheirTextAndNothingForZeroOrLess) {
    OutputDoor out(kAscii);
    PrintLine(out.door, "ab");
    NewLines(out.door, 2);
    NewLines(out.door, 0);
    NewLines(out.door, -3);
    PrintText(out.door, "xyz");
    // Each step back is backspace, blank, backspace, so two of them turn "xyz" into "x" and two
    // blanks. The row is 4 because PrintLine gave one line end and NewLines two.
    EraseBack(out.door, 2);
    EraseBack(out.door, -1);
    EXPECT_EQ(out.platform.sent, "ab\r\n\r\n\r\nxyz\b \b\b \b");
    EXPECT_EQ(out.door.screen.CursorRow(), 4);
    EXPECT_EQ(out.door.video.RowText(4).substr(0, 3), "x  ");
}

TEST(Output, NumberTexts) {
    struct Case {
        long n;
        // A number that is not negative gets a blank where the minus sign would stand, so 0
        // becomes " 0" and -5 stays "-5".
        std::string plain, signedText;
    };
    for (const Case& c : {Case{0, "0", " 0"}, Case{7, "7", " 7"}, Case{-5, "-5", "-5"},
                          Case{32767, "32767", " 32767"}, Case{-32768, "-32768", "-32768"}}) {
        EXPECT_EQ(NumberText(c.n), c.plain);
        EXPECT_EQ(SignedNumberText(c.n), c.signedText);
    }
}

TEST(Output, CurrentColourSplitsTheAttributeAndBlinkShowsAsABackgroundAbove7) {
    OutputDoor out(kAvatar);
    // 0x9E splits into 14 in the low four bits and 9 in the high four: background 1 plus 8 for the
    // blink bit.
    out.LocalAttribute(0x9E);
    const Colour colour = CurrentColour(out.door);
    EXPECT_EQ(colour.foreground, 14);
    EXPECT_EQ(colour.background, 9);
}

TEST(Output, MonochromeConsoleIgnoresColoursWhileTheCallerGetsThem) {
    TestPlatform platform;
    // Set before PrepareDoor runs. OutputDoor prepares the door inside its constructor, so this
    // test builds its own platform and door.
    platform.adapter = 1;
    Door door{platform};
    PrepareDoor(door, platform, kAnsi);
    SetColour(door, 4, 0);
    EXPECT_EQ(platform.sent, "\x1B[31m");
    EXPECT_EQ(door.screen.Attribute(), 0x07);
}


// --- An ASCII caller's copy: 7-bit, no escapes, moves made as ASCII can ---

struct AsciiCase {
    const char* what;
    std::string shown;  // already on the local screen (nothing sent)
    int row, column;    // the cursor before the text
    std::string text;
    std::string sent;
};
void PrintTo(const AsciiCase& c, std::ostream* os) { *os << c.what; }

class AsciiCallerCopy : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiCallerCopy, CarriesOnlySevenBitTextAndTheMovesAsciiCanMake) {
    const AsciiCase& c = GetParam();
    OutputDoor out(kAscii);
    // Goes before SetCursor, because interpreting the text moves the cursor as well.
    out.door.screen.InterpretText(c.shown);
    out.door.screen.SetCursor(c.row, c.column);
    PrintText(out.door, c.text);
    EXPECT_EQ(out.platform.sent, c.sent);
}

// Moves are rebuilt from what ASCII can do. From column 10 a jump to 4;3 is 7 backspaces, and back
// 9 from column 3 stops after 2. Forward resends the cells passed over: with "a", 0xC4, 0xB3, "d"
// shown, forward 3 sends "a-|" and the X follows. A jump to another row is left out whole, its
// column included. AVATAR bytes count as PC glyphs, not commands: 22, 1, 0x1F becomes "-ov".
INSTANTIATE_TEST_SUITE_P(
    Output, AsciiCallerCopy,
    ::testing::Values(
        AsciiCase{"the menu marker moves back onto itself", "", 8, 51, "<" + ESC + "[D", "<\b"},
        AsciiCase{"the blank field moves back to its start", "", 12, 40, "  " + ESC + "[2D", "  \b\b"},
        AsciiCase{"back no further than the left edge", "", 1, 3, ESC + "[9D", "\b\b"},
        AsciiCase{"back 0 is back one", "", 1, 5, ESC + "[0D", "\b"},
        AsciiCase{"a place on the same row is backspaces", "", 4, 10, ESC + "[4;3H", std::string(7, '\b')},
        AsciiCase{"up is left out", "", 5, 5, ESC + "[2Ax", "x"},
        AsciiCase{"down and a place on another row are left out", "", 5, 5, ESC + "[B" + ESC + "[9;1H", ""},
        AsciiCase{"forward sends again what the caller has, not blanks", "a\xC4\xB3" "d", 1, 1, ESC + "[3CX", "a-|X"},
        AsciiCase{"forward stops at the right edge", "", 1, 78, ESC + "[9C", "  "},
        AsciiCase{"colours, line clears and saves are left out", "", 1, 1,
                  ESC + "[1;33;44m" + ESC + "[K" + ESC + "[s" + "ok", "ok"},
        AsciiCase{"a lone ESC is dropped and its next byte shown", "", 1, 1, ESC + "x", "x"},
        AsciiCase{"a sequence cut off by the end of the text is dropped", "", 1, 1, "ab" + ESC + "[12", "ab"},
        AsciiCase{"box lines, blocks, shades and letters", "", 1, 1, "\xC9\xCD\xBB\xBA\xC5\xDB\xB0\xB2\x82\xA5\x9A",
                  "+-+|+###eNU"},
        AsciiCase{"the PC symbols of the control range and DEL", "", 1, 1, Bytes({1, 3, 16, 17, 24, 31, 127}),
                  "o*><^v^"},
        AsciiCase{"the controls the line acts on pass", "", 1, 1, "\a\b\t\r\n\f", "\a\b\t\r\n\f"},
        AsciiCase{"AVATAR codes never reach the line", "", 1, 1, Bytes({22, 1, 0x1F}) + Bytes({25, 'x', 3}),
                  "-ovvx*"}));

// A picture goes out in small pieces, which may cut an escape in two.
TEST(Output, AsciiCallerGetsAnEscapeCutBetweenTwoTextsAsOne) {
    struct Case {
        const char* what;
        std::string first, second, sent;
    };
    // An unfinished escape has to be kept from one PrintText to the next: "[1" and then "Dx" form
    // a single ESC[1D, sent as one backspace before the x. If the next byte does not continue the
    // sequence, the kept ESC is dropped and that byte is sent.
    for (const Case& c : {Case{"cut inside the sequence", "ab" + ESC + "[1", "Dx", "ab\bx"},
                          Case{"cut after the ESC", "ab" + ESC, "[Dx", "ab\bx"},
                          Case{"a lone ESC at the end", "ab" + ESC, "x", "abx"},
                          Case{"a place on another row, cut", ESC + "[12;", "5Hx", "x"}}) {
        OutputDoor out(kAscii);
        PrintText(out.door, c.first);
        PrintText(out.door, c.second);
        EXPECT_EQ(out.platform.sent, c.sent) << c.what;
    }
}

TEST(Output, AsciiCallerLeavesTheLocalScreenItsRealGlyphsAndMoves) {
    OutputDoor out(kAscii);
    // Four glyphs leave the cursor in column 5, back 3 puts it in column 2, and the X overwrites
    // the second glyph and moves on to 3. The caller gets the same moves as three backspaces.
    PrintText(out.door, "\xC9\xCD\xCD\xBB" + ESC + "[3DX");
    EXPECT_EQ(out.platform.sent, "+--+\b\b\bX");
    EXPECT_EQ(out.door.video.RowText(1).substr(0, 4), "\xC9X\xCD\xBB");
    EXPECT_EQ(out.door.screen.CursorColumn(), 3);
    EXPECT_EQ(out.door.video.CursorColumn(), 2);  // the hardware cursor follows the local screen
}

TEST(Output, AnsiAndAvatarCallersGetTheTextAsItIs) {
    // Mixes PC glyphs, an ANSI move and an AVATAR colour code, so a filter for either mode's codes
    // would change the string.
    const std::string text = "\xC9\xCD\xBB<" + ESC + "[D" + Bytes({22, 1, 0x1F});
    for (int mode : {kAnsi, kAvatar}) {
        OutputDoor out(mode);
        PrintText(out.door, text);
        EXPECT_EQ(out.platform.sent, text) << mode;
    }
}

}  // namespace
}  // namespace gw::testing
