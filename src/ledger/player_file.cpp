#include "ledger/player_file.h"

namespace gw {

std::string EncodePlayerRecord(const PlayerRecord&) { return std::string(kPlayerRecordBytes, ' '); }
PlayerRecord DecodePlayerRecord(const std::string&) { return {}; }
void SignInPlayer(Door&, PlayerLedger&, const BoardConfig&) {}
void SavePlayer(Door&, PlayerLedger&) {}
void ShowCreditBanner(Door&) {}
void ShowStatsBox(Door&, const PlayerRecord&) {}

}  // namespace gw
