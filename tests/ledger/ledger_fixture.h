#pragma once
// Player files built from records, and a door on the test platform for the
// ledger's screens.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/door.h"
#include "ledger/board_config.h"
#include "ledger/player_file.h"
#include "platform/double/test_platform.h"
#include "support/door_fixture.h"
#include "support/scratch_folder.h"

namespace gw::testing {

// The full path of a file in the scratch folder.
inline std::string FileIn(const ScratchFolder& folder, const std::string& name) { return folder.Path() + "/" + name; }

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline PlayerRecord Player(const std::string& name, int32_t cash, int16_t wins = 0, int16_t losses = 0,
                           int16_t racesLeft = 5, const std::string& date = "12-23-2026") {
    PlayerRecord record;
    record.name = name;
    record.lastPlayDate = date;
    record.racesLeft = racesLeft;
    record.wins = wins;
    record.losses = losses;
    record.cash = cash;
    return record;
}

// The records end to end, numbered by their positions.
inline std::string PlayerFileBytes(std::vector<PlayerRecord> records) {
    std::string bytes;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].recordNumber = static_cast<int32_t>(i + 1);
        bytes += EncodePlayerRecord(records[i]);
    }
    return bytes;
}

inline std::vector<PlayerRecord> ReadPlayers(const std::string& path) {
    const std::string bytes = ReadBytes(path);
    std::vector<PlayerRecord> records;
    for (size_t at = 0; at + kPlayerRecordBytes <= bytes.size(); at += kPlayerRecordBytes) {
        records.push_back(DecodePlayerRecord(bytes.substr(at, kPlayerRecordBytes)));
    }
    return records;
}

// An ANSI caller on an open line, in a scratch folder with its own user.lst.
struct LedgerDoor {
    TestPlatform platform;
    Door door{platform};
    ScratchFolder folder;
    PlayerLedger ledger;
    BoardConfig config;

    explicit LedgerDoor(int graphicsMode = 1) {
        PrepareDoor(door, platform, graphicsMode);
        platform.SetMaxWaitTicks(100'000);
        ledger.path = FileIn(folder, "user.lst");
        config.bbsName = "Gallop BBS";
        config.racesPerDay = 5;
        door.settings.texts.callerName = "John Smith";
    }

    std::string Row(int row) const { return door.video.RowText(row); }
    // The text at (row, column) of that many columns.
    std::string At(int row, int column, size_t length) const {
        return Row(row).substr(static_cast<size_t>(column - 1), length);
    }
    int Colour(int row, int column) const { return door.video.AttributeAt(row, column); }
    bool RowBlank(int row) const { return Row(row).find_first_not_of(std::string(" \0", 2)) == std::string::npos; }
};

}  // namespace gw::testing
