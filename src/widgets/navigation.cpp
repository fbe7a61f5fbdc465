/*
 * Gives the menus their shared key handling: ReadMenuKey fetches a key, FindMove looks it up in
 * the menu's own table, and ApplyMove turns the move into an item number.
 */
#include "widgets/navigation.h"

#include "door/input.h"

namespace gw {

Move FindMove(const std::vector<KeyMove>& table, const std::string& key) {
    for (const KeyMove& entry : table) {
        if (entry.key == key) return entry.move;
    }
    return Move::None;
}

int ApplyMove(Move move, int current, int count) {
    switch (move) {
        case Move::Previous: --current; break;
        case Move::Next: ++current; break;
        case Move::First: current = 1; break;
        case Move::Last: current = count; break;
        case Move::None: break;
    }
    // With 3 items, Previous from 1 reaches 0 and becomes 3.
    if (current < 1) return count;
    if (current > count) return 1;
    return current;
}

std::string ReadMenuKey(Door& door) {
    for (;;) {
        WaitForInput(door);
        std::string key = PollKeyDecoded(door);
        if (!key.empty()) return key;
    }
}

}  // namespace gw
