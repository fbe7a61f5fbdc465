#pragma once

namespace gw {

struct Door;
struct PlayerLedger;
struct BoardConfig;

void ShowHighScores(Door& door, PlayerLedger& ledger, const BoardConfig& config);

}  // namespace gw
