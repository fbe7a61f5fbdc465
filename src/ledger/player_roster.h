#pragma once
// The player file as the sysop's tool sees it: every record by its position, the damaged
// ones told apart, and edits made in place in the file the doors hold open.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ledger/player_file.h"
#include "platform/files.h"

namespace gw {

// Why a stored record cannot be a player's, or empty when it is sound: its number is not its
// position (from 1), its name is blank or holds control bytes, or its date is not MM-DD-YYYY.
std::string RecordDamage(std::string_view record, int64_t position);
// The bytes past the last whole record (a torn tail); 0 when there are none.
bool TornTailBytes(RecordFile& file, int64_t& bytes, std::string& reason);

// The first record whose trimmed name is `key`, as sign-in finds it: its position from 1,
// or 0 when there is none.
bool FindPlayerRecord(RecordFile& file, const std::string& key, int64_t& position, PlayerRecord& found,
                      std::string& reason);
// Writes `record` at `position`, its number made that position.
bool WritePlayerRecord(RecordFile& file, int64_t position, PlayerRecord record, std::string& reason);

// Takes out every record `drop` names (by position and bytes), moving the later ones down
// and numbering each by its new position; a torn tail goes too when `dropTornTail`, and moves
// down otherwise. `dropped` counts the records taken out. Memory stays a chunk's.
bool RemoveRecords(RecordFile& file, const std::function<bool(int64_t position, std::string_view record)>& drop,
                   bool dropTornTail, int64_t& dropped, std::string& reason);

// A copy of the whole file at `to`, written whole and never over a file there (`exists` set then).
bool CopyPlayerFile(RecordFile& file, const std::string& to, bool& exists, std::string& reason);

}  // namespace gw
