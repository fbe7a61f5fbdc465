#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "codec/text.h"
#include "door/build_info.h"
#include "platform/files.h"

namespace gw {

struct Door;
struct BoardConfig;
class Platform;

constexpr int kPlayerRecordBytes = 51;
constexpr size_t kPlayerNameBytes = 25;
constexpr size_t kPlayDateBytes = 12;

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
PlayerRecord DecodePlayerRecord(std::string_view bytes);  // exactly 51 bytes
constexpr size_t kStoredCashAt = 43;
// The cash of a stored record, without decoding the rest (the board's pass reads only this).
inline int32_t StoredCash(std::string_view record) {
    if (record.size() < kStoredCashAt + 4) return 0;
    const auto byte = [&](size_t i) { return uint32_t{static_cast<uint8_t>(record[kStoredCashAt + i])}; };
    return static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}

// A text field as stored: cut to `width`, blank-padded.
std::string FixedField(const std::string& value, size_t width);
// A stored name as the screens show it: all 25 columns, control bytes as blanks, so
// that a name cannot send commands to another caller's terminal.
std::string ShownName(const std::string& name);
// Any stored text as shown: control bytes (and DEL) as blanks.
std::string ShownText(std::string text);
// What a caller's name is looked up by: the part a record can hold, blanks trimmed.
std::string PlayerMatchKey(const std::string& callerName);

// The player file of the call and its current record.
struct PlayerLedger {
    std::string path = "user.lst";
    RecordFile file;
    PlayerRecord current;
};

// The banner's colours, on black: its rules, the credit line and the title over it.
constexpr int kBannerRuleColour = 7;
constexpr int kBannerCreditColour = 12;
constexpr int kBannerTitleColour = 10;

// The credit line over the sign-in screen and the high-score board (56 columns).
constexpr const char* kCreditBannerText = " " GW_TITLE "  Copyright 2026 by Larkspur Software ";

// Opens the player file if it is not open yet; a failure ends the program.
void OpenPlayerFile(Platform& platform, PlayerLedger& ledger);
[[noreturn]] void PlayerFileFault(Platform& platform, const PlayerLedger& ledger,
                                  const std::string& action, const std::string& reason);
// Hands the whole records of the open file to `visit`, a chunk at a time from the record of
// index `from` (from 0), with the index of the chunk's first record, until `visit` returns
// false. One pass; memory does not grow with the file. The caller holds the lock it needs.
void ScanPlayerFile(Platform& platform, PlayerLedger& ledger,
                    const std::function<bool(int64_t first, std::string_view records)>& visit, int64_t from = 0);

// The same on any open player file, never stopping the program: false with what failed
// ("read the players: ...") in `reason`.
bool ScanRecords(RecordFile& file, const std::function<bool(int64_t first, std::string_view records)>& visit,
                 std::string& reason, int64_t from = 0);

enum class PlayerLookup { Returning, New, OnAnotherLine };

// Loads the caller's record into `current`, or appends a new one and loads that, and
// holds it for the rest of the call. The search takes no lock; only a look at the records
// added meanwhile and the append take the exclusive one. OnAnotherLine when another call
// holds the record: nothing is to be written then.
PlayerLookup FindOrAddPlayer(Platform& platform, PlayerLedger& ledger, const std::string& callerName,
                             int16_t racesPerDay, const std::string& today);
// The second half of it, under the exclusive lock: the records from index `searched` on
// (those the search without the lock may have missed) are looked at, then the caller is
// appended if still not found.
PlayerLookup FindOrAddPlayerAfter(Platform& platform, PlayerLedger& ledger, const std::string& callerName,
                                  int16_t racesPerDay, const std::string& today, int64_t searched);

void SignInPlayer(Door& door, PlayerLedger& ledger, const BoardConfig& config);
void SavePlayer(Door& door, PlayerLedger& ledger);
// Writes `record` in the signed-in player's place, whatever the record in memory holds.
void SavePlayerAs(Door& door, PlayerLedger& ledger, const PlayerRecord& record);
void ShowCreditBanner(Door& door);
// The banner with a title centred on its row-4 rule (the greeting, " High Scores ").
void ShowBannerTitle(Door& door, const std::string& title);
void ShowStatsBox(Door& door, const PlayerRecord& record);

}  // namespace gw
