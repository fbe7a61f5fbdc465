/*
 * Checks what the door's output functions send to the caller and what they leave on the local
 * screen, in ASCII, ANSI and AVATAR modes. A test builds a door over a test platform, calls one or
 * more output functions, then compares the bytes collected in the platform's sent string with the
 * local screen's cursor, attribute or text. Byte-level cases are tables run through parameterized
 * tests. The later tests cover an ASCII caller, whose drawing is turned into lines: text placed
 * away from the caller's cursor is held back, so those tests flush before they read what was sent.
 */
#include "door/output.h"

#include <gtest/gtest.h>

#include "door/ascii_lines.h"
#include "support/door_fixture.h"
#include "support/plain_reading.h"
#include "term/term_support.h"

namespace gw::testing {
namespace {

// The cases also use modes outside these three: mode 3 is expected to send AVATAR bytes, and -1 to
// behave as ASCII.
constexpr int kAscii = 0;
constexpr int kAnsi = 1;
constexpr int kAvatar = 2;

// A door with the line open in one graphics mode; nothing sent yet.
struct OutputDoor {
    // PrepareDoor runs in the body because it needs the door already built. With lineOpen false
    // the door has no caller, and sent is expected to stay empty.
    explicit OutputDoor(int mode, bool lineOpen = true) {
        PrepareDoor(door, platform, mode, lineOpen);
        door.settings.numbers.statusBarOn = 0;  // only the text's own render reaches the console
    }
    // Sets the local record of the caller's screen without sending anything.
    void LocalAttribute(int attribute) { door.screen.InterpretText(Bytes({22, 1, attribute})); }
    // Must stay declared before door: members are built in declaration order, and door is
    // initialised from this platform.
    TestPlatform platform;
    Door door{platform};
};

// Rows and columns count from 1. The end position is stored separately from the target, so a case
// could expect the cursor to stop elsewhere.
struct MoveCase {
    const char* what;
    int mode;
    int fromRow, fromColumn;
    int row, column;
    std::string sent;
    int endRow, endColumn;
};
// GoogleTest finds this by argument-dependent lookup, so it has to be in the same namespace as
// MoveCase. Failures then show the case's description instead of a dump of the struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.what; }

class MoveCursorBytes : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveCursorBytes, SendsTheModesBytesAndMovesTheLocalCursor) {
    const MoveCase& c = GetParam();
    OutputDoor out(c.mode);
    // Places the local cursor without sending, so sent holds MoveCursor's bytes alone. The ASCII
    // cases start at (5, 10), away from their targets, so a cursor that failed to move would show.
    out.door.screen.SetCursor(c.fromRow, c.fromColumn);
    MoveCursor(out.door, c.row, c.column);
    EXPECT_EQ(out.platform.sent, c.sent);
    EXPECT_EQ(out.door.screen.CursorRow(), c.endRow);
    EXPECT_EQ(out.door.screen.CursorColumn(), c.endColumn);
}

// AVATAR carries row and column as raw byte values after 22, 8, while ANSI spells them as decimal
// digits. For (2, 1) that is the bytes 2, 1 against the characters "2;1", and 23;80 covers numbers
// of more than one digit.
INSTANTIATE_TEST_SUITE_P(
    Output, MoveCursorBytes,
    ::testing::Values(
        MoveCase{"AVATAR row and column bytes", kAvatar, 1, 1, 2, 1, Bytes({22, 8, 2, 1}), 2, 1},
        MoveCase{"AVATAR from mode 3 up", 3, 1, 1, 12, 40, Bytes({22, 8, 12, 40}), 12, 40},
        MoveCase{"ANSI 2;1", kAnsi, 1, 1, 2, 1, Bytes({0x1B, 0x5B, 0x32, 0x3B, 0x31, 0x48}), 2, 1},
        MoveCase{"ANSI two-digit numbers", kAnsi, 1, 1, 23, 80, "\x1B[23;80H", 23, 80},
        MoveCase{"ASCII sends nothing and places the local screen down and right", kAscii, 5, 10, 7, 3, "", 7, 3},
        MoveCase{"ASCII up and left as well", kAscii, 5, 10, 3, 5, "", 3, 5},
        MoveCase{"negative modes are ASCII", -1, 5, 10, 6, 1, "", 6, 1}));

// An attribute packs both colours into one byte: the low four bits are the foreground, the next
// three the background, and the top bit is blink. Foreground 15 on background 1 is therefore 1 *
// 16 + 15 = 0x1F.
struct ColourCase {
    const char* what;
    int mode;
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
    // The starting colour has to be on the local screen before the call, because SetColour works
    // out what to send from the difference to it.
    out.LocalAttribute(c.attribute);
    SetColour(out.door, c.foreground, c.background);
    EXPECT_EQ(out.platform.sent, c.sent);
    EXPECT_EQ(out.door.screen.Attribute(), c.attributeAfter);
}

// From 0x1F to 7 on 1, brightness can go only through the reset, which also blackens the
// background; so 37 and 44 must both follow, giving 0x17. ANSI numbers colours differently from
// the PC: PC red 4 becomes 31, and PC 6 as a background becomes 43. With 0x87 the high four bits
// read as 8, which differs from the wanted 0, so 40 goes out; it doesn't clear blink, so the
// attribute stays 0x87 and the next call would send it again.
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

// The second call is silent because the first one also updated the local attribute, here to 0x4E.
// If the bytes were sent without that update, the colour codes would go out twice.
TEST(Output, SetColourTwiceSendsNothingTheSecondTime) {
    for (int mode : {kAnsi, kAvatar}) {
        OutputDoor out(mode);
        SetColour(out.door, 14, 4);
        const std::string first = out.platform.sent;
        SetColour(out.door, 14, 4);
        // Without this check the comparison below would also pass if neither call sent anything.
        EXPECT_FALSE(first.empty()) << mode;
        EXPECT_EQ(out.platform.sent, first) << mode;
    }
}

struct ClearCase {
    int mode;
    std::string sent;
    int attributeAfter;
};

// The colour left behind depends on the clear used: a form feed leaves attribute 0x03, while the
// ANSI sequence begins with a reset and leaves 0x07. The local record must agree with the caller's
// screen, or a later SetColour would skip a code the caller needs.
TEST(Output, ClearScreenSendsTheModesClearAndLeavesTheLocalColourAsTheCallerHasIt) {
    for (const ClearCase& c : {ClearCase{kAscii, "\f", 0x03}, ClearCase{kAnsi, "\x1B[0m\x1B[2J\x1B[H", 0x07},
                               ClearCase{kAvatar, "\f", 0x03}}) {
        OutputDoor out(c.mode);
        // Starts with text on row 10, the cursor away from home and attribute 0x4E, so each of the
        // checks below fails if the clear does nothing.
        out.door.screen.InterpretText("\x1B[10;10Hleft over" + Bytes({22, 1, 0x4E}));
        ClearScreen(out.door);
        EXPECT_EQ(out.platform.sent, c.sent) << c.mode;
        EXPECT_EQ(out.door.screen.Attribute(), c.attributeAfter) << c.mode;
        EXPECT_EQ(out.door.screen.CursorRow(), 1) << c.mode;
        EXPECT_EQ(out.door.screen.CursorColumn(), 1) << c.mode;
        EXPECT_EQ(out.door.video.RowText(10), std::string(80, ' ')) << c.mode;
    }
}

// The expected places follow p = (80 - length) / 2, rounded down: 3 characters give 38 and 10 give
// 35. The prefix is what CentredText puts before the text.
struct CentreCase {
    const char* what;
    int mode;
    size_t length;
    std::string prefix;
    int column;  // where the text lands when printed from column 1 (0: not checked)
};
void PrintTo(const CentreCase& c, std::ostream* os) { *os << c.what; }

class CentredTextBytes : public ::testing::TestWithParam<CentreCase> {};

TEST_P(CentredTextBytes, PrefixPlacesTheTextAndNothingIsSent) {
    const CentreCase& c = GetParam();
    OutputDoor out(c.mode);
    // Row 5 turns up in the AVATAR prefixes, since that move names an absolute row and takes it
    // from the local cursor. Column 1 is where the relative ANSI moves count from.
    out.door.screen.SetCursor(5, 1);
    const std::string text(c.length, 'T');
    const std::string centred = CentredText(out.door, text);
    EXPECT_EQ(centred, c.prefix + text);
    EXPECT_EQ(out.platform.sent, "");
    if (c.column == 0) return;
    // Printing sends bytes, so it has to come after the check that CentredText itself sent
    // nothing.
    PrintText(out.door, centred);
    // find counts from 0 and the case's column from 1, hence the subtraction.
    EXPECT_EQ(out.door.video.RowText(5).find('T'), static_cast<size_t>(c.column - 1));
}

// The edges come from p getting small. At 78 characters p is 1, so ANSI moves forward 0, which
// terminals take as 1, and the text lands in column 2. At 79 p is 0 and p - 1 would be negative,
// so the move is dropped. AVATAR has no such relative move; its column is held at 1 or more,
// because a column byte of 0 or less names no place on the screen.
INSTANTIATE_TEST_SUITE_P(
    Output, CentredTextBytes,
    ::testing::Values(
        CentreCase{"AVATAR goes to the local row, column p", kAvatar, 3, Bytes({22, 8, 5, 38}), 38},
        CentreCase{"ANSI moves forward p - 1", kAnsi, 3, Bytes({0x1B, 0x5B, 0x33, 0x37, 0x43}), 38},
        CentreCase{"ASCII CR and forward p, the text at p + 1", kAscii, 3, "\r\x1B[38C", 39},
        CentreCase{"even length", kAnsi, 10, "\x1B[34C", 35},
        CentreCase{"ANSI 78 bytes: forward 0 still moves one", kAnsi, 78, "\x1B[0C", 2},
        CentreCase{"ANSI 79 bytes: no move rather than a minus sign", kAnsi, 79, "", 0},
        CentreCase{"ANSI longer than the screen: no move", kAnsi, 100, "", 0},
        CentreCase{"ASCII longer than the screen: no move", kAscii, 100, "\r", 0},
        CentreCase{"AVATAR 80 bytes: column 1, not 0", kAvatar, 80, Bytes({22, 8, 5, 1}), 1},
        CentreCase{"AVATAR longer than the screen: column 1, not below", kAvatar, 100, Bytes({22, 8, 5, 1}), 0}));

TEST(Output, PrintTextSendsTheWholeTextThenShowsItAndPlacesTheCursorOnce) {
    OutputDoor out(kAnsi);
    // Setting up the door may already have presented the screen, so the count is compared with
    // this starting value, not with zero.
    const int presentsBefore = out.platform.presents;
    PrintText(out.door, "\x1B[3;7Hhi");
    EXPECT_EQ(out.platform.sent, "\x1B[3;7Hhi");
    EXPECT_EQ(out.door.video.RowText(3).substr(6, 2), "hi");
    // The video cursor counts from 0 while the sequence counts from 1: after two characters from
    // (3, 7) the cursor stands at (3, 9), which is (2, 8) here.
    EXPECT_EQ(out.door.video.CursorRow(), 2);
    EXPECT_EQ(out.door.video.CursorColumn(), 8);
    EXPECT_EQ(out.platform.presents, presentsBefore + 1);
}

TEST(Output, EmptyTextSendsNothingButStillPlacesTheCursor) {
    OutputDoor out(kAvatar);
    // SetCursor moves the local screen's cursor alone. The empty print is what carries the
    // position to the video cursor, where (4, 9) reads as (3, 8).
    out.door.screen.SetCursor(4, 9);
    const int presentsBefore = out.platform.presents;
    PrintText(out.door, "");
    EXPECT_EQ(out.platform.sent, "");
    EXPECT_EQ(out.door.video.CursorRow(), 3);
    EXPECT_EQ(out.door.video.CursorColumn(), 8);
    EXPECT_EQ(out.platform.presents, presentsBefore + 1);
}

// With a limit of zero seconds the time is already up. PrintText then ends the program by throwing
// ProgramEnded, even for empty text, so callers that must still print after that point need
// PrintUntimed.
TEST(Output, PrintTextRunsTheTimeCheckAndPrintUntimedDoesNot) {
    OutputDoor out(kAnsi);
    out.door.time.limitSeconds = 0;
    out.door.time.startMark = 0;
    EXPECT_NO_THROW(PrintUntimed(out.door, ""));
    EXPECT_THROW(PrintText(out.door, ""), ProgramEnded);
}

TEST(Output, WithoutALineTheLocalScreenStillShowsEverything) {
    OutputDoor out(kAnsi, false);
    PrintLine(out.door, "local only");
    PrintUntimed(out.door, "more");
    EXPECT_EQ(out.platform.sent, "");
    EXPECT_EQ(out.door.video.RowText(1).substr(0, 10), "local only");
    EXPECT_EQ(out.door.video.RowText(2).substr(0, 4), "more");
}

// The bell skips the local screen: no glyph is drawn, the cursor stays, and nothing is presented.
TEST(Output, BellGoesToTheCallerOnly) {
    OutputDoor out(kAnsi);
    const int presentsBefore = out.platform.presents;
    SendBell(out.door);
    EXPECT_EQ(out.platform.sent, "\a");
    EXPECT_EQ(out.door.screen.CursorColumn(), 1);
    EXPECT_EQ(out.door.video.CharacterAt(1, 1), ' ');
    EXPECT_EQ(out.platform.presents, presentsBefore);
}

// PrintLine and NewLines(2) make three line ends, which puts "xyz" on row 4. EraseBack(2) sends
// backspace, blank, backspace twice, wiping "z" and then "y". The counts of 0 and -3 for lines and
// -1 for erasing add nothing to the expected bytes.
TEST(Output, LineEndsAndEraseBackRepeatTheirTextAndNothingForZeroOrLess) {
    OutputDoor out(kAscii);
    PrintLine(out.door, "ab");
    NewLines(out.door, 2);
    NewLines(out.door, 0);
    NewLines(out.door, -3);
    PrintText(out.door, "xyz");
    EraseBack(out.door, 2);
    EraseBack(out.door, -1);
    EXPECT_EQ(out.platform.sent, "ab\r\n\r\n\r\nxyz\b \b\b \b");
    EXPECT_EQ(out.door.screen.CursorRow(), 4);
    EXPECT_EQ(out.door.video.RowText(4).substr(0, 3), "x  ");
}

TEST(Output, NumberTexts) {
    struct Case {
        long n;
        std::string plain, signedText;
    };
    // SignedNumberText gives numbers from zero up a blank where the minus sign would stand, so 7
    // and -5 take the same width. The last two values are the ends of the signed 16-bit range.
    for (const Case& c : {Case{0, "0", " 0"}, Case{7, "7", " 7"}, Case{-5, "-5", "-5"},
                          Case{32767, "32767", " 32767"}, Case{-32768, "-32768", "-32768"}}) {
        EXPECT_EQ(NumberText(c.n), c.plain);
        EXPECT_EQ(SignedNumberText(c.n), c.signedText);
    }
}

TEST(Output, CurrentColourSplitsTheAttributeAndBlinkShowsAsABackgroundAbove7) {
    OutputDoor out(kAvatar);
    // 0x9E splits into 14 in the low four bits and 9 in the high four, where 9 is blue (1) plus
    // the blink bit (8). Code that compares backgrounds must expect values up to 15.
    out.LocalAttribute(0x9E);
    const Colour colour = CurrentColour(out.door);
    EXPECT_EQ(colour.foreground, 14);
    EXPECT_EQ(colour.background, 9);
}

TEST(Output, MonochromeConsoleIgnoresColoursWhileTheCallerGetsThem) {
    TestPlatform platform;
    // The adapter is set before the door is built and prepared. OutputDoor does both in its
    // constructor and leaves no place for this, so the test builds its own door.
    platform.adapter = 1;
    Door door{platform};
    PrepareDoor(door, platform, kAnsi);
    SetColour(door, 4, 0);
    EXPECT_EQ(platform.sent, "\x1B[31m");
    EXPECT_EQ(door.screen.Attribute(), 0x07);
}


// --- An ASCII caller reads the screen as lines ---

const std::string kWait = "<wait>";  // the door waits for a key: what was drawn goes

// The avatar flag goes to ResetLocalScreen and decides whether the local screen obeys AVATAR
// commands, which changes the text the caller gets.
struct AsciiCase {
    const char* what;
    std::string shown;  // already on the local screen (nothing sent), from (1, 1)
    std::vector<std::string> texts;  // printed one by one from (1, 1), or kWait
    std::string sent;   // by the next wait
    bool avatar = true;
};
void PrintTo(const AsciiCase& c, std::ostream* os) { *os << c.what; }

class AsciiCallerStream : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiCallerStream, IsTheScreensTextAsLines) {
    const AsciiCase& c = GetParam();
    OutputDoor out(kAscii);
    out.door.screen.ResetLocalScreen(false, c.avatar);
    out.door.screen.InterpretText(c.shown);
    // The shown text moved the local cursor, but the caller received none of it. Going back to (1,
    // 1) puts the local cursor where the caller's still stands; otherwise the first text would
    // count as placed elsewhere.
    out.door.screen.SetCursor(1, 1);
    for (const std::string& text : c.texts) {
        // The marker is recognised by its value, so a case can't print the text "<wait>" itself.
        if (text == kWait) FlushCallerLines(out.door);
        else PrintText(out.door, text);
    }
    // Text drawn away from the caller's cursor is held until a wait, so without this last flush
    // cases such as "Hello" at (5, 10) would see nothing sent.
    FlushCallerLines(out.door);
    EXPECT_EQ(out.platform.sent, c.sent);
}

