#pragma once
#include <string>

namespace gw {

struct Door;

void ShowTitleScreen(Door& door);
void ShowExitPrompt(Door& door, int row, const std::string& bbsName);

}  // namespace gw
