#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/player_file.h"

namespace gw {

struct Door;
struct BoardConfig;
class Platform;

constexpr size_t kScoresPerPage = 10;

// A record's place in the board's order: more cash first, equal cash in file order.
struct ScoreRank {
    int32_t cash = 0;
    int64_t index = 0;  // the record's position in the file, from 0

    bool Before(const ScoreRank& other) const {
        return cash != other.cash ? cash > other.cash : index < other.index;
    }
};

struct ScoreEntry {
    ScoreRank rank;
    PlayerRecord record;
};

// The next page of the board: up to `count` records that come after `after` in the board's
// order (from the top when `after` is null), best first. One pass over the open player file
// under a shared lock, keeping only that many records: memory does not grow with the file.
std::vector<ScoreEntry> ReadScorePage(Platform& platform, PlayerLedger& ledger, const ScoreRank* after,
                                      size_t count = kScoresPerPage);

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config);

}  // namespace gw