// Gaps within a row are kept by column: "Name" fills columns 4 to 7 and "12" starts at 38, so 30
// blanks stand between. A changed figure brings its phrase along: the new "4 " at column 21 sends
// "Races left today 4 ", but not "Cash", which lies beyond two blanks. A line stays open when the
// cursor waits right after it, as with "Hello", so typing can go on there; rows drawn as 9 and
// then 3 are both closed with CR LF.
INSTANTIATE_TEST_SUITE_P(
    Output, AsciiCallerStream,
    ::testing::Values(
        AsciiCase{"text where the caller's cursor stands goes as it is, glyphs as look-alikes", "",
                  {"\xC9\xCD\xBB ok\r\n", "\xC5\xDB\xB0\xB2\x82\xA5\x9A", Bytes({3, 24, 127})}, "+-+ ok\r\n+###eNU*^^"},
        AsciiCase{"text placed elsewhere waits for the wait, the move left out", "", {ESC + "[5;10HHello"}, "Hello"},
        AsciiCase{"rows go top to bottom, one line each, in whatever order drawn", "",
                  {ESC + "[9;5Hsecond", ESC + "[3;20Hfirst"}, "first\r\nsecond\r\n"},
        AsciiCase{"two pieces on one row are one line, the gap between kept", "",
                  {ESC + "[8;4HName", ESC + "[8;38H12"}, "Name" + std::string(30, ' ') + "12"},
        AsciiCase{"leading and trailing blanks of a row's drawing go", "",
                  {ESC + "[9;29H   Place your Bet   "}, "Place your Bet\r\n"},
        AsciiCase{"blanking is no line", "", {ESC + "[19;20H" + std::string(42, ' ')}, ""},
        AsciiCase{"a change inside a phrase is read with the phrase", "\r\n\r\n   Races left today 5  Cash",
                  {ESC + "[3;21H4 "}, "Races left today 4 "},
        AsciiCase{"colours, line clears and saves are left out", "",
                  {ESC + "[1;33;44m" + ESC + "[K" + ESC + "[s" + "ok"}, "ok"},
        AsciiCase{"a move back, cut between two texts, starts a line", "", {"ab" + ESC + "[1", "Dx"}, "ab\r\nx"},
        AsciiCase{"a form feed sends what was drawn first", "", {ESC + "[5;5Hx", "\fy"}, "x\fy"},
        AsciiCase{"a line printed away from the caller's cursor is a line at once", "",
                  {ESC + "[9;51H", "Warning!\r\n", ESC + "[2;1H"}, "Warning!\r\n"},
        AsciiCase{"typing at a prompt echoes in place, Backspace as BS blank BS", "",
                  {ESC + "[13;32HAmount:", kWait, "1", "2", "\b \b", "3\r\n"}, "Amount:12\b \b3\r\n"},
        AsciiCase{"a prompt's last blank comes before the echo", "",
                  {ESC + "[13;32HName: ", kWait, "a"}, "Name: a"},
        AsciiCase{"the bell rings and the line stays in step", "", {"\a", "x"}, "\ax"},
        // The bytes the local screen reads again after a sequence it drops reach the caller too.
        AsciiCase{"a byte that cuts a sequence short is sent as text", "", {ESC + "[5Xok"}, "Xok"},
        AsciiCase{"ESC and a letter: the letter is sent", "", {ESC + "Aok"}, "Aok"},
        AsciiCase{"music's M without F: the byte is sent", "", {ESC + "[MBok"}, "Bok"},
        AsciiCase{"a CR cutting a sequence moves the caller's cursor too", "", {"ab" + ESC + "[5\rcd"}, "ab\rcd"},
        AsciiCase{"a form feed cutting a sequence clears for the caller too", "", {ESC + "[5;5Hx", ESC + "[\fy"},
                  "x\fy"},
        AsciiCase{"an unknown AVATAR command's byte is sent", "", {Bytes({22}) + "Zok"}, "Zok"},
        AsciiCase{"AVATAR off: ^V and ^Y are dropped, as on the local screen", "", {Bytes({22, 'o', 25, 'k'})}, "ok",
                  false}));

