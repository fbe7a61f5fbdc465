#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/player_file.h"

namespace gw {

struct Door;
struct BoardConfig;
class Platform;

constexpr size_t kScoresPerPage = 10;

// Where the board puts a player's fields, columns from 1, for the screen and the bulletins alike.
constexpr const char* kHighScoresTitle = " High Scores ";
constexpr const char* kScoreHeading = "Name                              Wins         Losses        Cash";
constexpr int kScoreHeadingColumn = 4;
constexpr int kScoreHeadingColour = 10;  // on black
constexpr int kScoreListColour = 9;
constexpr int kScoreNameColumn = 4;
constexpr int kScoreCashColumn = 64;  // its first digit under the heading's "C"
// Wins and losses of one digit sit one column right, so the units line up.
inline int ScoreWinsColumn(const std::string& wins) { return wins.size() == 1 ? 39 : 38; }
inline int ScoreLossesColumn(const std::string& losses) { return losses.size() == 1 ? 53 : 52; }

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
// The same on any open player file; false with the reason when it cannot be locked or read.
bool ReadScorePage(RecordFile& file, const ScoreRank* after, size_t count, std::vector<ScoreEntry>& page,
                   std::string& reason);
// The board's first `top` entries in order, handed to `visit` one by one, a page's pass at a
// time, so that memory stays a page's whatever `top` and the file's size.
bool ForEachInBoardOrder(RecordFile& file, size_t top, const std::function<void(const ScoreEntry&)>& visit,
                         std::string& reason);

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config);

}  // namespace gw
