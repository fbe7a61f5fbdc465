#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gw {

struct Door;
struct PlayerLedger;
struct PlayerRecord;
struct BoardConfig;
class Platform;

// Every whole record of the player file, read at one moment, richest first.
struct ScoreTable {
    std::string records;          // the file's bytes, 51 a record
    std::vector<uint32_t> order;  // record indexes from 0, by cash, equal cash in file order
    size_t Count() const { return order.size(); }
    PlayerRecord Entry(size_t rank) const;  // rank from 0
};

// Reads the open player file under a shared lock and orders it.
ScoreTable LoadScoreTable(Platform& platform, PlayerLedger& ledger);

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config);

}  // namespace gw
