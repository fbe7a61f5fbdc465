#pragma once
// Small screen routines the game and the ledger screens share.

#include <string>

namespace gw {

struct Door;

void PressEnterPrompt(Door& door, int row, int column);
void WaitForEnter(Door& door);
void ShowNotice(Door& door, const std::string& text);
void ShowCreditLines(Door& door);

}  // namespace gw