TEST(Output, AsciiCallerHintsMarkMoreSayLinesAndLeaveTheConsolesOwnOut) {
    OutputDoor out(kAscii);
    PrintText(out.door, ESC + "[4;1HYour horse: None  Bet: 0  Cash: 1000");
    FlushCallerLines(out.door);
    // The figure starts in column 33, after the 32 characters up to "Cash: ". The blank after 990
    // wipes the last digit of 1000.
    PrintText(out.door, ESC + "[4;33H990 ");
    // Must come before the flush, which is when the held row is sent. The 1 and 80 are the first
    // and last columns to be read.
    MarkForCaller(out.door, 4, 1, 80);  // the whole header, not the figure alone
    PrintForConsole(out.door, ESC + "[6;1Hfor the sysop");
    FlushCallerLines(out.door);
    SayToCaller(out.door, "They're off \xAF");
    PrintText(out.door, ESC + "[9;1HMore ");
    // No flush follows "More ", so this call has to send the waiting text itself and then end the
    // line.
    StartCallerLine(out.door);
    EXPECT_EQ(ReadAsLines(out.platform.sent),
              (std::vector<std::string>{"Your horse: None  Bet: 0  Cash: 1000", "Your horse: None  Bet: 0  Cash: 990",
                                        "They're off >", "More"}));
    EXPECT_EQ(out.platform.sent.substr(out.platform.sent.size() - 2), "\r\n") << "a line of its own begins";
}

