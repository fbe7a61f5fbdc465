/*
 * Checks the upkeep of the player file: telling why a stored record can't belong to a player, and
 * removing records while the others move up. RecordDamage is given encoded bytes and the position
 * they stand at, and answers with a reason or an empty text. RemoveRecords asks a callback about
 * the records by position and works on an open RecordFile, and the test then reads the file back
 * through its path.
 */
#include "ledger/player_roster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/ledger_fixture.h"

namespace gw {
namespace {

using testing::FileIn;
using testing::Player;
using testing::PlayerFileBytes;
using testing::ReadBytes;
using testing::ReadPlayers;
using testing::WriteBytes;

TEST(RecordDamage, TellsEachWayARecordCannotBeAPlayers) {
    struct Case {
        const char* name;
        const char* date;
        int32_t number;  // 0: its position
        const char* damage;
    };
    // The position is 7 throughout, so a stored number of 3 is damage. The date has to be ten
    // characters in month-day-year order with blanks after it: month 13, a two-digit year and "xy"
    // in the last two bytes of the field all fail. Blanks around a name do no harm, but DEL counts
    // as a control byte like ESC.
    const Case cases[] = {
        {"Ada Lovelace", "12-23-2026", 0, ""},
        {"  Ada  ", "01-01-1999", 0, ""},
        {"Ada", "12-23-2026", 3, "record number 3"},
        {"", "12-23-2026", 0, "blank name"},
        {"Ada\x1B[2J", "12-23-2026", 0, "control bytes in the name"},
        {"Ada\x7F", "12-23-2026", 0, "control bytes in the name"},
        {"Ada", "2026-12-23", 0, "date not MM-DD-YYYY"},
        {"Ada", "13-01-2026", 0, "date not MM-DD-YYYY"},
        {"Ada", "12-23-26", 0, "date not MM-DD-YYYY"},
        {"Ada", "12-23-2026xy", 0, "date not MM-DD-YYYY"},
    };
    for (const Case& c : cases) {
        PlayerRecord record = Player(c.name, 10, 0, 0, 5, c.date);
        record.recordNumber = c.number == 0 ? 7 : c.number;
        EXPECT_EQ(RecordDamage(EncodePlayerRecord(record), 7), c.damage) << c.name << " " << c.date;
    }
}

// Far more records than one chunk holds, so that the moves cross its edges.
TEST(RemoveRecords, KeepsTheOthersInOrderNumberedByTheirNewPlacesAcrossChunks) {
    std::vector<PlayerRecord> players;
    // The cash is the old position, so a record can still be recognised after it has moved and
    // been renumbered.
    for (int i = 1; i <= 10000; ++i) players.push_back(Player("P" + std::to_string(i), i));
    struct Case {
        const char* name;
        bool (*drop)(int64_t position);
        bool dropTornTail;
    };
    // The first case drops 3333 multiples of three and record 1, which leaves 6666. Old record 2
    // becomes number 1, 4 becomes 2 and 5 becomes 3.
    const Case cases[] = {
        {"every third and the first", [](int64_t p) { return p == 1 || p % 3 == 0; }, true},
        {"only the last", [](int64_t p) { return p == 10000; }, false},
        {"none", [](int64_t) { return false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchFolder folder;
        const std::string path = FileIn(folder, "user.lst");
        // Four bytes are too few for a record and stand for a torn tail.
        WriteBytes(path, PlayerFileBytes(players) + "tail");
        RecordFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(path, reason));
        int64_t dropped = 0;
        ASSERT_TRUE(RemoveRecords(file, [&](int64_t position, std::string_view) { return c.drop(position); },
                                  c.dropTornTail, dropped, reason))
            << reason;
        std::vector<int32_t> want;
        for (int i = 1; i <= 10000; ++i) {
            if (!c.drop(i)) want.push_back(i);
        }
        const std::vector<PlayerRecord> kept = ReadPlayers(path);
        ASSERT_EQ(kept.size(), want.size());
        EXPECT_EQ(dropped, static_cast<int64_t>(10000 - want.size()));
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_EQ(kept[i].cash, want[i]) << i;
            ASSERT_EQ(kept[i].recordNumber, static_cast<int32_t>(i + 1)) << i;
        }
        const std::string bytes = ReadBytes(path);
        // Dropping only the last record gives 9999 * 51 + 4 = 509953 bytes: the tail that is kept
        // has to move forward by 51 bytes and stay right behind the last record.
        EXPECT_EQ(bytes.size(), want.size() * kPlayerRecordBytes + (c.dropTornTail ? 0 : 4));
        if (!c.dropTornTail) {
            EXPECT_EQ(bytes.substr(bytes.size() - 4), "tail");
        }
    }
}

}  // namespace
}  // namespace gw
