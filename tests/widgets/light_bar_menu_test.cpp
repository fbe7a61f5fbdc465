/*
 * Plays scripted keys into LightBarMenu and checks the item number it returns, counted from 1,
 * along with what it draws. Keys come from the local keyboard or the caller's line and fall into
 * three kinds: those that move the arrows, Enter, and hot keys matching an item's first character.
 * Much of the key table guards the border between them, because the bytes of a cursor or function
 * key contain letters and digits that mean something else on their own. The remaining tests pin
 * the arrow drawing, the layout worked out from the longest item, and the plain-text form for
 * ASCII callers.
 */
#include "widgets/light_bar_menu.h"

#include <algorithm>

#include "door/output.h"
#include "support/plain_reading.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

const std::string kMainTitle = "\xB5 Gallopwinds \xC6";
// The first characters B, P, A and Q are the hot keys the tests rely on. The longest item, the
// first at 18 characters, sets the width of the menu and so the columns expected below.
const std::vector<std::string> kMainItems = {"Bang! they're off!", "Place your Bet",
                                             "Adjust Race Speed", "Quit to BBS"};

// A key from the local keyboard, or bytes from the caller's line.
struct Key {
    // One entry may hold several keys or part of one; the bytes are queued exactly as given.
    std::string bytes;
    bool local;
};
Key Local(const std::string& k) { return {k, true}; }
Key Caller(const std::string& k) { return {k, false}; }

class LightBarMenuTest : public WidgetTest {
protected:
    // Everything is queued before the menu starts, because the call does not return until an item
    // is chosen. A key list therefore has to end in Enter or a hot key, or be completed by input
    // queued elsewhere in the test.
    void Queue(const std::vector<Key>& keys) {
        for (const Key& k : keys) {
            if (k.local) {
                platform.QueueLocalKey(k.bytes);
            } else {
                platform.QueueReceived(k.bytes);
            }
        }
    }
    int MainMenu(const std::vector<Key>& keys) {
        Queue(keys);
        // Four items in colour 15 with hot characters in 10, on background 4, with the frame's top
        // border on row 7 in style 2. The items then start two rows down, on row 9.
        return LightBarMenu(door, kMainTitle, kMainItems, 4, 15, 10, 4, 7, 2, false);
    }
    // The arrows' bytes for the main menu: blanks on the old row, marks on the new.
    static std::string ArrowBytes(int oldRow, int newRow) {
        // Columns 30 and 51 hold for the main menu alone. Writing "<" leaves the cursor in column
        // 52, and the closing one-column step back puts it on the arrow again.
        return Csi(std::to_string(oldRow) + ";30H") + " " + Csi(std::to_string(oldRow) + ";51H") +
               " " + Csi(std::to_string(newRow) + ";30H") + ">" +
               Csi(std::to_string(newRow) + ";51H") + "<" + Csi("D");
    }
};

struct MenuKeysCase {
    const char* name;
    std::vector<Key> keys;
    int chosen;
};

