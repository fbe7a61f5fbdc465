/*
 * Draws a bordered, blank-filled box and, on request, a shadow to its right and below. DrawFrame
 * picks the characters by style, prints the top border, the inner rows and the bottom border in
 * the current colour, then adds the shadow, which changes the colour. The colour is therefore
 * saved early and set again last.
 */
#include "widgets/frame.h"

#include <algorithm>
#include <string>

#include "door/door.h"
#include "door/output.h"

namespace gw {
namespace {

struct FrameCharacters {
    char topLeft;
    char horizontal;
    char topRight;
    char bottomRight;
    char bottomLeft;
    char vertical;
};

constexpr FrameCharacters kSingleLines{'\xDA', '\xC4', '\xBF', '\xD9', '\xC0', '\xB3'};
// Indexed by style number, so the order of the rows matters, and the bound in StyleCharacters must
// grow with the table.
constexpr FrameCharacters kStyles[] = {
    kSingleLines,                                         // 0 and unknown styles
    kSingleLines,                                         // 1
    {'\xD5', '\xCD', '\xB8', '\xBE', '\xD4', '\xB3'},     // 2
    {'\xD6', '\xC4', '\xB7', '\xBD', '\xD3', '\xBA'},     // 3
    {'\xC9', '\xCD', '\xBB', '\xBC', '\xC8', '\xBA'},     // 4
};

constexpr char kShadowBlock = '\xDB';

const FrameCharacters& StyleCharacters(int style) {
    if (style < 0 || style > 4) return kSingleLines;
    return kStyles[style];
}

std::string BorderLine(char leftEnd, char fill, char rightEnd, int innerWidth) {
    return leftEnd + std::string(innerWidth, fill) + rightEnd;
}

// Inner rows follow one another by line ends, so each starts at column 1.
void DrawInnerRows(Door& door, const FrameCharacters& lines, int left, int innerWidth, int rows) {
    // Moves right over left - 1 columns: a left of 10 gives a forward move of 9. At column 1 the
    // sequence is left out, because terminals take a count of 0 as 1.
    std::string forward = left > 1 ? "\x1B[" + NumberText(left - 1) + "C" : "";
    std::string row = forward + BorderLine(lines.vertical, ' ', lines.vertical, innerWidth);
    for (int i = 0; i < rows; ++i) PrintLine(door, row);
}

// The shadow is two columns wide and starts one row down. With left 10 and right 20 the side cells
// are columns 21 and 22, and the bottom strip runs from 12 to 22, so the two meet at the corner.
void DrawShadow(Door& door, int left, int top, int right, int bottom) {
    SetColour(door, 8, 0);
    for (int row = top + 1; row <= bottom; ++row) {
        MoveCursor(door, row, right + 1);
        PrintText(door, std::string(2, kShadowBlock));
    }
    MoveCursor(door, bottom + 1, left + 2);
    PrintLine(door, std::string(std::max(0, right - left + 1), kShadowBlock));
    PrintText(door, "\x1B[0m");
}

}  // namespace

void DrawFrame(Door& door, int left, int top, int right, int bottom, int style, bool shadow) {
    if (door.graphicsMode < 1) return;
    const FrameCharacters& lines = StyleCharacters(style);
    // Columns strictly between the borders: left 10 and right 20 leave 9. Held at 0 because a
    // negative width would become a huge string length.
    int innerWidth = std::max(0, right - left - 1);

    MoveCursor(door, top, left);
    Colour saved = CurrentColour(door);
    PrintLine(door, BorderLine(lines.topLeft, lines.horizontal, lines.topRight, innerWidth));
    DrawInnerRows(door, lines, left, innerWidth, bottom - top - 1);
    // PrintLine has left the cursor at the start of a row, so the left column must be set again.
    MoveCursor(door, bottom, left);
    PrintLine(door, BorderLine(lines.bottomLeft, lines.horizontal, lines.bottomRight, innerWidth));
    if (shadow) DrawShadow(door, left, top, right, bottom);
    SetColour(door, saved.foreground, saved.background);
}

}  // namespace gw