TEST(Output, AsciiCallerGetsLookAlikesWhileTheLocalScreenKeepsItsRealGlyphsAndMoves) {
    OutputDoor out(kAscii);
    // The four glyphs fill columns 1 to 4 and leave the cursor at 5; three back is column 2, where
    // X replaces the second glyph. The caller can't have sent text overwritten this way, so X
    // arrives on a line of its own.
    PrintText(out.door, "\xC9\xCD\xCD\xBB" + ESC + "[3DX");
    EXPECT_EQ(out.door.video.RowText(1).substr(0, 4), "\xC9X\xCD\xBB");
    EXPECT_EQ(out.door.screen.CursorColumn(), 3);
    EXPECT_EQ(out.door.video.CursorColumn(), 2);  // the hardware cursor follows the local screen
    FlushCallerLines(out.door);
    EXPECT_EQ(out.platform.sent, "+--+\r\nX");
}

// A repaint: the screen, then the prompt the cursor waits after, where typing goes on.
TEST(Output, AsciiCallerGetsTheWholeScreenAsLinesAndTypingGoesOnAfterThePrompt) {
    for (const bool atPrompt : {true, false}) {
        OutputDoor out(kAscii);
        PrintText(out.door, ESC + "[2;4HYour horse: None" + ESC + "[9;30H> Place your Bet <" + ESC + "[13;32HAmount:");
        // Column 47 holds the "<" that closes "> Place your Bet <", which starts at column 30. The
        // 5 typed there replaces it, giving "> Place your Bet 5".
        if (!atPrompt) PrintText(out.door, ESC + "[9;47H");
        FlushCallerLines(out.door);
        // Drops what the drawing itself sent, leaving the repaint and the typing to be compared.
        out.platform.sent.clear();
        SendScreenAsLines(out.door, 23);
        PrintText(out.door, "5");
        FlushCallerLines(out.door);
        // A repaint keeps the blanks to the left of a row, unlike ordinary drawing: text from
        // column 4 gets 3 blanks, from 30 gets 29 and from 32 gets 31.
        std::vector<std::string> expected = {"   Your horse: None", std::string(29, ' ') + "> Place your Bet <",
                                             std::string(31, ' ') + "Amount:"};
        // The row with the prompt appears twice: once in its place on the screen, then alone as
        // the last line, where the typed 5 joins it.
        expected.push_back(atPrompt ? "Amount:5" : "> Place your Bet 5");
        EXPECT_EQ(ReadAsLines(out.platform.sent), expected)
            << "at the prompt: " << atPrompt;
    }
}