TEST_F(LightBarMenuTest, KeysMoveWrapAndChoose) {
    // Many cases pass only if an escape sequence is taken whole. In "\x1B[1;5P" a loose 1 would
    // jump to the last item and a loose P would choose item 2; the expected 1 shows that neither
    // got through. Likewise the B ending application-mode down would choose item 1 instead of
    // moving to item 2.
    const MenuKeysCase cases[] = {
        {"enter at once", {Caller("\r")}, 1},
        {"down", {Local(KeyDown), Caller("\r")}, 2},
        {"up from the first wraps to the last", {Local(KeyUp), Caller("\r")}, 4},
        {"down from the last wraps to the first", {Local(KeyEnd), Local(KeyDown), Caller("\r")}, 1},
        {"keypad 8 is up", {Caller("8"), Caller("\r")}, 4},
        {"keypad 2 is down", {Caller("2"), Caller("2"), Caller("\r")}, 3},
        {"keypad 1 is end", {Caller("1"), Caller("\r")}, 4},
        {"home and keypad 7", {Local(KeyEnd), Local(KeyHome), Caller("\r")}, 1},
        {"keypad 7 goes home", {Caller("2"), Caller("7"), Caller("\r")}, 1},
        {"caller's cursor down", {Caller("\x1B[B"), Caller("\r")}, 2},
        {"caller's cursor up", {Caller("\x1B[A"), Caller("\r")}, 4},
        {"caller's end", {Caller("\x1B[K"), Caller("\r")}, 4},
        {"caller's end as xterm sends it", {Caller("\x1B[F"), Caller("\r")}, 4},
        {"caller's end key", {Caller("\x1B[4~"), Caller("\r")}, 4},
        {"caller's home key after end", {Caller("\x1B[K\x1B[1~"), Caller("\r")}, 1},
        {"application-mode down is down, never the hot key B", {Caller("\x1BOB"), Caller("\r")}, 2},
        {"application-mode up", {Caller("\x1BOA"), Caller("\r")}, 4},
        {"application-mode end, then home", {Caller("\x1BOF\x1BOH"), Caller("\r")}, 1},
        {"caller's right, left, insert, delete and page keys are ignored",
         {Caller("\x1B[C\x1B[D\x1BOC\x1B[2~\x1B[3~\x1B[5~\x1B[6~"), Caller("\r")}, 1},
        {"control-right ends in C, D or B and fires nothing",
         {Caller("\x1B[1;5C\x1B[1;5D\x1B[1;2B\x1B[1;5P"), Caller("\r")}, 1},
        {"function keys and a cursor report are ignored",
         {Caller("\x1BOP\x1BOQ\x1B[15~\x1B[[B\x1B[24;80R"), Caller("\r")}, 1},
        {"bracketed paste: markers ignored, a pasted hot key is typed",
         {Caller("\x1B[200~P\x1B[201~")}, 2},
        {"ESC and a hot key is the hot key", {Caller("\x1BQ")}, 4},
        {"hot key", {Caller("P")}, 2},
        {"hot key from elsewhere", {Local(KeyDown), Local(KeyDown), Caller("Q")}, 4},
        {"lower-case hot key does nothing", {Caller("b"), Caller("q"), Local(KeyDown), Caller("\r")}, 2},
        {"other keys are ignored", {Caller("x"), Local(std::string{'\0', ';'}), Caller("\r")}, 1},
        {"local right arrow is ignored", {Local(KeyRight), Caller("\r")}, 1},
    };
    for (const auto& c : cases) {
        Prepare(1);
        EXPECT_EQ(MainMenu(c.keys), c.chosen) << c.name;
    }
}

TEST_F(LightBarMenuTest, ApplicationModeKeyArrivingInPiecesIsStillOneKey) {
    Prepare(1);
    platform.QueueReceived("\x1BO");
    // The B arrives a tick after "\x1BO". Taken alone it is the first item's hot key and would
    // return 1, so the 2 proves the pieces were joined.
    platform.At(platform.ReadTickCount() + 1, [&] { platform.QueueReceived("B\r"); });
    EXPECT_EQ(MainMenu({}), 2);
}

TEST_F(LightBarMenuTest, SharedFirstCharacterAlwaysChoosesTheEarlierItem) {
    Prepare(1);
    platform.QueueLocalKey(KeyEnd);
    platform.QueueReceived("A");
    // The arrows stand on "Apple" when A arrives, yet "Alpha" is chosen: the search for a hot key
    // starts at the top of the list, not at the arrows.
    EXPECT_EQ(LightBarMenu(door, "t", {"Alpha", "Beta", "Apple"}, 3, 15, 10, 4, 5, 2, false), 1);
}

