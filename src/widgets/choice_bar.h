#pragma once
#include <string>
#include <vector>

namespace gw {

struct Door;

// The pieces of `text` between separators, in order; a text ending in the
// separator gives an empty last piece, and an empty text gives none.
std::vector<std::string> SplitList(const std::string& text, char separator);

// Draws the ";"-separated answers side by side from the cursor, highlights
// `firstSelected` and moves the highlight with the arrow keys, Home, End, the
// keypad digits 6 4 7 1 and the blank, wrapping at both ends. Returns the item
// number chosen with Enter (at most 10 items are shown; no items returns 0).
// The colour is left at yellow on blue.
int ChoiceBar(Door& door, const std::string& itemText, int firstSelected);

}  // namespace gw
