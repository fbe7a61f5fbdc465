#pragma once
#include <string>
#include <vector>

namespace gw {

struct Door;

std::vector<std::string> SplitList(const std::string& text, char separator);
// Returns the item number chosen with Enter.
int ChoiceBar(Door& door, const std::string& itemText, int firstSelected);

}  // namespace gw