TEST_F(LightBarMenuTest, DigitHotKeyMovesTheArrowsFirstThenChooses) {
    Prepare(1);
    platform.QueueReceived("2");
    // w = 5, L = 37: arrows in columns 36 and 44; items on rows 7.. for top 5.
    EXPECT_EQ(LightBarMenu(door, "t", {"Alpha", "Beta", "2 big"}, 3, 15, 10, 4, 5, 2, false), 3);
    std::string moved = Csi("7;36H") + " " + Csi("7;44H") + " " + Csi("8;36H") + ">" +
                        Csi("8;44H") + "<" + Csi("D");
    EXPECT_TRUE(Sent(moved));
    EXPECT_FALSE(Sent(Csi("9;36H") + ">"));  // the chosen item's row never gets the arrows
}

TEST_F(LightBarMenuTest, HotKeyDoesNotMoveTheArrows) {
    Prepare(1);
    MainMenu({Caller("Q")});
    // Item 4 is on row 12. It is chosen while the arrows stay beside item 1 on row 9, so the
    // screen does not show which item a hot key picked.
    EXPECT_FALSE(Sent(Csi("12;30H") + ">"));
    EXPECT_EQ(CharAt(9, 30), '>');
}

TEST_F(LightBarMenuTest, ArrowsAreBlankedAndRedrawnWithTheCursorBackOnTheRightArrow) {
    Prepare(1);
    // Up from item 1 wraps from row 9 to row 12, so the old and new rows are not neighbours. The
    // blanking has to go by the row the arrows were on, not by the row next to the new one.
    MainMenu({Local(KeyUp), Caller("\r")});
    EXPECT_TRUE(Sent(ArrowBytes(8, 9)));   // first drawing blanks the row above item 1
    EXPECT_TRUE(Sent(ArrowBytes(9, 12)));  // up wraps to item 4 on row 12
    EXPECT_EQ(CharAt(9, 30), ' ');
    EXPECT_EQ(CharAt(9, 51), ' ');
    EXPECT_EQ(CharAt(12, 30), '>');
    EXPECT_EQ(CharAt(12, 51), '<');
    EXPECT_EQ(door.screen.CursorRow(), 12);
    EXPECT_EQ(door.screen.CursorColumn(), 51);
}

TEST_F(LightBarMenuTest, KeyThatMovesNothingRedrawsNoArrows) {
    Prepare(1);
    MainMenu({Caller("x"), Local(KeyRight), Caller("\r")});
    // No title or item contains ">", so the count equals the number of times the arrows were
    // drawn: once, when the menu opened.
    EXPECT_EQ(std::count(platform.sent.begin(), platform.sent.end(), '>'), 1);
}

TEST_F(LightBarMenuTest, MainMenuLayout) {
    Prepare(1);
    // A colour that the menu itself does not use, so the last check can tell a restored colour
    // from one left behind.
    SetColour(door, 12, 0);
    MainMenu({Caller("\r")});
    // Frame columns 28-53, rows 7-14; the title over the top border from column 30.
    EXPECT_EQ(CharAt(7, 28), 0xD5);
    // The border still shows in columns 29 and 45, on either side of the 15-character title, so
    // the title replaces just the cells it needs.
    EXPECT_EQ(CharAt(7, 29), 0xCD);
    EXPECT_EQ(RowText(7, 30, 44), kMainTitle);
    EXPECT_EQ(CharAt(7, 45), 0xCD);
    EXPECT_EQ(CharAt(7, 53), 0xB8);
    EXPECT_EQ(CharAt(14, 28), 0xD4);
    EXPECT_EQ(CharAt(14, 53), 0xBE);
    // A blank row separates the items from the border above and below. Four items on rows 9-12
    // therefore put the bottom border on row 14.
    EXPECT_EQ(RowText(8, 28, 53), "\xB3" + std::string(24, ' ') + "\xB3");
    EXPECT_EQ(RowText(13, 28, 53), "\xB3" + std::string(24, ' ') + "\xB3");
    EXPECT_EQ(RowText(9, 28, 53), "\xB3 > Bang! they're off! < \xB3");
    // Shorter items are padded to the full width: 3 blanks, 14 characters and 7 more blanks fill
    // the 24 inner columns.
    EXPECT_EQ(RowText(10, 28, 53), "\xB3   Place your Bet" + std::string(7, ' ') + "\xB3");
    EXPECT_EQ(RowText(11, 32, 48), "Adjust Race Speed");
    EXPECT_EQ(RowText(12, 32, 42), "Quit to BBS");
    // Hot characters in light green on red, the rest white on red.
    for (int row = 9; row <= 12; ++row) {
        // 0x4A is 10 on 4 and 0x4F is 15 on 4. Just the first character of an item gets the hot
        // colour.
        EXPECT_EQ(AttrAt(row, 32), 0x4A) << row;
        EXPECT_EQ(AttrAt(row, 33), 0x4F) << row;
        EXPECT_EQ(AttrAt(row, 52), 0x4F) << row;
    }
    EXPECT_EQ(AttrAt(9, 30), 0x4F);
    ExpectColour(12, 0);
}