// A repaint where the cursor waits inside a picture's row: it ends with the prompt and what
// was typed alone, so a Backspace and the next digit echo in place after it; a bar's chosen
// choice is no prompt, and is read with the bar, not again alone.
TEST(Output, AsciiRepaintEndsWithThePromptAloneWhereTheCursorWaitsInsideAPictureRow) {
    struct WaitCase {
        const char* what;
        std::string drawing;
        std::string typed;
        std::string lastLine;
    };
    // In the first case the backspace removes the 2 of "Amount:12" and the 5 follows, giving
    // "Amount:15" with none of the rails from the same row. In the second, "[Yes]" fills columns
    // 34 to 38 and the cursor stands at 39, right after it as after a prompt. The last line must
    // still be the whole bar with its 33 leading blanks; a repeated "[Yes]" would take its place.
    const WaitCase cases[] = {
        {"the stake field between the course's rails", ESC + "[13;1H::|5" + ESC + "[13;68H|        :" + ESC + "[13;32HAmount:12",
         "\b \b5", "Amount:15"},
        {"a Yes/No bar, the cursor after its first choice", ESC + "[20;34H[Yes]   No" + ESC + "[20;39H", "",
         std::string(33, ' ') + "[Yes]   No"},
    };
    for (const WaitCase& c : cases) {
        OutputDoor out(kAscii);
        PrintText(out.door, c.drawing);
        FlushCallerLines(out.door);
        out.platform.sent.clear();
        SendScreenAsLines(out.door, 23);
        PrintText(out.door, c.typed);
        FlushCallerLines(out.door);
        const std::vector<std::string> lines = ReadAsLines(out.platform.sent);
        // ASSERT stops the test here, because calling back() on an empty vector is undefined
        // behaviour.
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.back(), c.lastLine) << c.what << ": " << ::testing::PrintToString(out.platform.sent);
    }
}

}  // namespace
}  // namespace gw::testing
