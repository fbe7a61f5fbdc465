#pragma once
#include <string>
#include <vector>

namespace gw {

struct Door;

// items[0] is item 1. Returns the chosen item number, 1..count.
int LightBarMenu(Door& door, const std::string& title, const std::vector<std::string>& items,
                 int count, int itemColour, int hotColour, int background, int top,
                 int frameStyle, bool shadow);

}  // namespace gw