TEST_F(LightBarMenuTest, HorseMenuLayout) {
    Prepare(1);
    std::vector<std::string> horses = {"Brown Sugar 3:1",         "Start Me Up 5:1",
                                       "Wild Horses 2:1",         "Paint It Black 1:1",
                                       "Ruby Tuesday 6:1",        "Gimme Shelter Again 4:1"};
    // The columns below hold only for a longest item of 23 characters, so the test stops here if
    // the list no longer provides one.
    ASSERT_EQ(horses[5].size(), 23u);
    platform.QueueReceived("\r");
    LightBarMenu(door, "\xB5 Pick yer pony \xC6", horses, 6, 15, 10, 4, 5, 2, false);
    // L = 28: frame columns 25-55, rows 5-14.
    EXPECT_EQ(CharAt(5, 25), 0xD5);
    EXPECT_EQ(CharAt(5, 55), 0xB8);
    EXPECT_EQ(CharAt(14, 25), 0xD4);
    EXPECT_EQ(CharAt(14, 55), 0xBE);
    // The arrows are in columns 27 and 53, two columns before the item text starts and two after
    // the longest item ends. The frame lies two columns beyond each arrow.
    EXPECT_EQ(RowText(7, 27, 53), "> Brown Sugar 3:1" + std::string(9, ' ') + "<");
    EXPECT_EQ(RowText(12, 29, 51), "Gimme Shelter Again 4:1");
}

TEST_F(LightBarMenuTest, AsciiCallerReadsTheTitleAnItemALineAndEachMoveAsTheChosenItemMarked) {
    Prepare(0);
    ForgetSent();
    // The keys go 1, 2, 3 and back to 2, which gives three moves and so three marked lines after
    // the opening list.
    EXPECT_EQ(MainMenu({Local(KeyDown), Local(KeyDown), Caller("8"), Caller("\r")}), 2);
    const std::vector<std::string> lines = {
        "+ Gallopwinds +",  "> Bang! they're off! <", "Place your Bet", "Adjust Race Speed", "Quit to BBS",
        "> Place your Bet     <", "> Adjust Race Speed  <", "> Place your Bet     <",
    };
    EXPECT_EQ(ReadAsLines(platform.sent), lines);
    EXPECT_EQ(platform.sent.find('\x1B'), std::string::npos);
    EXPECT_EQ(RowText(10, 30, 51), "> Place your Bet     <") << "the local screen keeps the marker";
}

TEST_F(LightBarMenuTest, CountBeyondTheListIsCutToTheList) {
    Prepare(1);
    platform.QueueLocalKey(KeyUp);
    platform.QueueReceived("\r");
    // Up from item 1 wraps to the last item. With the count left at 5 that would be item 5, which
    // the list does not have; cut to the list's size, it is item 2.
    EXPECT_EQ(LightBarMenu(door, "t", {"One", "Two"}, 5, 15, 10, 4, 5, 2, false), 2);
}

}  // namespace
}  // namespace gw::testing
