#pragma once
// Small screen routines the game and the ledger screens share.

#include <string>

namespace gw {

struct Door;

// Cursor to (row, column), then the text.
void PrintAt(Door& door, int row, int column, const std::string& text);
// The text centred on the row.
void PrintCentred(Door& door, int row, const std::string& text);
// Blanks the middle of the two message rows, where notices and results go.
void BlankMessageRows(Door& door);

// "Press <ENTER> to continue" at (row, column), ENTER in light blue, then
// WaitForEnter. The colour stays light grey on black.
void PressEnterPrompt(Door& door, int row, int column);
// Reads keys, echoing nothing, until Enter.
void WaitForEnter(Door& door);
// The text centred on row 19 in light green, the Enter prompt on row 20, then
// both rows blanked; the caller redraws the credit lines.
void ShowNotice(Door& door, const std::string& text);
// The game's name and its maker centred on rows 19 and 20, light red on black
// (which stays current).
void ShowCreditLines(Door& door);

}  // namespace gw
