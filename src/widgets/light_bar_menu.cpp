/*
 * Runs a framed vertical menu from drawing to choice. LightBarMenu trims the count, LayOut centres
 * the list by its longest item, DrawBox paints frame, title and items once, and ChooseItem then
 * moves only a pair of arrows. Every position comes from the one MenuLayout, so the box, the items
 * and the arrows stay in step.
 */
#include "widgets/light_bar_menu.h"

#include <algorithm>

#include "codec/text.h"
#include "door/door.h"
#include "door/output.h"
#include "widgets/frame.h"
#include "widgets/navigation.h"

namespace gw {
namespace {

const std::vector<KeyMove> kMenuMoves = {
    {KeyUp, Move::Previous}, {"8", Move::Previous}, {KeyDown, Move::Next}, {"2", Move::Next},
    {KeyHome, Move::First},  {"7", Move::First},    {KeyEnd, Move::Last},  {"1", Move::Last},
};

struct MenuLayout {
    int top;
    int count;
    int width;  // the longest item
    int left;   // L: the arrows sit at L - 1 and L + width + 2

    // One blank row lies between the top border and item 1. With top 5 and 3 items the border is
    // row 5, the blank row 6, the items rows 7 to 9, another blank row 10 and the bottom border
    // row 11.
    int ItemRow(int item) const { return top + item + 1; }
};

struct MenuColours {
    int item;
    int hot;
    int background;
};

MenuLayout LayOut(const std::vector<std::string>& items, int count, int top) {
    size_t width = 0;
    for (int i = 0; i < count; ++i) width = std::max(width, items[i].size());
    int w = static_cast<int>(width);
    // A longest item of 20 gives a left of 30: text in columns 31 to 50, arrows at 29 and 52,
    // borders at 27 and 54.
    return {top, count, w, (80 - w) / 2};
}

void PrintBlankRow(Door& door, const MenuLayout& m, int row) {
    MoveCursor(door, row, m.left - 2);
    // The width plus 6 is exactly the space between the borders, so the blanks touch neither of
    // them.
    PrintText(door, std::string(m.width + 6, ' '));
}

// Expects the item colours to be current for its leading blanks, and leaves them current for the
// next row.
void PrintItem(Door& door, const MenuLayout& m, const MenuColours& c, int item,
               const std::string& text) {
    MoveCursor(door, m.ItemRow(item), m.left - 2);
    PrintText(door, "   ");
    SetColour(door, c.hot, c.background);
    PrintText(door, text.substr(0, 1));
    SetColour(door, c.item, c.background);
    // Fills the row up to the right border: 3 leading blanks, the text and this padding always
    // make the width plus 6. It is at least 3, as no item is longer than the width.
    int padding = m.width - static_cast<int>(text.size()) + 3;
    // The empty case is kept apart because substr(1) throws on an empty string.
    PrintText(door, (text.empty() ? "" : text.substr(1)) + std::string(padding, ' '));
}

void DrawBox(Door& door, const MenuLayout& m, const MenuColours& c, const std::string& title,
             const std::vector<std::string>& items, int frameStyle, bool shadow) {
    SetColour(door, c.item, c.background);
    DrawFrame(door, m.left - 3, m.top, m.left + m.width + 4, m.top + m.count + 3, frameStyle,
              shadow);
    MoveCursor(door, m.top, m.left - 1);
    PrintText(door, title);
    PrintBlankRow(door, m, m.top + 1);
    for (int i = 1; i <= m.count; ++i) PrintItem(door, m, c, i, items[i - 1]);
    PrintBlankRow(door, m, m.top + m.count + 2);
}

// Item 0 stands for the blank row above the first item.
void DrawArrows(Door& door, const MenuLayout& m, int previous, int current) {
    MoveCursor(door, m.ItemRow(previous), m.left - 1);
    PrintText(door, " ");
    MoveCursor(door, m.ItemRow(previous), m.left + m.width + 2);
    PrintText(door, " ");
    MoveCursor(door, m.ItemRow(current), m.left - 1);
    PrintText(door, ">");
    MoveCursor(door, m.ItemRow(current), m.left + m.width + 2);
    PrintText(door, "<\x1B[D");
}

// The first item whose first character is the key, or 0.
int HotKeyItem(const std::vector<std::string>& items, int count, const std::string& key) {
    for (int i = 0; i < count; ++i) {
        if (!items[i].empty() && key == items[i].substr(0, 1)) return i + 1;
    }
    return 0;
}

int ChooseItem(Door& door, const MenuLayout& m, const std::vector<std::string>& items) {
    int current = 1;
    // No arrows stand yet, so item 0 is given as the previous one and blanks are written over a
    // row that is already blank.
    DrawArrows(door, m, 0, current);
    for (;;) {
        std::string key = ReadMenuKey(door);
        // Upper-casing serves the move table alone; the hot key below is compared as typed.
        int moved = ApplyMove(FindMove(kMenuMoves, UpperCased(key)), current, m.count);
        if (moved != current) DrawArrows(door, m, current, moved);
        current = moved;
        // Tested after the move, so a digit can do both: with an item "2 Scores", pressing 2 first
        // moves the arrows down, then returns that item.
        if (int hot = HotKeyItem(items, m.count, key)) return hot;
        if (key == kEnterKey) return current;
    }
}

}  // namespace

int LightBarMenu(Door& door, const std::string& title, const std::vector<std::string>& items,
                 int count, int itemColour, int hotColour, int background, int top,
                 int frameStyle, bool shadow) {
    count = std::min(count, static_cast<int>(items.size()));
    // Leaves before anything is drawn or the colour touched, also for a zero or negative count.
    if (count < 1) return 0;
    Colour saved = CurrentColour(door);
    MenuLayout layout = LayOut(items, count, top);
    DrawBox(door, layout, {itemColour, hotColour, background}, title, items, frameStyle, shadow);
    int chosen = ChooseItem(door, layout, items);
    SetColour(door, saved.foreground, saved.background);
    return chosen;
}

}  // namespace gw
