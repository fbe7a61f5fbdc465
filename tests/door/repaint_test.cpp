/*
 * Checks the repaint that redraws a caller's screen from a ScreenRecord, in its ANSI and its
 * AVATAR form. Byte tables feed hand-made records to AnsiRepaint and AvatarRepaint and compare the
 * output exactly, so a harmless-looking change of encoding fails here. The round trip then plays a
 * repaint into a second, littered door and compares cells, cursor and colour. The last test sends
 * the repaint keys through the reading functions and expects one repaint on the line and no key
 * for the game.
 */
#include "door/repaint.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/door.h"
#include "door/input.h"
#include "support/door_harness.h"

namespace gw {
namespace {

using testing::DoorHarness;

// A std::string and not a literal, because joining with + needs a string object on one side.
const std::string kEsc = "\x1B";
constexpr char kV = 22;  // AVATAR's lead byte

// Appends byte by byte, so a control byte needs no escape in a literal, where hex digits after it
// would be read as part of the same escape.
std::string Avatar(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// A blank screen in grey on black, the cursor home, written into cell by cell.
struct Screen {
    // Cells lie in pairs, the character at the even index and its attribute at the odd one, hence
    // the step of two.
    Screen() {
        for (size_t i = 0; i < record.cells.size(); i += 2) {
            record.cells[i] = ' ';
            record.cells[i + 1] = 0x07;
        }
    }
    // Row and column count from 1. With 80 columns, row 2 column 5 is cell 84, so its character is
    // at index 168 and its attribute at 169. Nothing is clipped: text past column 80 runs on into
    // the next row. The record's cursor does not move.
    Screen& Put(int row, int column, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t at = static_cast<size_t>(((row - 1) * kScreenColumns + column - 1 + static_cast<int>(i)) * 2);
            record.cells[at] = static_cast<uint8_t>(text[i]);
            record.cells[at + 1] = attribute;
        }
        return *this;
    }
    // Sets where the repaint must leave the cursor and the pen, and touches no cell. Without this
    // call the record's own defaults stand, which the blank-screen AVATAR case expects to be row
    // 1, column 1 and 0x07.
    Screen& Cursor(int row, int column, uint8_t attribute) {
        record.row = row;
        record.column = column;
        record.attribute = attribute;
        return *this;
    }
    ScreenRecord record;
};

// The bytes that draw one row: from its go-to up to the next row's (the last
// row's run on to the end). Rows above a row under test are blank, so the pen
// is grey on black when it starts.
std::string AnsiRowBytes(const std::string& repaint, int row) {
    // Row 1 is reached by the bare home sequence, without a number. For row 23 no go-to for row 24
    // exists, so the result also holds the closing colour and cursor bytes.
    const std::string start = row == 1 ? kEsc + "[H" : kEsc + "[" + std::to_string(row) + "H";
    const size_t from = repaint.find(start);
    const size_t to = repaint.find(kEsc + "[" + std::to_string(row + 1) + "H", from);
    if (from == std::string::npos) return "<no row>";
    return repaint.substr(from + start.size(), to == std::string::npos ? std::string::npos : to - from - start.size());
}

// Each case starts from a blank Screen, changes it with draw and compares the bytes of one row
// only.
struct AnsiRowCase {
    const char* name;
    std::function<void(Screen&)> draw;
    int row;
    std::string bytes;
};

// Attribute 0x1E splits into background 1 and foreground 14, which is bright plus 6. ANSI orders
// its colours differently, so 6 becomes 33 and blue becomes 44: "0;1;33;44". Bright, blink and a
// background go away by a reset, while 0x0A to 0x0C sends just "31". A blank shows no foreground,
// so 0x0A may stay on for the erase of grey blanks.
TEST(AnsiRepaint, EachRowIsItsCellsOneColourChangeARunAndItsTrailingBlanksErased) {
    const AnsiRowCase cases[] = {
        {"a blank row: the colour set once, then erased", [](Screen&) {}, 1, kEsc + "[0m" + kEsc + "[K"},
        {"bright on blue, back to grey for the erase",
         [](Screen& s) { s.Put(1, 1, "Hi", 0x1E); }, 1,
         kEsc + "[0;1;33;44mHi" + kEsc + "[0m" + kEsc + "[K"},
        {"blanks inside a run and after it keep the run's colour",
         [](Screen& s) { s.Put(1, 3, "a", 0x0A).Put(1, 5, "b", 0x0A); }, 1,
         kEsc + "[0m  " + kEsc + "[1;32ma b" + kEsc + "[K"},
        {"a colour change sends only what changed",
         [](Screen& s) { s.Put(1, 1, "a", 0x0A).Put(1, 2, "b", 0x0C).Put(1, 3, "c", 0x4C); }, 1,
         kEsc + "[0;1;32ma" + kEsc + "[31mb" + kEsc + "[41mc" + kEsc + "[0m" + kEsc + "[K"},
        {"trailing blanks on blue are erased in blue",
         [](Screen& s) { s.Put(1, 1, "x", 0x07).Put(1, 2, std::string(79, ' '), 0x17); }, 1,
         kEsc + "[0mx" + kEsc + "[44m" + kEsc + "[K"},
        {"blink is set, and only a reset takes it away",
         [](Screen& s) { s.Put(1, 1, "!", 0x87).Put(1, 2, "?", 0x07); }, 1,
         kEsc + "[0;5m!" + kEsc + "[0m?" + kEsc + "[K"},
        {"a row full to the last column has no erase",
         [](Screen& s) { s.Put(2, 1, std::string(80, 'z'), 0x07); }, 2, std::string(80, 'z')},
        {"a byte a terminal acts on goes as a blank",
         [](Screen& s) { s.Put(1, 1, std::string("a\x1B" "b\rc", 5), 0x07); }, 1,
         kEsc + "[0ma b c" + kEsc + "[K"},
        {"the window's last cell is never drawn: it would scroll",
         [](Screen& s) { s.Put(23, 78, "xyz", 0x07); }, 23,
         std::string(77, ' ') + "xy" + kEsc + "[K" + kEsc + "[H"},
    };
    for (const AnsiRowCase& c : cases) {
        Screen screen;
        c.draw(screen);
        EXPECT_EQ(AnsiRowBytes(AnsiRepaint(screen.record), c.row), c.bytes) << c.name;
    }
}

// From the grey pen, 0x4F needs only bright and the red background, as its foreground 7 is already
// set. The colour goes out before the cursor's go-to.
TEST(AnsiRepaint, EndsWithTheLocalColourAndCursor) {
    Screen screen;
    screen.Cursor(12, 34, 0x4F);
    const std::string repaint = AnsiRepaint(screen.record);
    const std::string tail = kEsc + "[23H" + kEsc + "[K" + kEsc + "[1;41m" + kEsc + "[12;34H";
    // Stops here if the repaint is too short: the subtraction below would wrap and substr would
    // throw.
    ASSERT_GE(repaint.size(), tail.size());
    EXPECT_EQ(repaint.substr(repaint.size() - tail.size()), tail);
}

struct AvatarCase {
    const char* name;
    std::function<void(Screen&)> draw;
    std::string bytes;
};

// Lead byte and 8 go to a row and column, lead byte and 1 set an attribute. After the form feed
// the pen counts as 0x03, so cases drawn in 0x03 send no attribute and the blank screen must send
// its 0x07. In the gap case the single blank after "a" is written out, but the eight from column 4
// to 11 are skipped by a go-to.
TEST(AvatarRepaint, FormFeedThenOnlyWhatIsNotBlankWithGoToAndAttribute) {
    const AvatarCase cases[] = {
        {"a blank screen: the form feed and the cursor", [](Screen&) {},
         "\f" + Avatar({kV, 1, 0x07, kV, 8, 1, 1})},
        {"a word in colour",
         [](Screen& s) { s.Put(2, 5, "ab", 0x1F).Cursor(3, 1, 0x07); },
         "\f" + Avatar({kV, 8, 2, 5, kV, 1, 0x1F}) + "ab" + Avatar({kV, 1, 0x07, kV, 8, 3, 1})},
        {"a short gap goes as blanks, a long one by a go-to",
         [](Screen& s) { s.Put(1, 1, "a b", 0x03).Put(1, 12, "c", 0x03).Cursor(1, 1, 0x03); },
         "\f" + Avatar({kV, 8, 1, 1}) + "a b" + Avatar({kV, 8, 1, 12}) + "c" + Avatar({kV, 8, 1, 1})},
        {"blanks on a background are drawn",
         [](Screen& s) { s.Put(4, 1, "  ", 0x40).Cursor(1, 1, 0x03); },
         "\f" + Avatar({kV, 8, 4, 1, kV, 1, 0x40}) + "  " + Avatar({kV, 1, 0x03, kV, 8, 1, 1})},
        {"the window's last cell is never drawn",
         [](Screen& s) { s.Put(23, 80, "z", 0x03).Cursor(1, 1, 0x03); }, "\f" + Avatar({kV, 8, 1, 1})},
    };
    for (const AvatarCase& c : cases) {
        Screen screen;
        c.draw(screen);
        EXPECT_EQ(AvatarRepaint(screen.record), c.bytes) << c.name;
    }
}

// A screen drawn with most of what the game uses: colours, bright, blink,
// backgrounds, glyphs of the control range and above 127, a row to its end.
void DrawBusyScreen(Door& door) {
    // The eleven green blanks from column 70 end exactly at column 80, and row 10 is filled to its
    // end. The closing sequences leave a cyan pen at row 12, column 40, which the round trip reads
    // back.
    door.screen.InterpretText(kEsc + "[1;33;44m Gallopwinds " + kEsc + "[0m\x01\x03\xDB\xB1" + kEsc + "[5;31m!" +
                              kEsc + "[0m" + kEsc + "[3;70H" + kEsc + "[42m" + std::string(11, ' ') + kEsc +
                              "[0m" + kEsc + "[10;1H" + std::string(80, '\xC4') + kEsc + "[22;2H" + kEsc +
                              "[1;37;41mBet: 5 " + kEsc + "[0;36m" + kEsc + "[12;40H");
}

// The parameter is the graphics mode given to both harnesses: 1 for ANSI, 2 for AVATAR.
class RepaintRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RepaintRoundTrip, AWipedScreenGetsEveryCellTheCursorAndTheColourBack) {
    DoorHarness drawn(GetParam());
    DrawBusyScreen(drawn.door);
    const ScreenRecord record = RecordScreen(drawn.door);
    DoorHarness wiped(GetParam());
    // Litter in a foreign colour covers rows 1 to 11 and 20 columns of row 12, so a blank that the
    // repaint fails to clear there shows up as '#'.
    wiped.door.screen.InterpretText(kEsc + "[1;35;46m" + std::string(900, '#') + kEsc + "[7;7H");
    wiped.door.screen.InterpretText(GetParam() == 1 ? AnsiRepaint(record) : AvatarRepaint(record));
    for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const uint8_t character = drawn.door.video.CharacterAt(row, column);
            EXPECT_EQ(wiped.door.video.CharacterAt(row, column), character) << row << "," << column;
            const int shown = character == ' ' ? 0xF0 : 0xFF;  // a blank shows no foreground
            EXPECT_EQ(wiped.door.video.AttributeAt(row, column) & shown,
                      drawn.door.video.AttributeAt(row, column) & shown)
                << row << "," << column;
        }
    }
    EXPECT_EQ(wiped.door.screen.CursorRow(), 12);
    EXPECT_EQ(wiped.door.screen.CursorColumn(), 40);
    EXPECT_EQ(wiped.door.screen.Attribute(), drawn.door.screen.Attribute());
}

