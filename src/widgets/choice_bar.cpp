/*
 * Shows a row of answers and lets the caller walk a highlight along it until Enter. ChoiceBar
 * splits the text, notes where the cursor stands and draws the plain fields once; ChooseAnswer
 * then repaints just the field being left and the one being entered. Key meanings come from
 * kBarMoves, and the wrap-around from ApplyMove.
 */
#include "widgets/choice_bar.h"

#include <algorithm>

#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "widgets/navigation.h"

namespace gw {
namespace {

constexpr size_t kMostItems = 10;
constexpr int kFieldExtra = 5;  // two blanks each side in blue, one grey blank after

// Enter is not listed because ChooseAnswer tests for it before looking a key up here.
const std::vector<KeyMove> kBarMoves = {
    {KeyRight, Move::Next},    {KeyDown, Move::Next}, {"6", Move::Next}, {" ", Move::Next},
    {KeyLeft, Move::Previous}, {KeyUp, Move::Previous}, {"4", Move::Previous},
    {KeyHome, Move::First},    {"7", Move::First},
    {KeyEnd, Move::Last},      {"1", Move::Last},
};

struct Bar {
    std::vector<std::string> items;
    int row;
    int column;  // of the bar's first field

    int Count() const { return static_cast<int>(items.size()); }
    // Items are numbered from 1, as in the result of ChoiceBar, where 0 means there was nothing to
    // choose.
    const std::string& Item(int n) const { return items[n - 1]; }
    // Measured from item 1's length for every item, as the bar always has been.
    int HighlightColumn(int n) const {
        int at = column + kFieldExtra - static_cast<int>(items[0].size());
        for (int i = 1; i < n; ++i) at += static_cast<int>(Item(i).size()) + kFieldExtra;
        return at;
    }
};

// Each field takes its item's length plus kFieldExtra columns: "Yes" takes 2 + 3 + 2 blue and 1
// grey, 8 in all.
void DrawFields(Door& door, const Bar& bar) {
    for (const std::string& item : bar.items) {
        SetColour(door, 7, 1);
        PrintText(door, "  " + item + "  ");
        SetColour(door, 7, 0);
        PrintText(door, " ");
    }
}

// Writes as many cells as Highlight does, with blanks in place of the brackets, so no bracket is
// left behind.
void Unhighlight(Door& door, const Bar& bar, int n) {
    MoveCursor(door, bar.row, bar.HighlightColumn(n));
    SetColour(door, 7, 1);
    PrintText(door, " " + bar.Item(n) + " ");
}

void Highlight(Door& door, const Bar& bar, int n) {
    MoveCursor(door, bar.row, bar.HighlightColumn(n));
    SetColour(door, 14, 1);
    PrintText(door, "[");
    SetColour(door, 15, 1);
    PrintText(door, bar.Item(n));
    SetColour(door, 14, 1);
    PrintText(door, "]");
}

int ChooseAnswer(Door& door, const Bar& bar, int selected) {
    // 0 is no item's number, so the first pass draws the highlight with nothing to take back.
    int highlighted = 0;
    for (;;) {
        // A key outside the table leaves the selection as it was, and so does any move on a
        // one-item bar; neither repaints anything.
        if (selected != highlighted) {
            if (highlighted != 0) Unhighlight(door, bar, highlighted);
            Highlight(door, bar, selected);
            highlighted = selected;
        }
        std::string key = ReadMenuKey(door);
        if (key == kEnterKey) return selected;
        selected = ApplyMove(FindMove(kBarMoves, key), selected, bar.Count());
    }
}

}  // namespace

std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        items.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The rest after the last separator is added even when empty: "Yes;" gives "Yes" and "", and
    // "a;;b" gives three pieces.
    items.push_back(text.substr(start));
    return items;
}

int ChoiceBar(Door& door, const std::string& itemText, int firstSelected) {
    // The cursor position is read before the fields are drawn, since drawing moves it and every
    // highlight is placed from it.
    Bar bar{SplitList(itemText, ';'), door.screen.CursorRow(), door.screen.CursorColumn()};
    if (bar.items.size() > kMostItems) bar.items.resize(kMostItems);
    if (bar.items.empty()) return 0;
    StartCallerLine(door);  // an ASCII caller reads the question, then the choices
    DrawFields(door, bar);
    SetColour(door, 15, 1);
    // The clamp needs a count of at least 1, which the empty check above ensures. With 3 items, a
    // first choice of 0 starts at 1 and one of 12 starts at 3.
    return ChooseAnswer(door, bar, std::clamp(firstSelected, 1, bar.Count()));
}

}  // namespace gw
