// Several lines of one board on the same user.lst at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "ledger/ledger_fixture.h"
#include "platform/files.h"

namespace gw {
namespace {

using testing::Player;
using testing::PlayerFileBytes;
using testing::ReadBytes;
using testing::ReadPlayers;
using testing::ScratchFolder;
using testing::WriteBytes;

TEST(SharedPlayerFile, NewPlayersSigningInAtOnceEachGetTheirOwnRecord) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    WriteBytes(path, PlayerFileBytes({Player("Old Timer", 500)}));
    constexpr int kLines = 16;
    constexpr int kRounds = 5;
    std::atomic<int> ready{0};
    std::vector<std::thread> lines;
    std::vector<int32_t> numbers(kLines * kRounds, 0);
    for (int line = 0; line < kLines; ++line) {
        lines.emplace_back([&, line] {
            ++ready;
            while (ready < kLines) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                TestPlatform platform;
                PlayerLedger ledger;
                ledger.path = path;
                const std::string name = "Line " + std::to_string(line) + " Caller " + std::to_string(round);
                FindOrAddPlayer(platform, ledger, name, 5, "12-23-2026");
                numbers[line * kRounds + round] = ledger.current.recordNumber;
            }
        });
    }
    for (std::thread& t : lines) t.join();

    const std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), size_t{kLines * kRounds + 1} * 51);
    std::set<std::string> names;
    auto players = ReadPlayers(path);
    for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(players[i].recordNumber, static_cast<int32_t>(i + 1));
        names.insert(std::string(TrimBlanks(players[i].name)));
    }
    EXPECT_EQ(names.size(), players.size());
    EXPECT_EQ(std::set<int32_t>(numbers.begin(), numbers.end()).size(), numbers.size());
    EXPECT_TRUE(names.count("Old Timer"));
}

TEST(SharedPlayerFile, SavesFromManyLinesNeverTearOrMoveAnotherRecord) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    constexpr int kLines = 8;
    std::vector<PlayerRecord> start;
    for (int i = 0; i < kLines; ++i) start.push_back(Player("Player " + std::to_string(i), 100));
    WriteBytes(path, PlayerFileBytes(start));
    std::vector<std::thread> lines;
    for (int line = 0; line < kLines; ++line) {
        lines.emplace_back([&, line] {
            TestPlatform platform;
            Door door(platform);
            PlayerLedger ledger;
            ledger.path = path;
            FindOrAddPlayer(platform, ledger, "Player " + std::to_string(line), 5, "12-23-2026");
            for (int race = 0; race < 200; ++race) {
                ledger.current.cash = 1000 * line + race;
                SavePlayer(door, ledger);
            }
        });
    }
    for (std::thread& t : lines) t.join();
    auto players = ReadPlayers(path);
    ASSERT_EQ(players.size(), size_t{kLines});
    for (int line = 0; line < kLines; ++line) {
        EXPECT_EQ(TrimBlanks(players[line].name), "Player " + std::to_string(line));
        EXPECT_EQ(players[line].cash, 1000 * line + 199);
        EXPECT_EQ(players[line].recordNumber, line + 1);
    }
}

TEST(RecordFile, ExclusiveLockWaitsForAReaderToLetGo) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    std::string reason;
    RecordFile reader;
    ASSERT_TRUE(reader.Open(path, reason)) << reason;
    ASSERT_TRUE(reader.LockShared(reason)) << reason;

    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        RecordFile file;
        std::string why;
        ASSERT_TRUE(file.Open(path, why)) << why;
        ASSERT_TRUE(file.LockExclusive(why)) << why;
        writerIn = true;
        file.Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(writerIn) << "the writer got in while a reader held the file";
    reader.Unlock();
    writer.join();
    EXPECT_TRUE(writerIn);
}

TEST(RecordFile, ReadsStopAtTheEndAndWritesLandWhereAsked) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "records");
    std::string reason;
    RecordFile file;
    ASSERT_TRUE(file.Open(path, reason)) << reason;  // created empty
    int64_t size = -1;
    ASSERT_TRUE(file.Size(size, reason));
    EXPECT_EQ(size, 0);
    ASSERT_TRUE(file.WriteAt(0, "abcdef", reason));
    ASSERT_TRUE(file.WriteAt(3, "XY", reason));
    std::string bytes;
    ASSERT_TRUE(file.ReadAt(2, 100, bytes, reason));
    EXPECT_EQ(bytes, "cXYf");
    ASSERT_TRUE(file.ReadAt(50, 10, bytes, reason));
    EXPECT_EQ(bytes, "");
    ASSERT_TRUE(file.Size(size, reason));
    EXPECT_EQ(size, 6);
}

TEST(RecordFile, OpeningAFolderFailsWithTheSystemsReason) {
    ScratchFolder folder;
    std::string reason;
    RecordFile file;
    EXPECT_FALSE(file.Open(folder.Path(), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace gw
