/*
 * Draws the door's opening screen and its closing prompt. The opening screen goes from top to
 * bottom as a two-line fence, two words in block letters with the version beside the first, and
 * the credit lines, then waits on a prompt. The art is kept as readable masks and turned into
 * screen characters one for one as each row is printed. The closing prompt is centred by
 * arithmetic on its full text, although it is printed in coloured pieces.
 */
#include "ledger/title_screen.h"

#include <array>
#include <string_view>

#include "door/build_info.h"
#include "door/door.h"
#include "door/output.h"
#include "widgets/prompts.h"

namespace gw {
namespace {

// The title in block letters, drawn as a readable mask:
// '#' full block, '^' upper half, '_' lower half, ':' shade, ' ' blank.
constexpr std::array<std::string_view, 8> kFirstWord = {
    "                   _####_ _####_ ##:    ##:    _####_ #####_ ",
    "                   ##  ##:##  ##:##:    ##:    ##  ##:##  ##:",
    "                   ##:   :##  ##:##:    ##:    ##  ##:##  ##:",
    "                   ## ###:######:##:    ##:    ##  ##:#####^:",
    "                   ##  ##:##  ##:##:    ##:    ##  ##:##:::: ",
    "                   ##  ##:##  ##:##:    ##:    ##  ##:##:    ",
    "                   ^#####:##  ##:######:######:^####^:##:    ",
    "                    ^^^^^^ ^^  ^^ ^^^^^^ ^^^^^^ ^^^^^^ ^^    ",
};

// Uses the same mask characters as the first word; BlockGlyph turns any other character into a
// blank.
constexpr std::array<std::string_view, 8> kSecondWord = {
    "        ###        ###:  ####:  ####_   ###:  #########_     _#########:",
    "        ###        ###:  ####:  ###^##_ ###:  ###     ###:  ###:::::::::",
    "        ###   __   ###:  ####:  ###  ^#####:  ###     ###:  ^##______   ",
    "        ### _####_ ###:  ####:  ###    ^###:  ###     ###:    ^^^^^^##_ ",
    "        ######^^######:  ####:  ###     ###:  ###     ###:          ###:",
    "        ####^    ^####:  ####:  ###     ###:  ###     ###:          ###:",
    "        ##^        ^##:  ####:  ###     ###:  #########^::  #########^::",
    "         ^^^        ^^^   ^^^^   ^^^     ^^^   ^^^^^^^^^^    ^^^^^^^^^^ ",
};

// The version stands right after this row of the first word.
constexpr size_t kVersionRow = 3;
// Adjacent literals are joined at compile time, so GW_VERSION has to be a string literal.
constexpr const char* kVersionText = "    v" GW_VERSION;

constexpr std::array<const char*, 3> kCreditLines = {
    "                              by Larkspur Software",
    "              Help and new versions: Larkspur Downs BBS, 1:234/567",
    "                Questions are welcome in the DOORS echo as well.",
};

constexpr int kFenceColumns = 79;

char BlockGlyph(char mask) {
    // The results are single bytes of code page 437, so one mask character is one screen column.
    switch (mask) {
    case '#': return '\xDB';
    case '^': return '\xDF';
    case '_': return '\xDC';
    case ':': return '\xB1';
    default: return ' ';
    }
}

std::string BlockRow(std::string_view mask) {
    std::string row;
    for (char c : mask) row += BlockGlyph(c);
    return row;
}

// A rail with a post every fourth column, the first at `firstPost`.
std::string FenceRail(int firstPost, char post) {
    std::string rail(kFenceColumns, '\xC4');
    // Columns count from 1, hence the minus one. A first post at 1 puts posts at 1, 5, up to 77;
    // at 3 they stand at 3, 7, up to 79, so firstPost must be at least 1.
    for (int column = firstPost; column <= kFenceColumns; column += 4) rail[column - 1] = post;
    return rail;
}

void ShowFence(Door& door) {
    SetColour(door, 9, 0);
    // The posts of this rail point down and those of the next point up, set two columns apart.
    PrintLine(door, FenceRail(1, '\xC2'));
    SetColour(door, 7, 0);
    PrintLine(door, FenceRail(3, '\xC1'));
}

void ShowTitleArt(Door& door) {
    SetColour(door, 4, 0);
    for (size_t row = 0; row < kFirstWord.size(); ++row) {
        if (row != kVersionRow) {
            PrintLine(door, BlockRow(kFirstWord[row]));
            continue;
        }
        // PrintText leaves the row open, so the version lands on it; the art's colour is then set
        // again for the rows that follow.
        PrintText(door, BlockRow(kFirstWord[row]));
        SetColour(door, 7, 0);
        PrintLine(door, kVersionText);
        SetColour(door, 4, 0);
    }
    for (std::string_view mask : kSecondWord) PrintLine(door, BlockRow(mask));
}

// Rounds half of `twice` to the nearest whole number, halves to the even one.
int HalfRoundedToEven(int twice) {
    if (twice % 2 == 0) return twice / 2;
    // For 45 below is 22, already even, and stays; for 35 below is 17 and becomes 18. For -1 it is
    // -1, and the result is 0.
    int below = (twice - 1) / 2;  // exact: twice - 1 is even
    return below % 2 == 0 ? below : below + 1;
}

}  // namespace

void ShowTitleScreen(Door& door) {
    ShowFence(door);
    ShowTitleArt(door);
    SetColour(door, 10, 0);
    for (const char* line : kCreditLines) PrintLine(door, line);
    // The fence, the art and the credits have printed 2 + 16 + 3 = 21 lines by now.
    PressEnterPrompt(door, 23, 28);
}

int ExitPromptColumn(const std::string& bbsName) {
    const int length = static_cast<int>(std::string_view(kExitPromptText).size() + bbsName.size());
    // The fixed text is 25 characters. A 10-character name leaves 80 - 35 = 45 and gives column
    // 22; a 54-character one leaves 1, which rounds to 0 and is raised to 1.
    int column = HalfRoundedToEven(80 - length);
    return column < 1 ? 1 : column;
}

void ShowExitPrompt(Door& door, int row, const std::string& bbsName) {
    // A name too long for the row would wrap into the status bar; the row shows what fits.
    const std::string shown = bbsName.substr(0, kExitPromptLongestName);
    SetColour(door, 7, 0);
    MoveCursor(door, row, 1);
    // Blanks the row first, since a short prompt would leave older text standing on both sides.
    PrintText(door, std::string(78, ' '));
    MoveCursor(door, row, ExitPromptColumn(shown));
    // The pieces printed from here must add up to kExitPromptText and the name, because the column
    // was worked out from that length.
    PrintText(door, "Press <");
    SetColour(door, 9, 0);
    PrintText(door, "ENTER");
    SetColour(door, 7, 0);
    PrintText(door, "> to exit to ");
    SetColour(door, 10, 0);
    PrintText(door, shown);
    WaitForEnter(door);
}

}  // namespace gw