INSTANTIATE_TEST_SUITE_P(Modes, RepaintRoundTrip, ::testing::Values(1, 2),
                         [](const auto& tc) { return tc.param == 1 ? "Ansi" : "Avatar"; });

// --- Ctrl-L and Ctrl-R at a key wait ---

struct RepaintKeyCase {
    const char* name;
    std::string key;
    // True queues the key at the sysop's keyboard, false on the caller's line.
    bool local;
    std::function<std::string(Door&)> read;
};

// Stands in for a menu's loop. An empty key means there is nothing for the game yet, so it waits
// again.
std::string ReadDecoded(Door& door) {
    for (;;) {
        WaitForInput(door);
        std::string key = PollKeyDecoded(door);
        if (!key.empty()) return key;
    }
}

TEST(RepaintKey, RepaintsTheScreenAndIsNoKeyWhereverAKeyIsRead) {
    const RepaintKeyCase cases[] = {
        {"the caller's Ctrl-L at a raw read", "\x0C", false, GetKey},
        {"the caller's Ctrl-R at a raw read", "\x12", false, GetKey},
        {"the caller's Ctrl-L at a decoded read", "\x0C", false, GetKeyDecoded},
        {"the caller's Ctrl-R at a menu's read", "\x12", false, ReadDecoded},
        {"the sysop's Ctrl-L at a raw read", "\x0C", true, GetKey},
        {"the sysop's Ctrl-R at a menu's read", "\x12", true, ReadDecoded},
    };
    for (const RepaintKeyCase& c : cases) {
        DoorHarness h(1);
        h.door.screen.InterpretText(kEsc + "[5;5Hpicture");
        if (c.local) {
            h.platform.QueueLocalKey(c.key);
        } else {
            h.platform.QueueReceived(c.key);
        }
        // Gives the read a real key to return 5 ticks later. If the repaint key counted as a key,
        // the read would return it instead of "k".
        h.platform.AfterWaited(5, [&] { h.platform.QueueReceived("k"); });
        std::string key;
        EXPECT_FALSE(h.Run([&] { key = c.read(h.door); }).has_value()) << c.name;
        EXPECT_EQ(key, "k") << c.name;
        // Equality also shows that the repaint was sent once, and that neither the picture drawn
        // above nor the "k" put bytes on the line.
        EXPECT_EQ(h.platform.sent, AnsiRepaint(RecordScreen(h.door))) << c.name;
    }
}

}  // namespace
}  // namespace gw
