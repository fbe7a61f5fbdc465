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
using testing::FileIn;

// Sixteen threads sign in five new callers each. If two of them took the same end of the file for
// their append, one record would overwrite the other and the file would come out short.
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
            // Each thread counts itself in and then spins until all 16 are there, so the sign-ins
            // really start together and not one after the other as threads are created.
            ++ready;
            while (ready < kLines) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                TestPlatform platform;
                // A new ledger in each round opens the file anew and closes it at the end of the
                // round, as separate calls would.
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
    // 16 * 5 new records and the old one make 81, or 4131 bytes.
    ASSERT_EQ(bytes.size(), size_t{kLines * kRounds + 1} * 51);
    std::set<std::string> names;
    auto players = ReadPlayers(path);
    for (size_t i = 0; i < players.size(); ++i) {
        EXPECT_EQ(players[i].recordNumber, static_cast<int32_t>(i + 1));
        names.insert(std::string(TrimBlanks(players[i].name)));
    }
    // As many names as records means that nobody was written twice, and with the size above that
    // nobody was lost.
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
        // The last of the 200 saves has race 199, so an earlier amount would mean that a save was
        // lost or overwritten.
        EXPECT_EQ(players[line].cash, 1000 * line + 199);
        EXPECT_EQ(players[line].recordNumber, line + 1);
    }
}

// Opens the file and takes its whole-file lock, as another line in the middle of its work.
void LockAsAnotherLine(RecordFile& file, const std::string& path, bool shared) {
    std::string reason;
    // A failed ASSERT leaves this helper but not the test that called it; the test is still marked
    // as failed.
    ASSERT_TRUE(file.Open(path, reason)) << reason;
    ASSERT_TRUE(shared ? file.LockShared(reason) : file.LockExclusive(reason)) << reason;
}

TEST(RecordFile, ExclusiveLockWaitsForAReaderToLetGo) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    RecordFile reader;
    LockAsAnotherLine(reader, path, true);

    std::atomic<bool> writerIn{false};
    // The writer opens the file for itself in the same process. The test thus needs locks that
    // belong to the open file, since locks owned by the process would not keep the two apart.
    std::thread writer([&] {
        RecordFile file;
        std::string why;
        ASSERT_TRUE(file.Open(path, why)) << why;
        ASSERT_TRUE(file.LockExclusive(why)) << why;
        writerIn = true;
        file.Unlock();
    });
    // Gives the writer time to reach the lock. If its thread starts late, the check below still
    // holds, because the reader has not let go yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(writerIn) << "the writer got in while a reader held the file";
    // Has to come before join, which waits for a writer that is itself waiting for this lock.
    reader.Unlock();
    writer.join();
    EXPECT_TRUE(writerIn);
}

TEST(RecordFile, ALockHeldPastThePatienceIsAClearFailureNotAnEndlessWait) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    RecordFile holder;
    // Held exclusively, so that it shuts out the shared lock as well as the exclusive one.
    LockAsAnotherLine(holder, path, false);
    std::string reason;
    struct Case {
        const char* what;
        bool (RecordFile::*lock)(std::string&);
    } cases[] = {{"exclusive", &RecordFile::LockExclusive}, {"shared", &RecordFile::LockShared}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordFile waiter;
        ASSERT_TRUE(waiter.Open(path, reason)) << reason;
        waiter.SetLockPatience(std::chrono::milliseconds(150));
        const auto start = std::chrono::steady_clock::now();
        std::string why;
        EXPECT_FALSE((waiter.*c.lock)(why));
        const auto waited = std::chrono::steady_clock::now() - start;
        // The lower bound shows that the lock was really waited for, and the upper one leaves room
        // for a busy machine. The 150 milliseconds appear in the reason as 0.15 seconds.
        EXPECT_GE(waited, std::chrono::milliseconds(150));
        EXPECT_LT(waited, std::chrono::seconds(4)) << "gave up long after its patience";
        EXPECT_NE(why.find("held by another copy of the door or another program for 0.15 seconds"), std::string::npos) << why;
    }
}

