#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace gw {

struct Door;
struct BoardConfig;

constexpr int kPlayerRecordBytes = 51;

struct PlayerRecord {
    std::string name;          // 25 bytes on disk, blank-padded
    std::string lastPlayDate;  // 12 bytes on disk: "MM-DD-YYYY" + two blanks
    int16_t racesLeft = 0;
    int16_t wins = 0;
    int16_t losses = 0;
    int32_t cash = 0;
    int32_t recordNumber = 0;
};

std::string EncodePlayerRecord(const PlayerRecord& record);
PlayerRecord DecodePlayerRecord(const std::string& bytes);  // exactly 51 bytes

// The player file of the call and its current record.
struct PlayerLedger {
    std::string path = "user.lst";
    RecordFile file;
    PlayerRecord current;
};

void SignInPlayer(Door& door, PlayerLedger& ledger, const BoardConfig& config);
void SavePlayer(Door& door, PlayerLedger& ledger);
void ShowCreditBanner(Door& door);
void ShowStatsBox(Door& door, const PlayerRecord& record);

}  // namespace gw
