/*
 * Covers the prompts that hold the caller until Enter and the closing credit lines. Most tests
 * queue keys first and then look at what was sent, what the screen shows and which keys are left
 * over. ShowNotice clears its own text before it returns, so its test has to look at the screen
 * from a scheduled callback while the call is still waiting.
 */
#include "widgets/prompts.h"

#include "door/input.h"
#include "door/output.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

class PromptsTest : public WidgetTest {
protected:
    // First and last non-blank columns of a row, 0 and 0 when it is blank.
    std::pair<int, int> InkSpan(int row) const {
        std::string text = door.video.RowText(row);
        // A cell holding either a space or a NUL counts as blank. The list form makes a
        // two-character string, so the NUL takes part in the search.
        const std::string blank{' ', '\0'};
        size_t first = text.find_first_not_of(blank);
        if (first == std::string::npos) return {0, 0};
        // String positions start at 0 and screen columns at 1.
        return {static_cast<int>(first) + 1,
                static_cast<int>(text.find_last_not_of(blank)) + 1};
    }
};

TEST_F(PromptsTest, EnterPromptShowsEnterInLightBlueAndWaitsForEnterOnly) {
    Prepare(1);
    // The line feed here and the local cursor key below must not end the wait; just the carriage
    // return does.
    platform.QueueReceived("x\n");
    platform.QueueLocalKey(KeyDown);
    platform.QueueReceived("\rQ");
    ForgetSent();
    PressEnterPrompt(door, 20, 28);
    EXPECT_EQ(platform.sent, Csi("20;28H") + "Press <" + Csi("1m") + Csi("34m") + "ENTER" +
                                 Csi("0m") + Csi("37m") + "> to continue");
    EXPECT_EQ(RowText(20, 28, 52), "Press <ENTER> to continue");
    EXPECT_EQ(AttrAt(20, 34), 0x07);
    // "Press <" takes columns 28-34, which puts ENTER in 35-39 in light blue, 0x09, while both
    // angle brackets keep 0x07.
    EXPECT_EQ(AttrAt(20, 35), 0x09);
    EXPECT_EQ(AttrAt(20, 39), 0x09);
    EXPECT_EQ(AttrAt(20, 40), 0x07);
    EXPECT_EQ(PollKey(door), "Q");  // nothing past the Enter is taken
    ExpectColour(7, 0);
}

TEST_F(PromptsTest, WaitForEnterEchoesNothing) {
    Prepare(1);
    platform.QueueReceived("abc\x1B[A\r");
    ForgetSent();
    WaitForEnter(door);
    EXPECT_EQ(platform.sent, "");
    // Nothing may be left of the cursor key sent before Enter, or its last bytes would be read as
    // keys by the next prompt.
    EXPECT_EQ(KeyWaiting(door), 0);
}

TEST_F(PromptsTest, WaitForEnterTakesACursorKeyWholeAndLeavesWhatFollowsEnter) {
    Prepare(1);
    // Two complete key sequences come first and must not end the wait. The ESC directly before the
    // carriage return must not swallow it, or the wait would go on and use up the B as well.
    platform.QueueReceived("\x1BOB\x1B[1;5C\x1B\rB");
    WaitForEnter(door);
    EXPECT_EQ(PollKeyDecoded(door), "B") << "Enter after a lone ESC still counts; the B is the next key";
}

TEST_F(PromptsTest, NoticeIsShownInGreenUntilEnterThenBothLinesAreBlanked) {
    Prepare(1);
    std::string shownText;
    int shownAttribute = 0;
    std::string shownPrompt;
    // The snapshot at tick 3 has to come before the Enter at tick 4, because both lines are blank
    // again by the time ShowNotice returns.
    platform.At(3, [&] {
        shownText = RowText(19, 25, 54);
        shownAttribute = AttrAt(19, 25);
        shownPrompt = RowText(20, 28, 52);
    });
    platform.At(4, [&] { platform.QueueReceived("\r"); });
    ShowNotice(door, "You must place your bet first!");
    EXPECT_EQ(shownText, "You must place your bet first!");
    EXPECT_EQ(shownAttribute, 0x0A);
    EXPECT_EQ(shownPrompt, "Press <ENTER> to continue");
    // 42 blanks from column 19 and 30 from column 25 cover both.
    EXPECT_TRUE(Sent(Csi("19;1H") + Csi("18C") + std::string(42, ' ')));
    EXPECT_TRUE(Sent(Csi("20;1H") + Csi("24C") + std::string(30, ' ')));
    EXPECT_EQ(InkSpan(19), std::make_pair(0, 0));
    EXPECT_EQ(InkSpan(20), std::make_pair(0, 0));
}

TEST_F(PromptsTest, CreditLinesAreCentredInLightRedWhichStays) {
    Prepare(1);
    ShowCreditLines(door);
    EXPECT_EQ(RowText(19, 31, 47), "Gallopwinds v1.03");
    EXPECT_EQ(InkSpan(19), std::make_pair(31, 47));
    // The maker's line is 21 columns, so centring puts it at 29-49.
    EXPECT_EQ(InkSpan(20), std::make_pair(29, 49));
    EXPECT_NE(RowText(20, 29, 49).find("Larkspur"), std::string::npos);
    EXPECT_EQ(AttrAt(19, 31), 0x0C);
    EXPECT_EQ(AttrAt(20, 49), 0x0C);
    // Unlike the Enter prompt, which returns to 7 on 0, the credits leave their light red as the
    // current colour, so whatever is written next appears in it unless the colour is changed.
    ExpectColour(12, 0);
}

}  // namespace
}  // namespace gw::testing
