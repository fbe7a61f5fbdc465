/*
 * Runs the choice bar on a door with a recording platform, where the keys are queued before the
 * bar is called and its return value is the answer. Answers count from 1, and 0 means there was
 * nothing to choose from. Besides the answer, the tests read the local screen back by column and
 * colour, and look in the sent bytes for the cursor moves. The splitting of the item text is
 * tested by itself.
 */
#include "widgets/choice_bar.h"

#include "door/output.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

class ChoiceBarTest : public WidgetTest {
protected:
    // The bar waits for keys, so they must be in the queues before the call, with a Return to end
    // it. Local keys are taken ahead of the caller's bytes: a local KeyRight and the caller's
    // Return give 2.
    int YesNoAt32(int firstSelected, const std::vector<std::string>& localKeys,
                  const std::string& callerBytes = "\r") {
        MoveCursor(door, 20, 32);
        for (const std::string& k : localKeys) platform.QueueLocalKey(k);
        platform.QueueReceived(callerBytes);
        return ChoiceBar(door, "Yes;No", firstSelected);
    }
};

// A text with n separators gives n + 1 pieces, empty ones included, so ";" gives two. The empty
// text is the exception and gives none.
TEST(SplitListTest, PiecesBetweenSeparators) {
    const struct {
        std::string text;
        std::vector<std::string> items;
    } cases[] = {
        {"Yes;No", {"Yes", "No"}},
        {"Yes;No;", {"Yes", "No", ""}},
        {"", {}},
        {";", {"", ""}},
        {"One", {"One"}},
        {";a;;b", {"", "a", "", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitList(c.text, ';'), c.items) << c.text;
}

struct BarKeysCase {
    const char* name;
    int firstSelected;
    std::vector<std::string> localKeys;
    std::string callerBytes;
    int answer;
};

TEST_F(ChoiceBarTest, KeysMoveTheHighlightAndEnterAnswers) {
    // Sequences without a meaning here must be swallowed whole. If the 6 of "\x1B[6~" got through,
    // it would count as keypad 6, move the bar to No and give 2 instead of 1.
    const BarKeysCase cases[] = {
        {"enter at once on yes", 1, {}, "\r", 1},
        {"enter at once on no", 2, {}, "\r", 2},
        {"right", 1, {KeyRight}, "\r", 2},
        {"down", 1, {KeyDown}, "\r", 2},
        {"blank", 1, {}, " \r", 2},
        {"keypad 6", 1, {}, "6\r", 2},
        {"second right wraps to yes", 1, {KeyRight, KeyRight}, "\r", 1},
        {"left wraps from yes to no", 1, {KeyLeft}, "\r", 2},
        {"up", 2, {KeyUp}, "\r", 1},
        {"keypad 4", 2, {}, "4\r", 1},
        {"home from no", 2, {KeyHome}, "\r", 1},
        {"keypad 7 from no", 2, {}, "7\r", 1},
        {"end from yes", 1, {KeyEnd}, "\r", 2},
        {"keypad 1 from yes", 1, {}, "1\r", 2},
        {"letters do nothing", 1, {}, "YNyn\r", 1},
        {"caller's cursor right", 1, {}, "\x1B[C\r", 2},
        {"caller's cursor left", 2, {}, "\x1B[D\r", 1},
        {"caller's end", 1, {}, "\x1B[K\r", 2},
        {"caller's application-mode right", 1, {}, "\x1BOC\r", 2},
        {"caller's application-mode down", 1, {}, "\x1BOB\r", 2},
        {"caller's end key", 1, {}, "\x1B[4~\r", 2},
        {"caller's home key from no", 2, {}, "\x1B[1~\r", 1},
        {"control-right is ignored", 1, {}, "\x1B[1;5C\r", 1},
        {"delete, page and function keys are ignored", 1, {}, "\x1B[3~\x1B[6~\x1BOP\x1B[17~\r", 1},
        {"bracketed paste markers are ignored", 1, {}, "\x1B[200~\x1B[201~\r", 1},
        {"escape and a blank: the blank moves", 1, {}, "\x1B \r", 2},
    };
    for (const auto& c : cases) {
        Prepare(1);
        EXPECT_EQ(YesNoAt32(c.firstSelected, c.localKeys, c.callerBytes), c.answer) << c.name;
    }
}

// An item's field is its text and five columns: Yes takes 32 to 39 and No takes 40 to 46.
TEST_F(ChoiceBarTest, YesNoFromColumn32CoversColumns32To46WithYesHighlighted) {
    Prepare(1);
    YesNoAt32(1, {});
    EXPECT_EQ(RowText(20, 32, 46), "  [Yes]   No   ");
    for (int column = 32; column <= 46; ++column) {
        int expected = 0x17;
        if (column == 39 || column == 46) expected = 0x07;   // the grey blank after each field
        if (column == 34 || column == 38) expected = 0x1E;   // brackets
        if (column >= 35 && column <= 37) expected = 0x1F;   // the highlighted item
        EXPECT_EQ(AttrAt(20, column), expected) << column;
    }
    EXPECT_NE(AttrAt(20, 47), 0x17);
    ExpectColour(14, 1);
}

// An item first drawn without the highlight starts two columns into its field, so No stands at 42.
// Redrawn, it keeps its highlight place, with blanks for brackets: Yes stays at 35.
TEST_F(ChoiceBarTest, MovingTheHighlightRedrawsTheOldItemAtItsHighlightColumn) {
    Prepare(1);
    YesNoAt32(1, {KeyRight});
    EXPECT_EQ(RowText(20, 32, 46), "   Yes    [No] ");
    EXPECT_TRUE(Sent(Csi("20;34H")));
    EXPECT_TRUE(Sent(Csi("20;42H")));
    EXPECT_EQ(AttrAt(20, 34), 0x17);
    EXPECT_EQ(AttrAt(20, 35), 0x17);
    EXPECT_EQ(AttrAt(20, 42), 0x1E);
    EXPECT_EQ(AttrAt(20, 43), 0x1F);
    EXPECT_EQ(AttrAt(20, 45), 0x1E);
}

// "More " takes columns 4 to 8, so the bar runs from 9 to 23.
TEST_F(ChoiceBarTest, StartsWhereverTheCursorIs) {
    Prepare(1);
    MoveCursor(door, 20, 4);
    PrintText(door, "More ");
    platform.QueueReceived("\r");
    EXPECT_EQ(ChoiceBar(door, "Yes;No", 2), 2);
    EXPECT_EQ(RowText(20, 9, 23), "  Yes     [No] ");
}

TEST_F(ChoiceBarTest, EmptyItemTextReturnsWithoutWaiting) {
    Prepare(1);
    EXPECT_EQ(ChoiceBar(door, "", 1), 0);
}

TEST_F(ChoiceBarTest, FirstSelectedOutsideTheItemsIsKeptInRange) {
    Prepare(1);
    // 7 is brought down to the last item, and the Return answers 2.
    EXPECT_EQ(YesNoAt32(7, {}), 2);
}

}  // namespace
}  // namespace gw::testing
