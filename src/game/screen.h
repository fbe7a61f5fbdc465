#pragma once
// The game's two ways of putting text on screen: at a place, and centred on a row.

#include <string>

#include "term/output.h"

namespace gw {

inline void PrintAt(Door& door, int row, int column, const std::string& text) {
    MoveCursor(door, row, column);
    PrintText(door, text);
}

inline void PrintCentred(Door& door, int row, const std::string& text) {
    MoveCursor(door, row, 1);
    PrintText(door, CentredText(door, text));
}

// Blanks the middle of the two message rows, where notices and results go.
inline void BlankMessageRows(Door& door) {
    PrintCentred(door, 19, std::string(42, ' '));
    PrintCentred(door, 20, std::string(30, ' '));
}

}  // namespace gw
