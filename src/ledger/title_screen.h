#pragma once
#include <string>

namespace gw {

struct Door;

constexpr const char* kExitPromptText = "Press <ENTER> to exit to ";
// The longest board name the exit prompt shows: with it the prompt fills 79 columns.
constexpr size_t kExitPromptLongestName = 54;

void ShowTitleScreen(Door& door);
// The column the exit prompt starts at for that board name (never below 1).
int ExitPromptColumn(const std::string& bbsName);
void ShowExitPrompt(Door& door, int row, const std::string& bbsName);

}  // namespace gw
