#include "ledger/high_scores.h"

namespace gw {

void ShowHighScores(Door&, PlayerLedger&, const BoardConfig&) {}

}  // namespace gw
