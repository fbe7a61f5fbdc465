#pragma once
#include <string>
#include <vector>

namespace gw {

struct Door;

// A framed list centred across the screen, chosen with the cursor keys, the
// keypad digits 8 2 7 1, Enter, or an item's first character (case-sensitive;
// the earliest such item wins). items[0] is item 1; a count beyond the list is
// cut to the list (an empty list returns 0 at once). Returns the chosen item
// number, 1..count, and leaves the box on screen in the colour it found current.
int LightBarMenu(Door& door, const std::string& title, const std::vector<std::string>& items,
                 int count, int itemColour, int hotColour, int background, int top,
                 int frameStyle, bool shadow);

}  // namespace gw