TEST(SignInPlayer, AFileLockedPastThePatienceStopsWithOneLineAndLeavesTheFileAlone) {
    testing::LedgerDoor d;
    const std::string before = PlayerFileBytes({Player("Ann", 5)});
    WriteBytes(d.ledger.path, before);
    RecordFile holder;
    LockAsAnotherLine(holder, d.ledger.path, false);
    // Set before FindOrAddPlayer opens the file, so the patience has to survive the opening;
    // otherwise this test would wait for the default time.
    d.ledger.file.SetLockPatience(std::chrono::milliseconds(100));
    try {
        FindOrAddPlayer(d.platform, d.ledger, "John Smith", 5, "12-23-2026");
        ADD_FAILURE() << "signed in under another's lock";
    } catch (const ProgramEnded& end) {
        EXPECT_NE(end.exitCode, 0);
        EXPECT_EQ(end.errorLine.rfind(d.ledger.path + ": cannot lock the file: held by another copy", 0), 0u) << end.errorLine;
    }
    // The search may read without the lock, but the append needs it, so nothing was added for John
    // Smith.
    EXPECT_EQ(ReadBytes(d.ledger.path), before);
}

// The hold lives as long as its open file: the whole-file locks of sign-in, save and the
// board never take or drop it, nor does any other open and close of the file.
TEST(RecordFile, ARecordHoldKeepsOtherOpensOutUntilItsFileCloses) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "user.lst");
    std::string reason;
    RecordFile call;
    ASSERT_TRUE(call.Open(path, reason)) << reason;
    // The file has just been created and is empty, so a hold on record 7 doesn't need that record
    // to exist.
    ASSERT_EQ(call.HoldRecord(7, reason), HoldResult::Held) << reason;
    ASSERT_TRUE(call.LockExclusive(reason)) << reason;  // its own whole-file lock meets no hold
    call.Unlock();
    {
        // The block closes this second open of the file while the first still holds record 7.
        // Classic POSIX record locks would be dropped by that close, as they go when the process
        // closes any descriptor of the file.
        RecordFile passing;  // opened and closed again in the same process
        ASSERT_TRUE(passing.Open(path, reason)) << reason;
        ASSERT_TRUE(passing.LockExclusive(reason)) << "a hold is no lock of the file's data";
        passing.Unlock();
        EXPECT_EQ(passing.HoldRecord(8, reason), HoldResult::Held) << "another record";
    }
    RecordFile other;
    ASSERT_TRUE(other.Open(path, reason)) << reason;
    // Asked after the passing open has closed, so the refusal shows that the hold of the first
    // open outlived it.
    EXPECT_EQ(other.HoldRecord(7, reason), HoldResult::HeldElsewhere);
    EXPECT_EQ(other.HoldRecord(8, reason), HoldResult::Held) << "the passing open let go when it closed";
    call.Close();
    EXPECT_EQ(other.HoldRecord(7, reason), HoldResult::Held);
}

TEST(RecordFile, ReadsStopAtTheEndAndWritesLandWhereAsked) {
    ScratchFolder folder;
    const std::string path = FileIn(folder, "records");
    std::string reason;
    RecordFile file;
    ASSERT_TRUE(file.Open(path, reason)) << reason;  // created empty
    // Starts at -1 so that the 0 below can come only from the call.
    int64_t size = -1;
    ASSERT_TRUE(file.Size(size, reason));
    EXPECT_EQ(size, 0);
    ASSERT_TRUE(file.WriteAt(0, "abcdef", reason));
    ASSERT_TRUE(file.WriteAt(3, "XY", reason));
    std::string bytes;
    ASSERT_TRUE(file.ReadAt(2, 100, bytes, reason));
    // The second write turns "abcdef" into "abcXYf" without growing it. Reading 100 bytes from
    // offset 2 gives the four that are there.
    EXPECT_EQ(bytes, "cXYf");
    // Starting beyond the end is a success with no bytes, not a failure, and it clears what the
    // last read left in the string.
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
    // A failed open must leave the object closed, so that a caller can't go on to lock or read
    // through it.
    EXPECT_FALSE(file.IsOpen());
}

}  // namespace
}  // namespace gw
