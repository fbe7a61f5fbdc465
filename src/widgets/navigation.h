#pragma once
// The moves the vertical and horizontal choosers share: a key table that maps
// keys to moves, and the wrap-around that every move obeys.

#include <string>
#include <vector>

namespace gw {

struct Door;

// Enter as a key: carriage return.
inline const std::string kEnterKey = "\r";

enum class Move { None, Previous, Next, First, Last };

struct KeyMove {
    std::string key;
    Move move;
};

// The move the table gives the key, or None.
Move FindMove(const std::vector<KeyMove>& table, const std::string& key);
// The item a move lands on among 1..count; past either end it wraps.
int ApplyMove(Move move, int current, int count);
// Waits for a key and returns it decoded, skipping what decodes to nothing.
std::string ReadMenuKey(Door& door);

}  // namespace gw
