#include "widgets/prompts.h"

#include "door/build_info.h"
#include "door/door.h"
#include "door/input.h"
#include "door/output.h"

namespace gw {
namespace {

constexpr int kMessageRow = 19;
constexpr int kPromptRow = 20;
constexpr int kNoticePromptColumn = 28;
// Wide enough to cover the longest notice and the prompt line.
constexpr int kMessageBlanks = 42;
constexpr int kPromptBlanks = 30;

const std::string kGameTitle = GW_TITLE;
const std::string kCreditLine = "(c) Larkspur Software";  // 21 columns, the maker as on the title

}  // namespace

void PrintAt(Door& door, int row, int column, const std::string& text) {
    MoveCursor(door, row, column);
    PrintText(door, text);
}

void PrintCentred(Door& door, int row, const std::string& text) {
    MoveCursor(door, row, 1);
    PrintText(door, CentredText(door, text));
}

void BlankMessageRows(Door& door) {
    PrintCentred(door, kMessageRow, std::string(kMessageBlanks, ' '));
    PrintCentred(door, kPromptRow, std::string(kPromptBlanks, ' '));
}

void PressEnterPrompt(Door& door, int row, int column) {
    SetColour(door, 7, 0);
    MoveCursor(door, row, column);
    PrintText(door, "Press <");
    SetColour(door, 9, 0);
    PrintText(door, "ENTER");
    SetColour(door, 7, 0);
    PrintText(door, "> to continue");
    WaitForEnter(door);
}

void WaitForEnter(Door& door) {
    // Decoded: no byte of a caller's key sequence can be taken for Enter.
    while (GetKeyDecoded(door) != "\r") {
    }
}

void ShowNotice(Door& door, const std::string& text) {
    SetColour(door, 10, 0);
    PrintCentred(door, kMessageRow, text);
    PressEnterPrompt(door, kPromptRow, kNoticePromptColumn);
    BlankMessageRows(door);
}

void ShowCreditLines(Door& door) {
    SetColour(door, 12, 0);
    PrintCentred(door, kMessageRow, kGameTitle);
    PrintCentred(door, kPromptRow, kCreditLine);
}

}  // namespace gw
