/*
 * Runs FieldInput against a scripted caller and compares two things: the string it returns and the
 * bytes it sends. The first test walks a table of keystrokes on an ASCII door, where the output is
 * short enough to compare whole. The later tests cover a key split across two arrivals, the blank
 * field drawn for callers that can place the cursor, and the colours left on the local screen.
 * Input has to be queued or scheduled before the call, because FieldInput returns after Enter.
 */
#include "widgets/field_input.h"

#include "door/output.h"
#include "widget_fixture.h"

namespace gw::testing {
namespace {

class FieldInputTest : public WidgetTest {};

// Backspace, blank, backspace: the blank overwrites the character and the second backspace puts
// the cursor where it stood. Escape sends one such group per character held, so "ab" costs two.
const std::string kErase = "\b \b";

struct FieldCase {
    const char* name;
    std::string localKey;  // typed on the local keyboard before the caller's bytes
    std::string callerBytes;
    // The size is the limit and the sign is a mode: -2 takes two characters and upper-cases them,
    // 2 takes two and keeps their case.
    int length;
    std::string typed;
    std::string echo;  // what follows the prompt, before the closing line end
};

TEST_F(FieldInputTest, KeysAreEchoedKeptOrIgnored) {
    // Some literals are split, as in "12\x7F" "3\r", because a hex escape takes every hex digit
    // after it and would swallow the 3. Strings holding a NUL are built from a character list,
    // since construction from a plain literal would stop at the NUL.
    const FieldCase cases[] = {
        {"two characters", "", "12\r", 2, "12", "12"},
        {"a third character is neither shown nor kept", "", "123\r", 2, "12", "12"},
        {"backspace makes room again", "", "123\b3\r", 2, "13", "12" + kErase + "3"},
        {"backspace on an empty field sends nothing", "", "\b\b\r", 2, "", ""},
        {"DEL from the caller's Backspace key takes back one character", "", "12\x7F" "3\r", 2, "13",
         "12" + kErase + "3"},
        {"DEL is never echoed, even on an empty field", "", "\x7F\r", 2, "", ""},
        {"escape erases every typed character", "", "ab\x1B\r", 2, "", "ab" + kErase + kErase},
        {"escape on an empty field sends nothing", "", "\x1B\r", 2, "", ""},
        {"enter on an empty field", "", "\r", 2, "", ""},
        {"caller's cursor left is one key the field ignores", "", "5\x1B[D\r", 2, "5", "5"},
        {"caller's cursor keys, home, end and delete", "", "5\x1B[A\x1B[H\x1B[F\x1B[K\x1B[1~\x1B[4~\x1B[3~6\r", 2,
         "56", "56"},
        {"caller's application-mode cursor keys", "", "\x1BOD\x1BOB5\r", 2, "5", "5"},
        {"caller's control-right and function keys", "", "\x1B[1;5C\x1BOP\x1B[15~5\r", 2, "5", "5"},
        {"bracketed paste: the markers go, the digits are typed", "", "\x1B[200~12\x1B[201~\r", 2, "12",
         "12"},
        {"escape and a letter: the field is erased, then the letter typed", "", "ab\x1Bx\r", 2, "x",
         "ab" + kErase + kErase + "x"},
        {"local cursor key is ignored", KeyUp, "7\r", 2, "7", "7"},
        {"local function key is ignored", std::string{'\0', ';'}, "\r", 2, "", ""},
        {"a received NUL is ignored", "", std::string{'4', '\0', '2', '\r'}, 2, "42", "42"},
        {"control codes are not echoed", "", "\x0B\x16\x01\x07\t\n" "9\r", 2, "9", "9"},
        {"high code page characters are typed, echoed in ASCII", "", "\xF6\r", 2, "\xF6", "/"},
        {"negative length upper-cases", "", "ab\r", -2, "AB", "AB"},
        {"positive length keeps the case", "", "ab\r", 2, "ab", "ab"},
    };
    for (const auto& c : cases) {
        Prepare(0);
        if (!c.localKey.empty()) platform.QueueLocalKey(c.localKey);
        platform.QueueReceived(c.callerBytes);
        // Clearing comes after the set-up and just before the call, so the whole-string comparison
        // below can start at the prompt.
        ForgetSent();
        // 14 and 4 are foreground and background; they show up as attribute 0x4E in the colour
        // tests below.
        std::string typed = FieldInput(door, "Amount:", 14, 4, c.length);
        EXPECT_EQ(typed, c.typed) << c.name;
        // An ASCII caller is sent no blank field: the typing echoes right after the prompt.
        EXPECT_EQ(platform.sent, "Amount:" + c.echo + "\r\n") << c.name;
    }
}

TEST_F(FieldInputTest, CursorKeyArrivingInTwoPiecesIsStillOneKey) {
    Prepare(0);
    platform.QueueReceived("5\x1B");
    // The rest of the key arrives one tick after the ESC. Acting on the ESC at once would erase
    // the 5 and leave "[D7" to be read as ordinary characters; the expected "57" shows that the
    // input waits for the remainder.
    platform.At(platform.ReadTickCount() + 1, [&] { platform.QueueReceived("[D7\r"); });
    ForgetSent();
    EXPECT_EQ(FieldInput(door, "Amount:", 14, 4, 2), "57");
    EXPECT_EQ(platform.sent, "Amount:57\r\n");
}

TEST_F(FieldInputTest, CursorBackAfterTheBlankFieldForEveryCallerThatPlacesIt) {
    for (int mode : {0, 1, 2}) {
        Prepare(mode);
        platform.QueueReceived("\r");
        ForgetSent();
        FieldInput(door, "Amount:", 14, 4, 2);
        // One comparison checks both directions: modes 1 and 2 must send two blanks and then step
        // back two columns, while mode 0 must not.
        EXPECT_EQ(Sent("  " + Csi("2D")), mode != 0) << "mode " << mode;
    }
}

TEST_F(FieldInputTest, AnsiFieldIsColouredAndTheCallersColourComesBack) {
    Prepare(1);
    MoveCursor(door, 13, 32);
    platform.QueueReceived("5\r");
    ForgetSent();
    EXPECT_EQ(FieldInput(door, "Amount:", 14, 4, 2), "5");
    // Foreground 14 is 8 + 6, sent as bright (1m) plus 33m, and background 4 is sent as 41m. The
    // reset comes before 37m because bright and the red background would otherwise stay on.
    EXPECT_EQ(platform.sent, "Amount:" + Csi("1m") + Csi("33m") + Csi("41m") + "  " + Csi("2D") +
                                 "5" + Csi("0m") + Csi("37m") + "\r\n");
    // The prompt's seven characters fill columns 32-38, so the two-character field is columns 39
    // and 40: the 5 and one unused blank, both still in the field's colour.
    EXPECT_EQ(RowText(13, 32, 40), "Amount:5 ");
    EXPECT_EQ(AttrAt(13, 38), 0x07);
    EXPECT_EQ(AttrAt(13, 39), 0x4E);
    EXPECT_EQ(AttrAt(13, 40), 0x4E);
    EXPECT_EQ(door.screen.CursorRow(), 14);
    EXPECT_EQ(door.screen.CursorColumn(), 1);
    ExpectColour(7, 0);
}

TEST_F(FieldInputTest, ErasingKeepsTheFieldsColour) {
    Prepare(1);
    MoveCursor(door, 13, 32);
    // Escape removes both digits, and the blanks that overwrite them must be written before the
    // caller's colour is restored, or these cells would lose 0x4E.
    platform.QueueReceived("12\x1B\r");
    FieldInput(door, "Amount:", 14, 4, 2);
    EXPECT_EQ(RowText(13, 39, 40), "  ");
    EXPECT_EQ(AttrAt(13, 39), 0x4E);
    EXPECT_EQ(AttrAt(13, 40), 0x4E);
}

}  // namespace
}  // namespace gw::testing
